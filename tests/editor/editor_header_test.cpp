// The header strip and the Summary page, driven through the real editor with clicks, drags and
// typing: the time base's unit selector and its conversions at the host tempo, the update
// requests each control raises, freeze and bypass, the frame's transaction as the header's
// controls see it (one snapshot per drag, undo and redo, the page restored by undo, an edit that
// races a host writer), renaming and the modified marker, and the text fields' length limits.
//
// Set NEVIK_EDITOR_PNG_DIR to a folder to have EditorHeaderPictures write the header with the
// Summary page at display scales 1 and 1.2 as PNG files there, for a look.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/editor/editor_harness.h"
#include "editor/time_base.h"

namespace nevik::test {
namespace {

// Control positions in header units (from the bottom-left corner of the view).
constexpr float kTimeBaseX = 19.0f + 1.125f, kTimeBaseY = 1.0f + 1.5f;
constexpr float kUnitX = 19.0f + 3.125f, kUnitY = 1.0f + 1.5f;
constexpr float kHalfLifeX = 19.0f + 2.0f, kHalfLifeY = 1.0f + 0.5f;
constexpr float kDryX = 25.5f + 2.0f, kDryY = 1.0f + 1.5f;
constexpr float kWetX = 25.5f + 2.0f, kWetY = 1.0f + 0.5f;
constexpr float kFreezeX = 25.5f + 5.0f, kFreezeY = 1.0f + 0.5f;
constexpr float kBypassX = 25.5f + 5.0f, kBypassY = 1.0f + 1.5f;

class HeaderTest : public EditorHarness {
protected:
    void SetUp() override {
        EditorHarness::SetUp();
        // A known program: seconds mode, mid-range values, the history seeded with it.
        ProgramRecord& r = instance.bank->currentRecord;
        SetMode(r, kTimeBaseSeconds);
        r.timeBase = 0.01f;
        r.halfLife = 2.0f;
        r.dryLevel = 50.0f;
        r.wetLevel = 50.0f;
        editor->OnCommand(kCommandRefresh);
        Frame();
        ClearRequests();
    }

    static void SetMode(ProgramRecord& r, std::uint32_t mode) {
        r.flags = (r.flags & ~static_cast<std::uint32_t>(kFlagTimeBaseModeMask)) | (mode << kTimeBaseModeShift);
    }
    void ClearRequests() {
        instance.requests.parametersDirty = 0;
        instance.requests.lengthsDirty = 0;
        instance.requests.resetPending = 0;
        instance.requests.modulationDirty = 0;
    }
    // Drags the value box at header units (ux, uy) by `dy` pixels in `steps` frames.
    void DragHeader(float ux, float uy, float dy, int steps = 4) { Drag(HeaderUnit(ux, uy), 0.0f, dy, steps); }

