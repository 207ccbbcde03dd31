// preset_source.h: the readable source form of a factory program.
//
// One file per program: `key = value` lines with the record's field names and the values in the
// units the editor shows (resources/presets/README.md lists every key, its unit and its default).
// ParsePresetSource turns such a text into the ProgramRecord the plug-in holds after loading the
// program, plus the few settings that say how the program file is to be written.
//
// Used by tools/make-presets (build time) and by the library tests, which compare what the
// product's reader makes of every packed file with the record parsed here.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "program/program_record.h"

namespace nevik {

enum class FileHeaderStyle {
    kCurrent,  // byte size = chunk + 52, plug-in version 770, the program name
    kEarly,    // byte size 0, plug-in version 1, empty name (as early factory files have)
};

struct PresetSource {
    ProgramRecord record{};                 // as the plug-in holds it after loading (version 0xD000)
    std::uint32_t chunkVersion = kProgramVersion;  // layout the file is written in
    FileHeaderStyle headerStyle = FileHeaderStyle::kCurrent;
};

// The record every source starts from; keys that a source leaves out keep these values.
ProgramRecord DefaultPresetRecord();

// Parses `text`. On failure returns false and puts "line N: reason" into `error`; `out` is then
// unspecified. Unknown keys, repeated keys, malformed values and a missing name or description
// are failures.
bool ParsePresetSource(std::string_view text, PresetSource& out, std::string& error);

// The note values of the tempo time base, index 0..12, as written in sources ("1/1" .. "1/64").
constexpr int kNoteValueCount = 13;
extern const char* const kNoteValueNames[kNoteValueCount];

}  // namespace nevik
