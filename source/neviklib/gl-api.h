// gl-api.h: the OpenGL 1.1 declarations of this platform, plus the few later constants the
// editor uses. Windows: the MinGW toolchain's <GL/gl.h> (windows.h first); Linux: Mesa's.

#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif
#include <GL/gl.h>

#ifndef GL_MULTISAMPLE
#define GL_MULTISAMPLE 0x809D  // OpenGL 1.3 / ARB_multisample
#endif
