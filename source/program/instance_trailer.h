// instance_trailer.h: the instance trailer, the settings of an instance that are not part of its
// program (freeze and bypass), carried behind the program in the chunk of a whole instance.
//
//   WriteInstanceTrailer   settings -> 24 bytes of trailer version 1
//   ReadInstanceTrailer    a whole chunk -> the settings of its trailer, when it has a sound one
//
// Where it rides, and why there
//   A host that saves a whole instance (a session, a project) asks for the bank chunk
//   (effGetChunk with isPreset 0); a host that saves a preset asks for the program chunk
//   (isPreset 1). The program chunk stays the plain 880-byte program of program_chunk.h; the bank
//   chunk is that same program followed by this trailer:
//
//     chunk offset  size  what
//            0      880   the current program, version 0xD000 (program_chunk.h)
//          880       24   the trailer below
//
//   A trailer rather than a new chunk version, because every reader that exists keeps working:
//   ReadProgramChunk reads a version 0xD000 chunk up to its 880th byte and ignores what follows,
//   the bank takes chunks of any size from 17 bytes on, a kept chunk load holds up to 4096 bytes,
//   and a program file carries up to 4096. So earlier versions of the plug-in load a session saved
//   by this one as they loaded their own (the program, without the settings), chunks and program
//   files written before the trailer load exactly as before (no trailer: the settings are left as
//   they are), and a program chunk, a program file or a preset never carries instance settings.
//   A new chunk version would have made every earlier version refuse new sessions.
//
// Layout (little-endian, offsets from the trailer's first byte):
//
//   offset  size  field     meaning
//        0     4  tag       kInstanceTrailerTag, the bytes "NVis"
//        4     4  version   1
//        8     4  size      bytes of the trailer from its tag on: 24 for version 1
//       12     4  check     ByteHash (base/byte_hash.h) of the bytes from offset 16 to `size`
//       16     4  freeze    0 off, 1 on
//       20     4  bypass    0 off, 1 on
//
// Versions: a later version only appends fields (raising `version` and `size`) and keeps these
// where they are; a reader takes the fields it knows and steps over the rest. A change that is
// not an append takes another tag, which readers of this version ignore.
//
// A trailer is taken whole or not at all: a wrong tag, a version 0, a size below 24 or beyond the
// chunk's end, a check that does not match or a field other than 0 or 1 leaves the settings as
// they were (for an instance just made by a host restoring a session: both off). The program in
// front of it loads either way.
//
// Thread safety: [any-thread] (touches only its arguments).

#pragma once

#include <cstddef>
#include <cstdint>

#include "program/program_chunk.h"

namespace nevik {

// The settings the trailer carries: the freeze and bypass requests (update_requests.h).
struct InstanceSettings {
    std::uint8_t freeze = 0;
    std::uint8_t bypass = 0;
};

// The trailer as read, one member per field of the layout above. It is filled field by field
// through a bounded cursor, never laid over the bytes; the asserts pin it to the layout.
//                                                     offset
struct InstanceTrailer {
    std::uint32_t tag;                                 // 0
    std::uint32_t version;                             // 4
    std::uint32_t size;                                // 8
    std::uint32_t check;                               // 12
    std::uint32_t freeze;                              // 16
    std::uint32_t bypass;                              // 20
};

constexpr std::uint32_t kInstanceTrailerTag = 0x7369564E;      // "NVis" as little-endian bytes
constexpr std::uint32_t kInstanceTrailerVersion = 1;
constexpr std::size_t kInstanceTrailerSize = 24;               // bytes of a version 1 trailer
constexpr std::size_t kInstanceTrailerCheckedFrom = 16;        // the check covers the fields from here
constexpr std::size_t kInstanceTrailerOffset = kChunkSize;     // in the chunk: behind the 880-byte program
constexpr std::size_t kInstanceChunkSize = kInstanceTrailerOffset + kInstanceTrailerSize;  // 904

static_assert(sizeof(InstanceTrailer) == kInstanceTrailerSize);
static_assert(offsetof(InstanceTrailer, tag) == 0 && offsetof(InstanceTrailer, version) == 4);
static_assert(offsetof(InstanceTrailer, size) == 8 && offsetof(InstanceTrailer, check) == 12);
static_assert(offsetof(InstanceTrailer, freeze) == kInstanceTrailerCheckedFrom);
static_assert(offsetof(InstanceTrailer, bypass) == 20);
static_assert(kInstanceChunkSize == 904);

// Writes `settings` as a version 1 trailer. Returns the bytes written (kInstanceTrailerSize), or 0
// when `capacity` is smaller than that.
std::size_t WriteInstanceTrailer(std::uint8_t* buffer, std::size_t capacity, const InstanceSettings& settings);

// What ReadInstanceTrailer found, for callers and tests that want to know.
enum class TrailerReadResult {
    kRead,     // a sound trailer: `settings` holds its fields
    kAbsent,   // no byte behind the program (or not a version 0xD000 chunk): settings untouched
    kRefused,  // bytes behind the program that are no sound trailer: settings untouched
};

// Reads the trailer of the whole chunk of `size` bytes at `data` (program first) into `settings`;
// never reads outside those bytes. Only a chunk of the current version (0xD000) has its trailer
// at kInstanceTrailerOffset; chunks of older versions were never written with one.
TrailerReadResult ReadInstanceTrailer(const std::uint8_t* data, std::size_t size, InstanceSettings& settings);

}  // namespace nevik
