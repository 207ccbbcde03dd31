// fdn_engine.cpp: FdnEngine's life cycle, requests and the process call.
//
// Index
//   [SECTION] Construction, Open, Close
//   [SECTION] Requests from the host adapter
//   [SECTION] Process
//   [SECTION] Program crossfade
//   [SECTION] Reset
//   [SECTION] Flood guard
//   [SECTION] Published values

#include "engine/fdn_engine.h"

#include <xmmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/monotonic_clock.h"
#include "engine/delay_network.h"
#include "engine/modulation.h"
#include "engine/parameter_glide.h"
#include "engine/parameter_update.h"
#include "engine/sample_loop.h"
#include "program/program_state.h"

namespace nevik {

namespace {

void Publish(float& field, float value) { std::atomic_ref<float>(field).store(value, std::memory_order_relaxed); }

// SSE control register: flush-to-zero and the rounding-control field.
constexpr unsigned int kMxcsrFlushToZero = 0x8000;
constexpr unsigned int kMxcsrRoundingMask = 0x6000;
constexpr unsigned int kMxcsrRoundDown = 0x2000;

// Sets flush-to-zero and rounding toward negative infinity for the loop, so that every float to
// integer conversion in it is a floor; restores the caller's setting on destruction.
//
// Both loop forms convert with SSE instructions (the SSE form with the scalar cvtss2si), so the
// x87 control word is left alone: the scalar design code of the control-block update then
// computes the same values whichever form runs.
class LoopFloatEnvironment {
public:
    LoopFloatEnvironment() : saved(_mm_getcsr()) {
        _mm_setcsr((saved & ~kMxcsrRoundingMask) | kMxcsrFlushToZero | kMxcsrRoundDown);
    }
    ~LoopFloatEnvironment() { _mm_setcsr(saved); }

    // Runs `work` (a parameter update and reset in the middle of the loop) under the caller's
    // setting, as at the start of Process, so the design arithmetic rounds as it always does.
    template <class Work>
    void AsCaller(Work&& work) const {
        const unsigned int loop = _mm_getcsr();
        _mm_setcsr(saved);
        work();
        _mm_setcsr(loop);
    }
    LoopFloatEnvironment(const LoopFloatEnvironment&) = delete;
    LoopFloatEnvironment& operator=(const LoopFloatEnvironment&) = delete;

private:
    unsigned int saved;
};

// The states of the loop's stages: segment filters, emphasis, fractional-delay allpass, inverter.
void ClearStageStates(FdnEngine& engine) {
    const LineQuad zero{};
    for (int s = 0; s < kReadPoints; ++s) {
        engine.lowpass[s].state = zero;
        engine.highpass[s].state = zero;
        engine.mid[s].s1 = engine.mid[s].s2 = engine.mid[s].previousInput = zero;
    }
    engine.emphasisStateA = engine.emphasisStateB = zero;
    engine.fracAllpassState = zero;
    engine.inverterState = zero;
}

// Flood guard (see ClearNetwork): a control block in which at least this share of the samples
// sits at the output clamp, with the input below the clamp, means the lines are flooded.
constexpr std::uint32_t kFloodShareDivisor = 4;  // a quarter of the block

// |x| of four samples.
inline __m128 Magnitude(__m128 x) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), x); }

// The largest |x| of the span's two channels; with kNanIsInfinite a NaN makes it infinite (an
// input's NaN; the loop's outputs are never NaN). Four samples at a time, the rest one by one;
// SSE only, as both loop forms.
template <bool kNanIsInfinite>
float SpanPeak(const float* left, const float* right, std::uint32_t first, std::uint32_t count) {
    __m128 peak = _mm_setzero_ps();
    __m128 unordered = _mm_setzero_ps();
    const auto take = [&](__m128 l, __m128 r) {
        peak = _mm_max_ps(peak, _mm_max_ps(Magnitude(l), Magnitude(r)));
        if constexpr (kNanIsInfinite) unordered = _mm_or_ps(unordered, _mm_cmpunord_ps(l, r));
    };
    const std::uint32_t end = first + count;
    std::uint32_t i = first;
    for (; i + 4 <= end; i += 4) take(_mm_loadu_ps(left + i), _mm_loadu_ps(right + i));
    for (; i < end; ++i) take(_mm_load_ss(left + i), _mm_load_ss(right + i));
    if (kNanIsInfinite && _mm_movemask_ps(unordered) != 0) return std::numeric_limits<float>::infinity();
    peak = _mm_max_ps(peak, _mm_movehl_ps(peak, peak));
    return _mm_cvtss_f32(_mm_max_ss(peak, _mm_shuffle_ps(peak, peak, _MM_SHUFFLE(1, 1, 1, 1))));
}

