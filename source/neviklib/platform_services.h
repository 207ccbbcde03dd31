// platform_services.h: the small operating-system services under the editor and the preset
// library: confirmation box, file dialog, threads, clock, clipboard text, memory pages, file and
// module queries. One implementation per platform:
//
//   platform_services_win32.cpp  USER32, COMDLG32, KERNEL32
//   platform_services_posix.cpp  the C++ library and POSIX; no dialogs and no clipboard there:
//                                Confirm and ChooseFile answer false, ReadClipboardText null
//
// Index of this file
//   [SECTION] Message box
//   [SECTION] File dialog
//   [SECTION] Threads and clock
//   [SECTION] Clipboard
//   [SECTION] Memory, files and modules
//
// Nothing here has a thread of its own; every function is [any-thread] unless its comment says
// otherwise.

#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] Message box
//-----------------------------------------------------------------------------

constexpr std::size_t kConfirmTextSize = 32768;  // formatted text: at most 32767 characters

// Formats the text printf-style and asks with a task-modal warning box, OK and Cancel, no owner.
// True when OK was pressed. Linux: no box can be shown; the answer is false (nothing confirmed).
bool Confirm(const char* caption, const char* format, ...) __attribute__((format(printf, 2, 3)));

//-----------------------------------------------------------------------------
// [SECTION] File dialog
//-----------------------------------------------------------------------------

constexpr std::size_t kDialogPathSize = 256;
constexpr std::size_t kDialogTitleSize = 64;

// Filled by the caller; the dialog writes `resultPath`, `dialogWindow` and `finished`.
struct FileDialogRequest {
    char fileName[kDialogPathSize];         // initial file name in, chosen path out
    char initialFolder[kDialogPathSize];
    char title[kDialogTitleSize];
    char resultPath[kDialogPathSize];       // chosen path (at most 255 characters), empty on cancel
    void* ownerWindow;                      // HWND or null
    std::atomic<void*> dialogWindow;        // HWND of the open dialog, null when none is open
    bool save;                              // save dialog (asks before overwriting) or open dialog
    std::atomic<bool> finished;             // set when ChooseFile returns
    const char* defaultExtension;           // without the dot, or null
    const char* filter;                     // "Name\0*.ext\0...\0\0", or null
};

// [blocks the calling thread] Shows the open or save dialog. True when a file was chosen; cancel
// and failure alike give false with an empty result path. `finished` is set in every case.
// Linux: no dialog is available; false at once, with `finished` set.
bool ChooseFile(FileDialogRequest& request);

// [any-thread] Dismisses the request's dialog when one is open (another thread waits in
// ChooseFile).
void CloseFileDialog(FileDialogRequest& request);

//-----------------------------------------------------------------------------
// [SECTION] Threads and clock
//-----------------------------------------------------------------------------

using ThreadFunction = std::uint32_t (*)(void* argument);
using ThreadHandle = void*;

// Starts `function(argument)` on a new thread (stack size 0: the system's default); its result
// is the thread's exit code. Null when the thread could not be started.
ThreadHandle StartThread(std::size_t stackSize, ThreadFunction function, void* argument, std::uint32_t* threadId);
// Waits for the thread without time-out, returns its exit code and closes the handle.
std::uint32_t JoinThread(ThreadHandle thread);
// Ends the thread at once (exit code -1 on Windows) and closes the handle. Last resort only: the
// thread's locks and memory are abandoned. Linux: the thread is cancelled and joined.
void KillThread(ThreadHandle thread);
void SleepFor(std::uint32_t milliseconds);

// High-resolution clock: Ticks counts TickFrequency ticks per second.
std::int64_t Ticks();
std::int64_t TickFrequency();

//-----------------------------------------------------------------------------
// [SECTION] Clipboard
//-----------------------------------------------------------------------------

// Held clipboard text. The clipboard stays open while any handle of the process is held.
struct ClipboardText;

// UTF-16 text from the clipboard (only `unicode` = true has data), or null when there is none.
ClipboardText* ReadClipboardText(bool unicode);
const void* ClipboardData(const ClipboardText* handle);  // null for a null handle
std::size_t ClipboardSize(const ClipboardText* handle);  // bytes; 0 for a null handle
void ReleaseClipboardText(ClipboardText* handle);        // null is ignored
int OpenClipboardHandles();                              // handles held in this process

//-----------------------------------------------------------------------------
// [SECTION] Memory, files and modules
//-----------------------------------------------------------------------------

// Decommits, then releases `size` bytes of pages at `address` (from the system's page allocator).
void FreePages(void* address, std::size_t size);

enum class FileAccess { Exists, Write, ReadWrite };
// True when the file can be opened with the access asked for; nothing is kept open.
bool CanOpenFile(const char* path, FileAccess access);

// The file of the module that contains `address`, with '/' as separator; empty when none.
std::string ModulePath(const void* address);

}  // namespace nevik
