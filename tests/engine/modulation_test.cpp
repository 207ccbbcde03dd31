// modulation_test.cpp: control-block lengths, the seven LFO shapes, spread and shift, LFO2
// following LFO1, the process-wide random generator and the modulated control-block targets.

#include "engine/modulation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/delay_network.h"
#include "engine/segment_filters.h"
#include "support/engine/shaping_test_support.h"

namespace nevik {
namespace {

using testing::kTestPi;
using testing::MakeDesignEngine;
using testing::NeutralRecord;

// ============================================================================================
// Modulation setup
// ============================================================================================

TEST(ModulationSetup, ControlBlockIs20msShortenedByActiveLfosAndTheEnvelope) {
    // Each case holds a rate, an edit of the neutral record (captureless lambdas convert to the
    // function pointer), the expected block length in samples, and whether modulation should be
    // active.
    struct Case {
        const char* name;
        double rateHz;
        void (*edit)(ProgramRecord&);
        std::uint32_t blockLength;
        bool active;
    };
    // At 48 kHz the 20 ms block is 960 samples; at 44.1 kHz it is 882. Shorter expected lengths
    // come from an active LFO's period or from the envelope times.
    const Case cases[] = {
        {"nothing modulates", 48000.0, [](ProgramRecord&) {}, 960, false},
        {"nothing modulates at 44.1 kHz", 44100.0, [](ProgramRecord&) {}, 882, false},
        {"LFO1 of 0.1 s on the delay", 48000.0,
         [](ProgramRecord& r) { r.lfo[0].period = 0.1f; r.lfo[0].delayDepth = 1.0f; }, 151, true},
        {"LFO2 of 0.1 s on the inverter", 48000.0,
         [](ProgramRecord& r) { r.lfo[1].period = 0.1f; r.lfo[1].inverterDepth = 0.5f; }, 151, true},
        {"LFO without depths only runs its phase", 48000.0, [](ProgramRecord& r) { r.lfo[0].period = 0.1f; }, 960,
         false},
        {"LFO2 following LFO1 uses LFO1's period", 48000.0,
         [](ProgramRecord& r) {
             // A negative LFO2 period makes LFO2 follow LFO1, so LFO1's 0.05 s sets the block
             // length.
             r.lfo[0].period = 0.05f;
             r.lfo[1].period = -1.0f;
             r.lfo[1].outputDepth = 10.0f;
         },
         76, true},
        {"a slow LFO keeps the 20 ms block", 48000.0,
         [](ProgramRecord& r) { r.lfo[0].period = 10.0f; r.lfo[0].decayDepth = 5.0f; }, 960, true},
        {"a ducking curve limits the block to half the attack", 48000.0,
         [](ProgramRecord& r) { r.decayRatio = 2.0f; r.attack = 0.015625f; r.release = 0.1f; }, 376, true},
        {"an envelope depth limits the block to half the release", 48000.0,
         [](ProgramRecord& r) { r.envDelayDepth = 5.0f; r.attack = 1.0f; r.release = 0.004f; }, 97, true},
        {"an attack of zero is taken as 0.2 ms", 48000.0,
         [](ProgramRecord& r) { r.outputRatio = 0.5f; r.attack = 0.0f; }, 5, true},
        {"a rate below 50 Hz gives an empty block", 40.0, [](ProgramRecord&) {}, 0, false},
    };
    // Each case starts from a fresh neutral record and a fresh engine, so no edit or engine state
    // carries over. Setup must report success even at 40 Hz, where the block is empty.
    for (const Case& c : cases) {
        ProgramRecord record = NeutralRecord();
        c.edit(record);
        auto engine = MakeDesignEngine();
        EXPECT_TRUE(ComputeModulationSetup(*engine, record, c.rateHz)) << c.name;
        EXPECT_EQ(engine->controlBlockLength, c.blockLength) << c.name;
        EXPECT_EQ(engine->flags.Has(kModulationActive), c.active) << c.name;
    }
}

TEST(ModulationSetup, ConvertsPercentDegreesAndFactorsIntoEngineUnits) {
    ProgramRecord record = NeutralRecord();
    // The fields converted below are a period of 0.5 s, spread 100, decay depth 20, output depth
    // 30, a shift of 90 degrees and an inverter factor of 3.
    record.lfo[0] = LfoSettings{0.5f, 1.0f, 100.0f, kShapeTriangle, 20.0f, 30.0f, 90.0f, 3.0f};
    // A negative period marks LFO2 as following LFO1; setup keeps -1 as its phase step rather than
    // deriving a rate.
    record.lfo[1].period = -1.0f;
    auto engine = MakeDesignEngine();
    ComputeModulationSetup(*engine, record, 48000.0);
    // One cycle of 2π spread over period × rate samples: 0.5 s at 48 kHz is 24000 samples per
    // cycle.
    EXPECT_FLOAT_EQ(engine->lfoPhaseStep[0], static_cast<float>(2.0 * kTestPi / (0.5 * 48000.0)));
    EXPECT_EQ(engine->lfoPhaseStep[1], -1.0f);
    EXPECT_EQ(engine->lfoShape[0], kShapeTriangle);
    EXPECT_FLOAT_EQ(engine->lfoSpread[0], 1.0f);
    EXPECT_FLOAT_EQ(engine->lfoDecayDepth[0], 0.2f);
    EXPECT_FLOAT_EQ(engine->lfoOutputDepth[0], 0.3f);
    EXPECT_NEAR(engine->lfoShift[0], kTestPi / 2.0, 1e-5);
    EXPECT_FLOAT_EQ(engine->lfoInverterDepth[0], 2.0f);   // log2(3 + 1) octaves
}

// ============================================================================================
// LFO shapes
// ============================================================================================

TEST(LfoShapes, DeterministicShapesOverOnePeriod) {
    // Angles a little past the quarter points, as the engine forms them (phase + 4 pi).
    const double eps = 0.01;
    // The added 4π checks that the shapes accept angles beyond one turn. The angle is formed in
    // float at about 12.6 rad, hence the tolerance of 2e-5.
    const double quarter[4] = {eps, kTestPi / 2.0 + eps, kTestPi + eps, 1.5 * kTestPi + eps};
    struct Case {
        std::int32_t shape;
        double expected[4];
    };
    // The triangle changes by 2/π per radian and the ramps by 1/π per radian, so a small eps past
    // each quarter point moves the value by these amounts.
    const double e2 = eps * 2.0 / kTestPi;   // triangle slope
    const double e1 = eps / kTestPi;         // ramp slope
    // Per the table, the ramp up climbs from 0 to 1 over the first half turn, drops to -1 at π and
    // climbs back to 0. The ramp down mirrors it, the square is 1 then -1, and an unknown shape
    // number such as 7 gives 0.
    const Case cases[] = {
        {kShapeSine, {std::sin(eps), std::cos(eps), -std::sin(eps), -std::cos(eps)}},
        {kShapeTriangle, {e2, 1.0 - e2, -e2, -1.0 + e2}},
        {kShapeRampUp, {e1, 0.5 + e1, -1.0 + e1, -0.5 + e1}},
        {kShapeRampDown, {1.0 - e1, 0.5 - e1, -e1, -0.5 - e1}},
        {kShapeSquare, {1.0, 1.0, -1.0, -1.0}},
        {7, {0.0, 0.0, 0.0, 0.0}},
    };
    for (const Case& c : cases) {
        for (int q = 0; q < 4; ++q) {
            const float angle = static_cast<float>(quarter[q] + 4.0 * kTestPi);
            EXPECT_NEAR(LfoShapeValue(c.shape, angle), c.expected[q], 2e-5) << "shape " << c.shape << ", quarter " << q;
        }
    }
}

// An engine with both LFOs set up from `record` and the phases given.
std::unique_ptr<FdnEngine> LfoEngine(const ProgramRecord& record, float phase1, float phase2) {
    auto engine = MakeDesignEngine();
    ComputeModulationSetup(*engine, record, 48000.0);
    engine->lfoPhase[0] = phase1;
    engine->lfoPhase[1] = phase2;
    return engine;
}

TEST(LfoShapes, SquareWithFullSpreadLeadsEachLineByAQuarterCycle) {
    ProgramRecord record = NeutralRecord();
    record.lfo[0].shape = kShapeSquare;
    record.lfo[0].spread = 100.0f;
    auto engine = LfoEngine(record, 0.0f, 0.0f);
    const LfoValues atZero = EvaluateLfos(*engine);
    EXPECT_EQ(atZero.lfo1[0], 1.0f);
    EXPECT_EQ(atZero.lfo1[1], 1.0f);
    EXPECT_EQ(atZero.lfo1[2], -1.0f);
    EXPECT_EQ(atZero.lfo1[3], -1.0f);

    // Line k at phase p shows what line k - 1 shows a quarter cycle later.
    record.lfo[0].shape = kShapeSine;
    // Seventeen phases across one turn. The later engine's phase can pass 2π, which the shapes
    // accept, as the first shape test checks.
    for (float p = 0.05f; p < 6.2f; p += 0.37f) {
        auto now = LfoEngine(record, p, 0.0f);
        auto later = LfoEngine(record, p + static_cast<float>(kTestPi / 2.0), 0.0f);
        const LfoValues a = EvaluateLfos(*now);
        const LfoValues b = EvaluateLfos(*later);
        for (int k = 1; k < 4; ++k) EXPECT_NEAR(a.lfo1[k], b.lfo1[k - 1], 1e-5) << "phase " << p << ", line " << k;
    }
}

TEST(LfoShapes, ShiftMovesEveryLineByTheSameAngle) {
    ProgramRecord record = NeutralRecord();
    record.lfo[1].shape = kShapeTriangle;
    record.lfo[1].spread = 50.0f;
    record.lfo[1].shift = 60.0f;
    // A shift of 60 degrees is π/3. The shifted LFO2 at phase 1 must match the unshifted one at
    // phase 1 + π/3 on every line, with the same spread of 50 in both.
    auto shifted = LfoEngine(record, 0.0f, 1.0f);
    record.lfo[1].shift = 0.0f;
    auto plain = LfoEngine(record, 0.0f, 1.0f + static_cast<float>(kTestPi / 3.0));
    const LfoValues a = EvaluateLfos(*shifted);
    const LfoValues b = EvaluateLfos(*plain);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(a.lfo2[k], b.lfo2[k], 1e-5) << "line " << k;
}

TEST(LfoShapes, Lfo2WithNegativePeriodRunsOnLfo1sPhaseWithItsOwnShape) {
    ProgramRecord record = NeutralRecord();
    record.lfo[0].shape = kShapeSine;
    record.lfo[1].period = -1.0f;
    record.lfo[1].shape = kShapeRampUp;
    // Both LFOs read LFO1's phase of 1 rad. The sine gives sin(1), and the ramp up gives 1/π from
    // its slope of 1/π per radian; the test expects the same value on all four lines.
    auto engine = LfoEngine(record, 1.0f, 4.0f);   // LFO2's own phase is ignored
    const LfoValues values = EvaluateLfos(*engine);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(values.lfo1[k], std::sin(1.0), 1e-5);
        EXPECT_NEAR(values.lfo2[k], 1.0 / kTestPi, 1e-5);
    }
}

// The control block works out only the LFOs whose values meet a depth; one that modulates
// nothing stays 0 (its targets are the same), except noise, whose draws everything shares.
TEST(LfoShapes, ControlBlockEvaluatesOnlyTheLfosInUse) {
    // Each case edits LFO2 only. When evaluated is true, EvaluateLfosInUse must return what
    // EvaluateLfos returns; otherwise it must return zeros.
    struct Case {
        const char* what;
        void (*edit)(LfoSettings&);
        bool evaluated;
    };
    const Case cases[] = {
        {"no depth", [](LfoSettings&) {}, false},
        {"delay", [](LfoSettings& lfo) { lfo.delayDepth = 5.0f; }, true},
        {"decay", [](LfoSettings& lfo) { lfo.decayDepth = 5.0f; }, true},
        {"output level", [](LfoSettings& lfo) { lfo.outputDepth = 5.0f; }, true},
        {"inverter", [](LfoSettings& lfo) { lfo.inverterDepth = 2.0f; }, true},
        {"noise without depth", [](LfoSettings& lfo) { lfo.shape = kShapeNoise; }, true},
    };
    for (const Case& c : cases) {
        ProgramRecord record = NeutralRecord();
        record.lfo[1].period = 1.0f;
        record.lfo[1].shape = kShapeSine;
        c.edit(record.lfo[1]);
        // Both engines are built the same way, with LFO2 at phase 1 and the delay depths computed,
        // so they differ only in which evaluation runs.
        const auto make = [&record] {
            auto engine = LfoEngine(record, 0.0f, 1.0f);
            ComputeDelayDepths(*engine, record);
            return engine;
        };
        auto inUse = make();
        auto every = make();
        // The shared generator is reset before each evaluation, so a noise LFO draws the same
        // values in both.
        lfoRandomState.store(1);
        const LfoValues got = EvaluateLfosInUse(*inUse);
        lfoRandomState.store(1);
        const LfoValues all = EvaluateLfos(*every);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(got.lfo2[k], c.evaluated ? all.lfo2[k] : 0.0f) << c.what << ", line " << k;
            // The full evaluation must be nonzero, so an expected 0 for an unused LFO cannot pass
            // by coincidence.
            EXPECT_NE(all.lfo2[k], 0.0f) << c.what << ", line " << k;
        }
    }
}

