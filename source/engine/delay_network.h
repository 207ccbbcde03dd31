// delay_network.h: line lengths, taps, the shared ring and the modulated end read.
//
// Index
//   [SECTION] Limits
//   [SECTION] Design (parameter update)
//   [SECTION] Control-block delay target
//   [SECTION] Batches of the sample loop
//
// The four lines share one power-of-two ring of floats (FdnEngine::delayMemory). A line's input
// is written at `writePos`; its end is read at `readPos`, `intLength` slots behind when static.
// With taps, tap j is read and written back at `writePos` - `tapOffset`[j]; the stretches
// write position -> tap 1 -> tap 2 -> tap 3 -> end are the line's segments.
//
// Ring layout: lines occupy consecutive regions going backwards from line 0's write position.
// All write positions advance together, so the regions never move relative to each other.
// Every index is masked, so even a read beyond a line's region stays inside the memory.
//
// All functions run on the audio thread inside Process [audio-thread], no lock.

#pragma once

#include <cstdint>

#include "engine/fdn_engine.h"

namespace nevik {

struct ProgramRecord;

// ============================================================================================
// [SECTION] Limits
// ============================================================================================

constexpr std::uint32_t kMaxReadDistance = 131070;   // ring distance used for a static read position
constexpr std::uint32_t kMaxLineSlots = 131072;      // slots a line reserves at most
constexpr std::uint32_t kLargestReservation = 131069;  // larger reservations take kMaxLineSlots
constexpr int kTempoNoteCount = 13;

// Note values of the tempo time base in whole notes, indexed by the record's `timeBase` 0..12.
extern const double kTempoNoteWholeNotes[kTempoNoteCount];

// ============================================================================================
// [SECTION] Design (parameter update)
// ============================================================================================

// The latency of the saturator's oversampling (saturator_oversampling.h) in the record's loop: the
// stage runs with drive > 0, before the output tap or in the loop (half life not 0); else 0.
float SaturatorLatencySamples(const ProgramRecord& record);

// The latency the line reads give back: the record's, or the whole latency while the engine holds
// a saturator on that an edit during playback switched off (FdnEngine::saturationHeld).
float SaturatorLatencyWanted(const FdnEngine& engine, const ProgramRecord& record);

// Base time T in seconds of the record's time base (seconds, frequency 1/f, or tempo note).
// A tempo of 0 gives an infinite base time: every line then goes to the 131071-sample limit.
double BaseTimeSeconds(const ProgramRecord& record, double tempoBpm);

// Line lengths, fractional allpass coefficients, near-zero weights and tap offsets; updates the
// engine `multitap` flag. Where the saturator runs (SaturatorLatencySamples), the line reads are
// shorter by its latency, down to one sample, and the taps stay where the record puts them.
// Returns true (the ring must be laid out again).
bool ComputeLineLengths(FdnEngine& engine, const ProgramRecord& record, double sampleRateHz, double tempoBpm);

// Delay modulation depths per line, as fractions of the line (or of its last segment with taps).
void ComputeDelayDepths(FdnEngine& engine, const ProgramRecord& record);

// Divides the ring among the four lines. resetPositions: every read position goes to its exact
// integer distance; otherwise each line moves as a whole and keeps its present read distance.
// A change of the ring size clears the whole memory and restarts all positions.
void LayOutRing(FdnEngine& engine, bool resetPositions);

// LayOutRing during playback: each line's history moves with its region, so that its read
// points find the line's own samples at their distances (without it a line whose region moved
// reads another line's, or skips in time); the part of a grown region beyond the history is
// cleared. While the old and the new ring together fit the delay memory (the rest holds the
// histories meanwhile), and across a change of the ring's size only when `acrossSizes` (a
// program change, whose lines would otherwise fall silent); otherwise a new size clears the lines
// and every read starts at its line's exact length.
void LayOutRingKeepingContents(FdnEngine& engine, bool resetPositions, bool acrossSizes);

// At the quiet point of the crossfade that keeps the lines (every read faded to 0), taps that
// moved nearer the write position: the slots each one now passes over without reading them, and
// so without writing them back, take the tap's last write-back, where the faded write-back leaves
// its neighbours (near 0, not at 0: the tap's segment chain lags its faded read, and a slot
// cleared to 0 beside it would be a step). Left as they were, each would go round the line as a
// lone sample the tap's segment never weighed: a click one line length later. `tapOffsetBefore`:
// the offsets the taps had until now.
void HoldSkippedTapSlots(FdnEngine& engine, const LineQuad (&tapOffsetBefore)[3]);

// At the quiet point of a program change (reads and input faded out, the lines kept): what each
// tap wrote back faded lies behind it, the samples it had not reached yet lie before it at full
// level, a step that the new program, whose read points lie elsewhere, would read. The
// `slots` samples before each tap (toward the write position, at most up to the tap before it)
// are faded toward the tap instead. After the new layout, with `behind`, the same for the new
// taps on their other side: each starts writing back its faded reads where the old content
// behind it lies at full level; the `slots` samples behind each (at most up to the next read
// point) are faded toward it.
void FadeTapSeams(FdnEngine& engine, std::uint32_t slots, bool behind);

// True when every line's reservation (as LayOutRing would make it now) fits the region the
// present layout gives it: the lines' contents then stay where they are without a new layout.
bool RingLayoutHolds(const FdnEngine& engine);

// ============================================================================================
// [SECTION] Control-block delay target
// ============================================================================================

// A modulated read reaches a new length by gliding there within the next control block, reading
// faster or slower than real time meanwhile. Up to a sixteenth of the block that is a bend of at
// most a sixteenth; a longer shortening jumps at the crossfade's quiet point instead (the
// parameter update). A lengthening cannot jump (the part of the line it reaches holds no history
// yet), and one of a block's worth of samples within a block would stop the read, or turn it
// back: while the reads fall back to longer lines (readsLengthen), they run at least at half
// speed, over as many blocks as that takes.
constexpr double kLongestLengthGlideBlocks = 0.0625;
constexpr double kLongestLengthenPerSample = 0.5;   // slots per sample the read may lag real time

// Steers the interpolated end read of every line so that its delay glides linearly, over the
// next control block, from its present value to the modulated target. lfo1/lfo2: this block's
// LFO values per line; rms: square root of the envelope. Where ramp jumps are spliced, each line's
// target carries its splice offset (grain_splice.h). Sets `readStep` and `nearWeight`;
// writes each line's present end delay (samples) to presentDelaySamples, for the end lowpass
// correction.
void SteerDelayTargets(FdnEngine& engine, const float lfo1[kLanes], const float lfo2[kLanes], float rms,
                       float presentDelaySamples[kLanes]);

// ============================================================================================
// [SECTION] Batches of the sample loop
// ============================================================================================

// The sample loop runs its stages over batches of samples: it reads the lines for every sample
// of a batch first, then runs each filter stage across the batch, then writes. That equals
// running sample by sample as long as no read in a batch meets a slot an earlier sample of the
// same batch writes (line starts and taps are written; line ends and taps are read).
//
// Returns the longest batch, at most `longest`, for which that holds throughout the next
// `count` samples, from the present positions; at least 1. Write positions and tap reads
// advance one slot per sample; a modulated end read also moves by its steps, which `readStep`
// bounds for the whole control block. The points that keep their distances are only looked at
// again when the geometry changed (the answer is kept in the engine).
std::uint32_t HazardFreeBatchLength(FdnEngine& engine, std::uint32_t count, std::uint32_t longest);

}  // namespace nevik