float InputPeak(const SampleSpan& span) { return SpanPeak<true>(span.inputL, span.inputR, span.first, span.count); }
float OutputPeak(const SampleSpan& span) { return SpanPeak<false>(span.outputL, span.outputR, span.first, span.count); }

// Samples of the span at which either output channel sits at the clamp (counted in floats,
// exact far beyond any span's length).
std::uint32_t OutputsAtClamp(const SampleSpan& span) {
    const __m128 clamp = _mm_set1_ps(kOutputClamp);
    const __m128 one = _mm_set1_ps(1.0f);
    __m128 count = _mm_setzero_ps();
    const std::uint32_t end = span.first + span.count;
    std::uint32_t i = span.first;
    const auto atClamp = [&](__m128 left, __m128 right) {
        return _mm_or_ps(_mm_cmpge_ps(Magnitude(left), clamp), _mm_cmpge_ps(Magnitude(right), clamp));
    };
    for (; i + 4 <= end; i += 4)
        count = _mm_add_ps(count, _mm_and_ps(atClamp(_mm_loadu_ps(span.outputL + i), _mm_loadu_ps(span.outputR + i)), one));
    for (; i < end; ++i)
        count = _mm_add_ss(count, _mm_and_ps(atClamp(_mm_load_ss(span.outputL + i), _mm_load_ss(span.outputR + i)), one));
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, count);
    return static_cast<std::uint32_t>(lanes[0] + lanes[1] + lanes[2] + lanes[3]);
}

// Flood guard, one span: the samples it adds to floodSamples. The outputs are looked at first
// and counted only when they reach the clamp (rarely); the inputs then, to tell the network's
// clamping from a hot dry signal's. `inputPeakBefore`: the input's peak read before the loop ran
// where the host hands the same buffers for input and output (the loop has overwritten them),
// else unused.
std::uint32_t FloodSamplesOfSpan(const SampleSpan& span, bool sharedBuffers, float inputPeakBefore) {
    if (OutputPeak(span) < kOutputClamp) return 0;
    const float inputPeak = sharedBuffers ? inputPeakBefore : InputPeak(span);
    return inputPeak < kOutputClamp ? OutputsAtClamp(span) : 0;
}

// Flood guard: whether a clamped output may be taken for flooded lines. Only while the output
// level in use (after the output gain, its glide, the drive's make-up and the output dynamics) is
// at most floodGuardLargestOutput, +6 dB over the program's output vectors at unity gain: louder
// than that, ordinary levels reach the clamp, and that is the level the user asked for, not a
// flood.
bool FloodGuardArmed(const FdnEngine& engine) {
    for (int k = 0; k < kLanes; ++k) {
        if (std::fabs(engine.outputNowL.f[k]) > engine.floodGuardLargestOutput ||
            std::fabs(engine.outputNowR.f[k]) > engine.floodGuardLargestOutput)
            return false;
    }
    return true;
}

}  // namespace

// ============================================================================================
// [SECTION] Construction, Open, Close
// ============================================================================================

FdnEngine::FdnEngine(ProgramState& programState, const EngineBinding& engineBinding)
    : requests(programState.requests), programs(programState), binding(engineBinding) {}

FdnEngine::~FdnEngine() {
    // Close() normally released the memory already; a plug-in destroyed without effClose must
    // not leak 2 MiB.
    Close();
}

