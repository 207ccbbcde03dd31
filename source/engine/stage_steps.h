// stage_steps.h: the colouring stages and the envelope follower of the sample loop.
//
// Index
//   [SECTION] Where the pipeline calls these stages
//   [SECTION] Helpers
//   [SECTION] Envelope follower
//   [SECTION] Inverter
//   [SECTION] Segment chain
//   [SECTION] Saturator (the curve, its oversampling, the emphasis filters)
//
// Four lanes at once (lane k = line k), SSE only (no SSE2 instruction), so that both forms of
// the sample loop can call them. Every function here has internal linkage: each form's
// translation unit keeps its own copy compiled for its own instruction set, and the linker can
// never hand the SSE form a copy built with SSE2.
//
// Each colouring stage is an object that loads its coefficients, targets, states and smoothed
// values from FdnEngine when a batch starts, steps sample by sample with them in registers, and
// stores them back when the batch ends (sample_loop_body.h steps the inverter and the chains of
// one sample together, so their recurrences overlap, and the saturator, oversampled, over the
// batch in a pass of its own). No allocation, no lock, no branch on data: only the
// stage switches of EngineFlags, the emphasis type, whether a smoothing is at rest and whether a
// parameter glide runs (parameter_glide.h) (all constant for a batch) select code.
//
// ============================================================================================
// [SECTION] Where the pipeline calls these stages
// ============================================================================================
//
//   pipeline step                              per sample, in this order (v: the end signal,
//                                              t1..t3: the tap signals)
//   5  envelope follower                       envelope = EnvelopeStep(envelope, inL^2 + inR^2, ...)
//   8  colouring before the output tap         v  = inverter.Step(v)
//      (filtersBeforeOutput set)               if feedbackOn:
//                                                v  = chain[kReadEnd].Step(v)
//                                                if multitap:
//                                                  t1 = chain[kReadTap1].Step(t1)
//                                                  t2 = chain[kReadTap2].Step(t2)
//                                                  t3 = chain[kReadTap3].Step(t3)
//                                              if saturationOn:
//                                                v  = saturator.Step(v)   (its curve at 2x,
//                                                     saturator_oversampling.h)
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
#include "engine/saturator_oversampling.h"

namespace nevik {
namespace {

// ============================================================================================
// [SECTION] Helpers
// ============================================================================================

inline __m128 StageLoad(const LineQuad& quad) { return _mm_load_ps(quad.f); }
inline void StageStore(LineQuad& quad, __m128 value) { _mm_store_ps(quad.f, value); }

// now + (target - now) * smoothing, the per-sample smoothing of every glided coefficient
// (FdnEngine::smoothingPerSample: 0.0031 at 48 kHz, the same time constant at every rate).
inline __m128 StageSmooth(__m128 now, __m128 target, __m128 smoothing) {
    return _mm_add_ps(now, _mm_mul_ps(_mm_sub_ps(target, now), smoothing));
}

// now + (target - now) * smoothing * min(1, now / target), with 1 / target given: the same
// step, but never more than `smoothing` (0.31 % at 48 kHz) of `now` per sample while far below
// the target, so a value that spans decades (the saturator's drive) glides evenly in decibels
// rather than leaping from its low end. Above the target it is the plain step (also at most that
// share of `now`).
inline __m128 StageSmoothRelative(__m128 now, __m128 target, __m128 targetInverse, __m128 smoothing) {
    const __m128 share = _mm_min_ps(_mm_set1_ps(1.0f), _mm_mul_ps(now, targetInverse));
    return _mm_add_ps(now, _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(target, now), smoothing), share));
}

