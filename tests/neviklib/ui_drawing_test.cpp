// ui_drawing_test.cpp: what the context and its widgets draw, read back from an offscreen OSMesa
// frame, and the text field's word layout and caret placement with a real font map: the default
// Label, the button's look while pressed and dragged off, words and gaps, carets under the
// pointer, and a steady frame that allocates nothing.
//
// The font: every printable ASCII character is a white box 0.5 em wide and 0.7 em high standing
// on the baseline, 0.05 em right of the pen, advancing 0.6 em; the space is 0.25 em.

#include <png.h>


#include "neviklib/ui-fontmap.h"
#include "neviklib/ui-text-field.h"
#include "neviklib/ui-text.h"
#include "support/neviklib/ui_harness.h"

#include "support/base/allocation_count.h"

namespace nevik::test {
namespace {

constexpr float kAdvance = 0.6f;
constexpr float kGlyphLeft = 0.05f;
constexpr float kGlyphWidth = 0.5f;

Bytes BoxFontFile() {
    const Bytes white(8 * 8, 255);
    std::vector<FmapGlyph> glyphs;
    for (std::uint32_t c = 33; c < 127; ++c)
        glyphs.push_back(TestGlyph(c, kAdvance, kGlyphLeft, 0.7f, kGlyphWidth, 0.7f, 0.0f, 0.0f, 1.0f, 1.0f));
    return BuildFontFile(EncodePng(8, 8, PNG_COLOR_TYPE_GRAY, 8, white),
                         TestHeader(static_cast<std::uint32_t>(glyphs.size()), 0.25f), glyphs);
}

class UiDrawingTest : public UiHarness {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.Ok());
        fontFile = BoxFontFile();
        ASSERT_TRUE(font.Load(FileOver(fontFile).get(), 0.0f));
        font.SetEncoding(kEncodingByte);
        ui->SetFont(&font);
    }
    const unsigned char* At(int x, int y) { return gl.Pixel(x, y); }

    Bytes fontFile;
    UiFontmap font;
};

TEST_F(UiDrawingTest, DefaultLabelDrawsOnlyItsTextNoBackgroundNoShadow) {
    Frame([&] { ui->Label(0, UiRect{160.0f, 120.0f, 100.0f, 30.0f}, "HHHH", 20.0f, kAlignCentre); });
    // Text colour bytes (palette entry 0); every lit pixel has them, every other one is untouched.
    const UiColor text = WidgetText(0);
    int lit = 0;
    for (int y = 90; y < 150; ++y)
        for (int x = 60; x < 260; ++x) {
            const unsigned char* p = At(x, y);
            if (p[3] == 0) continue;
            ++lit;
            ASSERT_EQ(p[0], ColorByte(text.r)) << x << "," << y;
            ASSERT_EQ(p[1], ColorByte(text.g)) << x << "," << y;
        }
    // Four boxes of 10 x 14 pixels.
    EXPECT_NEAR(lit, 4 * 10 * 14, 4 * (10 + 14) + 4);
    EXPECT_EQ(At(61, 91)[3], 0) << "the box is not filled";
}

TEST_F(UiDrawingTest, APressedButtonLooksNormalAsSoonAsThePointerLeavesIt) {
    constexpr UiRect kButton{100.0f, 100.0f, 40.0f, 12.0f};
    auto page = [&] { ui->Button(1, kButton, "OK", 12.0f, 0, kAlignCentre); };
    auto filled = [&] { return At(62, 90)[3] != 0; };  // a corner of the button, away from the text

    MoveTo(100.0f, 100.0f);
    Frame(page);
    EXPECT_FALSE(filled()) << "hovered: palette entry 2 has no background";
    Press();
    Frame(page);
    EXPECT_TRUE(filled()) << "pressed: palette entry 4";
    MoveTo(200.0f, 200.0f);
    Frame(page);
    EXPECT_FALSE(filled()) << "dragged off: normal at once";
    MoveTo(100.0f, 100.0f);
    Frame(page);
    EXPECT_TRUE(filled()) << "back over it while still pressed";
    Release();
    Frame(page);
}

