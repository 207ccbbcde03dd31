// render_support.cpp: helpers of the rendering tests.

#include "support/neviklib/render_support.h"

#include <GL/osmesa.h>
#include <png.h>

#include <cstdio>
#include <cstring>

#include "neviklib/gl-api.h"

// Mesa keeps per-thread and per-context allocations that it frees only at exit, after the leak
// check: they are not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }

namespace nevik::test {

// The buffer holds w*h*4 RGBA bytes (640 x 320 gives 819200); if creating or binding the context
// fails, `context` stays null, so Ok() is false and the destructor does nothing.
OffscreenGl::OffscreenGl(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 4, 0) {
    OSMesaContext ctx = OSMesaCreateContextExt(OSMESA_RGBA, 0, 0, 0, nullptr);
    if (ctx == nullptr) return;
    if (!OSMesaMakeCurrent(ctx, pixels.data(), GL_UNSIGNED_BYTE, width, height)) {
        OSMesaDestroyContext(ctx);
        return;
    }
    // With Y_UP set, byte row 0 of `pixels` is the bottom row, which Pixel and SavePng rely on.
    OSMesaPixelStore(OSMESA_Y_UP, 1);
    context = ctx;
    SetViewPixels();
}

OffscreenGl::~OffscreenGl() {
    if (context == nullptr) return;
    // Unbinds the context from this thread before destroying it.
    OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
    OSMesaDestroyContext(static_cast<OSMesaContext>(context));
}

void OffscreenGl::SetViewPixels() const {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Translate then scale maps x to x*2/width - 1, so view pixel 0 lands on clip -1 and width on
    // +1; with width 320, x = 160 maps to 0. The same holds for y.
    glTranslatef(-1.0f, -1.0f, 0.0f);
    glScalef(2.0f / static_cast<float>(width), 2.0f / static_cast<float>(height), 1.0f);
}

void OffscreenGl::Clear() const {
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

const unsigned char* OffscreenGl::Pixel(int x, int y) const {
    // glFinish waits until queued drawing has reached `pixels`; the byte offset is (y * width + x)
    // * 4 with y counted from the bottom.
    glFinish();
    return &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
}

bool OffscreenGl::SavePng(const std::string& path) const {
    glFinish();
    // The buffer is bottom row first while EncodePng takes the top row first, so rows are copied
    // reversed: with height 240, output row 0 is buffer row 239.
    Bytes flipped(pixels.size());
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(&flipped[y * row], &pixels[(height - 1 - y) * row], row);
    const Bytes png = EncodePng(width, height, PNG_COLOR_TYPE_RGB_ALPHA, 8, flipped);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // fclose runs before `ok` is tested, so the file is always closed; success needs every byte
    // written and the close to succeed.
    return std::fclose(f) == 0 && ok;
}

namespace {
// libpng's write callback appends each chunk to the Bytes registered as its io pointer; NoFlush
// does nothing because the output is in memory.
void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void NoFlush(png_structp) {}
}  // namespace

Bytes EncodePng(int width, int height, int colourType, int bitDepth, const Bytes& pixels) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bitDepth, colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // libpng derives the row length from width, colour type and bit depth (four bytes per pixel
    // for 8-bit RGBA), so `pixels` must hold height such rows packed back to back.
    const std::size_t row = png_get_rowbytes(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(&pixels[y * row]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Ref<VfsFile> FileOver(const Bytes& bytes) {
    return Ref<VfsFile>(MakeRef<MemoryFile>(static_cast<const void*>(bytes.data()), bytes.size()));
}

// Header and glyph records follow the PNG at `offset`, its length, and the last 4 bytes hold that
// offset little-endian; a 1000-byte PNG puts the header at 1000 and the trailer reads 1000.
Bytes BuildFontFile(const Bytes& png, const FmapHeader& header, const std::vector<FmapGlyph>& glyphs) {
    Bytes out = png;
    const auto offset = static_cast<std::uint32_t>(out.size());
    out.resize(out.size() + kFmapHeaderSize + glyphs.size() * kFmapGlyphSize + 4);
    WriteFmapHeader(header, &out[offset], kFmapHeaderSize);
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        WriteFmapGlyph(glyphs[i], &out[offset + kFmapHeaderSize + i * kFmapGlyphSize], kFmapGlyphSize);
    ByteWriter(&out[out.size() - 4], 4).WriteU32LE(offset);
    return out;
}

FmapHeader TestHeader(std::uint32_t count, float spaceWidth) {
    FmapHeader h{};
    std::memcpy(h.magic, "FMAP", 4);
    h.version = 1;
    h.unused6 = 6;
    h.glyphCount = count;
    h.ascent = 0.8f;
    h.descent = -0.2f;
    h.lineAdvance = 1.2f;
    h.spaceWidth = spaceWidth;
    h.accentGapAbove = 0.5f;  // replaced by 0.02 on load
    h.accentGapBelow = 0.5f;
    return h;
}

FmapGlyph TestGlyph(std::uint32_t codePoint, float advance, float left, float top, float width, float height,
                    float u0, float v0, float u1, float v1) {
    FmapGlyph g{};
    g.codePoint = codePoint;
    g.advance = advance;
    g.left = left;
    g.top = top;
    g.width = width;
    g.height = height;
    // Left corners take u0 and right ones u1, top corners v0 and bottom ones v1, which gives an
    // unrotated rectangle.
    g.uv[kCornerTopLeft][0] = u0, g.uv[kCornerTopLeft][1] = v0;
    g.uv[kCornerBottomLeft][0] = u0, g.uv[kCornerBottomLeft][1] = v1;
    g.uv[kCornerBottomRight][0] = u1, g.uv[kCornerBottomRight][1] = v1;
    g.uv[kCornerTopRight][0] = u1, g.uv[kCornerTopRight][1] = v0;
    return g;
}

}  // namespace nevik::test
