// zip_node.cpp: ZipNode, a ZIP archive read in place through minizip.
//
// [SECTION] File functions     minizip's view of the archive's VfsFile
// [SECTION] Node               open and close the reader
// [SECTION] Exists and files   locate and inflate one entry
// [SECTION] Listing            entries below a folder in archive order

#include "vfs/zip_node.h"

#include <unzip.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace nevik {

// =====================================================================================
// [SECTION] File functions
// =====================================================================================

namespace {

VfsFile* FileOf(voidpf opaque) { return static_cast<VfsFile*>(opaque); }

// Open and close do nothing: the node holds the file for the reader's whole life.
voidpf ZCALLBACK ArchiveOpen(voidpf opaque, const void* /*filename*/, int /*mode*/) { return opaque; }
int ZCALLBACK ArchiveClose(voidpf /*opaque*/, voidpf /*stream*/) { return 0; }
int ZCALLBACK ArchiveError(voidpf /*opaque*/, voidpf /*stream*/) { return 0; }

uLong ZCALLBACK ArchiveRead(voidpf opaque, voidpf /*stream*/, void* buffer, uLong size) {
    return static_cast<uLong>(FileOf(opaque)->Read(buffer, 1, size));
}

uLong ZCALLBACK ArchiveWrite(voidpf opaque, voidpf /*stream*/, const void* buffer, uLong size) {
    return static_cast<uLong>(FileOf(opaque)->Write(buffer, 1, size));
}

ZPOS64_T ZCALLBACK ArchiveTell(voidpf opaque, voidpf /*stream*/) {
    const std::int64_t position = FileOf(opaque)->Tell();
    return position < 0 ? static_cast<ZPOS64_T>(-1) : static_cast<ZPOS64_T>(position);
}

// minizip expects 0 when the position was reached. The two file kinds report seeks differently
// (fseek's result, or the clamped position), so the position is checked through Tell.
long ZCALLBACK ArchiveSeek(voidpf opaque, voidpf /*stream*/, ZPOS64_T offset, int origin) {
    VfsFile* file = FileOf(opaque);
    constexpr auto kLimit = static_cast<ZPOS64_T>(INT64_MAX / 2);
    if (offset > kLimit) return -1;
    std::int64_t base;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = file->Tell(); break;
    case ZLIB_FILEFUNC_SEEK_END:
        file->Seek(0, kSeekEnd);
        base = file->Tell();
        break;
    default: return -1;
    }
    if (base < 0) return -1;
    const std::int64_t target = base + static_cast<std::int64_t>(offset);
    file->Seek(target, kSeekStart);
    return file->Tell() == target ? 0 : -1;
}

}  // namespace

// =====================================================================================
// [SECTION] Node
// =====================================================================================

ZipNode::ZipNode(Ref<VfsFile> archiveFile) : archive(std::move(archiveFile)) {
    if (!archive) return;
    zlib_filefunc64_def functions{};
    functions.zopen64_file = ArchiveOpen;
    functions.zread_file = ArchiveRead;
    functions.zwrite_file = ArchiveWrite;
    functions.ztell64_file = ArchiveTell;
    functions.zseek64_file = ArchiveSeek;
    functions.zclose_file = ArchiveClose;
    functions.zerror_file = ArchiveError;
    functions.opaque = archive.get();
    reader = unzOpen2_64("archive", &functions);
}

ZipNode::~ZipNode() {
    if (reader) unzClose(static_cast<unzFile>(reader));
}

// =====================================================================================
// [SECTION] Exists and files
// =====================================================================================

namespace {

constexpr int kCaseSensitive = 1;

// Inflates the current entry into a block of its own; null when the entry is refused or damaged.
Ref<VfsFile> InflateCurrentEntry(unzFile reader) {
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(reader, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return nullptr;
    if (info.uncompressed_size > kZipEntrySizeLimit) return nullptr;
    const auto size = static_cast<std::size_t>(info.uncompressed_size);

    auto* block = static_cast<unsigned char*>(std::malloc(size ? size : 1));
    if (!block) return nullptr;
    if (unzOpenCurrentFile(reader) != UNZ_OK) {
        std::free(block);
        return nullptr;
    }
    std::size_t got = 0;
    while (got < size) {
        const int n = unzReadCurrentFile(reader, block + got, static_cast<unsigned>(size - got));
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    // Closing checks the CRC once the whole entry was read: a damaged entry is refused rather
    // than handed on with wrong bytes.
    const int closed = unzCloseCurrentFile(reader);
    if (got != size || closed != UNZ_OK) {
        std::free(block);
        return nullptr;
    }
    return MemoryFile::AdoptMalloced(block, size);
}

}  // namespace

bool ZipNode::Exists(std::string_view path) {
    path = SkipLeadingSlashes(path);
    if (!reader || path.empty()) return false;
    const std::string name(path);
    SpinGuard guard(lock, kUnboundedAttempts);
    return unzLocateFile(static_cast<unzFile>(reader), name.c_str(), kCaseSensitive) == UNZ_OK;
}

Ref<VfsFile> ZipNode::OpenFile(std::string_view path, std::int32_t openMode) {
    path = SkipLeadingSlashes(path);
    if (!reader || openMode != kOpenRead || path.empty()) return nullptr;
    const std::string name(path);
    SpinGuard guard(lock, kUnboundedAttempts);
    auto* zip = static_cast<unzFile>(reader);
    if (unzLocateFile(zip, name.c_str(), kCaseSensitive) != UNZ_OK) return nullptr;
    return InflateCurrentEntry(zip);
}

// =====================================================================================
// [SECTION] Listing
// =====================================================================================
//
// The listing is collected under the lock when it is opened, so it stays valid while other
// threads use the node. It holds every entry whose name lies below `path` (the entry name begins
// with `path` and '/'), in archive order and at every depth, named by the rest of the entry name
// with a directory's trailing '/' removed. The folder's own entry ("presets/") is not listed.
//
// Matching needs the '/' after `path`, so "presets/Echo" does not take in "presets/Echoes/..."
// entries; and the entries need not follow a directory entry of `path` (archives written without
// directory entries list the same way).

Ref<VfsListing> ZipNode::OpenListing(std::string_view path) {
    path = SkipLeadingSlashes(path);
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    if (!reader) return nullptr;
    std::string prefix(path);
    if (!prefix.empty()) prefix += '/';

    std::vector<VectorListing::Entry> entries;
    {
        SpinGuard guard(lock, kUnboundedAttempts);
        auto* zip = static_cast<unzFile>(reader);
        std::string name;
        for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
            unz_file_info64 info{};
            if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) break;
            name.assign(info.size_filename + 1, '\0');
            if (unzGetCurrentFileInfo64(zip, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0, nullptr,
                                        0) != UNZ_OK)
                break;
            name.resize(name.find('\0'));  // stored names may hold a NUL; they end there
            if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
            std::string relative = name.substr(prefix.size());
            std::int32_t kind = kEntryFile;
            if (relative.back() == '/') {
                kind = kEntryDirectory;
                while (!relative.empty() && relative.back() == '/') relative.pop_back();
                if (relative.empty()) continue;
            }
            entries.push_back({std::move(relative), kind});
        }
    }
    return MakeRef<VectorListing>(std::move(entries));
}

}  // namespace nevik
