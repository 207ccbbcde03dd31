// gl-context-win32.cpp: the "OpenGL" backend on Windows: a WGL context on the editor's child
// window, with the pixel format the window layer chose for the process.
//
// Index of this file
//   [SECTION] Wine detection
//   [SECTION] Off-screen surface (Wine)
//   [SECTION] WGL context
//
// Under Wine (8.0 at least) GL drawn into a child window never reaches the screen: the X drawable
// behind it sits in a 1 x 1 parent and every SwapBuffers ends in a failed copy, so the editor shows
// black. There the context draws into a hidden top-level window of its own instead, and Present
// reads the frame back and puts it into the child window with GDI, which Wine shows. On Windows
// the context draws into the child window and swaps, as drivers expect.
//
// Threads: [window-thread] throughout; the Wine check is made once per process.

#include "neviklib/gl-context.h"

#include "neviklib/gl-api.h"
#include "neviklib/win32-window.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace nevik {

namespace {

using SwapIntervalProc = BOOL(WINAPI*)(int interval);

//-----------------------------------------------------------------------------
// [SECTION] Wine detection
//-----------------------------------------------------------------------------
// Wine's ntdll exports wine_get_version (const char* (void)); Windows' does not. Only its presence
// is asked for.

bool DetectWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

//-----------------------------------------------------------------------------
// [SECTION] Off-screen surface (Wine)
//-----------------------------------------------------------------------------
// A hidden top-level window of the editor's class (never shown, no link, so its messages go to
// DefWindowProcA), kept at the child window's client size: a resize of the child resizes it at
// the next Begin, before the context is made current, so the frame is drawn at the new size. Its
// back buffer is read as BGRA rows bottom-up, which is a bottom-up 32-bit DIB as it stands. The
// pixel buffer grows with the size and is otherwise reused, so a frame allocates nothing.

class WineSurface {
public:
    // Null window when it could not be made (the context then stays unbound).
    explicit WineSurface(HWND child) : target(child) {
        RECT client{};
        if (!GetClientRect(child, &client)) return;
        width = client.right > 0 ? client.right : 1;
        height = client.bottom > 0 ? client.bottom : 1;
        window = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, EditorWindowClassName(), "", WS_POPUP, 0, 0,
                                 width, height, nullptr, nullptr, nullptr, nullptr);
        targetDc = window ? GetDC(child) : nullptr;
        if (targetDc == nullptr || !Reserve()) Release();
    }
    ~WineSurface() { Release(); }
    WineSurface(const WineSurface&) = delete;
    WineSurface& operator=(const WineSurface&) = delete;

    HWND Window() const { return window; }

    // Takes the child window's client size; called with no context current on the surface.
    void FollowTarget() {
        RECT client{};
        if (window == nullptr || !GetClientRect(target, &client)) return;
        const int w = client.right > 0 ? client.right : 1;
        const int h = client.bottom > 0 ? client.bottom : 1;
        if (w == width && h == height) return;
        width = w;
        height = h;
        SetWindowPos(window, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        if (!Reserve()) width = height = 1;  // out of memory: a 1 x 1 frame until the next size
    }

    // The frame just drawn (context current) into the child window.
    void CopyToTarget() {
        if (window == nullptr) return;
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, width, height, GL_BGRA_EXT, GL_UNSIGNED_BYTE, pixels.get());
        BITMAPINFO info;
        std::memset(&info, 0, sizeof(info));
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;  // positive: rows bottom-up, as OpenGL gives them
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(targetDc, 0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                          static_cast<UINT>(height), pixels.get(), &info, DIB_RGB_COLORS);
    }

private:
    // Grows the pixel buffer to the current size; false when memory ran out.
    bool Reserve() {
        const std::size_t needed = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u;
        if (needed <= capacity) return true;
        pixels.reset(new (std::nothrow) std::uint8_t[needed]);
        capacity = pixels ? needed : 0;
        return pixels != nullptr;
    }

