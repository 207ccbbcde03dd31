// sample_loop_body.h: the twelve steps of the sample pipeline, run in batches, shared by both
// forms.
//
// Index
//   [SECTION] Vector helpers
//   [SECTION] Batches
//   [SECTION] Colouring stages (inverter, segment chains, saturator)
//   [SECTION] The pipeline
//
// Included only by sample_loop_sse.cpp and sample_loop_sse2.cpp, which instantiate
// RunPipeline with their index policy. Everything here has internal linkage, so each form's
// translation unit keeps its own copy compiled for its own instruction set.
//
// A form policy `Ix` provides the arithmetic of the interpolated (modulated) end reads on four
// uint32 lanes, and the lane broadcast:
//   Index                          four ring positions (lane k = line k)
//   Load(quad), Store(quad, p)     from / to a uint32 LineQuad
//   Next(p, mask)                  (p + 1) & mask
//   Forward(p, n, mask)            (p + n) & mask
//   Floor(x, whole)                floor(x) as int32 lanes, and the same as floats in `whole`
//   Splat<lane>(x)                 every lane = lane `lane` of x
// Every other point of a line (write position, taps, an unmodulated end) advances one slot per
// sample: a batch touches a run of consecutive slots there, moved as runs (below).

#pragma once

#include <xmmintrin.h>

#include <algorithm>
#include <cstdint>

#include "engine/delay_network.h"
#include "engine/fdn_engine.h"
#include "engine/sample_loop.h"
#include "engine/stage_steps.h"

namespace nevik {
namespace {

// ============================================================================================
// [SECTION] Vector helpers
// ============================================================================================

inline __m128 Load(const LineQuad& quad) { return _mm_load_ps(quad.f); }
inline void Store(LineQuad& quad, __m128 value) { _mm_store_ps(quad.f, value); }

template <int lane>
inline __m128 Broadcast(__m128 x) {
    return _mm_shuffle_ps(x, x, _MM_SHUFFLE(lane, lane, lane, lane));
}

// x + (target - x) * smoothing (0.0031 at 48 kHz, FdnEngine::smoothingPerSample)
inline __m128 SmoothToward(__m128 now, __m128 target, __m128 smoothing) {
    return _mm_add_ps(now, _mm_mul_ps(_mm_sub_ps(target, now), smoothing));
}

// Held to [-limit, limit]; max first, so a NaN comes out as -limit.
inline __m128 ClampSymmetric(__m128 x, float limit) {
    return _mm_min_ps(_mm_max_ps(x, _mm_set1_ps(-limit)), _mm_set1_ps(limit));
}

// A host may hand us samples that no source produces: NaN, infinities, or magnitudes far beyond
// any audio level (an uninitialised buffer, a faulty plug-in before us). Each such sample counts
// as silence. Held to a limit instead, a burst of them would put a square wave at that limit
// into every line, which the line clamp keeps at +-16 and the feedback at the output clamp for
// seconds (over three on the default program); NaN would turn the allpass, filter and envelope
// states into NaN for good. kInputLimit (+60 dBFS) lies far above anything a real signal
// reaches, so no audio is touched. |x| <= limit is false for NaN: one compare and one mask cover
// all three. (What a burst below the limit leaves in the lines: the flood guard, fdn_engine.cpp.)
inline __m128 SanitizeInputs(__m128 x) {
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), x);
    return _mm_and_ps(x, _mm_cmple_ps(magnitude, _mm_set1_ps(kInputLimit)));
}

// Row vector times matrix: result_k = sum over m of x_m * matrix[m][k].
template <class Ix>
inline __m128 TimesMatrix(__m128 x, const float (&matrix)[4][4]) {
    __m128 sum = _mm_mul_ps(Ix::template Splat<0>(x), _mm_load_ps(matrix[0]));
    sum = _mm_add_ps(sum, _mm_mul_ps(Ix::template Splat<1>(x), _mm_load_ps(matrix[1])));
    sum = _mm_add_ps(sum, _mm_mul_ps(Ix::template Splat<2>(x), _mm_load_ps(matrix[2])));
    sum = _mm_add_ps(sum, _mm_mul_ps(Ix::template Splat<3>(x), _mm_load_ps(matrix[3])));
    return sum;
}

// The four floats memory[at_k] (gather-style scalar loads).
inline __m128 GatherAt(const float* memory, const LineQuad& at) {
    return _mm_setr_ps(memory[at.u[0]], memory[at.u[1]], memory[at.u[2]], memory[at.u[3]]);
}

