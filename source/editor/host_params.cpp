// host_params.cpp: the host parameter table, its mappings and display (see host_params.h).
//
// Index of this file
//   [SECTION] The table
//   [SECTION] Fields
//   [SECTION] Reading, writing and showing

#include "editor/host_params.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "editor/modulation_edit.h"
#include "editor/time_base.h"

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] The table
//-----------------------------------------------------------------------------

namespace {

// How the display of a parameter departs from FormatParamValue's.
enum HostParamShow : std::uint8_t {
    kShowPlain = 0,     // FormatParamValue
    kShowOffAtOrBelow,  // "off" at or below offValue (the editor's "&mdash;")
    kShowOffAtOrAbove,  // "off" at or above offValue
    kShowRatio,         // "1:4.0" ducking, "4.0:1" gating, "off" at 1, as the editor's Slope box
};

// What a write asks the engine to recompute (HostParamRequests).
enum HostParamUpdate : std::uint8_t {
    kUpdateParameters = 0,  // parametersDirty
    kUpdateLengths,         // and lengthsDirty
    kUpdateModulation,      // and modulationDirty
};

enum HostParamCategory : std::int32_t { kCategoryMix = 1, kCategoryFilter = 2, kCategoryModulation = 3 };
constexpr const char* kCategoryNames[4] = {"", "Mix", "Filter", "Modulation"};

struct HostParamRow {
    const char* name;       // effGetParamName, at most 8 characters as hosts show them
    const char* longLabel;  // VstParameterProperties::label, the editor's caption
    std::int32_t kind;
    float minimum, maximum;
    std::uint8_t zeroIsOff;
    std::uint8_t siPrefix;
    const char* format;
    const char* unit;
    std::int32_t category;
    HostParamShow show;
    float offValue;
    HostParamUpdate update;
};

constexpr const char* kSwitchNames[2] = {"off", "on"};

// The off ends of the filters are the engine's (segment_filters.cpp) and the filter tab's.
constexpr float kLowcutOff = 2.0f;
constexpr float kHighcutOff = 50000.0f;
// The ratio's range: the editor's gate box reaches 15 : 1, its duck box 1 : 30.
constexpr float kRatioLowest = 1.0f / 15.0f;
constexpr float kRatioHighest = 30.0f;

// Time base ranges by mode (time_base.h): seconds 1 us..1 s; frequency 1 Hz..1 MHz.
constexpr float kTimeBaseSecondsMin = 0.000001f;
constexpr float kTimeBaseSecondsMax = 1.0f;
constexpr float kTimeBaseHertzMin = 1.0f;
constexpr float kTimeBaseHertzMax = 1000000.0f;

// Indexed by HostParamIndex. Ranges and formats are the editor's boxes' (editor_header.cpp,
// tab_filter.cpp, tab_modulation.cpp); frequencies, times and factors sweep logarithmically as the
// editor's boxes do, so an automation ramp moves evenly through octaves.
constexpr HostParamRow kRows[kHostParamCount] = {
    {"Dry", "dry", kParamLinear, 0.0f, 100.0f, 0, 0, "%1.2f", "%", kCategoryMix, kShowPlain, 0.0f, kUpdateParameters},
    {"Wet", "wet", kParamLinear, 0.0f, 100.0f, 0, 0, "%1.2f", "%", kCategoryMix, kShowPlain, 0.0f, kUpdateParameters},
    {"TimeBase", "time base", kParamExponential, kTimeBaseSecondsMin, kTimeBaseSecondsMax, 0, 1, "", "s", kCategoryMix,
     kShowPlain, 0.0f, kUpdateLengths},
    {"HalfLife", "half life", kParamExponential, 0.1f, 1000.0f, 1, 0, "%1.2f", "x", kCategoryMix, kShowPlain, 0.0f,
     kUpdateParameters},
    {"Freeze", "freeze", kParamInteger, 0.0f, 1.0f, 0, 0, "", "", kCategoryMix, kShowPlain, 0.0f, kUpdateParameters},
    {"Bypass", "bypass", kParamInteger, 0.0f, 1.0f, 0, 0, "", "", kCategoryMix, kShowPlain, 0.0f, kUpdateParameters},
    {"Lowcut", "Lowcut", kParamExponential, kLowcutOff, 2000.0f, 0, 0, "%.0f", "Hz", kCategoryFilter,
     kShowOffAtOrBelow, kLowcutOff, kUpdateParameters},
    {"Highcut", "Highcut", kParamExponential, 50.0f, 50001.0f, 0, 0, "%.0f", "Hz", kCategoryFilter, kShowOffAtOrAbove,
     kHighcutOff, kUpdateParameters},
    {"InvFreq", "Inverter", kParamExponential, 0.25f, 50001.0f, 0, 0, "%.0f", "Hz", kCategoryFilter,
     kShowOffAtOrAbove, kHighcutOff, kUpdateParameters},
    {"Drive", "Drive", kParamLinear, 0.0f, 50.0f, 0, 0, "%.1f", "x", kCategoryFilter, kShowPlain, 0.0f,
     kUpdateParameters},
    {"MidCentr", "Mid Center", kParamExponential, 24.0f, 16000.0f, 0, 0, "%.0f", "Hz", kCategoryFilter, kShowPlain,
     0.0f, kUpdateParameters},
    {"MidStrch", "Mid Stretch", kParamExponential, 0.1f, 16.0f, 0, 0, "%.2f", "x", kCategoryFilter, kShowPlain, 0.0f,
     kUpdateParameters},
    {"L1Period", "LFO1 Period", kParamExponential, 0.001f, 20.0f, 0, 1, "", "s", kCategoryModulation, kShowPlain,
     0.0f, kUpdateModulation},
    {"L1Delay", "LFO1 Delay length", kParamExponential, 0.01f, 100.0f, 1, 0, "%.2f", "%", kCategoryModulation,
     kShowPlain, 0.0f, kUpdateModulation},
    {"L2Period", "LFO2 Period", kParamExponential, 0.001f, 20.0f, 0, 1, "", "s", kCategoryModulation, kShowPlain,
     0.0f, kUpdateModulation},
    {"L2Delay", "LFO2 Delay length", kParamExponential, 0.01f, 100.0f, 1, 0, "%.2f", "%", kCategoryModulation,
     kShowPlain, 0.0f, kUpdateModulation},
    {"EnvDelay", "ENV Delay length", kParamExponential, 0.01f, 10000.0f, 1, 0, "%.2f", "%", kCategoryModulation,
     kShowPlain, 0.0f, kUpdateModulation},
    {"DecRatio", "ENV Decay slope", kParamExponential, kRatioLowest, kRatioHighest, 0, 0, "%.1f", "", kCategoryModulation,
     kShowRatio, 1.0f, kUpdateModulation},
    {"OutGain", "ENV Out Gain", kParamLinear, -60.0f, 60.0f, 0, 0, "%1.1f", "dB", kCategoryModulation, kShowPlain,
     0.0f, kUpdateModulation},
};

bool ValidIndex(std::int32_t index) { return index >= 0 && index < kHostParamCount; }

}  // namespace