    void Release() {
        if (targetDc) ReleaseDC(target, targetDc);
        if (window) DestroyWindow(window);
        targetDc = nullptr;
        window = nullptr;
    }

    HWND target;              // the editor's child window, plain GDI
    HDC targetDc = nullptr;
    HWND window = nullptr;    // hidden, carries the pixel format and the GL drawable
    int width = 1, height = 1;
    std::unique_ptr<std::uint8_t[]> pixels;  // BGRA, rows bottom-up
    std::size_t capacity = 0;                // bytes in `pixels`
};

//-----------------------------------------------------------------------------
// [SECTION] WGL context
//-----------------------------------------------------------------------------

// The binding: window, its device context and the GL context, plus the pair that was current
// before Begin (both null when not begun).
struct WglBinding {
    HWND window = nullptr;
    HDC dc = nullptr;
    HGLRC context = nullptr;
    HDC savedDc = nullptr;
    HGLRC savedContext = nullptr;
    bool begun = false;
};

class WglContext final : public GlContext {
public:
    explicit WglContext(HWND window) {
        // 1. Device context, the process's pixel format, the GL context: on the child window, or
        //    under Wine on the off-screen surface (the child window then keeps no pixel format).
        if (window == nullptr) return;
        static const bool underWine = DetectWine();
        if (underWine) {
            offscreen.reset(new (std::nothrow) WineSurface(window));
            window = offscreen ? offscreen->Window() : nullptr;
            if (window == nullptr) return;
        }
        HDC dc = GetDC(window);
        if (dc == nullptr) return;
        const int format = ChosenPixelFormat();
        PIXELFORMATDESCRIPTOR classic;
        DescribeClassicPixelFormat(classic);
        HGLRC context = (format != 0 && SetPixelFormat(dc, format, &classic)) ? wglCreateContext(dc) : nullptr;
        if (context == nullptr) {
            ReleaseDC(window, dc);
            return;
        }
        binding.window = window;
        binding.dc = dc;
        binding.context = context;
        // 3. The driver's strings (2., the swap interval, needs the context current as well).
        if (Begin()) {
            // 2. No waiting for the vertical blank: the 33 ms timer paces the frames.
            if (auto swapInterval = reinterpret_cast<SwapIntervalProc>(
                    reinterpret_cast<void*>(wglGetProcAddress("wglSwapIntervalEXT"))))
                swapInterval(0);
            ReadInfo();
            End();
        }
    }

    ~WglContext() override {
        if (binding.context == nullptr) return;
        if (wglGetCurrentContext() == binding.context) {
            if (binding.begun) End();
            else wglMakeCurrent(nullptr, nullptr);
        }
        wglDeleteContext(binding.context);
        ReleaseDC(binding.window, binding.dc);
        // The off-screen surface's window goes after its device context was released.
    }

    bool Begin() override {
        if (binding.context == nullptr || binding.begun) return false;
        if (offscreen) offscreen->FollowTarget();
        binding.savedDc = wglGetCurrentDC();
        binding.savedContext = wglGetCurrentContext();
        if (!wglMakeCurrent(binding.dc, binding.context)) {
            binding.savedDc = nullptr;
            binding.savedContext = nullptr;
            return false;
        }
        binding.begun = true;
        return true;
    }

    void End() override {
        // Outside a Begin the saved pair is null: nothing stays current on the thread.
        wglMakeCurrent(binding.savedDc, binding.savedContext);
        binding.savedDc = nullptr;
        binding.savedContext = nullptr;
        binding.begun = false;
    }

    void Present() override {
        if (offscreen) {
            if (binding.begun) offscreen->CopyToTarget();
        } else if (binding.dc) {
            SwapBuffers(binding.dc);
        }
    }

private:
    std::unique_ptr<WineSurface> offscreen;  // Wine only; declared first, destroyed last
    WglBinding binding;
};

}  // namespace

GlContext* CreatePlatformContext(void* nativeWindow) {
    return new (std::nothrow) WglContext(static_cast<HWND>(nativeWindow));
}

}  // namespace nevik
