// make-fontmaps: renders the editor's fonts into font map files (an 8-bit greyscale 512 x 512
// PNG atlas followed by the FMAP block; source/neviklib/ui-fontmap-format.h).
//
//   make-fontmaps text    OUT.png FONT [--embolden] NAME [--fallback FONT]...
//                                                         a text face: ASCII, Latin-1, the
//                                                         letters and signs of the entity table
//                                                         (those the face lacks from the first
//                                                         fallback face that has them, scaled
//                                                         to the face: see "Fallback faces"),
//                                                         accented Latin letters as composites
//   make-fontmaps single  OUT.png FONT NAME [--fallback FONT]...
//                                                         a numeric face (micr): the face's own
//                                                         glyphs of the same set, no composites;
//                                                         from the fallbacks only the signs of
//                                                         number displays (kNumberSigns)
//   make-fontmaps lcddot  OUT.png                         the dot-matrix face, drawn from the
//                                                         5 x 7 table below
//   make-fontmaps symbols OUT.png FONT                    the icon face: Font Awesome icons at
//                                                         the private code points U+FDD0..U+FDD6
//
// Index of this file
//   [SECTION] Glyph images and packing
//   [SECTION] Writing the font map
//   [SECTION] FreeType faces
//   [SECTION] Fallback faces
//   [SECTION] Composite accented letters
//   [SECTION] The dot-matrix face
//   [SECTION] Main
//
// Layout choices (the reader leaves them open): glyphs are stored upright (not rotated), packed
// in shelves sorted by height with 2 texels of empty margin on every side, at the largest pixel
// size (up to 64 pixels per em) at which every glyph fits into the atlas. Metrics are in em units,
// y up from the baseline. The header's unused fields hold 6 at offset 6 and 0, 0, 8, 0, 0 at 44.
//
// Runs on the build machine (also in the Windows cross builds), so it depends only on FreeType,
// libpng and the entity table (source/neviklib/ui-entities.cpp).

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "neviklib/ui-entities.h"
#include "neviklib/ui-fontmap-format.h"