// True when smoothing `now` toward `target` has come to rest: one more step leaves it bit for
// bit as it is (the float steps stall within a few hundred ulps of the target), and since the
// target holds for the whole span so does every later step. The stages then skip the step;
// compared bitwise, so even the sign of a zero is kept.
inline bool SmoothingAtRest(__m128 now, __m128 target, __m128 smoothing) {
    alignas(16) float present[kLanes];
    alignas(16) float next[kLanes];
    _mm_store_ps(present, now);
    _mm_store_ps(next, StageSmooth(now, target, smoothing));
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
struct InverterStage {
    explicit InverterStage(const FdnEngine& engine)
        : target(StageLoad(engine.inverterTarget)),
          c(StageLoad(engine.inverterCoefNow)),
          state(StageLoad(engine.inverterState)),
          smoothing(_mm_set1_ps(engine.smoothingPerSample)),
          gliding(!SmoothingAtRest(c, target, smoothing)) {}

    __m128 Step(__m128 v) {
        if (gliding) c = StageSmooth(c, target, smoothing);
        const __m128 y = _mm_add_ps(_mm_mul_ps(c, v), state);
        state = _mm_mul_ps(_mm_sub_ps(v, _mm_mul_ps(c, y)), _mm_set1_ps(kAllpassLeak));
        return y;
    }

    void Store(FdnEngine& engine) const {
        StageStore(engine.inverterCoefNow, c);
        StageStore(engine.inverterState, state);
    }

    __m128 target, c, state, smoothing;
    bool gliding;
};

// ============================================================================================
// [SECTION] Segment chain
// ============================================================================================

// One read point's segment: smoothed gain, lowpass, highpass, mid band.
//   gain -> target (the end segment's lowpass coefficient also -> endLowpassTarget)
//   while a parameter glide runs (parameter_glide.h), before the filters:
//             a -> lowpassTarget (taps), h -> highpassTarget, c1, c2, c3 -> midTarget
//   lowpass   z += (x gain - z) a
//   highpass  w += (z - w) h;  then while gliding w -> 0 where highpassTarget is 0;  x = z - w
//   mid       s2 = s2 - c2 s2 + (p + x - s1) c1;  s1 += s2;  p = x;  out = s2 c3 + x
struct SegmentChainStage {
    SegmentChainStage(const FdnEngine& engine, int point)
        : readPoint(point),
          gainTarget(StageLoad(engine.segmentGainTarget[point])),
          lowpassTarget(StageLoad(engine.endLowpassTarget)),
          h(StageLoad(engine.highpass[point].coefficient)),
          c1(StageLoad(engine.mid[point].c1)),
          c2(StageLoad(engine.mid[point].c2)),
          c3(StageLoad(engine.mid[point].c3)),
          gain(StageLoad(engine.segmentGainNow[point])),
          a(StageLoad(engine.lowpass[point].coefficient)),
          z(StageLoad(engine.lowpass[point].state)),
          w(StageLoad(engine.highpass[point].state)),
          s1(StageLoad(engine.mid[point].s1)),
          s2(StageLoad(engine.mid[point].s2)),
          p(StageLoad(engine.mid[point].previousInput)),
          smoothing(_mm_set1_ps(engine.smoothingPerSample)),
          glidingLowpass(point == kReadEnd),
          gliding(!SmoothingAtRest(gain, gainTarget, smoothing) ||
                  (glidingLowpass && !SmoothingAtRest(a, lowpassTarget, smoothing))),
          coefficientsGliding(engine.glideSamplesLeft != 0) {
        if (coefficientsGliding) LoadGlideTargets(engine);
    }

    __m128 Step(__m128 x) {
        if (gliding) {
            gain = StageSmooth(gain, gainTarget, smoothing);
            if (glidingLowpass) a = StageSmooth(a, lowpassTarget, smoothing);
        }
        if (coefficientsGliding) GlideCoefficients();
        z = _mm_add_ps(z, _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(x, gain), z), a));
        w = _mm_add_ps(w, _mm_mul_ps(_mm_sub_ps(z, w), h));
        if (coefficientsGliding) w = StageSmooth(w, _mm_and_ps(w, _mm_cmpneq_ps(glide.h, _mm_setzero_ps())), smoothing);
        const __m128 band = _mm_sub_ps(z, w);
        s2 = _mm_add_ps(_mm_sub_ps(s2, _mm_mul_ps(c2, s2)), _mm_mul_ps(_mm_sub_ps(_mm_add_ps(p, band), s1), c1));
        s1 = _mm_add_ps(s1, s2);
        p = band;
        return _mm_add_ps(_mm_mul_ps(s2, c3), band);
    }

    void Store(FdnEngine& engine) const {
        StageStore(engine.segmentGainNow[readPoint], gain);
        StageStore(engine.lowpass[readPoint].coefficient, a);
        StageStore(engine.lowpass[readPoint].state, z);
        StageStore(engine.highpass[readPoint].state, w);
        StageStore(engine.mid[readPoint].s1, s1);
        StageStore(engine.mid[readPoint].s2, s2);
        StageStore(engine.mid[readPoint].previousInput, p);
        if (coefficientsGliding) {
            StageStore(engine.highpass[readPoint].coefficient, h);
            StageStore(engine.mid[readPoint].c1, c1);
            StageStore(engine.mid[readPoint].c2, c2);
            StageStore(engine.mid[readPoint].c3, c3);
        }
    }

    // Parameter glide: the targets of the filter coefficients.
    struct GlideTargets {
        __m128 a, h, c1, c2, c3;
    };

    void LoadGlideTargets(const FdnEngine& engine) {
        glide.a = StageLoad(engine.lowpassTarget[readPoint]);
        glide.h = StageLoad(engine.highpassTarget[readPoint]);
        glide.c1 = StageLoad(engine.midTarget[readPoint].c1);
        glide.c2 = StageLoad(engine.midTarget[readPoint].c2);
        glide.c3 = StageLoad(engine.midTarget[readPoint].c3);
    }

    void GlideCoefficients() {
        if (!glidingLowpass) a = StageSmooth(a, glide.a, smoothing);
        h = StageSmooth(h, glide.h, smoothing);
        c1 = StageSmooth(c1, glide.c1, smoothing);
        c2 = StageSmooth(c2, glide.c2, smoothing);
        c3 = StageSmooth(c3, glide.c3, smoothing);
    }

    int readPoint;
    __m128 gainTarget, lowpassTarget, h, c1, c2, c3;
    __m128 gain, a, z, w, s1, s2, p;
    __m128 smoothing;
    bool glidingLowpass;
    bool gliding;
    bool coefficientsGliding;
    GlideTargets glide{};
};

