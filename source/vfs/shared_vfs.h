// shared_vfs.h: sharedVfs, the process-wide file system the editor assembles.
//
//   /res    ZipNode over the module resource "presets.zip"   factory programs in /res/presets
//   /user   FolderNode over the user folder                   user programs in /user/programs
//
// The user folder is the application-data folder followed by "/Nevikverb": on Windows
// SHGetFolderPathA(CSIDL_APPDATA); on Linux $XDG_DATA_HOME (when set to an absolute path) or
// ~/.local/share. Without such a folder the base is "/Nevikverb" alone. The mount does not
// create the folder.
//
// Lifecycle (called by the editor): SetUpSharedVfs when the first editor of the process opens,
// before the library worker is given its roots; TearDownSharedVfs when the last instance goes,
// after the worker has been stopped and joined. Instances created later reuse the root.

#pragma once

#include <string>

#include "vfs/vfs.h"

namespace nevik {

inline constexpr const char kFactoryLibraryRoot[] = "/res/presets";
inline constexpr const char kUserLibraryRoot[] = "/user/programs";
inline constexpr const char kPresetArchiveResource[] = "presets.zip";
inline constexpr const char kUserFolderName[] = "/Nevikverb";

// The application-data folder followed by "/Nevikverb" (or "/Nevikverb" alone). [any thread]
std::string UserFolderPath();

// Builds a new root, mounts "res" and "user" and makes it sharedVfs, dropping any previous root.
// A missing or corrupt "presets.zip" leaves "res" mounted without an archive.
// [window-thread] Takes the shared-root lock briefly; the library worker must not be scanning.
void SetUpSharedVfs();

// Drops sharedVfs; nodes and the archive go with their last references.
// [window-thread] Takes the shared-root lock briefly; the library worker must be stopped.
void TearDownSharedVfs();

// The current root, or a null holder before set-up and after tear-down. [any-thread]
Ref<VfsDirectory> SharedVfs();

}  // namespace nevik
