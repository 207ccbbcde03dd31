// vfs.h: the node interface of the virtual file system, listings, and the mount directory.
//
// [SECTION] Paths          component helpers shared by every node kind
// [SECTION] VfsListing     one pass over the entries of a directory
// [SECTION] Vfs            a place that holds files (module resources, an archive, a host folder)
// [SECTION] VfsDirectory   the node that holds mount points and resolves paths recursively
//
// Paths are byte strings in the host's 8-bit code page. '/' separates components; leading '/'
// characters are skipped everywhere, so "/res/presets" and "res/presets" name the same place.
// A path given to a node is relative to it: the root hands "presets/Echoes" to the node mounted
// as "res".
//
// Every operation a kind leaves out keeps the base's default, which does nothing and returns
// false, a null holder or an empty string.
//
// Thread safety, by kind: VfsDirectory [not locked: mount table changed only during set-up and
// tear-down, shared_vfs.h]; ZipNode [thread-safe, its own lock]; FolderNode and ResourceNode
// [thread-safe, no mutable state]; listings and files [one thread at a time].

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vfs/ref.h"
#include "vfs/vfs_file.h"

namespace nevik {

// =====================================================================================
// [SECTION] Paths
// =====================================================================================

// `path` without its leading '/' characters.
std::string_view SkipLeadingSlashes(std::string_view path);

// Splits a path (leading '/' skipped) at its first '/': "res/presets/A" gives "res" and
// "presets/A"; a single component gives itself and an empty rest.
struct PathSplit {
    std::string_view first;
    std::string_view rest;
    bool single;  // no '/' after the first component
};
PathSplit SplitFirstComponent(std::string_view path);

// =====================================================================================
// [SECTION] VfsListing
// =====================================================================================

enum VfsEntryKind : std::int32_t {
    kEntryNone = 0,
    kEntryFile = 1,
    kEntryDirectory = 2,
    kEntryOther = 3,  // neither a regular file nor a folder (a named pipe, a device, a socket)
};

// Positioned on its first entry when created; `Valid` turns false after the last one.
// [one thread at a time]
class VfsListing : public RefObject {
public:
    virtual std::string_view Name() = 0;   // the current entry's name (valid until `Next`)
    virtual std::int32_t Kind() = 0;       // VfsEntryKind of the current entry
    virtual bool Valid() = 0;              // there is a current entry
    virtual void Next() = 0;               // advance
};

// A listing over entries collected in advance (directory entries, archive entries).
class VectorListing final : public VfsListing {
public:
    struct Entry {
        std::string name;
        std::int32_t kind;
    };
    explicit VectorListing(std::vector<Entry> collected) : entries(std::move(collected)) {}

    std::string_view Name() override { return Valid() ? std::string_view(entries[index].name) : std::string_view(); }
    std::int32_t Kind() override { return Valid() ? entries[index].kind : kEntryNone; }
    bool Valid() override { return index < entries.size(); }
    void Next() override {
        if (Valid()) ++index;
    }

private:
    std::vector<Entry> entries;
    std::size_t index = 0;
};

// =====================================================================================
// [SECTION] Vfs
// =====================================================================================

class Vfs : public RefObject {
public:
    virtual bool Exists(std::string_view path) {
        (void)path;
        return false;
    }
    // `openMode` is a VfsOpenMode code; nodes that only read accept kOpenRead alone.
    virtual Ref<VfsFile> OpenFile(std::string_view path, std::int32_t openMode) {
        (void)path, (void)openMode;
        return nullptr;
    }
    virtual Ref<VfsListing> OpenListing(std::string_view path) {
        (void)path;
        return nullptr;
    }
    virtual void MakeDirectory(std::string_view path) { (void)path; }
    virtual void Unmount(std::string_view name) { (void)name; }
    virtual void Mount(std::string_view name, const Ref<Vfs>& node) { (void)name, (void)node; }
    // The host file-system path behind `path`, or empty when there is none.
    virtual std::string HostPath(std::string_view path) {
        (void)path;
        return {};
    }
};

// =====================================================================================
// [SECTION] VfsDirectory
// =====================================================================================

// A hash table of mount entries {name, node, hash}. Names compare byte for byte (case-sensitive).
// Buckets: separate chains; counts from the prime list of byte_hash.h, grown before an insertion
// that would leave more than 2.5 entries per bucket, shrunk after a removal that leaves fewer
// than a quarter as many entries as buckets.
//
// Thread safety: not locked. The shared root's table changes only while the editor sets up or
// tears down the shared mounts (shared_vfs.h); readers run afterwards.
class VfsDirectory final : public Vfs {
public:
    ~VfsDirectory() override;

    // A single non-empty component adds an entry holding one reference to `node`; an existing
    // entry of that name is kept unchanged. Anything else does nothing.
    void Mount(std::string_view name, const Ref<Vfs>& node) override;
    // A single component removes that entry; a longer path goes to the child named first.
    void Unmount(std::string_view name) override;
    bool Exists(std::string_view path) override;
    Ref<VfsFile> OpenFile(std::string_view path, std::int32_t openMode) override;
    // An empty path lists the directory's own entries in bucket order, each as a directory.
    Ref<VfsListing> OpenListing(std::string_view path) override;
    void MakeDirectory(std::string_view path) override;
    std::string HostPath(std::string_view path) override;

    std::uint32_t EntryCount() const { return entryCount; }
    std::uint32_t BucketCount() const { return static_cast<std::uint32_t>(buckets.size()); }

private:
    struct Entry {
        std::string name;
        Ref<Vfs> node;
        std::uint32_t hash;
    };

    Vfs* Find(std::string_view name) const;
    // The child for the first component of a multi-component path, with the rest in `rest`.
    Vfs* ChildFor(std::string_view path, std::string_view* rest) const;
    void Rehash(std::uint32_t newBucketCount);

    std::vector<std::vector<Entry>> buckets;  // empty when the table has no entries
    std::uint32_t entryCount = 0;
};

}  // namespace nevik