// ============================================================================================
// [SECTION] Saturator
// ============================================================================================

// K(u) = c (c^2 + 27) / (9 c^2 + 27) with c = clamp(u, -3, 3): odd, slope 1 at 0, reaching +-1 at
// c = +-3 with zero slope. The knee of the saturator's curve. An exact division: one instruction
// where the reciprocal estimate and its Newton step take four, and the knee runs twice per sample.
inline __m128 SaturatorKnee(__m128 u) {
    const __m128 three = _mm_set1_ps(3.0f);
    const __m128 c = _mm_min_ps(_mm_max_ps(u, _mm_sub_ps(_mm_setzero_ps(), three)), three);
    const __m128 c2 = _mm_mul_ps(c, c);
    const __m128 twentySeven = _mm_set1_ps(27.0f);
    const __m128 numerator = _mm_mul_ps(c, _mm_add_ps(c2, twentySeven));
    const __m128 denominator = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(9.0f), c2), twentySeven);
    return _mm_div_ps(numerator, denominator);
}

// S(x) = K(drive x) * scale: odd, slope drive * scale at 0, reaching +-scale at drive x = +-3.
inline __m128 SaturatorCurve(__m128 x, __m128 drive, __m128 scale) {
    return _mm_mul_ps(SaturatorKnee(_mm_mul_ps(drive, x)), scale);
}

// One first-order allpass section of a half-band branch, at the branch's rate:
//   y = (x - y1) b + x1;  x1 = x;  y1 = y
struct AllpassSection {
    explicit AllpassSection(const AllpassSectionQuad& quad) : x1(StageLoad(quad.input)), y1(StageLoad(quad.output)) {}

    __m128 Step(__m128 x, __m128 b) {
        const __m128 y = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(x, y1), b), x1);
        x1 = x;
        y1 = y;
        return y;
    }

    void Store(AllpassSectionQuad& quad) const {
        StageStore(quad.input, x1);
        StageStore(quad.output, y1);
    }

    __m128 x1, y1;
};

// The curve at twice the rate (saturator_oversampling.h has the method and the filters). Drive
// and scale act outside the resampling, which is linear:
//   up      u = drive x;  e = A(A(u; b0); b2),  o = A(A(u; b1); b3)     two 2x samples: e, o
//   knee    K on each
//   down    y = (A(A(K(o); b0); b2) + A(A(K(e); b1); b3)) * 0.5 * scale
// where A(x; b) is the next section's step with coefficient b.
struct OversampledCurve {
    explicit OversampledCurve(const SaturatorOversamplerQuad& quad)
        : up{AllpassSection(quad.up[0]), AllpassSection(quad.up[1]), AllpassSection(quad.up[2]),
             AllpassSection(quad.up[3])},
          down{AllpassSection(quad.down[0]), AllpassSection(quad.down[1]), AllpassSection(quad.down[2]),
               AllpassSection(quad.down[3])} {}

