// The editor shell: settings read with clamping, the size that follows from them, the page icons,
// the frame's transaction against the instance's state, undo and redo with the page on which a
// change was made, and the histories reseeded by a chunk load.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "support/editor/editor_harness.h"

namespace nevik::test {
namespace {

// ---- Settings --------------------------------------------------------------------------------

struct SettingCase {
    const char* key;
    const char* text;
    float scale;        // expected displayScale
    std::int32_t page;  // expected page at opening
    std::int32_t style; // expected fontStyle
};

class EditorSettings : public EditorHarness, public ::testing::WithParamInterface<SettingCase> {
protected:
    void SetUp() override {}  // the editor is made once the setting is written
};

TEST_P(EditorSettings, AreClampedAndGiveTheSize) {
    const SettingCase& c = GetParam();
    settingsFolder.Write(c.key, c.text);
    MakeEditor();
    EXPECT_FLOAT_EQ(editor->displayScale, c.scale);
    EXPECT_EQ(editor->pageState.page, c.page);
    EXPECT_EQ(editor->fontStyle, c.style);
    EXPECT_FLOAT_EQ(editor->unit, 20.0f * c.scale);
    EXPECT_FLOAT_EQ(editor->width, 32.0f * 20.0f * c.scale);
    EXPECT_FLOAT_EQ(editor->height, 16.0f * 20.0f * c.scale);
    EXPECT_EQ(editor->settingsDirty, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditorSettings,
    ::testing::Values(SettingCase{kSettingStartPage, "7", 1.0f, kPageLibrary, 2},
                      SettingCase{kSettingStartPage, "-3", 1.0f, kPageSummary, 2},
                      SettingCase{kSettingStartPage, "1", 1.0f, kPageEditor, 2},
                      SettingCase{kSettingDisplayScale, "0", 0.2f, kPageSummary, 2},   // 128 x 64
                      SettingCase{kSettingDisplayScale, "9", 5.0f, kPageSummary, 2},   // 3200 x 1600
                      SettingCase{kSettingDisplayScale, "1.2", 1.2f, kPageSummary, 2},
                      SettingCase{kSettingDisplayScale, "big", 0.2f, kPageSummary, 2}, // no number: 0
                      SettingCase{kSettingDisplayScale, "nan", 0.2f, kPageSummary, 2},
                      SettingCase{kSettingFontStyle, "0", 1.0f, kPageSummary, 1},
                      SettingCase{kSettingFontStyle, "7", 1.0f, kPageSummary, 2}));

// Without a stored scale the editor takes the offered size nearest to the screen's resolution
// over 96 dots per inch; an unknown resolution (0, or garbage) gives "normal".
TEST(DisplayScaleDefault, IsTheOfferedSizeNearestToTheScreensResolution) {
    const struct {
        float dotsPerInch;
        float scale;
    } cases[] = {
        {0.0f, 1.0f},   {-96.0f, 1.0f}, {std::nanf(""), 1.0f}, {std::numeric_limits<float>::infinity(), 1.0f},  // unknown
        {96.0f, 1.0f},  {90.0f, 1.0f},  {105.0f, 1.0f},  // around the desktops' 96
        {72.0f, 0.8f},  {86.0f, 0.8f},  {30.0f, 0.8f},   // below 86.4: small
        {106.0f, 1.2f}, {120.0f, 1.2f}, {144.0f, 1.2f}, {192.0f, 1.2f},  // from 105.6: large, the largest
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(DefaultDisplayScale(c.dotsPerInch), c.scale) << c.dotsPerInch;
}

// The scale at which the editor's 32 x 16 units fill a window: the smaller of the two ratios,
// within the setting's range.
TEST(DisplayScaleFit, FillsTheWindowAsFarAsTheEditorsShapeAllows) {
    const struct {
        float width, height;
        float scale;
    } cases[] = {
        {640.0f, 320.0f, 1.0f},    {720.0f, 360.0f, 1.125f}, {800.0f, 360.0f, 1.125f}, {640.0f, 400.0f, 1.0f},
        {1280.0f, 640.0f, 2.0f},   {100.0f, 50.0f, 0.2f},    {20.0f, 20.0f, 0.2f},     {0.0f, 0.0f, 0.2f},
        {9000.0f, 4000.0f, 5.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(FitDisplayScale(c.width, c.height), c.scale) << c.width << " x " << c.height;
}

// The host gives its window another size (window command 1, as the X11 window posts it): the editor
// scales to fit and the window takes the editor's own size at that scale, so the editor fills it
// from the top left with no band; the scale is the editor's until something else changes it.
TEST_F(EditorHarness, AnotherWindowSizeScalesTheEditorToFitAndTheWindowTakesItsSize) {
    const struct {
        unsigned width, height;
        float scale;
        float editorWidth, editorHeight;
    } cases[] = {
        {800, 360, 1.125f, 720.0f, 360.0f},  // wider than the editor's shape: as high as the window
        {640, 400, 1.0f, 640.0f, 320.0f},    // higher: as wide, and the band goes with the height
        {1280, 640, 2.0f, 1280.0f, 640.0f},
        {640, 320, 1.0f, 640.0f, 320.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        ASSERT_TRUE(root->PostResize(c.width, c.height));
        root->RunCommands();
        EXPECT_EQ(root->QueuedCommandWords(), 0);
        EXPECT_FLOAT_EQ(editor->displayScale, c.scale);
        EXPECT_FLOAT_EQ(editor->unit, 20.0f * c.scale);
        EXPECT_FLOAT_EQ(editor->textScale, c.scale);
        EXPECT_FLOAT_EQ(editor->width, c.editorWidth);
        EXPECT_FLOAT_EQ(editor->height, c.editorHeight);
        EXPECT_FLOAT_EQ(root->width, c.editorWidth);
        EXPECT_FLOAT_EQ(root->height, c.editorHeight);
        EXPECT_EQ(root->rect.right, static_cast<std::int16_t>(c.editorWidth));
        EXPECT_EQ(root->rect.bottom, static_cast<std::int16_t>(c.editorHeight));
        EXPECT_EQ(editor->settingsDirty, 0);
        Frame();  // drawn at the new scale
    }
}

TEST_F(EditorHarness, SavedSettingsAreReadByTheNextEditor) {
    editor->displayScale = 1.2f;
    editor->fontStyle = kFontStyleSerif;
    editor->startPage = 2;
    editor->settingsDirty = 1;
    editor->SaveSettings();
    EXPECT_EQ(editor->settingsDirty, 0);
    MakeEditor();
    EXPECT_FLOAT_EQ(editor->displayScale, 1.2f);
    EXPECT_EQ(editor->fontStyle, kFontStyleSerif);
    EXPECT_EQ(editor->pageState.page, kPageLibrary);
    EXPECT_FLOAT_EQ(editor->fontLodBias, -0.25f);
}

// ---- Resources -------------------------------------------------------------------------------

TEST_F(EditorHarness, LoadsTheSevenFacesAndBothPictures) {
    for (int i = 0; i < kEditorFonts; ++i) EXPECT_TRUE(editor->fonts[i].IsLoaded()) << "font " << i;
    EXPECT_NE(editor->logoTexture.id, 0u);
    EXPECT_NE(editor->metalTexture.id, 0u);
    EXPECT_FLOAT_EQ(editor->fonts[kFontRegular].AdvanceScale(), kSansAdvanceScale);
    EXPECT_FLOAT_EQ(editor->fonts[kFontBold].AdvanceScale(), 1.0f);
    editor->OnGlDestroy(1);
    EXPECT_FALSE(editor->fonts[kFontRegular].IsLoaded());
    EXPECT_EQ(editor->logoTexture.id, 0u);
    // A rebuild in the serif style: no advance scale on the serif faces.
    editor->fontStyle = kFontStyleSerif;
    editor->OnGlCreate(1);
    EXPECT_TRUE(editor->fonts[kFontRegular].IsLoaded());
    EXPECT_FLOAT_EQ(editor->fonts[kFontRegular].AdvanceScale(), 1.0f);
}

// ---- Page icons ------------------------------------------------------------------------------

TEST_F(EditorHarness, PageIconsSwitchPagesAndTheOpenOneCloses) {
    const float iconX = 32.0f - 1.5f;
    struct Step {
        float iconY;
        std::int32_t page;
    };
    const Step steps[] = {{10.5f, kPageEditor}, {8.5f, kPageLibrary}, {6.5f, kPageCalculator},
                          {4.5f, kPageInformation}, {2.5f, kPageSettings}, {2.5f, kPageSummary}};
    Frame();
    for (const Step& s : steps) {
        Click(Unit(iconX, s.iconY));
        EXPECT_EQ(editor->pageState.page, s.page) << "icon at " << s.iconY;
    }
    // The editor tabs: a tab button selects its tab.
    Click(Unit(iconX, 10.5f));
    Click(Unit(1.5f, 4.5f));
    EXPECT_EQ(editor->pageState.editorTab, kTabFilter);
    // Page changes are not program changes: nothing was written back, no snapshot taken.
    EXPECT_EQ(editor->CurrentHistory().Count(), 1);
}

// ---- Transaction -----------------------------------------------------------------------------

TEST_F(EditorHarness, UndoAndRedoAreDisabledAfterOpening) {
    Frame();
    EXPECT_FALSE(editor->CurrentHistory().CanUndo());
    EXPECT_FALSE(editor->CurrentHistory().CanRedo());
    for (const ProgramHistory& h : editor->histories) EXPECT_EQ(h.Count(), 1);
}

TEST_F(EditorHarness, NoFrameWithoutAGeneration) {
    instance.editGeneration = 0;
    Frame();
    EXPECT_EQ(instance.editGeneration, 0u);  // skipped before the write-back
}

TEST_F(EditorHarness, ChunkLoadWhileOpenReseedsEveryHistory) {
    // Three snapshots on slot 0 by hand, as settled edits leave them.
    ProgramRecord edited = Current();
    for (int i = 0; i < 3; ++i) {
        edited.dryLevel = static_cast<float>(i);
        editor->CurrentHistory().Append(edited, editor->pageState);
    }
    ASSERT_EQ(editor->CurrentHistory().Count(), 4);
    editor->OnCommand(kCommandRefresh);
    for (const ProgramHistory& h : editor->histories) {
        EXPECT_EQ(h.Count(), 1);
        EXPECT_EQ(h.Position(), 0);
        EXPECT_FALSE(h.Modified());
    }
    EXPECT_EQ(std::memcmp(&editor->histories[0].At(0)->record, &Current(), sizeof(ProgramRecord)), 0);
}

}  // namespace
}  // namespace nevik::test
