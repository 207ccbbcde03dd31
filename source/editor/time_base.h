// time_base.h: the header's time base in its three modes, without the drawing.
//
// Index
//   [SECTION] Note values
//   [SECTION] Conversions
//   [SECTION] The value box and the unit selector
//
// The time base is the unit of every delay length. The record's `flags` bits 6-7 say how
// `timeBase` is meant (program/program_record.h, TimeBaseMode):
//
//   mode 0 seconds     `timeBase` in seconds
//   mode 1 frequency   `timeBase` still in seconds; the box shows 1 / timeBase in Hz
//   mode 2 tempo       `timeBase` is an index into the note values, at the host tempo
//   mode 3             not offered: no value box, an empty unit text
// (the box's range in each mode is its row of the control table, program/program_controls.h).
//
// Switching between modes 0 and 1 keeps `timeBase`; into and out of mode 2 converts it at the
// host tempo (beats per minute), so that the delay lengths keep their sound as nearly as the
// note values allow.
//
// Thread safety: [any-thread] (pure functions on the caller's record).

#pragma once

#include <cstdint>

#include "engine/delay_network.h"
#include "program/program_controls.h"
#include "program/program_record.h"

namespace nevik {

// ============================================================================================
// [SECTION] Note values
// ============================================================================================

// The note values in whole notes are the engine's table, kTempoNoteWholeNotes (one table for
// what is played and what is shown); their texts and the box's choice list are the control
// table's (program/program_controls.h).
static_assert(kTempoNoteCount == kTempoNotes, "one note value per text");

// ============================================================================================
// [SECTION] Conversions
// ============================================================================================

// Whole notes per second at one beat per minute, as the editor has always rounded 1/240.
constexpr double kWholeNotesPerSecondAtOneBpm = 0.004166667;
constexpr double kSecondsPerWholeNoteAtOneBpm = 240.0;  // four beats of 60 s

// The note index nearest to `seconds` at `tempoBpm`, in whole notes; a time exactly between two
// note values takes the longer one. Longer than a whole note gives 0, shorter than 1/64 gives 12.
int NearestTempoNote(double seconds, double tempoBpm);

// Seconds of note index `index` at `tempoBpm`: the index is rounded (integer part of
// index + 0.5) and held to 0..12. A tempo of 0 (the host never reported one) gives an infinite
// time, the same the engine plays for tempo mode then.
double TempoNoteSeconds(float index, double tempoBpm);

// ============================================================================================
// [SECTION] The value box and the unit selector
// ============================================================================================

// The value box's description by mode (TimeBaseBox, DescribeTimeBaseBox, StoreTimeBaseBoxResult)
// is the control table's (program/program_controls.h).

// The mode after one step of the unit selector: +1 and -1 step through 0, 1, 2 in a circle; 0
// keeps the mode. From the stored mode 3, +1 leads to 1 and -1 to 2.
std::uint32_t SteppedTimeBaseMode(std::uint32_t mode, int step);

// Applies a selector result (StepButton: +1, -1 or 0) to the record: the new mode in bits 6-7 of
// `flags` (no other bit changes) and `timeBase` converted at `tempoBpm`. Returns true when the
// mode changed.
bool StepTimeBaseMode(ProgramRecord& record, int step, double tempoBpm);

}  // namespace nevik
