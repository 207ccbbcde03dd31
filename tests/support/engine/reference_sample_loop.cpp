// reference_sample_loop.cpp: the sample loop in plain scalar code, one line and one sample at a
// time (see reference_sample_loop.h for what it covers).
//
// Index
//   [SECTION] Constants of the loop
//   [SECTION] Arithmetic the steps share
//   [SECTION] Signals of one sample
//   [SECTION] Steps 1 to 7: reads, inputs, envelope, crossfade
//   [SECTION] Steps 8 and 10: inverter, segment chains, saturator
//   [SECTION] Step 9: output
//   [SECTION] Steps 11 and 12: tap write-back, feedback write
//   [SECTION] One sample
//   [SECTION] The process call
//
// Written from the algorithm, not from the engine's loop: no batches, no runs, no registers held
// across samples, no skipped smoothing. Every per-line quantity is a loop over the four lanes of
// the engine's LineQuads (lane k = line k).

#include "support/engine/reference_sample_loop.h"

#include <xmmintrin.h>  // the control register, and the reciprocal estimate of the saturator's glide

#include <algorithm>
#include <cmath>

#include "engine/modulation.h"
#include "engine/parameter_glide.h"
#include "engine/parameter_update.h"
#include "engine/saturator_oversampling.h"

namespace nevik::reference {
namespace {

// ============================================================================================
// [SECTION] Constants of the loop
// ============================================================================================

// Added to both inputs, by the sample's index within the process call modulo 32.
constexpr int kOffsetCount = 32;
constexpr float kAntiDenormalOffset[kOffsetCount] = {
    2e-12f,    9.5e-12f,  -6.8e-12f, 1.7e-12f,  -9.5e-12f, -1e-12f,  9.5e-12f, -7.8e-12f,
    2e-13f,    -3.4e-12f, 9.8e-12f,  -5.7e-12f, 2.5e-12f,  -8.9e-12f, 6e-13f,  -5e-13f,
    -9.6e-12f, 1.8e-12f,  7.5e-12f,  -8.6e-12f, -7.2e-12f, 6.8e-12f, 9.7e-12f, -2.7e-12f,
    -6.7e-12f, -8.9e-12f, -5e-13f,   6.9e-12f,  8e-13f,    4e-12f,   9.4e-12f, -4.2e-12f,
};

constexpr float kStateLeak = 0.99975f;          // allpass states (fractional delay, inverter)
constexpr float kLineLimit = 16.0f;             // line outputs, step 6
constexpr float kOutputLimit = 4.0f;            // outputs, step 9
constexpr float kInputLimit = 1000.0f;          // the engine's guard against a faulty host's samples
constexpr float kCurveLimit = 3.0f;             // the saturator's curve is flat beyond drive x = +-3
constexpr float kEmphasisPole = 0.7f;

constexpr std::uint32_t kEmphasisNeutral = 0x100;  // "N"
constexpr std::uint32_t kEmphasisHigh = 0x200;     // "H"; anything else is "L"

// SSE control register: flush-to-zero, and rounding toward negative infinity.
constexpr unsigned int kMxcsrFlushToZero = 0x8000;
constexpr unsigned int kMxcsrRoundingField = 0x6000;
constexpr unsigned int kMxcsrRoundDown = 0x2000;

// ============================================================================================
// [SECTION] Arithmetic the steps share
// ============================================================================================

// One per-sample step of a smoothed value toward its target, by the engine's smoothingPerSample.
float SmoothToward(float now, float target, float smoothing) { return now + (target - now) * smoothing; }

// Held to [-limit, limit]. The lower bound is tested first and a NaN fails the test, so a NaN
// comes out as -limit.
float Clamp(float x, float limit) {
    const float aboveLow = x > -limit ? x : -limit;
    return aboveLow < limit ? aboveLow : limit;
}

// 1 / d as the loop is allowed to compute it: the processor's reciprocal estimate (12 bits)
// refined by one Newton step, r (2 - d r). The estimate comes from the processor's own table
// (the scalar instruction gives what each lane of the packed one gives), so it is taken from the
// processor here too; an exact division would differ from the loop in the last bits.
float Reciprocal(float d) {
    const float r = _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(d)));
    return r * (2.0f - d * r);
}