namespace {

using nevik::FmapGlyph;
using nevik::FmapHeader;

constexpr int kAtlasSide = 512;
constexpr int kMargin = 2;

//-----------------------------------------------------------------------------
// [SECTION] Glyph images and packing
//-----------------------------------------------------------------------------

struct GlyphImage {
    std::uint32_t codePoint = 0;
    float advance = 0, left = 0, top = 0;  // em
    int width = 0, height = 0;             // pixels
    std::vector<unsigned char> coverage;   // width x height, first row on top
    int atlasX = 0, atlasY = 0;
    // Composite: code points of base and accent, accent below.
    std::uint32_t base = 0, accent = 0;
    bool below = false;
};

// Shelf packing, tallest first. False when the glyphs do not fit.
bool Pack(std::vector<GlyphImage*> glyphs) {
    std::sort(glyphs.begin(), glyphs.end(), [](const GlyphImage* a, const GlyphImage* b) {
        return a->height != b->height ? a->height > b->height : a->codePoint < b->codePoint;
    });
    int x = 0, y = 0, shelf = 0;
    for (GlyphImage* g : glyphs) {
        const int w = g->width + 2 * kMargin, h = g->height + 2 * kMargin;
        if (x + w > kAtlasSide) {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        if (w > kAtlasSide || y + h > kAtlasSide) return false;
        g->atlasX = x + kMargin;
        g->atlasY = y + kMargin;
        x += w;
        shelf = std::max(shelf, h);
    }
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Writing the font map
//-----------------------------------------------------------------------------

struct FaceMetrics {
    float ascent, descent, lineAdvance, spaceWidth;
    std::string name;
};

void AppendPngBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void FlushNothing(png_structp) {}

bool EncodeGreyPng(const std::vector<unsigned char>& pixels, std::vector<unsigned char>& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, &out, AppendPngBytes, FlushNothing);
    png_set_IHDR(png, info, kAtlasSide, kAtlasSide, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < kAtlasSide; ++y)
        png_write_row(png, const_cast<png_bytep>(&pixels[static_cast<std::size_t>(y) * kAtlasSide]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool WriteFontMap(const char* path, std::vector<GlyphImage>& glyphs, const FaceMetrics& metrics, float ppem) {
    std::sort(glyphs.begin(), glyphs.end(), [](const GlyphImage& a, const GlyphImage& b) { return a.codePoint < b.codePoint; });
    std::vector<unsigned char> atlas(static_cast<std::size_t>(kAtlasSide) * kAtlasSide, 0);
    std::map<std::uint32_t, std::size_t> indexOf;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        indexOf[glyphs[i].codePoint] = i;
        const GlyphImage& g = glyphs[i];
        for (int y = 0; y < g.height; ++y)
            std::memcpy(&atlas[static_cast<std::size_t>(g.atlasY + y) * kAtlasSide + g.atlasX],
                        &g.coverage[static_cast<std::size_t>(y) * g.width], static_cast<std::size_t>(g.width));
    }
    std::vector<unsigned char> file;
    if (!EncodeGreyPng(atlas, file)) return false;

    FmapHeader header{};
    std::memcpy(header.magic, "FMAP", 4);
    header.version = nevik::kFmapVersion;
    header.unused6 = 6;
    header.glyphCount = static_cast<std::uint32_t>(glyphs.size());
    header.ascent = metrics.ascent;
    header.descent = metrics.descent;
    header.lineAdvance = metrics.lineAdvance;
    header.spaceWidth = metrics.spaceWidth;
    header.accentGapAbove = 0.02f;
    header.accentGapBelow = 0.02f;
    header.unused44[2] = 8;
    std::snprintf(header.fontName, sizeof header.fontName, "%s", metrics.name.c_str());

    const auto headerOffset = static_cast<std::uint32_t>(file.size());
    file.resize(file.size() + nevik::kFmapHeaderSize + glyphs.size() * nevik::kFmapGlyphSize + 4);
    nevik::WriteFmapHeader(header, &file[headerOffset], nevik::kFmapHeaderSize);
    const float texel = 1.0f / kAtlasSide;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const GlyphImage& g = glyphs[i];
        FmapGlyph record{};
        record.codePoint = g.codePoint;
        const GlyphImage& box = g.base ? glyphs[indexOf.at(g.base)] : g;
        if (g.base) {
            record.baseIndex = static_cast<std::uint16_t>(indexOf.at(g.base));
            record.accentWord = static_cast<std::uint16_t>(indexOf.at(g.accent) | (g.below ? nevik::kAccentBelow : 0));
        }
        record.advance = box.advance;
        record.left = box.left;
        record.top = box.top;
        record.width = static_cast<float>(box.width) / ppem;
        record.height = static_cast<float>(box.height) / ppem;
        const float u0 = static_cast<float>(box.atlasX) * texel, v0 = static_cast<float>(box.atlasY) * texel;
        const float u1 = static_cast<float>(box.atlasX + box.width) * texel;
        const float v1 = static_cast<float>(box.atlasY + box.height) * texel;
        record.uv[nevik::kCornerTopLeft][0] = u0, record.uv[nevik::kCornerTopLeft][1] = v0;
        record.uv[nevik::kCornerBottomLeft][0] = u0, record.uv[nevik::kCornerBottomLeft][1] = v1;
        record.uv[nevik::kCornerBottomRight][0] = u1, record.uv[nevik::kCornerBottomRight][1] = v1;
        record.uv[nevik::kCornerTopRight][0] = u1, record.uv[nevik::kCornerTopRight][1] = v0;
        nevik::WriteFmapGlyph(record, &file[headerOffset + nevik::kFmapHeaderSize + i * nevik::kFmapGlyphSize],
                              nevik::kFmapGlyphSize);
    }
    nevik::ByteWriter(&file[file.size() - 4], 4).WriteU32LE(headerOffset);

    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr) return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && written;
}

//-----------------------------------------------------------------------------
// [SECTION] FreeType faces
//-----------------------------------------------------------------------------

struct Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    bool embolden = false;
    float scale = 1.0f;         // rendered at `scale` x the pixel size of the face being made
    float fixedAdvance = 0.0f;  // em of the face being made; > 0: every glyph gets this advance,
                                // its box centred in it

    bool Open(const char* path) {
        return FT_Init_FreeType(&library) == 0 && FT_New_Face(library, path, 0, &face) == 0;
    }
    ~Face() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
    bool Has(std::uint32_t cp) const { return FT_Get_Char_Index(face, cp) != 0; }

    // Renders one glyph at `ppem` pixels per em; false when the face has none.
    bool Render(std::uint32_t cp, std::uint32_t fromCodePoint, float ppem, GlyphImage& out) const {
        const FT_UInt index = FT_Get_Char_Index(face, fromCodePoint);
        if (index == 0) return false;
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
        if (embolden) FT_GlyphSlot_Embolden(face->glyph);
        if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return false;
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        out.codePoint = cp;
        out.advance = static_cast<float>(face->glyph->advance.x) / 64.0f / ppem;
        out.left = static_cast<float>(face->glyph->bitmap_left) / ppem;
        if (fixedAdvance > 0.0f) {
            out.left += (fixedAdvance - out.advance) / 2.0f;
            out.advance = fixedAdvance;
        }
        out.top = static_cast<float>(face->glyph->bitmap_top) / ppem;
        out.width = static_cast<int>(bitmap.width);
        out.height = static_cast<int>(bitmap.rows);
        out.coverage.assign(static_cast<std::size_t>(out.width) * out.height, 0);
        for (int y = 0; y < out.height; ++y)
            std::memcpy(&out.coverage[static_cast<std::size_t>(y) * out.width], bitmap.buffer + y * bitmap.pitch,
                        static_cast<std::size_t>(out.width));
        return true;
    }

    // The top of the outline of `cp` in em (0 without the glyph); of 'H' it is the cap height.
    float OutlineTop(std::uint32_t cp) const {
        if (!Has(cp) || FT_Load_Char(face, cp, FT_LOAD_NO_SCALE) != 0) return 0.0f;
        FT_BBox box;
        FT_Outline_Get_CBox(&face->glyph->outline, &box);
        return static_cast<float>(box.yMax) / static_cast<float>(face->units_per_EM);
    }
    // The advance of `cp` in em (0 without the glyph).
    float Advance(std::uint32_t cp) const {
        if (!Has(cp) || FT_Load_Char(face, cp, FT_LOAD_NO_SCALE) != 0) return 0.0f;
        return static_cast<float>(face->glyph->advance.x) / static_cast<float>(face->units_per_EM);
    }

    FaceMetrics Metrics(const std::string& name) const {
        const float upem = static_cast<float>(face->units_per_EM);
        FaceMetrics m{static_cast<float>(face->ascender) / upem, static_cast<float>(face->descender) / upem,
                      static_cast<float>(face->height) / upem, 0.25f, name};
        if (FT_Load_Char(face, ' ', FT_LOAD_NO_SCALE) == 0)
            m.spaceWidth = static_cast<float>(face->glyph->advance.x) / upem;
        return m;
    }
};

// Renders `codePoints` (pairs of the stored code point and the face's code point) at the largest
// size at which they fit; composites are added afterwards by the caller's list.
// Each code point comes from the first of `faces` that has it.
bool RenderAll(const std::vector<const Face*>& faces, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& codePoints,
               std::vector<GlyphImage>& glyphs, float& ppem) {
    for (int size = 64; size >= 12; size -= 2) {
        ppem = static_cast<float>(size);
        for (const Face* face : faces) {
            const auto charSize = static_cast<FT_F26Dot6>(std::lround(static_cast<float>(size) * face->scale * 64.0f));
            if (FT_Set_Char_Size(face->face, 0, charSize, 72, 72) != 0) return false;  // 72 dpi: points are pixels
        }
        glyphs.clear();
        for (const auto& [stored, source] : codePoints) {
            GlyphImage g;
            for (const Face* face : faces) {
                if (!face->Has(source)) continue;
                if (face->Render(stored, source, ppem, g)) glyphs.push_back(std::move(g));
                break;
            }
        }
        std::vector<GlyphImage*> pointers;
        for (GlyphImage& g : glyphs) pointers.push_back(&g);
        if (Pack(pointers)) return true;
    }
    return false;
}

//-----------------------------------------------------------------------------
// [SECTION] Fallback faces
//-----------------------------------------------------------------------------
// No source face has every sign the pages draw, so a face is made from its own font and, for the
// code points it lacks, from fallback fonts in the order given (tools/make-fontmaps/CMakeLists.txt
// names them):
//   Gillius ADF (sans)  lacks the arrows (the calculator's power key draws U+2191), Greek but pi
//                       and most mathematical signs: DejaVu Sans of the same weight, an upright
//                       sans of even stroke like Gillius
//   EB Garamond (serif) the bold lacks times, minus, divide, pi, dashes, quotes, Greek and the
//                       arrows: first the regular or italic EB Garamond, the same design; no EB
//                       Garamond has the square root (U+221A), the sum, the integral and a few
//                       more mathematical signs: DejaVu Serif of the same weight
//   OCR-B (micr)        lacks times, minus, divide, middle dot, plus-minus, guillemets, pi, the
//                       square root, degree, micro, infinity and the side arrows: DejaVu Sans
//                       Mono, monospaced with strokes of one width like OCR-B
// A fallback glyph is scaled so that the fallback's cap height (the top of its 'H') matches the
// face's: DejaVu's larger design shrinks to the face's size, and a fallback of the same family
// keeps its size (scale 1). In a monospaced face (OCR-B) a fallback glyph keeps the face's
// advance, its box centred in it, so that columns of digits and signs stay aligned.
// A numeric face takes from its fallbacks only the signs of number displays below: the rest of
// the text set would fill its atlas with letters no page draws in it and lower its resolution.
// Italic faces take upright fallback signs: fonts-dejavu-core has no obliques, and mathematical
// signs stand upright in italic text anyway.

enum FaceKind { kTextFace, kNumericFace };

// Signs of the calculator keys and value boxes: times, minus, divide, middle dot, plus-minus,
// guillemets, pi, square root, the four arrows, infinity, degree, micro.
constexpr std::uint32_t kNumberSigns[] = {0xD7,   0x2212, 0xF7,   0xB7,   0xB1,   0xAB,   0xBB, 0x3C0,
                                          0x221A, 0x2190, 0x2191, 0x2192, 0x2193, 0x221E, 0xB0, 0xB5};

bool IsNumberSign(std::uint32_t cp) {
    return std::find(std::begin(kNumberSigns), std::end(kNumberSigns), cp) != std::end(kNumberSigns);
}

// Scales the fallbacks to `face` and, when it is monospaced, gives them its advance.
void FitFallbacks(const Face& face, std::vector<Face>& fallbacks) {
    const float capHeight = face.OutlineTop('H');
    const float fixedAdvance = FT_IS_FIXED_WIDTH(face.face) ? face.Advance('0') : 0.0f;
    for (Face& fallback : fallbacks) {
        const float fallbackCapHeight = fallback.OutlineTop('H');
        if (capHeight > 0.0f && fallbackCapHeight > 0.0f) fallback.scale = capHeight / fallbackCapHeight;
        fallback.fixedAdvance = fixedAdvance;
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Composite accented letters
//-----------------------------------------------------------------------------
// Accented Latin letters are stored as a base letter and an accent glyph, drawn above the base
// (below for the cedilla). The accents are the spacing forms.

struct Composite {
    std::uint32_t letter, base, accent;
    bool below;
};

constexpr std::uint32_t kGrave = 0x60, kAcute = 0xB4, kCircumflex = 0x2C6, kTilde = 0x2DC, kDiaeresis = 0xA8,
                        kRing = 0x2DA, kCedilla = 0xB8, kCaron = 0x2C7, kDotlessI = 0x131;

std::vector<Composite> Composites() {
    std::vector<Composite> list;
    auto add = [&](std::uint32_t letter, std::uint32_t base, std::uint32_t accent, bool below = false) {
        list.push_back(Composite{letter, base, accent, below});
    };
    const std::uint32_t fiveAccents[5] = {kGrave, kAcute, kCircumflex, kTilde, kDiaeresis};
    for (int i = 0; i < 5; ++i) add(0xC0 + i, 'A', fiveAccents[i]), add(0xE0 + i, 'a', fiveAccents[i]);
    add(0xC5, 'A', kRing), add(0xE5, 'a', kRing);
    add(0xC7, 'C', kCedilla, true), add(0xE7, 'c', kCedilla, true);
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t accent = i == 3 ? kDiaeresis : fiveAccents[i == 2 ? 2 : i];
        add(0xC8 + i, 'E', accent), add(0xE8 + i, 'e', accent);
        add(0xCC + i, 'I', accent), add(0xEC + i, kDotlessI, accent);
        add(0xD9 + i, 'U', accent), add(0xF9 + i, 'u', accent);
    }
    add(0xD1, 'N', kTilde), add(0xF1, 'n', kTilde);
    for (int i = 0; i < 5; ++i) add(0xD2 + i, 'O', fiveAccents[i]), add(0xF2 + i, 'o', fiveAccents[i]);
    add(0xDD, 'Y', kAcute), add(0xFD, 'y', kAcute), add(0xFF, 'y', kDiaeresis), add(0x178, 'Y', kDiaeresis);
    add(0x160, 'S', kCaron), add(0x161, 's', kCaron), add(0x17D, 'Z', kCaron), add(0x17E, 'z', kCaron);
    return list;
}

// The code points a text face covers: printable ASCII, Latin-1, and the non-space characters of
// the entity table (Latin letters, Greek, arrows, mathematical signs, punctuation).
std::set<std::uint32_t> TextCodePoints() {
    std::set<std::uint32_t> set;
    for (std::uint32_t cp = 0x21; cp <= 0x7E; ++cp) set.insert(cp);
    for (std::uint32_t cp = 0xA1; cp <= 0xFF; ++cp) set.insert(cp);
    for (const nevik::HtmlEntity& e : nevik::kHtmlEntities) set.insert(e.codePoint);
    for (std::uint32_t space : {0x20u, 0xA0u, 0x2002u, 0x2003u, 0x2009u, 0x200Cu, 0x200Du, 0xADu}) set.erase(space);
    return set;
}

int MakeTextFace(const char* out, const char* fontPath, bool embolden, const char* name, FaceKind kind,
                 const std::vector<std::string>& fallbackPaths) {
    Face face;
    if (!face.Open(fontPath)) {
        std::fprintf(stderr, "make-fontmaps: cannot open %s\n", fontPath);
        return 1;
    }
    face.embolden = embolden;
    std::vector<Face> fallbacks(fallbackPaths.size());
    std::vector<const Face*> faces = {&face};
    for (std::size_t i = 0; i < fallbackPaths.size(); ++i) {
        if (!fallbacks[i].Open(fallbackPaths[i].c_str())) {
            std::fprintf(stderr, "make-fontmaps: cannot open %s\n", fallbackPaths[i].c_str());
            return 1;
        }
        faces.push_back(&fallbacks[i]);
    }
    FitFallbacks(face, fallbacks);
    auto anyHas = [&](std::uint32_t cp) {
        if (kind == kNumericFace && !IsNumberSign(cp)) return face.Has(cp);
        for (const Face* f : faces)
            if (f->Has(cp)) return true;
        return false;
    };
    std::set<std::uint32_t> wanted = TextCodePoints();
    std::vector<Composite> composites;
    if (kind == kTextFace) {
        for (const Composite& c : Composites()) {
            if (!face.Has(c.base) || !face.Has(c.accent)) continue;  // the face's own glyph stays
            composites.push_back(c);
            wanted.erase(c.letter);
            wanted.insert(c.base);
            wanted.insert(c.accent);
        }
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> list;
    for (std::uint32_t cp : wanted)
        if (anyHas(cp)) list.emplace_back(cp, cp);
    std::vector<GlyphImage> glyphs;
    float ppem = 0;
    if (!RenderAll(faces, list, glyphs, ppem)) {
        std::fprintf(stderr, "make-fontmaps: %s does not fit into the atlas\n", fontPath);
        return 1;
    }
    for (const Composite& c : composites) {
        GlyphImage g;
        g.codePoint = c.letter;
        g.base = c.base;
        g.accent = c.accent;
        g.below = c.below;
        glyphs.push_back(g);
    }
    FaceMetrics metrics = face.Metrics(name);
    if (!WriteFontMap(out, glyphs, metrics, ppem)) {
        std::fprintf(stderr, "make-fontmaps: cannot write %s\n", out);
        return 1;
    }
    return 0;
}

// Icons of Font Awesome 4 at the private code points the pages use.
int MakeSymbols(const char* out, const char* fontPath) {
    Face face;
    if (!face.Open(fontPath)) {
        std::fprintf(stderr, "make-fontmaps: cannot open %s\n", fontPath);
        return 1;
    }
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> icons = {
        {nevik::kIconCalculator, 0xF1EC},   // fa-calculator
        {nevik::kIconInformation, 0xF05A},  // fa-info-circle
        {nevik::kIconSpare, 0xF015},        // fa-home
        {nevik::kIconSettings, 0xF013},     // fa-cog
        {nevik::kIconLibrary, 0xF02D},      // fa-book
        {nevik::kIconEditor, 0xF1DE},       // fa-sliders
    };
    std::vector<GlyphImage> glyphs;
    float ppem = 0;
    if (!RenderAll({&face}, icons, glyphs, ppem) || glyphs.size() != icons.size()) {
        std::fprintf(stderr, "make-fontmaps: %s lacks an icon\n", fontPath);
        return 1;
    }
    FaceMetrics metrics = face.Metrics("symbols");
    return WriteFontMap(out, glyphs, metrics, ppem) ? 0 : 1;
}

//-----------------------------------------------------------------------------
// [SECTION] The dot-matrix face
//-----------------------------------------------------------------------------
// 5 x 7 dots a character, rows top to bottom, bit 4 the leftmost dot. Lower-case letters take
// the upper-case shapes, as on character displays without a lower-case set.

struct DotGlyph {
    char c;
    unsigned char rows[7];
};

constexpr DotGlyph kDots[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'!', {0x04, 0x04, 0x04, 0x04, 0x00, 0x00, 0x04}}, {'"', {0x0A, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00}},
    {'#', {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A}}, {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}},
    {'&', {0x0C, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0D}}, {'\'', {0x0C, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}}, {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {'*', {0x00, 0x04, 0x15, 0x0E, 0x15, 0x04, 0x00}}, {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}},
    {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}}, {';', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x04, 0x08}},
    {'<', {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02}}, {'=', {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00}},
    {'>', {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08}}, {'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}},
    {'[', {0x0E, 0x08, 0x08, 0x08, 0x08, 0x08, 0x0E}}, {']', {0x0E, 0x02, 0x02, 0x02, 0x02, 0x02, 0x0E}},
    {'^', {0x04, 0x0A, 0x11, 0x00, 0x00, 0x00, 0x00}}, {'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F}},
    {'|', {0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}}, {'$', {0x04, 0x0F, 0x14, 0x0E, 0x05, 0x1E, 0x04}},
};

int MakeDotMatrix(const char* out) {
    // One dot every 0.125 em; a glyph is 5 x 7 dots on a 6-dot advance, the baseline under row 7.
    constexpr float kPitch = 0.125f;
    constexpr int kPixelsPerDot = 8;
    constexpr float ppem = kPixelsPerDot / kPitch;
    std::vector<GlyphImage> glyphs;
    auto addGlyph = [&](std::uint32_t cp, const unsigned char* rows) {
        GlyphImage g;
        g.codePoint = cp;
        g.advance = 6 * kPitch;
        g.left = 0.5f * kPitch;
        g.top = 7 * kPitch;
        g.width = 5 * kPixelsPerDot;
        g.height = 7 * kPixelsPerDot;
        g.coverage.assign(static_cast<std::size_t>(g.width) * g.height, 0);
        // Round dots of radius 0.38 pitch, 4 x 4 samples per pixel.
        for (int y = 0; y < g.height; ++y) {
            for (int x = 0; x < g.width; ++x) {
                const int row = y / kPixelsPerDot, column = x / kPixelsPerDot;
                if (!(rows[row] & (0x10 >> column))) continue;
                int inside = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx) {
                        const float dx = static_cast<float>(x % kPixelsPerDot) + (static_cast<float>(sx) + 0.5f) / 4.0f - kPixelsPerDot / 2.0f;
                        const float dy = static_cast<float>(y % kPixelsPerDot) + (static_cast<float>(sy) + 0.5f) / 4.0f - kPixelsPerDot / 2.0f;
                        if (dx * dx + dy * dy <= 0.38f * 0.38f * kPixelsPerDot * kPixelsPerDot) ++inside;
                    }
                g.coverage[static_cast<std::size_t>(y) * g.width + x] = static_cast<unsigned char>(inside * 255 / 16);
            }
        }
        glyphs.push_back(std::move(g));
    };
    for (const DotGlyph& d : kDots) {
        addGlyph(static_cast<unsigned char>(d.c), d.rows);
        if (d.c >= 'A' && d.c <= 'Z') addGlyph(static_cast<unsigned char>(d.c - 'A' + 'a'), d.rows);
    }
    std::vector<GlyphImage*> pointers;
    for (GlyphImage& g : glyphs) pointers.push_back(&g);
    if (!Pack(pointers)) return 1;
    const FaceMetrics metrics{8 * kPitch, -1 * kPitch, 9 * kPitch, 6 * kPitch, "lcddot"};
    return WriteFontMap(out, glyphs, metrics, ppem) ? 0 : 1;
}

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Main
//-----------------------------------------------------------------------------

