// UiFontmap::Load over arbitrary bytes, then every text operation on a string of all byte values
// and entities: loaded or UNINIT, never a crash, a leak or an access outside the input.

#include <cstddef>
#include <cstdint>

#include "support/fuzz/render_fuzz_context.h"
#include "neviklib/ui-draw-list.h"
#include "neviklib/ui-fontmap.h"
#include "neviklib/ui-text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nevik;
    test::EnsureFuzzContext();
    Ref<VfsFile> file(MakeRef<MemoryFile>(static_cast<const void*>(data), size));
    UiFontmap font;
    if (!font.Load(file.get(), -0.25f)) return 0;
    font.SetEncoding(kEncodingByte);
    char text[300];
    std::size_t n = 0;
    for (const char* entity : {"&Agrave;", "&#xfdd6;", "&minus;", "&#99999999999;"})
        for (const char* p = entity; *p; ++p) text[n++] = *p;
    for (int byte = 1; byte < 256; ++byte) text[n++] = static_cast<char>(byte);
    text[n] = 0;
    font.TextWidth(text);
    font.CharIndexAt(text, 3.0f);
    font.CaretX(text, 17);
    UiDrawList list;
    list.DrawText(UiPoint{1.0f, 2.0f}, UiColor{1, 1, 1, 1}, &font, 12.0f, text);
    list.Flush();
    return 0;
}