// ============================================================================================
// [SECTION] Signals of one sample
// ============================================================================================

struct SampleSignals {
    float inL, inR;                       // step 3: inputs with the anti-denormal offset
    float injection[kLanes];              // step 4: inj, what enters every line
    float end[kLanes];                    // v: the line end from step 6 on, the mixed end after 11
    float tap[kReadPoints - 1][kLanes];   // t1, t2, t3 (step 7; 0 without taps)
};

// ============================================================================================
// [SECTION] Steps 1 to 7: reads, inputs, envelope, crossfade
// ============================================================================================

// 1. End of every line. Unmodulated: the slot at readPos, which then moves one slot on.
//    Modulated: readFrac grows by readStep; its whole part (a floor, possibly negative) moves
//    readPos and leaves readFrac in [0, 1); the value lies between readPos and the next slot,
//    where readPos stays for the next sample.
void ReadLineEnds(FdnEngine& engine, float x[kLanes]) {
    const bool modulated = engine.flags.Has(kModulationActive);
    for (int k = 0; k < kLanes; ++k) {
        const std::uint32_t mask = engine.ringMask.u[k];
        std::uint32_t& at = engine.readPos.u[k];
        if (!modulated) {
            x[k] = engine.delayMemory[at];
            at = (at + 1) & mask;
            continue;
        }
        float& fraction = engine.readFrac.f[k];
        fraction = fraction + engine.readStep.f[k];
        const auto wholeSteps = static_cast<std::int32_t>(std::floor(fraction));
        at = (at + static_cast<std::uint32_t>(wholeSteps)) & mask;
        fraction = fraction - static_cast<float>(wholeSteps);
        const float x0 = engine.delayMemory[at];
        at = (at + 1) & mask;
        const float x1 = engine.delayMemory[at];
        x[k] = x0 + (x1 - x0) * fraction;
        if (engine.spliceRamp != 0) {
            // Spliced lines: the read one slot further back, by the weight readAverage.
            const float older = engine.delayMemory[(at - 2) & mask];
            const float b = older + (x0 - older) * fraction;
            x[k] = x[k] + (b - x[k]) * engine.readAverage.f[k];
        }
    }
}

// 2. Fractional-delay allpass: y = c x + s; s = (x - c y) * leak.
void FractionalAllpass(FdnEngine& engine, const float x[kLanes], float y[kLanes]) {
    for (int k = 0; k < kLanes; ++k) {
        const float c = engine.fracAllpassCoef.f[k];
        float& state = engine.fracAllpassState.f[k];
        y[k] = c * x[k] + state;
        state = (x[k] - c * y[k]) * kStateLeak;
    }
}

// 3. One input sample plus the anti-denormal offset of its index in the call. A NaN, an infinity
//    or a magnitude beyond +-1000 (+60 dBFS) counts as 0, so that a faulty host can neither poison
//    the states nor flood the lines.
float TakeInput(float sample, std::uint32_t indexInCall) {
    const float x = sample + kAntiDenormalOffset[indexInCall % kOffsetCount];
    return std::fabs(x) <= kInputLimit ? x : 0.0f;
}

// 4. Injection: inj = inputVectorL inL + inputVectorR inR.
//    While a program crossfade runs, the injection is times the fade's input gain, which then
//    takes its step.
void Inject(FdnEngine& engine, SampleSignals& s) {
    const bool fading = engine.fade.phase != FadePhase::kNone;
    for (int k = 0; k < kLanes; ++k) {
        s.injection[k] = engine.inputVectorL.f[k] * s.inL + engine.inputVectorR.f[k] * s.inR;
        if (fading) s.injection[k] = s.injection[k] * engine.fade.inputGain;
    }
    if (fading) engine.fade.inputGain = engine.fade.inputGain + engine.fade.inputStep;
}

