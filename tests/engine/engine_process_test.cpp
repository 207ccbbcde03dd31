// The process call as the host sees it: decay, freeze, bypass, clamps, slicing, the two loop
// forms, the request protocol, reset and denormals.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/modulation.h"
#include "support/engine/network_harness.h"

namespace nevik::networktest {
namespace {

// Four lines of different lengths mixed by a rotation in both planes, impulse into all of them,
// every line heard (lines 0 and 2 left, 1 and 3 right). Lengths are whole samples at 32768 Hz.
constexpr float kRate = 32768.0f;

ProgramRecord ReverbProgram(float halfLifeTimeBases) {
    ProgramRecord record = TestProgram();
    record.timeBase = 512.0f / kRate;  // 512 samples
    const float lengths[4] = {1.0f, 1.3125f, 1.6875f, 2.0625f};
    for (int k = 0; k < kNumLines; ++k) record.delayLength[k] = lengths[k];
    record.halfLife = halfLifeTimeBases;
    record.alpha = 40.0f;
    record.beta = 70.0f;
    return record;
}

// ============================================================================================
// Decay, freeze, bypass, clamps
// ============================================================================================

// Energy leaving each line's end per sample, for an impulse into all lines: flux[k][t]. Each
// line is heard on its own (two renders: lines 0 and 1, then lines 2 and 3, on the two channels).
using LineFlux = std::array<std::vector<double>, 4>;

LineFlux LineEndFlux(const ProgramRecord& base, std::size_t frames, bool freeze) {
    LineFlux flux;
    for (int pair = 0; pair < 2; ++pair) {
        ProgramRecord record = base;
        for (int k = 0; k < kNumLines; ++k) record.outputVector[k][0] = record.outputVector[k][1] = 0.0f;
        record.outputVector[2 * pair][0] = 1.0f;
        record.outputVector[2 * pair + 1][1] = 1.0f;
        NetworkHarness harness(record, SampleLoopForm::kSse2, kRate);
        StoreRequest(harness.engine->requests.freeze, freeze ? 1 : 0);
        harness.Settle();
        const Stereo out = harness.Render(Impulse(frames));
        flux[2 * pair].resize(frames);
        flux[2 * pair + 1].resize(frames);
        for (std::size_t t = 0; t < frames; ++t) {
            flux[2 * pair][t] = static_cast<double>(out.left[t]) * static_cast<double>(out.left[t]);
            flux[2 * pair + 1][t] = static_cast<double>(out.right[t]) * static_cast<double>(out.right[t]);
        }
    }
    return flux;
}

// A pass through a line of r time bases loses 2^(-r / H). The output tap comes before the
// segment gain, so what leaves line k at time t has lost 2^(-(t - length_k) / H) against the
// lossless (frozen) network: window by window the level falls 6.02 dB per H time bases.
TEST(Decay, LevelFallsSixDecibelsPerHalfLife) {
    const double lineSamples[4] = {512.0, 672.0, 864.0, 1056.0};
    for (const float halfLife : {4.0f, 10.0f}) {
        const double halfLifeSamples = static_cast<double>(halfLife) * 512.0;
        const auto frames = static_cast<std::size_t>(halfLifeSamples * 8);
        const LineFlux decaying = LineEndFlux(ReverbProgram(halfLife), frames, false);
        const LineFlux lossless = LineEndFlux(ReverbProgram(halfLife), frames, true);

        const std::size_t window = 512;
        double firstLevel = 0.0;
        int checked = 0;
        for (std::size_t w = 1; w < frames / window; ++w) {
            double measured = 0.0, ideal = 0.0;
            for (int k = 0; k < kNumLines; ++k)
                for (std::size_t t = w * window; t < (w + 1) * window; ++t) {
                    measured += decaying[k][t];
                    ideal += lossless[k][t] * std::exp2(-2.0 * (static_cast<double>(t) - lineSamples[k]) / halfLifeSamples);
                }
            const double level = 10.0 * std::log10(measured);
            if (w == 1) firstLevel = level;
            if (firstLevel - level > 40.0) break;
            EXPECT_NEAR(level, 10.0 * std::log10(ideal), 0.5) << "half life " << halfLife << ", window " << w;
            ++checked;
        }
        EXPECT_GE(checked, 8);
    }
}

// Energy held in the four lines: the values written and not yet read.
double StoredEnergy(const FdnEngine& engine) {
    double energy = 0.0;
    const std::uint32_t mask = engine.ringMask.u[0];
    for (int k = 0; k < kLanes; ++k)
        for (std::uint32_t j = 1; j <= engine.intLength.u[k]; ++j) {
            const double x = engine.delayMemory[(engine.writePos.u[k] - j) & mask];
            energy += x * x;
        }
    return energy;
}

TEST(Decay, FreezeHoldsTheEnergyOfAnImpulse) {
    NetworkHarness harness(ReverbProgram(2.0f), SampleLoopForm::kSse2, kRate);
    StoreRequest(harness.engine->requests.freeze, 1);
    harness.Settle();
    harness.Render(Impulse(64));
    const double held = StoredEnergy(*harness.engine);
    EXPECT_NEAR(held, 4.0, 1e-4);  // the impulse entered all four lines
    for (int second = 0; second < 4; ++second) {
        harness.Render(Silence(static_cast<std::size_t>(kRate)));
        // Not a trace of decay: the smoothed gains settle within a few ulps of 1 under the
        // loop's rounding toward negative infinity, a loss far below 0.05 dB in 4 s.
        EXPECT_NEAR(10.0 * std::log10(StoredEnergy(*harness.engine) / held), 0.0, 0.05) << "after " << second + 1 << " s";
    }
}

TEST(Bypass, OutputIsTheInput) {
    ProgramRecord record = ReverbProgram(10.0f);
    record.wetLevel = 100.0f;
    record.dryLevel = 0.0f;
    NetworkHarness harness(record, SampleLoopForm::kSse2, kRate);
    StoreRequest(harness.engine->requests.bypass, 1);
    const Stereo in = Noise(4096, 1.0f);
    const Stereo out = harness.Render(in);
    for (std::size_t i = 0; i < in.size(); ++i) {
        EXPECT_NEAR(out.left[i], in.left[i], 1e-7) << i;  // plus the anti-denormal offset
        EXPECT_NEAR(out.right[i], in.right[i], 1e-7) << i;
    }
}

TEST(Clamps, OutputNeverExceedsFour) {
    ProgramRecord record = ReverbProgram(1000.0f);
    record.dryLevel = 100.0f;
    record.outputGain = 1000.0f;
    NetworkHarness harness(record, SampleLoopForm::kSse2, kRate);
    const Stereo out = harness.Render(Noise(32768, 50.0f));
    float largest = 0.0f;
    for (std::size_t i = 0; i < out.size(); ++i) largest = std::max({largest, std::fabs(out.left[i]), std::fabs(out.right[i])});
    EXPECT_EQ(largest, 4.0f);
}

TEST(Clamps, NonFiniteInputDoesNotBreakTheNetwork) {
    NetworkHarness harness(ReverbProgram(2.0f), SampleLoopForm::kSse2, kRate);
    NetworkHarness reference(ReverbProgram(2.0f), SampleLoopForm::kSse2, kRate);
    Stereo bad(256);
    bad.left[10] = std::numeric_limits<float>::quiet_NaN();
    bad.right[20] = std::numeric_limits<float>::infinity();
    bad.left[30] = -std::numeric_limits<float>::infinity();
    const Stereo first = harness.Render(bad);
    reference.Render(Silence(256));
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_TRUE(std::isfinite(first.left[i]) && std::isfinite(first.right[i])) << i;
    }
    // Long after the bad samples the network answers an impulse like one that never saw them.
    harness.Render(Silence(kRate * 6));
    reference.Render(Silence(kRate * 6));
    const Stereo out = harness.Render(Impulse(8192));
    const Stereo expected = reference.Render(Impulse(8192));
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out.left[i], expected.left[i], 1e-3) << i;
}

