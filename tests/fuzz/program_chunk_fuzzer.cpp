// Fuzz target: ReadProgramChunk and ReadInstanceTrailer over arbitrary bytes.
//
// Besides memory safety (AddressSanitizer, UBSan), checks that any record the reader accepts is a
// fixed point of write-then-read: written as a version 0xD000 chunk and read again, it comes back
// unchanged. The same for the instance trailer: settings it accepts are 0 or 1 and come back
// unchanged from a trailer written with them; a trailer it refuses leaves the settings untouched.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "program/instance_trailer.h"
#include "program/program_chunk.h"

namespace {

void CheckInstanceTrailer(const std::uint8_t* data, std::size_t size) {
    using namespace nevik;
    InstanceSettings settings;
    settings.freeze = 0x5A;
    settings.bypass = 0xA5;
    const TrailerReadResult result = ReadInstanceTrailer(data, size, settings);
    if (result != TrailerReadResult::kRead) {
        if (settings.freeze != 0x5A || settings.bypass != 0xA5) std::abort();
        return;
    }
    if (settings.freeze > 1 || settings.bypass > 1) std::abort();

    std::uint8_t chunk[kInstanceChunkSize] = {};
    const std::uint32_t version = kProgramVersion;
    for (int i = 0; i < 4; ++i) chunk[4 + i] = std::uint8_t(version >> (8 * i));
    if (WriteInstanceTrailer(chunk + kInstanceTrailerOffset, kInstanceTrailerSize, settings) != kInstanceTrailerSize)
        std::abort();
    InstanceSettings again;
    if (ReadInstanceTrailer(chunk, sizeof chunk, again) != TrailerReadResult::kRead) std::abort();
    if (again.freeze != settings.freeze || again.bypass != settings.bypass) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nevik;
    CheckInstanceTrailer(data, size);

    ProgramRecord record;
    std::memset(&record, 0x5A, sizeof record);
    const ChunkReadResult result = ReadProgramChunk(record, data, size);
    if (result != ChunkReadResult::kRead && result != ChunkReadResult::kTruncated) return 0;

    std::uint8_t chunk[kChunkSize];
    if (WriteProgramChunk(chunk, sizeof chunk, record) != kChunkSize) std::abort();
    ProgramRecord again;
    std::memset(&again, 0x5A, sizeof again);
    if (ReadProgramChunk(again, chunk, sizeof chunk) != ChunkReadResult::kRead) std::abort();
    if (std::memcmp(&record, &again, sizeof record) != 0) std::abort();
    return 0;
}