TEST_F(UiDrawingTest, DisabledWidgetsAreGrey) {
    Frame([&] { ui->Button(UiContext::kDisabledId, UiRect{100.0f, 100.0f, 40.0f, 12.0f}, "H", 20.0f, 0, kAlignCentre); });
    const unsigned char* p = At(100, 100);
    EXPECT_EQ(p[0], ColorByte(WidgetText(kPaletteDisabled).r));
    EXPECT_EQ(p[0], p[1]);
}

//-----------------------------------------------------------------------------
// Text field layout
//-----------------------------------------------------------------------------

class TextLayoutTest : public UiDrawingTest {
protected:
    static constexpr UiRect kBox{160.0f, 120.0f, 100.0f, 50.0f};  // 60..260 x 70..170
    static constexpr float kSize = 10.0f;                         // a letter advances 6 pixels
    UiTextFieldLayout layout;
};

TEST_F(TextLayoutTest, TwoSpacesMakeOneGapBetweenTwoWords) {
    layout.Build(&font, "one  two", kBox, kSize, kAlignLeft);
    ASSERT_EQ(layout.wordCount, 2);
    EXPECT_STREQ(layout.WordText(0), "one");
    EXPECT_STREQ(layout.WordText(1), "two");
    EXPECT_EQ(layout.words[1].offset, 5);
    EXPECT_FLOAT_EQ(layout.words[1].x - (layout.words[0].x + layout.words[0].width), 0.2f * kSize);
    EXPECT_EQ(layout.lineCount, 1);
    EXPECT_FLOAT_EQ(layout.lines[0].baseline, 170.0f - 1.2f * kSize);
}