    // The pixels of a rectangle of the view (x0..x1, y0..y1 in pixels, y up), for comparing
    // what two frames drew.
    std::vector<unsigned char> Pixels(int x0, int y0, int x1, int y1) const {
        std::vector<unsigned char> out;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) out.insert(out.end(), gl->Pixel(x, y), gl->Pixel(x, y) + 4);
        return out;
    }
    // The header's program-name panel: {6u, u, 6u, u} in the group at (u, u).
    std::vector<unsigned char> NamePanel() const {
        const int u = static_cast<int>(editor->unit);
        return Pixels(u, u, 13 * u, 3 * u);
    }
};

// ---- Time base: the unit selector ----------------------------------------------------------

struct UnitStepCase {
    const char* what;
    std::uint32_t mode;
    float timeBase;
    std::uint8_t button;  // left: +1, right: -1
    std::uint32_t newMode;
    float newTimeBase;
};

class UnitSelector : public HeaderTest, public ::testing::WithParamInterface<UnitStepCase> {};

TEST_P(UnitSelector, StepsTheModeAndConvertsAtTheHostTempo) {
    const UnitStepCase& c = GetParam();
    ASSERT_FLOAT_EQ(instance.tempo, 120.0f);
    ProgramRecord& r = instance.bank->currentRecord;
    SetMode(r, c.mode);
    r.timeBase = c.timeBase;
    const std::uint32_t otherFlags = r.flags & ~static_cast<std::uint32_t>(kFlagTimeBaseModeMask);
    Frame();
    ClearRequests();

    Click(HeaderUnit(kUnitX, kUnitY), c.button);

    EXPECT_EQ(TimeBaseModeOf(Current()), c.newMode);
    EXPECT_EQ(Current().timeBase, c.newTimeBase);  // exactly
    EXPECT_EQ(Current().flags & ~static_cast<std::uint32_t>(kFlagTimeBaseModeMask), otherFlags);
    EXPECT_EQ(instance.requests.parametersDirty, 1);
    EXPECT_EQ(instance.requests.lengthsDirty, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnitSelector,
    ::testing::Values(
        // At 120 BPM a whole note lasts 2 s.
        UnitStepCase{"quarter note", kTimeBaseSeconds, 0.5f, kButtonRight, kTimeBaseTempo, 4.0f},
        UnitStepCase{"quarter back", kTimeBaseTempo, 4.0f, kButtonLeft, kTimeBaseSeconds, 0.5f},
        UnitStepCase{"longer than a whole", kTimeBaseSeconds, 10.0f, kButtonRight, kTimeBaseTempo, 0.0f},
        UnitStepCase{"shorter than 1/64", kTimeBaseSeconds, 0.001f, kButtonRight, kTimeBaseTempo, 12.0f},
        UnitStepCase{"seconds to hertz", kTimeBaseSeconds, 0.01f, kButtonLeft, kTimeBaseFrequency, 0.01f},
        UnitStepCase{"hertz to seconds", kTimeBaseFrequency, 0.01f, kButtonRight, kTimeBaseSeconds, 0.01f},
        UnitStepCase{"hertz to tempo", kTimeBaseFrequency, 0.5f, kButtonLeft, kTimeBaseTempo, 4.0f},
        UnitStepCase{"tempo to hertz", kTimeBaseTempo, 4.0f, kButtonRight, kTimeBaseFrequency, 0.5f},
        UnitStepCase{"stored mode 3, +1", 3, 0.25f, kButtonLeft, kTimeBaseFrequency, 0.25f},
        UnitStepCase{"stored mode 3, -1", 3, 0.25f, kButtonRight, kTimeBaseTempo, 6.0f}),
    [](const ::testing::TestParamInfo<UnitStepCase>& param) { return "Case" + std::to_string(param.index); });

TEST_F(HeaderTest, HostWithoutTempoConvertsAtAFiniteTempo) {
    instance.tempo = 0.0f;
    ProgramRecord& r = instance.bank->currentRecord;
    SetMode(r, kTimeBaseTempo);
    r.timeBase = 4.0f;
    Frame();
    Click(HeaderUnit(kUnitX, kUnitY), kButtonLeft);
    EXPECT_EQ(TimeBaseModeOf(Current()), kTimeBaseSeconds);
    EXPECT_EQ(Current().timeBase, 0.5f);  // at 120 BPM
}

// ---- Update requests -------------------------------------------------------------------------

struct DragCase {
    const char* what;
    float ux, uy;
    float ProgramRecord::*field;
    bool lengths;  // lengthsDirty expected as well as parametersDirty
};

class HeaderDrag : public HeaderTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(HeaderDrag, RaisesParametersAndOnlyTheTimeBaseLengths) {
    const DragCase& c = GetParam();
    const float before = Current().*c.field;
    DragHeader(c.ux, c.uy, -40.0f);
    EXPECT_NE(Current().*c.field, before) << c.what;
    EXPECT_EQ(instance.requests.parametersDirty, 1) << c.what;
    EXPECT_EQ(instance.requests.lengthsDirty, c.lengths ? 1 : 0) << c.what;
    EXPECT_EQ(instance.requests.resetPending, 0) << c.what;
    EXPECT_EQ(instance.requests.modulationDirty, 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, HeaderDrag,
                         ::testing::Values(DragCase{"time base", kTimeBaseX, kTimeBaseY, &ProgramRecord::timeBase, true},
                                           DragCase{"half life", kHalfLifeX, kHalfLifeY, &ProgramRecord::halfLife, false},
                                           DragCase{"dry", kDryX, kDryY, &ProgramRecord::dryLevel, false},
                                           DragCase{"wet", kWetX, kWetY, &ProgramRecord::wetLevel, false}),
                         [](const ::testing::TestParamInfo<DragCase>& param) {
                             return "Case" + std::to_string(param.index);
                         });

TEST_F(HeaderTest, FrequencyModeDragStoresTheInverse) {
    SetMode(instance.bank->currentRecord, kTimeBaseFrequency);  // 0.01 s shows as 100 Hz
    Frame();
    const ProgramRecord before = Current();
    Frames(3);  // looking changes nothing, although 1 / (1 / x) need not give x back
    EXPECT_EQ(std::memcmp(&Current(), &before, sizeof before), 0);
    DragHeader(kTimeBaseX, kTimeBaseY, 40.0f);  // up: more hertz, a shorter time
    EXPECT_LT(Current().timeBase, 0.01f);
    EXPECT_GT(Current().timeBase, 0.0f);
}

// ---- Freeze and bypass -----------------------------------------------------------------------

TEST_F(HeaderTest, FreezeAndBypassToggleTheRequests) {
    Click(HeaderUnit(kFreezeX, kFreezeY));
    EXPECT_EQ(instance.requests.freeze, 1);
    EXPECT_EQ(instance.requests.parametersDirty, 1);
    Click(HeaderUnit(kBypassX, kBypassY));
    EXPECT_EQ(instance.requests.bypass, 1);
    Click(HeaderUnit(kFreezeX, kFreezeY));
    Click(HeaderUnit(kBypassX, kBypassY));
    EXPECT_EQ(instance.requests.freeze, 0);
    EXPECT_EQ(instance.requests.bypass, 0);
    EXPECT_EQ(editor->CurrentHistory().Count(), 1);  // requests, not program changes
}

TEST_F(HeaderTest, FreezeIsDisabledWithoutFeedback) {
    instance.bank->currentRecord.halfLife = 0.0f;
    Frame();
    Click(HeaderUnit(kFreezeX, kFreezeY));
    EXPECT_EQ(instance.requests.freeze, 0);
    EXPECT_EQ(instance.requests.parametersDirty, 0);
    Click(HeaderUnit(kBypassX, kBypassY));  // bypass still works
    EXPECT_EQ(instance.requests.bypass, 1);
}

TEST_F(HeaderTest, AnOpenFileDialogDisablesEveryControl) {
    editor->library.dialogOpen = 1;
    const ProgramRecord before = Current();
    DragHeader(kDryX, kDryY, -40.0f);
    Click(HeaderUnit(kUnitX, kUnitY));
    Click(HeaderUnit(kBypassX, kBypassY));
    editor->library.dialogOpen = 0;
    EXPECT_EQ(std::memcmp(&Current(), &before, sizeof before), 0);
    EXPECT_EQ(instance.requests.bypass, 0);
    EXPECT_EQ(instance.requests.parametersDirty, 0);
}

// ---- The transaction as the header sees it ----------------------------------------------------

TEST_F(HeaderTest, ADragMakesOneSnapshotAfterTheRelease) {
    ProgramHistory& history = editor->CurrentHistory();
    MoveTo(HeaderUnit(kDryX, kDryY).x, HeaderUnit(kDryX, kDryY).y);
    Frame();
    Press();
    Frame();
    for (int i = 1; i <= 12; ++i) {
        MoveTo(px, py - 3.0f);
        Frame();
        ASSERT_EQ(history.Count(), 1) << "frame " << i << " of the drag";
    }
    EXPECT_LT(Current().dryLevel, 50.0f);
    Release();
    Frame();
    EXPECT_EQ(history.Count(), 2);
    Frames(3);
    EXPECT_EQ(history.Count(), 2);
    EXPECT_EQ(history.At(1)->record.dryLevel, Current().dryLevel);
}

TEST_F(HeaderTest, UndoRedoAndANewEditDropsTheRedoBranch) {
    const UiPoint undo = Unit(1.5f, 11.0f), redo = Unit(1.5f, 10.0f);
    ProgramHistory& history = editor->CurrentHistory();
    Click(undo);  // disabled: nothing to undo
    EXPECT_EQ(history.Position(), 0);
    EXPECT_FLOAT_EQ(Current().dryLevel, 50.0f);

    DragHeader(kDryX, kDryY, -40.0f);
    const float edited = Current().dryLevel;
    ASSERT_NE(edited, 50.0f);
    Frame();
    Click(redo);  // disabled: nothing undone
    EXPECT_EQ(Current().dryLevel, edited);

    ClearRequests();
    Click(undo);
    EXPECT_EQ(Current().dryLevel, 50.0f);
    EXPECT_EQ(instance.requests.parametersDirty, 1);  // a jump raises every request
    EXPECT_EQ(instance.requests.lengthsDirty, 1);
    EXPECT_TRUE(history.CanRedo());
    Click(redo);
    EXPECT_EQ(Current().dryLevel, edited);
    Click(undo);
    EXPECT_EQ(history.Count(), 2);  // jumps take no snapshot

    DragHeader(kWetX, kWetY, -40.0f);
    Frame();
    EXPECT_EQ(history.Count(), 2);  // the redo entry was replaced by the new edit
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(history.At(1)->record.dryLevel, 50.0f);
    EXPECT_NE(history.At(1)->record.wetLevel, 50.0f);
}

TEST_F(HeaderTest, UndoShowsThePageOfTheChange) {
    const float iconX = 32.0f - 1.5f;
    Click(Unit(iconX, 2.5f));  // Settings
    ASSERT_EQ(editor->pageState.page, kPageSettings);
    DragHeader(kDryX, kDryY, -40.0f);
    Frame();
    Click(Unit(iconX, 6.5f));  // Calculator
    ASSERT_EQ(editor->pageState.page, kPageCalculator);
    Click(Unit(1.5f, 11.0f));
    EXPECT_EQ(editor->pageState.page, kPageSettings);
    EXPECT_EQ(Current().dryLevel, 50.0f);
}

// A host writer (automation) that sets the dry level under programLock in the middle of one
// frame, between the editor's copy and its write-back.
struct RacingHost {
    EditorInstance* instance;
    bool armed;
    float dry;
    static void Write(void* context) {
        RacingHost& host = *static_cast<RacingHost*>(context);
        if (!host.armed) return;
        host.armed = false;
        SpinGuard guard(host.instance->programLock, kUnboundedAttempts);
        host.instance->bank->currentRecord.dryLevel = host.dry;
        ++host.instance->editGeneration;
    }
};

TEST_F(HeaderTest, AnEditRacingTheHostIsDroppedAndTheHostsValueStays) {
    RacingHost host{&instance, false, 77.0f};
    editor->beforeWriteBack = &RacingHost::Write;
    editor->beforeWriteBackContext = &host;
    const UiPoint dry = HeaderUnit(kDryX, kDryY);
    MoveTo(dry.x, dry.y);
    Frame();
    Press();
    Frame();
    MoveTo(dry.x, dry.y - 30.0f);
    host.armed = true;
    Frame();  // the editor moved the dry level in this frame, and so did the host
    ASSERT_FALSE(host.armed);
    EXPECT_EQ(Current().dryLevel, 77.0f);
    EXPECT_EQ(instance.requests.parametersDirty, 0);
    Release();
    Frames(2);
    EXPECT_EQ(Current().dryLevel, 77.0f);
    EXPECT_EQ(editor->CurrentHistory().Count(), 1);  // nothing of the editor's was written
    editor->beforeWriteBack = nullptr;
}

// ---- Edits told to the host ------------------------------------------------------------------

// The kinds of the reports for one parameter, in order ("BAAE" for a drag of three frames).
std::string ReportsFor(const EditorInstance& instance, std::int32_t index) {
    std::string kinds;
    for (const EditorInstance::ParamCall& call : instance.paramCalls)
        if (call.index == index) kinds += call.kind;
    return kinds;
}

TEST_F(HeaderTest, ADragIsOneGestureWithAnAutomatePerChangedFrame) {
    instance.paramCalls.clear();
    const UiPoint dry = HeaderUnit(kDryX, kDryY);
    MoveTo(dry.x, dry.y);
    Frame();
    Press();
    Frame();
    for (int i = 0; i < 3; ++i) {
        MoveTo(px, py - 10.0f);
        Frame();
    }
    EXPECT_EQ(ReportsFor(instance, kHostParamDry), "BAAA");  // still held: no end yet
    Release();
    Frame();
    Frames(2);
    EXPECT_EQ(ReportsFor(instance, kHostParamDry), "BAAAE");
    ASSERT_GE(instance.paramCalls.size(), 2u);
    const EditorInstance::ParamCall& last = instance.paramCalls[instance.paramCalls.size() - 2];
    EXPECT_EQ(last.value, HostParamNormalized(kHostParamDry, Current(), 0, 0));
    for (const EditorInstance::ParamCall& call : instance.paramCalls)
        EXPECT_EQ(call.index, kHostParamDry) << "only the dragged parameter is reported";
}

TEST_F(HeaderTest, ClicksUndoAndUnitStepsAreAutomatedWithoutAGesture) {
    instance.paramCalls.clear();
    Click(HeaderUnit(kBypassX, kBypassY));
    EXPECT_EQ(ReportsFor(instance, kHostParamBypass), "A");
    ASSERT_EQ(instance.paramCalls.size(), 1u);
    EXPECT_EQ(instance.paramCalls[0].value, 1.0f);  // "on" of a switch: exactly 1

    DragHeader(kWetX, kWetY, -40.0f);
    Frame();
    instance.paramCalls.clear();
    Click(Unit(1.5f, 11.0f));  // undo: the wet level comes back
    EXPECT_EQ(ReportsFor(instance, kHostParamWet), "A");
    EXPECT_EQ(instance.paramCalls.back().value, 0.5f);

    // The unit selector changes the time base's mode: its value is reported again, at once.
    instance.paramCalls.clear();
    Click(HeaderUnit(kUnitX, kUnitY));
    EXPECT_EQ(ReportsFor(instance, kHostParamTimeBase), "A");
}

// ---- Renaming on the Summary page ------------------------------------------------------------

TEST_F(HeaderTest, RenamingUpdatesTheHostAndMarksTheProgramModified) {
    ASSERT_EQ(editor->pageState.page, kPageSummary);
    std::strcpy(instance.bank->currentRecord.name, "Room");
    editor->OnCommand(kCommandRefresh);
    Frame();
    const std::vector<unsigned char> saved = NamePanel();

    Click(Unit(23.0f, 10.75f));  // the end of the name field
    EXPECT_EQ(instance.displayUpdates, 0);
    Type("X");  // the header was drawn before the field took the key: it still shows "Room"
    EXPECT_EQ(instance.displayUpdates, 1);
    EXPECT_STREQ(Current().name, "RoomX");
    EXPECT_FALSE(editor->CurrentHistory().Modified());
    Frame();  // the edit settles: the snapshot is taken at the end of this frame
    EXPECT_TRUE(editor->CurrentHistory().Modified());
    const std::vector<unsigned char> renamed = NamePanel();  // "RoomX", drawn before the snapshot
    EXPECT_NE(renamed, saved);
    Frame();
    EXPECT_NE(NamePanel(), renamed);  // "RoomX *"
    Type("Y");
    Type("Z");
    EXPECT_EQ(instance.displayUpdates, 3);  // one per frame in which the name changed
    Frames(2);
    EXPECT_EQ(instance.displayUpdates, 3);

    // Undo twice: back to the saved state and its name, without the marker.
    Click(Unit(1.5f, 11.0f));
    Click(Unit(1.5f, 11.0f));
    EXPECT_STREQ(Current().name, "Room");
    EXPECT_FALSE(editor->CurrentHistory().Modified());
    Frame();  // the jump came after the header of the release frame
    EXPECT_EQ(NamePanel(), saved);
}

TEST_F(HeaderTest, TheDescriptionDoesNotRenameTheProgram) {
    instance.bank->currentRecord.description[0] = '\0';
    Frame();
    Click(Unit(13.75f, 6.25f));
    Type("calm");
    EXPECT_STREQ(Current().description, "calm");
    EXPECT_EQ(instance.displayUpdates, 0);
    EXPECT_EQ(instance.requests.parametersDirty, 0);  // no engine update for the texts
}

// ---- The Summary page's length limits --------------------------------------------------------

struct FieldLimitCase {
    const char* what;
    float ux, uy;                  // a point in the field, right of its text
    bool name;                     // the name field, else the description
    std::size_t startLength;
    const char* typed;
    std::size_t endLength;
};

class SummaryLimits : public HeaderTest, public ::testing::WithParamInterface<FieldLimitCase> {};

TEST_P(SummaryLimits, KeepTheTerminatingNul) {
    const FieldLimitCase& c = GetParam();
    ProgramRecord& r = instance.bank->currentRecord;
    char* text = c.name ? r.name : r.description;
    const std::size_t size = c.name ? sizeof r.name : sizeof r.description;
    std::memset(text, 0, size);
    std::memset(text, 'a', c.startLength);
    Frame();
    Click(Unit(c.ux, c.uy));
    Type(c.typed);
    const char* stored = c.name ? Current().name : Current().description;
    EXPECT_EQ(stored[size - 1], '\0') << c.what;
    EXPECT_EQ(std::strlen(stored), c.endLength) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SummaryLimits,
    ::testing::Values(FieldLimitCase{"28th name character", 23.5f, 10.75f, true, 27, "b", 27},
                      FieldLimitCase{"name filled to 27", 23.5f, 10.75f, true, 25, "bcd", 27},
                      FieldLimitCase{"480th description character", 23.5f, 3.5f, false, 479, "b", 479},
                      FieldLimitCase{"description filled to 479", 23.5f, 3.5f, false, 477, "bcd", 479}),
    [](const ::testing::TestParamInfo<FieldLimitCase>& param) { return "Case" + std::to_string(param.index); });

// ---- Pictures for a look ---------------------------------------------------------------------

class EditorHeaderPictures : public EditorHarness, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {}  // the editor is made once the scale is written
};

TEST_P(EditorHeaderPictures, DrawsTheHeaderAndTheSummaryPage) {
    const char* folder = std::getenv("NEVIK_EDITOR_PNG_DIR");
    if (folder == nullptr) GTEST_SKIP() << "NEVIK_EDITOR_PNG_DIR not set";
    settingsFolder.Write(kSettingDisplayScale, GetParam());
    MakeEditor();
    std::strcpy(instance.bank->currentRecord.description,
                "A long description wraps inside its field and is justified on every line but the last, "
                "so that the page shows how the words spread over the width of the text field.");
    Frames(2);
    editor->CurrentHistory().Append(Current(), editor->pageState);  // the " *" marker
    Frame();
    EXPECT_TRUE(gl->SavePng(std::string(folder) + "/header_summary_" + GetParam() + ".png"));
    // Tempo mode ("1/4" and "note") without feedback: "F" drawn disabled.
    ProgramRecord& r = instance.bank->currentRecord;
    r.flags = (r.flags & ~static_cast<std::uint32_t>(kFlagTimeBaseModeMask)) | (kTimeBaseTempo << kTimeBaseModeShift);
    r.timeBase = 4.0f;
    r.halfLife = 0.0f;
    Frame();
    EXPECT_TRUE(gl->SavePng(std::string(folder) + "/header_tempo_" + GetParam() + ".png"));
}

INSTANTIATE_TEST_SUITE_P(Scales, EditorHeaderPictures, ::testing::Values("1", "1.2"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             return "Scale" + std::to_string(param.index);
                         });

}  // namespace
}  // namespace nevik::test
