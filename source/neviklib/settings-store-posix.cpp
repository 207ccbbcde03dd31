// settings-store-posix.cpp: SettingsStore::Load and Save on Linux, over the settings file
// (format in settings-store.h).

#include "neviklib/settings-store.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace nevik {

std::string SettingsFilePath(const char* storeName) {
    std::string keyPath;
    if (!SettingsKeyPath(storeName, '/', keyPath)) return {};
    // XDG base directories: $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
    std::string folder;
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome != nullptr && configHome[0] == '/') {
        folder = configHome;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') return {};
        folder = std::string(home) + "/.config";
    }
    // "Software/Nevikcode/Nevikverb" -> "<config>/Nevikcode/Nevikverb.settings"
    return folder + keyPath.substr(keyPath.find('/')) + ".settings";
}

bool SettingsStore::Load(const char* storeName) {
    Clear();
    const std::string path = SettingsFilePath(storeName);
    if (path.empty()) return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    // One byte more than the limit tells a file that is too long from one that fits exactly.
    std::vector<char> text(kSettingsFileLimit + 1);
    const std::size_t size = std::fread(text.data(), 1, text.size(), file);
    std::fclose(file);
    if (size > kSettingsFileLimit) {
        ParseSettingsText(text.data(), kSettingsFileLimit, *this);  // what fits, up to the bound
        return false;
    }
    return ParseSettingsText(text.data(), size, *this);
}

namespace {

bool MakeFolderLevel(const std::string& path) {
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// Creates every missing folder above the file `path`.
bool MakeParentFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        if (!MakeFolderLevel(path.substr(0, slash))) return false;
    return true;
}

}  // namespace

bool SettingsStore::Save(const char* storeName) const {
    const std::string path = SettingsFilePath(storeName);
    if (path.empty() || !MakeParentFolders(path)) return false;
    // Settings written earlier and not in this store are kept, as the registry keeps values that
    // Save does not write: the file is read first and this store's entries replace or join them.
    SettingsStore merged;
    if (std::FILE* old = std::fopen(path.c_str(), "rb")) {
        std::vector<char> text(kSettingsFileLimit);
        const std::size_t size = std::fread(text.data(), 1, text.size(), old);
        std::fclose(old);
        ParseSettingsText(text.data(), size, merged);
    }
    ForEach([&](const char* key, const char* value) { merged.Set(key, value); });
    const std::string text = FormatSettingsText(merged);
    // Written beside the file and renamed over it, so a failed write never leaves half a file.
    const std::string temporary = path + ".new";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace nevik
