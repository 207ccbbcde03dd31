// program_controls.cpp: the stored ends of the controls' ranges, their "off", the shown units and
// the time base's box (see program_controls.h; the table itself is in the header).
//
// Index of this file
//   [SECTION] Ranges and "off"
//   [SECTION] Conversions of the shown units
//   [SECTION] The time base's box by mode

#include "program/program_controls.h"

#include <cmath>

namespace nevik {

namespace {
constexpr double kDbToDecades = 0.05;  // amplitude dB -> decades
constexpr float kPercentPerUnit = 100.0f;

// The stored value of `shown`, an end of the row's range.
float StoredEnd(const ProgramControl& row, float shown, bool top) {
    switch (row.unit) {
        case ShownUnit::kStored: return shown;
        case ShownUnit::kPercent: return shown / kPercentPerUnit;  // exact for the table's ends
        case ShownUnit::kSpread: return StoredSpread(shown);
        case ShownUnit::kDecibel: return OutGainLinear(shown);
        case ShownUnit::kHertz: return 1.0f / (top ? row.minimum : row.maximum);
        case ShownUnit::kRatio: return top ? row.maximum : 1.0f / row.minimum;
    }
    return shown;
}
}  // namespace

//-------------------------------------------------------------------------------------------------
// [SECTION] Ranges and "off"
//-------------------------------------------------------------------------------------------------

float StoredMinimum(const ProgramControl& row) { return StoredEnd(row, row.minimum, false); }
float StoredMaximum(const ProgramControl& row) { return StoredEnd(row, row.maximum, true); }

bool ShowsOff(const ProgramControl& row, float shown) {
    switch (row.off) {
        case OffAt::kNever: return false;
        case OffAt::kAtOrBelow: return shown <= row.offValue;
        case OffAt::kAtOrAbove: return shown >= row.offValue;
        case OffAt::kAt: return shown == row.offValue;
    }
    return false;
}

const char* EditorFormat(const ProgramControl& row, float shown) {
    return ShowsOff(row, shown) ? "&mdash;" : row.format;
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Conversions of the shown units
//-------------------------------------------------------------------------------------------------

float OutGainDb(float stored) {
    if (!(stored > 0.0f)) return Control(kControlOutputGain).minimum;
    return static_cast<float>(20.0 * std::log10(static_cast<double>(stored)));
}

float OutGainLinear(float db) { return static_cast<float>(std::pow(10.0, static_cast<double>(db) * kDbToDecades)); }

float& EditedLfoPeriod(ProgramRecord& record, int lfo) {
    if (lfo == 1 && record.lfo[1].period < 0.0f) return record.lfo[0].period;
    return record.lfo[lfo == 1 ? 1 : 0].period;
}

//-------------------------------------------------------------------------------------------------
// [SECTION] The time base's box by mode
//-------------------------------------------------------------------------------------------------

TimeBaseBox DescribeTimeBaseBox(const ProgramRecord& record) {
    switch (TimeBaseModeOf(record)) {
        case kTimeBaseSeconds: {
            const ProgramControl& row = Control(kControlTimeBase);
            return {true, row.format, row.minimum, row.maximum, true, record.timeBase, nullptr};
        }
        case kTimeBaseFrequency: {
            const ProgramControl& row = Control(kControlTimeBaseHertz);
            return {true, row.format, row.minimum, row.maximum, true, 1.0f / record.timeBase, nullptr};
        }
        case kTimeBaseTempo: {
            const ProgramControl& row = Control(kControlTimeBaseNote);
            return {true, row.format, row.minimum, row.maximum, false, record.timeBase, "note"};
        }
        default:
            return {false, nullptr, 0.0f, 0.0f, false, 0.0f, ""};
    }
}

void StoreTimeBaseBoxResult(ProgramRecord& record, float result) {
    switch (TimeBaseModeOf(record)) {
        case kTimeBaseSeconds:
        case kTimeBaseTempo: record.timeBase = result; break;
        case kTimeBaseFrequency: record.timeBase = 1.0f / result; break;
        default: break;
    }
}

}  // namespace nevik
