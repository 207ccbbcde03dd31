// Byte streams: MemoryFile transfers and seeks, byte-order conversion, StdioFile open modes.

#include <gtest/gtest.h>

#include <cstring>

#include "vfs/vfs_file.h"
#include "support/vfs/vfs_test_support.h"

namespace nevik {
namespace {

// Only two whole 4-byte elements fit in 10 bytes, so Read returns 2 and leaves position at 8.
// Seeking -20 from 8 stops at 0, and Seek returns the new position.
TEST(MemoryFile, ReadTransfersWholeElementsAndSeekClampsAtZero) {
    unsigned char block[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    Ref<MemoryFile> file = MakeRef<MemoryFile>(static_cast<void*>(block), sizeof block);
    std::uint32_t words[3] = {};
    EXPECT_EQ(file->Read(words, 4, 3), 2u);
    EXPECT_EQ(file->position, 8u);
    EXPECT_EQ(file->Seek(-20, kSeekCurrent), 0);
    EXPECT_EQ(file->position, 0u);
    EXPECT_FALSE(file->Eof());
}

TEST(MemoryFile, SeekClampsEveryOriginToTheBlock) {
    struct Case {
        std::int32_t origin;
        std::int64_t offset;
        std::int64_t expected;
    };
    // Each case starts at position 3. Results are clamped to 0..10, so 3 + 3 gives 6 and end - 2
    // gives 8. The INT64 extremes must clamp without overflowing. An unknown origin leaves 3 in
    // place.
    const Case cases[] = {
        {kSeekStart, 4, 4},    {kSeekStart, 11, 10},  {kSeekStart, -1, 0},     {kSeekCurrent, 3, 6},
        {kSeekCurrent, -3, 0}, {kSeekEnd, -2, 8},     {kSeekEnd, 5, 10},       {kSeekEnd, -11, 0},
        {kSeekStart, INT64_MAX, 10}, {kSeekCurrent, INT64_MIN, 0}, {12345, 7, 3},  // unknown origin: unchanged
    };
    unsigned char block[10] = {};
    for (const Case& c : cases) {
        MemoryFile file(static_cast<void*>(block), sizeof block);
        file.position = 3;
        EXPECT_EQ(file.Seek(c.offset, c.origin), c.expected) << c.origin << " " << c.offset;
        EXPECT_EQ(file.Tell(), c.expected);
    }
}

TEST(MemoryFile, WriteNeverGrowsTheBlockAndReadOnlyBlocksRefuseWrites) {
    unsigned char block[6] = {};
    MemoryFile file(static_cast<void*>(block), sizeof block);
    const std::uint16_t values[4] = {0x0102, 0x0304, 0x0506, 0x0708};
    // The 6-byte block fits three 2-byte elements out of four; the block never grows, so a later
    // write at the end transfers nothing.
    EXPECT_EQ(file.Write(values, 2, 4), 3u);
    EXPECT_TRUE(file.Eof());
    EXPECT_EQ(file.Write(values, 2, 1), 0u);

    const unsigned char constant[4] = {1, 2, 3, 4};
    // A block passed as const void* is read-only: writes return 0 and the position does not move.
    MemoryFile readOnly(static_cast<const void*>(constant), sizeof constant);
    EXPECT_EQ(readOnly.Write(values, 1, 2), 0u);
    EXPECT_EQ(readOnly.position, 0u);
}

TEST(MemoryFile, ZeroSizedOrOverflowingRequestsTransferNothing) {
    unsigned char block[8] = {};
    MemoryFile file(static_cast<void*>(block), sizeof block);
    unsigned char out[8];
    EXPECT_EQ(file.Read(out, 0, 4), 0u);
    // The element size times the count overflows size_t; the request must transfer nothing rather
    // than wrap to a small size.
    EXPECT_EQ(file.Read(out, SIZE_MAX / 2, 4), 0u);
    EXPECT_EQ(file.position, 0u);
}

// Big-endian data read with fileOrder 258 arrives as values; other sizes are reversed whole.
TEST(MemoryFile, DifferingByteOrdersReverseEachElementButNotBytes) {
    const unsigned char bytes[] = {0x43, 0x63, 0x6E, 0x4B, 0x01, 0x02, 0x03, 0x0A, 0x0B, 0x0C};
    MemoryFile file(static_cast<const void*>(bytes), sizeof bytes);
    // With big-endian file order each element's bytes are reversed on read, so four bytes form a
    // value with the first byte as most significant.
    file.fileOrder = kOrderBigEndian;
    std::uint32_t word = 0;
    ASSERT_EQ(file.Read(&word, 4, 1), 1u);
    EXPECT_EQ(word, 0x43636E4Bu);
    unsigned char three[6] = {};
    ASSERT_EQ(file.Read(three, 3, 2), 2u);
    // Each 3-byte element is reversed on its own: 01 02 03 becomes 03 02 01, and 0A 0B 0C becomes
    // 0C 0B 0A.
    const unsigned char expected[6] = {0x03, 0x02, 0x01, 0x0C, 0x0B, 0x0A};
    EXPECT_EQ(std::memcmp(three, expected, 6), 0);

    file.Seek(0, kSeekStart);
    unsigned char single[2] = {};
    // One-byte elements have nothing to reverse and arrive as stored.
    ASSERT_EQ(file.Read(single, 1, 2), 2u);
    EXPECT_EQ(single[0], 0x43);
    EXPECT_EQ(single[1], 0x63);
}

TEST(StdioFile, BigEndianReadOfFourBytesYieldsTheValue) {
    test::TempFolder folder;
    folder.WriteFile("be.bin", std::string("\x43\x63\x6E\x4B", 4));
    Ref<StdioFile> file = StdioFile::Open((folder.Path() + "/be.bin").c_str(), kOpenRead);
    ASSERT_TRUE(file);
    file->fileOrder = kOrderBigEndian;
    std::uint32_t value = 0;
    ASSERT_EQ(file->Read(&value, 4, 1), 1u);
    EXPECT_EQ(value, 0x43636E4Bu);
    // Tell is 4 after the read; a second read at the end returns 0 and sets Eof.
    EXPECT_EQ(file->Tell(), 4);
    EXPECT_EQ(file->Read(&value, 4, 1), 0u);
    EXPECT_TRUE(file->Eof());
}

// Writes with conversion go through a 4096-byte staging buffer: several batches, a remainder,
// and elements larger than the buffer must all come out reversed.
TEST(StdioFile, ConvertingWritesReverseElementsAcrossStagingBatches) {
    test::TempFolder folder;
    const std::string path = folder.Path() + "/out.bin";
    // 2500 words are 10000 bytes: two full 4096-byte batches and a 1808-byte remainder.
    std::vector<std::uint32_t> words(2500);
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<std::uint32_t>(i * 0x01010101u + 0x00010203u);
    // 5000 bytes written as one element is larger than the staging buffer, yet it must still be
    // reversed whole.
    std::string big(5000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i % 251);
    {
        Ref<StdioFile> file = StdioFile::Open(path.c_str(), kOpenWrite);
        ASSERT_TRUE(file);
        file->fileOrder = kOrderBigEndian;
        EXPECT_EQ(file->Write(words.data(), 4, words.size()), words.size());
        EXPECT_EQ(file->Write(big.data(), big.size(), 1), 1u);
    }
    const std::string bytes = folder.ReadFile("out.bin");
    ASSERT_EQ(bytes.size(), words.size() * 4 + big.size());
    // Samples every 499th word across all batches and checks that it was written most significant
    // byte first.
    for (std::size_t i = 0; i < words.size(); i += 499) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + i * 4);
        EXPECT_EQ((std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3], words[i]);
    }
    EXPECT_EQ(bytes.substr(words.size() * 4), std::string(big.rbegin(), big.rend()));
}

TEST(StdioFile, OnlyKnownOpenModesOpenAFile) {
    struct Case {
        std::int32_t mode;
        const char* stdioMode;
    };
    // Only these codes map to stdio modes; 514 and 522 both give "ab". For 516, 512 and 0,
    // StdioModeOf returns null and Open fails.
    const Case cases[] = {{513, "rb"},  {514, "ab"},  {515, "r+b"}, {518, "wb"}, {519, "w+b"},
                          {522, "ab"},  {523, "a+b"}, {516, nullptr}, {512, nullptr}, {0, nullptr}};
    test::TempFolder folder;
    folder.WriteFile("f.bin", "data");
    const std::string path = folder.Path() + "/f.bin";
    for (const Case& c : cases) {
        const char* mode = StdioModeOf(c.mode);
        if (c.stdioMode) {
            ASSERT_NE(mode, nullptr) << c.mode;
            EXPECT_STREQ(mode, c.stdioMode);
        } else {
            EXPECT_EQ(mode, nullptr) << c.mode;
        }
        EXPECT_EQ(static_cast<bool>(StdioFile::Open(path.c_str(), c.mode)), c.stdioMode != nullptr) << c.mode;
    }
    // A known mode still fails when fopen itself fails on a missing file.
    EXPECT_FALSE(StdioFile::Open((folder.Path() + "/missing.bin").c_str(), kOpenRead));
}

TEST(StdioFile, SeekReturnsTheRuntimeResultAndUnknownOriginsUnchanged) {
    test::TempFolder folder;
    folder.WriteFile("f.bin", "0123456789");
    Ref<StdioFile> file = StdioFile::Open((folder.Path() + "/f.bin").c_str(), kOpenRead);
    ASSERT_TRUE(file);
    // Unlike MemoryFile, StdioFile's Seek returns 0 on success rather than the new position.
    EXPECT_EQ(file->Seek(-3, kSeekEnd), 0);
    EXPECT_EQ(file->Tell(), 7);
    EXPECT_EQ(file->Seek(2, kSeekStart), 0);
    EXPECT_EQ(file->Seek(1, kSeekCurrent), 0);
    EXPECT_EQ(file->Tell(), 3);
    // An unknown origin returns the origin value itself and leaves the position at 3.
    EXPECT_EQ(file->Seek(0, 4242), 4242);
    EXPECT_EQ(file->Tell(), 3);
}

// Counts Release calls instead of freeing itself, so the test can see exactly when the last
// reference is dropped.
class CountingFile final : public VfsFile {
public:
    explicit CountingFile(int* releases) : releaseCount(releases) {}
    void Release() override { ++*releaseCount; }
    std::size_t Read(void*, std::size_t, std::size_t) override { return 0; }
    std::size_t Write(const void*, std::size_t, std::size_t) override { return 0; }
    bool Eof() override { return true; }
    std::int64_t Tell() override { return 0; }
    std::int64_t Seek(std::int64_t, std::int32_t) override { return 0; }

private:
    int* releaseCount;
};

TEST(Ref, TheLastHolderReleasesOnceAndCopiesShareTheCount) {
    int releases = 0;
    Ref<VfsFile> first = MakeRef<CountingFile>(&releases);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->RefCount(), 1);
    {
        Ref<VfsFile> copy = first;
        EXPECT_EQ(first->RefCount(), 2);
        // Moving a reference transfers it without touching the count and leaves the source empty.
        Ref<VfsFile> moved = std::move(copy);
        EXPECT_FALSE(copy);
        EXPECT_EQ(first->RefCount(), 2);
    }
    EXPECT_EQ(first->RefCount(), 1);
    EXPECT_EQ(releases, 0);
    Ref<VfsFile>& alias = first;
    // Self-assignment must keep the count at 1, neither releasing the object nor adding a
    // reference.
    first = alias;  // self-assignment keeps the object
    EXPECT_EQ(first->RefCount(), 1);
    // Dropping the last reference calls Release exactly once.
    first.reset();
    EXPECT_EQ(releases, 1);
}

}  // namespace
}  // namespace nevik