void DescribeHostParam(std::int32_t index, ParamInfo& info) {
    if (!ValidIndex(index)) return;
    const HostParamRow& row = kRows[index];
    info = ParamInfo{};
    info.SetRange(row.kind, row.minimum, row.maximum);
    info.zeroIsOff = row.zeroIsOff;
    info.siPrefixDisplay = row.siPrefix;
    SetParamText(info.name, sizeof info.name, row.name);
    SetParamText(info.unitLabel, sizeof info.unitLabel, row.unit);
    SetParamText(info.longLabel, sizeof info.longLabel, row.longLabel);
    SetParamText(info.format, sizeof info.format, row.format);
    info.category = row.category;
    SetParamText(info.categoryLabel, sizeof info.categoryLabel, kCategoryNames[row.category]);
    std::int32_t first = index;
    while (first > 0 && kRows[first - 1].category == row.category) --first;
    std::int32_t count = 0;
    for (const HostParamRow& other : kRows) count += other.category == row.category ? 1 : 0;
    info.displayIndex = index - first;
    info.numInCategory = count;
    if (row.kind == kParamInteger) info.valueNames = kSwitchNames;
    info.SetValue(row.zeroIsOff ? 0.0f : row.minimum);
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
        info.SetRange(kParamExponential, kTimeBaseHertzMin, kTimeBaseHertzMax);
        SetParamText(info.unitLabel, sizeof info.unitLabel, "Hz");
        break;
    case kTimeBaseTempo:
        info.SetRange(kParamInteger, 0.0f, static_cast<float>(kTempoNoteCount - 1));
        info.valueNames = kTempoNoteTexts;
        info.siPrefixDisplay = 0;
        SetParamText(info.unitLabel, sizeof info.unitLabel, "note");
        break;
    default:  // mode 3 shows no box: nothing to map
        info.SetRange(kParamNone, 0.0f, 0.0f);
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
    if (ValidIndex(index) && info.kind != kParamNone) info.SetValue(PlainValue(index, record, freeze, bypass));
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
    if (entry.kind == kParamNone) return raised;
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
    raised.parametersDirty = 1;
    raised.lengthsDirty = kRows[index].update == kUpdateLengths ? 1 : 0;
    raised.modulationDirty = kRows[index].update == kUpdateModulation ? 1 : 0;
    return raised;
}

void HostParamText(std::int32_t index, const ParamInfo& now, char* number, char* label) {
    constexpr int kField = static_cast<int>(kParamFieldSize);
    if (!ValidIndex(index) || now.kind == kParamNone) {
        SetParamText(number, kField, "n/a");
        SetParamText(label, kField, "");
        return;
    }
    const HostParamRow& row = kRows[index];
    const bool off = (row.show == kShowOffAtOrBelow && now.value <= row.offValue) ||
                     (row.show == kShowOffAtOrAbove && now.value >= row.offValue) ||
                     (row.show == kShowRatio && now.value == row.offValue);
    if (off) {
        SetParamText(number, kField, "off");
        SetParamText(label, kField, "");
        return;
    }
    if (row.show == kShowRatio) {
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
