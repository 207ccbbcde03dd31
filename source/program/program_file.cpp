// program_file.cpp: reading and writing ".fxp" program files.
//
// [SECTION] Header
// [SECTION] Plain bytes
// [SECTION] VfsFile

#include "program/program_file.h"

#include <cstring>

#include "base/byte_cursor.h"
#include "program/program_chunk.h"
#include "vfs/vfs_file.h"

namespace nevik {
namespace {

//-------------------------------------------------------------------------------------------------
// [SECTION] Header
//-------------------------------------------------------------------------------------------------

constexpr std::uint32_t kPluginIdentifier = kProgramMagic;  // 0x3C9B5001

// The header fields in order; a check that fails ends the reading.
ProgramFileResult ParseHeader(const std::uint8_t* header, std::size_t available, std::uint32_t& chunkSize) {
    ByteReader reader(header, available);
    std::uint32_t value;
    if (!reader.ReadU32BE(value)) return ProgramFileResult::kShortHeader;
    if (value != kFxpChunkMagic) return ProgramFileResult::kNotAChunkFile;
    if (!reader.ReadU32BE(value)) return ProgramFileResult::kShortHeader;  // byte size: ignored
    if (!reader.ReadU32BE(value)) return ProgramFileResult::kShortHeader;
    if (value != kFxpOpaqueProgram) return ProgramFileResult::kNotAnOpaqueProgram;
    if (!reader.ReadU32BE(value)) return ProgramFileResult::kShortHeader;
    if (value != kFxpFormatVersion) return ProgramFileResult::kWrongFormatVersion;
    if (!reader.ReadU32BE(value)) return ProgramFileResult::kShortHeader;
    if (value != kPluginIdentifier) return ProgramFileResult::kForeignPlugin;
    // Plug-in version, parameter count and program name are read over.
    if (!reader.Skip(4 + 4 + kProgramNameSize)) return ProgramFileResult::kShortHeader;
    if (!reader.ReadU32BE(chunkSize)) return ProgramFileResult::kShortHeader;
    if (chunkSize > kFxpChunkCapacity) return ProgramFileResult::kChunkTooLarge;
    return ProgramFileResult::kOk;
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Plain bytes
//-------------------------------------------------------------------------------------------------

// Reads the file's bytes through `readBytes(destination, n) -> bytes copied`.
template <class ReadBytes>
ProgramFileResult ReadChunkFrom(ReadBytes&& readBytes, ProgramFileChunk& chunk) {
    std::uint8_t header[kFxpHeaderSize] = {};
    const std::size_t available = readBytes(header, kFxpHeaderSize);
    std::uint32_t chunkSize = 0;
    const ProgramFileResult result = ParseHeader(header, available, chunkSize);
    if (result != ProgramFileResult::kOk) return result;
    std::memset(chunk.bytes, 0, sizeof chunk.bytes);
    readBytes(chunk.bytes, chunkSize);
    chunk.size = chunkSize;
    return ProgramFileResult::kOk;
}

}  // namespace

std::size_t EncodeProgramFile(std::uint8_t* out, std::size_t capacity, const ProgramRecord& record) {
    if (!out || capacity < kProgramFileSize) return 0;
    ByteWriter writer(out, capacity);
    writer.WriteU32BE(kFxpChunkMagic);
    writer.WriteU32BE(std::uint32_t(kChunkSize + kFxpHeaderBytesBeforeChunk));
    writer.WriteU32BE(kFxpOpaqueProgram);
    writer.WriteU32BE(kFxpFormatVersion);
    writer.WriteU32BE(kPluginIdentifier);
    writer.WriteU32BE(kFxpPluginVersion);
    writer.WriteU32BE(0);  // parameter count
    writer.WriteBytes(record.name, kProgramNameSize);
    writer.WriteU32BE(std::uint32_t(kChunkSize));
    return kFxpHeaderSize + WriteProgramChunk(out + kFxpHeaderSize, capacity - kFxpHeaderSize, record);
}

ProgramFileResult DecodeProgramFile(const std::uint8_t* data, std::size_t size, ProgramFileChunk& chunk) {
    ByteReader reader(data, size);
    return ReadChunkFrom([&](void* destination, std::size_t n) { return reader.ReadBytesUpTo(destination, n); },
                         chunk);
}

//-------------------------------------------------------------------------------------------------
// [SECTION] VfsFile
//-------------------------------------------------------------------------------------------------

ProgramFileResult WriteProgramFile(VfsFile* file, const ProgramRecord& record) {
    if (!file) return ProgramFileResult::kNoFile;
    std::uint8_t bytes[kProgramFileSize];
    EncodeProgramFile(bytes, sizeof bytes, record);
    file->fileOrder = kOrderBigEndian;
    // Single bytes: the encoding above already put every field in its byte order.
    return file->Write(bytes, 1, sizeof bytes) == sizeof bytes ? ProgramFileResult::kOk
                                                               : ProgramFileResult::kWriteFailed;
}

ProgramFileResult ReadProgramFileChunk(VfsFile* file, ProgramFileChunk& chunk) {
    if (!file) return ProgramFileResult::kNoFile;
    file->fileOrder = kOrderBigEndian;
    return ReadChunkFrom([&](void* destination, std::size_t n) { return file->Read(destination, 1, n); }, chunk);
}

ProgramFileResult ReadProgramFile(VfsFile* file, ProgramRecord& record) {
    // The 4 KiB chunk lives on the stack: the callers (the host's dispatcher and window threads,
    // the library worker) all run on ordinary stacks.
    ProgramFileChunk chunk;
    const ProgramFileResult result = ReadProgramFileChunk(file, chunk);
    if (result == ProgramFileResult::kOk) ReadProgramChunk(record, chunk.bytes, chunk.size);
    return result;
}

}  // namespace nevik