bool FdnEngine::Open() {
    if (delayMemory == nullptr) {
        delayMemory = static_cast<float*>(std::malloc(std::size_t{kDelayMemoryFloats} * sizeof(float)));
        // Cleared here, on the host's main thread: the first write to each page of fresh memory
        // costs a page fault, 2 MiB of them several milliseconds, more than a block lasts. The
        // reset of the first Process call then finds the memory clear and leaves it.
        ClearDelayMemory();
    }
    for (int k = 0; k < kLanes; ++k) {
        intLength.u[k] = 0;
        ringMask.u[k] = 0;
        nearWeight.f[k] = 1.0f;
        delayDepthLfo1.f[k] = 0.0f;
        delayDepthLfo2.f[k] = 0.0f;
        delayDepthEnv.f[k] = 0.0f;
        inverterTarget.f[k] = 0.0f;
    }
    ringSize = 0;
    for (int j = 0; j < 2; ++j) {
        lfoDecayDepth[j] = lfoOutputDepth[j] = lfoInverterDepth[j] = 0.0f;
        lfoPhaseStep[j] = lfoSpread[j] = lfoShift[j] = 0.0f;
        lfoPhase[j] = 0.0f;
        lfoShape[j] = 0;
        sampleHold[j][0] = sampleHold[j][1] = 0.0f;
        noiseState[j] = 0.0f;
    }
    attackCoef = releaseCoef = 0.0f;
    decayKnee = outputKnee = 0.0f;
    decayExponent = outputExponent = 0.0f;
    support = envInverterDepth = 0.0f;
    inverterFreq = 0.0f;
    envelope = 0.0f;
    samplesToNextBlock = 0;
    controlBlockLength = 0;
    RequestFullUpdate(requests);
    counterFrequency = MonotonicTicksPerSecond();
    return delayMemory != nullptr;
}

void FdnEngine::Close() {
    std::free(delayMemory);
    delayMemory = nullptr;
    ringSize = 0;
}

// ============================================================================================
// [SECTION] Requests from the host adapter
// ============================================================================================

void FdnEngine::SampleRateChanged() { RequestFullUpdate(requests); }

void FdnEngine::TempoChanged() { RequestFullUpdate(requests); }

void FdnEngine::Resume(bool on) {
    if (!on) return;
    // The clearing the reset would do on the audio thread, done here instead.
    ClearDelayMemory();
    StoreRequest(requests.resetPending, 1);
}

void FdnEngine::ClearDelayMemory() {
    if (delayMemory == nullptr) return;
    std::memset(delayMemory, 0, std::size_t{kDelayMemoryFloats} * sizeof(float));
    delayMemoryClear = 1;
}

// ============================================================================================
// [SECTION] Process
// ============================================================================================
//
//   1. requests: parameter update (parametersDirty), then reset (resetPending), at once or,
//      for a reset or new delay lengths while the network sounds, between the two fades of the
//      program crossfade
//   2. load window: publish once a window of at least one second is complete
//   3. floating-point environment for the loop
//   4. control-block loop: targets at every block start, the sample pipeline in between, the
//      flood guard at every block end
//   5. environment restored, load accumulators
// Spans also end where a parameter glide ends (parameter_glide.h), which then sets its values.