// 5. Envelope follower on the input power: attack while it rises, release while it falls.
void FollowEnvelope(FdnEngine& engine, const SampleSignals& s) {
    const float d = (s.inL * s.inL + s.inR * s.inR) - engine.envelope;
    const float coefficient = d < 0.0f ? engine.releaseCoef : engine.attackCoef;
    engine.envelope = engine.envelope + d * coefficient;
}

// 6. Crossfade with the injection for lines shorter than a sample (nearWeight < 1), then the
//    line clamp: v = clamp((y - inj) nearWeight + inj, -16, 16).
//    While a program crossfade runs, the crossfaded value is times the fade's line gain (1 but
//    in a fade that keeps the lines) before the clamp.
void CrossfadeAndClamp(const FdnEngine& engine, const float y[kLanes], SampleSignals& s) {
    const bool fading = engine.fade.phase != FadePhase::kNone;
    for (int k = 0; k < kLanes; ++k) {
        const float inj = s.injection[k];
        const float v = (y[k] - inj) * engine.nearWeight.f[k] + inj;
        s.end[k] = Clamp(fading ? v * engine.fade.lineGain : v, kLineLimit);
    }
}

// 7. Taps: read without interpolation at tapOffset[j] slots behind the write position.
//    While a program crossfade runs, with taps, they take the fade's line gain too, which then
//    takes its step.
void ReadTaps(FdnEngine& engine, SampleSignals& s) {
    const bool multitap = engine.flags.Has(kMultitap);
    const bool fading = engine.fade.phase != FadePhase::kNone;
    for (int j = 0; j < kReadPoints - 1; ++j) {
        for (int k = 0; k < kLanes; ++k) {
            const std::uint32_t at = (engine.writePos.u[k] - engine.tapOffset[j].u[k]) & engine.ringMask.u[k];
            s.tap[j][k] = multitap ? engine.delayMemory[at] : 0.0f;
            if (multitap && fading) s.tap[j][k] = s.tap[j][k] * engine.fade.lineGain;
        }
    }
    if (fading) engine.fade.lineGain = engine.fade.lineGain + engine.fade.lineStep;
}

// ============================================================================================
// [SECTION] Steps 8 and 10: inverter, segment chains, saturator
// ============================================================================================

// Inverter: first-order allpass on the end signal, its coefficient smoothed toward the target.
//   c -> target;  y = c v + s;  s = (v - c y) * leak;  v = y
void Inverter(FdnEngine& engine, float v[kLanes]) {
    for (int k = 0; k < kLanes; ++k) {
        float& c = engine.inverterCoefNow.f[k];
        float& state = engine.inverterState.f[k];
        c = SmoothToward(c, engine.inverterTarget.f[k], engine.smoothingPerSample);
        const float y = c * v[k] + state;
        state = (v[k] - c * y) * kStateLeak;
        v[k] = y;
    }
}

