// gl-context-osmesa.cpp: the "OpenGL" backend on Linux, an offscreen OSMesa context drawing into
// memory of the OffscreenSurface's size (RGBA, 8 bits per channel, rows bottom-up).

#include "neviklib/gl-context.h"

#include "neviklib/gl-api.h"

#include <GL/osmesa.h>

#include <cstdint>
#include <new>
#include <vector>

namespace nevik {

namespace {

class OsMesaContext final : public GlContext {
public:
    explicit OsMesaContext(const OffscreenSurface* surface) {
        if (surface == nullptr || surface->width <= 0 || surface->height <= 0) return;
        width = surface->width;
        height = surface->height;
        pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u, 0);
        // 8 alpha bits, no depth, no stencil, no accumulation: the classic format of the editor.
        binding = OSMesaCreateContextExt(OSMESA_RGBA, 0, 0, 0, nullptr);
        if (binding == nullptr) return;
        if (Begin()) {
            ReadInfo();
            End();
        }
    }

    ~OsMesaContext() override {
        if (binding == nullptr) return;
        if (OSMesaGetCurrentContext() == binding) {
            if (begun) End();
            else OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
        }
        OSMesaDestroyContext(binding);
    }

    bool Begin() override {
        if (binding == nullptr || begun) return false;
        saved = OSMesaGetCurrentContext();
        if (!OSMesaMakeCurrent(binding, pixels.data(), GL_UNSIGNED_BYTE, width, height)) {
            saved = nullptr;
            return false;
        }
        begun = true;
        return true;
    }

    void End() override {
        if (!begun) {
            // Outside a Begin: nothing current afterwards (as the window's resize expects).
            if (OSMesaGetCurrentContext() == binding) OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
            return;
        }
        begun = false;
        OSMesaContext previous = saved;
        saved = nullptr;
        GLint w = 0, h = 0, format = 0;
        void* buffer = nullptr;
        if (previous != nullptr && previous != binding && OSMesaGetColorBuffer(previous, &w, &h, &format, &buffer))
            OSMesaMakeCurrent(previous, buffer, GL_UNSIGNED_BYTE, w, h);
        else
            OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
    }

    // The pixels are the front buffer already; finishing the frame makes them complete.
    void Present() override {
        if (begun) glFinish();
    }

private:
    OSMesaContext binding = nullptr;
    OSMesaContext saved = nullptr;   // current before Begin
    bool begun = false;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

}  // namespace

GlContext* CreatePlatformContext(void* nativeWindow) {
    return new (std::nothrow) OsMesaContext(static_cast<const OffscreenSurface*>(nativeWindow));
}

}  // namespace nevik
