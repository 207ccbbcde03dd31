// program_controls.h: one row per control: the record field it edits, its range and unit, its
// mapping, its display, and whether it is a host parameter. The host parameters
// (program/host_params.h), the editor's value boxes, the mending of loaded programs
// (program_ranges.h) and the tests read their facts here, so that no two of them can disagree.
//
// Index
//   [SECTION] Units, bounds and faces
//   [SECTION] The row
//   [SECTION] The table
//   [SECTION] Conversions of the shown units
//   [SECTION] The time base's box by mode
//
// The table has two parts:
//   - the fields: one row per value field of the record, dryLevel (word 11) to tapOutputGain
//     (words 98-100), in record order, every value word in exactly one row; a row bounds all
//     `count` words of its field alike (four lines, eight vector components). A field without a
//     control of its own (the matrix planes, the vectors, inputGain) still has its row: the
//     mending bounds it.
//   - the other forms: a second box of a field that its first row bounds (the time base in Hz
//     and in notes, a vector's length and angle), and the instance's two switches (freeze and bypass),
//     which are no program fields. Their `count` is 0.
//
// A row's range is written in the unit the control shows (a percentage, degrees, decibels); the
// stored range follows from it (StoredMinimum, StoredMaximum), so a range is written once.
//
// Thread safety: [any-thread] (constants and pure functions).

#pragma once

#include <cstdint>

#include "base/value_mapping.h"
#include "program/program_record.h"

