// platform_services_win32.cpp: platform_services.h on Windows.
//
// Index of this file
//   [SECTION] Message box
//   [SECTION] File dialog
//   [SECTION] Threads and clock
//   [SECTION] Clipboard
//   [SECTION] Memory, files and modules

#include "neviklib/platform_services.h"

#include "engine/monotonic_clock.h"
#include "plugin/os_services.h"
#include "plugin/spin_semaphore.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <commdlg.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] Message box
//-----------------------------------------------------------------------------

bool Confirm(const char* caption, const char* format, ...) {
    static char text[kConfirmTextSize];  // window thread only; too large for a host's stack
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format ? format : "", arguments);
    va_end(arguments);
    return MessageBoxA(nullptr, text, caption ? caption : "", MB_TASKMODAL | MB_ICONWARNING | MB_OKCANCEL) == IDOK;
}

//-----------------------------------------------------------------------------
// [SECTION] File dialog
//-----------------------------------------------------------------------------

namespace {

thread_local FileDialogRequest* dialogRequest = nullptr;  // the request of this thread's dialog

// Records the dialog's window when it opens and forgets it when it closes; consumes nothing.
UINT_PTR CALLBACK DialogHook(HWND child, UINT message, WPARAM, LPARAM) {
    if (dialogRequest != nullptr) {
        if (message == WM_INITDIALOG) dialogRequest->dialogWindow.store(GetParent(child));
        if (message == WM_CLOSE) dialogRequest->dialogWindow.store(nullptr);
    }
    return 0;
}

}  // namespace

bool ChooseFile(FileDialogRequest& request) {
    OPENFILENAMEA dialog;
    std::memset(&dialog, 0, sizeof(dialog));
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = static_cast<HWND>(request.ownerWindow);
    dialog.lpstrFilter = request.filter;
    dialog.lpstrFile = request.fileName;
    dialog.nMaxFile = kDialogPathSize;
    dialog.lpstrInitialDir = request.initialFolder[0] ? request.initialFolder : nullptr;
    dialog.lpstrTitle = request.title[0] ? request.title : nullptr;
    dialog.lpstrDefExt = request.defaultExtension;
    dialog.lpfnHook = DialogHook;
    dialog.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_NOCHANGEDIR | (request.save ? OFN_OVERWRITEPROMPT : 0);
    request.fileName[kDialogPathSize - 1] = '\0';
    dialogRequest = &request;
    const BOOL chosen = request.save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
    dialogRequest = nullptr;
    request.dialogWindow.store(nullptr);
    request.resultPath[0] = '\0';
    if (chosen) {
        std::strncpy(request.resultPath, request.fileName, kDialogPathSize - 1);
        request.resultPath[kDialogPathSize - 1] = '\0';
    }
    request.finished.store(true);
    return chosen != FALSE;
}

void CloseFileDialog(FileDialogRequest& request) {
    if (void* window = request.dialogWindow.load()) SendMessageA(static_cast<HWND>(window), WM_CLOSE, 0, 0);
}

//-----------------------------------------------------------------------------
// [SECTION] Threads and clock
//-----------------------------------------------------------------------------

namespace {

struct ThreadStart {
    ThreadFunction function;
    void* argument;
};

DWORD WINAPI ThreadMain(void* record) {
    ThreadStart start = *static_cast<ThreadStart*>(record);
    delete static_cast<ThreadStart*>(record);
    return start.function(start.argument);
}

}  // namespace

ThreadHandle StartThread(std::size_t stackSize, ThreadFunction function, void* argument, std::uint32_t* threadId) {
    if (function == nullptr) return nullptr;
    auto* start = new (std::nothrow) ThreadStart{function, argument};
    if (start == nullptr) return nullptr;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, stackSize, ThreadMain, start, 0, &id);
    if (thread == nullptr) {
        delete start;
        return nullptr;
    }
    if (threadId) *threadId = id;
    return thread;
}

std::uint32_t JoinThread(ThreadHandle thread) {
    if (thread == nullptr) return 0;
    WaitForSingleObject(thread, INFINITE);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    return code;
}

void KillThread(ThreadHandle thread) {
    if (thread == nullptr) return;
    TerminateThread(thread, static_cast<DWORD>(-1));
    CloseHandle(thread);
}

void SleepFor(std::uint32_t milliseconds) { SleepMilliseconds(milliseconds); }

// The engine's load measurement already reads the performance counter.
std::int64_t Ticks() { return MonotonicTicks(); }
std::int64_t TickFrequency() { return MonotonicTicksPerSecond(); }

//-----------------------------------------------------------------------------
// [SECTION] Clipboard
//-----------------------------------------------------------------------------

struct ClipboardText {
    HGLOBAL memory;
    const void* data;  // locked address
    std::size_t size;  // GlobalSize, bytes
};

namespace {

SpinSemaphore clipboardLock;  // around OpenClipboard/CloseClipboard and the handle count
int clipboardHandles = 0;     // open handles; the clipboard is closed when it drops to 0

}  // namespace

ClipboardText* ReadClipboardText(bool unicode) {
    SpinGuard guard(clipboardLock, kUnboundedAttempts);
    // A handle of this process may already hold the clipboard open; OpenClipboard by the same
    // thread succeeds again, and the count decides when it is closed.
    if (!OpenClipboard(nullptr)) return nullptr;
    HANDLE memory = unicode ? GetClipboardData(CF_UNICODETEXT) : nullptr;
    const void* data = memory ? GlobalLock(memory) : nullptr;
    auto* handle = data ? new (std::nothrow) ClipboardText{memory, data, GlobalSize(memory)} : nullptr;
    if (handle == nullptr) {
        if (data) GlobalUnlock(memory);
        if (clipboardHandles == 0) CloseClipboard();
        return nullptr;
    }
    ++clipboardHandles;
    return handle;
}

const void* ClipboardData(const ClipboardText* handle) { return handle ? handle->data : nullptr; }
std::size_t ClipboardSize(const ClipboardText* handle) { return handle ? handle->size : 0; }

void ReleaseClipboardText(ClipboardText* handle) {
    if (handle == nullptr) return;
    SpinGuard guard(clipboardLock, kUnboundedAttempts);
    GlobalUnlock(handle->memory);
    delete handle;
    if (--clipboardHandles == 0) CloseClipboard();
}

int OpenClipboardHandles() {
    SpinGuard guard(clipboardLock, kUnboundedAttempts);
    return clipboardHandles;
}

//-----------------------------------------------------------------------------
// [SECTION] Memory, files and modules
//-----------------------------------------------------------------------------

void FreePages(void* address, std::size_t size) {
    if (address == nullptr) return;
    VirtualFree(address, size, MEM_DECOMMIT);
    VirtualFree(address, 0, MEM_RELEASE);
}

bool CanOpenFile(const char* path, FileAccess access) {
    if (path == nullptr) return false;
    OFSTRUCT info;
    std::memset(&info, 0, sizeof(info));
    UINT mode = OF_EXIST;
    if (access == FileAccess::ReadWrite) mode |= OF_READWRITE;
    if (access == FileAccess::Write) mode |= OF_WRITE;
    // OF_EXIST closes the file again before returning.
    return OpenFile(path, &info, mode) != HFILE_ERROR;
}

std::string ModulePath(const void* address) {
    // A null address would name the executable (GetModuleHandleEx treats it as "no name").
    if (address == nullptr) return {};
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(address), &module))
        return {};
    char name[256];
    const DWORD length = GetModuleFileNameA(module, name, sizeof(name));
    if (length == 0 || length >= sizeof(name)) return {};
    std::string path(name, length);
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

}  // namespace nevik
