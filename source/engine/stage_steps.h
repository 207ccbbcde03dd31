// stage_steps.h: the colouring stages and the envelope follower of the sample loop.
//
// Index
//   [SECTION] Where the pipeline calls these stages
//   [SECTION] Helpers
//   [SECTION] Envelope follower
//   [SECTION] Inverter
//   [SECTION] Segment chain
//   [SECTION] Saturator
//
// Four lanes at once (lane k = line k), SSE only (no SSE2 instruction), so that both forms of
// the sample loop can call them. Every function here has internal linkage: each form's
// translation unit keeps its own copy compiled for its own instruction set, and the linker can
// never hand the SSE form a copy built with SSE2.
//
// The colouring stages run across a batch of samples (sample_loop_body.h): each loads its
// coefficients, targets, states and smoothed values from FdnEngine once, runs every sample of
// the batch in order with them in registers, and stores them back. No allocation, no lock, no
// branch on data: only the stage switches of EngineFlags (constant for a call) and the emphasis
// type select code.
//
// ============================================================================================
// [SECTION] Where the pipeline calls these stages
// ============================================================================================
//
//   pipeline step                              call, in this order (v: the batch's end signal,
//                                              t1..t3: its tap signals)
//   5  envelope follower, per sample           envelope = EnvelopeStep(envelope, inL^2 + inR^2, ...)
//   8  colouring before the output tap         InverterRun(engine, v)
//      (filtersBeforeOutput set)               if feedbackOn:
//                                                SegmentChainRun(engine, kReadEnd, v)
//                                                if multitap:
//                                                  SegmentChainRun(engine, kReadTap1, t1)
//                                                  SegmentChainRun(engine, kReadTap2, t2)
//                                                  SegmentChainRun(engine, kReadTap3, t3)
//                                              if saturationOn:
//                                                SaturatorRun(engine, v)
//   10 colouring after the output tap          the same calls in the same order, only when
//      (filtersBeforeOutput clear)             feedbackOn is set
//
// The targets these stages smooth toward (segmentGainTarget, endLowpassTarget, inverterTarget)
// are set at every control-block start by UpdateStaticStageTargets or
// UpdateModulatedStageTargets (modulation.h); the coefficients at parameter updates by
// ComputeSegmentFilters (segment_filters.h).

#pragma once

#include <xmmintrin.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/fdn_engine.h"
#include "engine/sample_loop.h"

