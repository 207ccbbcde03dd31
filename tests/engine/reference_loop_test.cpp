// reference_loop_test.cpp: both instruction-set forms of the sample loop against the scalar
// reference (reference_sample_loop.h), bit for bit, over a table of programs that between them
// take every path of the loop.
//
// Index
//   [SECTION] Programs
//   [SECTION] The table of cases
//   [SECTION] Rendering a case
//   [SECTION] Comparing bit for bit
//   [SECTION] The test
//
// Why bit for bit, and no tolerance: the reference does every float operation of the algorithm
// in the order the algorithm writes it, under the same control register (flush-to-zero, rounding
// toward negative infinity). The two places where the algorithm leaves the arithmetic open are
// pinned to what the loop does: the output's sum over the four lines is taken in pairs, and the
// saturator divides with the processor's reciprocal estimate and one Newton step. So the forms
// and the reference must agree exactly, and any difference is a fault; a tolerance would let a
// small fault through, and in a feedback network a small fault does not stay small.

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/modulation.h"
#include "support/engine/network_harness.h"
#include "support/engine/reference_sample_loop.h"

namespace nevik::networktest {
namespace {

constexpr float kRate = 32768.0f;

// ============================================================================================
// [SECTION] Programs
// ============================================================================================

// Four lines of 512 to 1056 samples, three with a fractional part, mixed by a rotation in both
// planes; every segment filter on; dry signal mixed in. Both inputs feed and both outputs hear
// every line, each with its own weight, so that no lane's term can vanish from a sum.
ProgramRecord Reverb() {
    ProgramRecord record = TestProgram();
    record.timeBase = 512.0f / kRate;
    const float lengths[4] = {1.0f, 1.3127f, 1.6875f, 2.0631f};
    const float inputs[4][2] = {{1.0f, 0.2f}, {0.5f, 1.0f}, {-0.3f, 0.7f}, {0.8f, -0.4f}};
    const float outputs[4][2] = {{0.9f, 0.2f}, {0.5f, -0.7f}, {-0.4f, 0.6f}, {0.3f, 0.5f}};
    for (int k = 0; k < kNumLines; ++k) {
        record.delayLength[k] = lengths[k];
        record.inputVector[k][0] = inputs[k][0];
        record.inputVector[k][1] = inputs[k][1];
        record.outputVector[k][0] = outputs[k][0];
        record.outputVector[k][1] = outputs[k][1];
    }
    record.halfLife = 6.0f;
    record.alpha = 40.0f;
    record.beta = 70.0f;
    record.lowcut = 60.0f;
    record.highcut = 6000.0f;
    record.midCenter = 800.0f;
    record.midStretch = 2.0f;
    record.dryLevel = 30.0f;
    return record;
}

// Taps with every mixing option: inner feedback, cross mixing, swapped rows and columns, and
// the taps heard at the output.
ProgramRecord WithTaps(ProgramRecord record) {
    record.flags |= kFlagMultitap | kFlagInnerFeedback | kFlagCrossMixing | kFlagSwapRowsColumns | kFlagTapOutputs;
    record.phi = 20.0f;
    record.theta = 35.0f;
    record.tapOutputGain[0] = 0.2f;
    record.tapOutputGain[2] = -0.3f;
    return record;
}

// LFO1 swings the delays and the decay, LFO2 (its own period) the output and the inverter.
ProgramRecord WithLfos(ProgramRecord record) {
    record.lfo[0].period = 0.07f;
    record.lfo[0].delayDepth = 3.0f;
    record.lfo[0].spread = 100.0f;
    record.lfo[0].decayDepth = 20.0f;
    record.lfo[0].shape = kShapeTriangle;
    record.lfo[1].period = 0.05f;
    record.lfo[1].outputDepth = 30.0f;
    record.lfo[1].inverterDepth = 1.0f;
    record.lfo[1].shift = 90.0f;
    record.lfo[1].shape = kShapeSine;
    return record;
}

// A grain pitch shifter in the feedback: LFO1 ramps every delay down (read points jump and are
// spliced, grain_splice.h), LFO2 on LFO1's phase fades each line around its jump.
ProgramRecord WithSplicedRamps(ProgramRecord record) {
    record.lfo[0].period = 0.04f;
    record.lfo[0].delayDepth = 100.0f;
    record.lfo[0].spread = 90.0f;
    record.lfo[0].shape = kShapeRampDown;
    record.lfo[1].period = -1.0f;
    record.lfo[1].outputDepth = 100.0f;
    record.lfo[1].decayDepth = 100.0f;
    record.lfo[1].spread = 90.0f;
    record.lfo[1].shift = -90.0f;
    record.lfo[1].shape = kShapeSine;
    return record;
}

// The envelope ducks the decay, gates the output and swings the delays and the inverter.
ProgramRecord WithEnvelope(ProgramRecord record) {
    record.decayRatio = 2.0f;
    record.decayThreshold = -20.0f;
    record.outputRatio = 0.5f;
    record.outputThreshold = -30.0f;
    record.envDelayDepth = 1.0f;
    record.envInverterDepth = 0.5f;
    return record;
}

// Inverter and saturator; emphasis 0 ("L"), 0x100 ("N") or 0x200 ("H").
ProgramRecord WithSaturator(ProgramRecord record, std::uint32_t emphasis, bool filtersBeforeOutput) {
    record.flags |= emphasis | (filtersBeforeOutput ? kFlagFiltersBeforeOutput : 0u);
    record.inverterFreq = 500.0f;
    record.drive = 2.0f;
    record.overunity = 0.5f;
    return record;
}

ProgramRecord Everything(float timeBaseSeconds) {
    ProgramRecord record = WithSaturator(WithEnvelope(WithLfos(WithTaps(Reverb()))), 0x200, true);
    record.timeBase = timeBaseSeconds;
    return record;
}

// An edit as the editor makes it halfway through a render (no reset): other lengths, another
// highcut and half-life, so lines move with their contents and the smoothed gains glide.
void EditLengthsAndFilters(ProgramRecord& record) {
    for (float& length : record.delayLength) length *= 0.8f;
    record.highcut = 3000.0f;
    record.halfLife = 3.0f;
}

// Edits that glide (no new lengths): switches going off, and on, with filters that move.
void EditToNoFeedbackNoDrive(ProgramRecord& record) {
    record.halfLife = 0.0f;
    record.drive = 0.0f;
    record.lowcut = 1.0f;
}

void EditToDriveAndOtherFilters(ProgramRecord& record) {
    record.drive = 3.0f;
    record.lowcut = 200.0f;
    record.highcut = 2000.0f;
    record.midCenter = 1500.0f;
    record.midStretch = 0.5f;
}

void EditToNoLfos(ProgramRecord& record) {
    for (LfoSettings& lfo : record.lfo) lfo.delayDepth = lfo.decayDepth = lfo.outputDepth = lfo.inverterDepth = 0.0f;
}

// ============================================================================================
// [SECTION] The table of cases
// ============================================================================================

// The loop's switches, as the case must set them (checked, so that a case cannot silently miss
// the path it is there for).
constexpr std::uint16_t kLoopSwitches =
    kModulationActive | kSaturationOn | kFeedbackOn | kMultitap | kFiltersBeforeOutput | kFreezeActive;

struct Case {
    const char* name;
    ProgramRecord (*program)();
    std::uint16_t switches;                  // expected flags & kLoopSwitches
    bool freeze = false;                     // the editor's "F"
    bool bypass = false;                     // the editor's "B"
    void (*edit)(ProgramRecord&) = nullptr;  // applied halfway, as an edit without reset
    bool editResets = false;                 // the edit asks for a reset, as a program change: a crossfade
};

// Failure messages name the case.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

constexpr std::uint16_t kFeedback = kFeedbackOn;
constexpr std::uint16_t kModulated = kModulationActive | kFeedbackOn;
constexpr std::uint16_t kEverything = kModulationActive | kSaturationOn | kFeedbackOn | kMultitap | kFiltersBeforeOutput;

const Case kCases[] = {
    {"StaticReverb", [] { return Reverb(); }, kFeedback},
    {"StaticReverbEdited", [] { return Reverb(); }, kFeedback, false, false, EditLengthsAndFilters},
    {"NeutralSaturatorBeforeOutput", [] { return WithSaturator(Reverb(), 0x100, true); },
     kFeedback | kSaturationOn | kFiltersBeforeOutput},
    {"LowEmphasisAfterOutput", [] { return WithSaturator(Reverb(), 0x000, false); }, kFeedback | kSaturationOn},
    {"HighEmphasisAfterOutput", [] { return WithSaturator(Reverb(), 0x200, false); }, kFeedback | kSaturationOn},
    {"ModulatedLines", [] { return WithSaturator(WithLfos(Reverb()), 0x100, false); }, kModulated | kSaturationOn},
    {"ModulatedLinesEdited", [] { return WithLfos(Reverb()); }, kModulated, false, false, EditLengthsAndFilters},
    {"ProgramChangeCrossfade", [] { return Reverb(); }, kFeedback, false, false, EditLengthsAndFilters, true},
    {"ModulatedProgramChangeCrossfade", [] { return Everything(512.0f / kRate); }, kEverything, false, false,
     EditLengthsAndFilters, true},
    {"GlideToNoFeedbackAndNoSaturation", [] { return WithSaturator(WithTaps(Reverb()), 0x000, false); }, kMultitap,
     false, false, EditToNoFeedbackNoDrive},
    {"GlideToSaturationAndOtherFilters", [] { return WithTaps(Reverb()); }, kFeedback | kMultitap | kSaturationOn,
     false, false, EditToDriveAndOtherFilters},
    {"GlideToNoModulationKeepsTheReadsInterpolated", [] { return WithLfos(Reverb()); }, kModulated, false, false,
     EditToNoLfos},
    {"EnvelopeDynamics", [] { return WithEnvelope(Reverb()); }, kModulated},
    {"SplicedRampsInFeedback", [] { return WithSplicedRamps(Reverb()); }, kModulated},
    {"Taps", [] { return WithTaps(Reverb()); }, kFeedback | kMultitap},
    {"TapsEverythingOn", [] { return Everything(512.0f / kRate); }, kEverything},
    {"SegmentsOfAFewSamples", [] { return Everything(0.0004f); }, kEverything},
    {"LinesShorterThanASampleModulated", [] { return Everything(0.00001f); }, kEverything & ~kMultitap},
    {"LinesShorterThanASampleStatic",
     [] {
         ProgramRecord record = Reverb();
         record.timeBase = 0.00001f;
         return record;
     },
     kFeedback},
    {"NoFeedbackInverterAndSaturatorAlone",
     [] {
         ProgramRecord record = WithSaturator(Reverb(), 0x000, true);
         record.halfLife = 0.0f;
         return record;
     },
     kSaturationOn | kFiltersBeforeOutput},
    {"NoFeedbackTapsWrittenBack",
     [] {
         ProgramRecord record = WithTaps(Reverb());
         record.halfLife = 0.0f;
         return record;
     },
     kMultitap},
    {"FreezeWhileModulating",
     [] {
         ProgramRecord record = Everything(512.0f / kRate);
         record.lfo[0].shape = kShapeSampleHold;
         record.lfo[1].shape = kShapeNoise;
         return record;
     },
     kEverything | kFreezeActive, true},
    {"Bypass", [] { return Everything(512.0f / kRate); }, kEverything, false, true},
};

// ============================================================================================
// [SECTION] Rendering a case
// ============================================================================================

enum class Way { kReference, kSseForm, kSse2Form };

// Noise with samples no source produces (NaN, an infinity, magnitudes beyond +60 dBFS: each taken
// as 0) and a loud burst on the left (the envelope swings), then
// silence with one impulse, for the tails. Slices of 100 samples: control blocks cross the
// calls, and the anti-denormal offsets restart at every call.
constexpr std::size_t kFrames = 12000;
constexpr std::size_t kSlice = 100;
constexpr std::size_t kEditAt = 6000;
constexpr std::uint32_t kRandomSeed = 12345;

Stereo TestInput() {
    Stereo in = Noise(kFrames, 0.5f, 7);
    in.right[1000] = std::numeric_limits<float>::quiet_NaN();
    in.left[1100] = std::numeric_limits<float>::infinity();
    in.right[1200] = -1e30f;
    in.left[1300] = 1000.5f;
    for (std::size_t i = 2000; i < 2100; ++i) in.left[i] = 3.0f;
    for (std::size_t i = 5000; i < kFrames; ++i) in.left[i] = in.right[i] = 0.0f;
    in.left[8000] = 1.0f;
    return in;
}

struct Rendered {
    std::unique_ptr<NetworkHarness> harness;
    Stereo output;
};

Rendered Render(const Case& c, Way way) {
    // Random LFO shapes draw from the process-wide generator: every way starts from one state.
    lfoRandomState.store(kRandomSeed);
    Rendered r{std::make_unique<NetworkHarness>(c.program(), way == Way::kSseForm ? SampleLoopForm::kSse
                                                                                  : SampleLoopForm::kSse2,
                                                kRate),
               Stereo(kFrames)};
    FdnEngine& engine = *r.harness->engine;
    engine.requests.freeze = c.freeze ? 1 : 0;
    engine.requests.bypass = c.bypass ? 1 : 0;
    const Stereo in = TestInput();
    for (std::size_t at = 0; at < kFrames; at += kSlice) {
        if (at == kEditAt && c.edit != nullptr) {
            c.edit(r.harness->current);
            engine.requests.parametersDirty = engine.requests.lengthsDirty = engine.requests.modulationDirty = 1;
            if (c.editResets) engine.requests.resetPending = 1;
        }
        const auto n = static_cast<std::uint32_t>(std::min(kSlice, kFrames - at));
        const float* inputs[2] = {in.left.data() + at, in.right.data() + at};
        float* outputs[2] = {r.output.left.data() + at, r.output.right.data() + at};
        if (way == Way::kReference) {
            reference::ReferenceProcess(engine, inputs, outputs, n);
        } else {
            engine.Process(inputs, outputs, n);
        }
    }
    return r;
}

// ============================================================================================
// [SECTION] Comparing bit for bit
// ============================================================================================

testing::AssertionResult SameBits(const char* what, const std::vector<float>& expected, const std::vector<float>& actual) {
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (std::memcmp(&expected[i], &actual[i], sizeof(float)) != 0) {
            return testing::AssertionFailure() << what << " first differs at sample " << i << ": reference "
                                               << expected[i] << ", form " << actual[i];
        }
    }
    return testing::AssertionSuccess();
}

// What the loop carries from sample to sample, by name.
struct StatePart {
    const char* name;
    const void* bytes;
    std::size_t size;
};

std::vector<StatePart> LoopState(const FdnEngine& e) {
    return {
        {"delayMemory", e.delayMemory, kDelayMemoryFloats * sizeof(float)},
        {"writePos", &e.writePos, sizeof e.writePos},
        {"readPos", &e.readPos, sizeof e.readPos},
        {"readFrac", &e.readFrac, sizeof e.readFrac},
        {"fracAllpassState", &e.fracAllpassState, sizeof e.fracAllpassState},
        {"envelope", &e.envelope, sizeof e.envelope},
        {"inverterCoefNow", &e.inverterCoefNow, sizeof e.inverterCoefNow},
        {"inverterState", &e.inverterState, sizeof e.inverterState},
        {"segmentGainNow", e.segmentGainNow, sizeof e.segmentGainNow},
        {"lowpass", e.lowpass, sizeof e.lowpass},
        {"highpass", e.highpass, sizeof e.highpass},
        {"mid", e.mid, sizeof e.mid},
        {"emphasisStateA", &e.emphasisStateA, sizeof e.emphasisStateA},
        {"emphasisStateB", &e.emphasisStateB, sizeof e.emphasisStateB},
        {"saturatorOversampler", &e.saturatorOversampler, sizeof e.saturatorOversampler},
        {"outputNowL", &e.outputNowL, sizeof e.outputNowL},
        {"outputNowR", &e.outputNowR, sizeof e.outputNowR},
        {"dryGainNow", &e.dryGainNow, sizeof e.dryGainNow},
    };
}

// Names of the parts that differ, or an empty string.
std::string DifferingState(const FdnEngine& expected, const FdnEngine& actual) {
    const std::vector<StatePart> a = LoopState(expected);
    const std::vector<StatePart> b = LoopState(actual);
    std::string differing;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::memcmp(a[i].bytes, b[i].bytes, a[i].size) != 0) differing += std::string(differing.empty() ? "" : ", ") + a[i].name;
    }
    return differing;
}