void FdnEngine::Process(const float* const* inputs, float* const* outputs, std::uint32_t frames) {
    // Without delay memory (Open failed) or without SSE nothing runs and the outputs stay untouched.
    if (delayMemory == nullptr || binding.loopForm == SampleLoopForm::kNone) return;

    // 1. Requests.
    ServeRequests();
    delayMemoryClear = 0;  // the loop below writes into it

    // 2. Load window (unsigned comparison: a window lasts at least one second).
    const std::int64_t now = MonotonicTicks();
    if (static_cast<std::uint64_t>(now - windowStart) > static_cast<std::uint64_t>(counterFrequency)) {
        Publish(windowTicks, static_cast<float>(now - windowStart));
        Publish(windowSamples, samplesAcc);
        Publish(windowBlocks, blocksAcc);
        Publish(windowBusyTicks, static_cast<float>(busyTicks));
        Publish(windowCalls, callsAcc);
        busyTicks = 0;
        samplesAcc = blocksAcc = callsAcc = 0.0f;
        windowStart = now;
    }
    busyTicks -= now;

    std::uint32_t blocksStarted = 0;
    {
        // 3. Flush-to-zero, round toward negative infinity.
        const LoopFloatEnvironment environment;

        // 4. Control-block loop.
        const auto runSamples = binding.loopForm == SampleLoopForm::kSse2 ? RunSamplesSse2 : RunSamplesSse;
        // Hosts that process in place hand the same buffers for input and output: the flood
        // guard then reads the inputs before the loop overwrites them. (A call of 0 frames may
        // come without buffers.)
        const bool sharedBuffers = frames != 0 && (inputs[0] == outputs[0] || inputs[0] == outputs[1] ||
                                                   inputs[1] == outputs[0] || inputs[1] == outputs[1]);
        std::uint32_t position = 0;
        while (position < frames) {
            if (samplesToNextBlock == 0) {
                samplesToNextBlock = controlBlockLength;
                blockSamples = controlBlockLength;
                floodSamples = 0;
                RunControlBlockUpdate(*this, WrapLfoPhases(*this));
                ++blocksStarted;
                if (controlBlockLength == 0) break;  // sample rate below 50 Hz: nothing is processed
            }
            std::uint32_t count = std::min(samplesToNextBlock, frames - position);
            if (fade.phase != FadePhase::kNone) count = std::min(count, fade.samplesLeft);
            if (glideSamplesLeft != 0) count = std::min(count, glideSamplesLeft);
            const SampleSpan span{inputs[0], inputs[1], outputs[0], outputs[1], position, count};
            const float inputPeakBefore = sharedBuffers ? InputPeak(span) : 0.0f;
            runSamples(*this, span);
            floodSamples += FloodSamplesOfSpan(span, sharedBuffers, inputPeakBefore);
            samplesToNextBlock -= count;
            position += count;
            // The phases are only looked at when a block starts. Advancing them once per block,
            // by the block's length, keeps their float rounding independent of how the host
            // slices the block, so any slicing gives bit-identical output.
            if (samplesToNextBlock == 0) AdvanceLfoPhases(*this, blockSamples);
            // Flood guard: lines flooded by a burst no source produces are emptied.
            if (samplesToNextBlock == 0 && floodSamples * kFloodShareDivisor >= blockSamples && FloodGuardArmed(*this))
                ClearNetwork();
            // A parameter glide that ends here sets its values to their targets.
            AdvanceGlide(*this, count);
            // A fade-out that ends here serves the requests (a reset restarts the control blocks).
            if (fade.phase != FadePhase::kNone && AdvanceFade(count)) environment.AsCaller([this] { FinishFadeOut(); });
        }
    }  // 5. environment restored

    busyTicks += MonotonicTicks();
    callsAcc += 1.0f;
    blocksAcc += static_cast<float>(blocksStarted);
    samplesAcc += static_cast<float>(frames);
}

// ============================================================================================
// [SECTION] Program crossfade
// ============================================================================================

namespace {

std::uint32_t FadeSamples(float sampleRateHz) {
    const double samples = std::floor(kProgramFadeSeconds * static_cast<double>(sampleRateHz) + 0.5);
    return static_cast<std::uint32_t>(std::clamp(samples, 1.0, 65536.0));
}

}  // namespace

void FdnEngine::ServeRequests() {
    const bool quiet = delayMemoryClear || controlBlockLength == 0;
    if (quiet) {
        // Nothing sounds (Open or Resume cleared the lines, or a rate below 50 Hz processes
        // nothing, so a fade would never end): served at once, no fade.
        fade = ProgramFade{};
    } else if (fade.phase == FadePhase::kFadeOut) {
        return;  // served when the fade-out ends
    } else if (LoadRequest(requests.resetPending)) {
        StartFadeOut(false);
        return;
    }
    if (LoadRequest(requests.parametersDirty)) RunParameterUpdate(*this);
    // A reset that came while the update ran is faded like any other; new lengths the update
    // left for a new layout are faded too (ProgramFade).
    if (LoadRequest(requests.resetPending)) {
        quiet ? Reset() : StartFadeOut(false);
    } else if (layoutPending) {
        StartFadeOut(true);
    }
    layoutPending = 0;
}

