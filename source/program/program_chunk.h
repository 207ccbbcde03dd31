// program_chunk.h: the chunk, the form in which a program travels outside the process.
//
// The host stores chunks in its projects (effGetChunk / effSetChunk), program files carry them
// and the editor hands loaded programs to the host thread as chunks. The current version 0xD000
// is 880 little-endian bytes: the ProgramRecord without its word 3 (`spare`). Every older
// version down to 0x1000 is still read and migrated to the current record. The chunk of a whole
// instance (effGetChunk with isPreset 0) carries the instance trailer behind these 880 bytes
// (instance_trailer.h); ReadProgramChunk stops at the end of its version's layout and never sees
// it, as the readers of earlier versions did not.
//
//   WriteProgramChunk   record -> 880 bytes of version 0xD000
//   ReadProgramChunk    bytes of any known version -> record, migrated step by step
//
// Current layout (version 0xD000): for record words 4 and above, chunk offset = 4 * word - 4.
//
//   offset  size  field
//        0     4  magic          0x3C9B5001 or 0x3C9B507C, written back as loaded
//        4     4  version        0xD000
//        8     4  flags
//       12    28  name
//       40   360  words 11-100   dryLevel .. tapOutputGain (floats; the LFO shapes int32)
//      400   480  description
//
// The older layouts and the migration steps are listed in one table in program_chunk.cpp.

#pragma once

#include <cstddef>
#include <cstdint>

#include "program/program_record.h"

namespace nevik {

constexpr std::size_t kChunkSize = 880;            // bytes of a version 0xD000 chunk
constexpr std::size_t kChunkHeaderSize = 12;       // magic, version, flags: common to every version
constexpr std::size_t kLegacyScratchSize = 1056;   // largest legacy chunk (version 0x3000)

// Offsets of the current layout, for tests and tools that speak in bytes.
constexpr std::size_t kChunkOffsetName = 12;
constexpr std::size_t kChunkOffsetValues = 40;      // record word 11
constexpr std::size_t kChunkOffsetDescription = 400;
constexpr std::size_t ChunkOffsetOfWord(int word) { return std::size_t(word) * 4 - 4; }  // words 4..220
static_assert(ChunkOffsetOfWord(4) == kChunkOffsetName && ChunkOffsetOfWord(11) == kChunkOffsetValues);
static_assert(ChunkOffsetOfWord(101) == kChunkOffsetDescription && ChunkOffsetOfWord(221) == kChunkSize);

// What ReadProgramChunk did, for callers and tests that want to know; callers may ignore it.
enum class ChunkReadResult {
    kRead,            // a known version, read whole and migrated
    kTruncated,       // a known version, but the data ended early: fields beyond kept their values
    kUnknownVersion,  // only magic, version and flags of the target changed
    kNoHeader,        // fewer than 12 bytes: the words that were there were read, nothing else
};

// Writes `record` as a version 0xD000 chunk (magic, version and flags copied as they are).
// Returns the bytes written (kChunkSize), or 0 when `capacity` is smaller than that.
// [any-thread] (touches only its arguments)
std::size_t WriteProgramChunk(std::uint8_t* buffer, std::size_t capacity, const ProgramRecord& record);

// Reads a chunk of any known version from the `size` bytes at `data` into `target` and migrates
// it to the current record; never reads outside those bytes. The target's `spare` word is not
// touched. [any-thread] takes the process-wide conversionLock without bound (lock order:
// instanceLock, programLock, then conversionLock).
ChunkReadResult ReadProgramChunk(ProgramRecord& target, const std::uint8_t* data, std::size_t size);

}  // namespace nevik
