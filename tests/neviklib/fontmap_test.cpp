// Tests of the font map: loading, glyph advances and quads, measuring, carets and drawing, on a
// small font made here (a 64 x 64 atlas of four white 16 x 16 cells).

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

#include "neviklib/gl-api.h"
#include "support/neviklib/render_support.h"
#include "neviklib/ui-draw-list.h"
#include "neviklib/ui-fontmap.h"
#include "neviklib/ui-text.h"

namespace nevik {
namespace {

using test::Bytes;

constexpr std::uint32_t kAgrave = 0xC0;

// Atlas cells (16 x 16 texels in the first rows): 0 'a', 1 'b', 2 'A', 3 grave accent.
Bytes Atlas() {
    Bytes pixels(64 * 64, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x) pixels[y * 64 + x] = 255;
    return test::EncodePng(64, 64, PNG_COLOR_TYPE_GRAY, 8, pixels);
}

FmapGlyph Cell(std::uint32_t cp, float advance, float left, float top, float width, float height, int cell) {
    const float u0 = static_cast<float>(cell) * 0.25f;
    return test::TestGlyph(cp, advance, left, top, width, height, u0, 0.0f, u0 + 0.25f, 0.25f);
}

// '!' fills index 0, so that no composite names it as its base.
std::vector<FmapGlyph> Glyphs(bool accentBelow = false) {
    std::vector<FmapGlyph> g = {
        Cell('!', 0.3f, 0.1f, 0.7f, 0.1f, 0.7f, 0),   // 0
        Cell('A', 0.7f, 0.1f, 0.7f, 0.5f, 0.7f, 2),   // 1
        Cell('`', 0.3f, 0.0f, 0.9f, 0.2f, 0.15f, 3),  // 2
        Cell('a', 0.6f, 0.05f, 0.5f, 0.5f, 0.5f, 0),  // 3
        Cell('b', 0.6f, 0.05f, 0.7f, 0.5f, 0.7f, 1),  // 4
        Cell(kAgrave, 0.7f, 0.0f, 0.0f, 0.0f, 0.0f, 0),  // 5: composite
    };
    g[5].baseIndex = 1;
    g[5].accentWord = static_cast<std::uint16_t>(2 | (accentBelow ? kAccentBelow : 0));
    return g;
}

class FontmapGl : public ::testing::Test {
protected:
    test::OffscreenGl gl{128, 64};
    UiFontmap font;
    Bytes file;