void FdnEngine::StartFadeOut(bool keepsLines) {
    // During playback: fade the old network out first. A fade-in under way stops where its
    // wet, input and dry gains are.
    const bool fadingIn = fade.phase == FadePhase::kFadeIn;
    const float dryNow = fadingIn ? fade.dryNow : dryGainNow.f[0];
    const float inputGain = fadingIn ? fade.inputGain : 1.0f;
    const float lineGain = fadingIn ? fade.lineGain : 1.0f;
    const std::uint32_t samples = FadeSamples(*binding.sampleRate);
    fade = ProgramFade{};
    fade.phase = FadePhase::kFadeOut;
    fade.samplesLeft = samples;
    fade.inputGain = inputGain;
    fade.dryNow = dryNow;
    fade.lineGain = lineGain;
    fade.keepsLines = keepsLines;
    // The line reads fade out; for a program change the input into the lines too, so that what
    // is written into them on both sides of the quiet point meets at 0 (the new program starts
    // on what they hold).
    fade.lineStep = -lineGain / static_cast<float>(samples);
    if (!keepsLines) fade.inputStep = -inputGain / static_cast<float>(samples);
}

bool FdnEngine::AdvanceFade(std::uint32_t samples) {
    fade.samplesLeft -= std::min(samples, fade.samplesLeft);
    if (fade.samplesLeft != 0) return false;
    if (fade.phase == FadePhase::kFadeIn) {
        fade = ProgramFade{};
        return false;
    }
    return true;
}

void FdnEngine::FinishFadeOut() {
    // The new program, on empty lines, its input and dry level fading in; or, for a new layout,
    // the same lines read at their new points, the wet output and dry level fading in.
    const float oldDry = fade.dryNow;
    const float inputGain = fade.inputGain;
    const std::uint32_t ringSizeBefore = ringSize;
    if (!fade.keepsLines) FadeTapSeams(*this, FadeSamples(*binding.sampleRate), false);
    layoutNow = 1;
    if (LoadRequest(requests.parametersDirty)) RunParameterUpdate(*this);
    layoutNow = 0;
    layoutPending = 0;
    if (quietHoldAsked && LoadRequest(requests.resetPending) == 0) {
        // The loop closes: the reads stay at 0 while the chains' output dies away, and the update
        // at the hold's end closes it (kLoopCloseHoldSeconds).
        quietHoldAsked = 0;
        quietHeld = 1;
        const double holdSamples = std::floor(kLoopCloseHoldSeconds * static_cast<double>(*binding.sampleRate) + 0.5);
        fade.samplesLeft = static_cast<std::uint32_t>(std::clamp(holdSamples, 1.0, 65536.0));
        fade.lineGain = 0.0f;
        fade.lineStep = 0.0f;
        fade.inputStep = 0.0f;
        fade.dryStep = 0.0f;
        return;
    }
    quietHoldAsked = 0;
    quietHeld = 0;
    const bool reset = LoadRequest(requests.resetPending) != 0;
    if (reset) {
        Reset(true);
    } else if (readsJump && samplesToNextBlock != 0) {
        // New depths: a control block starts at once, and puts the reads at their new delays
        // while the wet output is silent. The phases advance by the part of the block run (a
        // block that ended here has advanced them already).
        AdvanceLfoPhases(*this, blockSamples - samplesToNextBlock);
        samplesToNextBlock = 0;
    }
    const bool keepsLines = fade.keepsLines && !reset;
    const std::uint32_t fadeSamples = FadeSamples(*binding.sampleRate);
    const float perSample = 1.0f / static_cast<float>(fadeSamples);
    fade = ProgramFade{};
    fade.phase = FadePhase::kFadeIn;
    fade.samplesLeft = fadeSamples;
    // A layout that had to change the ring's size cleared the lines: what the input writes into
    // them from here on comes round again one line length later, so it starts from 0 as after a
    // reset, or that first pass would arrive as a step.
    const bool linesCleared = ringSize != ringSizeBefore;
    if (keepsLines) {
        fade.lineGain = 0.0f;
        fade.lineStep = perSample;
        fade.inputGain = linesCleared ? 0.0f : inputGain;
        fade.inputStep = (1.0f - fade.inputGain) * perSample;
    } else {
        // The new program on the old tail: its input and its line reads both fade in, so that its
        // chains, starting from rest, take the old tail in gradually.
        fade.inputGain = 0.0f;
        fade.inputStep = perSample;
        fade.lineGain = 0.0f;
        fade.lineStep = perSample;
    }
    fade.dryNow = oldDry;
    fade.dryStep = (dryGain.f[0] - oldDry) * perSample;
}

