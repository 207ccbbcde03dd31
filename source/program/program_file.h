// program_file.h: the ".fxp" program file, a VST 2 program with an opaque chunk.
//
//   WriteProgramFile       record -> file (940 bytes: header and a version 0xD000 chunk)
//   ReadProgramFile        file -> record (header checked, chunk migrated)
//   ReadProgramFileChunk   file -> the chunk bytes, for callers that store it themselves
//                          (ProgramBank::LoadProgramFile)
//   EncodeProgramFile / DecodeProgramFile: the same over plain bytes
//
// Header, big-endian (the chunk that follows is the little-endian chunk of program_chunk.h):
//
//   offset  size  field               written                 read
//        0     4  chunk magic         "CcnK"                  must be "CcnK"
//        4     4  byte size           chunk size + 52         ignored (old factory files: 0)
//        8     4  format magic        "FPCh"                  must be "FPCh"
//       12     4  format version      1                       must be 1
//       16     4  plug-in identifier  0x3C9B5001              must be 0x3C9B5001
//       20     4  plug-in version     770                     ignored
//       24     4  parameter count     0                       ignored
//       28    28  program name        the record's name bytes ignored (the chunk's name counts)
//       56     4  chunk size          880                     bytes of chunk to read, at most 4096
//       60     n  chunk
//
// A chunk size above 4096 is refused: no chunk of ours comes near it, and a larger value can only
// come from a damaged or foreign file, whose first 4096 bytes would not be a meaningful chunk.

#pragma once

#include <cstddef>
#include <cstdint>

#include "program/program_record.h"

namespace nevik {

class VfsFile;

constexpr std::uint32_t kFxpChunkMagic = 0x43636E4B;      // "CcnK"
constexpr std::uint32_t kFxpOpaqueProgram = 0x46504368;   // "FPCh"
constexpr std::uint32_t kFxpFormatVersion = 1;
constexpr std::uint32_t kFxpPluginVersion = 770;          // the plug-in's vendor version
constexpr std::size_t kFxpHeaderSize = 60;
constexpr std::size_t kFxpHeaderBytesBeforeChunk = 52;    // byte size = chunk size + 52
constexpr std::size_t kFxpChunkCapacity = 4096;           // largest chunk a program file may carry
constexpr std::size_t kProgramFileSize = kFxpHeaderSize + 880;  // what WriteProgramFile writes

// Why a program file was or was not read.
enum class ProgramFileResult {
    kOk,                   // read (or written) whole
    kNoFile,               // no file given
    kShortHeader,          // the file ends inside the header
    kNotAChunkFile,        // chunk magic is not "CcnK"
    kNotAnOpaqueProgram,   // format magic is not "FPCh"
    kWrongFormatVersion,   // format version is not 1
    kForeignPlugin,        // plug-in identifier is not 0x3C9B5001
    kChunkTooLarge,        // chunk size above kFxpChunkCapacity
    kWriteFailed,          // the file took fewer bytes than written
};

// The chunk of an accepted program file. Bytes the file did not hold (it ended before the chunk
// size) are zero, and count as part of the chunk, as they always have.
struct ProgramFileChunk {
    std::uint8_t bytes[kFxpChunkCapacity];
    std::uint32_t size;  // the chunk size of the header
};

// ---- Plain bytes ---------------------------------------------------------------------------------

// Writes the 940-byte file of `record` into `out`; returns kProgramFileSize, or 0 when
// `capacity` is smaller. [any-thread]
std::size_t EncodeProgramFile(std::uint8_t* out, std::size_t capacity, const ProgramRecord& record);

// Checks the header of the `size` bytes at `data` and copies the chunk into `chunk`.
// [any-thread] (on `chunk`, the caller's)
ProgramFileResult DecodeProgramFile(const std::uint8_t* data, std::size_t size, ProgramFileChunk& chunk);

// ---- Through VfsFile ----------------------------------------------------------------------------
// The file is used from its current position; its `fileOrder` is set to big-endian (258), the
// order of the header. [one thread per file]

ProgramFileResult WriteProgramFile(VfsFile* file, const ProgramRecord& record);
ProgramFileResult ReadProgramFileChunk(VfsFile* file, ProgramFileChunk& chunk);

// Reads the file into `record` (migrating old chunk versions); on any header failure the record
// is untouched. [any-thread] takes conversionLock inside ReadProgramChunk.
ProgramFileResult ReadProgramFile(VfsFile* file, ProgramRecord& record);

}  // namespace nevik