int main(int argc, char** argv) {
    const std::string kind = argc > 1 ? argv[1] : "";
    if (kind == "text" || kind == "single") {
        std::vector<std::string> positional, fallbacks;
        bool embolden = false;
        for (int i = 2; i < argc; ++i) {
            if (std::strcmp(argv[i], "--embolden") == 0) embolden = true;
            else if (std::strcmp(argv[i], "--fallback") == 0 && i + 1 < argc) fallbacks.emplace_back(argv[++i]);
            else positional.emplace_back(argv[i]);
        }
        if (positional.size() == 3)
            return MakeTextFace(positional[0].c_str(), positional[1].c_str(), embolden, positional[2].c_str(),
                                kind == "text" ? kTextFace : kNumericFace, fallbacks);
    }
    if (kind == "lcddot" && argc == 3) return MakeDotMatrix(argv[2]);
    if (kind == "symbols" && argc == 4) return MakeSymbols(argv[2], argv[3]);
    std::fprintf(stderr,
                 "usage: make-fontmaps text OUT.png FONT [--embolden] NAME [--fallback FONT]...\n"
                 "       make-fontmaps single OUT.png FONT NAME [--fallback FONT]...\n"
                 "       make-fontmaps lcddot OUT.png\n"
                 "       make-fontmaps symbols OUT.png FONT\n");
    return 2;
}
