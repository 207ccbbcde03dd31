// lv2_ports.h: the LV2 plug-in's identity and ports: the URIs, the port layout, and the control
// ports as views of the host parameters (program/host_params.h) in the units LV2 hosts show.
//
// Index
//   [SECTION] URIs
//   [SECTION] Port layout
//   [SECTION] Control ports
//
// One description for every reader: the bundle's Turtle (tools/make-lv2-bundle) and the adapter
// (lv2_plugin.cpp) both take a control port's symbol, name, range, unit and value from here, and
// the ranges from the host parameter table, so the Turtle never disagrees with the code.
//
// A control port carries its parameter's plain value (HostParamNow's `value`: Hz, seconds, per
// cent, dB), with two departures:
//   - TimeBase carries the host's 0..1. Its unit follows the program's time-base mode (seconds,
//     Hz or a note value), and a port has one unit for good; the range is the one of the mode in
//     force (1 us..1 s, 1 Hz..1 MHz, or the note values 1/1..1/64).
//   - Parameters with a stop at zero (HalfLife, the delay depths) start their range at 0, which
//     is "off", instead of at the lowest value their logarithmic sweep reaches; such a port is
//     not marked logarithmic, since hosts cannot draw a logarithmic scale from 0.
//
// Equality. Hosts keep port values as decimal text (lilv writes 8 decimal places, Ardour its own
// precision), so a value the plug-in reported comes back a little off. A port value counts as the
// parameter's current value when both map to the same host value 0..1 within kLv2PortTolerance;
// the adapter then writes nothing. (A step of 1e-5 of a range is 0.0012 dB of OutGain, 0.00014
// octaves of Lowcut: far below hearing.)
//
// Thread safety: [any-thread] (pure functions on the caller's record; the caller holds
// programLock while the record is the instance's).

#pragma once

#include <cstdint>

#include "program/host_params.h"
#include "program/program_record.h"

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] URIs
//-----------------------------------------------------------------------------

#define NEVIK_LV2_PLUGIN_URI "urn:nevikcode:nevikverb"

constexpr const char* kLv2PluginUri = NEVIK_LV2_PLUGIN_URI;
constexpr const char* kLv2UiUri = NEVIK_LV2_PLUGIN_URI "#ui";
constexpr const char* kLv2ProjectUri = NEVIK_LV2_PLUGIN_URI ":project";
// The state property that holds the instance's chunk (program chunk, with the instance trailer
// when the whole instance is saved; program/instance_trailer.h), as an atom:Chunk.
constexpr const char* kLv2StateChunkUri = NEVIK_LV2_PLUGIN_URI "#chunk";
// Factory presets are "<prefix><category>/<name>", banks "<bank prefix><category>", each part
// percent-encoded.
constexpr const char* kLv2PresetUriPrefix = NEVIK_LV2_PLUGIN_URI ":preset:";
constexpr const char* kLv2BankUriPrefix = NEVIK_LV2_PLUGIN_URI ":bank:";

//-----------------------------------------------------------------------------
// [SECTION] Port layout
//-----------------------------------------------------------------------------
// Indices as the bundle's Turtle numbers them. The control inputs follow the host parameters'
// order (HostParamIndex), so control port k is host parameter k.

enum Lv2PortIndex : std::uint32_t {
    kLv2PortInputLeft = 0,
    kLv2PortInputRight,
    kLv2PortOutputLeft,
    kLv2PortOutputRight,
    kLv2PortFirstControl,                                       // host parameter 0 (Dry)
    kLv2PortLatency = kLv2PortFirstControl + kHostParamCount,  // control output, always 0
    kLv2PortTime,       // atom:Sequence input of time:Position (the tempo); connection optional
    kLv2PortCount,
};

//-----------------------------------------------------------------------------
// [SECTION] Control ports
//-----------------------------------------------------------------------------

enum class Lv2Unit : std::uint8_t { kNone, kPercent, kSeconds, kHertz, kDecibels };

struct Lv2ControlPort {
    char symbol[32];       // the parameter's name in lower case ("dry", "midcentr")
    char name[32];         // the parameter's name as VST hosts show it ("Dry", "MidCentr")
    char comment[64];      // the editor's caption ("Mid Center")
    float minimum;
    float maximum;
    Lv2Unit unit;
    bool logarithmic;      // sweeps in octaves (pprops:logarithmic)
    bool toggled;          // a switch, 0 or 1 (lv2:toggled)
    bool zeroIsOff;        // 0 is "off" (a scale point)
};

// The description of host parameter `index` (0..kHostParamCount-1) as a port.
Lv2ControlPort DescribeLv2ControlPort(std::int32_t index);

// The port's value for the parameter as it stands, held to the port's range.
float Lv2PortValue(std::int32_t index, const ProgramRecord& record, std::uint8_t freeze, std::uint8_t bypass);

// The host value 0..1 a port value stands for, and the port value of a host value. (Only the
// TimeBase parameter's range follows the program, and its port carries the host value itself.)
float Lv2PortNormalized(std::int32_t index, float portValue);
float Lv2PortFromNormalized(std::int32_t index, float normalized);

// True when `portValue` is the parameter whose host value is `currentNormalized` (see "Equality"
// above).
bool Lv2PortMatches(std::int32_t index, float portValue, float currentNormalized);

constexpr float kLv2PortTolerance = 1e-5f;  // of the host range 0..1

}  // namespace nevik
