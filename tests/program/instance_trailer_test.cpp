// The instance trailer: its bytes as laid out, the round trip, and every way a trailer can be
// damaged or cut, each leaving the settings as they were.

#include "program/instance_trailer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/program/chunk_bytes.h"
#include "program/program_chunk.h"

namespace nevik {
namespace {

using test::FilledRecord;

// A version 0xD000 program followed by a trailer with these settings.
std::vector<std::uint8_t> InstanceChunk(std::uint8_t freeze, std::uint8_t bypass) {
    // A full record given the current magic and version, so the reader takes it as a
    // current-version program.
    ProgramRecord record = FilledRecord(0x3F);
    record.magic = kProgramMagic;
    record.version = kProgramVersion;
    // The program takes the first kChunkSize bytes and the trailer follows it within
    // kInstanceChunkSize.
    std::vector<std::uint8_t> chunk(kInstanceChunkSize);
    EXPECT_EQ(WriteProgramChunk(chunk.data(), chunk.size(), record), kChunkSize);
    InstanceSettings settings;
    settings.freeze = freeze;
    settings.bypass = bypass;
    EXPECT_EQ(WriteInstanceTrailer(chunk.data() + kInstanceTrailerOffset, kInstanceTrailerSize, settings),
              kInstanceTrailerSize);
    return chunk;
}

// Reads a little-endian 32-bit word: bytes 18 00 00 00 give 24.
std::uint32_t WordAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return std::uint32_t(bytes[offset]) | std::uint32_t(bytes[offset + 1]) << 8 | std::uint32_t(bytes[offset + 2]) << 16 |
           std::uint32_t(bytes[offset + 3]) << 24;
}

// Writes a word in the same little-endian order that WordAt reads.
void PutWord(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[offset + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}

TEST(InstanceTrailer, IsWrittenAsItsLayoutSays) {
    const std::vector<std::uint8_t> chunk = InstanceChunk(1, 0);
    const std::size_t at = kInstanceTrailerOffset;
    // The trailer starts right after the 880-byte program.
    EXPECT_EQ(at, 880u);
    EXPECT_EQ(std::memcmp(chunk.data() + at, "NVis", 4), 0);
    EXPECT_EQ(WordAt(chunk, at + 4), 1u) << "version";
    // Size 24 is the 16-byte header (tag, version, size, check) plus two 4-byte fields, freeze at
    // 16 and bypass at 20.
    EXPECT_EQ(WordAt(chunk, at + 8), 24u) << "size";
    EXPECT_EQ(WordAt(chunk, at + 16), 1u) << "freeze";
    EXPECT_EQ(WordAt(chunk, at + 20), 0u) << "bypass";
    // One byte short of the trailer size, so nothing may be written and 0 is returned.
    std::uint8_t small[kInstanceTrailerSize - 1];
    EXPECT_EQ(WriteInstanceTrailer(small, sizeof small, InstanceSettings{}), 0u) << "no room: nothing written";
}

TEST(InstanceTrailer, EverySettingComesBack) {
    for (std::uint8_t freeze = 0; freeze < 2; ++freeze) {
        for (std::uint8_t bypass = 0; bypass < 2; ++bypass) {
            const std::vector<std::uint8_t> chunk = InstanceChunk(freeze, bypass);
            InstanceSettings settings;
            // Preset to 7 so a read that failed to store a field would show.
            settings.freeze = 7;
            settings.bypass = 7;
            ASSERT_EQ(ReadInstanceTrailer(chunk.data(), chunk.size(), settings), TrailerReadResult::kRead);
            EXPECT_EQ(settings.freeze, freeze);
            EXPECT_EQ(settings.bypass, bypass);
        }
    }
}

// The program in front loads as it always did: the reader of programs stops at its 880th byte.
TEST(InstanceTrailer, TheProgramReaderIgnoresIt) {
    const std::vector<std::uint8_t> chunk = InstanceChunk(1, 1);
    ProgramRecord withTrailer{}, without{};
    EXPECT_EQ(ReadProgramChunk(withTrailer, chunk.data(), chunk.size()), ChunkReadResult::kRead);
    // The same chunk cut to the program's own length must give an identical record.
    EXPECT_EQ(ReadProgramChunk(without, chunk.data(), kChunkSize), ChunkReadResult::kRead);
    EXPECT_EQ(std::memcmp(&withTrailer, &without, sizeof without), 0);
}

// A later version appends fields: the fields of version 1 are read, the rest stepped over.
TEST(InstanceTrailer, ALaterVersionsAppendedFieldsAreSteppedOver) {
    std::vector<std::uint8_t> chunk = InstanceChunk(1, 1);
    const std::size_t at = kInstanceTrailerOffset;
    // Eight extra bytes of 0x33 raise the size from 24 to 32 under version 2.
    chunk.resize(chunk.size() + 8, 0x33);
    PutWord(chunk, at + 4, 2);
    PutWord(chunk, at + 8, 32);
    // The check starts at 1 and takes each byte from offset 16 on as check * 7 + byte, wrapping at
    // 32 bits, so it covers the appended bytes too.
    std::uint32_t check = 1;  // ByteHash of the bytes from offset 16 on
    for (std::size_t i = at + 16; i < chunk.size(); ++i) check = check * 7u + chunk[i];
    PutWord(chunk, at + 12, check);
    InstanceSettings settings;
    ASSERT_EQ(ReadInstanceTrailer(chunk.data(), chunk.size(), settings), TrailerReadResult::kRead);
    EXPECT_EQ(settings.freeze, 1);
    EXPECT_EQ(settings.bypass, 1);
}

TEST(InstanceTrailer, ADamagedOrCutTrailerLeavesTheSettingsAsTheyWere) {
    using Change = void (*)(std::vector<std::uint8_t>&);
    // kAbsent means the chunk can hold no trailer: it is no longer than the program, the program
    // is of an older version, or the chunk is shorter than the program header. kRefused means a
    // trailer is present but cut short or wrong.
    const struct {
        const char* what;
        Change change;
        TrailerReadResult result;
    } cases[] = {
        {"no trailer", [](std::vector<std::uint8_t>& c) { c.resize(kChunkSize); }, TrailerReadResult::kAbsent},
        {"an older program version", [](std::vector<std::uint8_t>& c) { PutWord(c, 4, 0xC000); },
         TrailerReadResult::kAbsent},
        {"a chunk shorter than its header", [](std::vector<std::uint8_t>& c) { c.resize(6); },
         TrailerReadResult::kAbsent},
        {"cut in the header", [](std::vector<std::uint8_t>& c) { c.resize(kChunkSize + 10); },
         TrailerReadResult::kRefused},
        {"cut in the fields", [](std::vector<std::uint8_t>& c) { c.resize(kInstanceChunkSize - 1); },
         TrailerReadResult::kRefused},
        {"another tag", [](std::vector<std::uint8_t>& c) { c[kChunkSize] = 'X'; }, TrailerReadResult::kRefused},
        {"version 0", [](std::vector<std::uint8_t>& c) { PutWord(c, kChunkSize + 4, 0); }, TrailerReadResult::kRefused},
        {"size below version 1's", [](std::vector<std::uint8_t>& c) { PutWord(c, kChunkSize + 8, 20); },
         TrailerReadResult::kRefused},
        {"size beyond the chunk", [](std::vector<std::uint8_t>& c) { PutWord(c, kChunkSize + 8, 0xFFFFFFF0u); },
         TrailerReadResult::kRefused},
        {"a field changed", [](std::vector<std::uint8_t>& c) { c[kChunkSize + 20] ^= 1; }, TrailerReadResult::kRefused},
        {"the check changed", [](std::vector<std::uint8_t>& c) { c[kChunkSize + 12] ^= 0x80; },
         TrailerReadResult::kRefused},
        {"a field beyond 1, check matching",
         [](std::vector<std::uint8_t>& c) {
             // Freeze set to 2 with the check recomputed, so the refusal comes from the field's
             // range and not from the hash.
             PutWord(c, kChunkSize + 16, 2);
             std::uint32_t check = 1;
             for (std::size_t i = kChunkSize + 16; i < kInstanceChunkSize; ++i) check = check * 7u + c[i];
             PutWord(c, kChunkSize + 12, check);
         },
         TrailerReadResult::kRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> chunk = InstanceChunk(1, 1);
        c.change(chunk);
        // Every absent or refused read must leave these at off.
        InstanceSettings settings;  // off, as in an instance just made
        EXPECT_EQ(ReadInstanceTrailer(chunk.data(), chunk.size(), settings), c.result);
        EXPECT_EQ(settings.freeze, 0);
        EXPECT_EQ(settings.bypass, 0);
        ProgramRecord record{};
        // Whenever the front 880 bytes hold a current-version program, the program still loads,
        // however the trailer was damaged.
        if (chunk.size() >= kChunkSize && WordAt(chunk, 4) == kProgramVersion) {
            EXPECT_EQ(ReadProgramChunk(record, chunk.data(), chunk.size()), ChunkReadResult::kRead) << "the program loads";
        }
    }
    InstanceSettings settings;
    // A null chunk reads as absent even with 904 given as its length, a full instance chunk's
    // length (880 + 24).
    EXPECT_EQ(ReadInstanceTrailer(nullptr, 904, settings), TrailerReadResult::kAbsent);
}

}  // namespace
}  // namespace nevik
