// program_file_writer.h: program files in the current and the older chunk layouts.
//
// The current layout (0xD000) goes through the product's own WriteProgramChunk. The older layouts
// 0x4000 to 0xC000 exist only here: factory programs are shipped in them so that loading the
// factory library runs every migration path of the product's reader. A source describes the
// record as the plug-in holds it after migration; the writer undoes the migration steps that the
// reader will apply (tap swap, flag moves, sign of beta and theta) and refuses a record that the
// old layout cannot carry (a value the migration would overwrite with its own).
//
//   version  size  what the layout cannot carry (the reader's migration step that sets it)
//   0xC000    880  LFO and envelope inverter depths (H)
//   0xB000    880  emphasis, tap output gains other than 0 or 100 % (G)
//   0xA000    880  filters before output; multitap without cross mixing or inner feedback (F)
//   0x9000    880  swapRowsColumns off: the reader swaps taps 1 and 3 and sets it (E)
//   0x8000    872  support (D)
//   0x7000    832  LFO2, decay and output depths, shift (C)
//   0x6000    828  LFO1 shape (B)
//   0x5000    820  input and output gain (A)
//   0x4000   1024  the legacy layout (same limits as 0x5000)

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "preset_source.h"

namespace nevik {

// The chunk of `record` in layout `version`. False with a reason when the layout cannot carry the
// record or the version is not one of the above.
bool WriteChunkInVersion(const ProgramRecord& record, std::uint32_t version, std::vector<std::uint8_t>& chunk,
                         std::string& error);

// A whole ".fxp" program file: the big-endian header followed by `chunk`.
std::vector<std::uint8_t> ProgramFileBytes(const ProgramRecord& record, const std::vector<std::uint8_t>& chunk,
                                           FileHeaderStyle style);

// Both steps for one source.
bool ProgramFileForSource(const PresetSource& source, std::vector<std::uint8_t>& file, std::string& error);

}  // namespace nevik
