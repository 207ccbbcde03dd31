// Chunk writer, reader and migration of the old versions.

#include "program/program_chunk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/program/chunk_bytes.h"

namespace nevik {
namespace {

using test::Bits;
using test::ChunkBytes;
using test::ExactCopy;
using test::FilledRecord;

// Reads through ExactCopy(bytes, size), so the reader gets a pointer to just `size` bytes while
// the test keeps the whole chunk; a `size` below bytes.size() acts as a cut chunk, and the copy
// lives in `copy` until ReadProgramChunk returns.
ChunkReadResult ReadExact(ProgramRecord& target, const std::vector<std::uint8_t>& bytes, std::size_t size) {
    auto copy = ExactCopy(bytes, size);
    return ReadProgramChunk(target, copy.get(), size);
}
// Reads the whole chunk, its length being the size of its byte vector.
ChunkReadResult ReadExact(ProgramRecord& target, const ChunkBytes& chunk) {
    return ReadExact(target, chunk.bytes, chunk.bytes.size());
}

// Returns the raw bits of 32-bit word `word` of the record, counted from its first byte, so word
// 12 is bytes 48 to 51; memcpy keeps the read legal whatever the field's type, and comparing bits
// also works for the 0xCD filler without knowing its float value.
std::uint32_t WordBits(const ProgramRecord& record, int word) {
    std::uint32_t bits;
    std::memcpy(&bits, reinterpret_cast<const unsigned char*>(&record) + word * 4, 4);
    return bits;
}

// A version 0xD000 chunk with a different byte almost everywhere (texts stay NUL-terminated).
ChunkBytes PatternedCurrentChunk(std::uint32_t magic) {
    ChunkBytes chunk(kChunkSize);
    // Each byte after the header gets i * 37 + 11 cut to 8 bits, e.g. byte 12 gets 455 mod 256 =
    // 199; since 37 is odd the pattern repeats only every 256 bytes, so a field read or written at
    // a wrong offset changes the output.
    for (std::size_t i = kChunkHeaderSize; i < kChunkSize; ++i) chunk.bytes[i] = std::uint8_t(i * 37 + 11);
    // The name's last byte is zeroed because the reader terminates texts itself; a pattern byte
    // there would come back as 0 and break the byte-for-byte compare.
    chunk.bytes[kChunkOffsetName + kProgramNameSize - 1] = 0;
    // The chunk's last byte is the description's last byte, zeroed for the same reason.
    chunk.bytes[kChunkSize - 1] = 0;
    // The flags word is nonzero, so the round trip checks the flags bytes as well.
    return chunk.Header(magic, kProgramVersion, 0x0000B8F0);
}

//-------------------------------------------------------------------------------------------------
// Current version
//-------------------------------------------------------------------------------------------------

TEST(ProgramChunk, CurrentVersionRoundTripsByteForByteWithEitherMagic) {
    // Both magics must be read and written back unchanged, as record.magic shows.
    for (std::uint32_t magic : {kProgramMagic, kProgramMagicAlt}) {
        const ChunkBytes chunk = PatternedCurrentChunk(magic);
        // Filled with 0xAB so that a field the reader skips keeps that byte pattern.
        ProgramRecord record = FilledRecord(0xAB);
        EXPECT_EQ(ReadExact(record, chunk), ChunkReadResult::kRead);
        EXPECT_EQ(record.magic, magic);
        EXPECT_EQ(record.spare, 0xABABABABu) << "spare is never read";

        // Longer than a chunk and filled with 0xEE, so any write past the chunk would show at
        // written[kChunkSize].
        std::vector<std::uint8_t> written(1024, 0xEE);
        ASSERT_EQ(WriteProgramChunk(written.data(), written.size(), record), kChunkSize);
        // Matching the first kChunkSize bytes means the reader stores every byte it reads and the
        // writer puts each one back at the same offset, with no field rounded or normalised on the
        // way.
        EXPECT_TRUE(std::equal(chunk.bytes.begin(), chunk.bytes.end(), written.begin())) << std::hex << magic;
        EXPECT_EQ(written[kChunkSize], 0xEE) << "nothing is written past 880 bytes";
    }
}

TEST(ProgramChunk, WriterPutsFieldsAtTheirOffsetsAndShapesAsIntegers) {
    // Zero filled, so every byte of the written chunk outside the fields set below is 0, and
    // expected needs only those fields.
    ProgramRecord record = FilledRecord(0);
    record.magic = kProgramMagicAlt;
    record.version = kProgramVersion;
    record.flags = 0x4820;
    // spare gets a marked value that must appear nowhere in the output.
    record.spare = 0xDEADBEEF;
    std::strcpy(record.name, "Hall");
    record.dryLevel = 12.5f;
    record.lfo[0].shape = kShapeSampleHold;
    record.tapOutputGain[2] = 0.25f;
    std::strcpy(record.description, "Text");

    std::vector<std::uint8_t> out(kChunkSize, 0);
    ASSERT_EQ(WriteProgramChunk(out.data(), out.size(), record), kChunkSize);
    ChunkBytes expected(kChunkSize);
    // Offsets follow the current layout: name at 12, dryLevel at 40, tapOutputGain[2] at 396,
    // description at 400.
    expected.Header(kProgramMagicAlt, kProgramVersion, 0x4820)
        .Text(12, "Hall")
        .Float(40, 12.5f)
        .U32(228, 5)  // word 58: LFO1 shape, the integer 5, not 5.0f
        .Float(396, 0.25f)
        .Text(400, "Text");
    // Comparing the whole vector also proves that the flags reach the header and that the spare's
    // bits are not written.
    EXPECT_EQ(out, expected.bytes);
}

TEST(ProgramChunk, WriterRefusesABufferSmallerThanAChunk) {
    // One byte short of a chunk; the writer must return 0 and leave every 0x5A byte as it was.
    std::vector<std::uint8_t> out(kChunkSize - 1, 0x5A);
    EXPECT_EQ(WriteProgramChunk(out.data(), out.size(), FilledRecord(0)), 0u);
    EXPECT_EQ(out, std::vector<std::uint8_t>(kChunkSize - 1, 0x5A));
    // A null buffer is refused even with room to spare.
    EXPECT_EQ(WriteProgramChunk(nullptr, 4096, FilledRecord(0)), 0u);
}

TEST(ProgramChunk, ReaderTerminatesTextsThatAreNotTerminated) {
    ChunkBytes chunk(kChunkSize);
    // Both texts fill their fields to the last byte with no NUL: 28 bytes of name and 480 of
    // description.
    chunk.Header(kProgramMagic, kProgramVersion, 0).Text(12, std::string(28, 'N')).Text(400, std::string(480, 'D'));
    ProgramRecord record = FilledRecord(0);
    // The result is not checked here; only the text lengths matter.
    ReadExact(record, chunk);
    // The reader keeps 27 of the 28 name bytes and puts a NUL in the last one; the description
    // likewise keeps 479 of its 480.
    EXPECT_EQ(std::strlen(record.name), 27u);
    EXPECT_EQ(std::strlen(record.description), 479u);
}

//-------------------------------------------------------------------------------------------------
// Where each version keeps its fields
//-------------------------------------------------------------------------------------------------

struct VersionLayoutCase {
    // Version written to the chunk header.
    std::uint32_t version;
    // Full byte length of a chunk of this version.
    std::size_t size;
    // This and the fields below are byte offsets in the chunk; the word after dryLevel, dry + 4,
    // holds wetLevel.
    std::size_t dry;          // dryLevel
    std::size_t halfLife;
    std::size_t lfoPeriod;    // lfo 0 period
    std::size_t attack;
    std::size_t inputVector;  // inputVector[0][0]
    // 0 means the version has no description.
    std::size_t description;
};

// One row per accepted version: 0x9000 to 0xB000 share a layout, 0xC000 moves the LFO period,
// attack and input vector up by 12 bytes, 0xD000 moves attack again, and 0x4000 and older keep
// dryLevel at 44 in 544-, 1024- or 1056-byte chunks.
constexpr VersionLayoutCase kVersionLayouts[] = {
    //  version  size  dry  halfLife  lfo  attack  inputVector  description
    {0xD000, 880, 40, 116, 216, 280, 316, 400},
    {0xC000, 880, 40, 116, 216, 272, 316, 400},
    {0xB000, 880, 40, 116, 228, 284, 328, 400},
    {0xA000, 880, 40, 116, 228, 284, 328, 400},
    {0x9000, 880, 40, 116, 228, 284, 328, 400},
    {0x8000, 872, 40, 116, 228, 284, 320, 392},
    {0x7000, 832, 40, 116, 228, 244, 280, 352},
    {0x6000, 828, 40, 116, 228, 240, 276, 348},
    {0x5000, 820, 40, 116, 228, 240, 276, 340},
    {0x4000, 1024, 44, 176, 288, 300, 400, 512},
    {0x3000, 1056, 44, 176, 288, 300, 400, 544},
    {0x2000, 544, 44, 176, 288, 300, 400, 0},  // no description
    {0x1000, 544, 44, 176, 288, 300, 400, 0},
};

// Builds a chunk of the row's version and size with a distinct marker at each listed offset, so a
// value taken from a neighbouring offset is caught; the test expects every marker to come through
// all later migration steps unchanged.
ChunkBytes ChunkWithMarkers(const VersionLayoutCase& c) {
    ChunkBytes chunk(c.size);
    chunk.Header(kProgramMagic, c.version, 0)
        .Float(c.dry, 11.0f)
        .Float(c.dry + 4, 22.0f)
        .Float(c.halfLife, 3.0f)
        .Float(c.lfoPeriod, 2.5f)
        .Float(c.attack, 0.125f)
        .Float(c.inputVector, 0.75f);
    // Versions without a description get no text.
    if (c.description) chunk.Text(c.description, "Described");
    return chunk;
}

TEST(ProgramChunk, EachVersionIsReadFromItsOwnOffsets) {
    for (const VersionLayoutCase& c : kVersionLayouts) {
        SCOPED_TRACE(testing::Message() << "version 0x" << std::hex << c.version);
        ProgramRecord record = FilledRecord(0xCD);
        // The record starts as 0xCD bytes, so a field left unread would not equal its marker.
        EXPECT_EQ(ReadExact(record, ChunkWithMarkers(c)), ChunkReadResult::kRead);
        // Whatever version the chunk had, the record ends at kProgramVersion, so the reader
        // migrates up to the current layout.
        EXPECT_EQ(record.version, kProgramVersion);
        EXPECT_EQ(record.dryLevel, 11.0f);
        EXPECT_EQ(record.wetLevel, 22.0f);
        EXPECT_EQ(record.halfLife, 3.0f);
        EXPECT_EQ(record.lfo[0].period, 2.5f);
        EXPECT_EQ(record.attack, 0.125f);
        EXPECT_EQ(record.inputVector[0][0], 0.75f);
        // For 0x1000 and 0x2000 the description must come out empty even though the record started
        // as 0xCD bytes, so the reader clears it.
        EXPECT_STREQ(record.description, c.description ? "Described" : "");
    }
}

//-------------------------------------------------------------------------------------------------
// Migration steps
//-------------------------------------------------------------------------------------------------

// Every value word of the chunk holds 7.0f and `flags` is 0: what a step sets stands out.
struct StepCase {
    // Version and chunk size; the remaining fields are the values expected after reading.
    std::uint32_t version;
    std::size_t size;
    float inputGain;           // A sets 1
    std::uint32_t lfo0Shape;   // B sets 0 (else the bits of 7.0f)
    float lfo1Period;          // C sets 1
    float support;             // D sets 0
    std::uint32_t flags;       // E sets swapRowsColumns
    float tapOutputGain;       // G sets 0 (no old tap bits)
    float beta;                // G negates
    float envInverterDepth;    // H sets 0
};

constexpr std::uint32_t k7 = 0x40E00000;  // bits of 7.0f
// Each row runs every step from its own version onward: 0xC000 runs only H, 0xB000 adds G (tapGain
// 0, beta -7), 0x9000 adds E (flags 0x800, the kFlagSwapRowsColumns that the 0x9000 test below
// expects from flags 0), and 0x4000 first goes through the legacy conversion, then A to H.
constexpr StepCase kStepCases[] = {
    //  version  size  inputGain  lfo0Shape  lfo1Period  support  flags  tapGain  beta  envInverter
    {0xD000, 880, 7, k7, 7, 7, 0, 7, 7, 7},          // no step
    {0xC000, 880, 7, k7, 7, 7, 0, 7, 7, 0},          // H
    {0xB000, 880, 7, k7, 7, 7, 0, 0, -7, 0},         // G H
    {0xA000, 880, 7, k7, 7, 7, 0, 0, -7, 0},         // F G H
    {0x9000, 880, 7, k7, 7, 7, 0x800, 0, -7, 0},     // E F G H
    {0x8000, 872, 7, k7, 7, 0, 0x800, 0, -7, 0},     // D ..
    {0x7000, 832, 7, k7, 1, 0, 0x800, 0, -7, 0},     // C ..
    {0x6000, 828, 7, 0, 1, 0, 0x800, 0, -7, 0},      // B ..
    {0x5000, 820, 1, 0, 1, 0, 0x800, 0, -7, 0},      // A ..
    {0x4000, 1024, 1, 0, 1, 0, 0x800, 0, -7, 0},     // legacy, then A ..
};

TEST(ProgramChunk, EachVersionRunsTheStepsFromItsOwnToTheLast) {
    for (const StepCase& c : kStepCases) {
        SCOPED_TRACE(testing::Message() << "version 0x" << std::hex << c.version);
        ChunkBytes chunk(c.size);
        // Every whole 4-byte word after the header gets 7.0f; at + 4 <= c.size stops before a
        // partial word, so no byte past the chunk is touched.
        for (std::size_t at = kChunkHeaderSize; at + 4 <= c.size; at += 4) chunk.U32(at, k7);
        // The header is written after the fill, with flags 0, so only step E can set a flag.
        chunk.Header(kProgramMagic, c.version, 0);
        ProgramRecord record = FilledRecord(0xCD);
        ASSERT_EQ(ReadExact(record, chunk), ChunkReadResult::kRead);
        EXPECT_EQ(record.version, kProgramVersion);
        EXPECT_EQ(record.inputGain, c.inputGain);
        // Step A sets outputGain together with inputGain, so both follow the same column.
        EXPECT_EQ(record.outputGain, c.inputGain);
        // The shape is an integer word, so its raw value is compared: k7 means no step touched the
        // 7.0f bits.
        EXPECT_EQ(std::uint32_t(record.lfo[0].shape), c.lfo0Shape);
        EXPECT_EQ(record.lfo[1].period, c.lfo1Period);
        EXPECT_EQ(record.support, c.support);
        EXPECT_EQ(record.flags, c.flags);
        EXPECT_EQ(record.tapOutputGain[0], c.tapOutputGain);
        EXPECT_EQ(record.beta, c.beta);
        // Step G negates theta as well as beta.
        EXPECT_EQ(record.theta, c.beta);
        EXPECT_EQ(record.envInverterDepth, c.envInverterDepth);
        // Step H clears both LFO inverter depths together with envInverterDepth.
        EXPECT_EQ(record.lfo[0].inverterDepth, c.envInverterDepth);
        EXPECT_EQ(record.lfo[1].inverterDepth, c.envInverterDepth);
    }
}

TEST(ProgramChunk, Version4000FactoryExample) {
    // A 0x4000 chunk is 1024 bytes and keeps the name at 16, four bytes further on than now.
    ChunkBytes chunk(1024);
    chunk.Header(kProgramMagicAlt, 0x4000, 0)
        .Text(16, "Init")
        .Float(64 + 4 * 5, 0.9f)    // tap1Position[0], old sense
        .Float(64 + 4 * 13, 0.7f)   // tap3Position[0], old sense
        .Float(300 + 4 * 7, 0.5f)   // support: dropped by step D
        .Text(512, "Identity.");
    ProgramRecord record = FilledRecord(0xCD);
    ASSERT_EQ(ReadExact(record, chunk), ChunkReadResult::kRead);
    EXPECT_EQ(record.magic, kProgramMagicAlt);
    EXPECT_EQ(record.version, kProgramVersion);
    EXPECT_STREQ(record.name, "Init");
    EXPECT_EQ(record.inputGain, 1.0f);
    EXPECT_EQ(record.outputGain, 1.0f);
    // Step B sets both LFO shapes to 0.
    EXPECT_EQ(record.lfo[0].shape, 0);
    EXPECT_EQ(record.lfo[1].shape, 0);
    // The 0.5 written at 328 is dropped by step D.
    EXPECT_EQ(record.support, 0.0f);
    // 0.9 was written at 84 as tap 1 and 0.7 at 116 as tap 3; the swap of taps one and three
    // during migration puts 0.7 in tap1Position[0] and 0.9 in tap3Position[0].
    EXPECT_EQ(record.tap1Position[0], 0.7f);
    EXPECT_EQ(record.tap3Position[0], 0.9f);
    // From header flags 0, the steps leave only kFlagSwapRowsColumns, set by step E.
    EXPECT_EQ(record.flags, std::uint32_t(kFlagSwapRowsColumns));
    EXPECT_STREQ(record.description, "Identity.");
}

TEST(ProgramChunk, Version3000KeepsItsDescriptionAt544) {
    ChunkBytes chunk(1056);
    // The 0x3000 description is at 544; the text at 512, where 0x4000 keeps its description, must
    // not be taken.
    chunk.Header(kProgramMagic, 0x3000, 0).Text(512, "not this").Text(544, "This one.");
    ProgramRecord record = FilledRecord(0xCD);
    ASSERT_EQ(ReadExact(record, chunk), ChunkReadResult::kRead);
    EXPECT_STREQ(record.description, "This one.");
}

TEST(ProgramChunk, Versions1000And2000TakeAnglesFromOldPlacesAndHaveNoDescription) {
    // A conversion with a description first: nothing of it may reach the next record.
    ChunkBytes described(1056);
    // A 479-character description fills the field up to its terminator, so any byte carried over
    // into the next read would show.
    described.Header(kProgramMagic, 0x3000, 0).Text(544, std::string(479, 'x'));
    ProgramRecord scratchUser = FilledRecord(0);
    // The result is ignored; this read only leaves the long description behind for the loop below
    // to watch for.
    ReadExact(scratchUser, described);

    for (std::uint32_t version : {0x1000u, 0x2000u}) {
        SCOPED_TRACE(testing::Message() << "version 0x" << std::hex << version);
        ChunkBytes chunk(544);
        // Header flags 0x01, from which the migration must produce 0x9820.
        chunk.Header(kProgramMagic, version, 0x01)
            .Float(132, 30.0f)   // phi
            .Float(136, 60.0f)   // theta, old sign
            .Float(268, 99.0f)   // overwritten by the value from 132
            .Float(272, 99.0f)
            .Float(240, 2.0f)    // lineHalfLife[0]: kept by 0x2000, defaulted by 0x1000
            .Float(256, 440.0f); // midCenter
        ProgramRecord record = FilledRecord(0xCD);
        ASSERT_EQ(ReadExact(record, chunk), ChunkReadResult::kRead);
        EXPECT_EQ(record.phi, 30.0f);
        // theta is read from 136 with its sign flipped: 60 becomes -60.
        EXPECT_EQ(record.theta, -60.0f);
        // Low bits meant cross mixing (0x20); steps F and G make that multitap and inner feedback.
        EXPECT_EQ(record.flags, 0x9820u);
        // All 480 bytes are compared, not just the first, so a trace of the earlier description
        // anywhere in the field fails.
        EXPECT_EQ(std::memcmp(record.description, std::string(480, '\0').data(), 480), 0);
        // 0x2000 keeps the 2.0 at 240 and the 440 at 256; 0x1000 ignores them and takes its
        // defaults, 1 and 100.
        EXPECT_EQ(record.lineHalfLife[0], version == 0x1000 ? 1.0f : 2.0f);
        EXPECT_EQ(record.midCenter, version == 0x1000 ? 100.0f : 440.0f);
        if (version == 0x1000) {
            // In a 0x1000 chunk every lineHalfLife, as well as midQ and midStretch, comes out as
            // 1.
            for (float factor : record.lineHalfLife) EXPECT_EQ(factor, 1.0f);
            EXPECT_EQ(record.midQ, 1.0f);
            EXPECT_EQ(record.midStretch, 1.0f);
        }
    }
}

TEST(ProgramChunk, VersionC000SecondEnvelopeWordsReplaceSupportAndInverterDepth) {
    ChunkBytes chunk(880);
    // The header's flags 0x9820 must pass through unchanged.
    chunk.Header(kProgramMagic, 0xC000, 0x9820)
        .Float(300, 0.25f)   // support, first
        .Float(304, 3.0f)    // envInverterDepth, first
        .Float(308, 0.5f)    // support, replacing
        .Float(312, 4.0f);   // envInverterDepth, replacing (then step H clears it)
    ProgramRecord record = FilledRecord(0xCD);
    ASSERT_EQ(ReadExact(record, chunk), ChunkReadResult::kRead);
    // The second pair of envelope words wins: support is 0.5 from 308, not 0.25 from 300.
    EXPECT_EQ(record.support, 0.5f);
    EXPECT_EQ(record.envInverterDepth, 0.0f);
    EXPECT_EQ(record.lfo[0].inverterDepth, 0.0f);
    EXPECT_EQ(record.lfo[1].inverterDepth, 0.0f);
    EXPECT_EQ(record.flags, 0x9820u) << "no flag step runs for 0xC000";
}

TEST(ProgramChunk, VersionB000OldTapBitsBecomeTapGains) {
    ChunkBytes chunk(880);
    // Flags 0x0301, beta 5 at 156, theta -10 at 212, and the tap 1 and tap 3 positions at 68 and
    // 100.
    chunk.Header(kProgramMagic, 0xB000, 0x0301).Float(156, 5.0f).Float(212, -10.0f).Float(68, 0.2f).Float(100, 0.8f);
    ProgramRecord record = FilledRecord(0xCD);
    ASSERT_EQ(ReadExact(record, chunk), ChunkReadResult::kRead);
    // From flags 0x0301, taps 1 and 2 get output gain 1 and tap 3 gets 0, and the flags become
    // 0x5000.
    EXPECT_EQ(record.tapOutputGain[0], 1.0f);
    EXPECT_EQ(record.tapOutputGain[1], 1.0f);
    EXPECT_EQ(record.tapOutputGain[2], 0.0f);
    EXPECT_EQ(record.flags, 0x5000u) << "tapOutputs and innerFeedback";
    // Step G negates beta and theta: 5 becomes -5 and -10 becomes 10.
    EXPECT_EQ(record.beta, -5.0f);
    EXPECT_EQ(record.theta, 10.0f);
    EXPECT_EQ(record.tap1Position[0], 0.2f) << "taps are not swapped after 0x9000";
    EXPECT_EQ(record.tap3Position[0], 0.8f);
}

TEST(ProgramChunk, VersionA000OldStructureBitsBecomeMultitap) {
    struct Case {
        std::uint32_t flags, expected;
    };
    const Case cases[] = {
        {0xE031, 0x9020},  // 0x21 set: multitap; the low bit becomes inner feedback
        {0xE010, 0x0000},  // only the dropped bits
        {0x0020, 0x8020},  // cross mixing alone
    };
    // Each case is a fresh 0xA000 chunk with only the header set, so the flags alone vary; steps
    // F, G and H run on it.
    for (const Case& c : cases) {
        ChunkBytes chunk(880);
        chunk.Header(kProgramMagic, 0xA000, c.flags);
        ProgramRecord record = FilledRecord(0xCD);
        ASSERT_EQ(ReadExact(record, chunk), ChunkReadResult::kRead);
        EXPECT_EQ(record.flags, c.expected) << std::hex << c.flags;
    }
}

TEST(ProgramChunk, Version9000SwapsTapsOneAndThree) {
    ChunkBytes chunk(880);
    chunk.Header(kProgramMagic, 0x9000, 0);
    for (int line = 0; line < kNumLines; ++line)
        chunk.Float(52 + 16 + 4 * std::size_t(line), 0.1f * float(line + 1)).Float(52 + 48 + 4 * std::size_t(line), 0.9f);
    ProgramRecord record = FilledRecord(0xCD);
    ASSERT_EQ(ReadExact(record, chunk), ChunkReadResult::kRead);
    for (int line = 0; line < kNumLines; ++line) {
        EXPECT_EQ(record.tap1Position[line], 0.9f);
        EXPECT_EQ(record.tap3Position[line], 0.1f * float(line + 1));
    }
    // With header flags 0, step E leaves kFlagSwapRowsColumns alone in the flags.
    EXPECT_EQ(record.flags, std::uint32_t(kFlagSwapRowsColumns));
}

//-------------------------------------------------------------------------------------------------
// Damaged and short chunks
//-------------------------------------------------------------------------------------------------

TEST(ProgramChunk, UnknownVersionChangesOnlyTheFirstThreeWords) {
    // 0 and 0x0FFF lie below the oldest version, 0x4001 and 0xD001 lie just past known ones, and
    // 0xE000 lies past the newest.
    for (std::uint32_t version : {0x0u, 0x0FFFu, 0x4001u, 0xD001u, 0xE000u}) {
        ChunkBytes chunk(880);
        // Body bytes are set to 0x11, so a copy of any of them into the record would show.
        for (std::size_t i = 12; i < 880; ++i) chunk.bytes[i] = 0x11;
        chunk.Header(0x12345678, version, 0xFFFF);
        ProgramRecord record = FilledRecord(0xCD);
        // kUnknownVersion, with magic, version and flags copied and nothing else.
        EXPECT_EQ(ReadExact(record, chunk), ChunkReadResult::kUnknownVersion);
        ProgramRecord expected = FilledRecord(0xCD);
        expected.magic = 0x12345678;
        expected.version = version;
        expected.flags = 0xFFFF;
        // The whole record is compared byte for byte against the 0xCD filler with only those three
        // words changed.
        EXPECT_EQ(std::memcmp(&record, &expected, sizeof record), 0) << std::hex << version;
    }
}

TEST(ProgramChunk, ShortChunkStopsAtTheEndOfTheData) {
    for (const VersionLayoutCase& c : kVersionLayouts) {
        SCOPED_TRACE(testing::Message() << "version 0x" << std::hex << c.version);
        const ChunkBytes chunk = ChunkWithMarkers(c);

        // Every length: nothing may be read past the data (AddressSanitizer watches the copy).
        for (std::size_t length = 0; length < c.size; ++length) {
            ProgramRecord record = FilledRecord(0xCD);
            const ChunkReadResult result = ReadExact(record, chunk.bytes, length);
            // Below kChunkHeaderSize the header is incomplete and gives kNoHeader; any other
            // length short of the version's full size, even one byte short, gives kTruncated.
            EXPECT_EQ(result, length < kChunkHeaderSize ? ChunkReadResult::kNoHeader : ChunkReadResult::kTruncated);
        }

        // Cut after dryLevel: dryLevel is read, wetLevel keeps its value; the header words too.
        ProgramRecord record = FilledRecord(0xCD);
        // Length dry + 4 ends right after dryLevel, so dryLevel is whole and the word after it is
        // absent.
        ReadExact(record, chunk.bytes, c.dry + 4);
        EXPECT_EQ(record.dryLevel, 11.0f);
        // Word 12, the wetLevel named above, keeps the filler bits, so no partial or later field
        // is copied.
        EXPECT_EQ(WordBits(record, 12), 0xCDCDCDCDu);
        EXPECT_EQ(WordBits(record, 30), 0xCDCDCDCDu) << "halfLife";

        // Cut inside the header: the whole words there are taken.
        record = FilledRecord(0xCD);
        // Seven bytes hold the magic word whole and three bytes of the version word; only whole
        // words are taken, so magic is set while version keeps 0xCDCDCDCD.
        EXPECT_EQ(ReadExact(record, chunk.bytes, 7), ChunkReadResult::kNoHeader);
        EXPECT_EQ(record.magic, kProgramMagic);
        EXPECT_EQ(record.version, 0xCDCDCDCDu);
    }
}

TEST(ProgramChunk, LegacyConversionsOnSeveralThreadsDoNotMeetInTheScratchArea) {
    // Each thread converts its own 0x3000 chunk over and over; the scratch area is shared by the
    // process, so without the conversion lock descriptions and values would cross over.
    constexpr int kThreads = 4;
    // One flag per thread; each thread writes only its own element, and the main thread reads them
    // after join.
    bool mixed[kThreads] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &mixed] {
            // Each thread has its own letter and its own dryLevel at 44, the 0x3000 offset, so a
            // value from another thread's chunk can be told apart.
            const std::string text(400, char('a' + t));
            ChunkBytes chunk(1056);
            chunk.Header(kProgramMagic, 0x3000, 0).Float(44, float(t)).Text(544, text);
            for (int round = 0; round < 2000; ++round) {
                ProgramRecord record = FilledRecord(0);
                // Reads straight from the whole chunk; this test watches for crossing, not cut
                // input.
                ReadProgramChunk(record, chunk.bytes.data(), chunk.bytes.size());
                // Any round whose dryLevel or description differs from this thread's own marks the
                // thread.
                if (record.dryLevel != float(t) || text != record.description) mixed[t] = true;
            }
        });
    }
    // Joining before reading mixed makes every thread's writes visible here.
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_FALSE(mixed[t]) << "thread " << t;
}

TEST(ProgramChunk, NullDataReadsNothing) {
    ProgramRecord record = FilledRecord(0xCD);
    // A null pointer with a nonzero size gives kNoHeader, and the magic keeps its filler.
    EXPECT_EQ(ReadProgramChunk(record, nullptr, 880), ChunkReadResult::kNoHeader);
    EXPECT_EQ(record.magic, 0xCDCDCDCDu);
}

}  // namespace
}  // namespace nevik
