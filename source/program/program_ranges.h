// program_ranges.h: the range of every value of a program, and the mending of a loaded program
// whose values lie outside them.
//
// The record stores any float, and a chunk from a host, a program file or a damaged message can
// hold NaN, an infinity or a value no control reaches (1e30 Hz, a gain of 1e30). The engine would
// play such a program, often as a loud DC at the output clamp. Every path that loads a program
// from outside (chunks from the host, program files, the library page, the factory programs,
// program selection) passes it through MakeProgramPlayable before the engine sees it:
//
//   a finite value outside its range      the nearest value of the range
//   NaN or an infinity                    the "Init" program's value (then within the range)
//
// The ranges are those of the controls: the field rows of the control table
// (program_controls.h), one per value field, each with its stored range and how it bounds; a
// value any control can set is in range, and so is every value of every factory program, which
// therefore loads bit for bit as it is.
//
// The "Init" values are a fixed table in code rather than the "Init.fxp" resource read at load:
// chunks are mended on the host's threads under programLock, where opening a resource is out of
// place, and a test holds the table to the resource after its migration, value for value.
//
// Thread safety: [any-thread] (pure functions on the caller's record).

#pragma once

#include <cstdint>

#include "program/program_controls.h"
#include "program/program_record.h"

namespace nevik {

// The value word `word` (11..100) of the "Init" program after migration, as the bits of the
// record word (float, or the integer of an LFO shape).
std::uint32_t InitProgramWord(int word);

// Brings every value of words 11 to 100 into its range, as described above; a value already in
// range keeps its exact bits (-0 included). Returns whether anything changed.
bool MakeProgramPlayable(ProgramRecord& record);

}  // namespace nevik
