// The calculator, information and settings pages, driven by clicks on their keys and buttons:
// key sequences of the calculator with the value and the text the display shows; the host's and
// the system's rows of the information page; the settings rows, SAVE, and the window commands a
// new display size or font style posts.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/editor/editor_harness.h"
#include "editor/editor_pages.h"
#include "neviklib/gl-api.h"
#include "neviklib/gl-context.h"

namespace nevik::test {
namespace {

// The page icons at the right of the page area (units).
constexpr float kIconX = 30.5f;
constexpr float kCalculatorIconY = 6.5f;
constexpr float kInformationIconY = 4.5f;
constexpr float kSettingsIconY = 2.5f;

// Opens a page with its icon, as the user does.
class PageOpener : public EditorHarness {
protected:
    void OpenByIcon(float iconY, std::int32_t page) {
        Frame();
        Click(Unit(kIconX, iconY));
        ASSERT_EQ(editor->pageState.page, page);
    }
};

// ---- Calculator ------------------------------------------------------------------------------

// A key of the calculator by its name in a sequence, and its centre in page-area units.
struct KeyPlace {
    const char* name;
    float x, y;
};
constexpr KeyPlace kKeyPlaces[] = {
    // digit pad, group at (16.5, 2.5)
    {"7", 17.25f, 7.5f}, {"8", 18.75f, 7.5f}, {"9", 20.25f, 7.5f},
    {"4", 17.25f, 6.0f}, {"5", 18.75f, 6.0f}, {"6", 20.25f, 6.0f},
    {"1", 17.25f, 4.5f}, {"2", 18.75f, 4.5f}, {"3", 20.25f, 4.5f},
    {"0", 17.25f, 3.0f}, {".", 18.75f, 3.0f}, {"+/-", 20.25f, 3.0f},
    {"<<", 21.75f, 7.5f}, {"pi", 21.75f, 4.5f}, {"E", 21.75f, 3.0f},
    // operators, group at (22.5, 2.5)
    {"+", 23.25f, 4.5f}, {"-", 24.75f, 4.5f}, {"*", 23.25f, 6.0f}, {"/", 24.75f, 6.0f},
    {"^", 23.25f, 7.5f}, {"C", 24.75f, 7.5f}, {"=", 24.0f, 3.0f}, {"sqrt", 21.75f, 6.0f},
    // conversions, group at (12, 2.5)
    {"INV", 13.5f, 7.5f}, {"dB", 13.5f, 6.0f}, {"ft", 13.5f, 4.5f}, {"BPM", 13.5f, 3.0f},
};

class CalculatorPage : public PageOpener {
protected:
    void SetUp() override {
        EditorHarness::SetUp();
        OpenByIcon(kCalculatorIconY, kPageCalculator);
    }
    // Clicks the keys of a sequence: names separated by spaces; a run of digits is one key each.
    void Keys(const char* sequence) {
        std::istringstream words(sequence);
        std::string word;
        while (words >> word) {
            const bool number = word.find_first_not_of("0123456789") == std::string::npos;
            if (number) {
                for (char digit : word) ClickKey(std::string(1, digit));
            } else {
                ClickKey(word);
            }
        }
    }
    void ClickKey(const std::string& name) {
        for (const KeyPlace& k : kKeyPlaces) {
            if (name == k.name) {
                Click(Unit(k.x, k.y));
                return;
            }
        }
        ADD_FAILURE() << "no key " << name;
    }
    std::string Display() const {
        char text[kCalculatorTextSize];
        editor->calculator.Format(text, sizeof text);
        return text;
    }
};

struct KeyCase {
    const char* keys;
    double x;              // calculator.x afterwards
    const char* display;   // the display text afterwards
};

class CalculatorKeys : public CalculatorPage, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(CalculatorKeys, GiveTheValueAndTheDisplay) {
    const KeyCase& c = GetParam();
    Keys(c.keys);
    if (std::isinf(c.x)) EXPECT_TRUE(std::isinf(editor->calculator.x)) << editor->calculator.x;
    else EXPECT_NEAR(editor->calculator.x, c.x, std::fabs(c.x) * 1e-9) << c.keys;
    EXPECT_EQ(Display(), c.display) << c.keys;
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, CalculatorKeys,
    ::testing::Values(KeyCase{"2 + 3 * 4 =", 20.0, "20"},  // left to right, no precedence
                      KeyCase{"2 ^ 10 =", 1024.0, "1024"},
                      KeyCase{"9 sqrt", 3.0, "3"},
                      KeyCase{"1 / 0 =", std::numeric_limits<double>::infinity(), "inf"},
                      KeyCase{"1 E 5 =", 1e5, "100000"},
                      KeyCase{"1 E 12 =", 1e12, "1e+12"},
                      KeyCase{"INV 20 dB", 26.020599913279625, "26.020599913"},
                      KeyCase{"6 dB", 1.9952623149688795, "1.995262315"},
                      KeyCase{"120 BPM", 0.5, "0.5"},
                      KeyCase{"120 BPM BPM", 120.0, "120"},
                      KeyCase{"10 INV ft", 32.808398950131235, "32.80839895"},
                      KeyCase{"7 - 9 +/- =", 16.0, "16"},
                      KeyCase{"5 = . 2 5 + 1 =", 1.25, "1.25"},  // "." after a result starts "0."
                      KeyCase{"1 2 3 << 4 C", 0.0, "0"}));

TEST_F(CalculatorPage, InvLightsAndStaysAfterAConversion) {
    Keys("INV 20 dB");
    EXPECT_EQ(editor->calculator.inverse, 1);
    Keys("INV");
    EXPECT_EQ(editor->calculator.inverse, 0);
}

// ---- Information -----------------------------------------------------------------------------

class InformationPage : public PageOpener {
protected:
    void SetUp() override {
        EditorHarness::SetUp();
        OpenByIcon(kInformationIconY, kPageInformation);
    }
    // The rows of a sub-page as captions and values.
    std::vector<std::pair<std::string, std::string>> Rows(std::int32_t selection) const {
        InfoRow rows[kInfoRowsMax];
        const int count = InfoRows(*editor, selection, rows);
        std::vector<std::pair<std::string, std::string>> out;
        for (int i = 0; i < count; ++i) out.emplace_back(rows[i].caption, rows[i].value);
        return out;
    }
};

TEST_F(InformationPage, ButtonsChooseTheSubPage) {
    EXPECT_EQ(editor->info.selection, kInfoPlugin);
    Click(Unit(7.5f, 11.0f));
    EXPECT_EQ(editor->info.selection, kInfoHost);
    Click(Unit(10.5f, 11.0f));
    EXPECT_EQ(editor->info.selection, kInfoSystem);
    Click(Unit(4.5f, 11.0f));
    EXPECT_EQ(editor->info.selection, kInfoPlugin);
}

TEST_F(InformationPage, HostRowsShowWhatTheHostSaid) {
    using Rows = std::vector<std::pair<std::string, std::string>>;
    EXPECT_TRUE(this->Rows(kInfoPlugin).empty());  // the plug-in's lines are no rows
    const Rows expected = {{"Product", "Test Host"},    {"Version", "1.2.34"},
                           {"Vendor", "Test Vendor"},   {"VST Version", "2.4"},
                           {"Sample Rate", "48000 Hz"}, {"Tempo", "120.0 BPM"}};
    EXPECT_EQ(this->Rows(kInfoHost), expected);
    // A host field that fills its 64 bytes without a terminator is cut there.
    std::memset(instance.hostProduct, 'x', sizeof instance.hostProduct);
    instance.hostVstVersion = 2;
    instance.hostVendorVersion = 12345;
    const Rows filled = this->Rows(kInfoHost);
    EXPECT_EQ(filled[0].second, std::string(64, 'x'));
    EXPECT_EQ(filled[1].second, "12.3.45");
    EXPECT_EQ(filled[3].second, "2.0");
}

TEST_F(InformationPage, SystemRowsShowZerosBeforeAMeasurementWindow) {
    Click(Unit(10.5f, 11.0f));
    const auto rows = Rows(kInfoSystem);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0], std::make_pair(std::string("Core Load"), std::string("0.00 %")));
    EXPECT_EQ(rows[1], std::make_pair(std::string("Peak Performance"), std::string("0.00 Gflop/s")));
    EXPECT_EQ(rows[2], std::make_pair(std::string("Average Performance"), std::string("0.0 Mflop/s")));
    EXPECT_EQ(rows[3], std::make_pair(std::string("Measured Sample Rate"), std::string("0 Hz")));
    // No window context in the harness: the strings of the context that draws the frame.
    EXPECT_EQ(rows[4].first, "OpenGL Renderer");
    EXPECT_EQ(rows[4].second, reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    EXPECT_EQ(rows[6].second, reinterpret_cast<const char*>(glGetString(GL_VERSION)));
}

// ---- Settings --------------------------------------------------------------------------------

// Settings rows and SAVE, in page-area units.
constexpr UiPoint kSmall{10.5f, 7.5f}, kNormal{13.5f, 7.5f}, kLarge{16.5f, 7.5f};
constexpr UiPoint kSerif{10.5f, 6.0f}, kSans{13.5f, 6.0f};
constexpr UiPoint kStartSummary{10.5f, 4.5f}, kStartLibrary{16.5f, 4.5f};
constexpr UiPoint kMixLockOff{10.5f, 3.0f}, kMixLockOn{13.5f, 3.0f};
constexpr UiPoint kSave{32.0f - 4.5f, 11.0f};

class SettingsPage : public PageOpener {
protected:
    void SetUp() override {
        EditorHarness::SetUp();
        OpenByIcon(kSettingsIconY, kPageSettings);
    }
    void ClickAt(UiPoint units) { Click(Unit(units.x, units.y)); }
    // The words queued in the window's ring, oldest first.
    std::vector<std::uint32_t> Queued() const {
        std::vector<std::uint32_t> words;
        for (int i = 0, read = root->readIndex.load(); i < root->QueuedCommandWords(); ++i)
            words.push_back(root->commands[(read + i) % kCommandRingWords]);
        return words;
    }
};

// Each row marks the settings changed, even when the click chooses the value already set.
class SettingsRowClick : public SettingsPage, public ::testing::WithParamInterface<UiPoint> {};

TEST_P(SettingsRowClick, EnablesSave) {
    EXPECT_EQ(editor->settingsDirty, 0);
    ClickAt(GetParam());
    EXPECT_EQ(editor->settingsDirty, 1);
    EXPECT_FLOAT_EQ(editor->displayScale, 1.0f);  // every case reselects the value set
    EXPECT_EQ(editor->fontStyle, kFontStyleSans);
    EXPECT_EQ(editor->startPage, 0);
    EXPECT_EQ(editor->keepMix, 0);
    ClickAt(kSave);
    EXPECT_EQ(editor->settingsDirty, 0);
}

INSTANTIATE_TEST_SUITE_P(Reselect, SettingsRowClick, ::testing::Values(kNormal, kSans, kStartSummary, kMixLockOff));

TEST_F(SettingsPage, SaveIsDisabledUntilSomethingChanged) {
    editor->startPage = 2;  // changed behind the page's back: SAVE does not know
    ClickAt(kSave);
    MakeEditor();
    EXPECT_EQ(editor->pageState.page, kPageSummary);
}

TEST_F(SettingsPage, LargeResizesTheEditorAndAsksTheWindow) {
    ASSERT_FLOAT_EQ(editor->width, 640.0f);
    ClickAt(kLarge);
    EXPECT_FLOAT_EQ(editor->displayScale, 1.2f);
    EXPECT_FLOAT_EQ(editor->unit, 24.0f);
    EXPECT_FLOAT_EQ(editor->metrics.editorWidth, 768.0f);
    EXPECT_FLOAT_EQ(editor->metrics.editorHeight, 384.0f);
    EXPECT_EQ(Queued(), (std::vector<std::uint32_t>{kCommandRebuildGl, 768, 384}));
    // The window's tick runs it: window and editor take the new size.
    root->RunCommands();
    EXPECT_EQ(root->QueuedCommandWords(), 0);
    EXPECT_FLOAT_EQ(root->width, 768.0f);
    EXPECT_FLOAT_EQ(editor->width, 768.0f);
    EXPECT_FLOAT_EQ(editor->height, 384.0f);
    // The page is laid out in the new unit: "normal" is where it belongs at 24 pixels.
    ClickAt(kNormal);
    EXPECT_FLOAT_EQ(editor->displayScale, 1.0f);
    EXPECT_EQ(Queued(), (std::vector<std::uint32_t>{kCommandRebuildGl, 640, 320}));
}

TEST_F(SettingsPage, AFullRingTakesNoRebuild) {
    for (int i = 0; i < 61; ++i) ASSERT_TRUE(root->PostRefresh());
    ClickAt(kSmall);
    EXPECT_FLOAT_EQ(editor->displayScale, 0.8f);
    EXPECT_FLOAT_EQ(editor->metrics.editorWidth, 512.0f);
    EXPECT_EQ(root->QueuedCommandWords(), 61);  // only the metrics changed
}

TEST_F(SettingsPage, SerifReloadsTheSerifFacesWhenTheWindowRebuilds) {
    ASSERT_FLOAT_EQ(editor->fonts[kFontRegular].AdvanceScale(), kSansAdvanceScale);
    // The window gets a context of its own, as an open window has: command 2 rebuilds in it.
    OffscreenSurface surface{640, 320};
    root->context = GlContext::Create("OpenGL", &surface);
    ASSERT_NE(root->context, nullptr);
    ClickAt(kSerif);
    EXPECT_EQ(editor->fontStyle, kFontStyleSerif);
    EXPECT_EQ(Queued(), (std::vector<std::uint32_t>{kCommandRebuildGl, 640, 320}));
    EXPECT_FLOAT_EQ(editor->fonts[kFontRegular].AdvanceScale(), kSansAdvanceScale);  // not yet
    root->RunCommands();
    EXPECT_TRUE(editor->fonts[kFontRegular].IsLoaded());
    EXPECT_FLOAT_EQ(editor->fonts[kFontRegular].AdvanceScale(), 1.0f);
    EXPECT_FLOAT_EQ(editor->fonts[kFontItalic].AdvanceScale(), 1.0f);
    // The fonts now belong to the window's context: free them there before it goes.
    ASSERT_TRUE(root->context->Begin());
    editor->OnGlDestroy(1);
    root->context->End();
    delete root->context;
    root->context = nullptr;
}

TEST_F(SettingsPage, SaveWritesWhatTheNextEditorReads) {
    ClickAt(kLarge);
    root->RunCommands();  // the page is drawn at the new size from here on
    ClickAt(kStartLibrary);
    ClickAt(kSave);
    EXPECT_EQ(editor->settingsDirty, 0);
    MakeEditor();
    EXPECT_FLOAT_EQ(editor->displayScale, 1.2f);
    EXPECT_FLOAT_EQ(editor->width, 768.0f);
    EXPECT_EQ(editor->startPage, 2);
    EXPECT_EQ(editor->pageState.page, kPageLibrary);
}

TEST_F(SettingsPage, UnsavedChangesAreLostWithTheEditor) {
    ClickAt(kStartLibrary);
    EXPECT_EQ(editor->startPage, 2);
    MakeEditor();
    EXPECT_EQ(editor->startPage, 0);
}

// The mix lock holds for the instance's loads as soon as it is switched, and once saved for a
// new editor and for a new instance with no editor at all (which reads the store itself).
TEST_F(SettingsPage, MixLockHoldsAtOnceAndAfterReopening) {
    std::atomic<std::uint8_t>& instanceLock = instance.core.programs.keepMixOnLoad;
    EXPECT_EQ(editor->keepMix, 0) << "off by default";
    ClickAt(kMixLockOn);
    EXPECT_EQ(editor->keepMix, 1);
    EXPECT_EQ(instanceLock.load(), 1) << "before SAVE";
    ClickAt(kSave);
    MakeEditor();
    EXPECT_EQ(editor->keepMix, 1);
    EXPECT_EQ(instanceLock.load(), 1);
    {
        EditorInstance reopened;
        EXPECT_EQ(reopened.core.programs.keepMixOnLoad.load(), 1);
    }
    editor->pageState.page = kPageSettings;
    Frame();
    ClickAt(kMixLockOff);
    EXPECT_EQ(instanceLock.load(), 0);
}

// The switch is on for exactly the text SAVE writes; a store from before the lock, or one
// edited by hand into anything else, reads as off.
TEST(MixLockSetting, IsOnOnlyForTheTextOne) {
    const struct {
        const char* text;  // null: no such key
        bool on;
    } cases[] = {{nullptr, false}, {"1", true}, {"0", false}, {"", false}, {"2", false},
                 {"1.5", false},   {"yes", false}, {"-1", false}, {" 1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(no key)");
        SettingsStore store;
        store.Set(kSettingStartPage, "1");
        if (c.text) store.Set(kSettingKeepMix, c.text);
        EXPECT_EQ(ReadKeepMixSetting(store), c.on);
    }
}

TEST_F(EditorHarness, AStoredScaleOfNoButtonIsUsedAndAButtonReplacesIt) {
    settingsFolder.Write(kSettingDisplayScale, "2.5");
    MakeEditor();
    EXPECT_FLOAT_EQ(editor->unit, 50.0f);
    editor->pageState.page = kPageSettings;
    Frame();
    Click(Unit(16.5f, 7.5f));
    EXPECT_FLOAT_EQ(editor->displayScale, 1.2f);
}

// ---- Pictures --------------------------------------------------------------------------------

// NEVIK_PAGE_PICTURES=folder writes each page at display scales 1 and 1.2 as PNG, to look at.
TEST_F(EditorHarness, PagePictures) {
    const char* folder = std::getenv("NEVIK_PAGE_PICTURES");
    if (folder == nullptr) GTEST_SKIP() << "set NEVIK_PAGE_PICTURES to a folder";
    const struct {
        std::int32_t page, selection;
        const char* name;
    } pages[] = {{kPageCalculator, 1, "calculator"}, {kPageInformation, kInfoPlugin, "info-plugin"},
                 {kPageInformation, kInfoHost, "info-host"},  {kPageInformation, kInfoSystem, "info-system"},
                 {kPageSettings, 1, "settings"}};
    for (const char* scale : {"1", "1.2"}) {
        settingsFolder.Write(kSettingDisplayScale, scale);
        MakeEditor();
        for (const auto& p : pages) {
            editor->pageState.page = p.page;
            editor->info.selection = p.selection;
            editor->calculator.Show(-1234.5678);
            Frame();
            Frame();
            EXPECT_TRUE(gl->SavePng(std::string(folder) + "/" + p.name + "-" + scale + ".png"));
        }
    }
}

}  // namespace
}  // namespace nevik::test
