// vfs_platform_posix.cpp: host calls for Linux (and other POSIX hosts).
//
// [SECTION] Files and folders
// [SECTION] Folder listing
// [SECTION] Application data
// [SECTION] Module resources

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vfs/resource_table.h"
#include "vfs/vfs_platform.h"

namespace nevik {

// Modules without a generated resource table find nothing.
[[gnu::weak]] const ResourceTable& ModuleResourceTable() {
    static const ResourceTable empty{nullptr, 0};
    return empty;
}

namespace platform {

// =====================================================================================
// [SECTION] Files and folders
// =====================================================================================

namespace {

// open(2) flags of an fopen mode (binary modes, as StdioModeOf gives them), or -1.
int OpenFlagsOf(const char* mode) {
    struct ModeFlags {
        const char* mode;
        int flags;
    };
    static constexpr ModeFlags kModes[] = {
        {"rb", O_RDONLY},
        {"r+b", O_RDWR},
        {"wb", O_WRONLY | O_CREAT | O_TRUNC},
        {"w+b", O_RDWR | O_CREAT | O_TRUNC},
        {"ab", O_WRONLY | O_CREAT | O_APPEND},
        {"a+b", O_RDWR | O_CREAT | O_APPEND},
    };
    for (const ModeFlags& each : kModes)
        if (std::strcmp(each.mode, mode) == 0) return each.flags;
    return -1;
}

}  // namespace

std::FILE* OpenRegularFile(const std::string& path, const char* mode) {
    const int flags = mode ? OpenFlagsOf(mode) : -1;
    if (flags < 0) return nullptr;
    // O_NONBLOCK: a FIFO opened for reading returns at once instead of waiting for a writer (and
    // for writing fails at once without a reader); the type is then checked on the descriptor.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);  // a regular file reads as before
    std::FILE* stream = ::fdopen(fd, mode);
    if (!stream) ::close(fd);
    return stream;
}

bool FileExists(const std::string& path) {
    // Asked like the Windows side: can it be opened for reading?
    std::FILE* probe = OpenRegularFile(path, "rb");
    if (!probe) return false;
    std::fclose(probe);
    return true;
}

bool MakeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    struct stat info {};
    return errno == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// =====================================================================================
// [SECTION] Folder listing
// =====================================================================================

namespace {

class PosixFolderListing final : public VfsListing {
public:
    PosixFolderListing(DIR* opened, std::string folderPath) : dir(opened), folder(std::move(folderPath)) { Next(); }
    ~PosixFolderListing() override { ::closedir(dir); }

    std::string_view Name() override { return name; }
    std::int32_t Kind() override { return valid ? kind : kEntryNone; }
    bool Valid() override { return valid; }
    void Next() override {
        if (!dir) return;
        const dirent* entry = ::readdir(dir);
        valid = entry != nullptr;
        if (!valid) {
            name.clear();
            return;
        }
        name = entry->d_name;
        kind = KindOf(entry->d_type);
    }

private:
    // Regular files and folders as such; links and entries of file systems that do not say are
    // asked with stat (which follows links and never blocks); anything else is neither.
    std::int32_t KindOf(unsigned char type) const {
        if (type == DT_REG) return kEntryFile;
        if (type == DT_DIR) return kEntryDirectory;
        if (type != DT_UNKNOWN && type != DT_LNK) return kEntryOther;
        struct stat info {};
        if (::stat((folder + name).c_str(), &info) != 0) return kEntryOther;
        return S_ISDIR(info.st_mode) ? kEntryDirectory : S_ISREG(info.st_mode) ? kEntryFile : kEntryOther;
    }

    DIR* dir;
    std::string folder;  // with a trailing '/'
    std::string name;
    std::int32_t kind = kEntryNone;
    bool valid = false;
};

}  // namespace

Ref<VfsListing> OpenFolderListing(const std::string& folder) {
    std::string path = folder.empty() ? std::string("./") : folder;
    if (path.back() != '/') path += '/';
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return nullptr;
    Ref<VfsListing> listing = MakeRef<PosixFolderListing>(dir, std::move(path));
    // MakeRef only fails when memory runs out; the listing would have closed `dir` otherwise.
    if (!listing) ::closedir(dir);
    return listing;
}

// =====================================================================================
// [SECTION] Application data
// =====================================================================================

std::string ApplicationDataFolder() {
    // XDG base directories: $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/') return dataHome;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/share";
    return {};
}

// =====================================================================================
// [SECTION] Module resources
// =====================================================================================

void* OwnModule() { return nullptr; }

namespace {

// Resource names and types compare like Windows compares them: ASCII letters without case.
bool EqualsIgnoringCase(std::string_view a, const char* upper) {
    std::size_t i = 0;
    for (; i < a.size(); ++i) {
        if (upper[i] == '\0') return false;
        char c = a[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != upper[i]) return false;
    }
    return upper[i] == '\0';
}

}  // namespace

bool LookUpResource(void* module, std::string_view name, std::string_view type, ModuleResource* found) {
    (void)module;
    const ResourceTable& table = ModuleResourceTable();
    for (std::size_t i = 0; i < table.count; ++i) {
        const ResourceTableEntry& entry = table.entries[i];
        if (EqualsIgnoringCase(type, entry.type) && EqualsIgnoringCase(name, entry.name)) {
            found->data = entry.data;
            found->size = entry.size;
            return true;
        }
    }
    return false;
}

}  // namespace platform
}  // namespace nevik
