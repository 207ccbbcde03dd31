// ui-fontmap-format.h: the font map file format: records, and their field-by-field reading and
// writing (little-endian, through the bounded cursors of base/byte_cursor.h). Shared by the reader
// (ui-fontmap.cpp) and the tool that makes the fonts (tools/make-fontmaps), so it depends on
// nothing but the C++ library and that header.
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
// Thread safety: [any-thread] (plain functions on caller-owned data).

#pragma once

#include "base/byte_cursor.h"

#include <cstddef>
#include <cstdint>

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
// Records
//-----------------------------------------------------------------------------

// Reads a header from 128 bytes; false when fewer bytes were given.
inline bool ReadFmapHeader(const unsigned char* data, std::size_t size, FmapHeader& h) {
    ByteReader c(data, size);
    c.ReadBytes(h.magic, 4);
    c.ReadU16LE(h.version);
    c.ReadU16LE(h.unused6);
    c.ReadU32LE(h.glyphCount);
    c.ReadF32LE(h.ascent);
    c.ReadF32LE(h.descent);
    c.ReadF32LE(h.lineAdvance);
    c.ReadF32LE(h.unused24);
    c.ReadF32LE(h.unused28);
    c.ReadF32LE(h.spaceWidth);
    c.ReadF32LE(h.accentGapAbove);
    c.ReadF32LE(h.accentGapBelow);
    for (std::uint32_t& w : h.unused44) c.ReadU32LE(w);
    c.ReadBytes(h.fontName, sizeof h.fontName);
    return c.Ok();
}

inline bool WriteFmapHeader(const FmapHeader& h, unsigned char* data, std::size_t size) {
    ByteWriter w(data, size);
    w.WriteBytes(h.magic, 4);
    w.WriteU16LE(h.version);
    w.WriteU16LE(h.unused6);
    w.WriteU32LE(h.glyphCount);
    w.WriteF32LE(h.ascent);
    w.WriteF32LE(h.descent);
    w.WriteF32LE(h.lineAdvance);
    w.WriteF32LE(h.unused24);
    w.WriteF32LE(h.unused28);
    w.WriteF32LE(h.spaceWidth);
    w.WriteF32LE(h.accentGapAbove);
    w.WriteF32LE(h.accentGapBelow);
    for (std::uint32_t word : h.unused44) w.WriteU32LE(word);
    w.WriteBytes(h.fontName, sizeof h.fontName);
    return w.Ok();
}

// Reads one glyph record from 64 bytes; false when fewer bytes were given.
inline bool ReadFmapGlyph(const unsigned char* data, std::size_t size, FmapGlyph& g) {
    ByteReader c(data, size);
    c.ReadU32LE(g.codePoint);
    c.ReadU16LE(g.baseIndex);
    c.ReadU16LE(g.accentWord);
    c.ReadF32LE(g.advance);
    c.ReadF32LE(g.left);
    c.ReadF32LE(g.top);
    c.ReadF32LE(g.width);
    c.ReadF32LE(g.height);
    for (auto& corner : g.uv) c.ReadF32LE(corner[0]), c.ReadF32LE(corner[1]);
    c.ReadF32LE(g.unused60);
    return c.Ok();
}

inline bool WriteFmapGlyph(const FmapGlyph& g, unsigned char* data, std::size_t size) {
    ByteWriter w(data, size);
    w.WriteU32LE(g.codePoint);
    w.WriteU16LE(g.baseIndex);
    w.WriteU16LE(g.accentWord);
    w.WriteF32LE(g.advance);
    w.WriteF32LE(g.left);
    w.WriteF32LE(g.top);
    w.WriteF32LE(g.width);
    w.WriteF32LE(g.height);
    for (const auto& corner : g.uv) w.WriteF32LE(corner[0]), w.WriteF32LE(corner[1]);
    w.WriteF32LE(g.unused60);
    return w.Ok();
}

}  // namespace nevik
