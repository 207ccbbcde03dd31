// ui-fontmap.cpp: loading a font map, glyph lookup, advances and glyph quads.
//
// Index of this file
//   [SECTION] Assertions
//   [SECTION] Font data and lifecycle
//   [SECTION] Load
//   [SECTION] Glyphs

#include "neviklib/ui-fontmap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "neviklib/ui-assert.h"
#include "neviklib/ui-text.h"
#include "vfs/vfs_file.h"

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] Assertions
//-----------------------------------------------------------------------------

void UiAssertFailed(const char* condition, const char* file, int line) {
    // Prints the failed condition with its file and line to stderr, then aborts, so the message is
    // out before the process ends.
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", condition, file, line);
    std::abort();
}

//-----------------------------------------------------------------------------
// [SECTION] Font data and lifecycle
//-----------------------------------------------------------------------------

namespace {
// Load puts this in place of a header space width of exactly 0.0f; it reaches GlyphAdvance only
// for U+0020 and U+00A0.
constexpr float kDefaultSpaceWidth = 0.2f;  // a header space width of 0 reads as this
constexpr float kAccentGap = 0.02f;         // both accent gaps, whatever the header holds
}  // namespace

// Hidden state of one font map: status stays UNINIT until every step of Load succeeds. FindGlyph's
// binary search relies on the glyph records being in ascending code point order.
struct UiFontmap::FontData {
    FmapHeader header{};
    // Has room for the header's glyphCount records, but only the first glyphCount (below) are
    // filled; every lookup is bounded by that count.
    FmapGlyph* glyphs = nullptr;  // glyphCount records read from the file (std::malloc), or null
    std::uint32_t glyphCount = 0; // whole records actually read
    int status = UNINIT;
    int encoding = kEncodingUtf8;
    bool entities = true;
    float advanceScale = 1.0f;
    GlTexture atlas;
    const char* reason = "not loaded";
};

// The font data lives as long as the object; the destructor releases the table and atlas through
// Unload before deleting it.
UiFontmap::UiFontmap() : data(new FontData) {}

UiFontmap::~UiFontmap() {
    Unload();
    delete data;
}

// Load calls this first, so loading again frees the previous table and atlas. Encoding and entity
// settings survive it; the advance scale goes back to 1.
void UiFontmap::Unload() {
    std::free(data->glyphs);
    data->glyphs = nullptr;
    data->glyphCount = 0;
    data->atlas.Delete();
    data->status = UNINIT;
    data->advanceScale = 1.0f;
    data->reason = "not loaded";
}

// The three setters do nothing until a Load has succeeded, so they must be called after it.
void UiFontmap::SetEncoding(int encoding) {
    if (IsLoaded()) data->encoding = encoding;
}
void UiFontmap::SetEntities(bool on) {
    if (IsLoaded()) data->entities = on;
}
void UiFontmap::SetAdvanceScale(float scale) {
    if (IsLoaded()) data->advanceScale = scale;
}

// The metrics read 0 while nothing is loaded, so layout on a failed font collapses to zero instead
// of using stale header values.
float UiFontmap::Ascent() const { return IsLoaded() ? data->header.ascent : 0.0f; }
float UiFontmap::Descent() const { return IsLoaded() ? data->header.descent : 0.0f; }
float UiFontmap::LineAdvance() const { return IsLoaded() ? data->header.lineAdvance : 0.0f; }
bool UiFontmap::IsLoaded() const { return data->status == LOADED; }
GlTexture& UiFontmap::Atlas() { return data->atlas; }
int UiFontmap::Encoding() const { return data->encoding; }
bool UiFontmap::Entities() const { return data->entities; }
float UiFontmap::AdvanceScale() const { return data->advanceScale; }
const FmapHeader& UiFontmap::Header() const { return data->header; }
// Empty once loaded; otherwise the last reason Load or Unload stored.
const char* UiFontmap::FailureReason() const { return IsLoaded() ? "" : data->reason; }

