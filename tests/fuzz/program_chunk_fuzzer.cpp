// Fuzz target: ReadProgramChunk over arbitrary bytes.
//
// Besides memory safety (AddressSanitizer, UBSan), checks that any record the reader accepts is a
// fixed point of write-then-read: written as a version 0xD000 chunk and read again, it comes back
// unchanged.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "program/program_chunk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nevik;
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
