// host_params.cpp: the host parameter table, its mappings and display (see host_params.h).
//
// Index of this file
//   [SECTION] The table (the host's side of the control rows)
//   [SECTION] Fields
//   [SECTION] Reading, writing and showing

#include "program/host_params.h"

#include <cmath>
#include <cstdio>
#include <cstring>


namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] The table
//-----------------------------------------------------------------------------

namespace {

constexpr const char* kCategoryNames[4] = {"", "Mix", "Filter", "Modulation"};
constexpr const char* kSwitchNames[2] = {"off", "on"};

// The host's side of a row's mapping: a log row with a stop at zero is the exponential kind with
// zeroIsOff (value_mapping.h).
void SetHostRange(ParamInfo& info, const ProgramControl& row, float minimum, float maximum) {
    const bool zeroStop = row.mapping == kMapLogZeroStop;
    info.SetRange(zeroStop ? kMapLog : row.mapping, minimum, maximum);
    info.zeroIsOff = zeroStop ? 1 : 0;
}

// The range the host's 0..1 sweeps: the row's shown range, except a ratio, whose host value is
// the stored ratio (gates below 1, ducks above).
void SetHostRange(ParamInfo& info, const ProgramControl& row) {
    if (row.unit == ShownUnit::kRatio) SetHostRange(info, row, StoredMinimum(row), StoredMaximum(row));
    else SetHostRange(info, row, row.minimum, row.maximum);
}

bool ValidIndex(std::int32_t index) { return index >= 0 && index < kHostParamCount; }

}  // namespace

void DescribeHostParam(std::int32_t index, ParamInfo& info) {
    if (!ValidIndex(index)) return;
    const ProgramControl& row = HostParamControl(index);
    const HostFace& host = row.host;
    info = ParamInfo{};
    SetHostRange(info, row);
    info.siPrefixDisplay = host.siPrefix;
    SetParamText(info.name, sizeof info.name, host.name);
    SetParamText(info.unitLabel, sizeof info.unitLabel, host.unit);
    SetParamText(info.longLabel, sizeof info.longLabel, host.label);
    SetParamText(info.format, sizeof info.format, host.format);
    info.category = host.category;
    SetParamText(info.categoryLabel, sizeof info.categoryLabel, kCategoryNames[host.category]);
    std::int32_t first = index;
    while (first > 0 && HostParamControl(first - 1).host.category == host.category) --first;
    std::int32_t count = 0;
    for (std::int32_t other = 0; other < kHostParamCount; ++other)
        count += HostParamControl(other).host.category == host.category ? 1 : 0;
    info.displayIndex = index - first;
    info.numInCategory = count;
    if (row.mapping == kMapInteger) info.valueNames = kSwitchNames;
    info.SetValue(info.zeroIsOff ? 0.0f : info.minimum);
}

//-----------------------------------------------------------------------------
// [SECTION] Fields
//-----------------------------------------------------------------------------