namespace nevik {

//-------------------------------------------------------------------------------------------------
// [SECTION] Units, bounds and faces
//-------------------------------------------------------------------------------------------------

// How a loaded value is bounded (MakeProgramPlayable).
enum class RangeKind : std::uint8_t {
    kClamp,            // minimum..maximum
    kClampOrZero,      // 0, or minimum..maximum (a control with a stop at "off")
    kSignedMagnitude,  // |value| within minimum..maximum, the sign kept
    kSignedOrZero,     // 0, or |value| within minimum..maximum, the sign kept
    kInteger,          // a 32-bit integer word, minimum..maximum
    kTimeBase,         // minimum..maximum in seconds and frequency modes, the note index 0..12 in tempo mode
    kNone,             // nothing to bound: another form of a field, or no field
};

// How the row's numbers relate to the stored value.
enum class ShownUnit : std::uint8_t {
    kStored,   // shown as stored
    kPercent,  // shown = stored x 100 (stored back as shown x 0.01)
    kSpread,   // shown = stored x 0.9 (degrees of the widest line offset; stored back x 1.1111112)
    kDecibel,  // shown = 20 log10 stored (an amplitude)
    kHertz,    // shown = 1 / stored (a time shown as its frequency)
    kRatio,    // a dynamics ratio: `minimum` n is the gate's reach "n : 1" (stored 1 / n), `maximum`
               //   the duck's "1 : n" (stored n); 1 is off
};

// Where a control shows "off" (the editor's "&mdash;", the host's "off").
enum class OffAt : std::uint8_t {
    kNever,
    kAtOrBelow,  // at or below offValue
    kAtOrAbove,  // at or above offValue
    kAt,         // at offValue exactly
};

// What the engine must recompute when the control changes (the update requests).
enum class ControlUpdate : std::uint8_t {
    kParameters,  // parametersDirty
    kLengths,     // and lengthsDirty
    kModulation,  // and modulationDirty
};

// How the host shows a parameter where its number is not FormatParamValue's.
enum class HostShow : std::uint8_t {
    kPlain,  // FormatParamValue; "off" where the row says
    kRatio,  // "1:4.0" ducking, "4.0:1" gating, "off" at 1, as the editor's Slope box
};

enum HostParamCategory : std::uint8_t { kCategoryNone = 0, kCategoryMix, kCategoryFilter, kCategoryModulation };

// The host parameters, by index; their rows say what each is (HostParamControl).
enum HostParamIndex : std::int32_t {
    kHostParamDry = 0,
    kHostParamWet,
    kHostParamTimeBase,
    kHostParamHalfLife,
    kHostParamFreeze,
    kHostParamBypass,
    kHostParamLowcut,
    kHostParamHighcut,
    kHostParamInverterFreq,
    kHostParamDrive,
    kHostParamMidCenter,
    kHostParamMidStretch,
    kHostParamLfo1Period,
    kHostParamLfo1DelayDepth,
    kHostParamLfo2Period,
    kHostParamLfo2DelayDepth,
    kHostParamEnvDelayDepth,
    kHostParamDecayRatio,
    kHostParamOutGain,
    kHostParamCount,  // numParams; fixed for the life of the plug-in
};

// The control as a host parameter: its index and what only the host shows.
struct HostFace {
    std::int8_t index;      // HostParamIndex; -1: not a host parameter
    const char* name;       // effGetParamName, at most 8 characters as hosts show them
    const char* label;      // VstParameterProperties::label
    const char* format;     // the number's printf format; "" with siPrefix
    const char* unit;       // the label beside it
    std::uint8_t siPrefix;  // the number with an SI prefix (the prefix goes to the label)
    HostParamCategory category;
    HostShow show;
};
inline constexpr HostFace kNoHost{-1, "", "", "", "", 0, kCategoryNone, HostShow::kPlain};

// The time base's note values (tempo mode): their texts, index 0 to 12 (1/1 to 1/64, the engine's kTempoNoteWholeNotes); the "~"
// marks the longest one as standing for every longer time.
inline constexpr int kTempoNotes = 13;
inline constexpr const char* kTempoNoteTexts[kTempoNotes] = {
    "~1/1", "3/4", "1/2", "3/8", "1/4", "3/16", "1/8", "3/32", "1/16", "3/64", "1/32", "3/128", "1/64",
};

// The same texts as one choice-list format for NumberDrag: the format character '~', the texts
// joined by NULs, closed by a lone "~" (neviklib/ui-im-main.h). sizeof counts the literal's own
// NUL after the closing "~".
inline constexpr char kTempoNoteChoices[] =
    "~~1/1\0" "3/4\0" "1/2\0" "3/8\0" "1/4\0" "3/16\0" "1/8\0" "3/32\0" "1/16\0" "3/64\0" "1/32\0" "3/128\0"
    "1/64\0" "~";

//-------------------------------------------------------------------------------------------------
// [SECTION] The row
//-------------------------------------------------------------------------------------------------

enum ControlId : std::int32_t {
    // The fields, in record order.
    kControlDryLevel = 0,
    kControlWetLevel,
    kControlTimeBase,          // in seconds (mode 0)
    kControlDelayLength,
    kControlTap1Position,
    kControlTap2Position,
    kControlTap3Position,
    kControlHalfLife,
    kControlMatrixU,
    kControlMatrixV,
    kControlAlpha,
    kControlBeta,
    kControlLowcut,
    kControlHighcut,
    kControlInverterFreq,
    kControlDrive,
    kControlOverunity,
    kControlLineHalfLife,
    kControlMidCenter,
    kControlMidQ,
    kControlMidStretch,
    kControlPhi,
    kControlTheta,
    kControlLfo1Period,
    kControlLfo1DelayDepth,
    kControlLfo1Spread,
    kControlLfo1Shape,
    kControlLfo1DecayDepth,
    kControlLfo1OutputDepth,
    kControlLfo1Shift,
    kControlLfo1InverterDepth,
    kControlLfo2Period,        // negative: LFO2 follows LFO1's period
    kControlLfo2DelayDepth,
    kControlLfo2Spread,
    kControlLfo2Shape,
    kControlLfo2DecayDepth,
    kControlLfo2OutputDepth,
    kControlLfo2Shift,
    kControlLfo2InverterDepth,
    kControlAttack,
    kControlRelease,
    kControlEnvDelayDepth,     // in percent, up to 100 as the box shows it
    kControlDecayRatio,
    kControlDecayThreshold,
    kControlOutputRatio,
    kControlOutputThreshold,
    kControlSupport,
    kControlEnvInverterDepth,
    kControlInputVector,
    kControlOutputVector,
    kControlInputGain,
    kControlOutputGain,
    kControlTapOutputGain,
    // The other forms and the instance's switches.
    kControlTimeBaseHertz,     // mode 1
    kControlTimeBaseNote,      // mode 2: the note index
    kControlVectorLength,      // an input or output vector's length (the I/O tab's polar boxes)
    kControlVectorAngle,       // and its angle
    kControlFreeze,
    kControlBypass,
    kControlCount,
};

struct ProgramControl {
    ControlId id;               // its own index in the table
    const char* caption;        // the editor's caption
    std::uint8_t word;          // first record word (NEVIK_PROGRAM_WORD); 0: no field (the switches)
    std::uint8_t count;         // words this row bounds; 0 for the other forms
    RangeKind bound;            // how a loaded value is bounded
    ShownUnit unit;             // how minimum and maximum relate to the stored value
    float minimum, maximum;     // the range in the shown unit
    ValueMapping mapping;       // the travel of the editor's box and of the host's 0..1
    const char* format;         // the editor's box (NumberDrag's format); "" where the page builds the text
    OffAt off;                  // where it shows "off"
    float offValue;             // in the shown unit
    ControlUpdate update;       // what a change asks the engine to recompute
    HostFace host;              // the host parameter, or kNoHost
};

//-------------------------------------------------------------------------------------------------
// [SECTION] The table
//-------------------------------------------------------------------------------------------------

// Shorthands of the table.
#define NEVIK_CONTROL(id, caption, field, count, bound, unit, minimum, maximum, mapping, format, off, offValue, \
                      update, host)                                                                            \
    ProgramControl {                                                                                           \
        id, caption, std::uint8_t(NEVIK_PROGRAM_WORD(field)), count, RangeKind::bound, ShownUnit::unit,          \
            minimum, maximum, mapping, format, OffAt::off, offValue, ControlUpdate::update, host                \
    }