//-----------------------------------------------------------------------------
// [SECTION] Load
//-----------------------------------------------------------------------------

namespace {

// Reads the 32-bit little-endian trailer and seeks to the offset it names. False when the file
// is shorter than 4 bytes or the offset lies outside it.
bool SeekToHeader(VfsFile& file) {
    // A negative position or a short read of the four trailer bytes rejects the file below.
    file.Seek(-4, kSeekEnd);
    const std::int64_t trailerAt = file.Tell();
    unsigned char trailer[4];
    if (trailerAt < 0 || file.Read(trailer, 1, 4) != 4) return false;
    std::uint32_t offset = 0;
    ByteReader(trailer, 4).ReadU32LE(offset);
    // The header must start at or before the trailer. For a 1000-byte file the trailer sits at
    // 996, so any offset up to 996 passes; a header that does not fit is caught by the 128-byte
    // read in Load.
    if (static_cast<std::int64_t>(offset) > trailerAt) return false;
    file.Seek(static_cast<std::int64_t>(offset), kSeekStart);
    // Confirms the seek actually landed on the named offset.
    return file.Tell() == static_cast<std::int64_t>(offset);
}

}  // namespace

// Order of steps: PNG atlas, header through the trailer, magic and count, space default, version,
// glyph table, and only then the atlas check. So a broken header is reported before a missing
// image.
bool UiFontmap::Load(VfsFile* file, float lodBias) {
    Unload();
    if (file == nullptr) {
        data->reason = "no file";
        return false;
    }

    // Atlas: 8-bit greyscale, rows in file order (v = 0 at the first row).
    NEVIK_UI_ASSERT(data->status == UNINIT, "self->status == UiFontmap::UNINIT");
    PngImage image;
    // Decodes the PNG at the start of the file. SeekToHeader repositions the file afterwards, so
    // where the decoder stops reading does not matter.
    if (DecodePng(file, kRowsFileOrder, true, image)) {
        data->atlas.UploadAlphaMipmapped(kTexAlpha, image.width, image.height, image.pixels);
        data->atlas.SetLodBias(lodBias);
    }
    image.Free();
    // Recorded now but checked last, after the header and table have been read.
    const bool atlasPresent = data->atlas.id != 0;

    // Header at the offset the trailer names.
    unsigned char headerBytes[kFmapHeaderSize];
    FmapHeader& header = data->header;
    // Cleared first so that fields from an earlier file cannot survive a failed or partial header
    // read.
    header = FmapHeader{};
    if (!SeekToHeader(*file) || file->Read(headerBytes, 1, kFmapHeaderSize) != kFmapHeaderSize ||
        !ReadFmapHeader(headerBytes, sizeof headerBytes, header)) {
        data->reason = "no FMAP header where the trailer points";
        return false;
    }
    if (std::memcmp(header.magic, "FMAP", 4) != 0 || header.glyphCount > kFmapMaxGlyphs) {
        // The magic is tested before the count, so a file failing both reports the bad magic.
        data->reason = std::memcmp(header.magic, "FMAP", 4) != 0 ? "bad FMAP magic" : "more than 4095 glyphs";
        return false;
    }
    // Applied before the version check, so even a rejected header shows the default width.
    if (header.spaceWidth == 0.0f) header.spaceWidth = kDefaultSpaceWidth;
    if (header.version != kFmapVersion) {
        data->reason = "unknown FMAP version";
        return false;
    }
    // The file's accent gaps are discarded; AddGlyph always uses 0.02 em above and below.
    header.accentGapAbove = kAccentGap;
    header.accentGapBelow = kAccentGap;

    // Glyph table. A short read keeps the whole records that arrived.
    NEVIK_UI_ASSERT(data->status == UNINIT, "self->status == UiFontmap::UNINIT");
    // At most 4095 × 64 = 262080 bytes, so the product cannot overflow. Allocating one byte for an
    // empty table makes a null result mean only out of memory.
    const std::size_t tableBytes = static_cast<std::size_t>(header.glyphCount) * kFmapGlyphSize;
    auto* raw = static_cast<unsigned char*>(std::malloc(tableBytes ? tableBytes : 1));
    data->glyphs = static_cast<FmapGlyph*>(std::malloc(header.glyphCount ? header.glyphCount * sizeof(FmapGlyph) : 1));
    if (raw == nullptr || data->glyphs == nullptr) {
        std::free(raw);
        std::free(data->glyphs);
        data->glyphs = nullptr;
        data->reason = "out of memory";
        return false;
    }
    // Records are decoded field by field from the little-endian bytes, not copied. For example,
    // 100 declared records with 3250 bytes left give 50 records, and the last 50 bytes are
    // ignored.
    const std::size_t records = file->Read(raw, kFmapGlyphSize, header.glyphCount);
    for (std::size_t i = 0; i < records; ++i)
        ReadFmapGlyph(raw + i * kFmapGlyphSize, kFmapGlyphSize, data->glyphs[i]);
    std::free(raw);
    data->glyphCount = static_cast<std::uint32_t>(records);

    if (!atlasPresent) {
        data->reason = image.reason[0] ? image.reason : "no atlas texture";
        return false;
    }
    data->status = LOADED;
    data->reason = "";
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Glyphs
//-----------------------------------------------------------------------------

bool SpecialSpaceWidth(std::uint32_t codePoint, float spaceWidth, float& width) {
    // Fixed widths in em for the Unicode spaces. Only space and no-break space take the header's
    // width; U+2004, for example, is always 1/3 em and U+200B and U+2060 are 0.
    switch (codePoint) {
        case 0x20: case 0xA0: width = spaceWidth; return true;
        case 0x2000: case 0x2002: width = 0.5f; return true;
        case 0x2001: case 0x2003: width = 1.0f; return true;
        case 0x2004: width = 1.0f / 3.0f; return true;
        case 0x2005: width = 0.25f; return true;
        case 0x2006: width = 1.0f / 6.0f; return true;
        case 0x205F: width = 2.0f / 9.0f; return true;
        case 0x200B: case 0x2060: width = 0.0f; return true;
        default: return false;
    }
}

// Binary search over the records actually read. For codes 0x41, 0x42, 0x61, looking up 0x42 checks
// index 1 first and returns it; an absent code ends with low == high and null.
const FmapGlyph* UiFontmap::FindGlyph(std::uint32_t codePoint) const {
    std::size_t low = 0, high = data->glyphCount;
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        const std::uint32_t found = data->glyphs[mid].codePoint;
        if (found == codePoint) return &data->glyphs[mid];
        if (found < codePoint) low = mid + 1;
        else high = mid;
    }
    return nullptr;
}

