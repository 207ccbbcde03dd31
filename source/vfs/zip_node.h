// zip_node.h: ZipNode, a ZIP archive read in place through minizip's unzip.
//
// The archive is any VfsFile (usually the MemoryFile of the "presets.zip" resource); minizip
// reads it through file functions that call the file's Read, Tell and Seek. Entry names use '/';
// they match byte for byte and case-sensitively. When the archive cannot be opened the node has
// no reader and every operation fails.
//
//   Exists (path)            an entry of exactly that name exists
//   OpenFile (path, 513)     the whole entry inflated into a MemoryFile that owns its block;
//                            other modes, entries above 16 MiB and damaged entries give nothing
//   OpenListing (path)       every entry below `path` (all depths) in archive order, named
//                            relative to `path`, directories without their trailing '/'
//
// Thread safety: [any-thread]. The node has one archive reader with one current position, so a
// SpinSemaphore serialises its operations (the library worker's scan and the editor share it).
// Returned files and listings are independent of the node.

#pragma once

#include <cstdint>
#include <string_view>

#include "base/spin_semaphore.h"
#include "vfs/vfs.h"

namespace nevik {

constexpr std::uint64_t kZipEntrySizeLimit = 16u * 1024u * 1024u;  // 16 MiB

class ZipNode final : public Vfs {
public:
    explicit ZipNode(Ref<VfsFile> archiveFile);
    ~ZipNode() override;

    bool IsOpen() const { return reader != nullptr; }

    bool Exists(std::string_view path) override;
    Ref<VfsFile> OpenFile(std::string_view path, std::int32_t openMode) override;
    Ref<VfsListing> OpenListing(std::string_view path) override;

private:
    Ref<VfsFile> archive;
    void* reader = nullptr;  // unzFile
    SpinSemaphore lock;      // held for every operation on `reader`
};

}  // namespace nevik
