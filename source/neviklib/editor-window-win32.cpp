// editor-window-win32.cpp: the editor's Win32 child window: window class, pixel format, per-window
// link, timer, window procedure, thread keyboard hook and modifier polling.
//
// Index of this file
//   [SECTION] Process-wide state
//   [SECTION] Pixel format
//   [SECTION] Window procedure
//   [SECTION] Timer procedure
//   [SECTION] Keyboard hook
//   [SECTION] Child window
//   [SECTION] Modifier polling
//
// Threads: everything here runs on the thread that created the window ([window-thread]): the
// hook is installed for that thread only, the timer is a window timer, and the procedure is called
// by that thread's message loop. The class lock guards the class count, the hook and the pixel
// format across instances.

#include "neviklib/editor-platform.h"
#include "neviklib/editor-window.h"
#include "neviklib/gl-api.h"
#include "neviklib/ui-event.h"
#include "neviklib/win32-window.h"

#include <GL/wglext.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <cwctype>
#include <new>

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] Process-wide state
//-----------------------------------------------------------------------------

namespace {

constexpr UINT_PTR kFrameTimerId = 0;
constexpr UINT kFrameTimerMs = 33;
constexpr LRESULT kDialogWantsAllKeys = DLGC_WANTALLKEYS;  // 4

SpinSemaphore classLock;        // the three counters below
char className[kWindowClassNameSize] = {};  // "Neviklib%08lx", clock() at first registration
int liveChildWindows = 0;       // reference count of the class
HHOOK keyboardHook = nullptr;
int pixelFormat = 0;            // 0 = not chosen yet; once chosen it stays for the process

// The module that contains this code (the plug-in's DLL, not the host's executable).
HINSTANCE OwnModule() {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&OwnModule), &module);
    return module;
}

}  // namespace

void DescribeClassicPixelFormat(PIXELFORMATDESCRIPTOR& format) {
    std::memset(&format, 0, sizeof(format));
    format.nSize = sizeof(format);
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 24;
    format.cAlphaBits = 8;
}

int ChosenPixelFormat() {
    SpinGuard guard(classLock, kUnboundedAttempts);
    return pixelFormat;
}

const char* EditorWindowClassName() { return className; }

int LiveChildWindows() {
    SpinGuard guard(classLock, kUnboundedAttempts);
    return liveChildWindows;
}

void* KeyboardHookHandle() {
    SpinGuard guard(classLock, kUnboundedAttempts);
    return keyboardHook;
}

//-----------------------------------------------------------------------------
// [SECTION] Pixel format
//-----------------------------------------------------------------------------
// Chosen once per process on a hidden dummy window of our class: the classic descriptor gives the
// fallback; wglChoosePixelFormatARB, when the driver has it, asks for the table below with 16, 8,
// 4 and 2 samples in turn. Retried at the next first window when it yielded 0.