// memory[at_k] = values_k, lane 0 first.
inline void ScatterAt(float* memory, const LineQuad& at, __m128 values) {
    memory[at.u[0]] = _mm_cvtss_f32(values);
    memory[at.u[1]] = _mm_cvtss_f32(Broadcast<1>(values));
    memory[at.u[2]] = _mm_cvtss_f32(_mm_movehl_ps(values, values));
    memory[at.u[3]] = _mm_cvtss_f32(Broadcast<3>(values));
}

// Runs: a read or write point that advances one slot per sample (taps, line starts, unmodulated
// line ends) touches n consecutive slots per line in a batch, from its position `first` on.
// Unless a run wraps round the end of the ring, four samples of it move as four 16-byte loads or
// stores, one per line, turned into per-sample vectors by a 4 x 4 transpose; the samples after
// the last whole four, and runs that wrap, go slot by slot.
inline bool RunsStayInRing(const LineQuad& first, std::uint32_t n, std::uint32_t mask) {
    for (const std::uint32_t position : first.u) {
        if (position + n - 1 > mask) return false;
    }
    return true;
}

// The positions of sample s of a run.
inline LineQuad RunPosition(const LineQuad& first, std::uint32_t s, std::uint32_t mask) {
    LineQuad at;
    for (int k = 0; k < kLanes; ++k) at.u[k] = (first.u[k] + s) & mask;
    return at;
}

// out[s] = the four slots of sample s.
inline void LoadRuns(const float* memory, const LineQuad& first, std::uint32_t n, std::uint32_t mask, __m128* out) {
    std::uint32_t s = 0;
    if (RunsStayInRing(first, n, mask)) {
        const float* line0 = memory + first.u[0];
        const float* line1 = memory + first.u[1];
        const float* line2 = memory + first.u[2];
        const float* line3 = memory + first.u[3];
        for (; s + 4 <= n; s += 4, line0 += 4, line1 += 4, line2 += 4, line3 += 4, out += 4) {
            __m128 a = _mm_loadu_ps(line0), b = _mm_loadu_ps(line1), c = _mm_loadu_ps(line2), d = _mm_loadu_ps(line3);
            _MM_TRANSPOSE4_PS(a, b, c, d);
            out[0] = a;
            out[1] = b;
            out[2] = c;
            out[3] = d;
        }
    }
    for (; s < n; ++s) *out++ = GatherAt(memory, RunPosition(first, s, mask));
}

// The slots of sample s = values[s], in sample order within each line.
inline void StoreRuns(float* memory, const LineQuad& first, std::uint32_t n, std::uint32_t mask, const __m128* values) {
    std::uint32_t s = 0;
    if (RunsStayInRing(first, n, mask)) {
        float* line0 = memory + first.u[0];
        float* line1 = memory + first.u[1];
        float* line2 = memory + first.u[2];
        float* line3 = memory + first.u[3];
        for (; s + 4 <= n; s += 4, line0 += 4, line1 += 4, line2 += 4, line3 += 4, values += 4) {
            __m128 a = values[0], b = values[1], c = values[2], d = values[3];
            _MM_TRANSPOSE4_PS(a, b, c, d);
            _mm_storeu_ps(line0, a);
            _mm_storeu_ps(line1, b);
            _mm_storeu_ps(line2, c);
            _mm_storeu_ps(line3, d);
        }
    }
    for (; s < n; ++s) ScatterAt(memory, RunPosition(first, s, mask), *values++);
}

// first - offset per lane, masked: where a tap's run starts.
inline LineQuad RunBehind(const LineQuad& first, const LineQuad& offset, std::uint32_t mask) {
    LineQuad at;
    for (int k = 0; k < kLanes; ++k) at.u[k] = (first.u[k] - offset.u[k]) & mask;
    return at;
}

// Output slot j of the per-line read-point mixing: sum over read points i of T[i][j] * src_i.
inline __m128 MixReadPoints(const float (&tapMix)[kReadPoints][4][kLanes], int slot, const __m128 (&source)[4]) {
    __m128 sum = _mm_mul_ps(_mm_load_ps(tapMix[0][slot]), source[0]);
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_load_ps(tapMix[1][slot]), source[1]));
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_load_ps(tapMix[2][slot]), source[2]));
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_load_ps(tapMix[3][slot]), source[3]));
    return sum;
}