constexpr HostFace AsHostParam(std::int8_t index, const char* name, const char* label, const char* format,
                             const char* unit, std::uint8_t siPrefix, HostParamCategory category,
                             HostShow show = HostShow::kPlain) {
    return HostFace{index, name, label, format, unit, siPrefix, category, show};
}

// Where the ranges come from: the editor's boxes and faders, the host parameters (which take the
// editor's ranges), the angle controls (-180..180 degrees; spread shown at 0.9 times the stored
// value). Fields without a control of their own are bounded where every program of ours lies and
// no sound runs away:
//   - vectors (matrix planes, input and output gains): each component within -1..1, the reach of
//     the editor's unit pad and of a vector at most 1 long;
//   - `inputGain`: 0..1; no control shows it, every migration writes 1, and a louder input than
//     the input itself has no use in a network whose level the output gain sets.
// Off ends: the engine's filters switch off at a lowcut of 2 Hz or less and at a highcut or an
// inverter of 50000 Hz or more (segment_filters.cpp); a ratio of 1 is no dynamics.
//
// clang-format off
//                   id                          caption          field                  count bound            unit      min        max        mapping          format             off         offValue  update
inline constexpr ProgramControl kControls[kControlCount] = {
    NEVIK_CONTROL(kControlDryLevel,          "dry",           dryLevel,               1, kClamp,           kStored,  0.0f,      100.0f,    kMapLinear,      "%1.2f",           kNever,     0.0f,     kParameters,
                  AsHostParam(kHostParamDry, "Dry", "dry", "%1.2f", "%", 0, kCategoryMix)),
    NEVIK_CONTROL(kControlWetLevel,          "wet",           wetLevel,               1, kClamp,           kStored,  0.0f,      100.0f,    kMapLinear,      "%1.2f",           kNever,     0.0f,     kParameters,
                  AsHostParam(kHostParamWet, "Wet", "wet", "%1.2f", "%", 0, kCategoryMix)),
    NEVIK_CONTROL(kControlTimeBase,          "time base",     timeBase,               1, kTimeBase,        kStored,  0.000001f, 1.0f,      kMapLog,         "#s",              kNever,     0.0f,     kLengths,
                  AsHostParam(kHostParamTimeBase, "TimeBase", "time base", "", "s", 1, kCategoryMix)),
    NEVIK_CONTROL(kControlDelayLength,       "Outer",         delayLength,            4, kClamp,           kStored,  0.0f,      16.0f,     kMapLinear,      "%1.4f",           kNever,     0.0f,     kLengths,     kNoHost),
    NEVIK_CONTROL(kControlTap1Position,      "Inner",         tap1Position,           4, kClamp,           kPercent, 0.5f,      99.5f,     kMapLinear,      "%1.1f",           kNever,     0.0f,     kLengths,     kNoHost),
    NEVIK_CONTROL(kControlTap2Position,      "Inner",         tap2Position,           4, kClamp,           kPercent, 0.5f,      99.5f,     kMapLinear,      "%1.1f",           kNever,     0.0f,     kLengths,     kNoHost),
    NEVIK_CONTROL(kControlTap3Position,      "Inner",         tap3Position,           4, kClamp,           kPercent, 0.5f,      99.5f,     kMapLinear,      "%1.1f",           kNever,     0.0f,     kLengths,     kNoHost),
    NEVIK_CONTROL(kControlHalfLife,          "half life",     halfLife,               1, kClampOrZero,     kStored,  0.1f,      1000.0f,   kMapLogZeroStop, "%1.2f &times;",   kNever,     0.0f,     kParameters,
                  AsHostParam(kHostParamHalfLife, "HalfLife", "half life", "%1.2f", "x", 0, kCategoryMix)),
    NEVIK_CONTROL(kControlMatrixU,           "u",             matrixU,                4, kClamp,           kStored,  -1.0f,     1.0f,      kMapNone,        "",                kNever,     0.0f,     kParameters,  kNoHost),
    NEVIK_CONTROL(kControlMatrixV,           "v",             matrixV,                4, kClamp,           kStored,  -1.0f,     1.0f,      kMapNone,        "",                kNever,     0.0f,     kParameters,  kNoHost),
    NEVIK_CONTROL(kControlAlpha,             "&alpha;",       alpha,                  1, kClamp,           kStored,  -180.0f,   180.0f,    kMapWrap,        "",                kNever,     0.0f,     kParameters,  kNoHost),
    NEVIK_CONTROL(kControlBeta,              "&beta;",        beta,                   1, kClamp,           kStored,  -180.0f,   180.0f,    kMapWrap,        "",                kNever,     0.0f,     kParameters,  kNoHost),
    NEVIK_CONTROL(kControlLowcut,            "Lowcut",        lowcut,                 1, kClamp,           kStored,  2.0f,      2000.0f,   kMapLog,         "%.0f Hz",         kAtOrBelow, 2.0f,     kParameters,
                  AsHostParam(kHostParamLowcut, "Lowcut", "Lowcut", "%.0f", "Hz", 0, kCategoryFilter)),
    NEVIK_CONTROL(kControlHighcut,           "Highcut",       highcut,                1, kClamp,           kStored,  50.0f,     50001.0f,  kMapLog,         "%.0f Hz",         kAtOrAbove, 50000.0f, kParameters,
                  AsHostParam(kHostParamHighcut, "Highcut", "Highcut", "%.0f", "Hz", 0, kCategoryFilter)),
    NEVIK_CONTROL(kControlInverterFreq,      "Inverter",      inverterFreq,           1, kClamp,           kStored,  0.25f,     50001.0f,  kMapLog,         "%.0f Hz",         kAtOrAbove, 50000.0f, kParameters,
                  AsHostParam(kHostParamInverterFreq, "InvFreq", "Inverter", "%.0f", "Hz", 0, kCategoryFilter)),
    NEVIK_CONTROL(kControlDrive,             "Drive",         drive,                  1, kClamp,           kStored,  0.0f,      50.0f,     kMapLinear,      "%.1f &times;",    kNever,     0.0f,     kParameters,
                  AsHostParam(kHostParamDrive, "Drive", "Drive", "%.1f", "x", 0, kCategoryFilter)),
    NEVIK_CONTROL(kControlOverunity,         "Overunity",     overunity,              1, kClamp,           kStored,  0.0f,      15.0f,     kMapLinear,      "%.1f &times;",    kNever,     0.0f,     kParameters,  kNoHost),
    NEVIK_CONTROL(kControlLineHalfLife,      "Half Life",     lineHalfLife,           4, kClamp,           kStored,  0.25f,     4.0f,      kMapLog,         "%1.2f &times;",   kNever,     0.0f,     kParameters,  kNoHost),
    NEVIK_CONTROL(kControlMidCenter,         "Mid Center",    midCenter,              1, kClamp,           kStored,  24.0f,     16000.0f,  kMapLog,         "%.0f Hz",         kNever,     0.0f,     kParameters,
                  AsHostParam(kHostParamMidCenter, "MidCentr", "Mid Center", "%.0f", "Hz", 0, kCategoryFilter)),
    NEVIK_CONTROL(kControlMidQ,              "Mid Q",         midQ,                   1, kClamp,           kStored,  0.2f,      3.0f,      kMapLinear,      "%.1f",            kNever,     0.0f,     kParameters,  kNoHost),
    NEVIK_CONTROL(kControlMidStretch,        "Mid Stretch",   midStretch,             1, kClamp,           kStored,  0.1f,      16.0f,     kMapLog,         "%.2f &times;",    kNever,     0.0f,     kParameters,
                  AsHostParam(kHostParamMidStretch, "MidStrch", "Mid Stretch", "%.2f", "x", 0, kCategoryFilter)),
    NEVIK_CONTROL(kControlPhi,               "&phi;",         phi,                    1, kClamp,           kStored,  -180.0f,   180.0f,    kMapWrap,        "",                kNever,     0.0f,     kParameters,  kNoHost),
    NEVIK_CONTROL(kControlTheta,             "&theta;",       theta,                  1, kClamp,           kStored,  -180.0f,   180.0f,    kMapWrap,        "",                kNever,     0.0f,     kParameters,  kNoHost),
    NEVIK_CONTROL(kControlLfo1Period,        "Period",        lfo[0].period,          1, kClamp,           kStored,  0.001f,    20.0f,     kMapLog,         "@s",              kNever,     0.0f,     kModulation,
                  AsHostParam(kHostParamLfo1Period, "L1Period", "LFO1 Period", "", "s", 1, kCategoryModulation)),
    NEVIK_CONTROL(kControlLfo1DelayDepth,    "Delay length",  lfo[0].delayDepth,      1, kClampOrZero,     kStored,  0.01f,     100.0f,    kMapLogZeroStop, "$%",              kNever,     0.0f,     kModulation,
                  AsHostParam(kHostParamLfo1DelayDepth, "L1Delay", "LFO1 Delay length", "%.2f", "%", 0, kCategoryModulation)),
    NEVIK_CONTROL(kControlLfo1Spread,        "Spread",        lfo[0].spread,          1, kClamp,           kSpread,  -180.0f,   180.0f,    kMapWrap,        "",                kNever,     0.0f,     kModulation,  kNoHost),
    NEVIK_CONTROL(kControlLfo1Shape,         "Shape",         lfo[0].shape,           1, kInteger,         kStored,  0.0f,      kShapeNoise, kMapInteger,     "",                kNever,     0.0f,     kModulation,  kNoHost),
    NEVIK_CONTROL(kControlLfo1DecayDepth,    "Decay time",    lfo[0].decayDepth,      1, kClampOrZero,     kStored,  0.01f,     100.0f,    kMapLogZeroStop, "$%",              kNever,     0.0f,     kModulation,  kNoHost),
    NEVIK_CONTROL(kControlLfo1OutputDepth,   "Output level",  lfo[0].outputDepth,     1, kClampOrZero,     kStored,  0.01f,     100.0f,    kMapLogZeroStop, "$%",              kNever,     0.0f,     kModulation,  kNoHost),
    NEVIK_CONTROL(kControlLfo1Shift,         "Shift",         lfo[0].shift,           1, kClamp,           kStored,  -180.0f,   180.0f,    kMapWrap,        "",                kNever,     0.0f,     kModulation,  kNoHost),
    NEVIK_CONTROL(kControlLfo1InverterDepth, "Inverter freq", lfo[0].inverterDepth,   1, kClampOrZero,     kStored,  0.1f,      1000.0f,   kMapLogZeroStop, "$&times;",        kNever,     0.0f,     kModulation,  kNoHost),
    NEVIK_CONTROL(kControlLfo2Period,        "Period",        lfo[1].period,          1, kSignedMagnitude, kStored,  0.001f,    20.0f,     kMapLog,         "@s",              kNever,     0.0f,     kModulation,
                  AsHostParam(kHostParamLfo2Period, "L2Period", "LFO2 Period", "", "s", 1, kCategoryModulation)),
    NEVIK_CONTROL(kControlLfo2DelayDepth,    "Delay length",  lfo[1].delayDepth,      1, kClampOrZero,     kStored,  0.01f,     100.0f,    kMapLogZeroStop, "$%",              kNever,     0.0f,     kModulation,
                  AsHostParam(kHostParamLfo2DelayDepth, "L2Delay", "LFO2 Delay length", "%.2f", "%", 0, kCategoryModulation)),
    NEVIK_CONTROL(kControlLfo2Spread,        "Spread",        lfo[1].spread,          1, kClamp,           kSpread,  -180.0f,   180.0f,    kMapWrap,        "",                kNever,     0.0f,     kModulation,  kNoHost),
    NEVIK_CONTROL(kControlLfo2Shape,         "Shape",         lfo[1].shape,           1, kInteger,         kStored,  0.0f,      kShapeNoise, kMapInteger,     "",                kNever,     0.0f,     kModulation,  kNoHost),
    NEVIK_CONTROL(kControlLfo2DecayDepth,    "Decay time",    lfo[1].decayDepth,      1, kClampOrZero,     kStored,  0.01f,     100.0f,    kMapLogZeroStop, "$%",              kNever,     0.0f,     kModulation,  kNoHost),
    NEVIK_CONTROL(kControlLfo2OutputDepth,   "Output level",  lfo[1].outputDepth,     1, kClampOrZero,     kStored,  0.01f,     100.0f,    kMapLogZeroStop, "$%",              kNever,     0.0f,     kModulation,  kNoHost),
    NEVIK_CONTROL(kControlLfo2Shift,         "Shift",         lfo[1].shift,           1, kClamp,           kStored,  -180.0f,   180.0f,    kMapWrap,        "",                kNever,     0.0f,     kModulation,  kNoHost),
    NEVIK_CONTROL(kControlLfo2InverterDepth, "Inverter freq", lfo[1].inverterDepth,   1, kClampOrZero,     kStored,  0.1f,      1000.0f,   kMapLogZeroStop, "$&times;",        kNever,     0.0f,     kModulation,  kNoHost),
    NEVIK_CONTROL(kControlAttack,            "Attack",        attack,                 1, kClamp,           kStored,  0.0002f,   5.0f,      kMapLog,         "@s",              kNever,     0.0f,     kModulation,  kNoHost),
    NEVIK_CONTROL(kControlRelease,           "Release",       release,                1, kClamp,           kStored,  0.0002f,   5.0f,      kMapLog,         "@s",              kNever,     0.0f,     kModulation,  kNoHost),
    NEVIK_CONTROL(kControlEnvDelayDepth,     "Delay length",  envDelayDepth,          1, kSignedOrZero,    kStored,  0.01f,     10000.0f,  kMapLogZeroStop, "$%",              kNever,     0.0f,     kModulation,
                  AsHostParam(kHostParamEnvDelayDepth, "EnvDelay", "ENV Delay length", "%.2f", "%", 0, kCategoryModulation)),
    NEVIK_CONTROL(kControlDecayRatio,        "Slope",         decayRatio,             1, kClamp,           kRatio,   15.0f,     30.0f,     kMapLog,         "1 : %1.1f",       kAt,        1.0f,     kModulation,
                  AsHostParam(kHostParamDecayRatio, "DecRatio", "ENV Decay slope", "%.1f", "", 0, kCategoryModulation, HostShow::kRatio)),
    NEVIK_CONTROL(kControlDecayThreshold,    "Threshold",     decayThreshold,         1, kClamp,           kStored,  -60.0f,    0.0f,      kMapLinear,      "%1.1f dB(FS)",    kNever,     0.0f,     kModulation,  kNoHost),
    NEVIK_CONTROL(kControlOutputRatio,       "Ratio",         outputRatio,            1, kClamp,           kRatio,   15.0f,     30.0f,     kMapLog,         "1 : %1.1f",       kAt,        1.0f,     kModulation,  kNoHost),
    NEVIK_CONTROL(kControlOutputThreshold,   "Threshold",     outputThreshold,        1, kClamp,           kStored,  -60.0f,    0.0f,      kMapLinear,      "%1.1f dB(FS)",    kNever,     0.0f,     kModulation,  kNoHost),
    NEVIK_CONTROL(kControlSupport,           "Support",       support,                1, kClampOrZero,     kPercent, 0.1f,      100.0f,    kMapLogZeroStop, "%1.1f %%",        kNever,     0.0f,     kModulation,  kNoHost),
    NEVIK_CONTROL(kControlEnvInverterDepth,  "Inverter freq", envInverterDepth,       1, kSignedOrZero,    kStored,  0.1f,      1000.0f,   kMapLogZeroStop, "$&times;",        kNever,     0.0f,     kModulation,  kNoHost),
    NEVIK_CONTROL(kControlInputVector,       "Inputs",        inputVector,            8, kClamp,           kStored,  -1.0f,     1.0f,      kMapNone,        "",                kNever,     0.0f,     kParameters,  kNoHost),
    NEVIK_CONTROL(kControlOutputVector,      "Outputs",       outputVector,           8, kClamp,           kStored,  -1.0f,     1.0f,      kMapNone,        "",                kNever,     0.0f,     kParameters,  kNoHost),
    NEVIK_CONTROL(kControlInputGain,         "",              inputGain,              1, kClamp,           kStored,  0.0f,      1.0f,      kMapNone,        "",                kNever,     0.0f,     kParameters,  kNoHost),
    NEVIK_CONTROL(kControlOutputGain,        "Out Gain",      outputGain,             1, kClamp,           kDecibel, -60.0f,    60.0f,     kMapLinear,      "%1.1f dB",        kNever,     0.0f,     kModulation,
                  AsHostParam(kHostParamOutGain, "OutGain", "ENV Out Gain", "%1.1f", "dB", 0, kCategoryModulation)),
    NEVIK_CONTROL(kControlTapOutputGain,     "Tap outputs",   tapOutputGain,          3, kClamp,           kPercent, 0.0f,      100.0f,    kMapLinear,      "%1.1f",           kNever,     0.0f,     kParameters,  kNoHost),
    // The other forms and the instance's switches.
    NEVIK_CONTROL(kControlTimeBaseHertz,     "time base",     timeBase,               0, kNone,            kHertz,   1.0f,      1000000.0f, kMapLog,        "#Hz",             kNever,     0.0f,     kLengths,     kNoHost),
    NEVIK_CONTROL(kControlTimeBaseNote,      "time base",     timeBase,               0, kNone,            kStored,  0.0f,      kTempoNotes - 1.0f, kMapInteger, kTempoNoteChoices, kNever,     0.0f,     kLengths,     kNoHost),
    NEVIK_CONTROL(kControlVectorLength,      "length",        inputVector,            0, kNone,            kStored,  0.01f,     1.0f,      kMapLogZeroStop, "",                kNever,     0.0f,     kParameters,  kNoHost),
    NEVIK_CONTROL(kControlVectorAngle,       "angle",         inputVector,            0, kNone,            kStored,  -180.0f,   180.0f,    kMapWrap,        "",                kNever,     0.0f,     kParameters,  kNoHost),
    ProgramControl{kControlFreeze, "F", 0, 0, RangeKind::kNone, ShownUnit::kStored, 0.0f, 1.0f, kMapInteger, "",
                   OffAt::kNever, 0.0f, ControlUpdate::kParameters, AsHostParam(kHostParamFreeze, "Freeze", "freeze", "", "", 0, kCategoryMix)},
    ProgramControl{kControlBypass, "B", 0, 0, RangeKind::kNone, ShownUnit::kStored, 0.0f, 1.0f, kMapInteger, "",
                   OffAt::kNever, 0.0f, ControlUpdate::kParameters, AsHostParam(kHostParamBypass, "Bypass", "bypass", "", "", 0, kCategoryMix)},
};
// clang-format on