bool UiFontmap::HasGlyph(std::uint32_t codePoint) const {
    float ignored = 0.0f;
    // Spaces count as present without a record; the width passed is irrelevant because only the
    // boolean is used.
    return SpecialSpaceWidth(codePoint, 0.0f, ignored) || FindGlyph(codePoint) != nullptr;
}

const FmapGlyph* UiFontmap::GlyphAt(std::uint32_t index) const {
    return index < data->glyphCount ? &data->glyphs[index] : nullptr;
}

std::uint32_t UiFontmap::GlyphCount() const { return data->glyphCount; }

// Because 0 marks a simple glyph, record 0 can never serve as a composite's base.
const FmapGlyph& UiFontmap::DrawnBox(const FmapGlyph& glyph) const {
    // A composite whose base index lies outside the table is drawn with its own box.
    if (glyph.baseIndex != 0 && glyph.baseIndex < data->glyphCount) return data->glyphs[glyph.baseIndex];
    return glyph;
}

// The advance scale stretches space, no-break space and glyph records, but not the other fixed
// spaces. With scale 1.1 and a space width of 0.25, a space advances 0.275 while U+2003 stays 1.0.
float UiFontmap::GlyphAdvance(std::uint32_t codePoint) const {
    if (!IsLoaded()) return 0.0f;
    float width = 0.0f;
    if (SpecialSpaceWidth(codePoint, data->header.spaceWidth, width))
        return (codePoint == 0x20 || codePoint == 0xA0) ? width * data->advanceScale : width;
    const FmapGlyph* glyph = FindGlyph(codePoint);
    return glyph ? glyph->advance * data->advanceScale : 0.0f;
}

