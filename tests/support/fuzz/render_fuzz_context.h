// render_fuzz_context.h: the offscreen OpenGL context the rendering fuzzers upload into, made
// once per process (the texture code needs a current context, as in the editor).

#pragma once

#include "support/neviklib/render_support.h"

namespace nevik::test {

inline void EnsureFuzzContext() {
    static OffscreenGl* context = new OffscreenGl(8, 8);  // kept for the life of the process
    (void)context;
}

}  // namespace nevik::test
