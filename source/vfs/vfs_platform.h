// vfs_platform.h: the host calls behind the concrete nodes (one implementation per platform:
// vfs_platform_posix.cpp, vfs_platform_win32.cpp). Internal to the vfs library.
//
// Paths are complete host paths written with '/'; the Windows side turns '/' into '\' where the
// host call needs it.

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "vfs/ref.h"
#include "vfs/resource_node.h"
#include "vfs/vfs.h"

namespace nevik::platform {

// True when `path` names an existing file that can be opened for reading (not a folder).
bool FileExists(const std::string& path);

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
