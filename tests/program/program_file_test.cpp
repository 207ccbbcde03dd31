// Program files: the written layout, the header checks, damaged and short files.

#include "program/program_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/program/chunk_bytes.h"
#include "support/program/factory_files.h"
#include "program/program_chunk.h"
#include "vfs/vfs_file.h"

namespace nevik {
namespace {

using test::ChunkBytes;
using test::ExactCopy;
using test::FilledRecord;

// Decodes the factory Init file and reads its 1024-byte chunk into a zeroed record, migrating it
// to the current version; a decode failure is reported by EXPECT_EQ, but the record is still
// returned.
ProgramRecord InitRecord() {
    ProgramFileChunk chunk;
    EXPECT_EQ(DecodeProgramFile(test::InitFile().data(), test::InitFile().size(), chunk), ProgramFileResult::kOk);
    ProgramRecord record = FilledRecord(0);
    ReadProgramChunk(record, chunk.bytes, chunk.size);
    return record;
}

// A valid file of ours around an 880-byte chunk whose dryLevel is 33.
ChunkBytes ValidFile() {
    ChunkBytes file(kProgramFileSize);
    // The header words are written big-endian: magic, byte size 932, the opaque-program type and
    // format version 1.
    file.U32BE(0, kFxpChunkMagic).U32BE(4, 932).U32BE(8, kFxpOpaqueProgram).U32BE(12, 1);
    // Plug-in identifier at 16, plug-in version 770 at 20 and chunk size 880 at 56.
    file.U32BE(16, 0x3C9B5001).U32BE(20, 770).U32BE(56, 880);
    // The chunk starts at 60 and uses U32 rather than U32BE; its name lands at 72 (60 + 12) and
    // dryLevel at 100 (60 + 40).
    file.U32(60, kProgramMagic).U32(64, kProgramVersion).Text(72, "Valid").Float(100, 33.0f);
    return file;
}

// As with ReadExact, DecodeProgramFile sees only `size` bytes through ExactCopy, so the rest of
// the vector cannot hide a read past the data.
ProgramFileResult DecodeExact(const std::vector<std::uint8_t>& bytes, std::size_t size, ProgramFileChunk& chunk) {
    auto copy = ExactCopy(bytes, size);
    return DecodeProgramFile(copy.get(), size, chunk);
}

TEST(ProgramFile, WrittenInitHasTheExactLayout) {
    const ProgramRecord init = InitRecord();
    std::vector<std::uint8_t> expectedHeader = {0x43, 0x63, 0x6E, 0x4B, 0x00, 0x00, 0x03, 0xA4, 0x46, 0x50,
                                                0x43, 0x68, 0x00, 0x00, 0x00, 0x01, 0x3C, 0x9B, 0x50, 0x01,
                                                0x00, 0x00, 0x03, 0x02, 0x00, 0x00, 0x00, 0x00, 'I',  'n',
                                                'i',  't'};
    // Zeros fill the name field after "Init", 28 bytes in all.
    expectedHeader.resize(expectedHeader.size() + 24, 0);  // the rest of the 28 name bytes
    expectedHeader.insert(expectedHeader.end(), {0x00, 0x00, 0x03, 0x70});
    // The header must come to kFxpHeaderSize bytes, so the chunk starts right after it.
    ASSERT_EQ(expectedHeader.size(), kFxpHeaderSize);
    std::uint8_t expectedChunk[kChunkSize];
    // The chunk the file must carry, made by the chunk writer from the same record.
    ASSERT_EQ(WriteProgramChunk(expectedChunk, sizeof expectedChunk, init), kChunkSize);

    // Through a file, as the library page saves it.
    std::vector<std::uint8_t> written(kProgramFileSize + 16, 0xEE);
    const Ref<MemoryFile> file = MakeRef<MemoryFile>(static_cast<void*>(written.data()), written.size());
    ASSERT_EQ(WriteProgramFile(file.get(), init), ProgramFileResult::kOk);
    // Tell is 940 after writing: the header plus the 880-byte chunk, and nothing more.
    EXPECT_EQ(file->Tell(), 940);
    EXPECT_EQ(std::memcmp(written.data(), expectedHeader.data(), kFxpHeaderSize), 0);
    EXPECT_EQ(std::memcmp(written.data() + kFxpHeaderSize, expectedChunk, kChunkSize), 0);

    // The plain-bytes form writes the same.
    std::vector<std::uint8_t> encoded(kProgramFileSize);
    ASSERT_EQ(EncodeProgramFile(encoded.data(), encoded.size(), init), kProgramFileSize);
    // The buffer form's bytes must equal those the file writer produced.
    EXPECT_TRUE(std::equal(encoded.begin(), encoded.end(), written.begin()));
}

TEST(ProgramFile, RoundTripThroughAFileKeepsTheRecord) {
    ProgramRecord record = InitRecord();
    record.magic = kProgramMagicAlt;
    record.lfo[1].shape = kShapeNoise;
    std::strcpy(record.description, "Round trip.");
    std::vector<std::uint8_t> bytes(kProgramFileSize);
    const Ref<MemoryFile> out = MakeRef<MemoryFile>(static_cast<void*>(bytes.data()), bytes.size());
    ASSERT_EQ(WriteProgramFile(out.get(), record), ProgramFileResult::kOk);

    const Ref<MemoryFile> in = MakeRef<MemoryFile>(static_cast<const void*>(bytes.data()), bytes.size());
    ProgramRecord read = FilledRecord(0);
    // The reader leaves spare alone, so it is copied over first for the whole-record compare to
    // hold.
    read.spare = record.spare;
    ASSERT_EQ(ReadProgramFile(in.get(), read), ProgramFileResult::kOk);
    EXPECT_EQ(std::memcmp(&read, &record, sizeof read), 0);
}

TEST(ProgramFile, OldFactoryHeaderWithoutByteSizeIsAccepted) {
    // "Init.fxp": byte size 0, plug-in version 1, no name in the header, a 1024-byte chunk.
    const std::vector<std::uint8_t>& init = test::InitFile();
    // 1084 is the 60-byte header plus the 1024-byte chunk.
    ASSERT_EQ(init.size(), 1084u);
    EXPECT_EQ(init[4] | init[5] | init[6] | init[7], 0) << "byte size 0";
    EXPECT_EQ(init[23], 1) << "plug-in version 1";
    EXPECT_EQ(init[28], 0) << "no name in the header";
    ProgramFileChunk chunk;
    ASSERT_EQ(DecodeExact(init, init.size(), chunk), ProgramFileResult::kOk);
    // chunk.size comes from the header's chunk size, 1024 for this old file.
    EXPECT_EQ(chunk.size, 1024u);

    const Ref<MemoryFile> file = MakeRef<MemoryFile>(static_cast<const void*>(init.data()), init.size());
    ProgramRecord record = FilledRecord(0);
    ASSERT_EQ(ReadProgramFile(file.get(), record), ProgramFileResult::kOk);
    // The header carries no name, so the name comes from the chunk.
    EXPECT_STREQ(record.name, "Init") << "the name inside the chunk counts";
    EXPECT_EQ(record.version, kProgramVersion);
}

TEST(ProgramFile, ForeignOrDamagedHeadersAreRefusedAndTheRecordUntouched) {
    struct Case {
        std::size_t offset;
        std::uint8_t value;
        ProgramFileResult expected;
    };
    // Each case changes one byte of ValidFile and must be refused with its own result.
    const Case cases[] = {
        {0, 'c', ProgramFileResult::kNotAChunkFile},         // "ccnK"
        {11, 'c', ProgramFileResult::kNotAnOpaqueProgram},   // "FPCc"
        {8, 'B', ProgramFileResult::kNotAnOpaqueProgram},    // "BPCh": a bank file
        {15, 2, ProgramFileResult::kWrongFormatVersion},
        {16, 0x3D, ProgramFileResult::kForeignPlugin},       // each byte of the identifier
        {17, 0x9C, ProgramFileResult::kForeignPlugin},
        {18, 0x51, ProgramFileResult::kForeignPlugin},
        {19, 0x7C, ProgramFileResult::kForeignPlugin},       // even our alternative magic
        {58, 0x10, ProgramFileResult::kChunkTooLarge},       // chunk size 0x1370
    };
    for (const Case& c : cases) {
        ChunkBytes file = ValidFile();
        file.bytes[c.offset] = c.value;
        const Ref<MemoryFile> in = MakeRef<MemoryFile>(static_cast<const void*>(file.bytes.data()), file.bytes.size());
        ProgramRecord record = FilledRecord(0xCD);
        // The copy proves that a refused file leaves every byte of the record as it was.
        const ProgramRecord before = record;
        EXPECT_EQ(ReadProgramFile(in.get(), record), c.expected) << "byte " << c.offset;
        EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0) << "byte " << c.offset;
    }
    ProgramRecord record = FilledRecord(0xCD);
    // A null file is refused with kNoFile.
    EXPECT_EQ(ReadProgramFile(nullptr, record), ProgramFileResult::kNoFile);
}

TEST(ProgramFile, ChunkSizeLimitIs4096Bytes) {
    // 4096 is at the limit and is accepted, while 4097 and the largest 32-bit size are refused;
    // the file holds only 880 chunk bytes, so a declared size past the data is still accepted.
    for (std::uint32_t size : {4096u, 4097u, 0xFFFFFFFFu}) {
        ChunkBytes file = ValidFile();
        file.U32BE(56, size);
        ProgramFileChunk chunk;
        EXPECT_EQ(DecodeExact(file.bytes, file.bytes.size(), chunk),
                  size <= kFxpChunkCapacity ? ProgramFileResult::kOk : ProgramFileResult::kChunkTooLarge);
    }
}

TEST(ProgramFile, ShortFiles) {
    const ChunkBytes file = ValidFile();
    // Every cut inside the header: refused, nothing read past the data.
    for (std::size_t length = 0; length < kFxpHeaderSize; ++length) {
        ProgramFileChunk chunk;
        // Every length from 0 to kFxpHeaderSize - 1 gives kShortHeader.
        EXPECT_EQ(DecodeExact(file.bytes, length, chunk), ProgramFileResult::kShortHeader) << length;
    }
    // A file that ends inside its chunk: the rest of the chunk reads as zeros.
    ProgramFileChunk chunk;
    // Filled with 0x77, so the zeroing of the chunk's rest shows.
    std::memset(chunk.bytes, 0x77, sizeof chunk.bytes);
    // 104 bytes is the 60-byte header plus 44 chunk bytes, ending right after dryLevel at chunk
    // offsets 40 to 43.
    ASSERT_EQ(DecodeExact(file.bytes, 104, chunk), ProgramFileResult::kOk);
    // size is still the 880 from the header, not the 44 bytes present.
    EXPECT_EQ(chunk.size, 880u);
    EXPECT_EQ(chunk.bytes[40], 0u) << "dryLevel lies in the data";
    // 33.0f has the bits 0x42040000, so its first stored byte is 0 and its last is 0x42.
    EXPECT_EQ(chunk.bytes[43], 0x42u);
    // Every byte after dryLevel, up to the end of the whole buffer, is zero.
    for (std::size_t i = 44; i < sizeof chunk.bytes; ++i) ASSERT_EQ(chunk.bytes[i], 0u) << i;

    ProgramRecord record = FilledRecord(0xCD);
    ReadProgramChunk(record, chunk.bytes, chunk.size);
    // wetLevel and the description come from the zero bytes.
    EXPECT_EQ(record.dryLevel, 33.0f);
    EXPECT_EQ(record.wetLevel, 0.0f);
    EXPECT_STREQ(record.description, "");
}

TEST(ProgramFile, DamagedChunkBehindAnAcceptedHeaderChangesOnlyTheFirstThreeWords) {
    ChunkBytes file = ValidFile();
    // The header is valid, but the chunk's magic, version and flags words hold values of no known
    // kind.
    file.U32(60, 0xBADBAD00).U32(64, 0x7777).U32(68, 0x1);
    ProgramFileChunk chunk;
    // Decoding checks the file header only and accepts the chunk as it is.
    ASSERT_EQ(DecodeExact(file.bytes, file.bytes.size(), chunk), ProgramFileResult::kOk);
    ProgramRecord record = FilledRecord(0xCD);
    ReadProgramChunk(record, chunk.bytes, chunk.size);
    ProgramRecord expected = FilledRecord(0xCD);
    expected.magic = 0xBADBAD00;
    expected.version = 0x7777;
    expected.flags = 0x1;
    // The chunk reader then copies just the three header words, as for any unknown version.
    EXPECT_EQ(std::memcmp(&record, &expected, sizeof record), 0);
}

}  // namespace
}  // namespace nevik
