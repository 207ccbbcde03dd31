// ui-fontmap-format.h: the font map file format: records, and their field-by-field reading and
// writing (little-endian). Shared by the reader (ui-fontmap.cpp) and the tool that makes the
// fonts (tools/make-fontmaps), so it depends on nothing but the C++ library.
//
// File layout (all multi-byte values little-endian):
//   offset      size        content
//   0           n           a complete PNG image (8-bit greyscale, colour type 0) ending with IEND
//   H (= n)     128         FMAP header
//   H + 128     64 x count  glyph records, sorted by ascending code point
//   end - 4     4           unsigned 32-bit H: offset of the FMAP header from the start of the file
//
// Coordinate system of the records: em units; x grows to the right from the pen, y grows upward
// from the baseline. A glyph box is given by its left and top edges and its width and height
// (the box extends downward from the top edge). Atlas coordinates u, v are in 0..1 with v = 0 at
// the first row of the PNG; each corner of the box has its own pair, so a glyph may be stored
// rotated in the atlas.
//
// Thread safety: [thread-safe] (plain functions on caller-owned data).

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace nevik {

constexpr std::size_t kFmapHeaderSize = 128;
constexpr std::size_t kFmapGlyphSize = 64;
constexpr std::uint32_t kFmapMaxGlyphs = 4095;
constexpr std::uint16_t kFmapVersion = 1;
constexpr std::uint16_t kAccentIndexMask = 0x0FFF;  // composite: bits 0 to 11 of accentWord
constexpr std::uint16_t kAccentBelow = 0x1000;      // composite: bit 12, accent under the base

struct FmapHeader {
    char magic[4];              // 0   "FMAP"
    std::uint16_t version;      // 4   must be 1
    std::uint16_t unused6;      // 6   (6 in the shipped files)
    std::uint32_t glyphCount;   // 8   at most 4095
    float ascent;               // 12  em
    float descent;              // 16  em, negative
    float lineAdvance;          // 20  em: a newline moves the pen down by this
    float unused24;             // 24
    float unused28;             // 28
    float spaceWidth;           // 32  space and no-break space, em; 0 means 0.2
    float accentGapAbove;       // 36  replaced by 0.02 on load
    float accentGapBelow;       // 40  replaced by 0.02 on load
    std::uint32_t unused44[5];  // 44  (0, 0, 8, 0, 0 in the shipped files)
    char fontName[64];          // 64  NUL-padded; not used
};
static_assert(sizeof(FmapHeader) == kFmapHeaderSize);
static_assert(offsetof(FmapHeader, glyphCount) == 8 && offsetof(FmapHeader, ascent) == 12);
static_assert(offsetof(FmapHeader, spaceWidth) == 32 && offsetof(FmapHeader, accentGapBelow) == 40);
static_assert(offsetof(FmapHeader, unused44) == 44 && offsetof(FmapHeader, fontName) == 64);

// Atlas corners, in the order of the record.
enum FmapCorner : int { kCornerTopLeft = 0, kCornerBottomLeft = 1, kCornerBottomRight = 2, kCornerTopRight = 3 };

struct FmapGlyph {
    std::uint32_t codePoint;   // 0
    std::uint16_t baseIndex;   // 4   composite: index of the base glyph in the table; 0 = simple
    std::uint16_t accentWord;  // 6   composite: bits 0-11 accent glyph index, bit 12 accent below
    float advance;             // 8   em
    float left;                // 12  left edge of the box relative to the pen
    float top;                 // 16  top edge of the box relative to the baseline
    float width;               // 20  box width
    float height;              // 24  box height (downward from the top edge)
    float uv[4][2];            // 28  atlas u, v at top-left, bottom-left, bottom-right, top-right
    float unused60;            // 60  0
};
static_assert(sizeof(FmapGlyph) == kFmapGlyphSize);
static_assert(offsetof(FmapGlyph, baseIndex) == 4 && offsetof(FmapGlyph, accentWord) == 6);
static_assert(offsetof(FmapGlyph, advance) == 8 && offsetof(FmapGlyph, height) == 24);
static_assert(offsetof(FmapGlyph, uv) == 28 && offsetof(FmapGlyph, unused60) == 60);

//-----------------------------------------------------------------------------
// Little-endian fields over a bounded span
//-----------------------------------------------------------------------------

class FmapCursor {
public:
    FmapCursor(const unsigned char* data, std::size_t size) : bytes(data), count(size) {}
    bool Ok() const { return ok; }
    std::uint32_t U32() {
        const unsigned char* p = Take(4);
        return p ? std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24 : 0u;
    }
    std::uint16_t U16() {
        const unsigned char* p = Take(2);
        return p ? static_cast<std::uint16_t>(p[0] | p[1] << 8) : std::uint16_t{0};
    }
    float F32() {
        const std::uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    void Bytes(void* out, std::size_t n) {
        const unsigned char* p = Take(n);
        if (p) std::memcpy(out, p, n);
        else std::memset(out, 0, n);
    }

private:
    const unsigned char* Take(std::size_t n) {
        if (!ok || count - position < n) {
            ok = false;
            return nullptr;
        }
        const unsigned char* p = bytes + position;
        position += n;
        return p;
    }
    const unsigned char* bytes;
    std::size_t count;
    std::size_t position = 0;
    bool ok = true;
};

class FmapWriter {
public:
    FmapWriter(unsigned char* data, std::size_t size) : bytes(data), count(size) {}
    bool Ok() const { return ok; }
    void U32(std::uint32_t v) {
        unsigned char* p = Take(4);
        if (p) p[0] = static_cast<unsigned char>(v), p[1] = static_cast<unsigned char>(v >> 8),
               p[2] = static_cast<unsigned char>(v >> 16), p[3] = static_cast<unsigned char>(v >> 24);
    }
    void U16(std::uint16_t v) {
        unsigned char* p = Take(2);
        if (p) p[0] = static_cast<unsigned char>(v), p[1] = static_cast<unsigned char>(v >> 8);
    }
    void F32(float f) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        U32(bits);
    }
    void Bytes(const void* in, std::size_t n) {
        unsigned char* p = Take(n);
        if (p) std::memcpy(p, in, n);
    }

private:
    unsigned char* Take(std::size_t n) {
        if (!ok || count - position < n) {
            ok = false;
            return nullptr;
        }
        unsigned char* p = bytes + position;
        position += n;
        return p;
    }
    unsigned char* bytes;
    std::size_t count;
    std::size_t position = 0;
    bool ok = true;
};

//-----------------------------------------------------------------------------
// Records
//-----------------------------------------------------------------------------

// Reads a header from 128 bytes; false when fewer bytes were given.
inline bool ReadFmapHeader(const unsigned char* data, std::size_t size, FmapHeader& h) {
    FmapCursor c(data, size);
    c.Bytes(h.magic, 4);
    h.version = c.U16();
    h.unused6 = c.U16();
    h.glyphCount = c.U32();
    h.ascent = c.F32();
    h.descent = c.F32();
    h.lineAdvance = c.F32();
    h.unused24 = c.F32();
    h.unused28 = c.F32();
    h.spaceWidth = c.F32();
    h.accentGapAbove = c.F32();
    h.accentGapBelow = c.F32();
    for (std::uint32_t& w : h.unused44) w = c.U32();
    c.Bytes(h.fontName, sizeof h.fontName);
    return c.Ok();
}

inline bool WriteFmapHeader(const FmapHeader& h, unsigned char* data, std::size_t size) {
    FmapWriter w(data, size);
    w.Bytes(h.magic, 4);
    w.U16(h.version);
    w.U16(h.unused6);
    w.U32(h.glyphCount);
    w.F32(h.ascent);
    w.F32(h.descent);
    w.F32(h.lineAdvance);
    w.F32(h.unused24);
    w.F32(h.unused28);
    w.F32(h.spaceWidth);
    w.F32(h.accentGapAbove);
    w.F32(h.accentGapBelow);
    for (std::uint32_t word : h.unused44) w.U32(word);
    w.Bytes(h.fontName, sizeof h.fontName);
    return w.Ok();
}

// Reads one glyph record from 64 bytes; false when fewer bytes were given.
inline bool ReadFmapGlyph(const unsigned char* data, std::size_t size, FmapGlyph& g) {
    FmapCursor c(data, size);
    g.codePoint = c.U32();
    g.baseIndex = c.U16();
    g.accentWord = c.U16();
    g.advance = c.F32();
    g.left = c.F32();
    g.top = c.F32();
    g.width = c.F32();
    g.height = c.F32();
    for (auto& corner : g.uv) corner[0] = c.F32(), corner[1] = c.F32();
    g.unused60 = c.F32();
    return c.Ok();
}

inline bool WriteFmapGlyph(const FmapGlyph& g, unsigned char* data, std::size_t size) {
    FmapWriter w(data, size);
    w.U32(g.codePoint);
    w.U16(g.baseIndex);
    w.U16(g.accentWord);
    w.F32(g.advance);
    w.F32(g.left);
    w.F32(g.top);
    w.F32(g.width);
    w.F32(g.height);
    for (const auto& corner : g.uv) w.F32(corner[0]), w.F32(corner[1]);
    w.F32(g.unused60);
    return w.Ok();
}

}  // namespace nevik
