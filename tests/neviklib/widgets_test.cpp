// widgets_test.cpp: the widgets of UiContext driven frame by frame: Button, StepButton, Fader,
// NumberDrag (mappings, wheel, texts), XYPad, ScrollBar and the editing of TextField.

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "neviklib/platform-services.h"
#include "support/neviklib/ui_harness.h"

namespace nevik::test {
namespace {

constexpr UiRect kBox{160.0f, 120.0f, 40.0f, 12.0f};  // 120..200 x 108..132
constexpr UiPoint kInside{160.0f, 120.0f};
constexpr UiPoint kOutside{20.0f, 20.0f};

//-----------------------------------------------------------------------------
// Button and StepButton
//-----------------------------------------------------------------------------

struct ButtonPath {
    const char* name;
    UiPoint press;
    UiPoint dragThrough;  // where the pointer goes while the button is held
    UiPoint release;
    bool clicks;
};

const ButtonPath kButtonPaths[] = {
    {"press and release on it", kInside, kInside, kInside, true},
    {"press on it, drag off, release off", kInside, kOutside, kOutside, false},
    {"press on it, drag off and back, release on it", kInside, kOutside, kInside, true},
    {"press off, drag on, release on it", kOutside, kInside, kInside, false},
};

using WidgetTest = UiHarness;

TEST_F(WidgetTest, ButtonFiresOnlyWhenReleasedOverItAfterBeingPressedOnIt) {
    for (const ButtonPath& path : kButtonPaths) {
        SCOPED_TRACE(path.name);
        int clicks = 0;
        auto page = [&] { clicks += ui->Button(1, kBox, "OK", 12.0f, 0, kAlignCentre) ? 1 : 0; };
        MoveTo(path.press.x, path.press.y);
        Press();
        Frame(page);
        MoveTo(path.dragThrough.x, path.dragThrough.y);
        Frame(page);
        MoveTo(path.release.x, path.release.y);
        Frame(page);
        Release();
        Frame(page);
        Frame(page);
        EXPECT_EQ(clicks, path.clicks ? 1 : 0);
    }
}

// Events that arrive between two frames, as a test tool's click or a touchpad's tap gives them: a
// frame sees only the button states, so the context holds a release back until a frame has seen
// its press. Each script runs over the button; 'P' press, 'R' release, 'O' pointer off it, 'I'
// back on it, 'F' a frame; every script ends with three more frames.
TEST_F(WidgetTest, PressAndReleaseBetweenTwoFramesStillClickOnce) {
    const struct {
        const char* script;
        std::uint8_t button;
        int leftClicks;   // Button's clicks
        int steps;        // StepButton's sum (a right click steps down)
    } cases[] = {
        {"PRF", kButtonLeft, 1, 1},        // press and release in one gap
        {"FPRF", kButtonLeft, 1, 1},
        {"PRPRF", kButtonLeft, 1, 1},      // two clicks in one gap: one click, never two
        {"PFRF", kButtonLeft, 1, 1},       // across frames, as before
        {"PROF", kButtonLeft, 1, 1},       // the pointer leaves after the release: still pressed on it
        {"POIRF", kButtonLeft, 1, 1},      // moved off and back while held, within the gap
        {"POROF", kButtonLeft, 0, 0},      // pressed on it, released off it: no click
        {"PRF", kButtonRight, 0, -1},      // the right button the same way
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.script << " button " << int(c.button));
        int clicks = 0, steps = 0;
        auto page = [&] {
            clicks += ui->Button(1, kBox, "OK", 12.0f, 0, kAlignCentre) ? 1 : 0;
            steps += ui->StepButton(2, UiRect{kBox.cx, kBox.cy - 40.0f, kBox.hw, kBox.hh}, "+", 12.0f, 0, kAlignCentre);
        };
        auto run = [&](float y) {
            MoveTo(kInside.x, y);
            for (const char* step = c.script; *step != '\0'; ++step) {
                switch (*step) {
                    case 'P': Press(c.button); break;
                    case 'R': Release(c.button); break;
                    case 'O': MoveTo(kOutside.x, kOutside.y); break;
                    case 'I': MoveTo(kInside.x, y); break;
                    default: Frame(page); break;
                }
            }
            for (int i = 0; i < 3; ++i) Frame(page);
        };
        run(kInside.y);        // over the Button
        run(kInside.y - 40.0f);  // over the StepButton
        EXPECT_EQ(clicks, c.leftClicks);
        EXPECT_EQ(steps, c.steps);
        EXPECT_FALSE(ui->leftDown || ui->rightDown) << "every release arrived";
        EXPECT_EQ(ui->activeId, 0);
    }
}

// Holding releases back changes nothing for a drag: it starts where the button went down and
// follows the pointer frame by frame, also in the frame of its release.
TEST_F(WidgetTest, ADragAcrossFramesFollowsThePointerAsBefore) {
    float value = 0.5f;
    auto page = [&] { value = ui->Fader(1, kBox, 0.0f, 1.0f, value); };
    MoveTo(160.0f, kInside.y);  // the marker of 0.5
    Press();
    Frame(page);
    MoveBy(20.0f, 0.0f);
    Frame(page);
    MoveBy(20.0f, 0.0f);
    Release();
    Frame(page);
    Frame(page);
    EXPECT_NEAR(value, 1.0f, 1e-5f);
}

TEST_F(WidgetTest, StepButtonStepsOnceForTwoWheelNotchesInOneFrame) {
    MoveTo(kInside.x, kInside.y);
    Wheel(1);
    Wheel(1);
    int step = 0;
    Frame([&] { step = ui->StepButton(1, kBox, "+", 12.0f, 0, kAlignCentre); });
    EXPECT_EQ(step, 1);
    Frame([&] { step = ui->StepButton(1, kBox, "+", 12.0f, 0, kAlignCentre); });
    EXPECT_EQ(step, 0);
    Wheel(-1);
    Frame([&] { step = ui->StepButton(1, kBox, "+", 12.0f, 0, kAlignCentre); });
    EXPECT_EQ(step, -1);
}

TEST_F(WidgetTest, StepButtonLeftClickStepsUpAndRightClickDown) {
    struct Case {
        std::uint8_t button;
        int expected;
    };
    for (const Case c : {Case{kButtonLeft, 1}, Case{kButtonRight, -1}}) {
        std::vector<int> steps;
        auto page = [&] { steps.push_back(ui->StepButton(1, kBox, "+", 12.0f, 0, kAlignCentre)); };
        MoveTo(kInside.x, kInside.y);
        Press(c.button);
        Frame(page);
        Release(c.button);
        Frame(page);
        Frame(page);
        EXPECT_EQ(steps, (std::vector<int>{0, c.expected, 0}));
    }
}

TEST_F(WidgetTest, StepButtonLeftAndRightReleasedInOneFrameCancel) {
    int step = 7;
    auto page = [&] { step = ui->StepButton(1, kBox, "+", 12.0f, 0, kAlignCentre); };
    MoveTo(kInside.x, kInside.y);
    Press(kButtonLeft);
    Press(kButtonRight);
    Frame(page);
    EXPECT_EQ(ui->activeId, 1);
    EXPECT_EQ(ui->rightActiveId, 1);
    Release(kButtonLeft);
    Release(kButtonRight);
    Frame(page);
    EXPECT_EQ(step, 0);
}

TEST_F(WidgetTest, StepButtonIgnoresTheWheelWhenThePointerIsElsewhere) {
    MoveTo(kOutside.x, kOutside.y);
    Wheel(3);
    int step = 7;
    Frame([&] { step = ui->StepButton(1, kBox, "+", 12.0f, 0, kAlignCentre); });
    EXPECT_EQ(step, 0);
}

//-----------------------------------------------------------------------------
// Fader
//-----------------------------------------------------------------------------

TEST_F(WidgetTest, FaderFollowsTheDragWithFineStepsUnderControlAndAlt) {
    struct Case {
        const char* name;
        bool control, alt;
        float expected;  // after a drag of 16 pixels from 0.5 on an 80-pixel track over 0..1
    };
    const Case cases[] = {
        {"plain", false, false, 0.5f + 16.0f / 80.0f},
        {"control", true, false, 0.5f + 16.0f / 256.0f / 80.0f},
        {"alt", false, true, 0.5f + 16.0f / 65536.0f / 80.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui->controlHeld = c.control;
        ui->altHeld = c.alt;
        float value = 0.5f;
        auto page = [&] { value = ui->Fader(1, kBox, 0.0f, 1.0f, value); };
        MoveTo(kInside.x, kInside.y);
        Press();
        Frame(page);
        MoveBy(16.0f, 5.0f);
        Frame(page);
        Release();
        Frame(page);
        EXPECT_NEAR(value, c.expected, 1e-6f);
    }
}

TEST_F(WidgetTest, FaderStopsAtTheEndsOfItsTrack) {
    float value = 0.5f;
    auto page = [&] { value = ui->Fader(1, kBox, -10.0f, 10.0f, value); };
    MoveTo(kInside.x, kInside.y);
    Press();
    Frame(page);
    MoveBy(500.0f, 0.0f);
    Frame(page);
    EXPECT_EQ(value, 10.0f);
    MoveBy(-1000.0f, 0.0f);
    Frame(page);
    EXPECT_EQ(value, -10.0f);
    Release();
    Frame(page);
}

//-----------------------------------------------------------------------------
// NumberDrag
//-----------------------------------------------------------------------------

class NumberDragTest : public UiHarness {
protected:
    // Presses on the box, drags by each of `moves` (pixels up) in its own frame, releases.
    float Drag(float value, float minimum, float maximum, int mapping, std::initializer_list<float> moves) {
        auto page = [&] { value = ui->NumberDrag(1, kBox, "%.3f", 12.0f, minimum, maximum, value, mapping, 0, nullptr); };
        MoveTo(kInside.x, kInside.y);
        Press();
        Frame(page);
        for (float dy : moves) {
            MoveBy(0.0f, dy);
            Frame(page);
        }
        Release();
        Frame(page);
        return value;
    }
};

TEST_F(NumberDragTest, LogarithmicWithZeroStopGivesZeroAtTheBottom) {
    float value = Drag(10.0f, 0.1f, 1000.0f, kMapLogZeroStop, {-400.0f});
    EXPECT_EQ(value, 0.0f);
    value = Drag(value, 0.1f, 1000.0f, kMapLogZeroStop, {1.0f});
    EXPECT_NEAR(value, 0.1f * std::pow(10000.0f, 1.0f / 256.0f), 1e-5f);
    EXPECT_NEAR(value, 0.104f, 0.001f);
}

TEST_F(NumberDragTest, WrappingMappingGoesRoundFromTheTopToTheBottom) {
    const float value = Drag(179.0f, -180.0f, 180.0f, kMapWrap, {100.0f, 100.0f, 100.0f});
    EXPECT_NEAR(value, -119.125f, 0.01f);
}

TEST_F(NumberDragTest, LinearAndLogarithmicMappingsStopAtTheirEnds) {
    EXPECT_EQ(Drag(0.5f, 0.0f, 1.0f, kMapLinear, {300.0f}), 1.0f);
    EXPECT_EQ(Drag(0.5f, 0.0f, 1.0f, kMapLinear, {-300.0f}), 0.0f);
    EXPECT_NEAR(Drag(100.0f, 20.0f, 20000.0f, kMapLog, {-300.0f}), 20.0f, 1e-3f);
    EXPECT_NEAR(Drag(100.0f, 20.0f, 20000.0f, kMapLog, {300.0f}), 20000.0f, 1e-1f);
}

TEST_F(NumberDragTest, TheWheelMovesOneUnitPerNotchAndIsConsumed) {
    float value = 0.0f;
    MoveTo(kInside.x, kInside.y);
    Wheel(2);
    Frame([&] {
        value = ui->NumberDrag(1, kBox, "%.3f", 12.0f, 0.0f, 256.0f, value, kMapLinear, 0, nullptr);
        EXPECT_EQ(ui->wheelY, 0.0f);
    });
    EXPECT_EQ(value, 2.0f);
    ui->controlHeld = true;
    Wheel(1);
    Frame([&] { value = ui->NumberDrag(1, kBox, "%.3f", 12.0f, 0.0f, 256.0f, value, kMapLinear, 0, nullptr); });
    EXPECT_NEAR(value, 2.0f + 1.0f / 256.0f, 1e-6f);
}

TEST_F(NumberDragTest, AnUnmovedBoxReturnsItsValueUnchanged) {
    const float value = 0.123456789f;
    float seen = 0.0f;
    MoveTo(kInside.x, kInside.y);
    Frame([&] { seen = ui->NumberDrag(1, kBox, "%.3f", 12.0f, 0.001f, 10.0f, value, kMapLog, 0, nullptr); });
    EXPECT_EQ(seen, value);
}

TEST(NumberDragText, ShowsTheFormatsTexts) {
    static const char kChoices[] = "~a\0b\0c\0~";
    static const char kTildeChoices[] = "~~a\0b\0~";  // a choice that begins with "~" closes nothing
    struct Case {
        const char* format;
        float value;
        const char* shown;
        const char* unit;
    };
    const Case cases[] = {
        {kChoices, 1.4f, "b", nullptr},
        {kChoices, 0.49f, "a", nullptr},
        {kChoices, 1.5f, "c", nullptr},
        {kChoices, -3.0f, "a", nullptr},
        {kChoices, 7.0f, "~", nullptr},
        {kTildeChoices, 0.0f, "~a", nullptr},
        {kTildeChoices, 1.0f, "b", nullptr},
        {kTildeChoices, 2.0f, "~", nullptr},
        {"#Hz", 1500.0f, " 1.500", "kHz"},
        {"@Hz", 1500.0f, " 1.500 kHz", nullptr},
        {"$ms", 12345.0f, " 12345 ms", nullptr},
        {"%.1f dB", -3.25f, "-3.2 dB", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        char text[64];
        char unit[kUnitOutSize] = "";
        EXPECT_STREQ(NumberDragText(c.format, c.value, text, sizeof text, unit), c.shown);
        if (c.unit != nullptr) {
            EXPECT_STREQ(unit, c.unit);
        }
    }
}

//-----------------------------------------------------------------------------
// XYPad
//-----------------------------------------------------------------------------

TEST_F(WidgetTest, XYPadHandleStaysOnTheDiscOfItsRange) {
    UiPoint point{0.0f, 0.0f};
    auto page = [&] { point = ui->XYPad(1, kBox, point, 4.0f, 1.0f, kPadHandle); };
    MoveTo(kInside.x, kInside.y);  // the handle sits at the centre
    Press();
    Frame(page);
    MoveBy(300.0f, 200.0f);
    Frame(page);
    EXPECT_NEAR(std::hypot(point.x, point.y), 1.0f, 1e-5f);
    EXPECT_GT(point.x, 0.0f);
    EXPECT_GT(point.y, 0.0f);
    Release();
    Frame(page);
}

TEST_F(WidgetTest, XYPadAreaModesClampTheirAxes) {
    struct Case {
        int mode;
        UiPoint expected;  // after a drag of (+200, -200) pixels from the centre, range 2
    };
    // 200 pixels are 200 x 2 / 40 = 10 units across and 200 x 2 / 12 = 33.3 units down.
    const Case cases[] = {
        {kPadAreaClampX, {2.0f, -200.0f * 2.0f / 12.0f}},
        {kPadAreaClampY, {10.0f, -2.0f}},
        {kPadAreaClamp, {2.0f, -2.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        UiPoint point{0.0f, 0.0f};
        auto page = [&] { point = ui->XYPad(1, kBox, point, 4.0f, 2.0f, c.mode); };
        MoveTo(kInside.x + 30.0f, kInside.y + 5.0f);  // anywhere on the area
        Press();
        Frame(page);
        MoveBy(200.0f, -200.0f);
        Frame(page);
        Release();
        Frame(page);
        EXPECT_NEAR(point.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(point.y, c.expected.y, 1e-3f);
    }
}

//-----------------------------------------------------------------------------
// ScrollBar
//-----------------------------------------------------------------------------

TEST_F(WidgetTest, ScrollBarKeepsItsValueInsideTheWindowRange) {
    constexpr UiRect kBar{300.0f, 120.0f, 6.0f, 100.0f};
    float value = 0.0f;
    auto page = [&] { value = ui->ScrollBar(1, kBar, 0.0f, 100.0f, value, 10.0f, kBar, 1.0f); };
    Frame(page);
    EXPECT_EQ(value, 10.0f);
    value = 100.0f;
    Frame(page);
    EXPECT_EQ(value, 90.0f);

    // The thumb (half height 20) sits at the top; drag it far down, then far up.
    MoveTo(300.0f, 200.0f);
    Press();
    Frame(page);
    for (float dy : {-50.0f, -500.0f, 300.0f, 500.0f}) {
        MoveBy(0.0f, dy);
        Frame(page);
        EXPECT_GE(value, 10.0f);
        EXPECT_LE(value, 90.0f);
    }
    EXPECT_EQ(value, 90.0f);
    Release();
    Frame(page);
}

TEST_F(WidgetTest, ScrollBarWheelMovesByItsStepAndIsConsumed) {
    constexpr UiRect kBar{300.0f, 120.0f, 6.0f, 100.0f};
    constexpr UiRect kList{150.0f, 120.0f, 140.0f, 100.0f};
    float value = 50.0f;
    MoveTo(100.0f, 100.0f);  // over the list, not the bar
    Wheel(-1);
    Frame([&] {
        value = ui->ScrollBar(1, kBar, 0.0f, 100.0f, value, 10.0f, kList, 3.0f);
        EXPECT_EQ(ui->wheelY, 0.0f);
    });
    EXPECT_NEAR(value, 47.0f, 1e-4f);
}

struct ThumbCase {
    float count;          // rows of the list
    float leastHalf;      // the least thumb half height asked for, pixels
    bool grabbed;         // a press 8 pixels below the bar's top takes the thumb (else it pages)
};

class ScrollBarThumb : public UiHarness, public ::testing::WithParamInterface<ThumbCase> {};

// A list of a few rows keeps its proportional thumb; a list of 20,000 rows keeps a thumb of the
// least height it asks for (without one the thumb is a twentieth of a pixel, and a press beside
// it pages), and that thumb drags through the whole list: its middle to the list's middle, the
// bottom of the bar to the last row.
TEST_P(ScrollBarThumb, KeepsItsLeastHeightAndDragsThroughTheList) {
    const ThumbCase& c = GetParam();
    constexpr UiRect kBar{300.0f, 120.0f, 6.0f, 100.0f};
    constexpr float kHalf = 4.5f;
    float value = c.count;  // the top
    auto page = [&] { value = ui->ScrollBar(1, kBar, 0.0f, c.count, value, kHalf, kBar, 1.0f, c.leastHalf); };
    Frame(page);
    ASSERT_EQ(value, c.count - kHalf);
    const float thumbHalf = std::fmax(2.0f * kHalf * kBar.hh / c.count, c.leastHalf);

    MoveTo(kBar.cx, kBar.cy + kBar.hh - 8.0f);
    Press();
    Frame(page);
    if (!c.grabbed) {
        EXPECT_EQ(value, c.count - 3.0f * kHalf) << "paged down by the window";
    } else {
        EXPECT_EQ(value, c.count - kHalf);
        MoveBy(0.0f, -(kBar.hh - thumbHalf));  // the thumb's centre to the bar's
        Frame(page);
        EXPECT_NEAR(value, 0.5f * c.count, 1e-3f * c.count);
        MoveBy(0.0f, -500.0f);
        Frame(page);
        EXPECT_EQ(value, kHalf);
    }
    Release();
    Frame(page);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScrollBarThumb,
                         ::testing::Values(ThumbCase{100.0f, 5.0f, true},      // its own half, 9, is longer
                                           ThumbCase{20000.0f, 0.0f, false},   // 0.045 pixels
                                           ThumbCase{20000.0f, 10.0f, true}));

struct PageCase {
    float pressY;         // on the bar, pixels
    float value;          // after the press
};

class ScrollBarPage : public UiHarness, public ::testing::WithParamInterface<PageCase> {};

// The thumb of 100 rows with a window of 20 stands at 50 (y 100..140 of the bar 20..220): a press
// above it pages up by the window, below it down; a press on the thumb pages nowhere, and moving
// after a page drags nothing.
TEST_P(ScrollBarPage, PressBesideTheThumbPagesByTheWindow) {
    const PageCase& c = GetParam();
    constexpr UiRect kBar{300.0f, 120.0f, 6.0f, 100.0f};
    float value = 50.0f;
    auto page = [&] { value = ui->ScrollBar(1, kBar, 0.0f, 100.0f, value, 10.0f, kBar, 1.0f, 0.0f); };
    MoveTo(kBar.cx, c.pressY);
    Frame(page);
    Press();
    Frame(page);
    EXPECT_EQ(value, c.value);
    MoveBy(0.0f, 30.0f);
    Frame(page);
    if (c.value != 50.0f) {
        EXPECT_EQ(value, c.value) << "a page press does not drag";
    }
    Release();
    Frame(page);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScrollBarPage,
                         ::testing::Values(PageCase{200.0f, 70.0f}, PageCase{215.0f, 70.0f}, PageCase{40.0f, 30.0f},
                                           PageCase{120.0f, 50.0f}));

//-----------------------------------------------------------------------------
// TextField editing
//-----------------------------------------------------------------------------

class TextFieldTest : public UiHarness {
protected:
    static constexpr UiRect kField{160.0f, 120.0f, 120.0f, 40.0f};
    // Clicks into the field so it takes the keyboard.
    void Focus() {
        MoveTo(kField.cx, kField.cy);
        Press();
        Step();
        Release();
        Step();
    }
    bool Step() {
        bool changed = false;
        Frame([&] { changed = ui->TextField(1, kField, buffer, 12.0f, kAlignLeft, caret, maxLength); });
        return changed;
    }
    void SetText(const char* text) {
        std::snprintf(buffer, sizeof buffer, "%s", text);
        caret = static_cast<int>(std::strlen(buffer));
    }
    char buffer[600] = {};
    int caret = 0;
    int maxLength = 27;
};

TEST_F(TextFieldTest, AFullFieldRefusesFurtherCharacters) {
    SetText("abcdefghijklmnopqrstuvwxyz0");  // 27 of 27
    Focus();
    caret = 27;
    EXPECT_TRUE(Type('x'));
    EXPECT_FALSE(Step());
    EXPECT_STREQ(buffer, "abcdefghijklmnopqrstuvwxyz0");
}

TEST_F(TextFieldTest, ACharacterAbove255IsInsertedAsAReferenceOnlyWhenItFits) {
    SetText("abcdefghijklmnopqrst");  // 20: 7 more fit
    Focus();
    caret = 20;
    Type(0x20AC);
    EXPECT_TRUE(Step());
    EXPECT_STREQ(buffer, "abcdefghijklmnopqrst&#8364;");
    EXPECT_EQ(caret, 27);

    SetText("abcdefghijklmnopqrstu");  // 21: 7 more do not fit
    Type(0x20AC);
    EXPECT_FALSE(Step());
    EXPECT_STREQ(buffer, "abcdefghijklmnopqrstu");
}

TEST_F(TextFieldTest, EditingKeys) {
    maxLength = 100;
    SetText("abc");
    Focus();
    caret = 3;
    struct Step {
        bool character;
        int value;
        const char* text;
        int caret;
    };
    const Step steps[] = {
        {true, 'd', "abcd", 4},    {true, 8, "abc", 3},        {false, kKeyLeft, "abc", 2},
        {false, kKeyDelete, "ab", 2}, {false, kKeyRight, "ab", 2}, {false, kKeyHome, "ab", 0},
        {true, 'X', "Xab", 1},     {false, kKeyEnd, "Xab", 3}, {true, 13, "Xab", 3},
        {true, 9, "Xab", 3},       {true, 0xE9, "Xab\xE9", 4}, {false, kKeyLeft, "Xab\xE9", 3},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.value);
        if (s.character) Type(static_cast<std::uint16_t>(s.value));
        else PressKey(s.value);
        this->Step();
        EXPECT_STREQ(buffer, s.text);
        EXPECT_EQ(caret, s.caret);
    }
}

TEST_F(TextFieldTest, ControlVPastesTheClipboardAsCharacters) {
    maxLength = 100;
    SetText("a");
    Focus();
    caret = 1;
    ui->clipboard = u"b\u20ACc";
    Type(22);
    EXPECT_TRUE(Step());
    EXPECT_STREQ(buffer, "ab&#8364;c");
    EXPECT_EQ(caret, 10);
}

// On X11 the clipboard's text arrives after Control+V, when keys typed after it may already be
// queued: the text still goes in where Control+V was typed.
TEST_F(TextFieldTest, KeysTypedAfterControlVFollowThePastedText) {
    maxLength = 100;
    SetText("a");
    Focus();
    caret = 1;
    ui->clipboard = u"bc";
    Type(22);
    Type('d');
    Type('e');
    EXPECT_TRUE(Step());
    EXPECT_STREQ(buffer, "abcde");
    EXPECT_EQ(caret, 5);
}

TEST_F(TextFieldTest, ControlCCopiesTheWholeTextAndLeavesItAsItIs) {
    maxLength = 100;
    SetText("Hall B");
    Focus();
    caret = 2;
    Type(3);
    EXPECT_FALSE(Step());
    EXPECT_STREQ(buffer, "Hall B");
    EXPECT_EQ(caret, 2);
    EXPECT_EQ(ui->clipboard, u"Hall B");
}

#ifndef _WIN32
// Through the platform's clipboard (the offscreen layer keeps one in the process): a character
// reference goes out as its character and comes back as the same reference.
TEST_F(TextFieldTest, CopyThenPasteThroughThePlatformClipboardGivesTheSameText) {
    ui->platformClipboard = true;
    maxLength = 100;
    SetText("Caf\xE9 &#8364;5");
    Focus();
    Type(3);
    Step();
    ClipboardText* held = ReadClipboardText(true);
    ASSERT_NE(held, nullptr);
    const auto* units = static_cast<const char16_t*>(ClipboardData(held));
    EXPECT_EQ(std::u16string(units), u"Caf\u00E9 \u20AC5");
    ReleaseClipboardText(held);
    EXPECT_EQ(OpenClipboardHandles(), 0);

    SetText("");
    Type(22);
    EXPECT_TRUE(Step());
    EXPECT_STREQ(buffer, "Caf\xE9 &#8364;5");
}
#endif

TEST_F(TextFieldTest, OnlyTheFieldWithTheKeyboardTakesKeys) {
    maxLength = 100;
    SetText("a");
    EXPECT_FALSE(Type('b')) << "no field has the keyboard yet";
    Focus();
    EXPECT_EQ(ui->keyFocusId, 1);
    EXPECT_EQ(root.keyboardWanted, 1);
    MoveTo(10.0f, 10.0f);  // a press elsewhere takes the keyboard away
    Press();
    Step();
    Release();
    Step();
    EXPECT_EQ(ui->keyFocusId, 0);
    EXPECT_EQ(root.keyboardWanted, 0);
    EXPECT_FALSE(Type('b'));
    EXPECT_STREQ(buffer, "a");
}

}  // namespace
}  // namespace nevik::test
