// platform-services-win32.cpp: platform-services.h on Windows.
//
// Index of this file
//   [SECTION] Message box
//   [SECTION] File dialog
//   [SECTION] File browser
//   [SECTION] Screen
//   [SECTION] Clipboard

#include "neviklib/platform-services.h"

#include "base/spin_semaphore.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>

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

bool ConfirmAvailable() { return true; }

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
    // Folders joined with '/' (the user folder) are given to the dialog with backslashes.
    char initialFolder[kDialogPathSize];
    std::strncpy(initialFolder, request.initialFolder, kDialogPathSize - 1);
    initialFolder[kDialogPathSize - 1] = '\0';
    for (char* c = initialFolder; *c; ++c)
        if (*c == '/') *c = '\\';
    dialog.lpstrInitialDir = initialFolder[0] ? initialFolder : nullptr;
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

namespace {

// A box the dialog asks on its own thread (whether to replace a file that exists, a name it
// cannot use) disables the dialog until it is answered, and a close request to the dialog waits
// behind it for ever. Each such box is answered as a user would: No where it asks yes or no (no
// file is replaced), otherwise closed (OK or Cancel).
BOOL CALLBACK AnswerDialogBox(HWND window, LPARAM dialog) {
    char className[16] = {};
    GetClassNameA(window, className, sizeof(className));
    if (window == reinterpret_cast<HWND>(dialog) || std::strcmp(className, "#32770") != 0 || !IsWindowVisible(window))
        return TRUE;
    if (HWND no = GetDlgItem(window, IDNO)) SendMessageA(no, BM_CLICK, 0, 0);
    else SendMessageA(window, WM_CLOSE, 0, 0);
    return TRUE;
}

}  // namespace

void CloseFileDialog(FileDialogRequest& request) {
    HWND dialog = static_cast<HWND>(request.dialogWindow.load());
    if (dialog == nullptr) return;
    if (const DWORD thread = GetWindowThreadProcessId(dialog, nullptr))
        EnumThreadWindows(thread, AnswerDialogBox, reinterpret_cast<LPARAM>(dialog));
    SendMessageA(dialog, WM_CLOSE, 0, 0);
}

const char* FileDialogUnavailableReason() { return nullptr; }

//-----------------------------------------------------------------------------
// [SECTION] File browser
//-----------------------------------------------------------------------------

void RevealFolder(const char* hostPath) {
    if (hostPath == nullptr || *hostPath == '\0') return;
    // The user folder is joined with '/'; Explorer wants backslashes.
    char path[MAX_PATH];
    std::strncpy(path, hostPath, sizeof(path) - 1);
    path[sizeof(path) - 1] = '\0';
    for (char* c = path; *c; ++c)
        if (*c == '/') *c = '\\';
    ShellExecuteA(nullptr, "open", path, nullptr, nullptr, SW_SHOWNORMAL);
}

//-----------------------------------------------------------------------------
// [SECTION] Screen
//-----------------------------------------------------------------------------

float ScreenDotsPerInch() {
    static const float dotsPerInch = [] {
        HDC screen = GetDC(nullptr);
        if (screen == nullptr) return 0.0f;
        const int dots = GetDeviceCaps(screen, LOGPIXELSX);
        ReleaseDC(nullptr, screen);
        return dots > 0 ? static_cast<float>(dots) : 0.0f;
    }();
    return dotsPerInch;
}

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

// The text goes into movable global memory that the clipboard owns once SetClipboardData took it.
// EmptyClipboard makes the window that opened the clipboard its owner, and with no window
// SetClipboardData is refused: the window with the keyboard focus opens it (the editor's, which
// took the Control+C).
bool WriteClipboardText(const std::uint16_t* units, std::size_t count) {
    if (units == nullptr) count = 0;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (count + 1) * sizeof(std::uint16_t));
    if (memory == nullptr) return false;
    if (void* data = GlobalLock(memory)) {
        if (count > 0) std::memcpy(data, units, count * sizeof(std::uint16_t));
        static_cast<std::uint16_t*>(data)[count] = 0;
        GlobalUnlock(memory);
    }
    SpinGuard guard(clipboardLock, kUnboundedAttempts);
    // Emptying would free the data a held read handle points into: no write while one is held.
    if (clipboardHandles != 0 || !OpenClipboard(GetFocus())) {
        GlobalFree(memory);
        return false;
    }
    const bool written = EmptyClipboard() && SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    if (!written) GlobalFree(memory);  // not taken: still ours
    CloseClipboard();
    return written;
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

}  // namespace nevik
