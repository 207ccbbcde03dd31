// preset_source_test.cpp: the program source parser and the writers of the older chunk layouts
// (tools/make-presets), whose results the product's reader must turn back into the source.

#include "preset_source.h"
#include "program/program_chunk.h"
#include "program/program_file.h"
#include "program_file_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace nevik {
namespace {

const std::string kHead = "name = Test\ndescription = A test program.\n";

// A parse failure is recorded with the parser's message, but the source is still returned, so the
// calling test goes on checking fields.
PresetSource Parse(const std::string& body) {
    PresetSource source;
    std::string error;
    EXPECT_TRUE(ParsePresetSource(kHead + body, source, error)) << error;
    return source;
}

// Worked conversions checked here: 25 ms becomes 0.025; 40 becomes 0.4 and support 20 becomes 0.2;
// outputGain 6 dB becomes 10^(6/20) ≈ 1.9953; "gate 4" is stored as 0.25, while "duck 3" stays 3;
// lowcut off is stored as 2; and "follow" becomes a negative period.
TEST(PresetSource, ValuesAreConvertedFromTheUnitsTheEditorShows) {
    const PresetSource s = Parse(
        "timeBase = 25 ms\n"
        "tap1Position = 10 20 30 40\n"
        "lfo1.spread = 90\n"
        "outputGain = 6\n"
        "support = 20\n"
        "decayRatio = gate 4\n"
        "outputRatio = duck 3\n"
        "lowcut = off\n"
        "highcut = 4500 Hz\n"
        "matrixU = 1 1 0 0\n"
        "lfo2.period = follow\n"
        "lfo2.shape = S&H\n"
        "emphasis = H\n"
        "multitap = on\n");
    const ProgramRecord& r = s.record;
    EXPECT_FLOAT_EQ(r.timeBase, 0.025f);
    EXPECT_EQ(TimeBaseModeOf(r), kTimeBaseSeconds);
    EXPECT_FLOAT_EQ(r.tap1Position[3], 0.4f);
    EXPECT_FLOAT_EQ(r.lfo[0].spread, 100.0f) << "90 degrees shown is 100 stored";
    EXPECT_NEAR(r.outputGain, 1.9953f, 1e-4f);
    EXPECT_FLOAT_EQ(r.support, 0.2f);
    EXPECT_FLOAT_EQ(r.decayRatio, 0.25f);
    EXPECT_FLOAT_EQ(r.outputRatio, 3.0f);
    EXPECT_FLOAT_EQ(r.lowcut, 2.0f);
    EXPECT_FLOAT_EQ(r.highcut, 4500.0f);
    // matrixU "1 1 0 0" is normalised to unit length, so each of the two ones becomes 1/√2 = √0.5.
    EXPECT_FLOAT_EQ(r.matrixU[0], std::sqrt(0.5f));
    EXPECT_LT(r.lfo[1].period, 0.0f);
    EXPECT_EQ(r.lfo[1].shape, kShapeSampleHold);
    EXPECT_EQ(r.flags & (kFlagEmphasisMask | kFlagMultitap), 0x200u | kFlagMultitap);
    // With no chunkVersion line in the source, the current kProgramVersion is used.
    EXPECT_EQ(s.chunkVersion, kProgramVersion);
}

// Each unit selects a mode. Seconds and microseconds are stored in seconds, and frequencies are
// stored as their period, e.g. 2 kHz as 0.0005. Note values are stored as the numbers listed: 1/4
// gives 4, ~1/1 gives 0 and 3/128 gives 11.
TEST(PresetSource, TimeBaseModes) {
    struct Case {
        const char* text;
        std::uint32_t mode;
        float stored;
    };
    for (const Case c : {Case{"0.5 s", kTimeBaseSeconds, 0.5f}, Case{"250 us", kTimeBaseSeconds, 0.00025f},
                         Case{"220 Hz", kTimeBaseFrequency, 1.0f / 220.0f}, Case{"2 kHz", kTimeBaseFrequency, 0.0005f},
                         Case{"1/4 note", kTimeBaseTempo, 4.0f}, Case{"~1/1 note", kTimeBaseTempo, 0.0f},
                         Case{"3/128 note", kTimeBaseTempo, 11.0f}}) {
        const PresetSource s = Parse(std::string("timeBase = ") + c.text + "\n");
        EXPECT_EQ(TimeBaseModeOf(s.record), c.mode) << c.text;
        EXPECT_FLOAT_EQ(s.record.timeBase, c.stored) << c.text;
    }
}

TEST(PresetSource, MistakesAreRefusedWithTheirLine) {
    struct Case {
        std::string text;
        std::string error;
    };
    for (const Case& c : {Case{kHead + "wetLevel = 30\nwetLevel = 40\n", "line 4: repeated key 'wetLevel'"},
                          Case{kHead + "wetLevels = 30\n", "line 3: unknown key 'wetLevels'"},
                          Case{kHead + "delayLength = 1 2 3\n", "line 3: bad value for 'delayLength': 1 2 3"},
                          Case{kHead + "timeBase = 1/5 note\n", "line 3: bad value for 'timeBase': 1/5 note"},
                          Case{kHead + "decayRatio = duck 0.5\n", "line 3: bad value for 'decayRatio': duck 0.5"},
                          Case{kHead + "matrixV = 0 0 0 0\n", "line 3: bad value for 'matrixV': 0 0 0 0"},
                          Case{kHead + "chunkVersion = 0x3000\n", "line 3: bad value for 'chunkVersion': 0x3000"},
                          Case{kHead + "dryLevel 100\n", "line 3: expected key = value"},
                          Case{"name = " + std::string(28, 'n') + "\n", "line 1: bad value for 'name': " + std::string(28, 'n')},
                          Case{"name = X\n", "no description"}}) {
        PresetSource source;
        std::string error;
        EXPECT_FALSE(ParsePresetSource(c.text, source, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

// A record that uses a feature an old layout lacks is refused for that layout and every older
// one, and accepted from the version that introduced it.
TEST(LegacyChunks, FeaturesAreRefusedBeforeTheVersionThatIntroducedThem) {
    struct Case {
        const char* body;
        std::uint32_t firstVersion;
    };
    // Every case appends this line because a record without swapRowsColumns is refused on its own
    // (see the last check). Without it, the refusals would not come from the feature under test
    // alone.
    const char* const swap = "swapRowsColumns = on\n";
    for (const Case c : {Case{"lfo1.inverterDepth = 2\n", 0xD000}, Case{"emphasis = N\n", 0xC000},
                         Case{"tapOutputs = on\ntapOutputGain = 50 0 0\nmultitap = on\n", 0xC000},
                         Case{"filtersBeforeOutput = on\n", 0xB000}, Case{"multitap = on\n", 0xB000},
                         Case{"support = 10\n", 0x9000}, Case{"lfo2.delayDepth = 5\n", 0x8000},
                         Case{"lfo1.shape = Triangle\n", 0x7000}, Case{"outputGain = 3\n", 0x6000}}) {
        PresetSource source = Parse(std::string(c.body) + swap);
        // The ten layouts from 0x4000 to 0xD000 are each tried, and writing must succeed exactly
        // from firstVersion on. For example, support (0x9000) is refused for 0x4000 to 0x8000 and
        // accepted for 0x9000 to 0xD000.
        for (std::uint32_t version = 0x4000; version <= 0xD000; version += 0x1000) {
            std::vector<std::uint8_t> chunk;
            std::string error;
            EXPECT_EQ(WriteChunkInVersion(source.record, version, chunk, error), version >= c.firstVersion)
                << c.body << std::hex << " in 0x" << version << ": " << error;
        }
    }
    std::vector<std::uint8_t> chunk;
    std::string error;
    EXPECT_FALSE(WriteChunkInVersion(Parse("").record, 0x9000, chunk, error)) << "the reader sets swapRowsColumns";
}

// Every older layout, read by the product's reader, gives back the record it was written from:
// a record that uses what each version can carry, taps in use, beta and theta set.
TEST(LegacyChunks, EveryLayoutRoundTripsThroughTheProductsReader) {
    // The record turns on taps, nonzero beta and theta, and LFO depth and spread. This makes every
    // field each layout can carry differ from its default.
    const PresetSource s = Parse(
        "swapRowsColumns = on\ncrossMixing = on\ninnerFeedback = on\nmultitap = on\nbeta = -12\ntheta = 8\n"
        "tap1Position = 10 20 30 40\ntap3Position = 80 81 82 83\nhalfLife = 5\nlfo1.delayDepth = 3\n"
        "lfo1.spread = 45\nmagic = 0x3C9B507C\n");
    for (std::uint32_t version = 0x4000; version <= 0xD000; version += 0x1000) {
        std::vector<std::uint8_t> chunk;
        std::string error;
        ASSERT_TRUE(WriteChunkInVersion(s.record, version, chunk, error)) << error;
        ProgramRecord read;
        // Filling with 0xAB ensures that any field the reader leaves unwritten fails the
        // comparison, instead of matching a zero by chance.
        std::memset(&read, 0xAB, sizeof read);
        EXPECT_EQ(ReadProgramChunk(read, chunk.data(), chunk.size()), ChunkReadResult::kRead);
        ProgramRecord expected = s.record;
        // spare is set to zero on both sides, which leaves it out of the byte comparison.
        read.spare = expected.spare = 0;
        EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0) << std::hex << "version 0x" << version;
    }
}

TEST(LegacyChunks, TheEarlyFileHeaderHasNoSizeNameOrVersion) {
    PresetSource s = Parse("");
    s.headerStyle = FileHeaderStyle::kEarly;
    std::vector<std::uint8_t> file;
    std::string error;
    // The file keeps the fixed kProgramFileSize even with the early header style.
    ASSERT_TRUE(ProgramFileForSource(s, file, error)) << error;
    ASSERT_EQ(file.size(), kProgramFileSize);
    // The early header is compared byte for byte against this table.
    const std::uint8_t expected[28] = {'C', 'c', 'n', 'K', 0, 0, 0, 0, 'F', 'P', 'C', 'h', 0, 0,
                                       0,   1,   0x3C, 0x9B, 0x50, 0x01, 0, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(file.data(), expected, sizeof expected), 0);
    EXPECT_EQ(file[28], 0) << "empty program name";
    ProgramFileChunk chunk;
    // The decoder accepts the early header and still finds a chunk of 880 bytes, even though the
    // header carries no size.
    EXPECT_EQ(DecodeProgramFile(file.data(), file.size(), chunk), ProgramFileResult::kOk);
    EXPECT_EQ(chunk.size, 880u);
}

}  // namespace
}  // namespace nevik
