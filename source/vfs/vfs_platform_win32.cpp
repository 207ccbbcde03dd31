// vfs_platform_win32.cpp: host calls for Windows (KERNEL32 files and resources, SHELL32 folders).
//
// [SECTION] Paths
// [SECTION] Files and folders
// [SECTION] Folder listing
// [SECTION] Application data
// [SECTION] Module resources

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shlobj.h>

#include <cstdint>
#include <cstring>

#include "vfs/vfs_platform.h"

namespace nevik::platform {

// =====================================================================================
// [SECTION] Paths
// =====================================================================================

namespace {

// The path is taken by value and the converted copy returned, so the caller's string is left as it
// was.
std::string ToBackslashes(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

}  // namespace

// =====================================================================================
// [SECTION] Files and folders
// =====================================================================================

bool FileExists(const std::string& path) {
    // Opened for reading and closed at once; without FILE_FLAG_BACKUP_SEMANTICS folders fail, and
    // devices ("NUL", "COM1") are not disk files.
    HANDLE file = ::CreateFileA(ToBackslashes(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // A handle that opens but is not a disk file, such as a device, counts as missing.
    const bool disk = ::GetFileType(file) == FILE_TYPE_DISK;
    ::CloseHandle(file);
    return disk;
}

std::FILE* OpenRegularFile(const std::string& path, const char* mode) {
    // What fopen does with each mode, as CreateFile access, creation and C runtime flags.
    struct ModeAccess {
        const char* mode;
        DWORD access;
        DWORD creation;
        int runtimeFlags;
    };
    // Each row pairs an fopen mode with CreateFile access and creation rules and the C runtime
    // flags of the descriptor that wraps the handle.
    static const ModeAccess kModes[] = {
        {"rb", GENERIC_READ, OPEN_EXISTING, _O_RDONLY},
        {"r+b", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, _O_RDWR},
        {"wb", GENERIC_WRITE, CREATE_ALWAYS, _O_WRONLY},
        {"w+b", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, _O_RDWR},
        {"ab", GENERIC_WRITE, OPEN_ALWAYS, _O_WRONLY | _O_APPEND},
        {"a+b", GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, _O_RDWR | _O_APPEND},
    };
    const ModeAccess* chosen = nullptr;
    for (const ModeAccess& each : kModes)
        if (mode && std::strcmp(each.mode, mode) == 0) chosen = &each;
    if (!chosen) return nullptr;
    // The share flags let other handles read and write the file while this one is open.
    HANDLE file = ::CreateFileA(ToBackslashes(path).c_str(), chosen->access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, chosen->creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    // Pipes and character devices are refused here, before anything reads from them.
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        ::CloseHandle(file);
        return nullptr;
    }
    // On success the runtime descriptor owns the handle. On failure the handle is still this
    // function's to close. _O_BINARY matches the "b" modes, so no newline translation takes place.
    const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(file), chosen->runtimeFlags | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(file);
        return nullptr;
    }
    std::FILE* stream = ::_fdopen(fd, mode);
    if (!stream) ::_close(fd);  // closes the handle with it
    return stream;
}

bool MakeFolder(const std::string& path) {
    const std::string host = ToBackslashes(path);
    // CreateDirectoryA fails when the path already exists, and the attribute check then accepts an
    // existing folder but not a file of that name.
    if (::CreateDirectoryA(host.c_str(), nullptr)) return true;
    const DWORD attributes = ::GetFileAttributesA(host.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// =====================================================================================
// [SECTION] Folder listing
// =====================================================================================

namespace {

// A pattern longer than this, counted with its trailing backslash, is refused before the '*' is
// appended.
constexpr std::size_t kSearchPathLimit = 252;  // characters before the wildcard

class Win32FolderListing final : public VfsListing {
public:
    // FindFirstFileA has already produced the first entry, so the listing is valid from
    // construction and Next moves to the second entry.
    Win32FolderListing(HANDLE search, const WIN32_FIND_DATAA& first) : handle(search) { Take(first); }
    ~Win32FolderListing() override {
        if (handle != INVALID_HANDLE_VALUE) ::FindClose(handle);
    }

    std::string_view Name() override { return name; }
    std::int32_t Kind() override { return valid ? kind : kEntryNone; }
    bool Valid() override { return valid; }
    void Next() override {
        // Once the search has ended, further calls do nothing, so the entry stays invalid.
        if (!valid) return;
        WIN32_FIND_DATAA data;
        if (::FindNextFileA(handle, &data)) {
            Take(data);
        } else {
            valid = false;
            name.clear();
        }
    }

private:
    void Take(const WIN32_FIND_DATAA& data) {
        name = data.cFileName;
        // Separators become '/' to match the paths used by the rest of the library.
        for (char& c : name)
            if (c == '\\') c = '/';
        // The directory bit is tested before the device bit, so an entry carrying both counts as a
        // directory.
        kind = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? kEntryDirectory
               : (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE)  ? kEntryOther
                                                                  : kEntryFile;
        valid = true;
    }

    HANDLE handle;
    std::string name;
    std::int32_t kind = kEntryNone;
    bool valid = false;
};

}  // namespace

Ref<VfsListing> OpenFolderListing(const std::string& folder) {
    std::string pattern = ToBackslashes(folder);
    // An empty folder becomes the pattern "\*". Entries the search returns, "." and ".." included,
    // are passed through unfiltered.
    if (pattern.empty() || pattern.back() != '\\') pattern += '\\';
    if (pattern.size() > kSearchPathLimit) return nullptr;
    pattern += '*';
    WIN32_FIND_DATAA data;
    HANDLE search = ::FindFirstFileA(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return nullptr;
    // When the holder cannot be made, the search handle is closed here because no listing owns it.
    Ref<VfsListing> listing = MakeRef<Win32FolderListing>(search, data);
    if (!listing) ::FindClose(search);
    return listing;
}

// =====================================================================================
// [SECTION] Application data
// =====================================================================================

std::string ApplicationDataFolder() {
    // SHGetFolderPathA writes into a caller buffer of MAX_PATH characters.
    char path[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
    return path;
}

// =====================================================================================
// [SECTION] Module resources
// =====================================================================================

namespace {

// Any function of this file: its address lies inside the module that carries our code.
void ModuleAnchor() {}

}  // namespace

void* OwnModule() {
    HMODULE module = nullptr;
    // The handle is looked up from ModuleAnchor's address. Because the reference count is left
    // unchanged, no FreeLibrary call is needed.
    if (!::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              reinterpret_cast<LPCSTR>(&ModuleAnchor), &module))
        return nullptr;
    return module;
}

bool LookUpResource(void* module, std::string_view name, std::string_view type, ModuleResource* found) {
    // A null module, as from a failed OwnModule, and empty names or types find nothing.
    if (!module || name.empty() || type.empty()) return false;
    // FindResourceA treats "#123" as a numeric identifier; our resources are all named.
    const std::string nameText(name);
    // The views are copied into owned strings because FindResourceA needs NUL-terminated text.
    const std::string typeText(type);
    auto* handle = static_cast<HMODULE>(module);
    HRSRC info = ::FindResourceA(handle, nameText.c_str(), typeText.c_str());
    if (!info) return false;
    // A loaded resource is neither unlocked nor freed afterwards; its memory belongs to the
    // module.
    HGLOBAL loaded = ::LoadResource(handle, info);
    if (!loaded) return false;
    const void* data = ::LockResource(loaded);
    const DWORD size = ::SizeofResource(handle, info);
    // A null pointer is accepted only for a resource of size 0, which is reported as found and
    // empty.
    if (!data && size != 0) return false;
    found->data = static_cast<const unsigned char*>(data);
    found->size = size;
    return true;
}

}  // namespace nevik::platform