// Lanes 0 and 1 of the result: sum over k of o_k * left_k and of o_k * right_k.
inline __m128 StereoDot(__m128 o, __m128 left, __m128 right) {
    const __m128 l = _mm_mul_ps(o, left);
    const __m128 r = _mm_mul_ps(o, right);
    const __m128 pairs = _mm_add_ps(_mm_unpacklo_ps(l, r), _mm_unpackhi_ps(l, r));  // (l0+l2, r0+r2, l1+l3, r1+r3)
    return _mm_add_ps(pairs, _mm_movehl_ps(pairs, pairs));
}

// ============================================================================================
// [SECTION] Batches
// ============================================================================================

// The interpolated end reads of a batch, worked out before any slot is read or written.
struct ModulatedReads {
    LineQuad read[kLongestBatch];                  // x0
    LineQuad readNext[kLongestBatch];              // x1, one slot on
    __m128 fraction[kLongestBatch];                // interpolation weight of x1
};

// The signals of a batch between the stages.
struct BatchSignals {
    __m128 end[kLongestBatch];                     // end read -> allpass -> crossfade -> colouring (v)
    __m128 tap[kReadPoints - 1][kLongestBatch];    // tap reads -> colouring (multitap only)
    __m128 injection[kLongestBatch];               // input into every line (step 4)
    __m128 dry[kLongestBatch];                     // inL, inR in lanes 0 and 1
};

// Step 1 of spliced lines (grain_splice.h): a line read faster than real time folds what lies
// above half its sample rate over its reading speed back into the band. Its end read a then
// takes the weight w (readAverage, 0 or 0.5) of the read b one slot further back,
// a + (b - a) w: at 0.5 a two-point average, which cancels what lies near half the sample
// rate, the part that an octave up would fold down to the lowest notes.
inline void AverageWithOlderReads(const float* memory, std::uint32_t ringMask, __m128 weight,
                                  const ModulatedReads& moving, __m128* end, std::uint32_t n) {
    for (std::uint32_t s = 0; s < n; ++s) {
        LineQuad older;
        for (int k = 0; k < kLanes; ++k) older.u[k] = (moving.read[s].u[k] - 1) & ringMask;
        const __m128 xm = GatherAt(memory, older);
        const __m128 x0 = GatherAt(memory, moving.read[s]);
        const __m128 b = _mm_add_ps(xm, _mm_mul_ps(_mm_sub_ps(x0, xm), moving.fraction[s]));
        end[s] = _mm_add_ps(end[s], _mm_mul_ps(_mm_sub_ps(b, end[s]), weight));
    }
}

// ============================================================================================
// [SECTION] Colouring stages (inverter, segment chains, saturator)
// ============================================================================================

// Pipeline step 8 (filters before the output tap) or step 10 (after it) over a batch: inverter
// on the end signal, the segment chains of the end and of the taps, sample by sample, every
// stage's state held in registers (or the stack) for the batch; then the saturator over the
// batch in a pass of its own (its oversampling's states would crowd the chains' out of the
// registers; the saturator takes nothing from the chains but v, so each sample still sees the
// same operations in the same order). Without drive the saturator is not touched at all.
struct StageSwitches {
    bool feedbackOn;
    bool saturationOn;
};

template <bool kMultitap>
inline void RunColouringStages(FdnEngine& engine, const StageSwitches& on, BatchSignals& batch, std::uint32_t n) {
    InverterStage inverter(engine);
    SegmentChainStage end(engine, kReadEnd);
    SegmentChainStage tap1(engine, kReadTap1), tap2(engine, kReadTap2), tap3(engine, kReadTap3);
    for (std::uint32_t s = 0; s < n; ++s) {
        __m128 v = inverter.Step(batch.end[s]);
        if (on.feedbackOn) {
            v = end.Step(v);
            if constexpr (kMultitap) {
                batch.tap[0][s] = tap1.Step(batch.tap[0][s]);
                batch.tap[1][s] = tap2.Step(batch.tap[1][s]);
                batch.tap[2][s] = tap3.Step(batch.tap[2][s]);
            }
        }
        batch.end[s] = v;
    }
    inverter.Store(engine);
    if (on.feedbackOn) {
        end.Store(engine);
        if constexpr (kMultitap) {
            tap1.Store(engine);
            tap2.Store(engine);
            tap3.Store(engine);
        }
    }
    if (on.saturationOn) {
        SaturatorStage saturator(engine);
        for (std::uint32_t s = 0; s < n; ++s) batch.end[s] = saturator.Step(batch.end[s]);
        saturator.Store(engine);
    }
}

