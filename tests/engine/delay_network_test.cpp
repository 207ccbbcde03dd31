// Delay network: line lengths and taps in the three time-base modes, the ring layout, and what
// comes out of a static line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "engine/delay_network.h"
#include "engine/modulation.h"
#include "support/engine/network_harness.h"

namespace nevik::networktest {
namespace {

// ============================================================================================
// Line lengths and taps (design values)
// ============================================================================================

struct LengthCase {
    const char* what;
    std::uint32_t mode;         // time-base mode
    float timeBase;
    float delayLength;
    float tempo;
    float sampleRate;
    std::uint32_t intLength;
    float allpassCoef;
    float nearWeight;
};

class LineLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(LineLengthTest, LengthGivesIntegerPartAllpassAndNearWeight) {
    const LengthCase& c = GetParam();
    ProgramRecord record = TestProgram();
    record.flags = c.mode << kTimeBaseModeShift;
    record.timeBase = c.timeBase;
    for (float& length : record.delayLength) length = c.delayLength;

    FdnEngine engine{EngineBinding{}};
    ComputeLineLengths(engine, record, c.sampleRate, c.tempo);
    for (int k = 0; k < kLanes; ++k) {
        EXPECT_EQ(engine.intLength.u[k], c.intLength) << c.what;
        EXPECT_NEAR(engine.fracAllpassCoef.f[k], c.allpassCoef, 1e-4) << c.what;
        EXPECT_NEAR(engine.nearWeight.f[k], c.nearWeight, 1e-5) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, LineLengthTest,
    ::testing::Values(
        LengthCase{"100.25 samples", kTimeBaseSeconds, 100.25f / 48000.0f, 1.0f, 0.0f, 48000.0f, 100, 0.6f, 1.0f},
        LengthCase{"half a sample", kTimeBaseSeconds, 0.5f / 48000.0f, 1.0f, 0.0f, 48000.0f, 1, 1.0f,
                   static_cast<float>(std::sin(0.785395))},
        LengthCase{"length 0 is 0.01 time base", kTimeBaseSeconds, 1.0f, 0.0f, 0.0f, 48000.0f, 480, 1.0f, 1.0f},
        LengthCase{"longer than the limit", kTimeBaseSeconds, 3.0f, 1.0f, 0.0f, 48000.0f, 131071, 1.0f, 1.0f},
        LengthCase{"frequency mode stores 1/f", kTimeBaseFrequency, 0.0078125f, 1.0f, 0.0f, 1024.0f, 8, 1.0f, 1.0f},
        LengthCase{"tempo 1/4 at 120 BPM is 0.5 s", kTimeBaseTempo, 4.0f, 1.0f, 120.0f, 1000.0f, 500, 1.0f, 1.0f},
        LengthCase{"tempo 1/1 at 120 BPM is 2 s", kTimeBaseTempo, 0.0f, 0.25f, 120.0f, 1000.0f, 500, 1.0f, 1.0f},
        LengthCase{"unknown tempo gives the limit", kTimeBaseTempo, 4.0f, 1.0f, 0.0f, 48000.0f, 131071, 1.0f, 1.0f},
        LengthCase{"tempo index beyond the table is 1/64", kTimeBaseTempo, 20.0f, 1.0f, 120.0f, 48000.0f, 1500,
                   1.0f, 1.0f}));

TEST(LineLengths, TempoQuarterNoteAt120BpmIsHalfASecond) {
    ProgramRecord record = TestProgram();
    record.flags = kTimeBaseTempo << kTimeBaseModeShift;
    record.timeBase = 4.0f;
    EXPECT_DOUBLE_EQ(BaseTimeSeconds(record, 120.0), 0.5);
}

struct TapCase {
    float tap1, tap2, tap3;
    std::uint32_t offset1, offset2, offset3;
};

class TapOffsetTest : public ::testing::TestWithParam<TapCase> {};

TEST_P(TapOffsetTest, TapsAreOrderedInsideTheLine) {
    const TapCase& c = GetParam();
    ProgramRecord record = TestProgram();
    record.flags = kFlagMultitap;
    record.timeBase = 1.0f;
    for (int k = 0; k < kNumLines; ++k) {
        record.tap1Position[k] = c.tap1;
        record.tap2Position[k] = c.tap2;
        record.tap3Position[k] = c.tap3;
    }
    FdnEngine engine{EngineBinding{}};
    ComputeLineLengths(engine, record, 1000.0, 0.0);  // 1000-sample lines
    EXPECT_TRUE(engine.flags.Has(kMultitap));
    EXPECT_EQ(engine.tapOffset[0].u[2], c.offset1);
    EXPECT_EQ(engine.tapOffset[1].u[2], c.offset2);
    EXPECT_EQ(engine.tapOffset[2].u[2], c.offset3);
}

INSTANTIATE_TEST_SUITE_P(Positions, TapOffsetTest,
                         ::testing::Values(TapCase{0.25f, 0.5f, 0.75f, 250, 500, 750},
                                           TapCase{0.0f, 0.0f, 0.0f, 1, 2, 3},
                                           TapCase{1.0f, 1.0f, 1.0f, 997, 998, 999},
                                           TapCase{-1.0f, 0.5f, 0.4f, 1, 500, 501}));

TEST(LineLengths, LinesShorterThanThreeSamplesSwitchTapsOff) {
    ProgramRecord record = TestProgram();
    record.flags = kFlagMultitap;
    record.timeBase = 0.1f;
    record.delayLength[3] = 0.02f;  // 2 samples at 1 kHz
    FdnEngine engine{EngineBinding{}};
    ComputeLineLengths(engine, record, 1000.0, 0.0);
    EXPECT_FALSE(engine.flags.Has(kMultitap));
}

// ============================================================================================
// What comes out of a static line
// ============================================================================================

// A power-of-two sample rate makes lengths in samples exact in float.
constexpr float kExactRate = 32768.0f;

// Feeds only line 0 from the left input and hears only line 0 on the left output.
ProgramRecord SingleLineProgram(float lengthSamples) {
    ProgramRecord record = TestProgram();
    record.timeBase = lengthSamples / kExactRate;
    for (int k = 0; k < kNumLines; ++k) {
        record.inputVector[k][0] = record.inputVector[k][1] = 0.0f;
        record.outputVector[k][0] = record.outputVector[k][1] = 0.0f;
    }
    record.inputVector[0][0] = 1.0f;
    record.outputVector[0][0] = 1.0f;
    return record;
}

TEST(StaticLine, ImpulseComesOutAfterIntLengthSamples) {
    for (const float lengthSamples : {48.0f, 100.0f, 1000.0f, 4321.0f}) {
        NetworkHarness harness(SingleLineProgram(lengthSamples), SampleLoopForm::kSse2, kExactRate);
        harness.Settle();
        const Stereo out = harness.Render(Impulse(8000));
        const std::uint32_t delay = harness.engine->intLength.u[0];
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (i == delay) {
                EXPECT_NEAR(out.left[i], 1.0f, 1e-3) << "length " << lengthSamples;
            } else {
                EXPECT_NEAR(out.left[i], 0.0f, 1e-3) << "length " << lengthSamples << " at " << i;
            }
        }
    }
}

TEST(StaticLine, FractionalAllpassSuppliesTheQuarterSample) {
    NetworkHarness harness(SingleLineProgram(100.25f), SampleLoopForm::kSse2, kExactRate);
    harness.Settle();
    const Stereo out = harness.Render(Impulse(4000));
    ASSERT_EQ(harness.engine->intLength.u[0], 100u);

    // Nothing before the integer delay; then the allpass response c, (1 - c^2) leak, ...
    for (std::size_t i = 0; i < 100; ++i) EXPECT_NEAR(out.left[i], 0.0f, 1e-6);
    EXPECT_NEAR(out.left[100], 0.6f, 1e-4);
    EXPECT_NEAR(out.left[101], 0.64f * 0.99975f, 1e-4);

    // An allpass: its energy is the impulse's (less the tiny leak) and its delay at low
    // frequencies (the centroid of the response) is the fraction.
    double sum = 0.0, moment = 0.0, energy = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double x = out.left[i];
        sum += x;
        moment += x * static_cast<double>(i);
        energy += x * x;
    }
    EXPECT_NEAR(energy, 1.0, 2e-3);
    EXPECT_NEAR(sum, 1.0, 2e-3);
    EXPECT_NEAR(moment / sum, 100.25, 0.01);
}

TEST(StaticLine, DelayBelowOneSampleCrossfadesWithTheInput) {
    NetworkHarness harness(SingleLineProgram(0.5f), SampleLoopForm::kSse2, kExactRate);
    harness.Settle();
    const Stereo out = harness.Render(Impulse(64));
    const double weight = std::sin(0.785395);
    EXPECT_NEAR(out.left[0], 1.0 - weight, 1e-4);  // the undelayed part
    EXPECT_NEAR(out.left[1], weight, 1e-4);        // one sample later
    EXPECT_NEAR(out.left[2], 0.0, 1e-4);
}

// Taps: with half-life 0 a multitap line is a plain delay whose taps are read and written back
// unchanged; "Tap outputs" lets the output hear them on their way.
TEST(Taps, TapsAreHeardAtTheirOffsetsAndTheImpulseGoesOnToTheEnd) {
    ProgramRecord record = SingleLineProgram(1000.0f);
    record.flags = kFlagMultitap | kFlagTapOutputs;
    record.tapOutputGain[0] = 0.5f;
    record.tapOutputGain[1] = -0.25f;
    record.tapOutputGain[2] = 0.125f;
    NetworkHarness harness(record, SampleLoopForm::kSse2, kExactRate);
    harness.Settle();
    const Stereo out = harness.Render(Impulse(2500));
    const std::pair<std::size_t, float> expected[] = {{250, 0.5f}, {500, -0.25f}, {750, 0.125f}, {1000, 1.0f}};
    std::size_t next = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (next < 4 && i == expected[next].first) {
            EXPECT_NEAR(out.left[i], expected[next].second, 1e-3) << i;
            ++next;
        } else {
            EXPECT_NEAR(out.left[i], 0.0f, 1e-3) << i;
        }
    }
}