#undef NEVIK_CONTROL

constexpr const ProgramControl& Control(ControlId id) { return kControls[id]; }

// The row of LFO `lfo` (0 or 1) of the kind of `lfo1Row`, an LFO1 row: the two LFOs' rows stand
// alike, eight apart, as their LfoSettings do.
constexpr ControlId LfoControl(ControlId lfo1Row, int lfo) {
    return static_cast<ControlId>(lfo1Row + (lfo == 1 ? kControlLfo2Period - kControlLfo1Period : 0));
}
static_assert(kControlLfo2Period - kControlLfo1Period == sizeof(LfoSettings) / 4, "one row per LfoSettings word");

// The control of each host parameter, by index (from the rows' host indices).
struct HostParamControls {
    ControlId of[kHostParamCount];
};
inline constexpr HostParamControls kHostParamControls = [] {
    HostParamControls controls{};
    for (const ProgramControl& row : kControls)
        if (row.host.index >= 0 && row.host.index < kHostParamCount) controls.of[row.host.index] = row.id;
    return controls;
}();

// The row of host parameter `index` (which must be below kHostParamCount).
constexpr const ProgramControl& HostParamControl(std::int32_t index) { return Control(kHostParamControls.of[index]); }

namespace detail {
constexpr bool RowsAreInIdOrder() {
    for (int i = 0; i < kControlCount; ++i)
        if (kControls[i].id != i) return false;
    return true;
}
// The rows with a count cover words 11 to 100 once, in record order.
constexpr bool FieldRowsCoverEveryValueWordOnce() {
    int next = NEVIK_PROGRAM_WORD(dryLevel);
    for (const ProgramControl& row : kControls) {
        if (row.count == 0) continue;
        if (row.word != next) return false;
        next += row.count;
    }
    return next == NEVIK_PROGRAM_WORD(tapOutputGain) + 3;
}
constexpr bool EveryHostParamHasOneRow() {
    for (std::int32_t index = 0; index < kHostParamCount; ++index) {
        int rows = 0;
        for (const ProgramControl& row : kControls) rows += row.host.index == index ? 1 : 0;
        if (rows != 1) return false;
    }
    for (const ProgramControl& row : kControls)
        if (row.host.index >= kHostParamCount) return false;
    return true;
}
}  // namespace detail
static_assert(detail::RowsAreInIdOrder(), "the rows of kControls stand in ControlId order");
static_assert(detail::FieldRowsCoverEveryValueWordOnce(), "one row per field, in record order, words 11 to 100");
static_assert(detail::EveryHostParamHasOneRow(), "every host parameter 0..kHostParamCount-1 has exactly one row");

