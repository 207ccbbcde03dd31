// stage_steps.h: per-sample steps of the colouring stages and the envelope follower.
//
// Index
//   [SECTION] Where the pipeline calls these steps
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
// The steps read their coefficients and targets from FdnEngine and write their states and
// smoothed values back every sample. No allocation, no lock, no branch on data: only the stage
// switches of EngineFlags (constant for a call) and the emphasis type select code.
//
// ============================================================================================
// [SECTION] Where the pipeline calls these steps
// ============================================================================================
//
//   pipeline step                              call, in this order
//   5  envelope follower                       EnvelopeStep(engine, inL^2 + inR^2 in lane 0)
//   8  colouring before the output tap         v  = InverterStep(engine, v)
//      (filtersBeforeOutput set)               if feedbackOn:
//                                                v  = SegmentChainStep(engine, kReadEnd, v)
//                                                if multitap:
//                                                  t1 = SegmentChainStep(engine, kReadTap1, t1)
//                                                  t2 = SegmentChainStep(engine, kReadTap2, t2)
//                                                  t3 = SegmentChainStep(engine, kReadTap3, t3)
//                                              if saturationOn:
//                                                v  = SaturatorStep(engine, v)
//   10 colouring after the output tap          the same calls in the same order, only when
//      (filtersBeforeOutput clear)             feedbackOn is set
//
// The targets these steps smooth toward (segmentGainTarget, endLowpassTarget, inverterTarget)
// are set at every control-block start by UpdateStaticStageTargets or
// UpdateModulatedStageTargets (modulation.h); the coefficients at parameter updates by
// ComputeSegmentFilters (segment_filters.h).

#pragma once

#include <xmmintrin.h>

#include <cstdint>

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

// 1 / d from the SSE estimate (12 bits) refined by one Newton step: r (2 - d r).
inline __m128 ReciprocalNewton(__m128 d) {
    const __m128 r = _mm_rcp_ps(d);
    return _mm_mul_ps(r, _mm_sub_ps(_mm_set1_ps(2.0f), _mm_mul_ps(d, r)));
}

// ============================================================================================
// [SECTION] Envelope follower
// ============================================================================================

// envelope += d * (d < 0 ? releaseCoef : attackCoef), d = power - envelope. Lane 0 only: the
// follower is one value for the whole input.
inline void EnvelopeStep(FdnEngine& engine, __m128 power) {
    const __m128 envelope = _mm_load_ss(&engine.envelope);
    const __m128 d = _mm_sub_ss(power, envelope);
    const __m128 falling = _mm_cmplt_ss(d, _mm_setzero_ps());
    const __m128 coefficient = _mm_or_ps(_mm_and_ps(falling, _mm_load_ss(&engine.releaseCoef)),
                                         _mm_andnot_ps(falling, _mm_load_ss(&engine.attackCoef)));
    _mm_store_ss(&engine.envelope, _mm_add_ss(envelope, _mm_mul_ss(d, coefficient)));
}

// ============================================================================================
// [SECTION] Inverter
// ============================================================================================

// First-order allpass with a leaking state; c = 1 passes the signal unchanged.
//   c -> target;  y = c v + s;  s = (v - c y) * 0.99975
inline __m128 InverterStep(FdnEngine& engine, __m128 v) {
    const __m128 c = StageSmooth(StageLoad(engine.inverterCoefNow), StageLoad(engine.inverterTarget));
    const __m128 y = _mm_add_ps(_mm_mul_ps(c, v), StageLoad(engine.inverterState));
    StageStore(engine.inverterCoefNow, c);
    StageStore(engine.inverterState, _mm_mul_ps(_mm_sub_ps(v, _mm_mul_ps(c, y)), _mm_set1_ps(kAllpassLeak)));
    return y;
}

// ============================================================================================
// [SECTION] Segment chain
// ============================================================================================

// One read point's segment: smoothed gain, lowpass, highpass, mid band.
//   gain -> target (the end segment's lowpass coefficient also -> endLowpassTarget)
//   lowpass   z += (x gain - z) a
//   highpass  w += (z - w) h;  x = z - w
//   mid       s2 = s2 - c2 s2 + (p + x - s1) c1;  s1 += s2;  p = x;  out = s2 c3 + x
inline __m128 SegmentChainStep(FdnEngine& engine, int readPoint, __m128 x) {
    const __m128 gain = StageSmooth(StageLoad(engine.segmentGainNow[readPoint]),
                                    StageLoad(engine.segmentGainTarget[readPoint]));
    StageStore(engine.segmentGainNow[readPoint], gain);

    OnePoleQuad& lowpass = engine.lowpass[readPoint];
    __m128 a = StageLoad(lowpass.coefficient);
    if (readPoint == kReadEnd) {
        a = StageSmooth(a, StageLoad(engine.endLowpassTarget));
        StageStore(lowpass.coefficient, a);
    }
    __m128 z = StageLoad(lowpass.state);
    z = _mm_add_ps(z, _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(x, gain), z), a));
    StageStore(lowpass.state, z);

    OnePoleQuad& highpass = engine.highpass[readPoint];
    __m128 w = StageLoad(highpass.state);
    w = _mm_add_ps(w, _mm_mul_ps(_mm_sub_ps(z, w), StageLoad(highpass.coefficient)));
    StageStore(highpass.state, w);
    const __m128 band = _mm_sub_ps(z, w);

    MidQuad& mid = engine.mid[readPoint];
    const __m128 s1 = StageLoad(mid.s1);
    __m128 s2 = StageLoad(mid.s2);
    s2 = _mm_add_ps(_mm_sub_ps(s2, _mm_mul_ps(StageLoad(mid.c2), s2)),
                    _mm_mul_ps(_mm_sub_ps(_mm_add_ps(StageLoad(mid.previousInput), band), s1), StageLoad(mid.c1)));
    StageStore(mid.s2, s2);
    StageStore(mid.s1, _mm_add_ps(s1, s2));
    StageStore(mid.previousInput, band);
    return _mm_add_ps(_mm_mul_ps(s2, StageLoad(mid.c3)), band);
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
inline __m128 SaturatorStep(FdnEngine& engine, __m128 v) {
    const __m128 drive = StageLoad(engine.drive);
    const __m128 scale = StageLoad(engine.saturatorScale);
    const __m128 pole = _mm_set1_ps(0.7f);
    switch (engine.emphasisType) {
        case 0x100:
            return SaturatorCurve(v, drive, scale);
        case 0x200: {
            const __m128 pre = _mm_sub_ps(v, _mm_mul_ps(pole, StageLoad(engine.emphasisStateB)));
            StageStore(engine.emphasisStateB, v);
            const __m128 out = _mm_add_ps(SaturatorCurve(pre, drive, scale),
                                          _mm_mul_ps(pole, StageLoad(engine.emphasisStateA)));
            StageStore(engine.emphasisStateA, out);
            return out;
        }
        default: {
            const __m128 a = _mm_add_ps(v, _mm_mul_ps(pole, StageLoad(engine.emphasisStateA)));
            StageStore(engine.emphasisStateA, a);
            const __m128 out = SaturatorCurve(a, drive, scale);
            const __m128 result = _mm_sub_ps(out, _mm_mul_ps(pole, StageLoad(engine.emphasisStateB)));
            StageStore(engine.emphasisStateB, out);
            return result;
        }
    }
}

}  // namespace
}  // namespace nevik