// Cross mixing writes every tap back through the feedback matrix: with a 90-degree rotation
// (line 0 -> line 1 with -1, line 1 -> line 0 with +1) an impulse in line 0 hops to line 1 at
// tap 1, back at tap 2, over again at tap 3, and leaves line 1's end with sign +1.
TEST(Taps, CrossMixingHopsBetweenLinesAtEveryTap) {
    ProgramRecord record = SingleLineProgram(1000.0f);
    record.flags = kFlagMultitap | kFlagCrossMixing;
    record.alpha = 90.0f;
    record.beta = 90.0f;
    record.outputVector[0][0] = 0.0f;
    record.outputVector[1][0] = 1.0f;  // hear line 1 only
    NetworkHarness harness(record, SampleLoopForm::kSse2, kExactRate);
    harness.Settle();
    const Stereo out = harness.Render(Impulse(2500));
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out.left[i], i == 1000 ? 1.0f : 0.0f, 1e-3) << i;
}

// A modulating line (the envelope's decay curve is enough to switch the interpolated reads on)
// keeps its delay across a length change and glides to the new length within one control block.
// Grown beyond its region, the line is laid out again under the crossfade that keeps the lines
// (a fade-out and a fade-in of the wet output), and the glide starts at the fade-out's end.
// A slow ramp through it shows the delay: linear interpolation of a ramp is exact, so
// delay(t) = t - output(t) / slope.
TEST(ModulatedLine, LengthChangeGlidesWithinOneControlBlock) {
    ProgramRecord record = SingleLineProgram(100.0f);
    record.decayRatio = 2.0f;  // dynamics on: interpolated reads, no delay modulation
    NetworkHarness harness(record, SampleLoopForm::kSse2, kExactRate);
    harness.Settle();
    const std::size_t frames = 6000, change = 4000;
    constexpr double kSlope = 1e-4;
    Stereo ramp(frames);
    for (std::size_t t = 0; t < frames; ++t) ramp.left[t] = static_cast<float>(kSlope * static_cast<double>(t));

    Stereo first(change);
    first.left.assign(ramp.left.begin(), ramp.left.begin() + change);
    Stereo out = harness.Render(first, 100);
    ASSERT_TRUE(harness.engine->flags.Has(kModulationActive));
    const std::uint32_t block = harness.engine->controlBlockLength;
    ASSERT_GT(block, 0u);

    harness.current.delayLength[0] = 2.0f;  // 200 samples; the ring keeps its size
    StoreRequest(harness.engine->requests.lengthsDirty, 1);
    StoreRequest(harness.engine->requests.parametersDirty, 1);
    Stereo second(frames - change);
    second.left.assign(ramp.left.begin() + change, ramp.left.end());
    const Stereo rest = harness.Render(second, 100);
    out.left.insert(out.left.end(), rest.left.begin(), rest.left.end());

    // The output gain has settled to a constant g: measure it from the slope of the output.
    const auto sample = [&out](std::size_t t) { return static_cast<double>(out.left[t]); };
    const double gain = (sample(3000) - sample(2000)) / (1000.0 * kSlope);
    const auto delayAt = [&](std::size_t t) { return static_cast<double>(t) - sample(t) / (gain * kSlope); };
    for (std::size_t t = 3000; t < change; t += 97) EXPECT_NEAR(delayAt(t), 100.0, 0.05) << t;
    // Before the change the line held only its 100-sample reservation (older samples belong to
    // the next line's region), so the newly longer delay carries the ramp again once 200
    // samples have passed: from then on the delay is 200.
    EXPECT_EQ(harness.engine->ringSize, 512u);
    const auto fade = static_cast<std::size_t>(std::floor(kProgramFadeSeconds * static_cast<double>(kExactRate) + 0.5));
    for (std::size_t t = change + 2 * fade + 200 + block; t < frames; t += 97) {
        EXPECT_NEAR(delayAt(t), 200.0, 0.05) << t;
    }
    // The glide itself: one block after the fade-out the read point already sits 200 behind.
    const FdnEngine& e = *harness.engine;
    const std::uint32_t distance = (e.writePos.u[0] - e.readPos.u[0]) & e.ringMask.u[0];
    EXPECT_NEAR(static_cast<double>(distance) - static_cast<double>(e.readFrac.f[0]), 200.0, 1.01);
}