// The ends of the row's range as stored in the record (the shown range converted back).
float StoredMinimum(const ProgramControl& row);
float StoredMaximum(const ProgramControl& row);

// Whether `shown` (in the row's shown unit) is the control's "off".
bool ShowsOff(const ProgramControl& row, float shown);

// The editor's box format for `shown`: the row's format, or "&mdash;" where it shows "off".
const char* EditorFormat(const ProgramControl& row, float shown);

//-------------------------------------------------------------------------------------------------
// [SECTION] Conversions of the shown units
//-------------------------------------------------------------------------------------------------

// Spread (ShownUnit::kSpread).
inline constexpr float kSpreadShown = 0.9f;
inline constexpr float kSpreadStored = 1.1111112f;
inline float ShownSpread(float stored) { return stored * kSpreadShown; }
inline float StoredSpread(float shown) { return shown * kSpreadStored; }

// Out gain (ShownUnit::kDecibel): 0 dB stores 1, 60 dB stores 1000. A gain of 0 or below (never
// stored by the editor) shows as the bottom of the row's range.
float OutGainDb(float stored);
float OutGainLinear(float db);

// The period that LFO `lfo`'s box shows and edits: LFO2 with a negative period follows LFO1 and
// shows and edits its leader's period; otherwise each edits its own.
float& EditedLfoPeriod(ProgramRecord& record, int lfo);

//-------------------------------------------------------------------------------------------------
// [SECTION] The time base's box by mode
//-------------------------------------------------------------------------------------------------
// The record's `flags` bits 6-7 say how `timeBase` is meant (TimeBaseMode):
//
//   mode 0 seconds     `timeBase` in seconds (kControlTimeBase)
//   mode 1 frequency   `timeBase` still in seconds; the box shows 1 / timeBase (kControlTimeBaseHertz)
//   mode 2 tempo       `timeBase` is an index 0..12 into the note values below (kControlTimeBaseNote)
//   mode 3             not offered: no value box, an empty unit text

// What the header's NumberDrag needs for the time base in the record's present mode.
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

}  // namespace nevik
