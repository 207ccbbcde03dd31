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
//   mode 0 seconds     `timeBase` in seconds, the box shows 0.000001 to 1 s ("#s")
//   mode 1 frequency   `timeBase` still in seconds; the box shows 1 / timeBase, 1 to 1000000 Hz
//   mode 2 tempo       `timeBase` is an index 0..12 into the note values below, at the host tempo
//   mode 3             not offered: no value box, an empty unit text
//
// Switching between modes 0 and 1 keeps `timeBase`; into and out of mode 2 converts it at the
// host tempo (beats per minute), so that the delay lengths keep their sound as nearly as the
// note values allow.
//
// Thread safety: [any-thread] (pure functions on the caller's record).

#pragma once

#include <cstdint>

#include "engine/delay_network.h"
#include "program/program_record.h"

namespace nevik {

// ============================================================================================
// [SECTION] Note values
// ============================================================================================

// The note values in whole notes are the engine's table, kTempoNoteWholeNotes (one table for
// what is played and what is shown). Their texts, index 0 to 12; the "~" marks the longest one
// as standing for every longer time.
inline constexpr const char* kTempoNoteTexts[kTempoNoteCount] = {
    "~1/1", "3/4", "1/2", "3/8", "1/4", "3/16", "1/8", "3/32", "1/16", "3/64", "1/32", "3/128", "1/64",
};

// The same texts as one choice-list format for NumberDrag: the format character '~', the texts
// joined by NULs, closed by a lone "~" (neviklib/ui-im-main.h). sizeof counts the literal's own
// NUL after the closing "~".
inline constexpr char kTempoNoteChoices[] =
    "~~1/1\0" "3/4\0" "1/2\0" "3/8\0" "1/4\0" "3/16\0" "1/8\0" "3/32\0" "1/16\0" "3/64\0" "1/32\0" "3/128\0"
    "1/64\0" "~";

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

// What the page's NumberDrag needs for the time base in the record's present mode.
struct TimeBaseBox {
    bool shown;             // false in mode 3: no value box
    const char* format;     // "#s", "#Hz" or kTempoNoteChoices; null when not shown
    float minimum, maximum; // range of the box
    bool logarithmic;       // modes 0 and 1; mode 2 is linear over the indices
    float value;            // the number the box shows: timeBase, 1 / timeBase, or the index
    const char* unitText;   // "note" in mode 2, "" in mode 3; null for the "#" formats, whose
                            // prefixed unit NumberDrag writes ("ms", "kHz")
};

TimeBaseBox DescribeTimeBaseBox(const ProgramRecord& record);

// Stores the box's result in `timeBase` by the record's mode (1 / result in mode 1). Mode 3
// shows no box and stores nothing.
void StoreTimeBaseBoxResult(ProgramRecord& record, float result);

// The mode after one step of the unit selector: +1 and -1 step through 0, 1, 2 in a circle; 0
// keeps the mode. From the stored mode 3, +1 leads to 1 and -1 to 2.
std::uint32_t SteppedTimeBaseMode(std::uint32_t mode, int step);

// Applies a selector result (StepButton: +1, -1 or 0) to the record: the new mode in bits 6-7 of
// `flags` (no other bit changes) and `timeBase` converted at `tempoBpm`. Returns true when the
// mode changed.
bool StepTimeBaseMode(ProgramRecord& record, int step, double tempoBpm);

}  // namespace nevik
