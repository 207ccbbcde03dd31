// GlTexture::LoadPng over arbitrary bytes: a texture or a failure, never a crash, a leak or an
// access outside the input. Uploads go to an offscreen context.

#include <cstddef>
#include <cstdint>

#include "support/fuzz/render_fuzz_context.h"
#include "neviklib/gl-texture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nevik;
    test::EnsureFuzzContext();
    Ref<VfsFile> file(MakeRef<MemoryFile>(static_cast<const void*>(data), size));
    GlTexture texture;
    texture.LoadPng(file.get());
    texture.Delete();
    return 0;
}
