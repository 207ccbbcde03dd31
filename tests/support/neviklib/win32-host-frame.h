// win32-host-frame.h: what the Windows window tests use in place of a host: a visible top-level
// window for the editor's child window, and a message pump. Windows only.
//
// Thread safety: [window-thread], like the editor window they stand beside.

#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstring>

namespace nevik::test {

// Dispatches this thread's messages for about `milliseconds`.
inline void Pump(DWORD milliseconds) {
    const DWORD start = GetTickCount();
    MSG message;
    while (GetTickCount() - start < milliseconds) {
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(5);
    }
}

// A visible top-level window standing in for the host's editor frame (700 x 400 with its border).
class HostFrame {
public:
    HostFrame() {
        WNDCLASSA frameClass;
        std::memset(&frameClass, 0, sizeof frameClass);
        frameClass.lpfnWndProc = DefWindowProcA;
        frameClass.hInstance = GetModuleHandleA(nullptr);
        frameClass.lpszClassName = "NevikTestFrame";
        RegisterClassA(&frameClass);
        window = CreateWindowExA(0, "NevikTestFrame", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 700, 400,
                                 nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    }
    ~HostFrame() { DestroyWindow(window); }
    HostFrame(const HostFrame&) = delete;
    HostFrame& operator=(const HostFrame&) = delete;
    HWND window;
};

}  // namespace nevik::test
