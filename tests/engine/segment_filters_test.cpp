// segment_filters_test.cpp: segment gains, the lowpass / highpass / mid design measured through
// the per-sample chain, the mid peak search, the inverter and the saturator.

#include "engine/segment_filters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/modulation.h"
#include "engine/stage_steps.h"
#include "support/engine/shaping_test_support.h"

namespace nevik {
namespace {

using testing::Lane;
using testing::Lanes;
using testing::MakeDesignEngine;
using testing::MeasureSine;
using testing::NeutralRecord;

// The stages hold their state for a batch; these drive them one sample at a time.
__m128 SegmentChainStep(FdnEngine& engine, int readPoint, __m128 x) {
    SegmentChainStage chain(engine, readPoint);
    x = chain.Step(x);
    chain.Store(engine);
    return x;
}
__m128 InverterStep(FdnEngine& engine, __m128 v) {
    InverterStage inverter(engine);
    v = inverter.Step(v);
    inverter.Store(engine);
    return v;
}
__m128 SaturatorStep(FdnEngine& engine, __m128 v) {
    SaturatorStage saturator(engine);
    v = saturator.Step(v);
    saturator.Store(engine);
    return v;
}

constexpr double kRate = 48000.0;

// Designs `record` into a fresh engine with or without taps.
std::unique_ptr<FdnEngine> Design(const ProgramRecord& record, bool multitap, bool freeze = false,
                                  double rateHz = kRate) {
    auto engine = MakeDesignEngine();
    engine->flags.Set(kMultitap, multitap);
    ComputeSegmentFilters(*engine, record, rateHz, freeze);
    return engine;
}

// Settles every smoothed value of the chains on its target, as after a long static stretch.
void SettleOnTargets(FdnEngine& engine) {
    UpdateStaticStageTargets(engine);
    for (int s = 0; s < kReadPoints; ++s) engine.segmentGainNow[s] = engine.segmentGainTarget[s];
    engine.lowpass[kReadEnd].coefficient = engine.endLowpassTarget;
    engine.inverterCoefNow = engine.inverterTarget;
}

// ============================================================================================
// Segment gains
// ============================================================================================

struct GainCase {
    const char* name;
    float halfLife;
    float lineHalfLife;
    float delayLength;
    bool multitap;
    double expected[4];   // end, tap 1, tap 2, tap 3
};

TEST(SegmentGains, ShareTheLineDecayAmongSegmentsInProportionToTheirLengths) {
    const double quarter = std::pow(0.5, 0.25);
    const GainCase cases[] = {
        {"one pass halves the level", 1.0f, 1.0f, 1.0f, false, {0.5, 1.0, 1.0, 1.0}},
        {"taps split the decay in quarters", 1.0f, 1.0f, 1.0f, true, {quarter, quarter, quarter, quarter}},
        {"line half-life doubles the half-life", 1.0f, 2.0f, 1.0f, false, {std::sqrt(0.5), 1.0, 1.0, 1.0}},
        {"half a half-life per pass", 2.0f, 1.0f, 1.0f, false, {std::sqrt(0.5), 1.0, 1.0, 1.0}},
        {"short lines are raised to 0.01", 0.01f, 1.0f, 0.0f, false, {0.5, 1.0, 1.0, 1.0}},
        {"no sustain is floored at 1e-24", 1e-6f, 1.0f, 1.0f, false, {1e-24, 1.0, 1.0, 1.0}},
    };
    for (const GainCase& c : cases) {
        ProgramRecord record = NeutralRecord();
        record.halfLife = c.halfLife;
        for (int k = 0; k < kNumLines; ++k) {
            record.lineHalfLife[k] = c.lineHalfLife;
            record.delayLength[k] = c.delayLength;
        }
        auto engine = Design(record, c.multitap);
        for (int s = 0; s < kReadPoints; ++s) {
            for (int k = 0; k < kLanes; ++k) {
                EXPECT_NEAR(engine->segmentGain[s].f[k], c.expected[s], 1e-6 * c.expected[s])
                    << c.name << ", read point " << s << ", line " << k;
            }
        }
        EXPECT_TRUE(engine->flags.Has(kFeedbackOn)) << c.name;
    }
}

TEST(SegmentGains, ProductOfTapSegmentsIsTheWholeLineGain) {
    ProgramRecord record = NeutralRecord();
    record.delayLength[2] = 0.3f;
    record.tap1Position[2] = 0.1f;
    record.tap2Position[2] = 0.35f;
    record.tap3Position[2] = 0.9f;
    auto engine = Design(record, true);
    const double whole = std::exp2(-0.3 / 1.0);
    double product = 1.0;
    for (int s = 0; s < kReadPoints; ++s) product *= static_cast<double>(engine->segmentGain[s].f[2]);
    EXPECT_NEAR(product, whole, 1e-6);
}

TEST(SegmentGains, HalfLifeZeroSwitchesFeedbackOffAndClearsFilterStates) {
    ProgramRecord record = NeutralRecord();
    record.highcut = 3000.0f;
    auto engine = Design(record, true);
    engine->lowpass[kReadTap2].state.f[1] = 0.5f;
    engine->mid[kReadEnd].s1.f[0] = 0.25f;

    record.halfLife = 0.0f;
    ComputeSegmentFilters(*engine, record, kRate, false);
    EXPECT_FALSE(engine->flags.Has(kFeedbackOn));
    for (int k = 0; k < kLanes; ++k) {
        EXPECT_EQ(engine->segmentGain[kReadEnd].f[k], 0.0f);
        EXPECT_EQ(engine->segmentGain[kReadTap1].f[k], 1.0f);
        EXPECT_EQ(engine->segmentGain[kReadTap3].f[k], 1.0f);
    }
    EXPECT_EQ(engine->lowpass[kReadTap2].state.f[1], 0.0f);
    EXPECT_EQ(engine->mid[kReadEnd].s1.f[0], 0.0f);
}

TEST(SegmentGains, FreezeMakesEverySegmentTransparentWithoutDecay) {
    ProgramRecord record = NeutralRecord();
    record.highcut = 3000.0f;
    record.lowcut = 300.0f;
    record.midStretch = 3.0f;
    auto engine = Design(record, true, /*freeze=*/true);
    EXPECT_TRUE(engine->flags.Has(kFreezeActive));
    SettleOnTargets(*engine);

    // A full-band signal passes every read point's chain unchanged.
    for (int s = 0; s < kReadPoints; ++s) {
        for (int n = 0; n < 200; ++n) {
            const float x = static_cast<float>(std::sin(0.9 * n) + 0.3 * std::cos(2.7 * n));
            const __m128 out = SegmentChainStep(*engine, s, _mm_set1_ps(x));
            for (int k = 0; k < kLanes; ++k) ASSERT_NEAR(Lane(out, k), x, 1e-6f) << "read point " << s;
        }
    }
}

// ============================================================================================
// Filter magnitudes through the per-sample chain
// ============================================================================================

// Frequencies with a whole number of periods in the 24000 measured samples.
constexpr double kProbeHz[4] = {100.0, 1000.0, 3000.0, 12000.0};
constexpr int kSettle = 24000;
constexpr int kMeasure = 24000;

double ExpectedChainGain(const FdnEngine& engine, int readPoint, int line, double hz) {
    const float f = static_cast<float>(hz / kRate);
    const double mid = std::sqrt(static_cast<double>(MidMagnitudeSquared(
        f, engine.mid[readPoint].c1.f[line], engine.mid[readPoint].c2.f[line], engine.mid[readPoint].c3.f[line])));
    return static_cast<double>(engine.segmentGain[readPoint].f[line]) *
           static_cast<double>(LowpassMagnitude(f, engine.lowpass[readPoint].coefficient.f[line])) *
           static_cast<double>(HighpassMagnitude(f, engine.highpass[readPoint].coefficient.f[line])) * mid;
}

void ExpectChainMatchesDesign(FdnEngine& engine, int readPoint, const char* what) {
    SettleOnTargets(engine);
    const auto response = MeasureSine([&](__m128 x) { return SegmentChainStep(engine, readPoint, x); }, kProbeHz,
                                      kRate, kSettle, kMeasure);
    for (int k = 0; k < kLanes; ++k) {
        const double expected = ExpectedChainGain(engine, readPoint, k, kProbeHz[k]);
        EXPECT_NEAR(response.amplitude[k], expected, 2e-3 * expected + 1e-6)
            << what << " at " << kProbeHz[k] << " Hz, read point " << readPoint;
    }
}

// The chains skip the gain glide once it has come to rest; until then every sample glides, as
// a plain float loop shows, whichever batches the samples come in.
TEST(SegmentChain, GainAndEndLowpassGlideUntilTheyRestOnTheirFinalValue) {
    for (const int readPoint : {int{kReadEnd}, int{kReadTap2}}) {
        auto engine = Design(NeutralRecord(), true);
        engine->segmentGainNow[readPoint] = LineQuad{{0.0f, 1.0f, 0.25f, -0.5f}};
        engine->segmentGainTarget[readPoint] = LineQuad{{0.5f, 0.125f, 0.25f, 0.75f}};
        engine->lowpass[readPoint].coefficient = LineQuad{{0.2f, 0.2f, 0.9f, 1.0f}};
        engine->endLowpassTarget = LineQuad{{0.6f, 0.1f, 0.9f, 0.3f}};
        LineQuad gain = engine->segmentGainNow[readPoint];
        LineQuad lowpass = engine->lowpass[readPoint].coefficient;
        const auto glide = [](float& now, float target) { now = now + (target - now) * kSmoothingPerSample; };

        for (const std::uint32_t batch : {1u, 7u, 32u, 32u, 5u, 32u}) {
            for (int repeat = 0; repeat < 200; ++repeat) {
                SegmentChainStage chain(*engine, readPoint);
                for (std::uint32_t s = 0; s < batch; ++s) chain.Step(_mm_set1_ps(0.25f));
                chain.Store(*engine);
                for (std::uint32_t s = 0; s < batch; ++s) {
                    for (int k = 0; k < kLanes; ++k) {
                        glide(gain.f[k], engine->segmentGainTarget[readPoint].f[k]);
                        if (readPoint == kReadEnd) glide(lowpass.f[k], engine->endLowpassTarget.f[k]);
                    }
                }
            }
        }
        for (int k = 0; k < kLanes; ++k) {
            EXPECT_EQ(engine->segmentGainNow[readPoint].f[k], gain.f[k]) << readPoint << " lane " << k;
            EXPECT_EQ(engine->lowpass[readPoint].coefficient.f[k], lowpass.f[k]) << readPoint << " lane " << k;
            EXPECT_NEAR(gain.f[k], engine->segmentGainTarget[readPoint].f[k], 1e-4f);
        }
    }
}

TEST(SegmentChain, LowpassResponseMatchesItsDesignAndHalvesTheHalfLifeAtHighcut) {
    ProgramRecord record = NeutralRecord();
    record.delayLength[0] = 1.0f;   // G = 0.5 on line 0
    record.highcut = 3000.0f;
    auto engine = Design(record, false);
    ExpectChainMatchesDesign(*engine, kReadEnd, "lowpass");

    // At the cut frequency the loop gain is G^2: the half-life there is half the nominal one
    // (exact in the small-angle approximation, a few percent off at 3 kHz).
    const double g = static_cast<double>(engine->segmentGain[kReadEnd].f[0]);
    const double atCut = g * static_cast<double>(LowpassMagnitude(static_cast<float>(3000.0 / kRate),
                                                                  engine->lowpass[kReadEnd].coefficient.f[0]));
    EXPECT_NEAR(std::log2(atCut) / std::log2(g), 2.0, 0.05);
    EXPECT_LT(LowpassMagnitude(static_cast<float>(12000.0 / kRate), engine->lowpass[kReadEnd].coefficient.f[0]),
              LowpassMagnitude(static_cast<float>(100.0 / kRate), engine->lowpass[kReadEnd].coefficient.f[0]));
}

TEST(SegmentChain, HighpassResponseMatchesItsDesignAndIsCompensatedAtHighFrequencies) {
    ProgramRecord record = NeutralRecord();
    record.delayLength[0] = 1.0f;
    record.lowcut = 300.0f;
    auto engine = Design(record, false);
    ExpectChainMatchesDesign(*engine, kReadEnd, "highpass");

    const double h = static_cast<double>(engine->highpass[kReadEnd].coefficient.f[0]);
    EXPECT_GT(h, 0.0);
    // The segment gain carries (1 + h/2) ...
    EXPECT_NEAR(engine->segmentGain[kReadEnd].f[0], 0.5 * (1.0 + 0.5 * h), 1e-6);
    // ... and the half-life at the cut frequency is half the nominal one.
    const double atCut = static_cast<double>(engine->segmentGain[kReadEnd].f[0]) *
                         static_cast<double>(HighpassMagnitude(static_cast<float>(300.0 / kRate),
                                                               static_cast<float>(h)));
    EXPECT_NEAR(std::log2(atCut) / std::log2(0.5), 2.0, 0.05);
}

TEST(SegmentChain, TapChainsUseTheirOwnDesign) {
    ProgramRecord record = NeutralRecord();
    record.highcut = 2000.0f;
    record.lowcut = 100.0f;
    record.midStretch = 2.0f;
    auto engine = Design(record, true);
    for (int s = kReadTap1; s <= kReadTap3; ++s) ExpectChainMatchesDesign(*engine, s, "tap chain");
}

TEST(SegmentChain, MidStretchMultipliesTheHalfLifeAtTheCentre) {
    const float stretches[] = {0.25f, 0.5f, 2.0f, 6.0f};
    for (float stretch : stretches) {
        ProgramRecord record = NeutralRecord();
        record.delayLength[0] = 1.0f;   // G = 0.5, lowpass and highpass off
        record.midCenter = 1000.0f;
        record.midStretch = stretch;
        auto engine = Design(record, false);
        ExpectChainMatchesDesign(*engine, kReadEnd, "mid band");

        // Loop gain at the centre, measured through the chain: 0.5^(1/stretch).
        SettleOnTargets(*engine);
        const double centre[4] = {1000.0, 1000.0, 1000.0, 1000.0};
        const auto response = MeasureSine([&](__m128 x) { return SegmentChainStep(*engine, kReadEnd, x); }, centre,
                                          kRate, kSettle, kMeasure);
        EXPECT_NEAR(response.amplitude[0], std::pow(0.5, 1.0 / static_cast<double>(stretch)), 2e-3) << "stretch " << stretch;
    }
}

TEST(SegmentChain, MidStretchOnePassesTheSignalAndSkipsThePeakSearch) {
    ProgramRecord record = NeutralRecord();
    record.midStretch = 1.0f;
    midPeakFrequency.store(-1.0f);
    auto engine = Design(record, true);
    EXPECT_EQ(midPeakFrequency.load(), -1.0f);
    for (int s = 0; s < kReadPoints; ++s) {
        for (int k = 0; k < kLanes; ++k) EXPECT_EQ(engine->mid[s].c3.f[k], 0.0f);
    }
}

// ============================================================================================
// Mid peak search
// ============================================================================================

TEST(MidPeakSearch, SettlesOnTheHalfLifeRatioPeak) {
    struct Case {
        double centreHz, highcutHz, lowcutHz, stretch;
    };
    const Case cases[] = {
        {1000.0, 50001.0, 2.0, 3.0},   // flat segment: the peak is the centre
        {1000.0, 1500.0, 2.0, 4.0},    // lowpass near the centre pulls the peak down
        {300.0, 50001.0, 250.0, 2.0},  // highpass near the centre pushes it up
    };
    for (const Case& c : cases) {
        ProgramRecord record = NeutralRecord();
        for (float& length : record.delayLength) length = 1.0f;   // every line alike: the last one reports
        record.midCenter = static_cast<float>(c.centreHz);
        record.highcut = static_cast<float>(c.highcutHz);
        record.lowcut = static_cast<float>(c.lowcutHz);
        record.midStretch = static_cast<float>(c.stretch);
        auto engine = Design(record, false);

        // Rebuild the section the search ran on (designed for the gain at the centre) and scan
        // the ratio on a fine logarithmic grid.
        const SegmentResponse segment{engine->lowpass[kReadEnd].coefficient.f[0],
                                      engine->highpass[kReadEnd].coefficient.f[0],
                                      engine->segmentGain[kReadEnd].f[0]};
        const double f0 = c.centreHz / kRate;
        const float f0f = static_cast<float>(f0);
        const double p = std::pow(static_cast<double>(LowpassMagnitude(f0f, segment.lowpassCoef)) *
                                      static_cast<double>(HighpassMagnitude(f0f, segment.highpassCoef)) *
                                      static_cast<double>(segment.gain),
                                  1.0 / c.stretch - 1.0);
        const MidCoefficients mid = DesignMidSection(f0, std::sqrt(p) * 1.0, p);
        double bestF = 0.0, bestRho = -1e300;
        for (double l = -12.0; l <= -1.0; l += 0.0005) {
            const double rho = MidHalfLifeRatio(std::exp2(l), segment, mid);
            if (rho > bestRho) bestRho = rho, bestF = std::exp2(l);
        }
        const double found = SearchMidPeak(f0, segment, mid);
        const double l = std::log2(found);
        // The bisection settles where the ratio is the same a step below and a step above
        // (2^(1.1 l) and 2^(l / 1.1)), which lies within a fraction of an octave of the maximum.
        const double below = MidHalfLifeRatio(std::exp2(1.1 * l), segment, mid);
        const double above = MidHalfLifeRatio(std::exp2(l / 1.1), segment, mid);
        EXPECT_NEAR(above, below, 1e-4 * bestRho) << "centre " << c.centreHz;
        EXPECT_NEAR(l, std::log2(bestF), 0.25) << "centre " << c.centreHz;
        EXPECT_GT(MidHalfLifeRatio(found, segment, mid) - 1.0, 0.5 * (bestRho - 1.0)) << "centre " << c.centreHz;
        EXPECT_NEAR(midPeakFrequency.load(), found * kRate, 1e-4 * found * kRate);
    }
}

// ============================================================================================
// Coefficients stay finite on reachable edges
// ============================================================================================

bool AllFinite(const FdnEngine& engine) {
    auto finite = [](const LineQuad& q) {
        for (float x : q.f) {
            if (!std::isfinite(x)) return false;
        }
        return true;
    };
    for (int s = 0; s < kReadPoints; ++s) {
        if (!finite(engine.segmentGain[s]) || !finite(engine.lowpassParam[s]) ||
            !finite(engine.lowpass[s].coefficient) || !finite(engine.highpass[s].coefficient) ||
            !finite(engine.mid[s].c1) || !finite(engine.mid[s].c2) || !finite(engine.mid[s].c3)) {
            return false;
        }
    }
    return finite(engine.saturatorScale) && std::isfinite(engine.inverterFreq);
}

TEST(FilterDesign, CoefficientsStayFiniteOnEdgesTheControlsCanReach) {
    struct Case {
        const char* name;
        void (*edit)(ProgramRecord&);
        double rateHz;
    };
    const Case cases[] = {
        // y = (pi / G) lowcut / fs = 1/2 exactly: the highpass formula is 0/0 there.
        {"highpass at its removable singularity",
         [](ProgramRecord& r) {
             r.lowcut = static_cast<float>(0.5 * 48000.0 / 3.14159265358979323846);
             r.halfLife = 1e6f;   // G rounds to 1
         },
         48000.0},
        {"mid centre on the sample rate", [](ProgramRecord& r) { r.midCenter = 16000.0f; r.midStretch = 2.0f; },
         16000.0},
        {"mid centre above Nyquist", [](ProgramRecord& r) { r.midCenter = 16000.0f; r.midStretch = 4.0f; }, 22050.0},
        {"overunity on a segment with no sustain",
         [](ProgramRecord& r) {
             r.halfLife = 0.1f;
             for (float& d : r.delayLength) d = 16.0f;
             r.drive = 1.0f;
             r.overunity = 15.0f;
         },
         48000.0},
        {"huge half-life with every filter on",
         [](ProgramRecord& r) {
             r.halfLife = 1000.0f;
             r.lowcut = 2000.0f;
             r.highcut = 50.0f;
             r.midStretch = 16.0f;
             r.midQ = 0.2f;
         },
         48000.0},
        {"shortest half-life with every filter on",
         [](ProgramRecord& r) {
             r.halfLife = 0.1f;
             for (float& d : r.delayLength) d = 16.0f;
             r.lowcut = 2000.0f;
             r.highcut = 50.0f;
             r.midStretch = 0.1f;
             r.midCenter = 24.0f;
         },
         48000.0},
        {"drive without half-life", [](ProgramRecord& r) { r.halfLife = 0.0f; r.drive = 50.0f; r.overunity = 15.0f; },
         48000.0},
        {"sample rate not reported yet", [](ProgramRecord& r) { r.highcut = 1000.0f; r.lowcut = 100.0f; }, 0.0},
    };
    for (const Case& c : cases) {
        ProgramRecord record = NeutralRecord();
        c.edit(record);
        for (bool multitap : {false, true}) {
            auto engine = Design(record, multitap, false, c.rateHz);
            EXPECT_TRUE(AllFinite(*engine)) << c.name << (multitap ? ", taps" : "");
        }
    }
}

// ============================================================================================
// Inverter
// ============================================================================================

TEST(Inverter, IsAnAllpassWithMinus90DegreesAtItsFrequency) {
    ProgramRecord record = NeutralRecord();
    record.inverterFreq = 1000.0f;
    auto engine = Design(record, false);
    EXPECT_FLOAT_EQ(engine->inverterFreq, static_cast<float>(1000.0 / kRate));
    SettleOnTargets(*engine);

    const auto response =
        MeasureSine([&](__m128 v) { return InverterStep(*engine, v); }, kProbeHz, kRate, kSettle, kMeasure);
    for (int k = 0; k < kLanes; ++k) {
        // An allpass but for the state's leak, which costs a little at low frequencies.
        EXPECT_NEAR(response.amplitude[k], 1.0, 5e-3) << kProbeHz[k] << " Hz";
    }
    // Lane 1 runs at the inverter frequency: a quarter-cycle lag. Far below it the phase is
    // nearly untouched, far above it nearly inverted.
    EXPECT_NEAR(response.phase[1], -testing::kTestPi / 2.0, 0.01);
    EXPECT_GT(response.phase[0], -0.4);
    EXPECT_LT(std::fabs(response.phase[3]), 3.3);
    EXPECT_GT(std::fabs(response.phase[3]), 2.8);
}

TEST(Inverter, IsOffAtOrAbove50kHzAndWithoutAnyStageToRunIn) {
    struct Case {
        float hz;
        float halfLife;
        bool filtersBeforeOutput;
        bool off;
    };
    const Case cases[] = {
        {50000.0f, 1.0f, false, true},
        {50001.0f, 1.0f, true, true},
        {49999.0f, 1.0f, false, false},
        {1000.0f, 0.0f, false, true},    // no feedback, filters after the output: nothing runs
        {1000.0f, 0.0f, true, false},    // no feedback, filters before the output: the inverter runs
    };
    for (const Case& c : cases) {
        ProgramRecord record = NeutralRecord();
        record.inverterFreq = c.hz;
        record.halfLife = c.halfLife;
        record.flags = c.filtersBeforeOutput ? kFlagFiltersBeforeOutput : 0u;
        auto engine = Design(record, false);
        EXPECT_EQ(engine->inverterFreq == 0.0f, c.off) << c.hz << " Hz, half-life " << c.halfLife;
        UpdateStaticStageTargets(*engine);
        if (c.off) {
            EXPECT_EQ(engine->inverterTarget.f[2], 1.0f);
        }
    }
}

TEST(Inverter, CoefficientOneLeavesTheSignalUnchanged) {
    auto engine = MakeDesignEngine();
    for (int k = 0; k < kLanes; ++k) engine->inverterCoefNow.f[k] = engine->inverterTarget.f[k] = 1.0f;
    for (int n = 0; n < 100; ++n) {
        const float x = static_cast<float>(std::sin(0.37 * n));
        EXPECT_EQ(Lane(InverterStep(*engine, _mm_set1_ps(x)), 0), x);
    }
}

// ============================================================================================
// Saturator
// ============================================================================================

float Curve(float x, float drive, float scale) {
    return Lane(SaturatorCurve(_mm_set1_ps(x), _mm_set1_ps(drive), _mm_set1_ps(scale)), 0);
}

TEST(Saturator, CurveIsOddBoundedAndFlatBeyondThree) {
    for (float drive : {0.5f, 1.0f, 7.0f}) {
        for (float x = 0.0f; x < 5.0f; x += 0.01f) {
            const float y = Curve(x, drive, 2.0f);
            EXPECT_EQ(Curve(-x, drive, 2.0f), -y);
            EXPECT_LE(std::fabs(y), 2.0f * (1.0f + 1e-6f));
            if (drive * x >= 3.0f) {
                EXPECT_NEAR(y, 2.0f, 1e-5f);
            }
        }
    }
    // Slope drive * scale at zero.
    EXPECT_NEAR(Curve(1e-4f, 4.0f, 0.5f) / 1e-4f, 2.0f, 1e-3f);
}

TEST(Saturator, NeutralEmphasisUnityDriveFollowsTheRationalCurve) {
    ProgramRecord record = NeutralRecord();
    record.flags = kFlagFiltersBeforeOutput | 0x100u;
    record.halfLife = 0.0f;
    record.drive = 1.0f;
    record.overunity = 0.0f;
    auto engine = Design(record, false);
    ASSERT_TRUE(engine->flags.Has(kSaturationOn));
    EXPECT_EQ(engine->emphasisType, 0x100u);
    // The curve runs oversampled, through filters with memory: an input held until they have
    // settled comes out as the curve's value (they pass a constant unchanged).
    for (float x = -5.0f; x <= 5.0f; x += 0.125f) {
        const float u = std::fmin(std::fmax(x, -3.0f), 3.0f);
        const float expected = u * (u * u + 27.0f) / (9.0f * u * u + 27.0f);
        float y = 0.0f;
        for (int held = 0; held < 200; ++held) y = Lane(SaturatorStep(*engine, _mm_set1_ps(x)), 0);
        EXPECT_NEAR(y, expected, 2e-6f) << x;
    }
}

TEST(Saturator, ScaleMakesUpLineZerosEndLossRaisedToOverunity) {
    ProgramRecord record = NeutralRecord();
    record.delayLength[0] = 1.0f;   // end gain 0.5 on line 0
    record.drive = 2.0f;
    for (float overunity : {0.0f, 1.0f, 2.5f}) {
        record.overunity = overunity;
        auto engine = Design(record, false);
        // Small-signal gain drive * scale = 0.5^-overunity.
        EXPECT_NEAR(static_cast<double>(engine->saturatorScale.f[3]) * 2.0, std::pow(0.5, -overunity), 1e-5);
    }
    record.drive = 0.0f;
    auto off = Design(record, false);
    EXPECT_FALSE(off->flags.Has(kSaturationOn));
}

// A half life shorter than the line loses more than 6 dB per pass; the make-up answers 6 dB of it,
// so the curve's level (the scale) stays near the program's instead of running to the clamps.
TEST(Saturator, MakeUpAnswersAtMostSixDecibelsOfLossPerPass) {
    struct Case {
        float halfLife;     // line 0 is one time base long: end gain 2^(-1 / halfLife)
        float overunity;
        double makeUp;      // drive times scale
    };
    const Case cases[] = {
        {2.0f, 2.0f, 2.0},      // 3 dB per pass: made up in full, 2^(0.5 * 2)
        {1.0f, 3.0f, 8.0},      // 6 dB per pass: in full
        {0.5f, 1.0f, 2.0},      // 12 dB: as 6 dB
        {0.05f, 3.0f, 8.0},     // 120 dB: as 6 dB
        {0.01f, 15.0f, 32768.0},
    };
    ProgramRecord record = NeutralRecord();
    record.delayLength[0] = 1.0f;
    record.drive = 4.0f;
    for (const Case& c : cases) {
        record.halfLife = c.halfLife;
        record.overunity = c.overunity;
        auto engine = Design(record, false);
        EXPECT_NEAR(static_cast<double>(engine->saturatorScale.f[0]) * 4.0 / c.makeUp, 1.0, 1e-5)
            << "half life " << c.halfLife << ", overunity " << c.overunity;
    }
}

// Output over input of a steady signal after the emphasis variant settled: DC (every sample
// the same) or Nyquist (alternating signs).
double SteadyGain(std::uint32_t emphasis, float amplitude, bool nyquist) {
    auto engine = MakeDesignEngine();
    engine->emphasisType = emphasis;
    for (int k = 0; k < kLanes; ++k) {
        engine->drive.f[k] = 1.0f;
        engine->saturatorScale.f[k] = 1.0f;
    }
    float out = 0.0f;
    for (int n = 0; n < 400; ++n) {
        const float x = (nyquist && (n & 1)) ? -amplitude : amplitude;
        out = Lane(SaturatorStep(*engine, _mm_set1_ps(x)), 0);
        out = (nyquist && (n & 1)) ? -out : out;
    }
    return static_cast<double>(out) / static_cast<double>(amplitude);
}

TEST(Saturator, EmphasisVariantsAreLinearForSmallSignalsAndDriveLowsOrHighsHarder) {
    constexpr std::uint32_t kLow = 0, kNeutral = 0x100, kHigh = 0x200;
    for (bool nyquist : {false, true}) {
        for (std::uint32_t e : {kLow, kNeutral, kHigh}) {
            EXPECT_NEAR(SteadyGain(e, 1e-4f, nyquist), 1.0, 1e-3) << "emphasis " << e << (nyquist ? " Nyquist" : " DC");
        }
    }
    // "L" compresses low frequencies more than "N", "H" less; at Nyquist the other way round.
    EXPECT_LT(SteadyGain(kLow, 0.5f, false), SteadyGain(kNeutral, 0.5f, false));
    EXPECT_LT(SteadyGain(kNeutral, 0.5f, false), SteadyGain(kHigh, 0.5f, false));
    EXPECT_LT(SteadyGain(kHigh, 0.5f, true), SteadyGain(kNeutral, 0.5f, true));
    EXPECT_LT(SteadyGain(kNeutral, 0.5f, true), SteadyGain(kLow, 0.5f, true));
}

}  // namespace
}  // namespace nevik