// A delay that sweeps at a constant slope s (samples of delay per sample) shifts a tone by the
// ratio 1 - s: the read point runs at 1 - s times real time. Line 0 alone, its delay swept by a
// ramp LFO from 0 to twice the time base, under a sine: away from the ramp's jumps the zero
// crossings of the output give that ratio to within a cent, at any note, whichever way the ramp
// runs.
struct RampCase {
    std::int32_t shape;   // kShapeRampUp: the delay grows; kShapeRampDown: it shrinks
    float periodSeconds;
    double ratio;         // 1 - s, s = +-2 time bases per period
};

TEST(ModulatedLine, RampSweepShiftsThePitchByOneMinusItsSlope) {
    constexpr float kRate = 48000.0f;
    constexpr double kRateHz = kRate;
    constexpr float kTimeBaseSeconds = 0.04f;
    const RampCase cases[] = {
        {kShapeRampUp, 0.16f, 0.5},     // delay grows at half real time: an octave down
        {kShapeRampDown, 0.08f, 2.0},   // shrinks as fast as time runs: an octave up
        {kShapeRampDown, 0.16f, 1.5},   // a fifth up
        {kShapeRampUp, 5.0f, 1.0 - 0.08 / 5.0},  // a slow detune
    };
    for (const RampCase& c : cases) {
        ProgramRecord record = SingleLineProgram(1.0f);
        record.timeBase = kTimeBaseSeconds;
        record.lfo[0].period = c.periodSeconds;
        record.lfo[0].shape = c.shape;
        record.lfo[0].delayDepth = 100.0f;
        for (const double noteHz : {110.0, 261.6, 880.0}) {
            NetworkHarness harness(record, SampleLoopForm::kSse2, kRate);
            const double period = static_cast<double>(c.periodSeconds) * kRateHz;
            const auto frames = static_cast<std::size_t>(std::min(3.0 * period, 0.4 * kRateHz));
            Stereo in(frames);
            for (std::size_t i = 0; i < frames; ++i) {
                in.left[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * noteHz * static_cast<double>(i) / kRateHz));
            }
            const Stereo out = harness.Render(in, 256);
            // Periods between upward zero crossings (interpolated) that lie more than a quarter
            // cycle from every jump of the ramp (RampDown jumps where its phase wraps, RampUp half
            // a cycle later) and after the first 20 ms.
            const double jump = c.shape == kShapeRampUp ? 0.5 : 0.0;
            const auto clearOfJumps = [&](double at) {
                const double phase = at / period - jump;
                const double fromJump = std::fabs(phase - std::round(phase));
                return fromJump > 0.25 && at > 0.02 * kRateHz;
            };
            double cycles = 0.0, seconds = 0.0, previous = -1.0;
            for (std::size_t i = 1; i < frames; ++i) {
                const double a = static_cast<double>(out.left[i - 1]), b = static_cast<double>(out.left[i]);
                if (!(a <= 0.0 && b > 0.0)) continue;
                const double at = static_cast<double>(i - 1) + a / (a - b);
                if (previous >= 0.0 && clearOfJumps(previous) && clearOfJumps(at)) {
                    cycles += 1.0;
                    seconds += (at - previous) / kRateHz;
                }
                previous = at;
            }
            ASSERT_GT(cycles, 3.0);
            const double cents = 1200.0 * std::log2(cycles / seconds / (noteHz * c.ratio));
            EXPECT_NEAR(cents, 0.0, 1.0) << "ratio " << c.ratio << ", period " << c.periodSeconds << " s, note " << noteHz << " Hz";
        }
    }
}

