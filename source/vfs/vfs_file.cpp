// vfs_file.cpp: the byte streams of the virtual file system.
//
// [SECTION] Codes
// [SECTION] StdioFile
// [SECTION] MemoryFile

#include "vfs/vfs_file.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "vfs/vfs_platform.h"

namespace nevik {

// =====================================================================================
// [SECTION] Codes
// =====================================================================================

const char* StdioModeOf(std::int32_t openMode) {
    // Any code outside the enum gives null, which StdioFile::Open treats as a refusal.
    switch (openMode) {
    case kOpenRead: return "rb";
    case kOpenAppend:
    // Both append codes open with the same fopen mode.
    case kOpenAppendAlt: return "ab";
    case kOpenReadWrite: return "r+b";
    case kOpenWrite: return "wb";
    case kOpenReadWriteCreate: return "w+b";
    case kOpenReadAppend: return "a+b";
    default: return nullptr;
    }
}

void ReverseElements(void* buffer, std::size_t elementSize, std::size_t count) {
    // Elements of 0 or 1 byte have no byte order to reverse.
    if (elementSize < 2) return;
    auto* bytes = static_cast<unsigned char*>(buffer);
    // For elementSize 4 and count 2, bytes 01 02 03 04 05 06 07 08 become 04 03 02 01 08 07 06 05.
    for (std::size_t i = 0; i < count; ++i, bytes += elementSize) std::reverse(bytes, bytes + elementSize);
}

namespace {

// Bytes of `count` elements, or 0 when the product does not fit (nothing is transferred then).
std::size_t ByteCount(std::size_t elementSize, std::size_t count) {
    // The division checks that elementSize * count fits in size_t without computing it; a zero
    // result means "transfer nothing" to every caller.
    if (elementSize == 0 || count > SIZE_MAX / elementSize) return 0;
    return elementSize * count;
}

}  // namespace

// =====================================================================================
// [SECTION] StdioFile
// =====================================================================================

Ref<StdioFile> StdioFile::Open(const char* hostPath, std::int32_t openMode) {
    const char* mode = StdioModeOf(openMode);
    if (!mode || !hostPath) return nullptr;
    std::FILE* stream = platform::OpenRegularFile(hostPath, mode);
    if (!stream) return nullptr;
    Ref<StdioFile> file = MakeRef<StdioFile>(stream);
    // When the holder cannot be made, no file owns the stream, so it is closed here.
    if (!file) std::fclose(stream);
    return file;
}

StdioFile::~StdioFile() {
    if (stream) std::fclose(stream);
}

std::size_t StdioFile::Read(void* buffer, std::size_t elementSize, std::size_t count) {
    // Zero-sized and overflowing requests return before fread is reached.
    if (!stream || ByteCount(elementSize, count) == 0) return 0;
    std::size_t got = std::fread(buffer, elementSize, count, stream);
    // Only the `got` complete elements are reversed, in the caller's buffer.
    if (NeedsConversion()) ReverseElements(buffer, elementSize, got);
    return got;
}

std::size_t StdioFile::Write(const void* buffer, std::size_t elementSize, std::size_t count) {
    if (!stream || ByteCount(elementSize, count) == 0) return 0;
    // Without conversion, or for 1-byte elements, the caller's bytes go straight to fwrite.
    // Otherwise they are copied first, because the source buffer is const.
    if (!NeedsConversion() || elementSize == 1) return std::fwrite(buffer, elementSize, count, stream);

    constexpr std::size_t kStagingBytes = 4096;
    const auto* source = static_cast<const unsigned char*>(buffer);
    if (elementSize > kStagingBytes) {
        // An element larger than the staging buffer would make the batch size 0; write it byte by
        // byte from its end instead.
        std::size_t written = 0;
        // The count covers whole elements only; the element whose byte failed is not counted.
        for (; written < count; ++written, source += elementSize) {
            // `i-- > 0` runs i from elementSize - 1 down to 0, so each element goes out last byte
            // first.
            for (std::size_t i = elementSize; i-- > 0;)
                if (std::fputc(source[i], stream) == EOF) return written;
        }
        return written;
    }
    unsigned char staging[kStagingBytes];
    // With 8-byte elements a batch holds 512; 1000 elements are written as 512 and then 488.
    const std::size_t perBatch = kStagingBytes / elementSize;
    std::size_t written = 0;
    while (written < count) {
        const std::size_t batch = std::min(perBatch, count - written);
        std::memcpy(staging, source + written * elementSize, batch * elementSize);
        ReverseElements(staging, elementSize, batch);
        const std::size_t done = std::fwrite(staging, elementSize, batch, stream);
        written += done;
        // After a short fwrite the loop stops, and the total counts only the elements fwrite
        // reported.
        if (done < batch) break;
    }
    return written;
}

bool StdioFile::Eof() { return !stream || std::feof(stream) != 0; }

std::int64_t StdioFile::Tell() {
    if (!stream) return 0;
    // ftell's -1 on failure is passed through unchanged.
    return std::ftell(stream);
}

std::int64_t StdioFile::Seek(std::int64_t offset, std::int32_t origin) {
    int whence;
    switch (origin) {
    case kSeekStart: whence = SEEK_SET; break;
    case kSeekCurrent: whence = SEEK_CUR; break;
    case kSeekEnd: whence = SEEK_END; break;
    default: return origin;  // unknown origins come back unchanged
    }
    // The runtime's seek takes a long (32 bits on Windows): offsets beyond it fail.
    if (!stream || offset > LONG_MAX || offset < LONG_MIN) return -1;
    // The result is fseek's status, not the new position: 0 on success and nonzero on failure.
    return std::fseek(stream, static_cast<long>(offset), whence);
}

// =====================================================================================
// [SECTION] MemoryFile
// =====================================================================================

Ref<MemoryFile> MemoryFile::AdoptMalloced(void* block, std::size_t bytes) {
    // Ownership of `block` passes to this call in every case: it is freed here on failure, or by
    // the destructor later.
    Ref<MemoryFile> file = MakeRef<MemoryFile>(block, bytes);
    if (!file) {
        std::free(block);
        return nullptr;
    }
    // Set only after success; both constructors leave it false.
    file->ownsData = true;
    return file;
}

MemoryFile::~MemoryFile() {
    if (ownsData) std::free(data);
}

std::size_t MemoryFile::Read(void* buffer, std::size_t elementSize, std::size_t count) {
    const std::size_t wanted = ByteCount(elementSize, count);
    if (wanted == 0 || position >= size) return 0;
    // With size 10, position 7, elementSize 4 and count 2, 3 bytes remain, 3 / 4 is 0, and Read
    // returns 0 with the position unmoved; at position 2 it copies 2 elements.
    const std::size_t elements = std::min(size - position, wanted) / elementSize;
    const std::size_t bytes = elements * elementSize;
    if (bytes == 0) return 0;
    std::memcpy(buffer, data + position, bytes);
    position += bytes;
    // The bytes are reversed in the caller's buffer after the copy, so the block itself stays in
    // file order.
    if (NeedsConversion()) ReverseElements(buffer, elementSize, elements);
    return elements;
}

std::size_t MemoryFile::Write(const void* buffer, std::size_t elementSize, std::size_t count) {
    const std::size_t wanted = ByteCount(elementSize, count);
    // A read-only block, a zero or overflowing request, and a position at the end all transfer
    // nothing.
    if (!writable || wanted == 0 || position >= size) return 0;
    const std::size_t elements = std::min(size - position, wanted) / elementSize;
    const std::size_t bytes = elements * elementSize;
    if (bytes == 0) return 0;
    std::memcpy(data + position, buffer, bytes);
    // The copy is reversed in place inside the block, so what it holds stays in `fileOrder`.
    if (NeedsConversion()) ReverseElements(data + position, elementSize, elements);
    position += bytes;
    return elements;
}

std::int64_t MemoryFile::Seek(std::int64_t offset, std::int32_t origin) {
    // Every base is at most `size`, so the sum only overflows for offsets near the int64 limits;
    // those clamp like any other out-of-range target.
    std::int64_t base;
    switch (origin) {
    case kSeekStart: base = 0; break;
    case kSeekCurrent: base = static_cast<std::int64_t>(position); break;
    case kSeekEnd: base = static_cast<std::int64_t>(size); break;
    default: return static_cast<std::int64_t>(position);
    }
    const auto limit = static_cast<std::int64_t>(size);
    std::int64_t target;
    // Because 0 <= base <= limit, neither `limit - base` nor `-base` can overflow. With size 100
    // and position 40, a current-relative offset of 70 clamps to 100 and an offset of -50 clamps
    // to 0.
    if (offset > limit - base) target = limit;
    else if (offset < -base) target = 0;
    else target = base + offset;
    position = static_cast<std::size_t>(target);
    return target;
}

}  // namespace nevik
