// ui-fontmap.h: UiFontmap, the editor's text font: a pre-rendered glyph atlas (a mipmapped alpha
// texture) and a table of glyph metrics and atlas coordinates, both read from one resource file:
// a PNG image followed by an "FMAP" block (ui-fontmap-format.h describes the file and the
// coordinate system: em units, y up from the baseline).
//
// Index of this file
//   [SECTION] Special spaces
//   [SECTION] UiFontmap
//   [SECTION] Text vertex buffer
//
// Lifecycle: UNINIT -> Load succeeds -> LOADED -> Unload or a new Load -> UNINIT. The atlas
// texture lives in the rendering context that was current at Load; the editor unloads its fonts
// in OnGlDestroy and loads them again in the next OnGlCreate. A font that is not loaded draws
// nothing and measures 0.
//
// String operations (TextWidth, CharIndexAt, CaretX, BuildVertices) decode the text with the
// font's encoding and entity flag (ui-text.h) and live in ui-text.cpp.
//
// Thread safety: [window-thread]; Load and Unload with the window's context current.

#pragma once

#include <cstdint>
#include <vector>

#include "neviklib/gl-texture.h"
#include "neviklib/ui-draw-list.h"
#include "neviklib/ui-fontmap-format.h"

namespace nevik {

class VfsFile;

//-----------------------------------------------------------------------------
// [SECTION] Special spaces
//-----------------------------------------------------------------------------
// Widths in em, whatever the glyph table holds; none of them draws anything.
//   U+0020, U+00A0          header space width x advance scale
//   U+2000, U+2002          1/2        U+2001, U+2003   1
//   U+2004                  1/3        U+2005           1/4
//   U+2006                  1/6        U+205F           2/9
//   U+200B, U+2060          0
// True when `codePoint` is one of them; `width` receives its width (the ordinary spaces at
// advance scale 1).
bool SpecialSpaceWidth(std::uint32_t codePoint, float spaceWidth, float& width);

//-----------------------------------------------------------------------------
// [SECTION] UiFontmap
//-----------------------------------------------------------------------------

class UiFontmap {
public:
    enum Status : int { UNINIT = 0, LOADED = 1 };

    // Status UNINIT, no glyphs, UTF-8, entities on, advance scale 1, no texture.
    UiFontmap();
    ~UiFontmap();
    UiFontmap(const UiFontmap&) = delete;
    UiFontmap& operator=(const UiFontmap&) = delete;

    // Reads a font map from the file's current position (the PNG) and its trailer; needs a
    // current context. Steps: Unload; decode the atlas (8-bit greyscale only) and upload it as a
    // mipmapped alpha texture with `lodBias`; read the header at the offset the trailer names;
    // with magic "FMAP" and at most 4095 glyphs a space width of 0 becomes 0.2; with version 1 the
    // accent gaps become 0.02, the glyph table is read and the font is LOADED when the atlas is
    // present (without an atlas the table is kept, the font stays UNINIT). Any other header:
    // no table, UNINIT. Returns IsLoaded(); FailureReason() tells why not.
    bool Load(VfsFile* file, float lodBias);
    // Frees the glyph table, deletes the atlas texture, status UNINIT, advance scale 1.
    void Unload();

    // Take effect only while loaded.
    void SetEncoding(int encoding);   // UiTextEncoding
    void SetEntities(bool on);
    void SetAdvanceScale(float scale);

    float Ascent() const;       // header values; 0 while not loaded
    float Descent() const;
    float LineAdvance() const;
    bool IsLoaded() const;
    GlTexture& Atlas();
    int Encoding() const;
    bool Entities() const;
    float AdvanceScale() const;
    const FmapHeader& Header() const;
    // The glyph record of a code point (binary search), null when the table has none.
    const FmapGlyph* FindGlyph(std::uint32_t codePoint) const;
    // The record at `index` of the table, null outside it.
    const FmapGlyph* GlyphAt(std::uint32_t index) const;
    std::uint32_t GlyphCount() const;
    // True when the font can set `codePoint`: the table has its record, or it is a special space,
    // which the layout places without one.
    bool HasGlyph(std::uint32_t codePoint) const;
    // The record whose box is drawn for `glyph`: its base for a composite, else itself.
    const FmapGlyph& DrawnBox(const FmapGlyph& glyph) const;
    // Why the last Load left the font UNINIT ("" after a successful load).
    const char* FailureReason() const;

    // Special spaces (above), else the glyph's advance x advance scale; 0 without a glyph.
    float GlyphAdvance(std::uint32_t codePoint) const;
    // Appends the glyph's triangles to the text vertex buffer and moves the pen:
    //   special space  the pen moves right by its width; no vertices
    //   no glyph       nothing (no vertices, the pen stays)
    //   simple         one quad as two triangles: top-left, top-right, bottom-right, top-left,
    //                  bottom-right, bottom-left; the pen moves by advance x advance scale
    //   composite      the accent's quad, centred on the base box, 0.02 em above its top (or,
    //                  with bit 12, 0.02 em above its bottom edge, extending downward), then the
    //                  base glyph's quad with its pen move
    // Returns the number of vertices added (0, 6 or 12).
    int AddGlyph(std::uint32_t codePoint);

    // String operations (ui-text.cpp); all return 0 (CharIndexAt -1) while not loaded.
    float TextWidth(const char* text) const;              // em
    int CharIndexAt(const char* text, float x) const;     // byte index of the hit character's last byte
    float CaretX(const char* text, int index) const;      // em
    int BuildVertices(const char* text);                  // fills the text vertex buffer

    struct FontData;

    // Fields, in order.
    std::uint8_t color[4] = {255, 255, 255, 255};  // R, G, B, A of the vertices built next
    float penX = 0.0f;                             // pen in em, before the transform
    float penY = 0.0f;
    float transform[4] = {1.0f, 0.0f, 0.0f, 1.0f}; // a, b, c, d: x = a X + c Y, y = b X + d Y
    FontData* data;                                // owned

private:
    void EmitQuad(const FmapGlyph& box, float left, float top);
};

// The first character of `text` that `font` cannot set, decoded as the font draws text (its
// encoding and entity flag): its code point, or 0 when the font has them all (a newline, which
// BuildVertices turns into a line break, counts as present). A label that passes draws every
// sign it writes. Lives in ui-text.cpp.
std::uint32_t FirstMissingGlyph(const UiFontmap& font, const char* text);

//-----------------------------------------------------------------------------
// [SECTION] Text vertex buffer
//-----------------------------------------------------------------------------
// The growable array that AddGlyph and BuildVertices fill and DrawText appends to the draw list.
// One per thread (a process-wide buffer would be shared by editors on different host threads);
// its capacity is kept, so drawing a string allocates only while it grows.
std::vector<UiVertex>& TextVertexBuffer();

}  // namespace nevik