// Segment chain of one read point, on that point's signal x:
//   1. gain -> gain target; for the end segment also the lowpass coefficient -> endLowpassTarget
//   2. lowpass   z = z + (x gain - z) a
//   3. highpass  w = w + (z - w) h;  x = z - w
//   4. mid band  s2 = s2 - c2 s2 + (p + x - s1) c1;  s1 = s1 + s2;  p = x;  out = s2 c3 + x
void SegmentChain(FdnEngine& engine, int point, float x[kLanes]) {
    OnePoleQuad& lowpass = engine.lowpass[point];
    OnePoleQuad& highpass = engine.highpass[point];
    MidQuad& mid = engine.mid[point];
    for (int k = 0; k < kLanes; ++k) {
        // 1. Smoothing.
        float& gain = engine.segmentGainNow[point].f[k];
        float& a = lowpass.coefficient.f[k];
        const float smoothing = engine.smoothingPerSample;
        gain = SmoothToward(gain, engine.segmentGainTarget[point].f[k], smoothing);
        if (point == kReadEnd) a = SmoothToward(a, engine.endLowpassTarget.f[k], smoothing);
        const bool gliding = engine.glideSamplesLeft != 0;
        const float highpassTarget = engine.highpassTarget[point].f[k];
        if (gliding) {
            // A parameter glide: the filter coefficients move toward the update's design.
            if (point != kReadEnd) a = SmoothToward(a, engine.lowpassTarget[point].f[k], smoothing);
            highpass.coefficient.f[k] = SmoothToward(highpass.coefficient.f[k], highpassTarget, smoothing);
            mid.c1.f[k] = SmoothToward(mid.c1.f[k], engine.midTarget[point].c1.f[k], smoothing);
            mid.c2.f[k] = SmoothToward(mid.c2.f[k], engine.midTarget[point].c2.f[k], smoothing);
            mid.c3.f[k] = SmoothToward(mid.c3.f[k], engine.midTarget[point].c3.f[k], smoothing);
        }

        // 2. Lowpass.
        float& z = lowpass.state.f[k];
        z = z + (x[k] * gain - z) * a;

        // 3. Highpass.
        float& w = highpass.state.f[k];
        w = w + (z - w) * highpass.coefficient.f[k];
        // Gliding to a highpass coefficient of 0, the state is drawn to 0 with it.
        if (gliding) w = SmoothToward(w, highpassTarget != 0.0f ? w : 0.0f, smoothing);
        const float band = z - w;

        // 4. Mid band.
        float& s1 = mid.s1.f[k];
        float& s2 = mid.s2.f[k];
        float& previous = mid.previousInput.f[k];
        s2 = s2 - mid.c2.f[k] * s2 + (previous + band - s1) * mid.c1.f[k];
        s1 = s1 + s2;
        previous = band;
        x[k] = s2 * mid.c3.f[k] + band;
    }
}

// The knee of the saturator's curve: c = clamp(u, -3, 3); K = c (c^2 + 27) / (9 c^2 + 27). The
// curve is S(x) = K(drive x) scale.
float Knee(float u) {
    const float c = Clamp(u, kCurveLimit);
    const float c2 = c * c;
    return c * (c2 + 27.0f) / (9.0f * c2 + 27.0f);
}

// One first-order allpass section of a half-band branch, lane k: y = (x - y1) b + x1.
float AllpassSectionStep(AllpassSectionQuad& section, int k, float x, float b) {
    const float y = (x - section.output.f[k]) * b + section.input.f[k];
    section.input.f[k] = x;
    section.output.f[k] = y;
    return y;
}

// The curve at twice the rate, lane k (saturator_oversampling.h). Each resampling step is a
// half-band filter of two allpass branches; the drive comes before it and the scale after:
//   host rate -> 2x  u = drive x; the even 2x sample is u through sections up[0], up[1]
//                    (b0, b2), the odd one u through up[2], up[3] (b1, b3)
//   the knee K (the curve with drive and scale 1) on both
//   2x -> host rate  (K(odd) through down[0], down[1] (b0, b2) + K(even) through down[2],
//                    down[3] (b1, b3)) * 0.5 * scale
float OversampledCurve(FdnEngine& engine, int k, float x) {
    SaturatorOversamplerQuad& os = engine.saturatorOversampler;
    const float* b = kHalfBandCoefficients;
    const float u = engine.drive.f[k] * x;
    const float even = Knee(AllpassSectionStep(os.up[1], k, AllpassSectionStep(os.up[0], k, u, b[0]), b[2]));
    const float odd = Knee(AllpassSectionStep(os.up[3], k, AllpassSectionStep(os.up[2], k, u, b[1]), b[3]));
    const float sum = AllpassSectionStep(os.down[1], k, AllpassSectionStep(os.down[0], k, odd, b[0]), b[2]) +
                      AllpassSectionStep(os.down[3], k, AllpassSectionStep(os.down[2], k, even, b[1]), b[3]);
    return sum * 0.5f * engine.saturatorScale.f[k];
}