namespace nevik {
namespace {

// ============================================================================================
// [SECTION] Helpers
// ============================================================================================

inline __m128 StageLoad(const LineQuad& quad) { return _mm_load_ps(quad.f); }
inline void StageStore(LineQuad& quad, __m128 value) { _mm_store_ps(quad.f, value); }

// now + (target - now) * 0.0031, the per-sample smoothing of every glided coefficient.
inline __m128 StageSmooth(__m128 now, __m128 target) {
    return _mm_add_ps(now, _mm_mul_ps(_mm_sub_ps(target, now), _mm_set1_ps(kSmoothingPerSample)));
}

// True when smoothing `now` toward `target` has come to rest: one more step leaves it bit for
// bit as it is (the float steps stall within a few hundred ulps of the target), and since the
// target holds for the whole span so does every later step. The stages then skip the step;
// compared bitwise, so even the sign of a zero is kept.
inline bool SmoothingAtRest(__m128 now, __m128 target) {
    alignas(16) float present[kLanes];
    alignas(16) float next[kLanes];
    _mm_store_ps(present, now);
    _mm_store_ps(next, StageSmooth(now, target));
    return std::memcmp(present, next, sizeof present) == 0;
}

// Runs body(gliding) with gliding a std::bool_constant: false when the smoothing is at rest.
template <class Body>
inline void WithGlide(bool atRest, Body&& body) {
    if (atRest) {
        body(std::false_type{});
    } else {
        body(std::true_type{});
    }
}

// 1 / d from the SSE estimate (12 bits) refined by one Newton step: r (2 - d r).
inline __m128 ReciprocalNewton(__m128 d) {
    const __m128 r = _mm_rcp_ps(d);
    return _mm_mul_ps(r, _mm_sub_ps(_mm_set1_ps(2.0f), _mm_mul_ps(d, r)));
}

// ============================================================================================
// [SECTION] Envelope follower
// ============================================================================================

// envelope += d * (d < 0 ? releaseCoef : attackCoef), d = power - envelope. Lane 0 only: the
// follower is one value for the whole input. Returns the new envelope.
inline __m128 EnvelopeStep(__m128 envelope, __m128 power, __m128 attackCoef, __m128 releaseCoef) {
    const __m128 d = _mm_sub_ss(power, envelope);
    const __m128 falling = _mm_cmplt_ss(d, _mm_setzero_ps());
    const __m128 coefficient = _mm_or_ps(_mm_and_ps(falling, releaseCoef), _mm_andnot_ps(falling, attackCoef));
    return _mm_add_ss(envelope, _mm_mul_ss(d, coefficient));
}

// ============================================================================================
// [SECTION] Inverter
// ============================================================================================

// First-order allpass with a leaking state; c = 1 passes the signal unchanged.
//   c -> target;  y = c v + s;  s = (v - c y) * 0.99975
inline void InverterRun(FdnEngine& engine, __m128* v, std::uint32_t n) {
    const __m128 target = StageLoad(engine.inverterTarget);
    const __m128 leak = _mm_set1_ps(kAllpassLeak);
    __m128 c = StageLoad(engine.inverterCoefNow);
    __m128 state = StageLoad(engine.inverterState);
    WithGlide(SmoothingAtRest(c, target), [&](auto gliding) {
        for (std::uint32_t s = 0; s < n; ++s) {
            if constexpr (gliding) c = StageSmooth(c, target);
            const __m128 y = _mm_add_ps(_mm_mul_ps(c, v[s]), state);
            state = _mm_mul_ps(_mm_sub_ps(v[s], _mm_mul_ps(c, y)), leak);
            v[s] = y;
        }
    });
    StageStore(engine.inverterCoefNow, c);
    StageStore(engine.inverterState, state);
}

// ============================================================================================
// [SECTION] Segment chain
// ============================================================================================

// One read point's segment: smoothed gain, lowpass, highpass, mid band.
//   gain -> target (the end segment's lowpass coefficient also -> endLowpassTarget)
//   lowpass   z += (x gain - z) a
//   highpass  w += (z - w) h;  x = z - w
//   mid       s2 = s2 - c2 s2 + (p + x - s1) c1;  s1 += s2;  p = x;  out = s2 c3 + x
inline void SegmentChainRun(FdnEngine& engine, int readPoint, __m128* x, std::uint32_t n) {
    OnePoleQuad& lowpass = engine.lowpass[readPoint];
    OnePoleQuad& highpass = engine.highpass[readPoint];
    MidQuad& mid = engine.mid[readPoint];
    const bool glidingLowpass = readPoint == kReadEnd;

    const __m128 gainTarget = StageLoad(engine.segmentGainTarget[readPoint]);
    const __m128 lowpassTarget = StageLoad(engine.endLowpassTarget);
    const __m128 h = StageLoad(highpass.coefficient);
    const __m128 c1 = StageLoad(mid.c1), c2 = StageLoad(mid.c2), c3 = StageLoad(mid.c3);
    __m128 gain = StageLoad(engine.segmentGainNow[readPoint]);
    __m128 a = StageLoad(lowpass.coefficient);
    __m128 z = StageLoad(lowpass.state);
    __m128 w = StageLoad(highpass.state);
    __m128 s1 = StageLoad(mid.s1), s2 = StageLoad(mid.s2), p = StageLoad(mid.previousInput);
    const bool atRest = SmoothingAtRest(gain, gainTarget) && (!glidingLowpass || SmoothingAtRest(a, lowpassTarget));
    WithGlide(atRest, [&](auto gliding) {
        for (std::uint32_t s = 0; s < n; ++s) {
            if constexpr (gliding) {
                gain = StageSmooth(gain, gainTarget);
                if (glidingLowpass) a = StageSmooth(a, lowpassTarget);
            }
            z = _mm_add_ps(z, _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(x[s], gain), z), a));
            w = _mm_add_ps(w, _mm_mul_ps(_mm_sub_ps(z, w), h));
            const __m128 band = _mm_sub_ps(z, w);
            s2 = _mm_add_ps(_mm_sub_ps(s2, _mm_mul_ps(c2, s2)), _mm_mul_ps(_mm_sub_ps(_mm_add_ps(p, band), s1), c1));
            s1 = _mm_add_ps(s1, s2);
            p = band;
            x[s] = _mm_add_ps(_mm_mul_ps(s2, c3), band);
        }
    });
    StageStore(engine.segmentGainNow[readPoint], gain);
    StageStore(lowpass.coefficient, a);
    StageStore(lowpass.state, z);
    StageStore(highpass.state, w);
    StageStore(mid.s1, s1);
    StageStore(mid.s2, s2);
    StageStore(mid.previousInput, p);
}

