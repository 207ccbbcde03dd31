// folder_node.h: FolderNode, a folder of the host file system (the user's programs).
//
// Every path is the base path followed by the given path (leading '/' skipped). The base is
// stored with a trailing '/' (one is appended when missing; an empty base stays empty).
//
//   Exists (path)          a file of that name exists (folders count as missing)
//   OpenFile (path, mode)  a StdioFile opened with the open-mode code, or nothing
//   OpenListing (path)     the host's directory search; "." and ".." as the host returns them
//   MakeDirectory (path)   creates one folder level (an existing folder is not an error)
//   HostPath (path)        base path followed by the path
//
// Paths with a ".." component are refused by every operation (no file, false, nothing, empty
// string): names reach this node from program and category names, and no name may lead out of
// the user's folder.
//
// Thread safety: [any-thread]; the node only reads its base path.

#pragma once

#include <string>
#include <string_view>

#include "vfs/vfs.h"

namespace nevik {

class FolderNode final : public Vfs {
public:
    explicit FolderNode(std::string_view basePath);

    const std::string& BasePath() const { return base; }

    bool Exists(std::string_view path) override;
    Ref<VfsFile> OpenFile(std::string_view path, std::int32_t openMode) override;
    Ref<VfsListing> OpenListing(std::string_view path) override;
    void MakeDirectory(std::string_view path) override;
    std::string HostPath(std::string_view path) override;

private:
    // Base path followed by `path`; false when `path` holds a ".." component.
    bool Join(std::string_view path, std::string* joined) const;

    std::string base;
};

}  // namespace nevik