// ============================================================================================
// [SECTION] The test
// ============================================================================================

class ReferenceLoopTest : public testing::TestWithParam<Case> {};

TEST_P(ReferenceLoopTest, BothFormsMatchTheReferenceBitForBit) {
#if FLT_EVAL_METHOD != 0
    GTEST_SKIP() << "the reference needs single-precision scalar arithmetic (FLT_EVAL_METHOD 0)";
#endif
    const Case& c = GetParam();
    const Rendered expected = Render(c, Way::kReference);
    ASSERT_EQ(expected.harness->engine->flags.bits & kLoopSwitches, c.switches);
    // The comparison is about a live network.
    EXPECT_GT(Energy(expected.output.left, 0, kFrames) + Energy(expected.output.right, 0, kFrames), 1.0);

    for (const Way way : {Way::kSseForm, Way::kSse2Form}) {
        SCOPED_TRACE(way == Way::kSseForm ? "SSE form" : "SSE2 form");
        const Rendered actual = Render(c, way);
        EXPECT_TRUE(SameBits("left output", expected.output.left, actual.output.left));
        EXPECT_TRUE(SameBits("right output", expected.output.right, actual.output.right));
        EXPECT_EQ(DifferingState(*expected.harness->engine, *actual.harness->engine), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, ReferenceLoopTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace nevik::networktest