namespace {

// The record's field behind a parameter, null for the time base, the toggles and the fields kept
// in another unit (out gain in dB, the envelope depth's magnitude).
float* PlainField(std::int32_t index, ProgramRecord& record) {
    switch (index) {
    case kHostParamDry: return &record.dryLevel;
    case kHostParamWet: return &record.wetLevel;
    case kHostParamHalfLife: return &record.halfLife;
    case kHostParamLowcut: return &record.lowcut;
    case kHostParamHighcut: return &record.highcut;
    case kHostParamInverterFreq: return &record.inverterFreq;
    case kHostParamDrive: return &record.drive;
    case kHostParamMidCenter: return &record.midCenter;
    case kHostParamMidStretch: return &record.midStretch;
    case kHostParamLfo1Period: return &record.lfo[0].period;
    case kHostParamLfo1DelayDepth: return &record.lfo[0].delayDepth;
    case kHostParamLfo2Period: return &EditedLfoPeriod(record, 1);
    case kHostParamLfo2DelayDepth: return &record.lfo[1].delayDepth;
    case kHostParamDecayRatio: return &record.decayRatio;
    default: return nullptr;
    }
}

// The table entry with the range of the record's time-base mode.
ParamInfo EntryFor(std::int32_t index, const ProgramRecord& record) {
    ParamInfo info;
    DescribeHostParam(index, info);
    if (index != kHostParamTimeBase) return info;
    switch (TimeBaseModeOf(record)) {
    case kTimeBaseSeconds: break;
    case kTimeBaseFrequency:
        SetHostRange(info, Control(kControlTimeBaseHertz));
        SetParamText(info.unitLabel, sizeof info.unitLabel, "Hz");
        break;
    case kTimeBaseTempo:
        SetHostRange(info, Control(kControlTimeBaseNote));
        info.valueNames = kTempoNoteTexts;
        info.siPrefixDisplay = 0;
        SetParamText(info.unitLabel, sizeof info.unitLabel, "note");
        break;
    default:  // mode 3 shows no box: nothing to map
        info.SetRange(kMapNone, 0.0f, 0.0f);
        info.siPrefixDisplay = 0;
        break;
    }
    return info;
}

// The plain value (in the table's units) of the parameter in the record and toggles.
float PlainValue(std::int32_t index, const ProgramRecord& record, std::uint8_t freeze, std::uint8_t bypass) {
    ProgramRecord& fields = const_cast<ProgramRecord&>(record);  // PlainField only points; nothing is written
    if (float* field = PlainField(index, fields)) return *field;
    switch (index) {
    case kHostParamTimeBase: {
        const TimeBaseBox box = DescribeTimeBaseBox(record);
        return box.shown ? box.value : 0.0f;
    }
    case kHostParamFreeze: return freeze ? 1.0f : 0.0f;
    case kHostParamBypass: return bypass ? 1.0f : 0.0f;
    case kHostParamEnvDelayDepth: return std::fabs(record.envDelayDepth);
    case kHostParamOutGain: return OutGainDb(record.outputGain);
    default: return 0.0f;
    }
}

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Reading, writing and showing
//-----------------------------------------------------------------------------

ParamInfo HostParamNow(std::int32_t index, const ProgramRecord& record, std::uint8_t freeze, std::uint8_t bypass) {
    ParamInfo info = EntryFor(index, record);
    if (ValidIndex(index) && info.kind != kMapNone) info.SetValue(PlainValue(index, record, freeze, bypass));
    return info;
}

float HostParamNormalized(std::int32_t index, const ProgramRecord& record, std::uint8_t freeze, std::uint8_t bypass) {
    return HostParamNow(index, record, freeze, bypass).normalized;
}

HostParamRequests WriteHostParam(std::int32_t index, float normalized, HostParamState& state) {
    HostParamRequests raised{};
    if (!ValidIndex(index) || state.record == nullptr) return raised;
    ProgramRecord& record = *state.record;
    const ParamInfo entry = EntryFor(index, record);
    if (entry.kind == kMapNone) return raised;
    const float x = normalized > 0.0f ? (normalized < 1.0f ? normalized : 1.0f) : 0.0f;  // NaN gives 0
    // The host's value of what is stored already changes nothing: a host that echoes an
    // automate, or writes back after a chunk the values it read, leaves the record bit for bit
    // as it was (a round trip through 0..1 need not give back the same float).
    if (HostParamNormalized(index, record, state.freeze, state.bypass) == x) return raised;
    const float plain = entry.FromNormalized(x);

    if (float* field = PlainField(index, record)) {
        if (*field == plain) return raised;
        *field = plain;
    } else {
        switch (index) {
        case kHostParamTimeBase: {
            if (DescribeTimeBaseBox(record).value == plain) return raised;
            StoreTimeBaseBoxResult(record, plain);
            break;
        }
        case kHostParamFreeze: {
            // No feedback, nothing to hold: the editor's "F" is disabled then.
            const std::uint8_t on = plain != 0.0f && record.halfLife != 0.0f ? 1 : 0;
            if (on == state.freeze) return raised;
            state.freeze = on;
            break;
        }
        case kHostParamBypass: {
            const std::uint8_t on = plain != 0.0f ? 1 : 0;
            if (on == state.bypass) return raised;
            state.bypass = on;
            break;
        }
        case kHostParamEnvDelayDepth: {
            const float signedDepth = std::copysign(plain, record.envDelayDepth);  // "neg" keeps its sign
            if (signedDepth == record.envDelayDepth) return raised;
            record.envDelayDepth = signedDepth;
            break;
        }
        case kHostParamOutGain: {
            if (OutGainDb(record.outputGain) == plain) return raised;
            record.outputGain = OutGainLinear(plain);
            break;
        }
        default: return raised;
        }
    }
    const ControlUpdate update = HostParamControl(index).update;
    raised.parametersDirty = 1;
    raised.lengthsDirty = update == ControlUpdate::kLengths ? 1 : 0;
    raised.modulationDirty = update == ControlUpdate::kModulation ? 1 : 0;
    return raised;
}

void HostParamText(std::int32_t index, const ParamInfo& now, char* number, char* label) {
    constexpr int kField = static_cast<int>(kParamFieldSize);
    if (!ValidIndex(index) || now.kind == kMapNone) {
        SetParamText(number, kField, "n/a");
        SetParamText(label, kField, "");
        return;
    }
    const ProgramControl& row = HostParamControl(index);
    if (ShowsOff(row, now.value)) {
        SetParamText(number, kField, "off");
        SetParamText(label, kField, "");
        return;
    }
    if (row.host.show == HostShow::kRatio) {
        // As the editor's Slope box: "1 : 4.0" ducks, "4.0 : 1" gates (1 / ratio), without the
        // spaces so that 30 fits the host's eight characters.
        char text[32];
        const bool gates = now.value < 1.0f;
        const double shown = gates ? 1.0 / static_cast<double>(now.value) : static_cast<double>(now.value);
        std::snprintf(text, sizeof text, gates ? "%.1f:1" : "1:%.1f", shown);
        SetParamText(number, kField, text);
        SetParamText(label, kField, "");
        return;
    }
    FormatParamValue(now, number, label);
}

}  // namespace nevik