    __m128 Step(__m128 x, __m128 drive, __m128 scale) {
        const __m128 b0 = _mm_set1_ps(kHalfBandCoefficients[0]), b1 = _mm_set1_ps(kHalfBandCoefficients[1]);
        const __m128 b2 = _mm_set1_ps(kHalfBandCoefficients[2]), b3 = _mm_set1_ps(kHalfBandCoefficients[3]);
        const __m128 u = _mm_mul_ps(drive, x);
        const __m128 e = SaturatorKnee(up[1].Step(up[0].Step(u, b0), b2));
        const __m128 o = SaturatorKnee(up[3].Step(up[2].Step(u, b1), b3));
        const __m128 sum = _mm_add_ps(down[1].Step(down[0].Step(o, b0), b2), down[3].Step(down[2].Step(e, b1), b3));
        return _mm_mul_ps(_mm_mul_ps(sum, _mm_set1_ps(0.5f)), scale);
    }

    void Store(SaturatorOversamplerQuad& quad) const {
        for (int i = 0; i < 4; ++i) {
            up[i].Store(quad.up[i]);
            down[i].Store(quad.down[i]);
        }
    }

    AllpassSection up[4], down[4];
};

// Emphasis filters around the curve, which runs oversampled (OversampledCurve; the filters at
// the host's rate) (A = emphasisStateA, B = emphasisStateB, 0.7 the pole):
//   0x100 "N"  v = S(v)
//   0x200 "H"  pre = v - 0.7 B;  B = v;  v = S(pre) + 0.7 A;  A = v    (highs driven harder)
//   0     "L"  A = v + 0.7 A;  out = S(A);  v = out - 0.7 B;  B = out  (lows driven harder)
// While a parameter glide runs, first: drive -> driveTarget (StageSmoothRelative),
// g -> saturatorGainTarget (the slope at 0, drive times scale), scale = g / drive; so the level
// glides even where the drive leaves 0, and the clipping level (scale) moves evenly.
struct SaturatorStage {
    explicit SaturatorStage(const FdnEngine& engine)
        : drive(StageLoad(engine.drive)),
          scale(StageLoad(engine.saturatorScale)),
          stateA(StageLoad(engine.emphasisStateA)),
          stateB(StageLoad(engine.emphasisStateB)),
          curve(engine.saturatorOversampler),
          emphasis(engine.emphasisType),
          gliding(engine.glideSamplesLeft != 0),
          smoothing(_mm_set1_ps(engine.smoothingPerSample)) {
        if (gliding) {
            driveTarget = StageLoad(engine.driveTarget);
            driveTargetInverse = StageLoad(engine.driveTargetInverse);
            slope = StageLoad(engine.saturatorGainNow);
            slopeTarget = StageLoad(engine.saturatorGainTarget);
        }
    }

    __m128 Step(__m128 v) {
        if (gliding) {
            drive = StageSmoothRelative(drive, driveTarget, driveTargetInverse, smoothing);
            slope = StageSmooth(slope, slopeTarget, smoothing);
            scale = _mm_mul_ps(slope, ReciprocalNewton(drive));
        }
        const __m128 pole = _mm_set1_ps(0.7f);
        switch (emphasis) {
            case 0x100:
                return curve.Step(v, drive, scale);
            case 0x200: {
                const __m128 pre = _mm_sub_ps(v, _mm_mul_ps(pole, stateB));
                stateB = v;
                stateA = _mm_add_ps(curve.Step(pre, drive, scale), _mm_mul_ps(pole, stateA));
                return stateA;
            }
            default: {
                stateA = _mm_add_ps(v, _mm_mul_ps(pole, stateA));
                const __m128 out = curve.Step(stateA, drive, scale);
                const __m128 result = _mm_sub_ps(out, _mm_mul_ps(pole, stateB));
                stateB = out;
                return result;
            }
        }
    }

    void Store(FdnEngine& engine) const {
        StageStore(engine.emphasisStateA, stateA);
        StageStore(engine.emphasisStateB, stateB);
        curve.Store(engine.saturatorOversampler);
        if (gliding) {
            StageStore(engine.drive, drive);
            StageStore(engine.saturatorScale, scale);
            StageStore(engine.saturatorGainNow, slope);
        }
    }

    __m128 drive, scale, stateA, stateB;
    OversampledCurve curve;
    std::uint32_t emphasis;
    bool gliding;
    __m128 smoothing;
    __m128 driveTarget{}, driveTargetInverse{}, slope{}, slopeTarget{};
};

}  // namespace
}  // namespace nevik
