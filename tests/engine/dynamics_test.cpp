// dynamics_test.cpp: the envelope follower's time constants and the decay and output curves.

#include "engine/dynamics.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/modulation.h"
#include "engine/stage_steps.h"
#include "support/engine/shaping_test_support.h"

namespace nevik {
namespace {

using testing::MakeDesignEngine;
using testing::NeutralRecord;

// Runs `samples` follower steps on a constant input power.
void Follow(FdnEngine& engine, float power, int samples) {
    // Only the low lane of each SSE register is used; the final envelope is stored back, so the
    // follower state carries into the next call, and the caller sets the start value beforehand
    // when it needs one.
    __m128 envelope = _mm_load_ss(&engine.envelope);
    const __m128 attack = _mm_load_ss(&engine.attackCoef), release = _mm_load_ss(&engine.releaseCoef);
    for (int n = 0; n < samples; ++n) envelope = EnvelopeStep(envelope, _mm_set_ss(power), attack, release);
    _mm_store_ss(&engine.envelope, envelope);
}

// Each case runs the one-pole follower for the whole number of samples in the time and expects P(1
// - 2^(-n/T)) rising and P·2^(-n/T) falling, with n truncated and T exact; for example, 0.01 s at
// 48 kHz is exactly 480 samples, so the rise reaches 0.8·0.5 = 0.4.
TEST(EnvelopeFollower, AttackAndReleaseAreHalfLives) {
    struct Case {
        float attackSeconds, releaseSeconds;
        double rateHz;
    };
    // The cases pair a fast attack with a slow release and the reverse, at three rates; 0.0002 s
    // at 96 kHz is 19.2 samples, so the run stops at 19 and expects 19/19.2 of a half-life.
    const Case cases[] = {{0.01f, 0.1f, 48000.0}, {0.5f, 0.002f, 44100.0}, {0.0002f, 5.0f, 96000.0}};
    for (const Case& c : cases) {
        ProgramRecord record = NeutralRecord();
        record.attack = c.attackSeconds;
        record.release = c.releaseSeconds;
        auto engine = MakeDesignEngine();
        ComputeEnvelopeCoefficients(*engine, record, c.rateHz);

        // From 0 toward a constant power P: P/2 after the attack time.
        const double attackSamples = static_cast<double>(c.attackSeconds) * c.rateHz;
        // Truncating here and using the same count in the expected value keeps fractional
        // half-lives from counting against the coefficient.
        const int whole = static_cast<int>(attackSamples);
        Follow(*engine, 0.8f, whole);
        const double expected = 0.8 * (1.0 - std::exp2(-whole / attackSamples));
        EXPECT_NEAR(engine->envelope, expected, 1e-3 * expected) << "attack " << c.attackSeconds;

        // From P toward silence: P/2 after the release time.
        engine->envelope = 0.8f;
        const double releaseSamples = static_cast<double>(c.releaseSeconds) * c.rateHz;
        const int wholeRelease = static_cast<int>(releaseSamples);
        Follow(*engine, 0.0f, wholeRelease);
        const double expectedRelease = 0.8 * std::exp2(-wholeRelease / releaseSamples);
        EXPECT_NEAR(engine->envelope, expectedRelease, 1e-3 * expectedRelease) << "release " << c.releaseSeconds;
    }
}

// Both a zero and a negative time map exactly to the 0.2 ms coefficient, which must lie strictly
// between 0 and 1.
TEST(EnvelopeFollower, TimesBelowPointTwoMillisecondsAreRaisedToIt) {
    ProgramRecord record = NeutralRecord();
    record.attack = 0.0f;
    record.release = -1.0f;
    auto engine = MakeDesignEngine();
    ComputeEnvelopeCoefficients(*engine, record, 48000.0);
    const float floorCoef = static_cast<float>(EnvelopeCoefficient(0.0002, 48000.0));
    EXPECT_EQ(engine->attackCoef, floorCoef);
    EXPECT_EQ(engine->releaseCoef, floorCoef);
    EXPECT_GT(floorCoef, 0.0f);
    EXPECT_LT(floorCoef, 1.0f);
}

// An engine whose curves come from the given ratios, thresholds and support.
std::unique_ptr<FdnEngine> CurveEngine(float decayRatio, float decayThresholdDb, float outputRatio,
                                       float outputThresholdDb, float support) {
    ProgramRecord record = NeutralRecord();
    record.decayRatio = decayRatio;
    record.decayThreshold = decayThresholdDb;
    record.outputRatio = outputRatio;
    record.outputThreshold = outputThresholdDb;
    record.support = support;
    auto engine = MakeDesignEngine();
    ComputeDynamicsCurves(*engine, record);
    return engine;
}

TEST(DynamicsCurves, DecayFactorDucksLoudAndGatesQuietInput) {
    struct Case {
        const char* name;
        float ratio, thresholdDb, support;
        double rms;
        double expected;
    };
    // Expected factors, worked: ratio 2 with a -20 dB threshold (rms 0.1) gives sqrt(0.5) at the
    // threshold, and support s blends as s + (1 - s)·curve, so 0.5 + 0.5·0.707; a gate in silence
    // falls to its support.
    const Case cases[] = {
        {"duck at the threshold level", 2.0f, -20.0f, 0.0f, 0.1, std::sqrt(0.5)},
        {"duck in silence", 2.0f, -20.0f, 0.0f, 0.0, 1.0},
        {"duck with support", 2.0f, -20.0f, 0.5f, 0.1, std::sqrt(0.5) * 0.5 + 0.5},
        {"hard duck far above the threshold", 30.0f, -40.0f, 0.0f, 1.0, std::pow(0.01 / 1.01, 29.0 / 30.0)},
        {"gate in silence falls to the support", 0.5f, -20.0f, 0.25f, 0.0, 0.25},
        {"gate at the knee", 0.5f, -20.0f, 0.0f, 0.1, 1.1 * 0.1 / 0.2},
        {"steep gate in silence", 1.0f / 15.0f, -60.0f, 0.1f, 0.0, 0.1},
        {"ratio 1 is off", 1.0f, -20.0f, 0.3f, 0.5, 1.0},
    };
    for (const Case& c : cases) {
        auto engine = CurveEngine(c.ratio, c.thresholdDb, 1.0f, 0.0f, c.support);
        // The follower tracks power, so rms is squared: rms 0.1 becomes an envelope of 0.01.
        engine->envelope = static_cast<float>(c.rms * c.rms);
        EXPECT_NEAR(DecayDynamicsFactor(*engine), c.expected, 1e-6) << c.name;
    }
}

TEST(DynamicsCurves, OutputFactorUsesItsOwnCurveWithoutSupport) {
    // The decay ratio is 1, so only the output curve acts; it reaches sqrt(0.5) at its threshold
    // even though the support is 0.5.
    auto engine = CurveEngine(1.0f, 0.0f, 2.0f, -20.0f, 0.5f);
    engine->envelope = 0.01f;   // rms 0.1
    EXPECT_NEAR(OutputDynamicsFactor(*engine), std::sqrt(0.5), 1e-6);
    EXPECT_EQ(DecayDynamicsFactor(*engine), 1.0);

    auto gate = CurveEngine(1.0f, 0.0f, 0.25f, -30.0f, 0.5f);
    gate->envelope = 0.0f;
    // The output gate ignores support: in silence it closes to below 1e-20 rather than to 0.5.
    EXPECT_LT(OutputDynamicsFactor(*gate), 1e-20);   // closed in silence, support ignored
    gate->envelope = 1.0f;
    EXPECT_GT(OutputDynamicsFactor(*gate), 0.99);    // open for a loud input
}

TEST(DynamicsCurves, RatiosOfOneLeaveModulationToTheLfos) {
    // Ratios of 1 and zero envelope depths leave kModulationActive clear, and even an envelope of
    // 4 gives factors of exactly 1.
    ProgramRecord record = NeutralRecord();   // ratios 1, envelope depths 0
    auto engine = MakeDesignEngine();
    ComputeModulationSetup(*engine, record, 48000.0);
    EXPECT_FALSE(engine->flags.Has(kModulationActive));
    engine->envelope = 4.0f;
    EXPECT_EQ(DecayDynamicsFactor(*engine), 1.0);
    EXPECT_EQ(OutputDynamicsFactor(*engine), 1.0);
}

TEST(DynamicsCurves, InverterDepthIsSignedOctaves) {
    // A depth d is expected as sign(d)·log2(1 + |d|): 3 gives 2 octaves, -3 gives -2, 0 gives 0
    // and 1000 gives log2 1001.
    const float depths[] = {3.0f, -3.0f, 0.0f, 1000.0f};
    const double octaves[] = {2.0, -2.0, 0.0, std::log2(1001.0)};
    for (int i = 0; i < 4; ++i) {
        ProgramRecord record = NeutralRecord();
        record.envInverterDepth = depths[i];
        auto engine = MakeDesignEngine();
        ComputeDynamicsCurves(*engine, record);
        EXPECT_NEAR(engine->envInverterDepth, octaves[i], 1e-5) << depths[i];
    }
}

TEST(DynamicsCurves, RecordsFromElsewhereGiveFiniteFactors) {
    // A ratio of 0 would divide by zero; a gate steeper than the editor allows underflows its
    // knee and level together.
    for (float ratio : {0.0f, -2.0f, 0.001f}) {
        // The same degenerate ratio feeds both curves, and each is probed in silence, at a
        // denormal-scale power and at full power; only finiteness is required.
        auto engine = CurveEngine(ratio, -60.0f, ratio, -60.0f, 0.2f);
        for (float envelope : {0.0f, 1e-30f, 1.0f}) {
            engine->envelope = envelope;
            EXPECT_TRUE(std::isfinite(DecayDynamicsFactor(*engine))) << ratio << ", " << envelope;
            EXPECT_TRUE(std::isfinite(OutputDynamicsFactor(*engine))) << ratio << ", " << envelope;
        }
    }
}

}  // namespace
}  // namespace nevik