namespace {

int ChoosePixelFormatOnce(HINSTANCE module) {
    HWND dummy = CreateWindowExA(0, className, className, WS_DISABLED, 0, 0, 16, 16, nullptr, nullptr, module, nullptr);
    if (dummy == nullptr) return 0;
    HDC dc = GetDC(dummy);
    if (dc == nullptr) {
        DestroyWindow(dummy);
        return 0;
    }
    PIXELFORMATDESCRIPTOR classic;
    DescribeClassicPixelFormat(classic);
    int chosen = ChoosePixelFormat(dc, &classic);
    // The host may have its own context current on this thread; it gets it back afterwards.
    HDC previousDc = wglGetCurrentDC();
    HGLRC previousContext = wglGetCurrentContext();
    HGLRC context = nullptr;
    if (chosen != 0 && SetPixelFormat(dc, chosen, &classic)) context = wglCreateContext(dc);
    if (context != nullptr && wglMakeCurrent(dc, context)) {
        auto choose = reinterpret_cast<PFNWGLCHOOSEPIXELFORMATARBPROC>(
            reinterpret_cast<void*>(wglGetProcAddress("wglChoosePixelFormatARB")));
        if (choose != nullptr) {
            for (int samples = 16; samples >= 2; samples /= 2) {
                const int attributes[] = {
                    WGL_DRAW_TO_WINDOW_ARB, 1,
                    WGL_ACCELERATION_ARB,   WGL_FULL_ACCELERATION_ARB,
                    WGL_SUPPORT_OPENGL_ARB, 1,
                    WGL_DOUBLE_BUFFER_ARB,  1,
                    WGL_PIXEL_TYPE_ARB,     WGL_TYPE_RGBA_ARB,
                    WGL_COLOR_BITS_ARB,     24,
                    WGL_ALPHA_BITS_ARB,     8,
                    WGL_DEPTH_BITS_ARB,     16,
                    WGL_STENCIL_BITS_ARB,   0,
                    WGL_AUX_BUFFERS_ARB,    0,
                    WGL_SAMPLE_BUFFERS_ARB, 1,
                    WGL_SAMPLES_ARB,        samples,
                    0,
                };
                const FLOAT noFloatAttributes[] = {0.0f, 0.0f};
                int format = 0;
                UINT count = 0;
                if (choose(dc, attributes, noFloatAttributes, 1, &format, &count) && format != 0 && count != 0) {
                    chosen = format;
                    break;
                }
            }
        }
    }
    wglMakeCurrent(previousDc, previousContext);
    if (context != nullptr) wglDeleteContext(context);
    ReleaseDC(dummy, dc);
    DestroyWindow(dummy);
    return chosen;
}

//-----------------------------------------------------------------------------
// [SECTION] Window procedure
//-----------------------------------------------------------------------------
//   message          | before dispatch                        | event
//   -----------------+----------------------------------------+-----------------------------------
//   WM_LBUTTONDOWN   | SetFocus, SetCapture                   | 1, button 2 (left)
//   WM_LBUTTONUP     | ReleaseCapture                         | 2, button 2
//   WM_RBUTTONDOWN   | SetFocus, SetCapture                   | 1, button 3 (right)
//   WM_RBUTTONUP     | ReleaseCapture                         | 2, button 3
//   WM_MBUTTONDOWN   | SetFocus, SetCapture                   | 1, button 4 (middle)
//   WM_MBUTTONUP     | ReleaseCapture                         | 2, button 4
//   WM_MOUSEMOVE     | TrackMouseEvent(TME_LEAVE)             | 3
//   WM_MOUSEWHEEL    |                                        | 6, delta / 120 notches, truncated
//   WM_MOUSELEAVE    |                                        | 4
//   WM_KILLFOCUS     |                                        | 7
//   WM_GETDLGCODE    | returns DLGC_WANTALLKEYS, no dispatch  |
//   other            | DefWindowProcA                         |
// Handled events return 0; the others go on to DefWindowProcA as well. The window captures the
// mouse on every press, so a release outside the window is still delivered.

WindowLink* LinkOf(HWND window) { return reinterpret_cast<WindowLink*>(GetWindowLongPtrA(window, GWLP_USERDATA)); }

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowLink* link = LinkOf(window);
    if (link == nullptr) return DefWindowProcA(window, message, wParam, lParam);
    UiEvent event;
    auto mouseAt = [&] {
        event.x = static_cast<float>(static_cast<short>(LOWORD(lParam)));
        event.y = static_cast<float>(static_cast<short>(HIWORD(lParam)));
    };
    auto press = [&](std::uint8_t button) {
        SetFocus(window);
        ::SetCapture(window);
        event.type = kEventButtonDown;
        event.code = button;
        mouseAt();
    };
    auto release = [&](std::uint8_t button) {
        ReleaseCapture();
        event.type = kEventButtonUp;
        event.code = button;
        mouseAt();
    };
    switch (message) {
    case WM_LBUTTONDOWN: press(kButtonLeft); break;
    case WM_LBUTTONUP: release(kButtonLeft); break;
    case WM_RBUTTONDOWN: press(kButtonRight); break;
    case WM_RBUTTONUP: release(kButtonRight); break;
    case WM_MBUTTONDOWN: press(kButtonMiddle); break;
    case WM_MBUTTONUP: release(kButtonMiddle); break;
    case WM_MOUSEMOVE: {
        TRACKMOUSEEVENT track;
        std::memset(&track, 0, sizeof(track));
        track.cbSize = sizeof(track);
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = window;
        TrackMouseEvent(&track);
        event.type = kEventMouseMove;
        mouseAt();
        break;
    }
    case WM_MOUSEWHEEL:
        event.type = kEventWheelY;
        event.SetWheelNotches(WheelNotchesFromDelta(static_cast<std::int16_t>(HIWORD(wParam))));
        break;
    case WM_MOUSELEAVE: event.type = kEventMouseLeave; break;
    case WM_KILLFOCUS: event.type = kEventFocusLost; break;
    case WM_GETDLGCODE: return kDialogWantsAllKeys;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
    if (link->entry(window, &event, link->root)) return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

//-----------------------------------------------------------------------------
// [SECTION] Timer procedure
//-----------------------------------------------------------------------------

void CALLBACK TimerProcedure(HWND window, UINT, UINT_PTR, DWORD) {
    WindowLink* link = LinkOf(window);
    if (link == nullptr) return;
    UiEvent event;
    event.type = kEventTick;
    link->entry(window, &event, link->root);
}

//-----------------------------------------------------------------------------
// [SECTION] Keyboard hook
//-----------------------------------------------------------------------------
// Hosts do not forward keyboard messages to plug-in child windows reliably, so keys are taken from
// a thread hook. Only keys without Alt, and only while an editor window of ours has the focus;
// what happens to a key afterwards is RouteHookKey's table (ui-event.h).

constexpr LPARAM kAltHeldBit = LPARAM(1) << 29;
constexpr LPARAM kReleasedBit = LPARAM(1) << 31;

std::uint16_t WideUpper(std::uint16_t c) { return static_cast<std::uint16_t>(std::towupper(c)); }
std::uint16_t WideLower(std::uint16_t c) { return static_cast<std::uint16_t>(std::towlower(c)); }

// MapVirtualKeyW gives a key's unshifted character, and case mapping turns a letter into its
// capital but leaves '1' a '1' where Shift types '!'. For such characters with Shift held the
// keyboard layout is asked for the character the key really types; flag 4 keeps ToUnicode from
// touching the dead-key state. Anything but a single character keeps the mapped one.
std::uint16_t ShiftedSymbol(std::uint16_t character, bool shift, unsigned virtualKey, LPARAM lParam) {
    if (!shift || character == 0 || WideUpper(character) != WideLower(character)) return character;
    BYTE state[256];
    if (!GetKeyboardState(state)) return character;
    WCHAR typed[4] = {};
    const UINT scanCode = static_cast<UINT>((lParam >> 16) & 0xFF);
    const int count = ToUnicode(virtualKey, scanCode, state, typed, 4, 4);
    return count == 1 ? static_cast<std::uint16_t>(typed[0]) : character;
}

LRESULT CALLBACK KeyboardHookProcedure(int code, WPARAM wParam, LPARAM lParam) {
    auto passOn = [&] { return CallNextHookEx(nullptr, code, wParam, lParam); };
    if (code < 0 || (lParam & kAltHeldBit)) return passOn();
    HWND focus = GetFocus();
    if (focus == nullptr) return passOn();
    char name[kWindowClassNameSize] = {};
    GetClassNameA(focus, name, sizeof(name));
    WindowLink* link = std::strncmp(name, kWindowClassPrefix, 8) == 0 ? LinkOf(focus) : nullptr;
    if (link == nullptr) return passOn();

    const unsigned virtualKey = static_cast<unsigned>(wParam);
    const auto mapped = static_cast<std::uint16_t>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_CHAR) & 0xFFFFu);
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool capsLock = (GetKeyState(VK_CAPITAL) & 1) != 0;
    const std::uint16_t character =
        ControlCharacter(ShiftedSymbol(KeyCharacter(mapped, shift, capsLock, WideUpper, WideLower), shift, virtualKey,
                                       lParam),
                         GetKeyState(VK_CONTROL) < 0);
    const HostKeyPolicy policy = link->root->KeyPolicy();
    HWND hostWindow = GetAncestor(focus, GA_ROOT);

