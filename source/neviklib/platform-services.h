// platform-services.h: the small operating-system services under the editor and the preset
// library: confirmation box, file dialog and clipboard text (threads, the clock, sleeping and
// memory blocks are shared by every layer: base/). One implementation per platform:
//
//   platform-services-win32.cpp  USER32, COMDLG32, KERNEL32
//   platform-services-posix.cpp  Linux: the desktop's dialog program (zenity or kdialog, started
//                                without a shell) asks the questions and shows the file dialogs
//                                when one is installed; xdg-open shows folders
//   platform-services-x11.cpp    Linux with X11 (the plug-in): the CLIPBOARD selection
//   platform-services-offscreen.cpp  Linux without a window system (tests and tools): a clipboard
//                                kept in the process
//
// Index of this file
//   [SECTION] Message box
//   [SECTION] File dialog
//   [SECTION] File browser
//   [SECTION] Screen
//   [SECTION] Clipboard
//
// Nothing here has a thread of its own; every function is [any-thread] unless its comment says
// otherwise.

#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] Message box
//-----------------------------------------------------------------------------

constexpr std::size_t kConfirmTextSize = 32768;  // formatted text: at most 32767 characters

// Formats the text printf-style and asks with a task-modal warning box, OK and Cancel, no owner.
// True when OK was pressed. Linux: asked through the dialog program (the text shown as it is,
// without markup); without one the answer is false (nothing confirmed).
bool Confirm(const char* caption, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Whether Confirm can ask at all (Windows: always; Linux: a dialog program is installed).
bool ConfirmAvailable();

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
    std::atomic<int> dialogProcess;         // Linux: the dialog program's process id while it
                                            // runs, 0 otherwise (Windows: unused)
};

// [any-thread], blocks the calling thread. Shows the open or save dialog. True when a file was
// chosen; cancel and failure alike give false with an empty result path. `finished` is set in
// every case. Linux: the dialog program's file selection (a save adds the default extension to a
// name that has none); without a dialog program false at once.
bool ChooseFile(FileDialogRequest& request);

// [any-thread] Dismisses the request's dialog when one is open (another thread waits in
// ChooseFile): WM_CLOSE to its window, after a box it asks on top of itself is answered (No to
// replacing a file); Linux: SIGTERM to the dialog program.
void CloseFileDialog(FileDialogRequest& request);

// Null when ChooseFile can show a dialog; otherwise the reason in one line (Linux: no dialog
// program installed, or no display to show it on).
const char* FileDialogUnavailableReason();

//-----------------------------------------------------------------------------
// [SECTION] File browser
//-----------------------------------------------------------------------------

// Opens a host folder in the system's file browser and returns at once; nothing is reported.
// Windows: ShellExecuteA "open" ('/' turned into backslashes); Linux: xdg-open, started without a
// shell with the path as its one argument.
void RevealFolder(const char* hostPath);

//-----------------------------------------------------------------------------
// [SECTION] Screen
//-----------------------------------------------------------------------------

// The screen's resolution in dots per inch, asked once per process and kept; 0 when it cannot be
// known. Windows: LOGPIXELSX of the screen (96 in a process the system scales itself). X11: the
// desktop's Xft.dpi resource when it is set, else the default screen's pixels over its physical
// width; without a display 0. Without a window system: 0.
float ScreenDotsPerInch();

//-----------------------------------------------------------------------------
// [SECTION] Clipboard
//-----------------------------------------------------------------------------

// Held clipboard text. The clipboard stays open while any handle of the process is held.
struct ClipboardText;

// UTF-16 text from the clipboard (only `unicode` = true has data), or null when there is none.
// Linux: the CLIPBOARD text that the editor window read for the last Ctrl+V; without a window
// system the text last written by WriteClipboardText.
ClipboardText* ReadClipboardText(bool unicode);
// [window-thread] Puts `count` UTF-16 units (no terminating 0 needed) on the clipboard in place
// of what it held; true when the text is there. Windows: CF_UNICODETEXT, owned by the window that
// has the keyboard focus. X11: the text is kept in the process and the editor window whose frame
// wrote it claims the CLIPBOARD selection at its next idle call; it answers other clients' requests
// from its own idle calls while it stays open (the selection goes with the window: with no
// clipboard manager running, what was copied is gone once the editor is closed). Without a window
// system: kept in the process for ReadClipboardText.
bool WriteClipboardText(const std::uint16_t* units, std::size_t count);
const void* ClipboardData(const ClipboardText* handle);  // null for a null handle
std::size_t ClipboardSize(const ClipboardText* handle);  // bytes; 0 for a null handle
void ReleaseClipboardText(ClipboardText* handle);        // null is ignored
int OpenClipboardHandles();                              // handles held in this process

}  // namespace nevik