// Saturator on the end signal, inside its emphasis filters (A, B: the emphasis states), with the
// curve S oversampled:
//   "N"  v = S(v)
//   "H"  pre = v - 0.7 B;  B = v;  v = S(pre) + 0.7 A;  A = v
//   "L"  A = v + 0.7 A;  out = S(A);  v = out - 0.7 B;  B = out
//   While a parameter glide runs, first: drive -> its target, the slope at 0 (drive times scale)
//   -> its target, scale = slope / drive.
void Saturator(FdnEngine& engine, float v[kLanes]) {
    for (int k = 0; k < kLanes; ++k) {
        if (engine.glideSamplesLeft != 0) {
            float& drive = engine.drive.f[k];
            float& slope = engine.saturatorGainNow.f[k];
            // The drive's step is at most 0.31 % of the drive (even in decibels), as
            //   drive + (target - drive) * 0.0031 * min(1, drive / target).
            const float share = drive * engine.driveTargetInverse.f[k];
            drive = drive + ((engine.driveTarget.f[k] - drive) * engine.smoothingPerSample) * (1.0f < share ? 1.0f : share);
            slope = SmoothToward(slope, engine.saturatorGainTarget.f[k], engine.smoothingPerSample);
            engine.saturatorScale.f[k] = slope * Reciprocal(drive);
        }
        float& stateA = engine.emphasisStateA.f[k];
        float& stateB = engine.emphasisStateB.f[k];
        if (engine.emphasisType == kEmphasisNeutral) {
            v[k] = OversampledCurve(engine, k, v[k]);
        } else if (engine.emphasisType == kEmphasisHigh) {
            const float pre = v[k] - kEmphasisPole * stateB;
            stateB = v[k];
            v[k] = OversampledCurve(engine, k, pre) + kEmphasisPole * stateA;
            stateA = v[k];
        } else {
            stateA = v[k] + kEmphasisPole * stateA;
            const float out = OversampledCurve(engine, k, stateA);
            v[k] = out - kEmphasisPole * stateB;
            stateB = out;
        }
    }
}

// Steps 8 and 10 run the same stages in the same order: inverter, the segment chains while
// there is feedback (the end's, then with taps those of taps 1 to 3), the saturator with drive.
void Colour(FdnEngine& engine, SampleSignals& s) {
    Inverter(engine, s.end);
    if (engine.flags.Has(kFeedbackOn)) {
        SegmentChain(engine, kReadEnd, s.end);
        if (engine.flags.Has(kMultitap)) {
            SegmentChain(engine, kReadTap1, s.tap[0]);
            SegmentChain(engine, kReadTap2, s.tap[1]);
            SegmentChain(engine, kReadTap3, s.tap[2]);
        }
    }
    if (engine.flags.Has(kSaturationOn)) Saturator(engine, s.end);
}

// ============================================================================================
// [SECTION] Step 9: output
// ============================================================================================

