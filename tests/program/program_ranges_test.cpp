// The ranges of a program's values and the mending of loaded programs: the table against the
// "Init" program it falls back on, and each kind of range as a table of stored and mended values.
// (The bank's tests hold that it mends what it stores and selects.)

#include "program/program_ranges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "support/program/chunk_bytes.h"
#include "support/program/factory_files.h"
#include "program/program_chunk.h"
#include "program/program_file.h"

namespace nevik {
namespace {

using test::Bits;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Raw bits of 32-bit word `word` of the record, counted from its first byte.
std::uint32_t WordOf(const ProgramRecord& record, int word) {
    std::uint32_t bits;
    std::memcpy(&bits, reinterpret_cast<const unsigned char*>(&record) + std::size_t(word) * 4, 4);
    return bits;
}

// Writes raw bits into a word, so a float field can hold NaN bits and an integer field can hold
// float bits.
void PutWord(ProgramRecord& record, int word, std::uint32_t bits) {
    std::memcpy(reinterpret_cast<unsigned char*>(&record) + std::size_t(word) * 4, &bits, 4);
}

// A factory file decoded and read, and so migrated, into a zero-filled record.
ProgramRecord FactoryRecord(const std::vector<std::uint8_t>& file) {
    ProgramFileChunk chunk;
    EXPECT_EQ(DecodeProgramFile(file.data(), file.size(), chunk), ProgramFileResult::kOk);
    ProgramRecord record = test::FilledRecord(0);
    ReadProgramChunk(record, chunk.bytes, chunk.size);
    return record;
}

// The fallback for non-finite values is "Init.fxp" itself, word for word, and both factory
// programs lie wholly in range.
TEST(ProgramRanges, InitValuesAreThoseOfInitFxpAndFactoryProgramsNeedNoMending) {
    ASSERT_FALSE(test::InitFile().empty() || test::RuzureFile().empty()) << "factory resources missing";
    const ProgramRecord init = FactoryRecord(test::InitFile());
    // Every word from dryLevel through tapOutputGain + 2, the last of the three tap gains, must
    // match Init word for word.
    for (int word = int(NEVIK_PROGRAM_WORD(dryLevel)); word <= int(NEVIK_PROGRAM_WORD(tapOutputGain)) + 2; ++word)
        EXPECT_EQ(InitProgramWord(word), WordOf(init, word)) << "word " << word;

    // Neither factory program has a word out of range, so mending returns false and changes no
    // byte.
    for (const ProgramRecord& factory : {init, FactoryRecord(test::RuzureFile())}) {
        ProgramRecord mended = factory;
        EXPECT_FALSE(MakeProgramPlayable(mended)) << factory.name;
        EXPECT_EQ(std::memcmp(&mended, &factory, sizeof factory), 0) << factory.name;
    }
}

TEST(ProgramRanges, EveryRowHasAnInitValueInsideItsRange) {
    for (const ProgramControl& row : kControls) {
        if (row.count == 0) continue;  // not a field row
        // Each row starts from a fresh Init record, so one row's NaNs cannot affect another.
        ProgramRecord record = FactoryRecord(test::InitFile());
        // Every word of the row becomes NaN.
        for (int word = row.word; word < row.word + row.count; ++word) PutWord(record, word, Bits(kNaN));
        if (row.bound == RangeKind::kInteger) continue;  // an integer word is never NaN: clamped
        // Mending reports a change, and each NaN word must return to its Init value, which the
        // loop below checks.
        EXPECT_TRUE(MakeProgramPlayable(record)) << "word " << int(row.word);
        for (int word = row.word; word < row.word + row.count; ++word)
            EXPECT_EQ(WordOf(record, word), InitProgramWord(word)) << "word " << int(row.word);
    }
}

struct MendCase {
    const char* what;
    int word;
    std::uint32_t flags;   // the record's flags (time-base mode)
    std::uint32_t stored;  // bits as loaded
    std::uint32_t mended;  // bits after MakeProgramPlayable
};

// Converts a signed integer to its 32-bit pattern, e.g. -1 gives 0xFFFFFFFF.
std::uint32_t Int(std::int32_t value) { return std::uint32_t(value); }

TEST(ProgramRanges, ValuesOutOfRangeGoToTheNearestInRangeAndNonFiniteOnesToInit) {
    constexpr int kLfo2Period = NEVIK_PROGRAM_WORD(lfo[1].period);
    // The flags value that puts the time base in tempo mode.
    constexpr std::uint32_t kTempoMode = kTimeBaseTempo << kTimeBaseModeShift;
    // Out-of-range values go to the nearest bound (lowcut 1e30 to 2000, -5 to 2) and non-finite
    // ones to Init's value; half life has a stop at 0 below 0.1, so 0.04 goes to 0 and 0.06 to
    // 0.1; signed magnitudes keep their sign, -0.07 becoming -0.1; NaN bits in a shape word come
    // out as 6 and -inf bits as 0; the time base runs up to 1 in seconds and up to 12 in tempo
    // mode.
    const MendCase cases[] = {
        // plain ranges
        {"lowcut far above", NEVIK_PROGRAM_WORD(lowcut), 0, Bits(1e30f), Bits(2000.0f)},
        {"lowcut below", NEVIK_PROGRAM_WORD(lowcut), 0, Bits(-5.0f), Bits(2.0f)},
        {"lowcut NaN: Init's", NEVIK_PROGRAM_WORD(lowcut), 0, Bits(kNaN), Bits(500.0f)},
        {"out gain +inf: Init's", NEVIK_PROGRAM_WORD(outputGain), 0, Bits(kInf), Bits(1.0f)},
        {"out gain 0: -60 dB", NEVIK_PROGRAM_WORD(outputGain), 0, Bits(0.0f), Bits(0.001f)},
        {"input vector -1e30", NEVIK_PROGRAM_WORD(inputVector[1][0]), 0, Bits(-1e30f), Bits(-1.0f)},
        {"theta -0 kept", NEVIK_PROGRAM_WORD(theta), 0, Bits(-0.0f), Bits(-0.0f)},
        {"tap in range kept", NEVIK_PROGRAM_WORD(tap2Position[3]), 0, Bits(0.123456f), Bits(0.123456f)},
        // a stop at zero
        {"half life 0 kept", NEVIK_PROGRAM_WORD(halfLife), 0, Bits(0.0f), Bits(0.0f)},
        {"half life near 0", NEVIK_PROGRAM_WORD(halfLife), 0, Bits(0.04f), Bits(0.0f)},
        {"half life near 0.1", NEVIK_PROGRAM_WORD(halfLife), 0, Bits(0.06f), Bits(0.1f)},
        {"half life negative", NEVIK_PROGRAM_WORD(halfLife), 0, Bits(-3.0f), Bits(0.0f)},
        {"half life +1e30", NEVIK_PROGRAM_WORD(halfLife), 0, Bits(1e30f), Bits(1000.0f)},
        // signed magnitudes
        {"env delay -1e30", NEVIK_PROGRAM_WORD(envDelayDepth), 0, Bits(-1e30f), Bits(-10000.0f)},
        {"env inverter -0.07", NEVIK_PROGRAM_WORD(envInverterDepth), 0, Bits(-0.07f), Bits(-0.1f)},
        {"LFO2 period follows LFO1", NEVIK_PROGRAM_WORD(lfo[1].period), 0, Bits(-1.0f), Bits(-1.0f)},
        {"LFO2 period 0", kLfo2Period, 0, Bits(0.0f), Bits(0.001f)},
        {"LFO2 period -1e30", kLfo2Period, 0, Bits(-1e30f), Bits(-20.0f)},
        {"LFO2 period -inf: Init's", kLfo2Period, 0, Bits(-kInf), Bits(1.0f)},
        // integers
        {"shape of NaN bits", NEVIK_PROGRAM_WORD(lfo[0].shape), 0, Bits(kNaN), Int(6)},
        {"shape of -inf bits", NEVIK_PROGRAM_WORD(lfo[1].shape), 0, Bits(-kInf), Int(0)},
        {"shape S&H kept", NEVIK_PROGRAM_WORD(lfo[1].shape), 0, Int(kShapeSampleHold), Int(kShapeSampleHold)},
        // the time base by its mode
        {"seconds above 1 s", NEVIK_PROGRAM_WORD(timeBase), 0, Bits(8.0f), Bits(1.0f)},
        {"seconds 0", NEVIK_PROGRAM_WORD(timeBase), 0, Bits(0.0f), Bits(0.000001f)},
        {"tempo note 8 kept", NEVIK_PROGRAM_WORD(timeBase), kTempoMode, Bits(8.0f), Bits(8.0f)},
        {"tempo note 1e30", NEVIK_PROGRAM_WORD(timeBase), kTempoMode, Bits(1e30f), Bits(12.0f)},
    };
    for (const MendCase& c : cases) {
        // Starts from the second factory program, which needs no mending, so only the case's word
        // can change.
        ProgramRecord record = FactoryRecord(test::RuzureFile());
        // The flags are set per case because the time base's range depends on its mode.
        record.flags = c.flags;
        PutWord(record, c.word, c.stored);
        const ProgramRecord before = record;
        // MakeProgramPlayable returns true exactly when a word changed, which here is when stored
        // and mended differ.
        EXPECT_EQ(MakeProgramPlayable(record), c.stored != c.mended) << c.what;
        EXPECT_EQ(WordOf(record, c.word), c.mended) << c.what;
        // Putting the stored bits back must restore the record exactly, proving that no other word
        // was touched.
        PutWord(record, c.word, c.stored);
        EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0) << c.what << ": another word changed";
    }
}

}  // namespace
}  // namespace nevik
