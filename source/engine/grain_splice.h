// grain_splice.h: pitch-synchronous splices of the ramp-swept lines (the grain pitch shifter).
//
// Index
//   [SECTION] When lines are spliced
//   [SECTION] Design (parameter update)
//   [SECTION] Control-block splice
//
// ============================================================================================
// [SECTION] When lines are spliced
// ============================================================================================
//
// A ramp ("RampUp", "RampDown") on a line's delay sweeps it at a constant slope s, which plays
// the line at (1 - s) times the input's pitch; at the end of each ramp the delay jumps back by
// J, and an LFO on the output level fades the line out around that jump. That is a grain pitch
// shifter: four lines, a quarter cycle apart, take turns. Where each new grain starts decides
// how it joins the ones still sounding: a jump of J puts a phase step of 2 pi f J into a tone
// of frequency f, so grains that start at a fixed J sum out of phase, and a steady tone comes
// out as a comb of lines f (1 - s) + k 4/P (P the ramp's period) whose strongest can sit a
// semitone or more off the interval.
//
// So when a line's ramp jumps, the jump is lengthened by the offset o in 0 .. span (one period
// of kSpliceLowestHz, so every phase of any tone above it is within reach) for which the line's
// memory at the new read point best matches (normalised correlation over two such periods, so
// that a tone with strong overtones, as an octave-up feedback makes, is matched by its period
// and not by half of it)
// what the lines still sounding read at that moment, each weighted by its output level and by
// how much of it shares an output channel with the spliced line. The offset then stays with
// the line for the rest of its ramp (the slope, and so the interval, is unchanged) and is
// chosen again at its next jump.
//
// Splices apply when an LFO with a ramp shape modulates the delay and some LFO modulates the
// output level: a ramp that nobody fades out at its jump is an effect of its own (echoes that
// speed up, "Bouncing Ball") and keeps its jumps as they are. A silent reference leaves the
// offset at 0.
//
// The choice is made at control-block starts from the delay memory alone (no state of the
// sample loop), so both forms of the sample loop and the scalar reference follow it through
// the read steering. Deterministic, no allocation: the reference window lives on the stack;
// its cost is bounded by kSpliceMaxPoints x (span / coarse step + 2 coarse steps) multiply-adds
// per jump.

#pragma once

#include <cstdint>

#include "engine/fdn_engine.h"

namespace nevik {

struct ProgramRecord;

constexpr double kSpliceLowestHz = 100.0;         // the lowest tone a splice keeps in phase
constexpr std::uint32_t kSpliceMaxPoints = 1024;  // correlation points per candidate at most

// ============================================================================================
// [SECTION] Design (parameter update)
// ============================================================================================

// [audio-thread, parameter update, when modulationDirty was set] Decides whether and on which
// LFO's ramp the lines are spliced (spliceRamp), the search span and the correlation window in
// samples and its stride, and the extra ring slots a line then reserves (spliceReserve, read by
// LayOutRing). Clears the offsets when splices turn off.
void ComputeGrainSplice(FdnEngine& engine, const ProgramRecord& record, double sampleRateHz);

// ============================================================================================
// [SECTION] Control-block splice
// ============================================================================================
//
// A spliced line that reads faster than real time (an upward shift, or a jump glided over a
// block) folds what lies above half the sample rate over its reading speed back into the band;
// an octave up folds what lies near half the sample rate down to the lowest notes, and in a
// feedback network that fold-back, not the shift, would carry the tail, more of it the lower the
// sample rate. Such a line's end read is averaged with the read one slot further back (weight
// readAverage), which cancels what lies near half the sample rate (sample_loop_body.h).

// [audio-thread, control-block start, modulationActive] Called by the read steering with every
// line's delay target in samples for this block (without splice offsets). Detects the lines
// whose ramp jumped since the last block, chooses their new offsets, and adds each line's offset
// to its target.
void SpliceRampJumps(FdnEngine& engine, const float lfo1[kLanes], const float lfo2[kLanes],
                     double targetSamples[kLanes]);

// [audio-thread, control-block start] readAverage of a line reading `readStep` slots per sample
// beyond real time: 0.5 on spliced lines more than a quarter faster than real time (either way),
// else 0.
float SplicedReadAverage(const FdnEngine& engine, float readStep);

}  // namespace nevik
