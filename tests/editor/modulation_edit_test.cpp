// The modulation tab's conversions: shape steps that wrap, LFO2 following LFO1's period, the
// spread's shown angle, the envelope depths' boxes and signs, out gain in decibels, the ratio
// boxes with Duck and Gate, and the dynamics curve against the engine's own curve.

#include "editor/modulation_edit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/dynamics.h"
#include "neviklib/ui-im-main.h"

namespace nevik {
namespace {

// ---- LFO -------------------------------------------------------------------------------------

TEST(ModulationEdit, ShapeStepsWrapModuloSeven) {
    struct Case {
        std::int32_t shape;
        int step;
        const char* shown;
    };
    const Case cases[] = {
        {kShapeSine, -1, "Noise"},     // right click on "Sine"
        {kShapeNoise, +1, "Sine"},     // left click on "Noise"
        {kShapeRampUp, +1, "RampDown"},
        {kShapeSampleHold, -1, "Square"},
        {kShapeSquare, +1, "S&H"},
        {kShapeTriangle, 0, "Triangle"},
        {13, +1, "Sine"},              // a stored 13 counts as 6
        {-1, +1, "Sine"},              // and -1 as 6
    };
    for (const Case& c : cases) {
        const std::int32_t next = StepLfoShape(c.shape, c.step);
        EXPECT_GE(next, 0);
        EXPECT_LT(next, kLfoShapeCount);
        EXPECT_STREQ(LfoShapeName(next), c.shown) << c.shape << " stepped by " << c.step;
    }
}

TEST(ModulationEdit, FollowingLfoEditsItsLeadersPeriodAndGetsItsOwnBack) {
    ProgramRecord record{};
    record.lfo[0].period = 0.5f;
    record.lfo[1].period = 3.0f;
    EXPECT_EQ(&EditedLfoPeriod(record, 0), &record.lfo[0].period);
    EXPECT_EQ(&EditedLfoPeriod(record, 1), &record.lfo[1].period);
    EXPECT_FALSE(Lfo2Follows(record));

    ToggleLfo2Follows(record);  // "S" on
    EXPECT_TRUE(Lfo2Follows(record));
    EXPECT_EQ(&EditedLfoPeriod(record, 1), &record.lfo[0].period);
    EditedLfoPeriod(record, 1) = 0.25f;  // the box moves LFO1's period
    EXPECT_FLOAT_EQ(record.lfo[0].period, 0.25f);

    ToggleLfo2Follows(record);  // "S" off
    EXPECT_FALSE(Lfo2Follows(record));
    EXPECT_FLOAT_EQ(record.lfo[1].period, 3.0f);
    EXPECT_FLOAT_EQ(EditedLfoPeriod(record, 1), 3.0f);
}

TEST(ModulationEdit, SpreadIsShownAtNineTenths) {
    EXPECT_FLOAT_EQ(ShownSpread(100.0f), 90.0f);
    EXPECT_NEAR(StoredSpread(105.0f), 116.66667f, 1e-4f);  // stepped from 90 to 105 degrees
}

// ---- Envelope --------------------------------------------------------------------------------

TEST(ModulationEdit, EnvelopeDelayDepthAboveOneHundredPercentIsShownInTimes) {
    const ValueBox times = EnvelopeDelayDepthBox(250.0f);
    EXPECT_STREQ(times.format, "$&times;");
    EXPECT_FLOAT_EQ(times.shown, 2.5f);
    EXPECT_FLOAT_EQ(times.minimum, 0.0001f);
    EXPECT_FLOAT_EQ(times.maximum, 100.0f);
    EXPECT_FLOAT_EQ(SignedDepthFromBox(250.0f, times, 3.0f), 300.0f);

    const ValueBox percent = EnvelopeDelayDepthBox(-100.0f);  // 100 itself is still in percent
    EXPECT_STREQ(percent.format, "$%");
    EXPECT_FLOAT_EQ(percent.shown, 100.0f);
    EXPECT_FLOAT_EQ(percent.maximum, 10000.0f);
    EXPECT_EQ(percent.mapping, kMapLogZeroStop);
}

TEST(ModulationEdit, DepthSignSurvivesEveryMagnitudeEdit) {
    struct Case {
        float stored;
        float result;  // the magnitude box's result
        float expected;
    };
    const Case cases[] = {
        {-250.0f, 3.0f, -300.0f},  // times: x 100, negative kept
        {-250.0f, 0.5f, -50.0f},   // back into percent
        {-40.0f, 60.0f, -60.0f},
        {40.0f, 60.0f, 60.0f},
    };
    for (const Case& c : cases) {
        const ValueBox box = EnvelopeDelayDepthBox(c.stored);
        EXPECT_FLOAT_EQ(SignedDepthFromBox(c.stored, box, c.result), c.expected) << c.stored << " -> " << c.result;
    }
    // Dragged to the stop at zero and up again: "neg" stays lit and the sign comes back.
    const float zero = SignedDepthFromBox(-40.0f, EnvelopeDelayDepthBox(-40.0f), 0.0f);
    EXPECT_TRUE(DepthNegative(zero));
    EXPECT_FLOAT_EQ(SignedDepthFromBox(zero, EnvelopeDelayDepthBox(zero), 20.0f), -20.0f);
    // "neg" inverts.
    EXPECT_FALSE(DepthNegative(InvertDepthSign(-8.0f)));
    EXPECT_FLOAT_EQ(InvertDepthSign(-8.0f), 8.0f);
    const ValueBox inverter = EnvelopeInverterDepthBox(-8.0f);
    EXPECT_FLOAT_EQ(inverter.shown, 8.0f);
    EXPECT_FLOAT_EQ(SignedDepthFromBox(-8.0f, inverter, 16.0f), -16.0f);
}

TEST(ModulationEdit, SupportInPercentAndOutGainInDecibels) {
    const ValueBox support = SupportBox(0.2f);
    EXPECT_FLOAT_EQ(support.shown, 20.0f);
    EXPECT_FLOAT_EQ(35.0f * support.storedUnit, 0.35f);

    EXPECT_FLOAT_EQ(OutGainLinear(0.0f), 1.0f);
    EXPECT_NEAR(OutGainLinear(60.0f), 1000.0f, 1e-3f);
    EXPECT_NEAR(OutGainLinear(-60.0f), 0.001f, 1e-9f);
    EXPECT_FLOAT_EQ(OutGainDb(1.0f), 0.0f);
    EXPECT_NEAR(OutGainDb(1000.0f), 60.0f, 1e-4f);
    EXPECT_FLOAT_EQ(OutGainDb(0.0f), -60.0f);  // no gain: the bottom of the box
}

// ---- Ratios ----------------------------------------------------------------------------------

// The box a ratio gets: its format, the value it shows, its top and its mapping.
struct RatioBoxCase {
    float ratio;
    DynamicsSection section;
    const char* format;
    float shown, maximum;
    int mapping;
};

TEST(ModulationEdit, GateAndDuckInvertTheRatioAndChooseTheBox) {
    // "Gate" on a ducking 4 gives 0.25, shown 4.0 as a gate; "Duck" then gives 4 again.
    EXPECT_FLOAT_EQ(GateClicked(4.0f), 0.25f);
    EXPECT_FLOAT_EQ(DuckClicked(0.25f), 4.0f);
    const RatioBoxCase cases[] = {
        {0.25f, DynamicsSection::kDecay, "%1.1f : 1", 4.0f, 15.0f, kMapLog},
        {0.25f, DynamicsSection::kOutput, "%1.1f : 1", 4.0f, 15.0f, kMapLogZeroStop},
        {4.0f, DynamicsSection::kOutput, "1 : %1.1f", 4.0f, 30.0f, kMapLog},
        {1.0f, DynamicsSection::kDecay, "1 : %1.1f", 1.0f, 30.0f, kMapLog},  // off: edited as a duck
    };
    for (const RatioBoxCase& c : cases) {
        const ValueBox box = RatioBox(c.ratio, c.section);
        EXPECT_STREQ(box.format, c.format) << c.ratio;
        EXPECT_FLOAT_EQ(box.shown, c.shown) << c.ratio;
        EXPECT_FLOAT_EQ(box.minimum, 1.0f) << c.ratio;
        EXPECT_FLOAT_EQ(box.maximum, c.maximum) << c.ratio;
        EXPECT_EQ(box.mapping, c.mapping) << c.ratio;
    }
    // A lit button and the ratio 1 (off) change nothing.
    EXPECT_FLOAT_EQ(DuckClicked(4.0f), 4.0f);
    EXPECT_FLOAT_EQ(GateClicked(0.25f), 0.25f);
    EXPECT_FLOAT_EQ(DuckClicked(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(GateClicked(1.0f), 1.0f);
}

TEST(ModulationEdit, RatioFromTheBox) {
    EXPECT_FLOAT_EQ(RatioFromBox(0.25f, 8.0f), 0.125f);  // a gate box edits 1/ratio
    EXPECT_FLOAT_EQ(RatioFromBox(4.0f, 8.0f), 8.0f);     // a duck box the ratio
    EXPECT_FLOAT_EQ(RatioFromBox(1.0f, 2.0f), 2.0f);     // off is edited as a duck
    EXPECT_FLOAT_EQ(RatioFromBox(0.25f, 0.0f), 1.0f);    // the output gate's stop at zero: off
}

// ---- Dynamics curve --------------------------------------------------------------------------

// The plot shows what the engine does: in output mode with no make-up gain the plotted level
// over the input level is the engine's factor at that level's mean square.
TEST(ModulationEdit, CurveIsTheEnginesFactor) {
    const float ratios[] = {0.1f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 20.0f};
    const float thresholds[] = {-45.0f, -20.0f, -6.0f};
    const double levels[] = {-4.4, -3.0, -2.0, -1.0, -0.25};
    for (float r : ratios)
        for (float thr : thresholds)
            for (double decades : levels) {
                const double a = std::pow(10.0, decades);
                const DynamicsCurve curve = DesignDynamicsCurve(r, thr);
                const double engine = DynamicsFactor(curve.exponent, curve.knee, a * a);
                const double shown = DynamicsCurveLevel(decades, r, thr, 0.0f, true, 1.0f) / a;
                EXPECT_NEAR(shown, engine, 1e-9 * (1.0 + engine)) << "ratio " << r << " thr " << thr << " at " << decades;
            }
}

TEST(ModulationEdit, DecayCurveStaysAboveSupport) {
    // Off: the decay time is untouched whatever the support.
    EXPECT_DOUBLE_EQ(DynamicsCurveLevel(-2.0, 1.0f, -20.0f, 0.3f, false, 1.0f), 1.0);
    // A strong gate closes towards the support in quiet input and opens fully in loud input.
    EXPECT_NEAR(DynamicsCurveLevel(-4.5, 0.1f, -20.0f, 0.3f, false, 1.0f), 0.3, 1e-6);
    EXPECT_GT(DynamicsCurveLevel(0.0, 0.1f, -20.0f, 0.3f, false, 1.0f), 0.99);
    // A duck shortens the decay in loud input, never below the support.
    const double loud = DynamicsCurveLevel(0.0, 10.0f, -30.0f, 0.25f, false, 1.0f);
    EXPECT_LT(loud, 0.5);
    EXPECT_GE(loud, 0.25);
    // Out gain lifts the output curve: 60 dB is three decades.
    EXPECT_NEAR(DynamicsCurveLevel(-3.0, 1.0f, -20.0f, 0.0f, true, 1000.0f), 1.0, 1e-9);
}

}  // namespace
}  // namespace nevik