// 9. The output vectors and the dry gain are smoothed toward their targets, then
//      o_k  = v_k + t1_k tapOutputGain[0]_k + t2_k tapOutputGain[1]_k + t3_k tapOutputGain[2]_k
//      outL = sum over k of o_k outputNowL_k + dryGainNow_0 inL     (outR likewise)
//    each held to +-4. The four products are summed in pairs, (line 0 + line 2) + (line 1 +
//    line 3), the order of the loop's 4-wide horizontal sum: float addition does not associate,
//    and the order is part of the result.
void Output(FdnEngine& engine, const SampleSignals& s, float& outL, float& outR) {
    float left[kLanes];
    float right[kLanes];
    for (int k = 0; k < kLanes; ++k) {
        float& nowL = engine.outputNowL.f[k];
        float& nowR = engine.outputNowR.f[k];
        nowL = SmoothToward(nowL, engine.outputTargetL.f[k], engine.smoothingPerSample);
        nowR = SmoothToward(nowR, engine.outputTargetR.f[k], engine.smoothingPerSample);
        const float o = s.end[k] + s.tap[0][k] * engine.tapOutputGain[0].f[k] +
                        s.tap[1][k] * engine.tapOutputGain[1].f[k] + s.tap[2][k] * engine.tapOutputGain[2].f[k];
        left[k] = o * nowL;
        right[k] = o * nowR;
    }
    const float wetL = (left[0] + left[2]) + (left[1] + left[3]);
    const float wetR = (right[0] + right[2]) + (right[1] + right[3]);
    for (int k = 0; k < kLanes; ++k) {
        engine.dryGainNow.f[k] = SmoothToward(engine.dryGainNow.f[k], engine.dryGain.f[k], engine.smoothingPerSample);
    }
    float dry = engine.dryGainNow.f[0];
    if (engine.fade.phase != FadePhase::kNone) {
        // Program crossfade: the fades act on the line reads and the input; the dry takes the
        // fade's dry gain, then its step.
        dry = engine.fade.dryNow;
        engine.fade.dryNow = engine.fade.dryNow + engine.fade.dryStep;
    }
    outL = Clamp(wetL + dry * s.inL, kOutputLimit);
    outR = Clamp(wetR + dry * s.inR, kOutputLimit);
}

// ============================================================================================
// [SECTION] Steps 11 and 12: tap write-back, feedback write
// ============================================================================================

// 11. Tap mixing (taps only). Per line k, the four read points (src_0 = v, src_1..3 = t1..t3)
//     are mixed into four output slots, out_j,k = sum over i of T[i][j][k] src_i,k. Slot 0
//     continues as the end signal; slots 1 to 3 go through the cross matrix and are written back
//     at the taps: tap j of line k gets sum over m of out_j,m N[m][k].
void MixTapsAndWriteBack(FdnEngine& engine, SampleSignals& s) {
    const float* source[kReadPoints] = {s.end, s.tap[0], s.tap[1], s.tap[2]};
    const auto& mix = engine.tapMix;  // T[read point][output slot][line]
    float slot[kReadPoints][kLanes];
    for (int j = 0; j < kReadPoints; ++j) {
        for (int k = 0; k < kLanes; ++k) {
            slot[j][k] = mix[0][j][k] * source[0][k] + mix[1][j][k] * source[1][k] + mix[2][j][k] * source[2][k] +
                         mix[3][j][k] * source[3][k];
        }
    }
    const auto& cross = engine.crossMatrix;  // N[source line][destination line]
    for (int j = 1; j < kReadPoints; ++j) {
        for (int k = 0; k < kLanes; ++k) {
            const float written = slot[j][0] * cross[0][k] + slot[j][1] * cross[1][k] + slot[j][2] * cross[2][k] +
                                  slot[j][3] * cross[3][k];
            const std::uint32_t at = (engine.writePos.u[k] - engine.tapOffset[j - 1].u[k]) & engine.ringMask.u[k];
            engine.delayMemory[at] = written;
        }
    }
    for (int k = 0; k < kLanes; ++k) s.end[k] = slot[0][k];
}

// 12. Feedback write: line k gets inj_k + sum over m of v_m M[m][k] (just inj_k without
//     feedback) at its write position, which then moves one slot on.
void WriteFeedback(FdnEngine& engine, const SampleSignals& s) {
    const bool feedback = engine.flags.Has(kFeedbackOn);
    const auto& matrix = engine.feedbackMatrix;  // M[source line][destination line]
    for (int k = 0; k < kLanes; ++k) {
        float value = s.injection[k];
        if (feedback) {
            value = value + (s.end[0] * matrix[0][k] + s.end[1] * matrix[1][k] + s.end[2] * matrix[2][k] +
                             s.end[3] * matrix[3][k]);
        }
        std::uint32_t& at = engine.writePos.u[k];
        engine.delayMemory[at] = value;
        at = (at + 1) & engine.ringMask.u[k];
    }
}

