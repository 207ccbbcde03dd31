// render_support.h: helpers of the rendering tests: an offscreen OSMesa context, a PNG encoder
// and a builder of font map files.

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "neviklib/ui-fontmap-format.h"
#include "vfs/ref.h"
#include "vfs/vfs_file.h"

namespace nevik::test {

using Bytes = std::vector<unsigned char>;

// An OSMesa context drawing into memory (RGBA, rows bottom-up), current from construction to
// destruction. Pixel(x, y) counts y from the bottom.
class OffscreenGl {
public:
    OffscreenGl(int width, int height);
    ~OffscreenGl();
    OffscreenGl(const OffscreenGl&) = delete;
    OffscreenGl& operator=(const OffscreenGl&) = delete;
    bool Ok() const { return context != nullptr; }
    // Sets up a view covering the buffer: viewport and a projection of view pixels, y up.
    void SetViewPixels() const;
    void Clear() const;
    const unsigned char* Pixel(int x, int y) const;
    int Width() const { return width; }
    int Height() const { return height; }
    // Writes the buffer as an RGBA PNG (top row first) to `path`.
    bool SavePng(const std::string& path) const;

private:
    void* context = nullptr;
    int width, height;
    std::vector<unsigned char> pixels;
};

// Encodes an image (rows top first, tightly packed) as PNG. colourType and bitDepth as libpng's.
Bytes EncodePng(int width, int height, int colourType, int bitDepth, const Bytes& pixels);

// A memory file over `bytes` (which must outlive it).
Ref<VfsFile> FileOver(const Bytes& bytes);

// PNG atlas + FMAP header + records + trailer.
Bytes BuildFontFile(const Bytes& png, const FmapHeader& header, const std::vector<FmapGlyph>& glyphs);

// A header with magic, version 1, ascent 0.8, descent -0.2, line advance 1.2, the given space width.
FmapHeader TestHeader(std::uint32_t count, float spaceWidth = 0.25f);

// A simple glyph whose box is `left`, `top`, `width`, `height` (em) and whose atlas rectangle is
// u0..u1, v0..v1 (v = 0 at the first PNG row), unrotated.
FmapGlyph TestGlyph(std::uint32_t codePoint, float advance, float left, float top, float width, float height,
                    float u0, float v0, float u1, float v1);

}  // namespace nevik::test