    if (lParam & kReleasedBit) {
        const HookKeyAction action = RouteHookKey(true, false, policy);
        if (action.postToHost) PostMessageA(hostWindow, WM_KEYUP, wParam, lParam & ~kReleasedBit);
        return action.swallow ? 1 : passOn();
    }
    UiEvent event;
    event.type = kEventKey;
    event.character = character;
    event.code = static_cast<std::uint8_t>(character == 0 ? KeyCodeForVirtualKey(virtualKey) : 0);
    const bool handled = link->entry(focus, &event, link->root);
    const HookKeyAction action = RouteHookKey(false, handled, policy);
    if (action.postToHost) PostMessageA(hostWindow, WM_KEYDOWN, wParam, lParam);
    return action.swallow ? 1 : passOn();
}

//-----------------------------------------------------------------------------
// [SECTION] Child window
//-----------------------------------------------------------------------------

// Class lock held: the last window of the process takes the hook and the class with it.
void ReleaseClassReference(HINSTANCE module) {
    if (--liveChildWindows > 0) return;
    if (keyboardHook) UnhookWindowsHookEx(keyboardHook);
    keyboardHook = nullptr;
    UnregisterClassA(className, module);
}

}  // namespace

void* CreateChildWindow(EditorWindow& root, void* parent) {
    HINSTANCE module = OwnModule();
    {
        SpinGuard guard(classLock, kUnboundedAttempts);
        if (liveChildWindows++ == 0) {
            std::snprintf(className, sizeof(className), "%s%08lx", kWindowClassPrefix,
                          static_cast<unsigned long>(std::clock()));
            WNDCLASSA windowClass;
            std::memset(&windowClass, 0, sizeof(windowClass));
            windowClass.style = CS_GLOBALCLASS | CS_OWNDC;
            windowClass.lpfnWndProc = WindowProcedure;
            windowClass.hInstance = module;
            windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
            windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
            windowClass.lpszClassName = className;
            RegisterClassA(&windowClass);
            keyboardHook = SetWindowsHookExA(WH_KEYBOARD, KeyboardHookProcedure, nullptr, GetCurrentThreadId());
            if (pixelFormat == 0) pixelFormat = ChoosePixelFormatOnce(module);
        }
    }
    HWND window = CreateWindowExA(WS_EX_NOPARENTNOTIFY, className, className, WS_CHILD, 0, 0,
                                  static_cast<int>(root.width), static_cast<int>(root.height),
                                  static_cast<HWND>(parent), nullptr, module, nullptr);
    auto* link = window ? new (std::nothrow) WindowLink{DispatchEvent, &root, 0} : nullptr;
    if (link == nullptr) {
        // Nothing is left behind: a window that was made goes again, and the class reference
        // taken above is returned, so a failed open cannot keep the class and hook alive.
        if (window) DestroyWindow(window);
        SpinGuard guard(classLock, kUnboundedAttempts);
        ReleaseClassReference(module);
        return nullptr;
    }
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(link));
    link->timer = SetTimer(window, kFrameTimerId, kFrameTimerMs, TimerProcedure);
    return window;
}

