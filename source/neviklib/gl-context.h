// gl-context.h: GlContext, the OpenGL rendering context of one editor window, and the process-wide
// registry of context backends.
//
// Contexts are made by backend name: GlContext::Create("OpenGL", nativeWindow). The registry is a
// hash map (byte hash, prime bucket counts) from name to factory, created on first use with its
// built-in entry "OpenGL":
//   Windows  WGL on the child window (HWND): the pixel format the window layer chose once per
//            process, swap interval 0 when wglSwapIntervalEXT exists (gl-context-win32.cpp)
//   Linux    an offscreen OSMesa context whose native window is an OffscreenSurface
//            (gl-context-osmesa.cpp); tests draw frames into it and read the pixels back
// Other backends may be registered; none is needed.
//
// Begin/End nest one level: Begin saves the thread's current context and makes this one current;
// End restores what Begin saved.
//
// Thread safety: a context is used on the window's thread only. The registry is [any-thread].

#pragma once

#include <string>

namespace nevik {

enum GlInfo : int { kGlRenderer = 0, kGlVendor = 1, kGlVersion = 2 };

class GlContext {
public:
    using Factory = GlContext* (*)(void* nativeWindow);

    // [any-thread] A new context for `nativeWindow` from the backend `name`; null when the name
    // is unknown or the backend could not allocate the object. A context whose binding failed is
    // still returned: its Begin fails and its renderer string is empty.
    static GlContext* Create(const char* name, void* nativeWindow);
    // [any-thread] Adds or replaces a backend. False when memory ran out.
    static bool RegisterBackend(const char* name, Factory factory);

    GlContext() = default;
    // Makes the previously current context current again if this one is current, then releases
    // the binding.
    virtual ~GlContext() = default;
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    // Virtual operations.
    virtual bool Begin() = 0;     // false: no binding, or already begun
    virtual void End() = 0;       // the saved context current again (none: nothing current)
    virtual void Present() = 0;   // swaps the window's buffers
    virtual const std::string& Info(int which) const;  // kGlRenderer, kGlVendor, kGlVersion

protected:
    // Reads GL_RENDERER, GL_VENDOR and GL_VERSION (absent strings stay empty); context current.
    void ReadInfo();

    std::string renderer;
    std::string vendor;
    std::string version;
};

// The Linux backend's native window: an offscreen colour buffer of this size (RGBA, 8 bits each,
// rows bottom-up).
struct OffscreenSurface {
    int width = 0;
    int height = 0;
};

}  // namespace nevik
