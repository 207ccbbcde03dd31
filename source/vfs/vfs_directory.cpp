// vfs_directory.cpp: path helpers and the mount directory.
//
// [SECTION] Paths
// [SECTION] Hash table
// [SECTION] Mount and unmount
// [SECTION] Resolution

#include <utility>

#include "base/byte_hash.h"
#include "vfs/vfs.h"

namespace nevik {

// =====================================================================================
// [SECTION] Paths
// =====================================================================================

std::string_view SkipLeadingSlashes(std::string_view path) {
    // A path that is empty or only slashes gives an empty view, which callers read as the
    // directory itself; "//res/a" becomes "res/a".
    const std::size_t first = path.find_first_not_of('/');
    return first == std::string_view::npos ? std::string_view() : path.substr(first);
}

// Leading slashes are dropped first. "res/a/b" gives first "res", rest "a/b", single false; "res"
// gives single true; "res/" gives first "res", empty rest, single false; "" gives an empty first
// with single true.
PathSplit SplitFirstComponent(std::string_view path) {
    path = SkipLeadingSlashes(path);
    const std::size_t slash = path.find('/');
    if (slash == std::string_view::npos) return {path, {}, true};
    // Only the first slash splits; further slashes stay in `rest`, and the next level's call
    // strips any that lead it.
    return {path.substr(0, slash), path.substr(slash + 1), false};
}

// =====================================================================================
// [SECTION] Hash table
// =====================================================================================

VfsDirectory::~VfsDirectory() = default;

Vfs* VfsDirectory::Find(std::string_view name) const {
    // With no mounts, or after the last unmount, there are no buckets, and the modulo below would
    // divide by zero.
    if (buckets.empty()) return nullptr;
    // Each entry keeps its hash, so most non-matching entries are rejected without comparing
    // strings.
    const std::uint32_t hash = ByteHash(name);
    for (const Entry& entry : buckets[hash % buckets.size()])
        if (entry.hash == hash && entry.name == name) return entry.node.get();
    return nullptr;
}

void VfsDirectory::Rehash(std::uint32_t newBucketCount) {
    // Entries are moved, not copied, and the stored hash places them again without hashing names
    // anew.
    std::vector<std::vector<Entry>> old = std::move(buckets);
    buckets.clear();
    // A count of 0 leaves the table bucketless, the empty state that Find and Unmount test for.
    if (newBucketCount == 0) return;
    buckets.resize(newBucketCount);
    for (std::vector<Entry>& chain : old)
        for (Entry& entry : chain) buckets[entry.hash % newBucketCount].push_back(std::move(entry));
}

// =====================================================================================
// [SECTION] Mount and unmount
// =====================================================================================

void VfsDirectory::Mount(std::string_view name, const Ref<Vfs>& node) {
    const PathSplit split = SplitFirstComponent(name);
    // Only a direct child can be mounted here, so "a/b" is refused; "/res" is accepted and mounted
    // as "res". Empty names and null nodes are ignored.
    if (!split.single || split.first.empty() || !node) return;
    if (Find(split.first)) return;  // the first node mounted under a name stays

    // The bucket count is worked out in 64 bits, so doubling a large entryCount cannot wrap; with
    // 5 entries it asks for at least 12 buckets.
    if (NeedsGrowBeforeInsert(entryCount, buckets.size()))
        Rehash(BucketCountAtLeast(2u * static_cast<std::uint64_t>(entryCount) + 2u));
    const std::uint32_t hash = ByteHash(split.first);
    // The name is copied into an owned string because the view may point into the caller's buffer.
    buckets[hash % buckets.size()].push_back(Entry{std::string(split.first), node, hash});
    ++entryCount;
}

void VfsDirectory::Unmount(std::string_view name) {
    const PathSplit split = SplitFirstComponent(name);
    if (split.first.empty()) return;
    if (!split.single) {
        // A nested name such as "res/sub" is passed on to the child mounted as "res", so deeper
        // mounts are removed through this directory.
        if (Vfs* child = Find(split.first)) child->Unmount(split.rest);
        return;
    }
    if (buckets.empty()) return;
    const std::uint32_t hash = ByteHash(split.first);
    std::vector<Entry>& chain = buckets[hash % buckets.size()];
    for (auto it = chain.begin(); it != chain.end(); ++it) {
        if (it->hash != hash || it->name != split.first) continue;
        // Take the node out before erasing so that its release runs on a consistent table.
        Ref<Vfs> dropped = std::move(it->node);
        chain.erase(it);
        --entryCount;
        // Removing the last entry drops every bucket; otherwise the table may shrink to about half
        // the remaining entry count.
        if (entryCount == 0) Rehash(0);
        else if (NeedsShrinkAfterRemove(entryCount, buckets.size())) Rehash(BucketCountAtLeast(entryCount / 2u));
        // Mount refuses duplicate names, so this match is the only one; the loop must stop here
        // anyway, because erase has invalidated `it`.
        return;
    }
}

// =====================================================================================
// [SECTION] Resolution
// =====================================================================================

Vfs* VfsDirectory::ChildFor(std::string_view path, std::string_view* rest) const {
    const PathSplit split = SplitFirstComponent(path);
    // A single component, the empty path included, selects no child, so these operations never act
    // on a mount itself. `rest` is written even when Find then finds nothing.
    if (split.single) return nullptr;
    *rest = split.rest;
    return Find(split.first);
}

bool VfsDirectory::Exists(std::string_view path) {
    const PathSplit split = SplitFirstComponent(path);
    if (split.first.empty()) return false;
    Vfs* child = Find(split.first);
    if (!child) return false;
    // Only Exists answers for a bare mount name: any mounted name counts as existing.
    return split.single ? true : child->Exists(split.rest);
}

Ref<VfsFile> VfsDirectory::OpenFile(std::string_view path, std::int32_t openMode) {
    std::string_view rest;
    Vfs* child = ChildFor(path, &rest);
    return child ? child->OpenFile(rest, openMode) : nullptr;
}

Ref<VfsListing> VfsDirectory::OpenListing(std::string_view path) {
    // The directory's own listing reports every mount as a directory, whatever its node is, in
    // bucket order, which can change after a rehash.
    if (SkipLeadingSlashes(path).empty()) {
        std::vector<VectorListing::Entry> entries;
        entries.reserve(entryCount);
        for (const std::vector<Entry>& chain : buckets)
            for (const Entry& entry : chain) entries.push_back({entry.name, kEntryDirectory});
        return MakeRef<VectorListing>(std::move(entries));
    }
    // Like the other operations, a single component yields nothing; "res/" lists the node's top.
    std::string_view rest;
    Vfs* child = ChildFor(path, &rest);
    return child ? child->OpenListing(rest) : nullptr;
}

void VfsDirectory::MakeDirectory(std::string_view path) {
    std::string_view rest;
    // When no mount matches, nothing is created and nothing is reported.
    if (Vfs* child = ChildFor(path, &rest)) child->MakeDirectory(rest);
}

std::string VfsDirectory::HostPath(std::string_view path) {
    std::string_view rest;
    Vfs* child = ChildFor(path, &rest);
    // An unmatched path gives an empty host path.
    return child ? child->HostPath(rest) : std::string();
}

}  // namespace nevik
