// parameter_update.h: the parameter update transaction and the control-block update.
//
// Index
//   [SECTION] Parameter update
//   [SECTION] Control-block update
//
// The engine never reads a record that another thread may be changing. At the start of a
// process call with `parametersDirty` it copies one ProgramRecord under `programLock`, clears
// the requests it serves under the same lock, releases the lock and designs every coefficient
// from the copy, in this order (each step uses the results of the earlier ones):
//   1. line lengths and taps            (only with lengthsDirty; sets the multitap flag)
//   2. matrices
//   3. segment gains, filters, inverter and saturator   (feedbackOn, saturationOn, freezeActive)
//   4. envelope coefficients (always), modulation setup (with modulationDirty), delay depths
//      (with either)                                     (modulationActive, controlBlockLength)
//   5. input and output vectors, dry, wet and tap output gains
//   6. the per-sample smoothing factor for the sample rate
// then lays the ring out again when 1 or the modulation setup ran, and copies the record's
// filtersBeforeOutput bit.
//
// While the lines sound and no reset is pending, the update does not cut: the coefficients of
// 3 glide from the values in use (parameter_glide.h), and new lengths, new delay modulation
// depths or a layout the lines no longer fit wait for the crossfade that keeps the lines
// (ProgramFade in fdn_engine.h): the update leaves the old geometry, asks for that fade, and at
// the fade-out's end lays the ring out (moving each line's history with it) and puts modulated
// reads at their new delays. Interpolated reads that keep their regions glide to new lengths
// without it.
//
// An edit made while the design runs sets the requests again and is served by the next call,
// so none is lost; coefficients of one call never mix two records.

#pragma once

#include "engine/fdn_engine.h"
#include "engine/modulation.h"

namespace nevik {

// ============================================================================================
// [SECTION] Parameter update
// ============================================================================================

// [audio-thread, under instanceLock; takes programLock, unbounded, for the copy only]
// Serves `parametersDirty` (and with it `lengthsDirty` and `modulationDirty`) for the slot
// `programIndex`: the current record when the slot is the current program, else the bank's.
void RunParameterUpdate(FdnEngine& engine);

// The per-sample factor of every smoothed value (segment gains, end lowpass, inverter, output
// vectors, dry gain) at this rate: kSmoothingPerSample (0.0031) at 48 kHz, where the collection
// is voiced and measured, and the same 6.7 ms time constant at every other rate, so that
// smoothed gains (a decay muted by an LFO) move alike in time at 44.1 and 96 kHz. At 48 kHz
// and without a rate: kSmoothingPerSample itself.
float SmoothingPerSample(double sampleRateHz);

// ============================================================================================
// [SECTION] Control-block update
// ============================================================================================

// [audio-thread] At every control-block start, after the LFO phases were wrapped: the targets
// the loop glides and smooths toward during the block. Without modulation only the static
// values are copied and the end reads stay integer. The first block after a reset also sets
// every smoothed value (segment gains, end lowpass, output vectors, inverter) to its target.
void RunControlBlockUpdate(FdnEngine& engine, LfoWraps wraps);

}  // namespace nevik