// Samples no source produces count as silence, as NaN always has: a burst of infinities or of
// magnitudes beyond +60 dBFS leaves the output the same, bit for bit, as a burst of NaN, in both
// loop forms.
TEST(Clamps, InputBeyondSixtyDecibelsCountsAsSilence) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const auto withBurst = [](float value) {
        Stereo in = Noise(8192, 0.5f);
        std::fill(in.left.begin() + 1000, in.left.begin() + 1512, value);
        std::fill(in.right.begin() + 1000, in.right.begin() + 1512, value);
        return in;
    };
    for (const SampleLoopForm form : {SampleLoopForm::kSse2, SampleLoopForm::kSse}) {
        ProgramRecord record = ReverbProgram(50.0f);
        record.dryLevel = 50.0f;
        NetworkHarness nan(record, form, kRate);
        const Stereo expected = nan.Render(withBurst(std::numeric_limits<float>::quiet_NaN()));
        for (const float value : {kInf, -kInf, 1e30f, -1000.5f}) {
            NetworkHarness harness(record, form, kRate);
            const Stereo out = harness.Render(withBurst(value));
            EXPECT_EQ(0, std::memcmp(out.left.data(), expected.left.data(), out.size() * sizeof(float))) << value;
            EXPECT_EQ(0, std::memcmp(out.right.data(), expected.right.data(), out.size() * sizeof(float))) << value;
        }
    }
}

