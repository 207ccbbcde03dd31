// host_params.h: the editor's main controls as host parameters: the mapping of the host's 0..1
// onto fields of the current program in the units the editor shows, the display, and the
// interface through which the editor tells the host about its edits.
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
// Each parameter is a row of the control table (program/program_controls.h): its field, range,
// mapping, off ends and display. Fields kept in another unit are written in that unit: out gain
// in dB, the envelope's delay depth as its magnitude. The time base's range follows the record's
// mode: seconds, frequency (1 / timeBase) and tempo (the note index, in steps, shown as "1/8"),
// each its own row; the stored mode 3, never offered, maps nothing and shows "n/a".
// Freeze and bypass are switches (0 off, 1 on). "log" rows sweep exponentially between their
// ends, so an automation ramp moves evenly through octaves; a log row with a stop at zero gives
// the value 0 at the host's 0, as the editor's boxes do.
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
// Update requests a write raises, as the editor's controls raise them: the row's `update`
// (every write parametersDirty; the time base also lengthsDirty; the LFO and envelope parameters
// also modulationDirty).
//
// Thread safety: [any-thread] (pure functions on the caller's record; the caller holds
// programLock while the record is the instance's).

#pragma once

#include <cstdint>

#include "program/param_info.h"
#include "program/program_controls.h"
#include "program/program_record.h"

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] The table
//-----------------------------------------------------------------------------

// HostParamIndex and kHostParamCount: program/program_controls.h.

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