// ============================================================================================
// Ring layout
// ============================================================================================

// Line k fed from the left input with gain k + 1, all heard on the left output; lengths in
// samples at kLayoutRate (time base 1 s, so every length is exact in float).
constexpr float kLayoutRate = 1024.0f;

ProgramRecord LayoutProgram(const float (&lengthSamples)[4]) {
    ProgramRecord record = TestProgram();
    record.timeBase = 1.0f;
    for (int k = 0; k < kNumLines; ++k) {
        record.delayLength[k] = lengthSamples[k] / kLayoutRate;
        record.inputVector[k][0] = static_cast<float>(k + 1);
        record.inputVector[k][1] = 0.0f;
        record.outputVector[k][0] = 1.0f;
        record.outputVector[k][1] = 0.0f;
    }
    return record;
}

// Index and value of every output sample above `threshold`.
std::vector<std::pair<std::size_t, float>> Peaks(const std::vector<float>& x, float threshold = 0.01f) {
    std::vector<std::pair<std::size_t, float>> peaks;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i]) > threshold) peaks.emplace_back(i, x[i]);
    return peaks;
}

TEST(RingLayout, FourLongestLinesFillTheMemoryWithoutOverlap) {
    const float lengths[4] = {200000.0f, 131000.0f, 130500.0f, 130000.0f};  // the first one is held at 131071
    NetworkHarness harness(LayoutProgram(lengths), SampleLoopForm::kSse2, kLayoutRate);
    harness.Settle();
    EXPECT_EQ(harness.engine->ringSize, kDelayMemoryFloats);

    // Every line returns its own impulse and nothing of its neighbours'.
    const Stereo out = harness.Render(Impulse(131200), 4096);
    const auto peaks = Peaks(out.left);
    ASSERT_EQ(peaks.size(), 4u);
    EXPECT_EQ(peaks[0].first, 130000u);
    EXPECT_NEAR(peaks[0].second, 4.0f, 1e-3);
    EXPECT_EQ(peaks[1].first, 130500u);
    EXPECT_NEAR(peaks[1].second, 3.0f, 1e-3);
    EXPECT_EQ(peaks[2].first, 131000u);
    EXPECT_NEAR(peaks[2].second, 2.0f, 1e-3);
    EXPECT_EQ(peaks[3].first, 131070u);  // a static read position is at most 131070 slots behind
    EXPECT_NEAR(peaks[3].second, 1.0f, 1e-3);
}