// ============================================================================================
// [SECTION] Reset
// ============================================================================================

void FdnEngine::Reset(bool keepLines) {
    if (!delayMemoryClear && !keepLines) std::memset(delayMemory, 0, std::size_t{kDelayMemoryFloats} * sizeof(float));
    const LineQuad keptWrite = writePos, keptRead = readPos;
    const LineQuad zero{};
    writePos = readPos = readFrac = readStep = zero;
    outputNowL = outputNowR = zero;
    dryGainNow = dryGain;  // the dry signal is there from the first sample, as before smoothing
    for (LineQuad& gain : segmentGainNow) gain = zero;
    ClearStageStates(*this);
    samplesToNextBlock = 0;
    lfoPhase[0] = lfoPhase[1] = 0.0f;
    envelope = 0.0f;
    smoothingFromTargets = 1;
    quietHoldAsked = quietHeld = 0;
    readsLengthen = 0;
    // A glide in progress ends at its targets, and modulation held on only to glide goes off.
    if (glideSamplesLeft != 0) FinishGlide(*this);
    if (modulationHeld) flags.Set(kModulationActive, false);
    modulationHeld = 0;
    readsJump = 0;
    spliceOffset = readAverage = zero;
    spliceArmed = 0;
    if (keepLines) {
        // The parameter update laid the ring out with the lines' histories already; positions
        // restart at exact read distances from where the lines now write.
        writePos = keptWrite;
        readPos = keptRead;
        LayOutRingKeepingContents(*this, true, true);
        FadeTapSeams(*this, FadeSamples(*binding.sampleRate), true);
    } else {
        LayOutRing(*this, true);
    }
    StoreRequest(requests.resetPending, 0);
}

// ============================================================================================
// [SECTION] Flood guard
// ============================================================================================
//
// Inputs beyond +60 dBFS count as silence (sample_loop_body.h), but a burst just below that
// level, or any large finite one, still fills every line. The line clamp holds what it leaves to
// +-16 per line, and a long decay then keeps the output at its +-4 clamp for seconds (a 512-sample
// burst of 999 into a hall: about a second of a clipped square). No music sounds like that, and
// waiting for the decay would only prolong it, so the network is emptied once it shows: when
// at least a quarter of a control block's samples sit at the output clamp while the input stays
// below it (so the clamping comes from the network, not from a hot dry signal). The dry signal
// and everything the program set go on unchanged; the wet output resumes from the input that
// follows. Where the output level in use is more than +6 dB over the program's vectors at unity
// gain, ordinary levels reach the clamp, and the guard stands aside (FloodGuardArmed). Ordinary
// programs never come near: on full-scale input the factory programs stay well below the clamp.
// The watch reads each span's outputs once more, four samples to an SSE operation, outside the
// sample loop, and its inputs only when the outputs reach the clamp (or before the loop, for hosts
// that process in place); the clearing writes zeros over the ring in use once (at most 2 MiB).

void FdnEngine::ClearNetwork() {
    std::memset(delayMemory, 0, std::size_t{ringSize} * sizeof(float));
    ClearStageStates(*this);
    envelope = 0.0f;
}

// ============================================================================================
// [SECTION] Published values
// ============================================================================================

LoadMeterReading FdnEngine::ReadLoadMeter() const {
    LoadMeterReading reading{};
    reading.windowTicks = std::atomic_ref<const float>(windowTicks).load(std::memory_order_relaxed);
    reading.windowSamples = std::atomic_ref<const float>(windowSamples).load(std::memory_order_relaxed);
    reading.windowBlocks = std::atomic_ref<const float>(windowBlocks).load(std::memory_order_relaxed);
    reading.windowBusyTicks = std::atomic_ref<const float>(windowBusyTicks).load(std::memory_order_relaxed);
    reading.windowCalls = std::atomic_ref<const float>(windowCalls).load(std::memory_order_relaxed);
    reading.counterFrequency = counterFrequency;
    return reading;
}

EngineFlags FdnEngine::ReadFlags() const {
    return EngineFlags{std::atomic_ref<const std::uint16_t>(flags.bits).load(std::memory_order_relaxed)};
}

}  // namespace nevik
