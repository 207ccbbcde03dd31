// time_base.cpp: the conversions between the time-base modes, the value box.
//
// Index
//   [SECTION] Conversions
//   [SECTION] The value box and the unit selector

#include "editor/time_base.h"

#include <cmath>

namespace nevik {

// ============================================================================================
// [SECTION] Conversions
// ============================================================================================

namespace {

constexpr int kLongestNote = 0, kShortestNote = kTempoNoteCount - 1;

}  // namespace

// Starting at the shortest note, step to the next longer one while the midpoint between the two
// is at most w, the time in whole notes. A w that is not a number (an infinite time at tempo 0)
// stops at once and keeps the shortest note.
int NearestTempoNote(double seconds, double tempoBpm) {
    const double wholeNotes = seconds * tempoBpm * kWholeNotesPerSecondAtOneBpm;
    int n = kShortestNote;
    while (n > kLongestNote && (kTempoNoteWholeNotes[n - 1] + kTempoNoteWholeNotes[n]) * 0.5 <= wholeNotes) --n;
    return n;
}

// The index is held to the table as the engine holds it; a NaN index counts as 0.
double TempoNoteSeconds(float index, double tempoBpm) {
    const double rounded = std::floor(static_cast<double>(index) + 0.5);
    int i = kLongestNote;
    if (rounded >= kShortestNote)
        i = kShortestNote;
    else if (rounded > kLongestNote)
        i = static_cast<int>(rounded);
    return kTempoNoteWholeNotes[i] * kSecondsPerWholeNoteAtOneBpm / tempoBpm;
}

// ============================================================================================
// [SECTION] The value box and the unit selector
// ============================================================================================

std::uint32_t SteppedTimeBaseMode(std::uint32_t mode, int step) {
    if (step > 0) return (mode + 1) % 3;
    if (step < 0) return (mode + 2) % 3;
    return mode;
}

bool StepTimeBaseMode(ProgramRecord& record, int step, double tempoBpm) {
    const std::uint32_t from = TimeBaseModeOf(record);
    const std::uint32_t to = SteppedTimeBaseMode(from, step);
    if (to == from) return false;

    if (to == kTimeBaseTempo) {
        // From seconds, frequency or the stored mode 3: `timeBase` is read as seconds.
        record.timeBase = static_cast<float>(NearestTempoNote(static_cast<double>(record.timeBase), tempoBpm));
    } else if (from == kTimeBaseTempo) {
        record.timeBase = static_cast<float>(TempoNoteSeconds(record.timeBase, tempoBpm));
    }
    // Between seconds and frequency (and from mode 3 to frequency) both store seconds.

    record.flags = (record.flags & ~static_cast<std::uint32_t>(kFlagTimeBaseModeMask)) | (to << kTimeBaseModeShift);
    return true;
}

}  // namespace nevik
