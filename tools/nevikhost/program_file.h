// program_file.h: the VST 2 program file (".fxp") as a host reads and writes it.
//
// Written independently of the plug-in's own reader and writer so that each checks the other.
// The host treats the chunk as opaque bytes; only the header is interpreted. All header fields
// are big-endian.
//
//   offset size field
//        0    4 chunk magic          'CcnK'
//        4    4 byte size            bytes after this field (file size - 8); 0 accepted on reading
//        8    4 format magic         'FPCh' (opaque chunk) or 'FxCk' (parameter values)
//       12    4 format version       1 (2 accepted on reading)
//       16    4 plug-in identifier   AEffect.uniqueID
//       20    4 plug-in version      AEffect.version
//       24    4 parameter count      AEffect.numParams
//       28   28 program name         NUL-padded
//   'FPCh':
//       56    4 chunk size           n
//       60    n chunk                the plug-in's effGetChunk bytes
//   'FxCk':
//       56 4*count parameter values  big-endian IEEE 754 floats
//
// Reading is bounded: a header or a chunk that runs past the end of the data is refused with a
// reason, never read partly. A byte size larger than the data is refused as well; a byte size of
// 0 is accepted because some writers leave it unset. A bank file (".fxb": 'FxBk' or 'FBCh' at
// offset 8) is refused as a bank: its programs are not one program, and which of them a host
// should take is the bank's plug-in's business.

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nevikhost {

constexpr std::uint32_t kFourCcChunkMagic = 0x43636E4B;   // 'CcnK'
constexpr std::uint32_t kFourCcOpaqueChunk = 0x46504368;  // 'FPCh'
constexpr std::uint32_t kFourCcParameters = 0x4678436B;   // 'FxCk'
constexpr std::uint32_t kFourCcBank = 0x4678426B;         // 'FxBk', a bank of parameter programs
constexpr std::uint32_t kFourCcOpaqueBank = 0x46424368;   // 'FBCh', a bank as one chunk
constexpr std::size_t kProgramFileHeaderSize = 56;        // up to and including the program name
constexpr std::size_t kProgramFileNameSize = 28;
constexpr std::uint32_t kMaxProgramChunkSize = 64u << 20;  // refuse larger chunks as damaged

struct ProgramFile {
    std::uint32_t formatMagic = kFourCcOpaqueChunk;  // 'FPCh' or 'FxCk'
    std::uint32_t formatVersion = 1;
    std::uint32_t pluginId = 0;
    std::uint32_t pluginVersion = 0;
    std::uint32_t parameterCount = 0;
    std::string name;                                 // at most 27 characters are written
    std::vector<std::uint8_t> chunk;                  // 'FPCh'
    std::vector<float> parameters;                    // 'FxCk' (parameterCount values)
};

// Serialises `file` ('FPCh' when formatMagic says so, otherwise 'FxCk' with `parameters`).
std::vector<std::uint8_t> ProgramFileBytes(const ProgramFile& file);

// Parses program file bytes. Returns false and sets `error` when the data is not a program file
// this host can use; `file` is then unspecified.
bool ParseProgramFileBytes(const std::vector<std::uint8_t>& data, ProgramFile& file, std::string& error);

// Whole-file helpers; false and a reason on failure.
bool LoadFileBytes(const std::string& path, std::vector<std::uint8_t>& data, std::string& error);
bool SaveFileBytes(const std::string& path, const std::vector<std::uint8_t>& data, std::string& error);

// True when both paths name one existing file, however spelled (links, "./", case on Windows):
// device and inode on POSIX, volume serial and file index on Windows.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace nevikhost
