// Fuzz target: ReadProgramFile over arbitrary bytes, through a MemoryFile as the library page
// reads user files, and the plain-bytes decoder beside it; both must agree.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "program/program_file.h"
#include "vfs/vfs_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nevik;
    const Ref<MemoryFile> file = MakeRef<MemoryFile>(static_cast<const void*>(data), size);
    if (!file) return 0;
    ProgramRecord record;
    std::memset(&record, 0x5A, sizeof record);
    const ProgramFileResult viaFile = ReadProgramFile(file.get(), record);

    static ProgramFileChunk chunk;
    const ProgramFileResult viaBytes = DecodeProgramFile(data, size, chunk);
    if (viaFile != viaBytes) std::abort();
    if (viaBytes == ProgramFileResult::kOk && chunk.size > kFxpChunkCapacity) std::abort();
    return 0;
}
