// folder_node.cpp: FolderNode over a folder of the host file system.

#include "vfs/folder_node.h"

#include "vfs/vfs_platform.h"

namespace nevik {

namespace {

// True when a component of `path` is "..". Both separators count: Windows accepts either.
bool HasParentComponent(std::string_view path) {
    std::size_t start = 0;
    // `<=` makes the loop check the text after the last separator as well. For "a/..", the pass at
    // start 2 finds no separator, takes the part up to the end as "..", and returns true. For
    // "a/", the last pass checks an empty part and start becomes 3, which ends the loop.
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

FolderNode::FolderNode(std::string_view basePath) : base(basePath) {
    // The trailing '/' lets Join append the path directly. An empty base stays empty, so paths are
    // used as given.
    if (!base.empty() && base.back() != '/') base += '/';
}

bool FolderNode::Join(std::string_view path, std::string* joined) const {
    // Leading slashes are skipped, so base "d/" with "/x" gives "d/x" rather than "d//x".
    path = SkipLeadingSlashes(path);
    // The path is refused before `*joined` is written, so the output is left unchanged on failure.
    if (HasParentComponent(path)) return false;
    *joined = base;
    joined->append(path);
    return true;
}

bool FolderNode::Exists(std::string_view path) {
    std::string host;
    // `&&` stops at a refused path, so the host file system is never asked about it.
    return Join(path, &host) && platform::FileExists(host);
}

Ref<VfsFile> FolderNode::OpenFile(std::string_view path, std::int32_t openMode) {
    std::string host;
    if (!Join(path, &host)) return nullptr;
    return StdioFile::Open(host.c_str(), openMode);
}

Ref<VfsListing> FolderNode::OpenListing(std::string_view path) {
    std::string host;
    if (!Join(path, &host)) return nullptr;
    return platform::OpenFolderListing(host);
}

void FolderNode::MakeDirectory(std::string_view path) {
    std::string host;
    if (Join(path, &host)) platform::MakeFolder(host);
}

std::string FolderNode::HostPath(std::string_view path) {
    std::string host;
    // A refused path gives an empty string, the same result as the Vfs default.
    return Join(path, &host) ? host : std::string();
}

}  // namespace nevik
