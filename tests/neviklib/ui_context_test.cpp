// ui_context_test.cpp: UiContext: mouse ownership frame by frame, groups and ids, the wheel, the
// key queue, keyboard focus, clipping, disabled widgets, the palette.

#include <cmath>
#include <cstring>

#include "support/neviklib/ui_harness.h"
#include "neviklib/ui-palette.h"

namespace nevik::test {
namespace {

constexpr UiRect kButton{100.0f, 100.0f, 40.0f, 12.0f};  // 60..140 x 88..112
constexpr float kOffset0[2] = {0.0f, 0.0f};

using UiContextTest = UiHarness;

// Nobody claims a press on empty space, so activeId becomes kPressedOnNothing; a button the
// pointer reaches later becomes hot but cannot take that press or turn its release into a click.
TEST_F(UiContextTest, PressOnEmptySpaceThenDragOverAButtonDoesNotActivateIt) {
    bool clicked = false;
    auto page = [&] { clicked = ui->Button(1, kButton, "OK", 12.0f, 0, kAlignCentre); };

    MoveTo(10.0f, 10.0f);
    Press();
    Frame(page);  // nobody takes the press
    EXPECT_EQ(ui->activeId, UiContext::kPressedOnNothing);
    EXPECT_EQ(root.captured, ui) << "the context keeps the mouse so it sees the release";

    MoveTo(100.0f, 100.0f);
    Frame(page);
    EXPECT_EQ(ui->hotId, 1);
    EXPECT_EQ(ui->activeId, UiContext::kPressedOnNothing);

    Release();
    Frame(page);
    EXPECT_FALSE(clicked);
    EXPECT_EQ(ui->activeId, 0);
    EXPECT_EQ(root.captured, nullptr);
}

// The button keeps activeId while the pointer is off it (hotId 0), and releasing there makes
// Button return false.
TEST_F(UiContextTest, PressDragOffAndReleaseGivesNoClick) {
    bool clicked = false;
    auto page = [&] { clicked = ui->Button(1, kButton, "OK", 12.0f, 0, kAlignCentre); };

    MoveTo(100.0f, 100.0f);
    Press();
    Frame(page);
    EXPECT_EQ(ui->activeId, 1);
    EXPECT_EQ(root.captured, ui);

    MoveTo(200.0f, 200.0f);
    Frame(page);
    EXPECT_EQ(ui->hotId, 0);
    EXPECT_EQ(ui->activeId, 1) << "the button keeps the press while the pointer is off it";

    Release();
    Frame(page);
    EXPECT_FALSE(clicked);
    EXPECT_EQ(ui->activeId, 0);
}

// Inner offset (10, 20) moves the button's centre from (90, 80) to (100, 100), under the pointer.
// Group ids are ORed into the widget's id: 5 | 4096 | 8192 = 12293. The inner PopGroup reports 5
// and the outer 5 + 12288, which is that same 12293. Both report 0 until a press and a release
// have gone through.
TEST_F(UiContextTest, NestedGroupsAddTheirIdsAndReportTheChangedWidget) {
    const float inner[2] = {10.0f, 20.0f};
    int innerResult = -1, outerResult = -1, fullIdSeen = 0;
    auto page = [&] {
        ui->PushGroup(4096, kOffset0);
        ui->PushGroup(8192, inner);
        // The button's rectangle is in the inner group's coordinates.
        ui->Button(5, UiRect{90.0f, 80.0f, 40.0f, 12.0f}, "five", 12.0f, 0, kAlignCentre);
        fullIdSeen = ui->hotId;
        innerResult = ui->PopGroup();
        outerResult = ui->PopGroup();
    };
    MoveTo(100.0f, 100.0f);
    Frame(page);
    EXPECT_EQ(fullIdSeen, 5 | 4096 | 8192);
    EXPECT_EQ(innerResult, 0);
    Press();
    Frame(page);
    Release();
    Frame(page);
    EXPECT_EQ(innerResult, 5);
    EXPECT_EQ(outerResult, 5 + 12288);
}

TEST_F(UiContextTest, PopGroupWithoutAnOpenGroupReturnsZero) {
    Frame([&] { EXPECT_EQ(ui->PopGroup(), 0); });
}

// Seventeen nested groups set skipAll, so the widgets return their defaults: Button gives false
// and Fader gives back its value 0.25. The press finds no owner, and skipAll is cleared again at
// the next frame.
TEST_F(UiContextTest, SeventeenNestedGroupsSkipTheRestOfTheFrame) {
    MoveTo(100.0f, 100.0f);
    Press();
    Frame([&] {
        for (int i = 0; i < 17; ++i) ui->PushGroup(0, kOffset0);
        EXPECT_TRUE(ui->skipAll);
        EXPECT_FALSE(ui->Button(1, kButton, "OK", 12.0f, 0, kAlignCentre));
        EXPECT_EQ(ui->Fader(2, kButton, 0.0f, 1.0f, 0.25f), 0.25f);
        EXPECT_EQ(ui->hotId, 0);
        for (int i = 0; i < 17; ++i) ui->PopGroup();
    });
    EXPECT_EQ(ui->activeId, UiContext::kPressedOnNothing) << "no widget reacted";
    Frame([&] { EXPECT_FALSE(ui->skipAll); });
}

// Offsets add up: (50, 0) + (0, 30) puts kButton's centre at (150, 130), where the pointer is, and
// the hot id carries both group ids.
TEST_F(UiContextTest, GroupOffsetsMoveWidgetsAndAddUp) {
    const float outer[2] = {50.0f, 0.0f};
    const float inner[2] = {0.0f, 30.0f};
    MoveTo(150.0f, 130.0f);
    Frame([&] {
        ui->PushGroup(256, outer);
        ui->PushGroup(4096, inner);
        ui->Button(3, kButton, "moved", 12.0f, 0, kAlignCentre);
        ui->PopGroup();
        ui->PopGroup();
    });
    EXPECT_EQ(ui->hotId, 3 | 256 | 4096);
}

#if GTEST_HAS_DEATH_TEST && !defined(_WIN32)
// Runs only where gtest supports death tests and not on Windows. EndFrame with a group still open
// must stop the program with that assertion text.
TEST_F(UiContextTest, AnUnbalancedGroupAtTheEndOfTheFrameIsFatal) {
    EXPECT_DEATH(
        {
            ui->BeginFrame();
            ui->PushGroup(256, kOffset0);
            ui->EndFrame();
        },
        "m_pActiveGroup == 0");
}
#endif

// The notch comes before a frame in which only a Button, which ignores the wheel, is drawn. The
// frame discards it, so the NumberDrag in the next frame sees no wheel and keeps 0.5.
TEST_F(UiContextTest, AWheelNotchNoWidgetUsedIsDropped) {
    MoveTo(100.0f, 100.0f);
    Wheel(1);
    Frame([&] { ui->Button(1, kButton, "OK", 12.0f, 0, kAlignCentre); });
    EXPECT_EQ(ui->wheelY, 0.0f);
    float value = 0.5f;
    Frame([&] { value = ui->NumberDrag(2, kButton, "%.2f", 12.0f, 0.0f, 1.0f, value, kMapLinear, 0, nullptr); });
    EXPECT_EQ(value, 0.5f) << "the notch of the last frame does not reach this one";
}

// kDisabledId is never hot, and a press on it is recorded as landing on nothing.
TEST_F(UiContextTest, DisabledWidgetsNeverReact) {
    MoveTo(100.0f, 100.0f);
    bool clicked = false;
    auto page = [&] { clicked = ui->Button(UiContext::kDisabledId, kButton, "off", 12.0f, 0, kAlignCentre); };
    Frame(page);
    EXPECT_EQ(ui->hotId, 0);
    Press();
    Frame(page);
    EXPECT_EQ(ui->activeId, UiContext::kPressedOnNothing);
    Release();
    Frame(page);
    EXPECT_FALSE(clicked);
}

// The clip is centre (100, 150) with half sizes 50 x 30, so y runs 120..180 and the pointer at y
// 100 falls outside it. The same rectangle drawn after PopClip becomes hot.
TEST_F(UiContextTest, ClippingHidesWidgetsFromThePointer) {
    MoveTo(100.0f, 100.0f);
    Frame([&] {
        ui->PushClip(UiRect{100.0f, 150.0f, 50.0f, 30.0f});  // 120..180: the pointer is below
        ui->Button(1, kButton, "OK", 12.0f, 0, kAlignCentre);
        ui->PopClip();
        EXPECT_EQ(ui->hotId, 0);
        ui->Button(2, kButton, "OK", 12.0f, 0, kAlignCentre);
        EXPECT_EQ(ui->hotId, 2);
    });
}

// After OnHover(false) no widget is hot, even though the stored position is still inside kButton.
TEST_F(UiContextTest, ThePointerOutsideTheViewIsOverNothing) {
    MoveTo(100.0f, 100.0f);
    ui->OnHover(false);  // as the dispatcher does when the mouse leaves the window
    Frame([&] { ui->Button(1, kButton, "OK", 12.0f, 0, kAlignCentre); });
    EXPECT_EQ(ui->hotId, 0);
}

// Each queued key takes 4 bytes, so the 'a' and the Left arrow make 8.
TEST_F(UiContextTest, KeysAreQueuedOnlyWhileATextFieldHasTheKeyboard) {
    EXPECT_FALSE(Type('a')) << "no text field: the key goes to the host";
    root.keyboardWanted = 1;  // set by a text field during the last frame
    EXPECT_TRUE(Type('a'));
    EXPECT_TRUE(PressKey(kKeyLeft));
    EXPECT_EQ(ui->keyQueue.Queued(), 8u);
}

// kKeyQueueBytes / 4 presses fill the queue exactly, and the next press is refused.
TEST_F(UiContextTest, AFullKeyQueueDropsKeys) {
    root.keyboardWanted = 1;
    for (std::uint32_t i = 0; i < UiContext::kKeyQueueBytes / 4; ++i) ASSERT_TRUE(ui->OnKey(true, 'x'));
    EXPECT_FALSE(ui->OnKey(true, 'y'));
    EXPECT_FALSE(ui->OnKey(false, 'x')) << "releases are never queued";
}

// A press on empty space at (300, 10) clears keyFocusId during the frame. The release frame
// returns activeId to 0 before the second case. OnFocus(false) clears focus at once, with no frame
// needed.
TEST_F(UiContextTest, APressElsewhereOrAFocusLossTakesTheKeyboard) {
    ui->keyFocusId = 7;
    MoveTo(300.0f, 10.0f);
    Press();
    Frame([] {});
    EXPECT_EQ(ui->keyFocusId, 0);
    Release();
    Frame([] {});

    ui->keyFocusId = 7;
    ui->OnFocus(false);
    EXPECT_EQ(ui->keyFocusId, 0);
}

// A right press is tracked in rightActiveId and leaves activeId alone. The capture is checked one
// frame after the release.
TEST_F(UiContextTest, TheRightButtonHasItsOwnOwner) {
    MoveTo(10.0f, 10.0f);
    Press(kButtonRight);
    Frame([] {});
    EXPECT_EQ(ui->rightActiveId, UiContext::kPressedOnNothing);
    EXPECT_EQ(ui->activeId, 0);
    Release(kButtonRight);
    Frame([] {});
    EXPECT_EQ(ui->rightActiveId, 0);
    Frame([] {});
    EXPECT_EQ(root.captured, nullptr);
}

// The fields go in this order: font, background, text, shadow and scale. So 0.3 is the
// background's blue and the final {0, 0, 0, 1} is the shadow.
TEST_F(UiContextTest, TextStyleSetsFontColoursAndScale) {
    const UiTextStyle style{nullptr, {0.1f, 0.2f, 0.3f, 0.4f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, 1.5f};
    ui->SetTextStyle(style);
    EXPECT_EQ(ui->labelBackground.b, 0.3f);
    EXPECT_EQ(ui->labelShadow.a, 1.0f);
    EXPECT_EQ(ui->textScale, 1.5f);
}

// A default context has its four low flag bits set, and its key queue is sized to kKeyQueueBytes.
TEST(UiContextDefaults, LabelColoursComeFromPaletteEntryZeroWithATransparentShadow) {
    UiContext context;
    EXPECT_EQ(context.labelBackground.a, 0.0f);
    EXPECT_EQ(context.labelText.r, WidgetText(0).r);
    EXPECT_EQ(context.labelShadow.a, 0.0f);
    EXPECT_EQ(context.textScale, 1.0f);
    EXPECT_EQ(context.flags & 0xFu, 0xFu);
    EXPECT_EQ(context.keyQueue.Capacity(), UiContext::kKeyQueueBytes);
}

//-----------------------------------------------------------------------------
// Palette
//-----------------------------------------------------------------------------

TEST(UiPalette, FastGammaEncodingStaysWithinTwoTenthsOfAPercentOfThePower) {
    // x steps geometrically by 1.001 from 1e-4 to 4, which is about 10,600 samples. Each sample's
    // error is taken relative to pow(x, 0.4545).
    double worst = 0.0;
    for (double x = 1e-4; x <= 4.0; x *= 1.001) {
        const double exact = std::pow(x, 0.4545);
        const double fast = FastGammaEncode(static_cast<float>(x));
        worst = std::fmax(worst, std::fabs(fast - exact) / exact);
    }
    EXPECT_LT(worst, 0.002);
}

// Zero, negative and NaN inputs all encode to 0, and 1 encodes to about 1.
TEST(UiPalette, EncodingLimits) {
    EXPECT_EQ(FastGammaEncode(0.0f), 0.0f);
    EXPECT_EQ(FastGammaEncode(-1.0f), 0.0f);
    EXPECT_EQ(FastGammaEncode(std::nanf("")), 0.0f);
    EXPECT_NEAR(FastGammaEncode(1.0f), 1.0f, 0.002f);
}

// Palette colour channels go through the 0.4545 power, while alpha is kept as it is. Entry 5's
// alpha stays 0.6, and entries 0 and 6 have fully transparent backgrounds.
TEST(UiPalette, EntriesAreEncodedFromTheirLinearValuesAndKeepAlpha) {
    EXPECT_NEAR(WidgetBackground(1).b, std::pow(0.88, 0.4545), 0.002);
    EXPECT_EQ(WidgetBackground(5).a, 0.6f);
    EXPECT_NEAR(WidgetText(2).g, std::pow(0.02, 0.4545), 0.001);
    EXPECT_NEAR(WidgetText(6).r, std::pow(0.75, 0.4545), 0.002);
    EXPECT_EQ(WidgetBackground(0).a, 0.0f);
    EXPECT_EQ(WidgetBackground(6).a, 0.0f);
}

}  // namespace
}  // namespace nevik::test