TEST(LfoShapes, SampleAndHoldTakesNewValuesWhenItsPhaseWraps) {
    ProgramRecord record = NeutralRecord();
    record.lfo[0].shape = kShapeSampleHold;
    record.lfo[1].shape = kShapeSampleHold;
    record.lfo[1].period = -1.0f;   // follows LFO1
    auto engine = LfoEngine(record, 0.0f, 0.0f);

    lfoRandomState.store(1);
    // With no wrap nothing is drawn, so the generator state stays at 1.
    DrawSampleHold(*engine, LfoWraps{false, false});
    EXPECT_EQ(lfoRandomState.load(), 1u);   // nothing wrapped: no draw

    // LFO1 wraps: two draws for LFO1, and LFO2 follows it, so two more for LFO2.
    DrawSampleHold(*engine, LfoWraps{true, false});
    // Replays the generator from state 1. The four draws are, in order, LFO1's first and second
    // values, then LFO2's.
    std::uint32_t x = 1;
    float expected[4];
    for (float& value : expected) value = RandomValue(x = NextRandom(x));
    EXPECT_EQ(engine->sampleHold[0][0], expected[0]);
    EXPECT_EQ(engine->sampleHold[0][1], expected[1]);
    EXPECT_EQ(engine->sampleHold[1][0], expected[2]);
    EXPECT_EQ(engine->sampleHold[1][1], expected[3]);

    // First half cycle holds the first value, second half the second.
    engine->lfoPhase[0] = 1.0f;
    EXPECT_EQ(EvaluateLfos(*engine).lfo1[0], expected[0]);
    engine->lfoPhase[0] = 4.0f;
    EXPECT_EQ(EvaluateLfos(*engine).lfo2[0], expected[3]);
}

