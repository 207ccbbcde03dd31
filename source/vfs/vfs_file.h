// vfs_file.h: VfsFile, the byte stream of the virtual file system, and its two kinds.
//
// [SECTION] Codes          byte orders, seek origins, open modes
// [SECTION] VfsFile        abstract stream with byte-order conversion of whole elements
// [SECTION] StdioFile      a buffered stream of the C runtime (host files)
// [SECTION] MemoryFile     a block of memory (resources, archive entries, chunks)
//
// Reading structured data: set `fileOrder` to the order of the data, then read element by
// element, e.g. Read(&word, 4, 1) for a 32-bit field and Read(bytes, 1, n) for byte fields.
// When `fileOrder` and `hostOrder` differ every element is byte-reversed as a whole (2, 4 and 8
// bytes swapped, any other size reversed); 1-byte elements are never touched.
//
// Thread safety: a file is used by one thread at a time. Holders (Ref<VfsFile>) may be copied
// across threads.

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "vfs/ref.h"

namespace nevik {

// =====================================================================================
// [SECTION] Codes
// =====================================================================================

enum VfsByteOrder : std::int32_t {
    kOrderHost = 257,       // little-endian, the host's own order
    kOrderBigEndian = 258,
};

enum VfsSeekOrigin : std::int32_t {
    kSeekStart = 769,
    kSeekEnd = 770,
    kSeekCurrent = 771,
};

// Open modes of a StdioFile (FolderNode::OpenFile passes them through). Other codes open nothing.
enum VfsOpenMode : std::int32_t {
    kOpenRead = 513,               // "rb"
    kOpenAppend = 514,             // "ab"
    kOpenReadWrite = 515,          // "r+b", the file must exist
    kOpenWrite = 518,              // "wb", created or truncated
    kOpenReadWriteCreate = 519,    // "w+b", created or truncated
    kOpenAppendAlt = 522,          // "ab"
    kOpenReadAppend = 523,         // "a+b"
};

// The fopen mode of an open-mode code, or null for a code that opens nothing.
const char* StdioModeOf(std::int32_t openMode);

// Byte-reverses `count` elements of `elementSize` bytes in place (1-byte elements unchanged).
void ReverseElements(void* buffer, std::size_t elementSize, std::size_t count);

// =====================================================================================
// [SECTION] VfsFile
// =====================================================================================

class VfsFile : public RefObject {
public:
    // Reads up to `count` whole elements; returns how many were read.
    virtual std::size_t Read(void* buffer, std::size_t elementSize, std::size_t count) = 0;
    // Writes up to `count` whole elements; returns how many were written.
    virtual std::size_t Write(const void* buffer, std::size_t elementSize, std::size_t count) = 0;
    // True at the end of the data, or when no stream is attached.
    virtual bool Eof() = 0;
    // Current byte position.
    virtual std::int64_t Tell() = 0;
    // Moves by `offset` from `origin` (VfsSeekOrigin). The result depends on the kind: see below.
    virtual std::int64_t Seek(std::int64_t offset, std::int32_t origin) = 0;

    bool NeedsConversion() const { return fileOrder != hostOrder; }

    std::int32_t fileOrder = kOrderHost;  // order of the data in the file
    std::int32_t hostOrder = kOrderHost;  // order the caller wants
};

// =====================================================================================
// [SECTION] StdioFile
// =====================================================================================

class StdioFile final : public VfsFile {
public:
    // Opens a host file with an open-mode code; a null holder when the code is unknown, the path
    // names no regular file (a named pipe, a device: refused at once, never waited on; see
    // platform::OpenRegularFile) or the host refuses. [any thread]
    static Ref<StdioFile> Open(const char* hostPath, std::int32_t openMode);

    explicit StdioFile(std::FILE* adopted) : stream(adopted) {}
    ~StdioFile() override;

    std::size_t Read(void* buffer, std::size_t elementSize, std::size_t count) override;
    // With differing byte orders, converts through a 4096-byte staging buffer.
    std::size_t Write(const void* buffer, std::size_t elementSize, std::size_t count) override;
    bool Eof() override;
    std::int64_t Tell() override;                                     // 0 without a stream
    std::int64_t Seek(std::int64_t offset, std::int32_t origin) override;  // fseek's result (0 = done)

private:
    std::FILE* stream;
};

// =====================================================================================
// [SECTION] MemoryFile
// =====================================================================================

class MemoryFile final : public VfsFile {
public:
    // Over a writable block the caller keeps alive.
    MemoryFile(void* block, std::size_t bytes) : data(static_cast<unsigned char*>(block)), size(bytes) {}
    // Over a read-only block the caller keeps alive (module resources, constant tables): `Write`
    // transfers nothing, so a stray write cannot touch read-only pages.
    MemoryFile(const void* block, std::size_t bytes)
        : data(static_cast<unsigned char*>(const_cast<void*>(block))), size(bytes), writable(false) {}
    // Over a block from std::malloc that the file frees (archive entries).
    static Ref<MemoryFile> AdoptMalloced(void* block, std::size_t bytes);
    ~MemoryFile() override;

    // Copies min(size - position, elementSize * count) bytes rounded down to whole elements.
    std::size_t Read(void* buffer, std::size_t elementSize, std::size_t count) override;
    // The same in the other direction; the block never grows. Nothing on a read-only block.
    std::size_t Write(const void* buffer, std::size_t elementSize, std::size_t count) override;
    bool Eof() override { return position == size; }
    std::int64_t Tell() override { return static_cast<std::int64_t>(position); }
    // Clamps the new position to [0, size] and returns it. An unknown origin leaves the position
    // where it is (and returns it).
    std::int64_t Seek(std::int64_t offset, std::int32_t origin) override;

    unsigned char* data;
    std::size_t size;
    std::size_t position = 0;
    bool ownsData = false;  // the block is freed (std::free) with the file
    bool writable = true;   // false over read-only blocks
};

}  // namespace nevik
