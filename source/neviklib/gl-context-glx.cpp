// gl-context-glx.cpp: the "OpenGL" backend of the X11 window system: a GLX context on the
// editor's child window (an X11Window, editor-window-x11.cpp) with the frame buffer configuration
// its visual was made for.
//
// The host may have a GL context of its own current on its GUI thread: Begin keeps it, End makes
// it current again, and a context of ours is never left current outside a Begin.

#include "neviklib/gl-context.h"

#include "neviklib/gl-api.h"
#include "neviklib/x11-window.h"

#include <cstring>
#include <new>

namespace nevik {

namespace {

using SwapIntervalExt = void (*)(Display* display, GLXDrawable drawable, int interval);
using SwapIntervalMesa = int (*)(unsigned interval);

bool HasExtension(const char* list, const char* name) {
    const std::size_t length = std::strlen(name);
    for (const char* at = list; at != nullptr && (at = std::strstr(at, name)) != nullptr; at += length)
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
    return false;
}

// Waits for the vertical blank at every swap where the driver offers it (EXT, else MESA).
void AskForVsync(Display* display, int screen, GLXDrawable drawable) {
    const char* extensions = glXQueryExtensionsString(display, screen);
    auto address = [](const char* name) { return glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)); };
    if (HasExtension(extensions, "GLX_EXT_swap_control")) {
        if (auto set = reinterpret_cast<SwapIntervalExt>(address("glXSwapIntervalEXT"))) set(display, drawable, 1);
    } else if (HasExtension(extensions, "GLX_MESA_swap_control")) {
        if (auto set = reinterpret_cast<SwapIntervalMesa>(address("glXSwapIntervalMESA"))) set(1);
    }
}

class GlxContext final : public GlContext {
public:
    explicit GlxContext(const X11Window* window) {
        if (window == nullptr || window->display == nullptr || window->window == 0 || window->config == nullptr) return;
        display = window->display;
        drawable = window->window;
        context = glXCreateNewContext(display, window->config, GLX_RGBA_TYPE, nullptr, True);
        if (context == nullptr) context = glXCreateNewContext(display, window->config, GLX_RGBA_TYPE, nullptr, False);
        if (context == nullptr) return;
        if (Begin()) {
            AskForVsync(display, DefaultScreen(display), drawable);
            ReadInfo();
            End();
        }
    }

    ~GlxContext() override {
        if (context == nullptr) return;
        if (begun) End();
        else if (glXGetCurrentContext() == context) glXMakeCurrent(display, None, nullptr);
        glXDestroyContext(display, context);
    }

    bool Begin() override {
        if (context == nullptr || begun) return false;
        savedDisplay = glXGetCurrentDisplay();
        savedDraw = glXGetCurrentDrawable();
        savedRead = glXGetCurrentReadDrawable();
        savedContext = glXGetCurrentContext();
        if (!glXMakeCurrent(display, drawable, context)) {
            savedContext = nullptr;
            return false;
        }
        begun = true;
        return true;
    }

    void End() override {
        if (!begun) {
            // Outside a Begin: none of ours stays current (as the window's resize expects).
            if (context != nullptr && glXGetCurrentContext() == context) glXMakeCurrent(display, None, nullptr);
            return;
        }
        begun = false;
        if (savedContext != nullptr && savedContext != context && savedDisplay != nullptr)
            glXMakeContextCurrent(savedDisplay, savedDraw, savedRead, savedContext);
        else
            glXMakeCurrent(display, None, nullptr);
        savedContext = nullptr;
    }

    void Present() override {
        if (begun) glXSwapBuffers(display, drawable);
    }

private:
    Display* display = nullptr;
    GLXDrawable drawable = 0;
    GLXContext context = nullptr;
    bool begun = false;
    // Current before Begin (the host's, or none).
    Display* savedDisplay = nullptr;
    GLXDrawable savedDraw = 0;
    GLXDrawable savedRead = 0;
    GLXContext savedContext = nullptr;
};

}  // namespace

GlContext* CreatePlatformContext(void* nativeWindow) {
    return new (std::nothrow) GlxContext(static_cast<const X11Window*>(nativeWindow));
}

}  // namespace nevik
