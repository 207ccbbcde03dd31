// The modulation tab as a user drives it: "S" makes LFO2 follow LFO1's period, the shape steps
// wrap, the spread's arrow steps the shown angle, Duck and Gate invert the ratios, the envelope
// depth keeps its sign, Out Gain reaches 60 dB and 0 dB; an edit reaches the instance with the
// engine's requests and UNDO takes it back; and frames without input leave the record as it was.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "support/editor/editor_harness.h"

namespace nevik::test {
namespace {

enum : std::int32_t { kLfo1 = 1, kLfo2 = 2, kEnvelope = 3 };
enum : std::int32_t { kGeneral = 1, kDecay = 2, kOutput = 3 };

class ModulationTab : public EditorHarness {
protected:
    void SetUp() override {
        EditorHarness::SetUp();
        editor->pageState.page = kPageEditor;
        editor->pageState.editorTab = kTabModulation;
        // Values that do not survive a round trip of their conversions unchanged.
        ProgramRecord& record = Record();
        record.lfo[0].period = 0.5f;
        record.lfo[1].period = 3.0f;
        record.lfo[0].spread = 100.0f;
        record.lfo[1].spread = 37.0f;
        record.lfo[0].shape = kShapeSine;
        record.envDelayDepth = -250.0f;
        record.envInverterDepth = 7.0f;
        record.support = 0.33f;
        record.decayRatio = 4.0f;
        record.decayThreshold = -30.0f;
        record.outputThreshold = -24.0f;
        record.outputRatio = 0.3f;
        record.outputGain = 0.7f;
        instance.requests = UpdateRequests{};
        editor->OnCommand(kCommandRefresh);  // the histories start from these values
    }
    // The instance's record, written between frames as the host would.
    ProgramRecord& Record() { return instance.bank->currentRecord; }
    void Show(std::int32_t view, std::int32_t section = kGeneral) {
        editor->pageState.modulationView = view;
        editor->pageState.envelopeView = section;
        Frame();
    }
};

TEST_F(ModulationTab, FollowingLfoShowsAndEditsItsLeadersPeriod) {
    Show(kLfo2);
    Click(Unit(12.5f, 7.5f));  // "S"
    EXPECT_FLOAT_EQ(Current().lfo[1].period, -3.0f);
    Drag(Unit(9.5f, 7.5f), 0.0f, 20.0f, 4);  // the period box now moves LFO1's period
    EXPECT_GT(Current().lfo[0].period, 0.5f);
    EXPECT_FLOAT_EQ(Current().lfo[1].period, -3.0f);
    Click(Unit(12.5f, 7.5f));  // "S" off: LFO2's own magnitude is back
    EXPECT_FLOAT_EQ(Current().lfo[1].period, 3.0f);
}

TEST_F(ModulationTab, ShapeStepsWrapBothWays) {
    Show(kLfo1);
    Click(Unit(9.5f, 6.5f), kButtonRight);
    EXPECT_EQ(Current().lfo[0].shape, kShapeNoise);
    Click(Unit(9.5f, 6.5f));
    EXPECT_EQ(Current().lfo[0].shape, kShapeSine);
}

TEST_F(ModulationTab, SpreadIsSteppedAsTheShownAngle) {
    Show(kLfo1);
    Click(Unit(11.5f, 5.5f));  // the spread's right arrow: shown 90 -> 105 degrees
    EXPECT_NEAR(Current().lfo[0].spread, 116.66667f, 1e-4f);
    Click(Unit(11.5f, 4.5f));  // the shift's right arrow: 0 -> 15 degrees, stored as shown
    EXPECT_FLOAT_EQ(Current().lfo[0].shift, 15.0f);
}

TEST_F(ModulationTab, GateAndDuckInvertTheRatio) {
    struct Case {
        std::int32_t section;
        float ProgramRecord::* ratio;
    };
    const Case cases[] = {{kDecay, &ProgramRecord::decayRatio}, {kOutput, &ProgramRecord::outputRatio}};
    for (const Case& c : cases) {
        Record().*c.ratio = 4.0f;
        Show(kEnvelope, c.section);
        Click(Unit(25.0f, 3.5f));  // "Gate"
        EXPECT_FLOAT_EQ(Current().*c.ratio, 0.25f) << "section " << c.section;
        Click(Unit(25.0f, 3.5f));  // lit already: nothing
        EXPECT_FLOAT_EQ(Current().*c.ratio, 0.25f);
        Click(Unit(25.0f, 4.5f));  // "Duck"
        EXPECT_FLOAT_EQ(Current().*c.ratio, 4.0f);
        Record().*c.ratio = 1.0f;  // off: neither button does anything
        Frame();
        Click(Unit(25.0f, 4.5f));
        Click(Unit(25.0f, 3.5f));
        EXPECT_FLOAT_EQ(Current().*c.ratio, 1.0f);
    }
}

TEST_F(ModulationTab, EnvelopeDepthKeepsItsSign) {
    Show(kEnvelope, kGeneral);
    Drag(Unit(25.5f, 6.5f), 0.0f, 10.0f, 2);  // -250 % is shown as 2.5 x; dragged up
    EXPECT_LT(Current().envDelayDepth, -250.0f);
    Drag(Unit(25.5f, 6.5f), 0.0f, -60.0f, 3);  // down into the percent range
    EXPECT_LT(Current().envDelayDepth, 0.0f);
    EXPECT_GT(Current().envDelayDepth, -100.0f);
    const float magnitude = -Current().envDelayDepth;
    Click(Unit(28.0f, 6.5f));  // "neg"
    EXPECT_FLOAT_EQ(Current().envDelayDepth, magnitude);
    Click(Unit(28.0f, 5.5f));  // the inverter's "neg"
    EXPECT_FLOAT_EQ(Current().envInverterDepth, -7.0f);
}

TEST_F(ModulationTab, OutGainReachesSixtyAndZeroDecibels) {
    Show(kEnvelope, kOutput);
    Drag(Unit(25.5f, 9.0f), 0.0f, 140.0f, 3);  // past the top: 60 dB
    EXPECT_NEAR(Current().outputGain, 1000.0f, 0.05f);
    Drag(Unit(25.5f, 9.0f), 0.0f, -128.0f, 1);  // half the 256-pixel sweep down: 0 dB
    EXPECT_NEAR(Current().outputGain, 1.0f, 1e-4f);
}

TEST_F(ModulationTab, AnEditReachesTheInstanceWithItsRequestsAndUndoTakesItBack) {
    Show(kLfo1);
    const ProgramRecord before = Current();
    Click(Unit(9.5f, 6.5f));  // shape: Sine -> Triangle
    EXPECT_EQ(Current().lfo[0].shape, kShapeTriangle);
    EXPECT_EQ(instance.requests.parametersDirty, 1);
    EXPECT_EQ(instance.requests.modulationDirty, 1);
    Frame();  // the snapshot settles
    ASSERT_TRUE(editor->CurrentHistory().CanUndo());
    Click(Unit(1.5f, 11.0f));  // UNDO
    EXPECT_EQ(std::memcmp(&Current(), &before, sizeof before), 0);
}

TEST_F(ModulationTab, FramesWithoutInputLeaveTheRecordAsItWas) {
    struct View {
        std::int32_t view, section;
    };
    const View views[] = {{kLfo1, kGeneral}, {kLfo2, kGeneral}, {kEnvelope, kGeneral}, {kEnvelope, kDecay},
                          {kEnvelope, kOutput}, {0, kGeneral}};
    Record().lfo[1].period = -3.0f;  // LFO2 follows: its box shows LFO1's period
    const ProgramRecord before = Current();
    const std::uint64_t generation = instance.editGeneration;
    for (const View& v : views) {
        Show(v.view, v.section);
        // The pointer over each value box, no button: hovering edits nothing.
        for (const float y : {9.0f, 7.5f, 6.5f, 5.5f, 4.5f}) {
            MoveTo(Unit(9.5f, y).x, Unit(9.5f, y).y);
            Frames(2);
            MoveTo(Unit(25.5f, y).x, Unit(25.5f, y).y);
            Frames(2);
        }
    }
    EXPECT_EQ(std::memcmp(&Current(), &before, sizeof before), 0);
    EXPECT_GT(instance.editGeneration, generation);  // the frames ran
    EXPECT_EQ(editor->CurrentHistory().Count(), 1);
    EXPECT_EQ(instance.requests.parametersDirty, 0);
    EXPECT_EQ(instance.requests.modulationDirty, 0);
}

// Pictures of every sub-page at display scales 1 and 1.2, for people to look at.
TEST_F(ModulationTab, PicturesOfEverySubPage) {
    const char* folder = std::getenv("NEVIK_EDITOR_PICTURES");
    if (folder == nullptr) GTEST_SKIP() << "NEVIK_EDITOR_PICTURES not set";
    struct Picture {
        const char* name;
        std::int32_t view, section;
    };
    const Picture pictures[] = {{"none", 0, kGeneral},          {"lfo1", kLfo1, kGeneral},
                                {"lfo2", kLfo2, kGeneral},       {"env-general", kEnvelope, kGeneral},
                                {"env-decay", kEnvelope, kDecay}, {"env-output", kEnvelope, kOutput}};
    for (const char* scale : {"1", "1.2"}) {
        settingsFolder.Write(kSettingDisplayScale, scale);
        MakeEditor();
        editor->pageState.page = kPageEditor;
        editor->pageState.editorTab = kTabModulation;
        for (const Picture& p : pictures) {
            Show(p.view, p.section);
            Frame();
            EXPECT_TRUE(gl->SavePng(std::string(folder) + "/modulation-" + p.name + "-" + scale + ".png"));
        }
    }
}

}  // namespace
}  // namespace nevik::test