void UiFontmap::EmitQuad(const FmapGlyph& box, float left, float top) {
    // y grows upward, so the bottom edge is the top minus the height.
    const float right = left + box.width, bottom = top - box.height;
    const float a = transform[0], b = transform[1], c = transform[2], d = transform[3];
    // Maps each corner through the 2×2 matrix in transform (no translation) and takes that
    // corner's own atlas pair, which lets rotated atlas glyphs come out upright.
    auto corner = [&](float X, float Y, int uvCorner) {
        UiVertex v{};
        v.x = a * X + c * Y;
        v.y = b * X + d * Y;
        std::memcpy(v.rgba, color, 4);
        v.u = TexCoordShort(box.uv[uvCorner][0], 0.0f);
        v.v = TexCoordShort(box.uv[uvCorner][1], 0.0f);
        return v;
    };
    const UiVertex topLeft = corner(left, top, kCornerTopLeft);
    const UiVertex topRight = corner(right, top, kCornerTopRight);
    const UiVertex bottomRight = corner(right, bottom, kCornerBottomRight);
    const UiVertex bottomLeft = corner(left, bottom, kCornerBottomLeft);
    std::vector<UiVertex>& buffer = TextVertexBuffer();
    // Two triangles, top-left/top-right/bottom-right and top-left/bottom-right/bottom-left,
    // appended to this thread's text buffer.
    for (const UiVertex& v : {topLeft, topRight, bottomRight, topLeft, bottomRight, bottomLeft}) buffer.push_back(v);
}

// Returns the number of vertices appended: 0 for a space, an unknown code or an unloaded font; 6
// for a simple glyph; 12 for a composite with an accent.
int UiFontmap::AddGlyph(std::uint32_t codePoint) {
    if (!IsLoaded()) return 0;
    float space = 0.0f;
    if (SpecialSpaceWidth(codePoint, data->header.spaceWidth, space)) {
        penX += GlyphAdvance(codePoint);
        return 0;
    }
    const FmapGlyph* glyph = FindGlyph(codePoint);
    if (glyph == nullptr) return 0;
    int added = 0;
    const FmapGlyph& base = DrawnBox(*glyph);
    const std::uint32_t accentIndex = glyph->accentWord & kAccentIndexMask;
    // An accent is drawn only when DrawnBox chose a real base. The accent is centred on the base
    // box: with base left 0.05, base width 0.5 and accent width 0.2, it starts at pen + 0.2.
    if (&base != glyph && accentIndex < data->glyphCount) {
        const FmapGlyph& accent = data->glyphs[accentIndex];
        const float left = penX + base.left + (base.width - accent.width) / 2.0f;
        // Below: the accent's top edge is placed at the base's bottom edge plus the gap. Above:
        // the accent's bottom edge sits 0.02 em over the base's top edge.
        const float top = (glyph->accentWord & kAccentBelow)
                              ? penY + base.top - base.height + data->header.accentGapBelow
                              : penY + base.top + data->header.accentGapAbove + accent.height;
        EmitQuad(accent, left, top);
        added += 6;
    }
    EmitQuad(base, penX + base.left, penY + base.top);
    // The pen moves by the base's advance, not the composite record's own advance.
    penX += base.advance * data->advanceScale;
    return added + 6;
}

// One buffer per thread; nothing here clears it, so vertices build up across AddGlyph calls until
// a caller empties it.
std::vector<UiVertex>& TextVertexBuffer() {
    thread_local std::vector<UiVertex> buffer;
    return buffer;
}

}  // namespace nevik
