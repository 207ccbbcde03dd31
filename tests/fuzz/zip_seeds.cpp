// Writes the starting inputs of zip_node_fuzzer: small archives from the test archive writer,
// stored and deflated, with directories and nested entries.
//
// Usage: zip_node_fuzzer_seeds <folder>

#include <cstdio>
#include <string>
#include <vector>

#include "support/fuzz/seed_writer.h"
#include "support/vfs/zip_builder.h"

using nevik::fuzz::WriteSeed;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    using nevik::test::ZipBuilder;
    const std::string folder = argv[1];
    const std::vector<std::vector<unsigned char>> seeds = {
        ZipBuilder()
            .Directory("presets/")
            .Directory("presets/Dynamics/")
            .File("presets/Dynamics/Car Stereo.fxp", std::string(940, 'c'), true)
            .Directory("presets/Echoes/")
            .File("presets/Echoes/Heavenly Echo 1&#47;2.fxp", "stored program bytes")
            .Build(),
        ZipBuilder().File("a", "a").Build(),
        ZipBuilder().File("deflated.bin", std::string(5000, 'z'), true).File("empty", "").Build(),
    };
    for (std::size_t i = 0; i < seeds.size(); ++i)
        if (!WriteSeed(folder + "/seed-" + std::to_string(i) + ".zip", seeds[i])) return 1;
    return 0;
}