TEST(LfoShapes, NoiseDrawsPerLineAndSmoothsAcrossTheLinesOfOneLfo) {
    ProgramRecord record = NeutralRecord();
    record.lfo[0].shape = kShapeNoise;
    record.lfo[1].shape = kShapeSine;
    auto engine = LfoEngine(record, 0.0f, 0.0f);
    lfoRandomState.store(1);
    // LFO2 is a sine, so every draw made here belongs to LFO1's four lines.
    const LfoValues values = EvaluateLfos(*engine);
    std::uint32_t x = 1;
    float state = 0.0f;
    for (int k = 0; k < 4; ++k) {
        state += (RandomValue(x = NextRandom(x)) - state) * 0.5f;
        EXPECT_EQ(values.lfo1[k], state) << "line " << k;
        // Averaging from 0 with values in [-1, 1) keeps the result in that range.
        EXPECT_GE(values.lfo1[k], -1.0f);
        EXPECT_LT(values.lfo1[k], 1.0f);
    }
    // After exactly four draws, the shared state must equal the replayed one.
    EXPECT_EQ(lfoRandomState.load(), x);   // the sine LFO drew nothing
}

// ============================================================================================
// Random generator and phases
// ============================================================================================

TEST(RandomGenerator, FirstDrawFromTheInitialStateIs3513381) {
    EXPECT_EQ(NextRandom(1), 3513381u);
    // RandomValue maps a state to state / 2^22 - 1: here 3513381 / 4194304 - 1, about -0.1623.
    EXPECT_NEAR(RandomValue(NextRandom(1)), 3513381.0 / 4194304.0 - 1.0, 1e-7);
    EXPECT_NEAR(RandomValue(NextRandom(1)), -0.1623, 1e-4);
    // DrawRandom advances the shared lfoRandomState and returns the value of the new state.
    lfoRandomState.store(1);
    EXPECT_EQ(DrawRandom(), RandomValue(3513381u));
    EXPECT_EQ(lfoRandomState.load(), 3513381u);
    // Values lie in [-1, 1): the 23-bit state times 2^-22, less 1.
    EXPECT_EQ(RandomValue(0), -1.0f);
    EXPECT_LT(RandomValue(0x7FFFFF), 1.0f);
}