void DestroyChildWindow(void* handle) {
    HWND window = static_cast<HWND>(handle);
    if (window == nullptr) return;
    WindowLink* link = LinkOf(window);
    KillTimer(window, kFrameTimerId);
    DestroyWindow(window);
    delete link;
    SpinGuard guard(classLock, kUnboundedAttempts);
    ReleaseClassReference(OwnModule());
}

void ShowChildWindow(void* window) { ShowWindow(static_cast<HWND>(window), SW_SHOW); }

void MoveChildWindow(void* window, int width, int height) {
    MoveWindow(static_cast<HWND>(window), 0, 0, width, height, TRUE);
}

bool IsChildWindowVisible(void* window) { return IsWindowVisible(static_cast<HWND>(window)) != FALSE; }

void WantChildWindowKeys(void* window, bool wanted) {
    if (wanted) SetFocus(static_cast<HWND>(window));
}

void IdleChildWindow(void*) {}

//-----------------------------------------------------------------------------
// [SECTION] Modifier polling
//-----------------------------------------------------------------------------

int IsKeyDown(int code) {
    int virtualKey = 0;  // Caps Lock and the other codes read virtual key 0
    switch (code) {
    case kKeyShift: virtualKey = VK_SHIFT; break;
    case kKeyControl: virtualKey = VK_CONTROL; break;
    case kKeyAlt: virtualKey = VK_MENU; break;
    case kKeyWindows: virtualKey = VK_LWIN; break;
    default: break;
    }
    const auto state = static_cast<unsigned short>(GetAsyncKeyState(virtualKey));
    return static_cast<int>(state & 0xFF00u) | (state != 0 ? 1 : 0);
}

}  // namespace nevik
