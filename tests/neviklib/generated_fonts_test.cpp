// Tests of the editor's generated font maps (tools/make-fontmaps): each loads, draws its sample
// text through the draw list with coverage inside the glyph boxes the metrics give and nowhere
// else, the text faces draw accented letters as composites, and every face has a glyph for each
// sign the pages draw in it (kPageLabels).
//
// With the environment variable NEVIK_FONT_SHEETS set to a folder, FontSheet.AllFaces also
// writes a sample sheet of all faces there (tools/font-sheets.sh).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "neviklib/gl-api.h"
#include "support/neviklib/render_support.h"
#include "neviklib/ui-draw-list.h"
#include "neviklib/ui-entities.h"
#include "neviklib/ui-fontmap.h"
#include "neviklib/ui-text.h"

namespace nevik {
namespace {

struct FontCase {
    const char* name;
    const char* sample;
    bool textFace;
};

const FontCase kFonts[] = {
    {"hum521n", "Hxg &Agrave;&Ccedil;&pi;", true},  {"hum521b", "Hxg &Agrave;&Ccedil;", true},
    {"hum521i", "Hxg &Agrave;&Ccedil;", true},      {"hum521bi", "Hxg &Agrave;&Ccedil;", true},
    {"orggaran", "Hxg &Agrave;&Ccedil;&pi;", true}, {"orggarab", "Hxg &Agrave;&Ccedil;", true},
    {"orggarai", "Hxg &Agrave;&Ccedil;", true},     {"orggarbi", "Hxg &Agrave;&Ccedil;", true},
    {"micr", "4.5&minus;&times;&divide;&radic;&#x3c0;&plusmn;&middot;&laquo;&uarr;", false},
    {"lcddot", "12.5 dB", false},
    {"symbols", "&#xfdd0;&#xfdd1;&#xfdd3;&#xfdd4;&#xfdd5;&#xfdd6;", false},
};

std::string FontPath(const char* name) { return std::string(NEVIK_FONTMAP_DIR) + "/" + name + ".png"; }

bool LoadFont(UiFontmap& font, const char* name) {
    Ref<VfsFile> file(StdioFile::Open(FontPath(name).c_str(), kOpenRead));
    if (!file || !font.Load(file.get(), -0.25f)) return false;
    font.SetEncoding(kEncodingByte);
    font.SetEntities(true);
    return true;
}

struct Box {
    float x0, y0, x1, y1;  // pixels
};

// The boxes the glyphs of `text` occupy when drawn at (x, y) with `size`, as the metrics say.
std::vector<Box> GlyphBoxes(const UiFontmap& font, const char* text, float x, float y, float size) {
    std::vector<Box> boxes;
    TextDecoder decoder(text, font.Encoding(), font.Entities());
    std::uint32_t cp = 0;
    std::size_t last = 0;
    float pen = x / size;
    auto add = [&](const FmapGlyph& g, float left, float top) {
        boxes.push_back(Box{left * size, (top - g.height) * size, (left + g.width) * size, top * size});
    };
    while (decoder.Next(cp, last)) {
        const FmapGlyph* glyph = font.FindGlyph(cp);
        if (glyph != nullptr) {
            const FmapGlyph& base = font.DrawnBox(*glyph);
            if (&base != glyph) {
                const FmapGlyph* accent = font.GlyphAt(glyph->accentWord & kAccentIndexMask);
                if (accent != nullptr) {
                    const float left = pen + base.left + (base.width - accent->width) / 2;
                    const float bottom = (glyph->accentWord & kAccentBelow) ? y / size + base.top - base.height + 0.02f - accent->height
                                                                           : y / size + base.top + 0.02f;
                    add(*accent, left, bottom + accent->height);
                }
            }
            add(base, pen + base.left, y / size + base.top);
        }
        pen += font.GlyphAdvance(cp);
    }
    return boxes;
}

class GeneratedFonts : public ::testing::TestWithParam<FontCase> {
protected:
    test::OffscreenGl gl{512, 96};
    UiFontmap font;
};

TEST_P(GeneratedFonts, SampleTextCoversItsGlyphBoxesOnly) {
    const FontCase& c = GetParam();
    ASSERT_TRUE(gl.Ok());
    ASSERT_TRUE(LoadFont(font, c.name)) << c.name << ": " << font.FailureReason();
    EXPECT_GT(font.Ascent(), 0.5f);
    EXPECT_LT(font.Descent(), 0.0f);
    EXPECT_GT(font.LineAdvance(), 0.8f);
    constexpr float kX = 10.0f, kY = 30.0f, kSize = 40.0f;
    EXPECT_LT(kX + font.TextWidth(c.sample) * kSize, 500.0f);
    const std::vector<Box> boxes = GlyphBoxes(font, c.sample, kX, kY, kSize);
    ASSERT_FALSE(boxes.empty());

    gl.Clear();
    gl.SetViewPixels();
    UiDrawList list;
    list.DrawText(UiPoint{kX, kY}, UiColor{1, 1, 1, 1}, &font, kSize, c.sample);
    list.Flush();
    EXPECT_EQ(list.DrawCallsOfLastFlush(), 1);

    std::vector<int> inside(boxes.size(), 0);
    int stray = 0;
    for (int y = 0; y < gl.Height(); ++y) {
        for (int x = 0; x < gl.Width(); ++x) {
            if (gl.Pixel(x, y)[0] < 64) continue;
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            bool found = false;
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                const Box& b = boxes[i];
                if (px >= b.x0 - 1.5f && px <= b.x1 + 1.5f && py >= b.y0 - 1.5f && py <= b.y1 + 1.5f) {
                    ++inside[i];
                    found = true;
                }
            }
            if (!found) ++stray;
        }
    }
    EXPECT_EQ(stray, 0) << c.name;
    for (std::size_t i = 0; i < boxes.size(); ++i) EXPECT_GT(inside[i], 0) << c.name << " glyph box " << i;
}

TEST_P(GeneratedFonts, CoverageOfTheFaceAndMissingGlyphs) {
    const FontCase& c = GetParam();
    ASSERT_TRUE(gl.Ok());
    ASSERT_TRUE(LoadFont(font, c.name));
    TextVertexBuffer().clear();
    EXPECT_EQ(font.AddGlyph(0x4E00), 0);
    EXPECT_EQ(font.penX, 0.0f);
    if (c.textFace) {
        for (std::uint32_t cp : {0xE9u, 0xB5u, 0x2192u}) EXPECT_NE(font.FindGlyph(cp), nullptr) << c.name << " " << cp;
    }
}

TEST_P(GeneratedFonts, AccentedLettersAreComposites) {
    const FontCase& c = GetParam();
    if (!c.textFace) GTEST_SKIP() << "no composites in " << c.name;
    ASSERT_TRUE(gl.Ok());
    ASSERT_TRUE(LoadFont(font, c.name));
    const FmapGlyph* agrave = font.FindGlyph(0xC0);
    const FmapGlyph* ccedil = font.FindGlyph(0xC7);
    ASSERT_NE(agrave, nullptr);
    ASSERT_NE(ccedil, nullptr);
    EXPECT_NE(agrave->baseIndex, 0);
    EXPECT_EQ(agrave->accentWord & kAccentBelow, 0);
    EXPECT_NE(ccedil->accentWord & kAccentBelow, 0);
    EXPECT_EQ(&font.DrawnBox(*agrave), font.FindGlyph('A'));
    EXPECT_FLOAT_EQ(agrave->advance, font.FindGlyph('A')->advance);

    // The accent quad comes first and lies wholly above the base quad.
    TextVertexBuffer().clear();
    font.penX = font.penY = 0.0f;
    ASSERT_EQ(font.AddGlyph(0xC0), 12);
    const auto& v = TextVertexBuffer();
    EXPECT_GT(v[2].y, v[6].y);      // accent bottom above base top
    TextVertexBuffer().clear();
    ASSERT_EQ(font.AddGlyph(0xC7), 12);
    EXPECT_LT(TextVertexBuffer()[0].y, TextVertexBuffer()[6].y);  // cedilla top below base top

    // Drawn: coverage above the 'A' where the grave accent sits, none there for a plain 'A'.
    auto coverAbove = [&](const char* text) {
        gl.Clear();
        gl.SetViewPixels();
        UiDrawList list;
        list.DrawText(UiPoint{10.0f, 20.0f}, UiColor{1, 1, 1, 1}, &font, 48.0f, text);
        list.Flush();
        const FmapGlyph& a = *font.FindGlyph('A');
        const int top = static_cast<int>(std::ceil(20.0f + a.top * 48.0f)) + 2;
        int covered = 0;
        for (int y = top; y < gl.Height(); ++y)
            for (int x = 0; x < 120; ++x) covered += gl.Pixel(x, y)[0] > 64;
        return covered;
    };
    EXPECT_GT(coverAbove("&Agrave;"), 10) << c.name;
    EXPECT_EQ(coverAbove("A"), 0) << c.name;
}

//-----------------------------------------------------------------------------
// Labels of the editor pages
//-----------------------------------------------------------------------------
// The editor's fixed labels, with the faces they are drawn in, as the pages write them (entities
// decoded by the font). When a page is written, its labels are added here, so that a sign no face
// has fails this test instead of drawing nothing.

enum class Faces {
    kText,     // all eight text faces: hum521n/b/i/bi (sans) and orggaran/ab/ai/bi (serif)
    kMicr,     // the numeric face of the calculator keys and value boxes
    kLcdDot,   // the dot-matrix display
    kSymbols,  // the page icons
};

struct PageLabel {
    Faces faces;
    const char* text;
};

const PageLabel kPageLabels[] = {
    // Every text face: the signs of numbers and the calculator, also for labels in running text.
    {Faces::kText, "&times;&minus;&divide;&uarr;&middot;&plusmn;&laquo;&#x3c0;&radic;"},
    // Header: the title and the captions are engraved in the numeric face; the name, the value
    // boxes, their units and the toggles in the text faces
    {Faces::kMicr, "NEVIKVERB Feedback Delay Network Processor"},
    {Faces::kMicr, "time base half life dry wet"},
    {Faces::kText, "%1.2f &times; 12.5 ms kHz Hz s note ~1/1 3/4 3/128 F B *"},
    // The shell: undo, redo, the edit tabs and the preview's selectors
    {Faces::kText, "UNDO REDO ALGO MATR FILT MOD I/O 0.01 s 30 s U C R S L"},
    // Settings page
    {Faces::kText, "Settings SAVE Display Size Font Style Start Page small normal large serif sans"},
    {Faces::kText, "Summary Editor Library"},
    // Information page
    {Faces::kText, "Plugin Host System NevikVerb FDN Processor 0.7.7 version 0.7.7 (beta) 32 bit 64 bit"},
    {Faces::kText, "Product Version Vendor VST Version Sample Rate Tempo 48000 Hz 120.0 BPM"},
    {Faces::kText, "Core Load Peak Performance Average Performance Measured Sample Rate"},
    {Faces::kText, "OpenGL Renderer OpenGL Vendor OpenGL Version 12.34 % 1.2 Mflop/s 0.50 Gflop/s"},
    // Calculator page caption
    {Faces::kText, "Calculator"},
    // Calculator page: the keys of the digit pad, the operators and the conversions
    {Faces::kMicr, "0123456789 &middot; &plusmn; E &laquo; &#x3c0;"},
    {Faces::kMicr, "+ &minus; &times; &divide; &uarr; C = &radic;"},
    {Faces::kMicr, "INV dB ft BPM"},
    // Number displays and value boxes: what the calculator and the number formats write
    {Faces::kMicr, "-1.5e+12 inf nan 100% &amp; * / (2) 1:2 #3 ~4"},
    {Faces::kLcdDot, "-1.5e+12 inf nan 0123456789"},
    // Page icons
    {Faces::kSymbols, "&#xfdd0;&#xfdd1;&#xfdd4;&#xfdd5;&#xfdd6;"},
};

std::vector<const char*> FacesOf(Faces faces) {
    switch (faces) {
        case Faces::kText:
            return {"hum521n", "hum521b", "hum521i", "hum521bi", "orggaran", "orggarab", "orggarai", "orggarbi"};
        case Faces::kMicr: return {"micr"};
        case Faces::kLcdDot: return {"lcddot"};
        case Faces::kSymbols: return {"symbols"};
    }
    return {};
}

// Every printable ASCII character, as a label writes it ('&' as "&amp;").
std::string PrintableAscii() {
    std::string text;
    for (char c = ' '; c <= '~'; ++c) text += c == '&' ? std::string("&amp;") : std::string(1, c);
    return text;
}

TEST(GeneratedFontLabels, EverySignAPageDrawsHasAGlyphInItsFace) {
    test::OffscreenGl gl(16, 16);
    ASSERT_TRUE(gl.Ok());
    const std::string ascii = PrintableAscii();
    std::vector<PageLabel> labels(std::begin(kPageLabels), std::end(kPageLabels));
    labels.push_back(PageLabel{Faces::kText, ascii.c_str()});  // names and text the user types
    for (const PageLabel& label : labels) {
        for (const char* face : FacesOf(label.faces)) {
            UiFontmap font;
            ASSERT_TRUE(LoadFont(font, face)) << face;
            const std::uint32_t missing = FirstMissingGlyph(font, label.text);
            char codePoint[16];
            std::snprintf(codePoint, sizeof codePoint, "U+%04X", static_cast<unsigned>(missing));
            EXPECT_EQ(missing, 0u) << face << " has no glyph for " << codePoint << " of \"" << label.text << "\"";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Faces, GeneratedFonts, ::testing::ValuesIn(kFonts),
                         [](const ::testing::TestParamInfo<FontCase>& param) { return std::string(param.param.name); });

// A sample sheet of all faces, for people to look at (tools/font-sheets.sh).
TEST(FontSheet, AllFaces) {
    const char* folder = std::getenv("NEVIK_FONT_SHEETS");
    if (folder == nullptr) GTEST_SKIP() << "NEVIK_FONT_SHEETS not set";
    test::OffscreenGl gl(1024, 40 * 12 + 20);
    ASSERT_TRUE(gl.Ok());
    gl.Clear();
    gl.SetViewPixels();
    UiDrawList list;
    const float w = static_cast<float>(gl.Width()), h = static_cast<float>(gl.Height());
    float y = h - 36.0f;
    list.FillRect(UiRect{w / 2, h / 2, w / 2, h / 2}, UiColor{0.05f, 0.06f, 0.12f, 1});  // opaque backdrop
    list.Flush();
    for (const FontCase& c : kFonts) {
        UiFontmap font;
        ASSERT_TRUE(LoadFont(font, c.name)) << c.name;
        const char* sample = c.textFace ? "NevikVerb &mdash; Hall &amp; Plate: 0.5 s, &minus;3 dB, &pi; &ne; &infin;, "
                                          "&Agrave;&Eacute;&Icirc;&Otilde;&Uuml; &ccedil;&ntilde;&aring; &larr;&rarr;&uarr;, "
                                          "H2 &times;&minus;&divide;&radic;x &middot;&plusmn;&laquo;&#x3c0;"
                                        : c.sample;
        list.DrawText(UiPoint{8.0f, y}, UiColor{0.6f, 0.6f, 0.6f, 1}, &font, 12.0f, c.name);
        list.DrawText(UiPoint{90.0f, y}, UiColor{1, 1, 1, 1}, &font, 26.0f, sample);
        list.Flush();  // each font's atlas is deleted with it
        y -= 40.0f;
    }
    EXPECT_TRUE(gl.SavePng(std::string(folder) + "/sample-sheet.png"));
}

}  // namespace
}  // namespace nevik