TEST(LfoPhases, WrapNotesPhasesPast2PiAndKeepsTheRemainder) {
    auto engine = MakeDesignEngine();
    engine->lfoPhase[0] = 7.0f;
    engine->lfoPhase[1] = 6.0f;
    // 7 exceeds 2π (about 6.283), so LFO1 wraps and keeps the remainder. 6 does not, so LFO2 keeps
    // its phase and reports no wrap.
    const LfoWraps wraps = WrapLfoPhases(*engine);
    EXPECT_TRUE(wraps.lfo1);
    EXPECT_FALSE(wraps.lfo2);
    EXPECT_NEAR(engine->lfoPhase[0], 7.0 - 2.0 * kTestPi, 1e-6);
    EXPECT_EQ(engine->lfoPhase[1], 6.0f);

    engine->lfoPhaseStep[0] = 0.01f;
    engine->lfoPhaseStep[1] = -1.0f;
    // Each phase moves by its step times the 100 samples: LFO1 by 1 rad. LFO2's step of -1 is
    // applied as it stands, giving 6 - 100, and no wrap takes place here.
    AdvanceLfoPhases(*engine, 100);
    EXPECT_NEAR(engine->lfoPhase[0], 7.0 - 2.0 * kTestPi + 1.0, 1e-5);
    EXPECT_EQ(engine->lfoPhase[1], 6.0f - 100.0f);
}

