// collection_folders.h: walking the factory collection's folders, for the build-time tools that
// read it (make-presets: the program sources; make-lv2-bundle: the program files it wrote).
//
// Header only, so that the tools compiled for the build machine need no library of ours.

#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace nevik {

// The whole file at `path` into `text`; false when it cannot be read.
inline bool ReadText(const std::filesystem::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

// The category folders of `folder` (`directories`), or its regular files with the `extension`
// (".preset", ".fxp"); hidden entries skipped, in byte order of the names, as the library sorts
// them (strcmp). A folder that cannot be read gives nothing.
inline std::vector<std::filesystem::path> SortedEntries(const std::filesystem::path& folder, bool directories,
                                                        const char* extension) {
    std::vector<std::filesystem::path> entries;
    std::error_code code;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder, code)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        if (directories ? entry.is_directory() : (entry.is_regular_file() && entry.path().extension() == extension))
            entries.push_back(entry.path());
    }
    std::sort(entries.begin(), entries.end(), [](const std::filesystem::path& a, const std::filesystem::path& b) {
        return a.filename().string() < b.filename().string();
    });
    return entries;
}

}  // namespace nevik
