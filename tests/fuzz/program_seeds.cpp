// program_seeds: starting inputs for the chunk and program-file fuzzers.
//
//   program_chunk_fuzzer_seeds <folder>   one chunk of every known version, and an instance chunk
//                                         (version 0xD000 with its trailer, freeze and bypass on)
//   program_file_fuzzer_seeds <folder>    the same chunks, each inside a program-file header
//
// Every chunk holds our identifier, its version, a few flag bits and 1.0 in every value word, so
// the fuzzer starts from inputs that pass the version choice and run the migration steps.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/fuzz/seed_writer.h"
#include "program/instance_trailer.h"
#include "program/program_chunk.h"
#include "program/program_file.h"

namespace {

struct SeedVersion {
    std::uint32_t version;
    std::size_t size;
};

constexpr SeedVersion kSeedVersions[] = {
    {0xD000, 880}, {0xC000, 880}, {0xB000, 880}, {0xA000, 880}, {0x9000, 880}, {0x8000, 872}, {0x7000, 832},
    {0x6000, 828}, {0x5000, 820}, {0x4000, 1024}, {0x3000, 1056}, {0x2000, 544}, {0x1000, 544},
};

void PutU32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value, bool bigEndian) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + std::size_t(i)] = std::uint8_t(value >> (bigEndian ? 24 - 8 * i : 8 * i));
}

std::vector<std::uint8_t> SeedChunk(const SeedVersion& seed) {
    std::vector<std::uint8_t> chunk(seed.size, 0);
    for (std::size_t at = 12; at + 4 <= seed.size; at += 4) PutU32(chunk, at, 0x3F800000, false);  // 1.0f
    PutU32(chunk, 0, nevik::kProgramMagic, false);
    PutU32(chunk, 4, seed.version, false);
    PutU32(chunk, 8, 0x0721, false);
    return chunk;
}

[[maybe_unused]] std::vector<std::uint8_t> SeedFile(const std::vector<std::uint8_t>& chunk) {
    std::vector<std::uint8_t> file(nevik::kFxpHeaderSize, 0);
    PutU32(file, 0, nevik::kFxpChunkMagic, true);
    PutU32(file, 4, std::uint32_t(chunk.size() + nevik::kFxpHeaderBytesBeforeChunk), true);
    PutU32(file, 8, nevik::kFxpOpaqueProgram, true);
    PutU32(file, 12, nevik::kFxpFormatVersion, true);
    PutU32(file, 16, nevik::kProgramMagic, true);
    PutU32(file, 20, nevik::kFxpPluginVersion, true);
    PutU32(file, 56, std::uint32_t(chunk.size()), true);
    file.insert(file.end(), chunk.begin(), chunk.end());
    return file;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 1;
    for (const SeedVersion& seed : kSeedVersions) {
        std::vector<std::uint8_t> bytes = SeedChunk(seed);
#ifdef NEVIK_SEED_PROGRAM_FILES
        bytes = SeedFile(bytes);
#endif
        char name[32];
        std::snprintf(name, sizeof name, "/seed-%04x", unsigned(seed.version));
        if (!nevik::fuzz::WriteSeed(std::string(argv[1]) + name, bytes)) return 1;
    }
    // The instance chunk: the current version's program followed by a sound trailer.
    std::vector<std::uint8_t> instance = SeedChunk(kSeedVersions[0]);
    instance.resize(nevik::kInstanceChunkSize);
    nevik::InstanceSettings settings;
    settings.freeze = 1;
    settings.bypass = 1;
    if (nevik::WriteInstanceTrailer(instance.data() + nevik::kInstanceTrailerOffset, nevik::kInstanceTrailerSize,
                                    settings) != nevik::kInstanceTrailerSize)
        return 1;
#ifdef NEVIK_SEED_PROGRAM_FILES
    instance = SeedFile(instance);
#endif
    if (!nevik::fuzz::WriteSeed(std::string(argv[1]) + "/seed-instance", instance)) return 1;
    return 0;
}