// ============================================================================================
// Control-block targets
// ============================================================================================

TEST(ControlBlockTargets, SegmentGainFollowsTheHalfLifeFactor) {
    struct Case {
        double gain, factor, expected;
    };
    // The expected values follow gain^(1/factor) for a positive factor and a gain below 1:
    // 0.5^(1/2) = √0.5 and 0.5^2 = 0.25. A factor of 0 or less gives 0, and gains of 1 or more
    // come back unchanged.
    const Case cases[] = {
        {0.5, 2.0, std::sqrt(0.5)},   // twice the half-life
        {0.5, 0.5, 0.25},             // half the half-life
        {0.5, 0.0, 0.0},              // no sustain
        {0.5, -1.0, 0.0},
        {1.0, 0.25, 1.0},             // frozen segments stay frozen
        {1.01, 0.5, 1.01},            // a compensated gain above 1 is left alone
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(ModulatedSegmentGain(c.gain, c.factor), c.expected, 1e-12) << c.gain << " x " << c.factor;
    }
}

TEST(ControlBlockTargets, EndLowpassOpensWhileTheReadPointMoves) {
    const double e = 0.4;
    // 2e/(e + 1) with e = 0.4 is the coefficient for a still read point; zero motion or a zero
    // delay leaves it unchanged.
    EXPECT_DOUBLE_EQ(EndLowpassCoefficient(e, 0.0, 1000.0), 2.0 * e / (e + 1.0));
    EXPECT_DOUBLE_EQ(EndLowpassCoefficient(e, 0.5, 0.0), 2.0 * e / (e + 1.0));   // zero delay: no division
    // With motion 0.5 and a long delay, e is opened by a factor of 1.75. At motion times delay = 1
    // it is opened halfway, by 1.375.
    const double open = e * 1.75;
    EXPECT_NEAR(EndLowpassCoefficient(e, 0.5, 1e6), 2.0 * open / (open + 1.0), 1e-9);
    // s = 1/cur: half the opening.
    const double half = e * 1.375;
    EXPECT_NEAR(EndLowpassCoefficient(e, 0.01, 100.0), 2.0 * half / (half + 1.0), 1e-12);
}