// A burst just below that limit floods every line; once a quarter of a control block (20 ms)
// sits at the output clamp while the input is quiet, the network is emptied, and then plays on.
// Hosts that process in place (the same buffers for input and output) get the same.
TEST(Clamps, FloodedNetworkIsEmptiedWithinTwoControlBlocks) {
    const auto blockFrames = static_cast<std::size_t>(0.02f * kRate);
    for (const bool inPlace : {false, true}) {
        NetworkHarness harness(ReverbProgram(1000.0f), SampleLoopForm::kSse2, kRate);  // 16 s to halve
        Stereo in(16384);
        std::fill(in.left.begin() + 1000, in.left.begin() + 1512, 999.0f);
        std::fill(in.right.begin() + 1000, in.right.begin() + 1512, -999.0f);
        in.left[12000] = 0.5f;
        Stereo out = in;
        for (std::size_t at = 0; at < in.size(); at += 128) {
            const float* inputs[2] = {(inPlace ? out : in).left.data() + at, (inPlace ? out : in).right.data() + at};
            float* outputs[2] = {out.left.data() + at, out.right.data() + at};
            harness.engine->Process(inputs, outputs, 128);
        }
        std::size_t lastClamped = 0;
        for (std::size_t i = 1512; i < 12000; ++i)
            if (std::fabs(out.left[i]) >= 4.0f || std::fabs(out.right[i]) >= 4.0f) lastClamped = i;
        EXPECT_GT(lastClamped, 1512u) << "the burst did not flood the lines; in place: " << inPlace;
        EXPECT_LE(lastClamped, 1512 + 2 * blockFrames) << "in place: " << inPlace;
        EXPECT_GT(Energy(out.left, 12000, out.size()), 1e-4) << "the network plays on; in place: " << inPlace;
    }
}

// ============================================================================================
// Slicing and the two loop forms
// ============================================================================================

