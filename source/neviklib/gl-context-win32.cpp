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
// DefWindowProcA) with the process's pixel format, at the child window's client size. Wine does
// not carry a resize of a hidden window over to its GL drawable, so a new size makes a new window
// (at the next Begin, before the context is made current on it; one GL context serves windows of
// the same pixel format). Its back buffer is read as BGRA rows bottom-up, which is a bottom-up
// 32-bit DIB as it stands. The pixel buffer grows with the size and is otherwise reused, so a
// frame allocates nothing.

class WineSurface {
public:
    // Dc() is null when the window could not be made (the context then stays unbound).
    explicit WineSurface(HWND child) : target(child), targetDc(GetDC(child)) {
        if (targetDc != nullptr) FollowTarget();
    }
    ~WineSurface() {
        Drop(window, dc);
        if (targetDc) ReleaseDC(target, targetDc);
    }
    WineSurface(const WineSurface&) = delete;
    WineSurface& operator=(const WineSurface&) = delete;

    HDC Dc() const { return dc; }

    // Takes the child window's client size; called with no context current on the surface. On
    // failure the surface keeps its old window and size.
    void FollowTarget() {
        RECT client{};
        if (targetDc == nullptr || !GetClientRect(target, &client)) return;
        const int w = client.right > 0 ? client.right : 1;
        const int h = client.bottom > 0 ? client.bottom : 1;
        if (dc != nullptr && w == width && h == height) return;
        HWND madeWindow = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, EditorWindowClassName(), "", WS_POPUP,
                                          0, 0, w, h, nullptr, nullptr, nullptr, nullptr);
        HDC madeDc = madeWindow ? GetDC(madeWindow) : nullptr;
        PIXELFORMATDESCRIPTOR classic;
        DescribeClassicPixelFormat(classic);
        const int format = ChosenPixelFormat();
        if (madeDc == nullptr || format == 0 || !SetPixelFormat(madeDc, format, &classic) || !Reserve(w, h)) {
            Drop(madeWindow, madeDc);
            return;
        }
        Drop(window, dc);
        window = madeWindow;
        dc = madeDc;
        width = w;
        height = h;
    }

    // The frame just drawn (context current) into the child window.
    void CopyToTarget() {
        if (dc == nullptr) return;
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
    // Grows the pixel buffer to w x h; false when memory ran out.
    bool Reserve(int w, int h) {
        const std::size_t needed = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4u;
        if (needed <= capacity) return true;
        std::unique_ptr<std::uint8_t[]> grown(new (std::nothrow) std::uint8_t[needed]);
        if (!grown) return false;
        pixels = std::move(grown);
        capacity = needed;
        return true;
    }

    static void Drop(HWND& window, HDC& dc) {
        if (dc) ReleaseDC(window, dc);
        if (window) DestroyWindow(window);
        window = nullptr;
        dc = nullptr;
    }

    HWND target;              // the editor's child window, plain GDI
    HDC targetDc;
    HWND window = nullptr;    // hidden, carries the pixel format and the GL drawable
    HDC dc = nullptr;
    int width = 0, height = 0;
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
            HDC dc = offscreen ? offscreen->Dc() : nullptr;
            binding.context = dc ? wglCreateContext(dc) : nullptr;
            binding.dc = binding.context ? dc : nullptr;
        } else {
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
        }
        if (binding.context == nullptr) return;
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
        if (!offscreen) ReleaseDC(binding.window, binding.dc);  // the surface releases its own
    }

    bool Begin() override {
        if (binding.context == nullptr || binding.begun) return false;
        if (offscreen) {
            offscreen->FollowTarget();
            binding.dc = offscreen->Dc();
        }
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