TEST(ControlBlockTargets, ModulatedTargetsCombineLfosAndDynamicsPerLine) {
    ProgramRecord record = NeutralRecord();
    record.delayLength[0] = 1.0f;                          // end gain 0.5 on line 0
    record.inverterFreq = 1000.0f;
    // The test reads 50 as the decay depth, 20 as the output depth and 1 as the inverter factor,
    // in that order after the shape.
    record.lfo[0] = LfoSettings{1.0f, 0.0f, 100.0f, kShapeSquare, 50.0f, 20.0f, 0.0f, 1.0f};
    auto engine = MakeDesignEngine();
    ComputeSegmentFilters(*engine, record, 48000.0, false);
    ComputeModulationSetup(*engine, record, 48000.0);
    // Output vectors of 1 and -2 make the output targets show the level factor directly: 1 × 1.2 =
    // 1.2 and -2 × 0.8 = -1.6.
    for (int k = 0; k < kLanes; ++k) {
        engine->outputVectorL.f[k] = 1.0f;
        engine->outputVectorR.f[k] = -2.0f;
    }
    ASSERT_TRUE(engine->flags.Has(kModulationActive));

    // No wraps, so no sample-and-hold draws. The block's LFO values and dynamics factors are
    // gathered first and then applied to the targets.
    const ControlBlockModulation modulation = BeginModulatedControlBlock(*engine, LfoWraps{false, false});
    EXPECT_EQ(modulation.lfo.lfo1[0], 1.0f);    // square at phase 0: lines 0, 1 up, 2, 3 down
    EXPECT_EQ(modulation.lfo.lfo1[2], -1.0f);
    EXPECT_EQ(modulation.decayFactor, 1.0);     // ratios of 1: no dynamics
    EXPECT_EQ(modulation.outputFactor, 1.0);
    const float noMotion[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    UpdateModulatedStageTargets(*engine, modulation, noMotion);

    // Decay: half-life times 1.5 on lines 0, 1 and 0.5 on lines 2, 3.
    EXPECT_NEAR(engine->segmentGainTarget[kReadEnd].f[0], std::pow(0.5, 1.0 / 1.5), 1e-6);
    EXPECT_NEAR(engine->segmentGainTarget[kReadEnd].f[2],
                std::pow(static_cast<double>(engine->segmentGain[kReadEnd].f[2]), 2.0), 1e-6);
    // Output level: times 1.2 and 0.8.
    EXPECT_NEAR(engine->outputTargetL.f[1], 1.2, 1e-6);
    EXPECT_NEAR(engine->outputTargetR.f[3], -1.6, 1e-6);
    // Inverter: one octave up (depth 1 -> log2(2) = 1 octave) on lines 0, 1, down on 2, 3.
    EXPECT_NEAR(engine->inverterTarget.f[0], InverterCoefficient(2000.0 / 48000.0), 1e-6);
    EXPECT_NEAR(engine->inverterTarget.f[3], InverterCoefficient(500.0 / 48000.0), 1e-6);
}

TEST(ControlBlockTargets, TargetsBelowTheFloatRangeBecomeZeroNotSubnormal) {
    ProgramRecord record = NeutralRecord();
    record.delayLength[0] = 1.0f;   // end gain 0.5 on line 0
    record.decayRatio = 0.5f;       // modulation on
    auto engine = MakeDesignEngine();
    ComputeSegmentFilters(*engine, record, 48000.0, false);
    ComputeModulationSetup(*engine, record, 48000.0);
    for (int k = 0; k < kLanes; ++k) engine->outputVectorL.f[k] = 0.5f;

    ControlBlockModulation modulation{};
    modulation.decayFactor = 1.0 / 130.0;   // 0.5^130 = 7e-40, subnormal as a float
    // 1e-39 times the output vector's 0.5 is also below the smallest normal float.
    modulation.outputFactor = 1e-39;
    const float still[4] = {};
    UpdateModulatedStageTargets(*engine, modulation, still);
    EXPECT_EQ(engine->segmentGainTarget[kReadEnd].f[0], 0.0f);
    EXPECT_EQ(engine->outputTargetL.f[0], 0.0f);
    // Every read point and lane is checked, not only the two targets tested above.
    for (int s = 0; s < kReadPoints; ++s) {
        for (int k = 0; k < kLanes; ++k) EXPECT_NE(std::fpclassify(engine->segmentGainTarget[s].f[k]), FP_SUBNORMAL);
    }
}

TEST(ControlBlockTargets, FrozenEndSegmentStaysTransparentWhileTheReadPointMoves) {
    ProgramRecord record = NeutralRecord();
    record.lfo[0].delayDepth = 10.0f;
    auto engine = MakeDesignEngine();
    // Freeze with an LFO on the delay: even with a read step of 0.3 and a motion of 500 on every
    // line, the end lowpass and end gain targets must stay exactly 1.
    ComputeSegmentFilters(*engine, record, 48000.0, /*freeze=*/true);
    ComputeModulationSetup(*engine, record, 48000.0);
    for (int k = 0; k < kLanes; ++k) engine->readStep.f[k] = 0.3f;
    const float moving[4] = {500.0f, 500.0f, 500.0f, 500.0f};
    UpdateModulatedStageTargets(*engine, BeginModulatedControlBlock(*engine, LfoWraps{}), moving);
    for (int k = 0; k < kLanes; ++k) {
        EXPECT_EQ(engine->endLowpassTarget.f[k], 1.0f);
        EXPECT_EQ(engine->segmentGainTarget[kReadEnd].f[k], 1.0f);
    }
}

TEST(ControlBlockTargets, StaticUpdateCopiesTheDesignedValues) {
    ProgramRecord record = NeutralRecord();
    record.highcut = 4000.0f;
    record.inverterFreq = 12000.0f;
    auto engine = MakeDesignEngine();
    ComputeSegmentFilters(*engine, record, 48000.0, false);
    engine->outputVectorL.f[2] = 0.7f;
    // Without modulation, the targets must copy the designed values: the end segment gain, the
    // output vector and the end lowpass coefficient.
    UpdateStaticStageTargets(*engine);
    EXPECT_EQ(engine->segmentGainTarget[kReadEnd].f[1], engine->segmentGain[kReadEnd].f[1]);
    EXPECT_EQ(engine->outputTargetL.f[2], 0.7f);
    EXPECT_NEAR(engine->endLowpassTarget.f[0], engine->lowpass[kReadEnd].coefficient.f[0], 1e-6);
    EXPECT_NEAR(engine->inverterTarget.f[0], 0.0, 1e-6);   // a quarter of the rate: tan(0)
}

}  // namespace
}  // namespace nevik