// Everything at once: taps with inner feedback, cross mixing and swap, tap outputs, modulated
// delays, decay and output, envelope dynamics, filters, inverter and saturator.
ProgramRecord EverythingProgram(bool filtersBeforeOutput, std::uint32_t emphasis) {
    ProgramRecord record = ReverbProgram(6.0f);
    record.flags = kFlagMultitap | kFlagInnerFeedback | kFlagCrossMixing | kFlagSwapRowsColumns | kFlagTapOutputs |
                   emphasis | (filtersBeforeOutput ? kFlagFiltersBeforeOutput : 0u);
    record.dryLevel = 30.0f;
    record.phi = 20.0f;
    record.theta = 35.0f;
    record.tapOutputGain[0] = 0.2f;
    record.tapOutputGain[2] = -0.3f;
    record.lowcut = 60.0f;
    record.highcut = 6000.0f;
    record.inverterFreq = 500.0f;
    record.drive = 2.0f;
    record.overunity = 0.5f;
    record.midCenter = 800.0f;
    record.midStretch = 2.0f;
    record.lfo[0].period = 0.07f;
    record.lfo[0].delayDepth = 3.0f;
    record.lfo[0].spread = 100.0f;
    record.lfo[0].decayDepth = 20.0f;
    record.lfo[0].shape = kShapeTriangle;
    record.lfo[1].period = -1.0f;   // follows LFO1
    record.lfo[1].outputDepth = 30.0f;
    record.lfo[1].inverterDepth = 1.0f;
    record.lfo[1].shift = 90.0f;
    record.decayRatio = 2.0f;
    record.decayThreshold = -20.0f;
    record.outputRatio = 0.5f;
    record.outputThreshold = -30.0f;
    record.envDelayDepth = 1.0f;
    return record;
}

