// reference_sample_loop.h: the engine's process call with its sample loop written plainly, one
// line and one sample at a time, as the yardstick both instruction-set forms are tested against.
//
//   ReferenceProcess   what FdnEngine::Process does to the outputs and to the engine's state:
//                      requests, the control-block loop, and every sample through the twelve
//                      steps of the pipeline in scalar float
//
// What it takes from the engine and what it does itself
//   engine's own code   the serving of requests with the phases of the program crossfade, the
//                       parameter update and the reset (coefficient design, ring layout),
//                       the control-block update (LFOs, dynamics curves, targets, read steering)
//                       and the LFO phase bookkeeping: everything that runs per update or per block
//   written here        every step that runs per sample: end reads (integer and interpolated),
//                       fractional allpass, inputs, injection, envelope follower, crossfade and
//                       clamp, tap reads, inverter, segment chains, saturator with its emphasis
//                       and its curve oversampled four times,
//                       output with the smoothed vectors, the crossfade's wet, input and dry
//                       gains, tap mixing and write-back, feedback write,
//                       and the per-sample smoothing of every glided value
//
// State is the engine's: the reference reads its coefficients and targets from an FdnEngine and
// keeps positions, filter states, smoothed values and the delay memory in that same FdnEngine,
// so the engine's control-block update sees exactly what the loop left. Run it on an engine of
// its own, bound and opened like any other (the loop form of its binding is not used).
//
// Arithmetic: IEEE single precision under the loop's environment (flush-to-zero, rounding
// toward negative infinity), every operation in the order the algorithm writes it. The results
// are bit-identical to the engine's forms only where scalar float arithmetic is single
// precision (FLT_EVAL_METHOD 0, as on x86-64); the x87 arithmetic of a 32-bit build rounds
// differently.

#pragma once

#include <cstdint>

#include "engine/fdn_engine.h"

namespace nevik::reference {

// [test thread] Reads channels 0 and 1 of `inputs`, writes channels 0 and 1 of `outputs`,
// `frames` samples each; serves the engine's pending requests first. Needs an opened engine.
void ReferenceProcess(FdnEngine& engine, const float* const* inputs, float* const* outputs, std::uint32_t frames);

}  // namespace nevik::reference
