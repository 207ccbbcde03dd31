// gl-context-win32.cpp: the "OpenGL" backend on Windows: a WGL context on the editor's child
// window, with the pixel format the window layer chose for the process.

#include "neviklib/gl-context.h"

#include "neviklib/gl-api.h"
#include "neviklib/win32-window.h"

#include <new>

namespace nevik {

namespace {

using SwapIntervalProc = BOOL(WINAPI*)(int interval);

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
        // 1. Device context, the process's pixel format, the GL context.
        if (window == nullptr) return;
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
    }

    bool Begin() override {
        if (binding.context == nullptr || binding.begun) return false;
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
        if (binding.dc) SwapBuffers(binding.dc);
    }

private:
    WglBinding binding;
};

}  // namespace

GlContext* CreatePlatformContext(void* nativeWindow) {
    return new (std::nothrow) WglContext(static_cast<HWND>(nativeWindow));
}

}  // namespace nevik