TEST(Slicing, TwoCallsOf64EqualOneCallOf128) {
    for (const bool before : {false, true}) {
        const ProgramRecord record = EverythingProgram(before, 0x200);
        NetworkHarness whole(record, SampleLoopForm::kSse2, kRate);
        NetworkHarness halves(record, SampleLoopForm::kSse2, kRate);
        const Stereo in = Noise(kRate, 0.5f);
        const Stereo a = whole.Render(in, 128);
        const Stereo b = halves.Render(in, 64);
        ASSERT_TRUE(whole.engine->flags.Has(kModulationActive));
        EXPECT_EQ(std::memcmp(a.left.data(), b.left.data(), a.size() * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(a.right.data(), b.right.data(), a.size() * sizeof(float)), 0);
    }
}

// The loop runs its stages across batches of samples; it must never read, within a batch, a
// slot an earlier sample of the batch wrote. Lines and segments only a few samples long, end
// reads sliding under modulation and taps at the very ends of the lines put reads that close
// to writes; running sample by sample is the reference.
TEST(Slicing, ShortLinesMatchSampleBySample) {
    struct Case {
        const char* what;
        float timeBase;
        bool modulated;
        float tapPositions[3];
    };
    const Case cases[] = {
        {"segments of a few samples, modulated", 0.0004f, true, {0.25f, 0.5f, 0.75f}},
        {"lines of a few samples, modulated", 0.0001f, true, {0.3f, 0.6f, 0.9f}},
        {"taps at the line ends", 0.001f, false, {0.0f, 0.01f, 1.0f}},
        {"lines shorter than a sample", 0.00001f, true, {0.25f, 0.5f, 0.75f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRecord record = EverythingProgram(false, 0x100);
        record.timeBase = c.timeBase;
        for (int k = 0; k < kNumLines; ++k) {
            record.tap1Position[k] = c.tapPositions[0];
            record.tap2Position[k] = c.tapPositions[1];
            record.tap3Position[k] = c.tapPositions[2];
        }
        if (!c.modulated) {
            for (auto& lfo : record.lfo) lfo.delayDepth = lfo.decayDepth = lfo.outputDepth = lfo.inverterDepth = 0.0f;
            record.envDelayDepth = 0.0f;
            record.decayRatio = record.outputRatio = 1.0f;
        }
        Stereo in = Noise(kRate / 2, 0.5f);
        for (std::size_t i = 9000; i < 9100; ++i) in.left[i] = 3.0f;   // the envelope swings the lengths
        // Both start on long lines, then change to the short ones as a program change does.
        NetworkHarness whole(EverythingProgram(true, 0x200), SampleLoopForm::kSse2, kRate);
        NetworkHarness single(EverythingProgram(true, 0x200), SampleLoopForm::kSse2, kRate);
        single.engine->longestBatch = 1;
        whole.Render(Noise(4000, 0.5f), 500);
        single.Render(Noise(4000, 0.5f), 500);
        whole.Load(record);
        single.Load(record);
        const Stereo a = whole.Render(in, 500);
        const Stereo b = single.Render(in, 500);
        ASSERT_EQ(whole.engine->flags.Has(kModulationActive), c.modulated);
        EXPECT_EQ(std::memcmp(a.left.data(), b.left.data(), a.size() * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(whole.engine->delayMemory, single.engine->delayMemory, kDelayMemoryFloats * sizeof(float)), 0);
        EXPECT_GT(Energy(a.left, 0, a.size()), 1.0);
    }
}

TEST(LoopForms, SseAndSse2FormsAreBitIdentical) {
    struct Case {
        bool filtersBeforeOutput;
        std::uint32_t emphasis;
        std::int32_t lfoShapes[2];
        float lfo2Period;   // -1: LFO2 follows LFO1
    };
    // The random shapes draw from the process-wide generator: each form starts from the same state.
    const Case cases[] = {{false, 0u, {kShapeTriangle, kShapeSine}, -1.0f},
                          {true, 0x100u, {kShapeTriangle, kShapeSine}, -1.0f},
                          {true, 0x200u, {kShapeSampleHold, kShapeNoise}, 0.05f}};
    for (const Case& c : cases) {
        ProgramRecord record = EverythingProgram(c.filtersBeforeOutput, c.emphasis);
        record.lfo[0].shape = c.lfoShapes[0];
        record.lfo[1].shape = c.lfoShapes[1];
        record.lfo[1].period = c.lfo2Period;
        const Stereo in = Noise(kRate, 0.8f, 99);
        lfoRandomState.store(12345);
        NetworkHarness sse2(record, SampleLoopForm::kSse2, kRate);
        const Stereo a = sse2.Render(in, 96);
        lfoRandomState.store(12345);
        NetworkHarness sse(record, SampleLoopForm::kSse, kRate);
        const Stereo b = sse.Render(in, 96);
        EXPECT_EQ(std::memcmp(a.left.data(), b.left.data(), a.size() * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(a.right.data(), b.right.data(), a.size() * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(sse2.engine->delayMemory, sse.engine->delayMemory, kDelayMemoryFloats * sizeof(float)), 0);
        double energy = Energy(a.left, 0, a.size());
        EXPECT_GT(energy, 1.0);  // the comparison is about a live signal
    }
}

TEST(LoopForms, WithoutSseNothingIsWritten) {
    NetworkHarness harness(ReverbProgram(2.0f), SampleLoopForm::kNone, kRate);
    Stereo out(64);
    std::fill(out.left.begin(), out.left.end(), 7.0f);
    const Stereo in = Noise(64, 1.0f);
    const float* inputs[2] = {in.left.data(), in.right.data()};
    float* outputs[2] = {out.left.data(), out.right.data()};
    harness.engine->Process(inputs, outputs, 64);
    EXPECT_EQ(out.left[17], 7.0f);
}

// ============================================================================================
// Requests
// ============================================================================================

TEST(Requests, LengthsRequestWaitsForParametersDirty) {
    NetworkHarness harness(ReverbProgram(4.0f), SampleLoopForm::kSse2, kRate);
    NetworkHarness reference(ReverbProgram(4.0f), SampleLoopForm::kSse2, kRate);
    harness.Settle();
    reference.Settle();
    const std::uint32_t before = harness.engine->intLength.u[0];

    harness.current.delayLength[0] = 1.5f;
    StoreRequest(harness.engine->requests.lengthsDirty, 1);
    const Stereo in = Noise(4096, 0.5f);
    const Stereo a = harness.Render(in);
    const Stereo b = reference.Render(in);
    EXPECT_EQ(harness.engine->intLength.u[0], before);
    EXPECT_EQ(std::memcmp(a.left.data(), b.left.data(), a.size() * sizeof(float)), 0);

    // New lengths while the lines sound are laid out when the crossfade's fade-out (a few
    // milliseconds) has ended.
    StoreRequest(harness.engine->requests.parametersDirty, 1);
    harness.Render(Silence(1024));
    EXPECT_EQ(harness.engine->intLength.u[0], 768u);
    EXPECT_EQ(harness.engine->requests.lengthsDirty, 0);
}

TEST(Requests, TempoAndSampleRateChangesRecomputeTheLines) {
    ProgramRecord record = TestProgram();
    record.flags = kTimeBaseTempo << kTimeBaseModeShift;
    record.timeBase = 4.0f;          // a quarter note
    record.delayLength[0] = 0.25f;   // a sixteenth
    NetworkHarness harness(record, SampleLoopForm::kSse2, 48000.0f);
    harness.Render(Silence(64));
    EXPECT_EQ(harness.engine->intLength.u[0], 6000u);  // 120 BPM: 0.125 s

    // Both ask for a reset while the engine runs: served when the program crossfade's fade-out
    // (a few milliseconds) has ended.
    harness.tempo = 60.0f;
    harness.engine->TempoChanged();
    harness.Render(Silence(1024));
    EXPECT_EQ(harness.engine->intLength.u[0], 12000u);

    harness.sampleRate = 96000.0f;
    harness.engine->SampleRateChanged();
    harness.Render(Silence(1024));
    EXPECT_EQ(harness.engine->intLength.u[0], 24000u);
    EXPECT_EQ(harness.engine->controlBlockLength, 1920u);
}

TEST(Requests, UpdateTakesTheBankSlotOfProgramIndex) {
    ProgramRecord loud = ReverbProgram(4.0f);
    loud.dryLevel = 100.0f;
    NetworkHarness harness(ReverbProgram(4.0f), SampleLoopForm::kSse2, kRate);  // dry 0 everywhere
    harness.bankRecords[2] = loud;
    harness.engine->requests.programIndex = 2;  // not the current program (0)
    StoreRequest(harness.engine->requests.parametersDirty, 1);
    const Stereo in = Noise(256, 0.5f);
    const Stereo out = harness.Render(in);
    EXPECT_NEAR(out.left[0], in.left[0], 1e-6);  // the dry signal of slot 2

    harness.engine->requests.programIndex = 0;
    StoreRequest(harness.engine->requests.parametersDirty, 1);
    harness.Render(Silence(16));
    EXPECT_EQ(harness.engine->dryGain.f[0], 0.0f);
}

// A program state without a bank (its memory was refused, or Close freed it): the update takes
// the blank program, dry and wet at 0, instead of a record that is not there.
TEST(Requests, WithoutABankTheUpdateTakesTheBlankProgram) {
    NetworkHarness harness(ReverbProgram(4.0f), SampleLoopForm::kSse2, kRate);
    harness.programs.FreeBank();
    RequestFullUpdate(harness.engine->requests);
    const Stereo out = harness.Render(Noise(1024, 0.5f));
    for (std::size_t t = 0; t < out.size(); ++t) {
        ASSERT_EQ(out.left[t], 0.0f) << t;
        ASSERT_EQ(out.right[t], 0.0f) << t;
    }
}

TEST(Requests, ZeroFramesServesRequestsAndCountsOneCall) {
    NetworkHarness harness(ReverbProgram(4.0f), SampleLoopForm::kSse2, kRate);
    harness.engine->Process(nullptr, nullptr, 0);
    EXPECT_EQ(harness.engine->requests.parametersDirty, 0);
    EXPECT_EQ(harness.engine->requests.resetPending, 0);
    EXPECT_EQ(harness.engine->callsAcc, 1.0f);
    EXPECT_EQ(harness.engine->samplesAcc, 0.0f);
    EXPECT_EQ(harness.engine->ringSize, 4096u);
}

TEST(Requests, SampleRateBelowFiftyHertzProcessesNothing) {
    NetworkHarness harness(ReverbProgram(4.0f), SampleLoopForm::kSse2, 40.0f);
    Stereo out(64);
    std::fill(out.right.begin(), out.right.end(), 5.0f);
    const Stereo in = Noise(64, 1.0f);
    const float* inputs[2] = {in.left.data(), in.right.data()};
    float* outputs[2] = {out.left.data(), out.right.data()};
    harness.engine->Process(inputs, outputs, 64);
    EXPECT_EQ(harness.engine->controlBlockLength, 0u);
    EXPECT_EQ(out.right[0], 5.0f);
    EXPECT_EQ(harness.engine->blocksAcc, 1.0f);
}

// Nothing sounds below 50 Hz, so a reset asked for then is served at once, not through a
// crossfade that would never end: the rate the host sets next takes effect.
TEST(Requests, AfterARateBelowFiftyHertzTheNextRateTakesEffect) {
    NetworkHarness harness(ReverbProgram(4.0f), SampleLoopForm::kSse2, 40.0f);
    harness.Render(Noise(64, 1.0f));
    harness.sampleRate = kRate;
    harness.engine->SampleRateChanged();
    harness.Render(Noise(64, 1.0f));
    EXPECT_GT(harness.engine->controlBlockLength, 0u);
    EXPECT_EQ(harness.engine->requests.resetPending, 0);
}

TEST(Requests, ResumeStartsFromSilenceWithTheWetSignalAtFullLevel) {
    NetworkHarness harness(ReverbProgram(20.0f), SampleLoopForm::kSse2, kRate);
    harness.Settle();
    harness.Render(Noise(8192, 1.0f));
    harness.engine->Resume(true);
    const Stereo quiet = harness.Render(Silence(8192));
    EXPECT_LT(EnergyDb(quiet, 0, quiet.size()), -150.0);

    // The smoothed gains start at their targets after a reset (the output vectors here at 1):
    // the first echo (line 0, 512 samples) of an impulse right after it is heard at full level.
    harness.engine->Resume(true);
    const Stereo fresh = harness.Render(Impulse(1024));
    EXPECT_NEAR(fresh.left[511], 0.0f, 1e-9);
    EXPECT_NEAR(fresh.left[512], 1.0f, 1e-6);
}

// ============================================================================================
// Denormals
// ============================================================================================

bool IsSubnormal(float x) { return std::fpclassify(x) == FP_SUBNORMAL; }

int CountSubnormals(const LineQuad& q) {
    int n = 0;
    for (float x : q.f) n += IsSubnormal(x) ? 1 : 0;
    return n;
}

TEST(Denormals, SilenceAfterALoudBurstLeavesNoSubnormalState) {
    ProgramRecord record = EverythingProgram(false, 0);
    record.halfLife = 0.5f;
    NetworkHarness harness(record, SampleLoopForm::kSse2, kRate);
    harness.Render(Noise(8192, 1.0f));
    harness.Render(Silence(kRate * 20));

    const FdnEngine& e = *harness.engine;
    int subnormals = 0;
    for (std::uint32_t i = 0; i < e.ringSize; ++i) subnormals += IsSubnormal(e.delayMemory[i]) ? 1 : 0;
    for (int s = 0; s < kReadPoints; ++s) {
        subnormals += CountSubnormals(e.lowpass[s].state) + CountSubnormals(e.highpass[s].state);
        subnormals += CountSubnormals(e.mid[s].s1) + CountSubnormals(e.mid[s].s2) + CountSubnormals(e.mid[s].previousInput);
        subnormals += CountSubnormals(e.segmentGainNow[s]);
    }
    subnormals += CountSubnormals(e.fracAllpassState) + CountSubnormals(e.inverterState);
    subnormals += CountSubnormals(e.emphasisStateA) + CountSubnormals(e.emphasisStateB);
    subnormals += CountSubnormals(e.outputNowL) + CountSubnormals(e.outputNowR) + CountSubnormals(e.readFrac);
    subnormals += IsSubnormal(e.envelope) ? 1 : 0;
    EXPECT_EQ(subnormals, 0);
}

}  // namespace
}  // namespace nevik::networktest
