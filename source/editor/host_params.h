// host_params.h: the editor's main controls as host parameters: the fixed table, the mapping of
// the host's 0..1 onto fields of the current program in the units the editor shows, the display,
// and the interface through which the editor tells the host about its edits.
//
// Index
//   [SECTION] The table
//   [SECTION] Reading, writing and showing one parameter
//   [SECTION] Edits told to the host
//
// The parameters are views of the program record and of the freeze and bypass requests. The
// program's fields travel in programs and chunks as before; freeze and bypass, which are no
// program fields, travel in the instance trailer behind the program in the chunk of a whole
// instance (program/instance_trailer.h), never in a program chunk or file. A host that saved a
// project before the parameters existed restores everything through its chunk, a host that
// restores only the chunk gets every parameter back, and a host that restores parameter values
// after the chunk only writes the values the chunk gave.
//
// Mappings (x = the host's 0..1; "log" is exponential between the ends, "log, 0" the same with
// x = 0 giving the value 0, as the editor's boxes with a stop at zero):
//
//   #  name        field                        range, mapping               display (number, label)
//   0  Dry         dryLevel                     0..100, linear               "%1.2f", "%"
//   1  Wet         wetLevel                     0..100, linear               "%1.2f", "%"
//   2  TimeBase    timeBase, by the record's mode:
//                    seconds                    1 us..1 s, log               SI, "s"
//                    frequency                  1 Hz..1 MHz of 1/timeBase, log  SI, "Hz"
//                    tempo                      note index 0..12, steps      "1/8", "note"
//                    (mode 3, never offered)    nothing is written           "n/a"
//   3  HalfLife    halfLife                     0.1..1000, log, 0            "%1.2f", "x"; "off"
//   4  Freeze      the freeze request           switch: 0 off, 1 on          "off", "on"
//   5  Bypass      the bypass request           switch: 0 off, 1 on          "off", "on"
//   6  Lowcut      lowcut                       2..2000 Hz, log              "%.0f", "Hz"; "off" at 2
//   7  Highcut     highcut                      50..50001 Hz, log            "%.0f", "Hz"; "off" from 50000
//   8  InvFreq     inverterFreq                 0.25..50001 Hz, log          "%.0f", "Hz"; "off" from 50000
//   9  Drive       drive                        0..50, linear                "%.1f", "x"
//  10  MidCentr    midCenter                    24..16000 Hz, log            "%.0f", "Hz"
//  11  MidStrch    midStretch                   0.1..16, log                 "%.2f", "x"
//  12  L1Period    lfo[0].period                1 ms..20 s, log              SI, "s"
//  13  L1Delay     lfo[0].delayDepth            0.01..100 %, log, 0          "%.2f", "%"
//  14  L2Period    the period LFO2's box edits  1 ms..20 s, log              SI, "s"
//  15  L2Delay     lfo[1].delayDepth            0.01..100 %, log, 0          "%.2f", "%"
//  16  EnvDelay    |envDelayDepth|, sign kept   0.01..10000 %, log, 0        "%.2f", "%"
//  17  DecRatio    decayRatio                   1/15..30, log (1 = off)      "1:4.0", "4.0:1"; "off" at 1
//  18  OutGain     outputGain in dB             -60..60 dB, linear           "%1.1f", "dB"
//
// Choices where the editor's controls do more than one field:
//   - LFO2's period follows the editor: while LFO2 follows LFO1 (its period is negative) the
//     parameter shows and sets LFO1's period, as LFO2's box does; "S" stays the editor's.
//   - The envelope's delay depth is its magnitude; the sign ("neg") stays as stored.
//   - Freeze cannot be switched on while halfLife is 0 (nothing to hold), as the editor's "F"
//     is disabled then; such a write leaves it off.
//   - The time base's range follows the record's mode, so one host value means different times
//     in different modes; the mode itself (the editor's unit selector) is not a parameter.
//
// Update requests a write raises, as the editor's controls raise them: every write
// parametersDirty; TimeBase also lengthsDirty; the LFO and envelope parameters also
// modulationDirty.
//
// Thread safety: [any-thread] (pure functions on the caller's record; the caller holds
// programLock while the record is the instance's).

#pragma once

#include <cstdint>

#include "program/param_info.h"
#include "program/program_record.h"

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] The table
//-----------------------------------------------------------------------------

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

// The parameter's entry of the host table: name, labels, category and, for TimeBase, the range of
// the seconds mode (the live range follows the record, see HostParamNow). `index` must be below
// kHostParamCount.
void DescribeHostParam(std::int32_t index, ParamInfo& info);

//-----------------------------------------------------------------------------
// [SECTION] Reading, writing and showing one parameter
//-----------------------------------------------------------------------------

// The state a parameter reads and writes: the current record and the two request toggles.
struct HostParamState {
    ProgramRecord* record;
    std::uint8_t freeze;
    std::uint8_t bypass;
};

// The update requests a write raises.
struct HostParamRequests {
    std::uint8_t parametersDirty;
    std::uint8_t lengthsDirty;
    std::uint8_t modulationDirty;
};

// The parameter as it stands in `record` (with the toggles `freeze`, `bypass`): its table entry
// with the range of the record's time-base mode and `value` and `normalized` set.
ParamInfo HostParamNow(std::int32_t index, const ProgramRecord& record, std::uint8_t freeze, std::uint8_t bypass);

// The host's value 0..1 of the parameter in that state.
float HostParamNormalized(std::int32_t index, const ProgramRecord& record, std::uint8_t freeze, std::uint8_t bypass);

// Sets the parameter to the host's value `normalized` (clamped to 0..1) in `state`; returns the
// requests to raise (all zero when nothing was written).
HostParamRequests WriteHostParam(std::int32_t index, float normalized, HostParamState& state);

// The number and label (kParamFieldSize bytes each) the host shows for `now`, a result of
// HostParamNow: FormatParamValue's text, and the editor's own where it shows more than a number
// (off values of the filters, the ratio).
void HostParamText(std::int32_t index, const ParamInfo& now, char* number, char* label);

//-----------------------------------------------------------------------------
// [SECTION] Edits told to the host
//-----------------------------------------------------------------------------
// The editor calls these after its frame has written an edit back (never with programLock held:
// a host may answer an automate with a setParameter of its own). A drag is one gesture: a begin
// before its first change, an automate per change, an end once the mouse is up. A click, a key,
// undo and redo send the automate alone.

class HostParamSink {
public:
    virtual void BeginParamEdit(std::int32_t index) = 0;                     // audioMasterBeginEdit
    virtual void AutomateParam(std::int32_t index, float normalized) = 0;   // audioMasterAutomate
    virtual void EndParamEdit(std::int32_t index) = 0;                       // audioMasterEndEdit

protected:
    ~HostParamSink() = default;
};

}  // namespace nevik
