// collection_programs.cpp: reads the factory program files of this build (see the header).

#include "collection_programs.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "program/program_bank.h"
#include "program/program_chunk.h"
#include "program/program_file.h"
#include "program/program_ranges.h"

namespace nevik::bench {
namespace {

namespace fs = std::filesystem;

// The file at `path` as the bank would store it in a slot; false when it is not a program file.
bool ReadProgram(const fs::path& path, ProgramRecord& record) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ProgramFileChunk chunk;
    if (bytes.empty() || DecodeProgramFile(bytes.data(), bytes.size(), chunk) != ProgramFileResult::kOk) {
        std::fprintf(stderr, "collection: %s is not a program file, left out\n", path.c_str());
        return false;
    }
    record = BlankProgram();
    ReadProgramChunk(record, chunk.bytes, chunk.size);
    MakeProgramPlayable(record);
    return true;
}

// The record's name, up to its NUL or the end of the field.
std::string NameOf(const ProgramRecord& record) {
    const char* end = std::find(record.name, record.name + kProgramNameSize, '\0');
    return std::string(record.name, end);
}

// Entries of `folder` that are directories (files: false) or ".fxp" files, in byte order: the
// library's order of categories and of programs within one.
std::vector<fs::path> SortedEntries(const fs::path& folder, bool files) {
    std::vector<fs::path> entries;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (files ? entry.path().extension() == ".fxp" : entry.is_directory()) entries.push_back(entry.path());
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

}  // namespace

std::vector<NamedProgram> CollectionPrograms() {
    std::vector<NamedProgram> programs;
    const fs::path root(NEVIK_BENCH_PRESETS_FOLDER);
    if (!fs::is_directory(root)) {
        std::fprintf(stderr, "collection: no factory folder at %s (build nevik_presets)\n", root.c_str());
        return programs;
    }
    for (const fs::path& category : SortedEntries(root, false)) {
        for (const fs::path& file : SortedEntries(category, true)) {
            NamedProgram program;
            if (!ReadProgram(file, program.record)) continue;
            program.name = std::string(kCollectionPrefix) + category.filename().string() + "/" + NameOf(program.record);
            programs.push_back(std::move(program));
        }
    }
    return programs;
}

bool DefaultProgram(NamedProgram& program) {
    program.name = kDefaultProgramName;
    return ReadProgram(fs::path(NEVIK_BENCH_DEFAULT_PROGRAM), program.record);
}

}  // namespace nevik::bench
