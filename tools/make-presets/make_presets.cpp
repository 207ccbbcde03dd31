// make-presets: builds the factory preset archive from the program sources.
//
//   make-presets <source folder> <output presets.zip> [<folder for the loose .fxp files>]
//
// The source folder holds one folder per category with one "<encoded name>.preset" file per
// program (resources/presets/README.md). Each program becomes "<encoded name>.fxp"; the archive
// holds the directory entry "presets/", then for every category (in byte order of the names) its
// directory entry "presets/<category>/" followed by its program files (in byte order).
//
// The tool refuses (exit code 1, reason on stderr): a source that does not parse, a file name that
// is not the encoded program name, a record the requested chunk layout cannot carry, two programs
// with the same record, and an empty collection. The archive is written with fixed time stamps so
// that the same sources give the same bytes, and every output is replaced only when its bytes
// change (the build runs the tool every time; see CMakeLists.txt). Loose files of programs that no
// longer exist are removed.
//
// [SECTION] Sources
// [SECTION] Archive
// [SECTION] Main

#include <minizip/zip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "collection_folders.h"
#include "library/file_name_encoding.h"
#include "preset_source.h"
#include "program_file_writer.h"

namespace fs = std::filesystem;

namespace {

// =====================================================================================
// [SECTION] Sources
// =====================================================================================

struct Program {
    std::string category;
    std::string fileName;  // "<encoded name>.fxp"
    nevik::PresetSource source;
    std::vector<std::uint8_t> file;
};

bool LoadProgram(const fs::path& path, const std::string& category, Program& program) {
    std::string text, error;
    if (!nevik::ReadText(path, text)) {
        std::fprintf(stderr, "%s: cannot read\n", path.string().c_str());
        return false;
    }
    if (!nevik::ParsePresetSource(text, program.source, error)) {
        std::fprintf(stderr, "%s: %s\n", path.string().c_str(), error.c_str());
        return false;
    }
    char encoded[256];
    nevik::EncodeFileName(program.source.record.name, encoded, sizeof encoded);
    if (path.stem().string() != encoded) {
        std::fprintf(stderr, "%s: the file must be named \"%s.preset\" after its program name\n",
                     path.string().c_str(), encoded);
        return false;
    }
    if (!nevik::ProgramFileForSource(program.source, program.file, error)) {
        std::fprintf(stderr, "%s: %s\n", path.string().c_str(), error.c_str());
        return false;
    }
    program.category = category;
    program.fileName = std::string(encoded) + ".fxp";
    return true;
}

bool SameRecord(const nevik::ProgramRecord& a, const nevik::ProgramRecord& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Replaces `path` by `temporary` when their bytes differ; removes `temporary` otherwise.
bool ReplaceIfChanged(const fs::path& temporary, const fs::path& path) {
    std::string fresh, old;
    std::error_code code;
    if (nevik::ReadText(path, old) && nevik::ReadText(temporary, fresh) && old == fresh) {
        fs::remove(temporary, code);
        return true;
    }
    fs::rename(temporary, path, code);
    if (code) fs::remove(temporary, code);
    return !code;
}

// =====================================================================================
// [SECTION] Archive
// =====================================================================================

bool AddEntry(zipFile zip, const std::string& name, const std::vector<std::uint8_t>* data) {
    zip_fileinfo info{};
    info.tmz_date.tm_year = 2026;  // fixed time stamp: reproducible archives
    info.tmz_date.tm_mon = 0;
    info.tmz_date.tm_mday = 1;
    const bool directory = data == nullptr;
    info.external_fa = directory ? 0x10u : 0u;  // MS-DOS directory attribute
    if (zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, directory ? 0 : Z_DEFLATED,
                            directory ? 0 : Z_BEST_COMPRESSION) != ZIP_OK)
        return false;
    bool ok = true;
    if (data && !data->empty())
        ok = zipWriteInFileInZip(zip, data->data(), static_cast<unsigned>(data->size())) == ZIP_OK;
    return zipCloseFileInZip(zip) == ZIP_OK && ok;
}

bool WriteArchive(const fs::path& output, const std::vector<Program>& programs) {
    const fs::path temporary = output.string() + ".partial";
    zipFile zip = zipOpen(temporary.string().c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    bool ok = AddEntry(zip, "presets/", nullptr);
    std::string category;
    for (const Program& program : programs) {
        if (program.category != category) {
            category = program.category;
            ok = ok && AddEntry(zip, "presets/" + category + "/", nullptr);
        }
        ok = ok && AddEntry(zip, "presets/" + category + "/" + program.fileName, &program.file);
    }
    ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    if (!ok) {
        std::error_code code;
        fs::remove(temporary, code);
        return false;
    }
    return ReplaceIfChanged(temporary, output);
}

bool WriteLooseFiles(const fs::path& folder, const std::vector<Program>& programs) {
    std::vector<fs::path> written;
    for (const Program& program : programs) {
        const fs::path dir = folder / program.category;
        std::error_code code;
        fs::create_directories(dir, code);
        const fs::path path = dir / program.fileName;
        const fs::path temporary = path.string() + ".partial";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(program.file.data()),
                      static_cast<std::streamsize>(program.file.size()));
            if (!out) return false;
        }
        if (!ReplaceIfChanged(temporary, path)) return false;
        written.push_back(path);
    }
    std::error_code code;
    std::vector<fs::path> stale;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder, code))
        if (entry.is_regular_file() && std::find(written.begin(), written.end(), entry.path()) == written.end())
            stale.push_back(entry.path());
    for (const fs::path& path : stale) fs::remove(path, code);
    return true;
}

}  // namespace

// =====================================================================================
// [SECTION] Main
// =====================================================================================

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: make-presets <source folder> <output presets.zip> [<fxp folder>]\n");
        return 2;
    }
    const fs::path sourceRoot = argv[1];
    std::error_code code;
    if (!fs::is_directory(sourceRoot, code)) {
        std::fprintf(stderr, "%s: not a folder\n", argv[1]);
        return 1;
    }
    std::vector<Program> programs;
    for (const fs::path& categoryPath : nevik::SortedEntries(sourceRoot, true, ".preset")) {
        const std::string category = categoryPath.filename().string();
        for (const fs::path& path : nevik::SortedEntries(categoryPath, false, ".preset")) {
            Program program;
            if (!LoadProgram(path, category, program)) return 1;
            for (const Program& other : programs) {
                if (SameRecord(other.source.record, program.source.record)) {
                    std::fprintf(stderr, "%s: the same program as %s/%s\n", path.string().c_str(),
                                 other.category.c_str(), other.fileName.c_str());
                    return 1;
                }
            }
            programs.push_back(std::move(program));
        }
    }
    if (programs.empty()) {
        std::fprintf(stderr, "%s: no programs\n", argv[1]);
        return 1;
    }
    if (!WriteArchive(argv[2], programs)) {
        std::fprintf(stderr, "%s: cannot write the archive\n", argv[2]);
        return 1;
    }
    if (argc == 4 && !WriteLooseFiles(argv[3], programs)) {
        std::fprintf(stderr, "%s: cannot write the program files\n", argv[3]);
        return 1;
    }
    return 0;
}
