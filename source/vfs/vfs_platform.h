// vfs_platform.h: the host calls behind the concrete nodes (one implementation per platform:
// vfs_platform_posix.cpp, vfs_platform_win32.cpp). Internal to the vfs library.
//
// Paths are complete host paths written with '/'; the Windows side turns '/' into '\' where the
// host call needs it.

#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "vfs/ref.h"
#include "vfs/resource_node.h"
#include "vfs/vfs.h"

namespace nevik::platform {

// True when `path` names an existing regular file that can be opened for reading.
bool FileExists(const std::string& path);

// Opens `path` with the fopen mode `mode` ("rb", "wb", "r+b", "w+b", "ab", "a+b") when it names a
// regular file (POSIX) or a disk file (Windows), and refuses anything else without waiting on it:
// a named pipe without a writer, a device or a slow special file would block fopen, and with it
// the thread that asked (the editor's, inside the host's idle call). The file is opened without
// blocking and its type checked on the open handle, so it cannot be swapped between the check and
// the use. Null when refused or the host fails.
std::FILE* OpenRegularFile(const std::string& path, const char* mode);

// Creates one folder level; true when it exists afterwards.
bool MakeFolder(const std::string& path);

// The host's directory search over `folder` (the entries directly inside it), or null.
Ref<VfsListing> OpenFolderListing(const std::string& folder);

// The user's application-data folder without a trailing separator, or empty.
std::string ApplicationDataFolder();

// The module that contains this code (HMODULE on Windows, null elsewhere).
void* OwnModule();

// Resource `name` of type `type` in `module`, names and types compared without regard to case.
bool LookUpResource(void* module, std::string_view name, std::string_view type, ModuleResource* found);

}  // namespace nevik::platform