// ============================================================================================
// [SECTION] The pipeline
// ============================================================================================
//
// A span is cut into batches (at most longestBatch samples, and never longer than the ring
// geometry allows, see HazardFreeBatchLength). Within a batch:
//   positions per sample: every read and write position of the batch
//   reads     per sample: steps 1 to 7 (line ends, allpass, inputs, injection, envelope,
//             crossfade, tap reads)
//   colouring per stage across the batch: step 8 when the filters come before the output tap
//   output    per sample: step 9
//   colouring per stage across the batch: step 10 when the filters come after the output tap
//   writes    per sample: steps 11 and 12
// Every value goes through the same operations in the same order as sample by sample, so the
// result is bit-identical to it.

template <class Ix, bool kModulated, bool kMultitap>
void RunPipelineShaped(FdnEngine& engine, const SampleSpan& span) {
    using Index = typename Ix::Index;

    // Constant for the call: flags, geometry, gains. Smoothed and moving values are kept in
    // registers for the span and stored back at its end.
    const EngineFlags flags = engine.flags;
    const bool filtersBeforeOutput = flags.Has(kFiltersBeforeOutput);
    const StageSwitches stages{flags.Has(kFeedbackOn), flags.Has(kSaturationOn)};
    const std::uint32_t batchLength =
        HazardFreeBatchLength(engine, span.count, engine.longestBatch);

    float* const memory = engine.delayMemory;
    const std::uint32_t ringMask = engine.ringMask.u[0];
    const Index mask = Ix::Load(engine.ringMask);
    LineQuad writePos = engine.writePos;
    LineQuad readPos = engine.readPos;            // unmodulated: the end's run starts here
    Index movingReadPos = Ix::Load(engine.readPos);  // modulated

    __m128 readFrac = Load(engine.readFrac);
    const __m128 readStep = Load(engine.readStep);
    const bool splicedReads = engine.spliceRamp != 0;   // grain_splice.h
    const __m128 readAverage = Load(engine.readAverage);
    const __m128 allpassCoef = Load(engine.fracAllpassCoef);
    __m128 allpassState = Load(engine.fracAllpassState);
    const __m128 nearWeight = Load(engine.nearWeight);
    const __m128 inputVectorL = Load(engine.inputVectorL);
    const __m128 inputVectorR = Load(engine.inputVectorR);
    const __m128 tapGain1 = Load(engine.tapOutputGain[0]);
    const __m128 tapGain2 = Load(engine.tapOutputGain[1]);
    const __m128 tapGain3 = Load(engine.tapOutputGain[2]);
    const __m128 outputTargetL = Load(engine.outputTargetL);
    const __m128 outputTargetR = Load(engine.outputTargetR);
    __m128 outputNowL = Load(engine.outputNowL);
    __m128 outputNowR = Load(engine.outputNowR);
    const __m128 dryTarget = Load(engine.dryGain);
    __m128 dryNow = Load(engine.dryGainNow);
    const __m128 smoothing = _mm_set1_ps(engine.smoothingPerSample);
    const __m128 leak = _mm_set1_ps(kAllpassLeak);
    __m128 envelope = _mm_load_ss(&engine.envelope);
    const __m128 attackCoef = _mm_load_ss(&engine.attackCoef);
    const __m128 releaseCoef = _mm_load_ss(&engine.releaseCoef);
    // Program crossfade (fdn_engine.h): the span never crosses the end of a fade phase.
    const bool fading = engine.fade.phase != FadePhase::kNone;
    ProgramFade fade = engine.fade;

    ModulatedReads moving;
    BatchSignals batch;
    for (std::uint32_t done = 0; done < span.count;) {
        const std::uint32_t n = std::min(batchLength, span.count - done);
        const std::uint32_t first = span.first + done;
        LineQuad tapStart[kReadPoints - 1];
        if constexpr (kMultitap) {
            for (int j = 0; j < kReadPoints - 1; ++j) tapStart[j] = RunBehind(writePos, engine.tapOffset[j], ringMask);
        }

        // Reads: steps 1 to 7. The line ends (step 1) and the taps (step 7) are read first.
        if constexpr (kModulated) {
            for (std::uint32_t s = 0; s < n; ++s) {
                readFrac = _mm_add_ps(readFrac, readStep);
                __m128 wholeSteps;
                const Index steps = Ix::Floor(readFrac, wholeSteps);
                movingReadPos = Ix::Forward(movingReadPos, steps, mask);
                readFrac = _mm_sub_ps(readFrac, wholeSteps);
                Ix::Store(moving.read[s], movingReadPos);
                movingReadPos = Ix::Next(movingReadPos, mask);
                Ix::Store(moving.readNext[s], movingReadPos);
                moving.fraction[s] = readFrac;
            }
            for (std::uint32_t s = 0; s < n; ++s) {
                const __m128 x0 = GatherAt(memory, moving.read[s]);
                const __m128 x1 = GatherAt(memory, moving.readNext[s]);
                batch.end[s] = _mm_add_ps(x0, _mm_mul_ps(_mm_sub_ps(x1, x0), moving.fraction[s]));
            }
            if (splicedReads) AverageWithOlderReads(memory, ringMask, readAverage, moving, batch.end, n);
        } else {
            LoadRuns(memory, readPos, n, ringMask, batch.end);
            for (std::uint32_t& position : readPos.u) position = (position + n) & ringMask;
        }
        if constexpr (kMultitap) {
            for (int j = 0; j < kReadPoints - 1; ++j) LoadRuns(memory, tapStart[j], n, ringMask, batch.tap[j]);
        }
        for (std::uint32_t s = 0; s < n; ++s) {
            const std::uint32_t i = first + s;
            const __m128 x = batch.end[s];

            // 2. Fractional-delay allpass: y = c x + s; s = (x - c y) * leak.
            const __m128 y = _mm_add_ps(_mm_mul_ps(allpassCoef, x), allpassState);
            allpassState = _mm_mul_ps(_mm_sub_ps(x, _mm_mul_ps(allpassCoef, y)), leak);

            // 3. Inputs plus the anti-denormal offset (added in SSE, like all loop arithmetic),
            //    left in lane 0 and right in lane 1.
            const __m128 offset = _mm_set1_ps(kAntiDenormalTable[i % kAntiDenormalTableSize]);
            const __m128 in = SanitizeInputs(
                _mm_add_ps(_mm_unpacklo_ps(_mm_load_ss(span.inputL + i), _mm_load_ss(span.inputR + i)), offset));
            const __m128 inL = Ix::template Splat<0>(in);
            const __m128 inR = Ix::template Splat<1>(in);
            batch.dry[s] = in;

            // 4. Injection into every line; while a new program fades in, times the input gain.
            __m128 inj = _mm_add_ps(_mm_mul_ps(inputVectorL, inL), _mm_mul_ps(inputVectorR, inR));
            if (fading) {
                inj = _mm_mul_ps(inj, _mm_set1_ps(fade.inputGain));
                fade.inputGain += fade.inputStep;
            }
            batch.injection[s] = inj;

            // 5. Envelope follower on the input power inL^2 + inR^2.
            const __m128 squares = _mm_mul_ps(in, in);
            envelope = EnvelopeStep(envelope, _mm_add_ss(squares, Broadcast<1>(squares)), attackCoef, releaseCoef);

            // 6. Near-zero crossfade and the line clamp. While a fade keeps the lines, the end
            //    signal and the tap reads take its line gain before the clamp.
            __m128 v = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(y, inj), nearWeight), inj);
            if (fading) {
                const __m128 lineGain = _mm_set1_ps(fade.lineGain);
                v = _mm_mul_ps(v, lineGain);
                if constexpr (kMultitap) {
                    for (int j = 0; j < kReadPoints - 1; ++j) batch.tap[j][s] = _mm_mul_ps(batch.tap[j][s], lineGain);
                }
                fade.lineGain += fade.lineStep;
            }
            batch.end[s] = ClampSymmetric(v, kLineClamp);
        }

        // 8. Colouring before the output tap.
        if (filtersBeforeOutput) RunColouringStages<kMultitap>(engine, stages, batch, n);

        // 9. Output: smoothed output vectors, tap outputs, smoothed dry signal, output clamp. Without
        //    taps the tap terms are zeros (kept: they decide the sign of a zero output).
        const bool outputAtRest = SmoothingAtRest(outputNowL, outputTargetL, smoothing) &&
                                  SmoothingAtRest(outputNowR, outputTargetR, smoothing) &&
                                  SmoothingAtRest(dryNow, dryTarget, smoothing);
        WithGlide(outputAtRest, [&](auto gliding) {
            for (std::uint32_t s = 0; s < n; ++s) {
                const std::uint32_t i = first + s;
                if constexpr (gliding) {
                    outputNowL = SmoothToward(outputNowL, outputTargetL, smoothing);
                    outputNowR = SmoothToward(outputNowR, outputTargetR, smoothing);
                    dryNow = SmoothToward(dryNow, dryTarget, smoothing);
                }
                const __m128 dryGain = Broadcast<0>(dryNow);
                const __m128 t1 = kMultitap ? batch.tap[0][s] : _mm_setzero_ps();
                const __m128 t2 = kMultitap ? batch.tap[1][s] : _mm_setzero_ps();
                const __m128 t3 = kMultitap ? batch.tap[2][s] : _mm_setzero_ps();
                const __m128 o = _mm_add_ps(
                    _mm_add_ps(_mm_add_ps(batch.end[s], _mm_mul_ps(t1, tapGain1)), _mm_mul_ps(t2, tapGain2)),
                    _mm_mul_ps(t3, tapGain3));
                const __m128 wet = StereoDot(o, outputNowL, outputNowR);
                __m128 dry;
                if (fading) {
                    // Crossfade: the fades act on the line reads and the input; the dry signal
                    // takes the fade's gliding dry gain.
                    dry = _mm_mul_ps(_mm_set1_ps(fade.dryNow), batch.dry[s]);
                    fade.dryNow += fade.dryStep;
                } else {
                    dry = _mm_mul_ps(dryGain, batch.dry[s]);
                }
                const __m128 out = ClampSymmetric(_mm_add_ps(wet, dry), kOutputClamp);
                _mm_store_ss(span.outputL + i, out);
                _mm_store_ss(span.outputR + i, Broadcast<1>(out));
            }
        });

        // 10. Colouring after the output tap: only what circulates.
        if (!filtersBeforeOutput && stages.feedbackOn) RunColouringStages<kMultitap>(engine, stages, batch, n);

        // Writes: steps 11 and 12. The write-back values replace the tap signals and the
        // feedback the end signal; then every point's run is stored, taps 1 to 3 before the line
        // starts, which keeps the order of writes a slot would get sample by sample.
        for (std::uint32_t s = 0; s < n; ++s) {
            // 11. Tap mixing; v continues as the mixed end signal.
            __m128 v = batch.end[s];
            if constexpr (kMultitap) {
                const __m128 source[4] = {v, batch.tap[0][s], batch.tap[1][s], batch.tap[2][s]};
                v = MixReadPoints(engine.tapMix, 0, source);
                batch.tap[0][s] = TimesMatrix<Ix>(MixReadPoints(engine.tapMix, 1, source), engine.crossMatrix);
                batch.tap[1][s] = TimesMatrix<Ix>(MixReadPoints(engine.tapMix, 2, source), engine.crossMatrix);
                batch.tap[2][s] = TimesMatrix<Ix>(MixReadPoints(engine.tapMix, 3, source), engine.crossMatrix);
            }

            // 12. Feedback.
            const __m128 inj = batch.injection[s];
            batch.end[s] = stages.feedbackOn ? _mm_add_ps(inj, TimesMatrix<Ix>(v, engine.feedbackMatrix)) : inj;
        }
        if constexpr (kMultitap) {
            for (int j = 0; j < kReadPoints - 1; ++j) StoreRuns(memory, tapStart[j], n, ringMask, batch.tap[j]);
        }
        StoreRuns(memory, writePos, n, ringMask, batch.end);
        for (std::uint32_t& position : writePos.u) position = (position + n) & ringMask;
        done += n;
    }

    engine.writePos = writePos;
    if constexpr (kModulated) {
        Ix::Store(engine.readPos, movingReadPos);
    } else {
        engine.readPos = readPos;
    }
    Store(engine.readFrac, readFrac);
    Store(engine.fracAllpassState, allpassState);
    Store(engine.outputNowL, outputNowL);
    Store(engine.outputNowR, outputNowR);
    Store(engine.dryGainNow, dryNow);
    _mm_store_ss(&engine.envelope, envelope);
    if (fading) {
        engine.fade.inputGain = fade.inputGain;
        engine.fade.dryNow = fade.dryNow;
        engine.fade.lineGain = fade.lineGain;
    }
}

template <class Ix>
void RunPipeline(FdnEngine& engine, const SampleSpan& span) {
    const bool modulated = engine.flags.Has(kModulationActive);
    const bool multitap = engine.flags.Has(kMultitap);
    if (modulated) {
        multitap ? RunPipelineShaped<Ix, true, true>(engine, span) : RunPipelineShaped<Ix, true, false>(engine, span);
    } else {
        multitap ? RunPipelineShaped<Ix, false, true>(engine, span) : RunPipelineShaped<Ix, false, false>(engine, span);
    }
}

}  // namespace
}  // namespace nevik