TEST(RingLayout, FourMaximumReservationsUseExactlyTheWholeMemory) {
    FdnEngine engine{EngineBinding{}};
    for (int k = 0; k < kLanes; ++k) {
        engine.lengthSamples.f[k] = 131071.0f;
        engine.intLength.u[k] = 131071;
    }
    LayOutRing(engine, true);
    EXPECT_EQ(engine.ringSize, kDelayMemoryFloats);
    // Regions of 131072 slots, going backwards from line 0's write position.
    const std::uint32_t mask = kDelayMemoryFloats - 1;
    for (std::uint32_t k = 0; k < kLanes; ++k) {
        EXPECT_EQ(engine.writePos.u[k], (0u - k * 131072u) & mask);
        EXPECT_EQ(engine.readPos.u[k], (engine.writePos.u[k] - 131070u) & mask);
    }
}

struct LengthChangeCase {
    int line;                 // the line whose length grows by 3 samples
    std::size_t shiftOthers;  // how far the later lines' regions move with it (their histories move too)
};

class RingLengthChangeTest : public ::testing::TestWithParam<LengthChangeCase> {};

// Lines occupy consecutive regions, so a line's change moves the regions after it. During
// playback their histories move with them (LayOutRingKeepingContents): their contents survive
// in time; the lines before it are untouched.
TEST_P(RingLengthChangeTest, SmallChangeKeepsTheOtherLinesContents) {
    const LengthChangeCase& c = GetParam();
    const float lengths[4] = {1000.0f, 1300.0f, 1700.0f, 2100.0f};
    NetworkHarness harness(LayoutProgram(lengths), SampleLoopForm::kSse2, kLayoutRate);
    harness.Settle();
    const std::uint32_t ringSize = harness.engine->ringSize;
    const auto behindLine0 = [&harness](int k) {
        const FdnEngine& e = *harness.engine;
        return static_cast<std::size_t>((e.writePos.u[0] - e.writePos.u[k]) & e.ringMask.u[0]);
    };
    std::size_t regionStart[4];
    for (int k = 0; k < kNumLines; ++k) regionStart[k] = behindLine0(k);

    Stereo out = harness.Render(Impulse(500));  // the impulses are in flight
    ProgramRecord changed = harness.current;
    changed.delayLength[c.line] = (lengths[c.line] + 3.0f) / kLayoutRate;
    harness.current = changed;
    StoreRequest(harness.engine->requests.lengthsDirty, 1);
    StoreRequest(harness.engine->requests.parametersDirty, 1);
    const Stereo rest = harness.Render(Silence(2500));
    out.left.insert(out.left.end(), rest.left.begin(), rest.left.end());
    EXPECT_EQ(harness.engine->ringSize, ringSize);

    const auto peaks = Peaks(out.left);
    ASSERT_EQ(peaks.size(), 4u);
    for (int k = 0; k < kNumLines; ++k) {
        EXPECT_EQ(behindLine0(k), regionStart[k] + (k > c.line ? c.shiftOthers : 0)) << "line " << k;
        std::size_t expected = static_cast<std::size_t>(lengths[k]);
        if (k == c.line) expected += 3;
        EXPECT_EQ(peaks[k].first, expected) << "line " << k;
        EXPECT_NEAR(peaks[k].second, static_cast<float>(k + 1), 1e-3) << "line " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, RingLengthChangeTest,
                         ::testing::Values(LengthChangeCase{3, 0}, LengthChangeCase{0, 3}));

TEST(RingLayout, CrossingAPowerOfTwoClearsTheLines) {
    const float lengths[4] = {1000.0f, 1300.0f, 1700.0f, 2100.0f};  // 6108 slots: a ring of 8192
    NetworkHarness harness(LayoutProgram(lengths), SampleLoopForm::kSse2, kLayoutRate);
    harness.Settle();
    Stereo out = harness.Render(Impulse(500));
    harness.current.delayLength[3] = 4000.0f / kLayoutRate;  // 8010 slots: still 8192
    harness.current.delayLength[2] = 2500.0f / kLayoutRate;  // 8808 slots: a ring of 16384
    StoreRequest(harness.engine->requests.lengthsDirty, 1);
    StoreRequest(harness.engine->requests.parametersDirty, 1);
    const Stereo rest = harness.Render(Silence(6000));
    EXPECT_EQ(harness.engine->ringSize, 16384u);
    EXPECT_TRUE(Peaks(rest.left).empty());
}

// A modulated read is allowed a few slots of rounding beyond its reservation, where the next
// line's region begins; the ring's spare slots go in between, so that such a line (here: modulated
// in level only, so read exactly at its reservation's end) still runs in full batches. The ring
// keeps the size the reservations ask for; a ring they fill has no room to give.
struct BatchRoomCase {
    const char* what;
    float lengths[4];
    std::uint32_t ringSize;
    std::uint32_t batch;
};

class BatchRoomTest : public ::testing::TestWithParam<BatchRoomCase> {};

TEST_P(BatchRoomTest, ModulatedReadsAtTheirReservationRunInFullBatches) {
    const BatchRoomCase& c = GetParam();
    ProgramRecord record = LayoutProgram(c.lengths);
    record.lfo[0].period = 0.5f;
    record.lfo[0].outputDepth = 20.0f;
    NetworkHarness harness(record, SampleLoopForm::kSse2, kLayoutRate);
    harness.Settle();
    FdnEngine& e = *harness.engine;
    ASSERT_TRUE(e.flags.Has(kModulationActive));
    EXPECT_EQ(e.ringSize, c.ringSize);
    EXPECT_EQ(HazardFreeBatchLength(e, e.controlBlockLength, kLongestBatch), c.batch);
}

INSTANTIATE_TEST_SUITE_P(
    RingLayout, BatchRoomTest,
    ::testing::Values(BatchRoomCase{"SpareSlots", {1000.0f, 1300.0f, 1700.0f, 2100.0f}, 8192u, kLongestBatch},
                      BatchRoomCase{"FewSpareSlots", {1000.0f, 1000.0f, 1000.0f, 1000.0f}, 4096u, kLongestBatch},
                      BatchRoomCase{"RingFilled", {1022.0f, 1022.0f, 1022.0f, 1022.0f}, 4096u, 1u}),
    [](const ::testing::TestParamInfo<BatchRoomCase>& param) { return std::string(param.param.what); });

}  // namespace
}  // namespace nevik::networktest