// ============================================================================================
// [SECTION] Saturator
// ============================================================================================

// S(x) = u (u^2 + 27) / (9 u^2 + 27) * scale with u = clamp(drive x, -3, 3): odd, slope
// drive * scale at 0, reaching +-scale at u = +-3 with zero slope.
inline __m128 SaturatorCurve(__m128 x, __m128 drive, __m128 scale) {
    const __m128 three = _mm_set1_ps(3.0f);
    const __m128 u = _mm_min_ps(_mm_max_ps(_mm_mul_ps(drive, x), _mm_sub_ps(_mm_setzero_ps(), three)), three);
    const __m128 u2 = _mm_mul_ps(u, u);
    const __m128 twentySeven = _mm_set1_ps(27.0f);
    const __m128 numerator = _mm_mul_ps(u, _mm_add_ps(u2, twentySeven));
    const __m128 denominator = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(9.0f), u2), twentySeven);
    return _mm_mul_ps(_mm_mul_ps(numerator, ReciprocalNewton(denominator)), scale);
}

// Emphasis filters around the curve (A = emphasisStateA, B = emphasisStateB, 0.7 the pole):
//   0x100 "N"  v = S(v)
//   0x200 "H"  pre = v - 0.7 B;  B = v;  v = S(pre) + 0.7 A;  A = v    (highs driven harder)
//   0     "L"  A = v + 0.7 A;  out = S(A);  v = out - 0.7 B;  B = out  (lows driven harder)
inline void SaturatorRun(FdnEngine& engine, __m128* v, std::uint32_t n) {
    const __m128 drive = StageLoad(engine.drive);
    const __m128 scale = StageLoad(engine.saturatorScale);
    const __m128 pole = _mm_set1_ps(0.7f);
    __m128 stateA = StageLoad(engine.emphasisStateA);
    __m128 stateB = StageLoad(engine.emphasisStateB);
    switch (engine.emphasisType) {
        case 0x100:
            for (std::uint32_t s = 0; s < n; ++s) v[s] = SaturatorCurve(v[s], drive, scale);
            break;
        case 0x200:
            for (std::uint32_t s = 0; s < n; ++s) {
                const __m128 pre = _mm_sub_ps(v[s], _mm_mul_ps(pole, stateB));
                stateB = v[s];
                stateA = _mm_add_ps(SaturatorCurve(pre, drive, scale), _mm_mul_ps(pole, stateA));
                v[s] = stateA;
            }
            break;
        default:
            for (std::uint32_t s = 0; s < n; ++s) {
                stateA = _mm_add_ps(v[s], _mm_mul_ps(pole, stateA));
                const __m128 out = SaturatorCurve(stateA, drive, scale);
                v[s] = _mm_sub_ps(out, _mm_mul_ps(pole, stateB));
                stateB = out;
            }
            break;
    }
    StageStore(engine.emphasisStateA, stateA);
    StageStore(engine.emphasisStateB, stateB);
}

}  // namespace
}  // namespace nevik