    void SetUp() override { ASSERT_TRUE(gl.Ok()); }
    bool LoadWith(const FmapHeader& header, const std::vector<FmapGlyph>& glyphs, const Bytes& png = Atlas()) {
        file = test::BuildFontFile(png, header, glyphs);
        return font.Load(test::FileOver(file).get(), -0.25f);
    }
    bool LoadDefault(bool accentBelow = false) {
        const auto glyphs = Glyphs(accentBelow);
        return LoadWith(test::TestHeader(static_cast<std::uint32_t>(glyphs.size())), glyphs);
    }
};

TEST_F(FontmapGl, LoadsHeaderTableAndAtlas) {
    ASSERT_TRUE(LoadDefault()) << font.FailureReason();
    EXPECT_TRUE(font.IsLoaded());
    EXPECT_FLOAT_EQ(font.Ascent(), 0.8f);
    EXPECT_FLOAT_EQ(font.Descent(), -0.2f);
    EXPECT_FLOAT_EQ(font.LineAdvance(), 1.2f);
    EXPECT_FLOAT_EQ(font.Header().accentGapAbove, 0.02f);
    EXPECT_FLOAT_EQ(font.Header().accentGapBelow, 0.02f);
    EXPECT_NE(font.Atlas().id, 0u);
    EXPECT_FLOAT_EQ(font.Atlas().lodBias, -0.25f);
    ASSERT_NE(font.FindGlyph('b'), nullptr);
    EXPECT_EQ(font.FindGlyph(0x4E00), nullptr);
    font.Unload();
    EXPECT_FALSE(font.IsLoaded());
    EXPECT_EQ(font.Atlas().id, 0u);
    EXPECT_EQ(font.Ascent(), 0.0f);
}

TEST_F(FontmapGl, HeadersThatAreRefused) {
    struct Case {
        const char* what;
        void (*change)(FmapHeader&);
        const char* reason;
    };
    const Case cases[] = {
        {"version 2", [](FmapHeader& h) { h.version = 2; }, "unknown FMAP version"},
        {"bad magic", [](FmapHeader& h) { std::memcpy(h.magic, "FMAQ", 4); }, "bad FMAP magic"},
        {"4096 glyphs", [](FmapHeader& h) { h.glyphCount = 4096; }, "more than 4095 glyphs"},
    };
    for (const Case& c : cases) {
        FmapHeader header = test::TestHeader(6);
        c.change(header);
        EXPECT_FALSE(LoadWith(header, Glyphs())) << c.what;
        EXPECT_STREQ(font.FailureReason(), c.reason) << c.what;
        EXPECT_EQ(font.TextWidth("ab"), 0.0f);
        EXPECT_EQ(font.BuildVertices("ab"), 0);
    }
    // Version 2: the atlas decoded all the same.
    EXPECT_NE(font.Atlas().id, 0u);
}

TEST_F(FontmapGl, BrokenTrailersAndFiles) {
    Bytes good = test::BuildFontFile(Atlas(), test::TestHeader(6), Glyphs());
    Bytes pointsOutside = good;
    pointsOutside[pointsOutside.size() - 1] = 0x7F;
    EXPECT_FALSE(font.Load(test::FileOver(pointsOutside).get(), 0.0f));
    const Bytes tiny{1, 2};
    EXPECT_FALSE(font.Load(test::FileOver(tiny).get(), 0.0f));
    EXPECT_FALSE(font.Load(nullptr, 0.0f));
    EXPECT_STREQ(font.FailureReason(), "no file");
}

TEST_F(FontmapGl, AtlasThatIsNotEightBitGreyLeavesTheFontUnloaded) {
    const Bytes rgb = test::EncodePng(4, 4, PNG_COLOR_TYPE_RGB, 8, Bytes(48, 255));
    EXPECT_FALSE(LoadWith(test::TestHeader(6), Glyphs(), rgb));
    EXPECT_STREQ(font.FailureReason(), "not an 8-bit greyscale image");
    EXPECT_EQ(font.GlyphAdvance('a'), 0.0f);
}

TEST_F(FontmapGl, ShortGlyphTableKeepsTheWholeRecordsRead) {
    auto glyphs = Glyphs();
    // The header claims six records; the file holds four (the trailer follows them directly).
    glyphs.resize(4);
    ASSERT_TRUE(LoadWith(test::TestHeader(6), glyphs));
    EXPECT_NE(font.FindGlyph('a'), nullptr);
    EXPECT_EQ(font.FindGlyph('b'), nullptr);
}

TEST_F(FontmapGl, SpecialSpacesAndAdvanceScale) {
    ASSERT_TRUE(LoadDefault());
    font.SetAdvanceScale(1.075f);
    const struct { std::uint32_t cp; float width; } cases[] = {
        {0x20, 0.25f * 1.075f}, {0xA0, 0.25f * 1.075f}, {0x2003, 1.0f},     {0x2001, 1.0f},
        {0x2002, 0.5f},         {0x2004, 1.0f / 3.0f},  {0x2005, 0.25f},    {0x2006, 1.0f / 6.0f},
        {0x205F, 2.0f / 9.0f},  {0x200B, 0.0f},         {0x2060, 0.0f},     {'a', 0.6f * 1.075f},
        {0x4E00, 0.0f},
    };
    for (auto c : cases) EXPECT_FLOAT_EQ(font.GlyphAdvance(c.cp), c.width) << c.cp;
}

TEST_F(FontmapGl, ZeroSpaceWidthReadsAsOneFifth) {
    ASSERT_TRUE(LoadWith(test::TestHeader(6, 0.0f), Glyphs()));
    EXPECT_FLOAT_EQ(font.GlyphAdvance(' '), 0.2f);
    EXPECT_FLOAT_EQ(font.TextWidth(" "), 0.2f);
}

TEST_F(FontmapGl, SimpleGlyphQuad) {
    ASSERT_TRUE(LoadDefault());
    font.penX = 1.0f;
    font.penY = 2.0f;
    font.transform[0] = 10.0f, font.transform[3] = 10.0f;
    TextVertexBuffer().clear();
    ASSERT_EQ(font.AddGlyph('a'), 6);
    const auto& v = TextVertexBuffer();
    // top-left, top-right, bottom-right, top-left, bottom-right, bottom-left
    const float x0 = 10.5f, x1 = 15.5f, top = 25.0f, bottom = 20.0f;
    const float expected[6][2] = {{x0, top}, {x1, top}, {x1, bottom}, {x0, top}, {x1, bottom}, {x0, bottom}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, expected[i][1]) << i;
    }
    EXPECT_EQ(v[0].u, 0);
    EXPECT_EQ(v[1].u, 8191);  // 0.25 x 32767, truncated
    EXPECT_EQ(v[2].v, 8191);
    EXPECT_FLOAT_EQ(font.penX, 1.6f);
}

TEST_F(FontmapGl, MissingGlyphAddsNothingAndKeepsThePen) {
    ASSERT_TRUE(LoadDefault());
    TextVertexBuffer().clear();
    EXPECT_EQ(font.AddGlyph(0x4E00), 0);
    EXPECT_EQ(font.penX, 0.0f);
    EXPECT_EQ(font.AddGlyph(0x2003), 0);  // em space: moves, draws nothing
    EXPECT_FLOAT_EQ(font.penX, 1.0f);
    EXPECT_TRUE(TextVertexBuffer().empty());
}

TEST_F(FontmapGl, CompositeAccentAboveAndBelowTheBase) {
    for (bool below : {false, true}) {
        ASSERT_TRUE(LoadDefault(below));
        font.penX = 0.0f, font.penY = 0.0f;
        TextVertexBuffer().clear();
        ASSERT_EQ(font.AddGlyph(kAgrave), 12);
        const auto& v = TextVertexBuffer();
        // Accent first, centred on the base box (A: left 0.1, width 0.5; accent width 0.2).
        EXPECT_FLOAT_EQ(v[0].x, 0.25f);
        EXPECT_FLOAT_EQ(v[1].x, 0.45f);
        if (!below) {
            EXPECT_FLOAT_EQ(v[2].y, 0.72f);          // bottom = base top + 0.02
            EXPECT_FLOAT_EQ(v[0].y, 0.72f + 0.15f);  // top = bottom + accent height
        } else {
            EXPECT_FLOAT_EQ(v[0].y, 0.02f);          // top = base bottom + 0.02
            EXPECT_FLOAT_EQ(v[2].y, 0.02f - 0.15f);
        }
        EXPECT_EQ(v[0].u, TexCoordShort(0.75f, 0.0f));  // the accent's own cell
        EXPECT_FLOAT_EQ(v[6].x, 0.1f);                  // then the base quad
        EXPECT_EQ(v[6].u, TexCoordShort(0.5f, 0.0f));
        EXPECT_FLOAT_EQ(font.penX, 0.7f);
    }
}

TEST_F(FontmapGl, CompositeWithIndicesOutsideTheTable) {
    auto glyphs = Glyphs();
    glyphs[5].accentWord = 0x0FFF;  // no such accent: the base alone
    ASSERT_TRUE(LoadWith(test::TestHeader(6), glyphs));
    TextVertexBuffer().clear();
    EXPECT_EQ(font.AddGlyph(kAgrave), 6);
    glyphs[5].baseIndex = 999;  // no such base: the record's own box
    ASSERT_TRUE(LoadWith(test::TestHeader(6), glyphs));
    TextVertexBuffer().clear();
    EXPECT_EQ(font.AddGlyph(kAgrave), 6);
}

TEST_F(FontmapGl, WidthCaretAndHitTest) {
    ASSERT_TRUE(LoadDefault());
    font.SetEncoding(kEncodingByte);
    font.SetAdvanceScale(1.075f);
    EXPECT_FLOAT_EQ(font.TextWidth("a b"), (0.6f + 0.25f + 0.6f) * 1.075f);
    EXPECT_FLOAT_EQ(font.TextWidth("a\nb"), 1.2f * 1.075f);
    EXPECT_FLOAT_EQ(font.TextWidth("&Agrave;"), 0.7f * 1.075f);
    font.SetAdvanceScale(1.0f);
    EXPECT_FLOAT_EQ(font.CaretX("ab", 0), 0.05f);   // left edge of 'a'
    EXPECT_FLOAT_EQ(font.CaretX("ab", 1), 0.55f);   // right edge of 'a'
    EXPECT_FLOAT_EQ(font.CaretX("ab", 9), 1.15f);   // past the end: right edge of 'b'
    EXPECT_EQ(font.CharIndexAt("ab", 0.3f), 0);
    EXPECT_EQ(font.CharIndexAt("ab", 0.7f), 1);
    EXPECT_EQ(font.CharIndexAt("ab", 0.57f), -1);   // between the boxes
    EXPECT_EQ(font.CharIndexAt("&Agrave;b", 0.3f), 7);  // an entity reports its ';'
    EXPECT_EQ(font.CharIndexAt("a b", 0.7f), 2);   // the space is passed over without moving the pen
}

// A label is checked as it is drawn: entities decoded, spaces and line breaks need no glyph, and
// the first character without one is named.
TEST_F(FontmapGl, FirstMissingGlyphOfALabel) {
    ASSERT_TRUE(LoadDefault());
    font.SetEncoding(kEncodingByte);
    font.SetEntities(true);
    const struct {
        const char* text;
        std::uint32_t missing;
    } cases[] = {
        {"ab!", 0},                         // plain ASCII the table has
        {"&Agrave;a", 0},                   // an entity the table has (a composite)
        {"a b&emsp;&nbsp;a\nb", 0},         // spaces and a line break: no glyph needed
        {"", 0},
        {"a&radic;b", 0x221A},              // a named entity the table lacks
        {"b&#x3c0;", 0x3C0},                // a numeric entity the table lacks
        {"ab c&radic;", 'c'},               // the first of two
        {"a&bogus;", '&'},                  // not an entity: the ampersand itself is drawn
    };
    for (const auto& c : cases) EXPECT_EQ(FirstMissingGlyph(font, c.text), c.missing) << c.text;
    EXPECT_EQ(FirstMissingGlyph(font, nullptr), 0u);
    font.SetEntities(false);
    EXPECT_EQ(FirstMissingGlyph(font, "a&Agrave;"), static_cast<std::uint32_t>('&'));
}

TEST_F(FontmapGl, SettersTakeEffectOnlyWhileLoaded) {
    font.SetEncoding(kEncodingByte);
    font.SetAdvanceScale(2.0f);
    EXPECT_EQ(font.Encoding(), kEncodingUtf8);
    EXPECT_EQ(font.AdvanceScale(), 1.0f);
}

TEST_F(FontmapGl, BuildVerticesHandlesNewlines) {
    ASSERT_TRUE(LoadDefault());
    font.penX = 2.0f, font.penY = 0.0f;
    EXPECT_EQ(font.BuildVertices("a\na"), 12);
    const auto& v = TextVertexBuffer();
    EXPECT_FLOAT_EQ(v[6].x, v[0].x);
    EXPECT_FLOAT_EQ(v[6].y, v[0].y - 1.2f);
}

// Coverage lies where the metrics say: white text on black, blended by atlas coverage.
TEST_F(FontmapGl, DrawnTextCoversTheGlyphBoxes) {
    ASSERT_TRUE(LoadDefault());
    font.SetEncoding(kEncodingByte);
    font.SetEntities(true);
    UiDrawList list;
    gl.Clear();
    gl.SetViewPixels();
    list.DrawText(UiPoint{8.0f, 8.0f}, UiColor{1, 1, 1, 1}, &font, 32.0f, "a&Agrave;");
    list.Flush();
    // 'a': x from 8 + 0.05 x 32 = 9.6 to 25.6, y from 8 to 24.
    EXPECT_GT(gl.Pixel(17, 16)[0], 200);
    EXPECT_LT(gl.Pixel(17, 28)[0], 20);  // above 'a'
    // 'A' at pen 8 + 0.6 x 32 = 27.2: box x 30.4..46.4, y 8..30.4; accent x 35.2..41.6 from y 31.0 to 35.8.
    EXPECT_GT(gl.Pixel(38, 20)[0], 200);
    EXPECT_GT(gl.Pixel(38, 33)[0], 200);
    EXPECT_LT(gl.Pixel(32, 33)[0], 20);  // beside the accent, above the base
    EXPECT_LT(gl.Pixel(60, 16)[0], 20);  // past the text
}

}  // namespace
}  // namespace nevik
