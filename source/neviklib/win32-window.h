// win32-window.h: what the Win32 window layer and the WGL context share, plus the process-wide
// state the Windows tests inspect. Internal to neviklib; Windows only.

#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace nevik {

class EditorWindow;
struct UiEvent;

inline constexpr char kWindowClassPrefix[] = "Neviklib";
constexpr int kWindowClassNameSize = 17;  // "Neviklib" + 8 hex digits + NUL

// Per child window, in its GWLP_USERDATA from creation to destruction.
struct WindowLink {
    bool (*entry)(void* window, UiEvent* event, EditorWindow* root);  // DispatchEvent
    EditorWindow* root;
    UINT_PTR timer;                                                    // SetTimer's result
};

// Version 1, draw to window, OpenGL, double buffer, RGBA, 24 colour and 8 alpha bits, nothing else.
void DescribeClassicPixelFormat(PIXELFORMATDESCRIPTOR& format);
// The process's pixel format index, 0 while none was chosen. [any-thread]
int ChosenPixelFormat();

// [any-thread] Inspection for tests and tools.
const char* EditorWindowClassName();  // empty before the first window
int LiveChildWindows();
void* KeyboardHookHandle();

}  // namespace nevik