TEST_F(TextLayoutTest, WordsWrapAndAlign) {
    // A box 210 pixels wide (55..265); words of 18 pixels with gaps of 2: ten make a line of 198
    // pixels, eleven (218) do not fit. The last line holds two words (38 pixels).
    constexpr UiRect kWide{160.0f, 120.0f, 105.0f, 50.0f};
    const char* text = "abc abc abc abc abc abc abc abc abc abc abc abc";
    struct Case {
        int align;
        float firstX;     // box x of the first word (its text starts 2 pixels further right)
        float lastLineX;  // box x of the first word of the last line
    };
    const Case cases[] = {
        {kAlignLeft, 55.0f, 55.0f},
        {kAlignRight, 265.0f - 2.0f - 198.0f - 2.0f, 265.0f - 2.0f - 38.0f - 2.0f},
        {kAlignCentre, 55.0f + 6.0f - 2.0f, 55.0f + 86.0f - 2.0f},
        {kAlignJustify, 55.0f, 55.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        layout.Build(&font, text, kWide, kSize, c.align);
        ASSERT_EQ(layout.lineCount, 2);
        EXPECT_EQ(layout.lines[0].wordCount, 10);
        EXPECT_EQ(layout.lines[1].wordCount, 2);
        EXPECT_FLOAT_EQ(layout.words[0].x, c.firstX);
        EXPECT_FLOAT_EQ(layout.words[10].x, c.lastLineX);
        EXPECT_FLOAT_EQ(layout.lines[1].baseline, 170.0f - 2.4f * kSize);
    }
    // Justified: the gaps of the first line widen until its text ends 2 pixels in from the right
    // edge; the last line keeps plain gaps.
    layout.Build(&font, text, kWide, kSize, kAlignJustify);
    EXPECT_NEAR(layout.words[9].x + 2.0f + layout.words[9].width, 263.0f, 1e-4f);
    EXPECT_FLOAT_EQ(layout.words[11].x - (layout.words[10].x + layout.words[10].width), 2.0f);
}

TEST_F(TextLayoutTest, AWordWiderThanTheBoxStandsAlone) {
    layout.Build(&font, "ab abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz cd", kBox, kSize, kAlignLeft);
    ASSERT_EQ(layout.lineCount, 3);
    EXPECT_EQ(layout.lines[1].wordCount, 1);
}

TEST_F(UiDrawingTest, APressPutsTheCaretBeforeTheCharacterUnderThePointer) {
    constexpr UiRect kField{160.0f, 120.0f, 100.0f, 50.0f};
    char text[64] = "abc defg hij";
    int caret = 0;
    auto page = [&] { ui->TextField(1, kField, text, 10.0f, kAlignLeft, caret, 60); };
    // Line 0: baseline 158; "abc" text from x 62, letters' boxes at 62.5 + 6 i .. +5.
    struct Case {
        float x, y;
        int caret;
    };
    const Case cases[] = {
        {63.0f, 160.0f, 0},   // on 'a'
        {75.0f, 160.0f, 2},   // on 'c'
        {81.0f, 160.0f, 4},   // in the gap: the next word's start
        {250.0f, 160.0f, 12}, // right of the last word: the line's end
        {70.0f, 169.0f, 1},   // high on the line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        MoveTo(c.x, c.y);
        Press();
        Frame(page);
        Release();
        Frame(page);
        EXPECT_EQ(caret, c.caret);
    }
}

TEST_F(UiDrawingTest, UpAndDownKeepTheColumn) {
    constexpr UiRect kField{160.0f, 120.0f, 25.0f, 50.0f};  // 50 pixels: two three-letter words a line
    char text[64] = "abc def ghi jkl";
    int caret = 0;
    auto page = [&] { ui->TextField(1, kField, text, 10.0f, kAlignLeft, caret, 60); };
    MoveTo(kField.cx, kField.cy);
    Press();
    Frame(page);
    Release();
    Frame(page);
    caret = 5;  // 'e'
    PressKey(kKeyDown);
    Frame(page);
    EXPECT_EQ(caret, 13) << "'k' below 'e'";
    PressKey(kKeyUp);
    Frame(page);
    EXPECT_EQ(caret, 5);
    PressKey(kKeyEnd);
    Frame(page);
    EXPECT_EQ(caret, 7);
    PressKey(kKeyHome);
    Frame(page);
    EXPECT_EQ(caret, 0);
}

TEST_F(UiDrawingTest, ASteadyFrameAllocatesNothing) {
    char text[64] = "some words to lay out";
    int caret = 3;
    float level = 0.5f, number = 100.0f, scroll = 50.0f;
    UiPoint point{0.2f, 0.3f};
    const float offset[2] = {5.0f, 5.0f};
    auto page = [&] {
        ui->PushGroup(256, offset);
        ui->Label(1, UiRect{60.0f, 220.0f, 50.0f, 10.0f}, "Label", 12.0f, kAlignLeft);
        ui->Button(2, UiRect{60.0f, 190.0f, 50.0f, 10.0f}, "Button", 12.0f, 1, kAlignCentre);
        ui->StepButton(3, UiRect{60.0f, 160.0f, 50.0f, 10.0f}, "Step", 12.0f, 0, kAlignCentre);
        level = ui->Fader(4, UiRect{60.0f, 130.0f, 50.0f, 10.0f}, 0.0f, 1.0f, level);
        number = ui->NumberDrag(5, UiRect{60.0f, 100.0f, 50.0f, 10.0f}, "#Hz", 12.0f, 20.0f, 20000.0f, number,
                                kMapLog, kAlignRight, nullptr);
        point = ui->XYPad(6, UiRect{200.0f, 180.0f, 40.0f, 40.0f}, point, 4.0f, 1.0f, kPadArrow);
        scroll = ui->ScrollBar(7, UiRect{300.0f, 120.0f, 6.0f, 100.0f}, 0.0f, 100.0f, scroll, 10.0f,
                               UiRect{300.0f, 120.0f, 6.0f, 100.0f}, 1.0f);
        ui->TextField(8, UiRect{200.0f, 60.0f, 80.0f, 40.0f}, text, 12.0f, kAlignJustify, caret, 60);
        ui->PopGroup();
    };
    MoveTo(205.0f, 65.0f);
    Press();
    Frame(page);  // the text field takes the keyboard
    Release();
    for (int i = 0; i < 3; ++i) Frame(page);
    StartCountingAllocations(Counted::kOperatorNew);  // the OpenGL driver mallocs as it likes
    Frame(page);
    EXPECT_EQ(StopCountingAllocations(), 0);
}

}  // namespace
}  // namespace nevik::test
