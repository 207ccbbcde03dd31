// The algorithm, matrix and input/output tabs of the Editor page, driven as a user does: what
// each control shows and edits, the update requests an edit raises, undo, and frames without
// input that leave the stored program bit for bit as it was.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/editor/editor_harness.h"
#include "editor/tab_logic.h"

namespace nevik::test {
namespace {

class EditTabs : public EditorHarness {
protected:
    // Puts `record` in as the current program with a fresh history, the tab open, no requests.
    void Start(const ProgramRecord& record, std::int32_t tab, std::int32_t view = 1) {
        // Puts the record in place before the refresh so that the histories start from it; the
        // requests are cleared last so that the refresh and the settling frame count for nothing
        // in a test's checks.
        instance.bank->currentRecord = record;
        editor->pageState.page = kPageEditor;
        editor->pageState.editorTab = tab;
        editor->pageState.algorithmView = view;
        editor->pageState.vectorView = view;
        editor->OnCommand(kCommandRefresh);
        Frame();
        instance.requests = UpdateRequests{};
    }
    // Slot 0 comes back by value, so a test may change its copy without touching the bank.
    ProgramRecord Factory() const { return instance.bank->Slot(0); }
    // Compares raw bytes, so a stored value that differs in any bit, even one no display could
    // show, counts as a change.
    bool Unchanged(const ProgramRecord& before) const {
        return std::memcmp(&before, &Current(), sizeof before) == 0;
    }
    void Undo() { Click(Unit(1.5f, 11.0f)); }
    UpdateRequests& Requests() { return instance.requests; }
};

// Takes the record by value and ORs in the multitap flag plus any extra structure flags given in
// `more`.
ProgramRecord Multitap(ProgramRecord r, std::uint32_t more = 0) {
    r.flags |= kFlagMultitap | more;
    return r;
}

// ---- Every tab: no drift ---------------------------------------------------------------------

TEST_F(EditTabs, FramesWithoutDraggingLeaveTheStoredProgramBitForBit) {
    // Values that no conversion returns exactly: roots, hundredths, angle and length.
    ProgramRecord odd = Factory();
    // Each value is chosen so that converting it to what a control shows and back would not give
    // the same float. A frame that stored what it shows would therefore be caught.
    odd.halfLife = 1.7f;
    for (int i = 0; i < kNumLines; ++i) {
        // Each line gets its own length, 0.7777, 2.0777, 3.3777 and so on, so no two faders show
        // the same root.
        odd.delayLength[i] = 0.7777f + 1.3f * static_cast<float>(i);
        odd.tap1Position[i] = 0.123f;
        odd.tap2Position[i] = 0.333f;
        odd.tap3Position[i] = 0.777f;
        odd.inputVector[i][0] = 0.3f * static_cast<float>(i) - 0.41f;
        odd.inputVector[i][1] = 0.91f - 0.2f * static_cast<float>(i);
        odd.outputVector[i][0] = -0.57f;
        odd.outputVector[i][1] = 0.11f * static_cast<float>(i + 1);
    }
    odd.tapOutputGain[0] = 0.333f;
    odd.tapOutputGain[1] = 0.07f;
    odd.tapOutputGain[2] = 0.999f;
    // Four structures: the factory program, the odd values without multitap, and the odd values
    // under two multitap layouts. This covers the tap boxes, cross mixing, inner feedback and
    // filter placement.
    const ProgramRecord records[] = {
        Factory(), odd, Multitap(odd, kFlagTapOutputs | kFlagCrossMixing),
        Multitap(odd, kFlagInnerFeedback | kFlagTapOutputs | kFlagFiltersBeforeOutput)};
    struct Place {
        std::int32_t tab, view;
        float x, y;  // where the pointer rests, in page units
    };
    const Place places[] = {{kTabAlgorithm, 1, 15.5f, 5.6f}, {kTabAlgorithm, 2, 9.5f, 7.0f},
                            {kTabAlgorithm, 2, 20.6f, 8.5f}, {kTabMatrix, 1, 7.5f, 8.5f},
                            {kTabInputOutput, 1, 12.0f, 8.5f}, {kTabInputOutput, 2, 22.5f, 6.5f}};
    for (const ProgramRecord& record : records) {
        for (const Place& place : places) {
            // Start runs again for every place, so each check begins from the untouched record
            // with cleared requests.
            Start(record, place.tab, place.view);
            MoveTo(Unit(place.x, place.y).x, Unit(place.x, place.y).y);
            Frames(3);
            EXPECT_TRUE(Unchanged(record)) << "tab " << place.tab << " view " << place.view;
            // The two counters are summed, so either request being raised fails the check.
            EXPECT_EQ(Requests().parametersDirty + Requests().lengthsDirty, 0) << "tab " << place.tab;
        }
    }
}

// ---- Algorithm tab ---------------------------------------------------------------------------

TEST_F(EditTabs, MultitapSwitchShowsTheTapSwitchesRaisesTheRequestsAndUndoes) {
    ProgramRecord record = Factory();
    // Both flags are cleared, so the cross-mixing switch is hidden until multitap is on.
    record.flags &= ~(kFlagMultitap | kFlagCrossMixing);
    record.halfLife = 2.0f;
    Start(record, kTabAlgorithm, 1);
    Click(Unit(16.5f, 9.0f));  // "Cross mixing" is not shown without multitap
    EXPECT_TRUE(Unchanged(record));

    Click(Unit(3.5f, 9.0f));
    EXPECT_NE(Current().flags & kFlagMultitap, 0u);
    // Turning multitap on raises the parameter request and the length request together.
    EXPECT_EQ(Requests().parametersDirty, 1);
    EXPECT_EQ(Requests().lengthsDirty, 1);
    Click(Unit(16.5f, 9.0f));  // now it is
    EXPECT_NE(Current().flags & kFlagCrossMixing, 0u);

    // One UNDO per click: the first takes back cross mixing, the second takes back multitap.
    Undo();
    Undo();
    EXPECT_TRUE(Unchanged(record));
}

TEST_F(EditTabs, DraggingTapOnePastTapThreePushesTheOtherTaps) {
    ProgramRecord record = Multitap(Factory());
    record.delayLength[0] = 4.0f;
    record.tap1Position[0] = 0.2f;
    record.tap2Position[0] = 0.4f;
    record.tap3Position[0] = 0.6f;
    Start(record, kTabAlgorithm, 2);
    // Worked numbers: 150/256 of the 0.99 span is 0.5801, so tap 1 moves from 0.2 to about 0.7801.
    // That is past tap 3 at 0.6, so both later taps must be pushed along to equal it.
    Drag(Unit(20.625f, 8.5f), 0.0f, 150.0f, 5);  // 150 of the 256 pixels that sweep 0.5..99.5
    const ProgramRecord& now = Current();
    EXPECT_NEAR(now.tap1Position[0], 0.2f + 150.0f / 256.0f * 0.99f, 1e-4);
    EXPECT_EQ(now.tap2Position[0], now.tap1Position[0]);
    EXPECT_EQ(now.tap3Position[0], now.tap1Position[0]);
    EXPECT_EQ(Requests().lengthsDirty, 1);
    Undo();
    EXPECT_TRUE(Unchanged(record));
}

TEST_F(EditTabs, TheLengthFaderWorksOnTheRootAndAClickAloneStoresNothing) {
    ProgramRecord record = Factory();
    record.delayLength[1] = 0.7777f;
    Start(record, kTabAlgorithm, 2);
    Click(Unit(9.5f, 7.0f));  // line 1's fader, pressed and released without moving
    EXPECT_TRUE(Unchanged(record));

    // Worked numbers: the root of 0.7777 is 0.8819, and 30 of the 240 pixels add 0.5 to it, giving
    // 1.3819. The stored length is that root squared, about 1.9096.
    Drag(Unit(9.5f, 7.0f), 30.0f, 0.0f, 3);  // the track: 12u = 240 pixels for a root of 0..4
    const float moved = std::sqrt(0.7777f) + 30.0f / 240.0f * 4.0f;
    EXPECT_NEAR(Current().delayLength[1], moved * moved, 1e-3);
    EXPECT_EQ(Requests().lengthsDirty, 1);
}

// The same drag that moves tap 1 in the multitap case must change nothing when the box is not
// there.
TEST_F(EditTabs, WithoutMultitapTheDelaysShowNoTapBoxes) {
    ProgramRecord record = Factory();
    record.flags &= ~kFlagMultitap;
    Start(record, kTabAlgorithm, 2);
    Drag(Unit(20.625f, 8.5f), 0.0f, 50.0f, 2);
    EXPECT_TRUE(Unchanged(record));
}

// ---- Matrix tab ------------------------------------------------------------------------------

ProgramRecord MatrixRecord(std::uint32_t flags, float halfLife) {
    // A zero-initialised record that is marked valid, with U and V set as the first and second
    // unit vectors.
    ProgramRecord record{};
    record.magic = kProgramMagic;
    record.version = kProgramVersion;
    record.flags = flags;
    record.halfLife = halfLife;
    record.matrixU[0] = 1.0f;
    record.matrixV[1] = 1.0f;
    return record;
}

TEST_F(EditTabs, VectorButtonsKeepBothVectorsAndNormalise) {
    const ProgramRecord record = MatrixRecord(0, 1.0f);
    Start(record, kTabMatrix);
    // V's only component is at index 1, so U may not take it.
    Click(Unit(12.0f, 4.0f));  // U[1]: V would lose its only component
    EXPECT_TRUE(Unchanged(record));
    EXPECT_EQ(Requests().parametersDirty, 0);

    Click(Unit(13.0f, 4.0f));  // U[2]
    // Adding U[2] to U = (1, 0, 0) gives (1, 0, 1), and normalising that gives 1/√2 in both
    // places.
    const float half = 0.70710677f;
    EXPECT_FLOAT_EQ(Current().matrixU[0], half);
    EXPECT_FLOAT_EQ(Current().matrixU[2], half);
    EXPECT_EQ(Current().matrixU[1], 0.0f);
    EXPECT_EQ(Requests().parametersDirty, 1);
    Undo();
    EXPECT_TRUE(Unchanged(record));
}

TEST_F(EditTabs, AngleArrowsWalkTheFifteenDegreeGrid) {
    ProgramRecord record = MatrixRecord(0, 1.0f);
    record.alpha = 172.3f;
    Start(record, kTabMatrix);
    const float arrowsY = 8.5f, leftX = 9.0f, rightX = 10.0f;  // alpha's row
    const struct {
        float x;
        float expected;
    } steps[] = {{rightX, -180.0f}, {rightX, -165.0f}, {leftX, -180.0f}, {leftX, 165.0f}};
    for (const auto& step : steps) {
        Click(Unit(step.x, arrowsY));
        EXPECT_EQ(Current().alpha, step.expected);
    }
    // The request reads 1 after four edits, so it marks that an update is due; it does not count
    // edits.
    EXPECT_EQ(Requests().parametersDirty, 1);
}

// Phi and the swap switch are expected only with both multitap and inner feedback and a nonzero
// half-life; each of the other three cases leaves one of these out.
TEST_F(EditTabs, PhiAndThetaOnlyForTheMultitapNetworkWithInnerFeedback) {
    const struct {
        std::uint32_t flags;
        float halfLife;
        bool shown;
    } cases[] = {
        {kFlagMultitap | kFlagInnerFeedback, 1.0f, true},
        {kFlagMultitap | kFlagInnerFeedback, 0.0f, false},
        {kFlagMultitap | kFlagCrossMixing, 1.0f, false},
        {kFlagInnerFeedback, 1.0f, false},
    };
    for (const auto& c : cases) {
        Start(MatrixRecord(c.flags, c.halfLife), kTabMatrix);
        Click(Unit(10.0f, 6.5f));  // phi's step up
        Click(Unit(12.0f, 5.5f));  // the swap switch
        // A click that finds no control leaves phi at the 0 that MatrixRecord gave it.
        EXPECT_EQ(Current().phi, c.shown ? 15.0f : 0.0f) << std::hex << c.flags << " " << c.halfLife;
        EXPECT_EQ((Current().flags & kFlagSwapRowsColumns) != 0, c.shown) << std::hex << c.flags;
    }
}

TEST_F(EditTabs, WithoutFeedbackOrCrossMixingThereIsNoMatrixToEdit) {
    // Multitap with neither cross mixing nor inner feedback, and a half-life of 0.
    const ProgramRecord record = MatrixRecord(kFlagMultitap, 0.0f);
    Start(record, kTabMatrix);
    Click(Unit(10.0f, 8.5f));
    Click(Unit(13.0f, 4.0f));
    EXPECT_TRUE(Unchanged(record));
}

// ---- Input/output tab ------------------------------------------------------------------------

TEST_F(EditTabs, AngleNinetyStoresOppositeGainsAndUndoRestoresTheBits) {
    ProgramRecord record = Factory();
    // In the shown angle, the pair (0, 1) is +45 degrees with length 1. Three steps up from there
    // give 60, 75 and 90 degrees, and at 90 the pair becomes (-1/√2, +1/√2).
    record.inputVector[0][0] = 0.0f;  // right only: +45 degrees, length 1
    record.inputVector[0][1] = 1.0f;
    Start(record, kTabInputOutput, 1);
    for (int i = 0; i < 3; ++i) Click(Unit(8.5f, 8.5f));  // line 0's step up: 60, 75, 90
    EXPECT_NEAR(Current().inputVector[0][0], -0.70710678f, 1e-6);
    EXPECT_NEAR(Current().inputVector[0][1], 0.70710678f, 1e-6);
    EXPECT_EQ(Requests().parametersDirty, 1);
    // Each click made its own history entry, so all three must be undone to get back the original
    // bits.
    for (int i = 0; i < 3; ++i) Undo();
    EXPECT_TRUE(Unchanged(record));
}

TEST_F(EditTabs, AnAngleStepKeepsThePairsLength) {
    ProgramRecord record = Factory();
    // The pair (1, 1) shows as angle 0 with length √2; one step up must keep that length.
    record.inputVector[2][0] = 1.0f;  // angle 0, length 1.414
    record.inputVector[2][1] = 1.0f;
    Start(record, kTabInputOutput, 1);
    Click(Unit(8.5f, 5.5f));  // line 2's step up
    const float(&pair)[2] = Current().inputVector[2];
    const VectorPolar polar = PolarOf(DisplayPointOf(pair));
    EXPECT_NEAR(polar.angleDegrees, 15.0f, 1e-4);
    EXPECT_NEAR(polar.length, std::sqrt(2.0f), 1e-5);
}

TEST_F(EditTabs, OutputVectorsHaveTheirOwnSubPage) {
    const ProgramRecord record = Factory();
    Start(record, kTabInputOutput, 1);
    Click(Unit(10.5f, 11.0f));  // "Output vectors"
    EXPECT_EQ(editor->pageState.vectorView, 2);
    EXPECT_TRUE(Unchanged(record));  // only the selection changed
    // Changing the sub-page is not an edit: the history still holds only its starting entry.
    EXPECT_EQ(editor->CurrentHistory().Count(), 1);

    Click(Unit(8.5f, 8.5f));
    Frame();  // the edit settles into a snapshot taken on this sub-page
    EXPECT_EQ(std::memcmp(Current().inputVector, record.inputVector, sizeof record.inputVector), 0);
    EXPECT_NE(std::memcmp(Current().outputVector[0], record.outputVector[0], sizeof(float[2])), 0);
    // The sub-page is switched back by hand, so the next check shows that UNDO itself restores
    // page 2.
    editor->pageState.vectorView = 1;
    Undo();  // shows the page on which the change was made
    EXPECT_EQ(editor->pageState.vectorView, 2);
    EXPECT_TRUE(Unchanged(record));
}

TEST_F(EditTabs, DraggingAHandleTurnsThePair) {
    ProgramRecord record = Factory();
    const float pairs[4][2] = {{0.5f, 0.5f}, {1.0f, 0.0f}, {0.0f, -1.0f}, {-1.0f, 0.0f}};
    // Four pairs of known angle are copied over the first four lines' input vectors at once.
    std::memcpy(record.inputVector, pairs, sizeof pairs);
    Start(record, kTabInputOutput, 1);
    // Line 0's handle sits at the point (0, 0.7071) of the pad of radius 3.5u around (22.5u, 6.5u).
    Drag(Unit(22.5f, 6.5f + 3.5f * 0.70710678f), 20.0f, 0.0f, 4);
    const VectorPolar polar = PolarOf(DisplayPointOf(Current().inputVector[0]));
    // The 20-pixel drag is turned into pad units by dividing by the pad radius in pixels, 3.5
    // units.
    const float x = 20.0f / (3.5f * editor->unit);
    // The expected angle is measured from the pad's vertical axis, hence atan2(x, y); 57.29578 is
    // degrees per radian.
    EXPECT_NEAR(polar.angleDegrees, std::atan2(x, 0.70710678f) * 57.29578f, 0.01);
    EXPECT_NEAR(polar.length, std::hypot(x, 0.70710678f), 1e-4);
    EXPECT_EQ(Requests().parametersDirty, 1);
}


// ---- Pictures --------------------------------------------------------------------------------

// With NEVIK_TAB_PICTURES set to a folder, writes each tab and sub-page in several configurations
// at display scales 1 and 1.2 as PNG files there, for a person to look at; otherwise skipped.
TEST_F(EditTabs, PicturesForAPersonToLookAt) {
    const char* folder = std::getenv("NEVIK_TAB_PICTURES");
    if (folder == nullptr) GTEST_SKIP() << "NEVIK_TAB_PICTURES names no folder";
    struct Picture {
        const char* name;
        std::int32_t tab, view;
        std::uint32_t flags;  // replaces the structure bits
        float halfLife;
    };
    // Every structure flag; each picture clears these bits and then sets its own.
    constexpr std::uint32_t kStructure = kFlagFiltersBeforeOutput | kFlagCrossMixing | kFlagInnerFeedback |
                                         kFlagDiagramOnly | kFlagTapOutputs | kFlagMultitap;
    const Picture pictures[] = {
        {"algo-config-plain", kTabAlgorithm, 1, 0, 1.0f},
        {"algo-config-dry", kTabAlgorithm, 1, kFlagFiltersBeforeOutput, 0.0f},
        {"algo-config-multitap", kTabAlgorithm, 1, kFlagMultitap | kFlagTapOutputs | kFlagCrossMixing, 1.0f},
        {"algo-config-all", kTabAlgorithm, 1, kStructure, 1.0f},
        {"algo-config-all-after", kTabAlgorithm, 1, kStructure & ~kFlagFiltersBeforeOutput, 1.0f},
        {"algo-config-taps-dry", kTabAlgorithm, 1, kFlagMultitap | kFlagTapOutputs | kFlagDiagramOnly, 0.0f},
        {"algo-delays", kTabAlgorithm, 2, 0, 1.0f},
        {"algo-delays-multitap", kTabAlgorithm, 2, kFlagMultitap, 1.0f},
        {"matrix", kTabMatrix, 1, 0, 1.0f},
        {"matrix-multitap", kTabMatrix, 1, kFlagMultitap | kFlagInnerFeedback | kFlagCrossMixing, 1.0f},
        {"matrix-none", kTabMatrix, 1, 0, 0.0f},
        {"io-inputs", kTabInputOutput, 1, 0, 1.0f},
        {"io-outputs", kTabInputOutput, 2, 0, 1.0f},
    };
    for (const char* scale : {"1", "1.2"}) {
        // The display scale is read when the editor is built, so the settings are written first
        // and the editor is made anew.
        settingsFolder.Write(kSettingDisplayScale, scale);
        MakeEditor();
        for (const Picture& p : pictures) {
            ProgramRecord record = Factory();
            record.flags = (record.flags & ~kStructure) | p.flags;
            record.halfLife = p.halfLife;
            // Fixed angles, lengths and tap positions keep the pictures the same from run to run,
            // apart from structure and scale.
            record.alpha = -37.5f;
            record.beta = 172.3f;
            for (int i = 0; i < kNumLines; ++i) {
                record.delayLength[i] = 1.0f + 2.5f * static_cast<float>(i);
                record.tap1Position[i] = 0.25f;
                record.tap2Position[i] = 0.5f;
                record.tap3Position[i] = 0.75f;
            }
            Start(record, p.tab, p.view);
            // One more frame after Start, so the saved picture is the one drawn after the requests
            // were cleared.
            Frame();
            const std::string path = std::string(folder) + "/" + p.name + "-" + scale + ".png";
            EXPECT_TRUE(gl->SavePng(path)) << path;
        }
    }
}
}  // namespace
}  // namespace nevik::test