// ============================================================================================
// [SECTION] One sample
// ============================================================================================

void RunOneSample(FdnEngine& engine, float inputL, float inputR, std::uint32_t indexInCall, float& outL,
                  float& outR) {
    const bool filtersBeforeOutput = engine.flags.Has(kFiltersBeforeOutput);
    SampleSignals s{};
    float x[kLanes];
    float y[kLanes];

    ReadLineEnds(engine, x);                                                // 1
    FractionalAllpass(engine, x, y);                                        // 2
    s.inL = TakeInput(inputL, indexInCall);                                 // 3
    s.inR = TakeInput(inputR, indexInCall);
    Inject(engine, s);                                                      // 4
    FollowEnvelope(engine, s);                                              // 5
    CrossfadeAndClamp(engine, y, s);                                        // 6
    ReadTaps(engine, s);                                                    // 7
    if (filtersBeforeOutput) Colour(engine, s);                             // 8
    Output(engine, s, outL, outR);                                          // 9
    if (!filtersBeforeOutput && engine.flags.Has(kFeedbackOn)) Colour(engine, s);  // 10
    if (engine.flags.Has(kMultitap)) MixTapsAndWriteBack(engine, s);       // 11
    WriteFeedback(engine, s);                                               // 12
}

}  // namespace

// ============================================================================================
// [SECTION] The process call
// ============================================================================================
//
//   1. requests: the engine's own serving (parameter update and reset, or the program
//      crossfade, whose fade phases also end the control-block loop's stretches)
//   2. (the load measurement: no part of the signal, left out)
//   3. flush-to-zero and rounding toward negative infinity, as the loop runs
//   4. control-block loop: at a block start the engine's own control-block update (with the LFO
//      phases wrapped); every sample through RunOneSample; the phases advance by the block's
//      length when a block ends, as the engine does (so the host's slicing cannot change them);
//      a parameter glide ends where the engine ends it, between two samples
//   5. the caller's control register restored

void ReferenceProcess(FdnEngine& engine, const float* const* inputs, float* const* outputs, std::uint32_t frames) {
    // 1. Requests, served by the engine (at once, or through the program crossfade).
    engine.ServeRequests();
    engine.delayMemoryClear = 0;

    // 3. Environment.
    const unsigned int saved = _mm_getcsr();
    _mm_setcsr((saved & ~kMxcsrRoundingField) | kMxcsrFlushToZero | kMxcsrRoundDown);

    // 4. Control-block loop.
    std::uint32_t position = 0;
    while (position < frames) {
        if (engine.samplesToNextBlock == 0) {
            engine.samplesToNextBlock = engine.controlBlockLength;
            engine.blockSamples = engine.controlBlockLength;
            RunControlBlockUpdate(engine, WrapLfoPhases(engine));
            if (engine.controlBlockLength == 0) break;
        }
        std::uint32_t count = std::min(engine.samplesToNextBlock, frames - position);
        if (engine.fade.phase != FadePhase::kNone) count = std::min(count, engine.fade.samplesLeft);
        if (engine.glideSamplesLeft != 0) count = std::min(count, engine.glideSamplesLeft);
        for (std::uint32_t i = position; i < position + count; ++i) {
            RunOneSample(engine, inputs[0][i], inputs[1][i], i, outputs[0][i], outputs[1][i]);
        }
        engine.samplesToNextBlock -= count;
        position += count;
        if (engine.samplesToNextBlock == 0) AdvanceLfoPhases(engine, engine.blockSamples);
        AdvanceGlide(engine, count);
        if (engine.fade.phase != FadePhase::kNone && engine.AdvanceFade(count)) {
            _mm_setcsr(saved);
            engine.FinishFadeOut();
            _mm_setcsr((saved & ~kMxcsrRoundingField) | kMxcsrFlushToZero | kMxcsrRoundDown);
        }
    }

    // 5. Environment restored.
    _mm_setcsr(saved);
}

}  // namespace nevik::reference
