// Program files as nevikhost reads and writes them: the exact header bytes, round trips, and a
// table of damaged files that must be refused with a reason.

#include "program_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace nevikhost {
namespace {

// The chunk bytes follow i * 7 + 3, so the first chunk byte is 3 and neighbouring bytes differ; a
// shifted or cut chunk then shows up in a byte comparison.
ProgramFile MakeChunkProgram(std::size_t chunkSize) {
    ProgramFile f;
    f.formatMagic = kFourCcOpaqueChunk;
    f.pluginId = 0x3C9B5001;
    f.pluginVersion = 770;
    f.parameterCount = 0;
    f.name = "Init";
    f.chunk.resize(chunkSize);
    for (std::size_t i = 0; i < chunkSize; ++i)
        f.chunk[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return f;
}

// Writes v big-endian at offset `at`: i = 0 takes the top byte (v >> 24) and i = 3 the lowest. The
// caller must leave room for four bytes.
void PutU32Be(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// A 60-byte header and 880 bytes of chunk give 940. The name text starts at offset 28 and is
// zero-padded through 55, the chunk length sits at 56, and the chunk starts at 60.
TEST(ProgramFileWriter, ChunkProgramHasTheStandardHeaderBytes) {
    const std::vector<std::uint8_t> bytes = ProgramFileBytes(MakeChunkProgram(880));
    ASSERT_EQ(bytes.size(), 940u);
    const std::uint8_t header[] = {0x43, 0x63, 0x6E, 0x4B, 0x00, 0x00, 0x03, 0xA4, 0x46, 0x50, 0x43, 0x68, 0x00, 0x00,
                                   0x00, 0x01, 0x3C, 0x9B, 0x50, 0x01, 0x00, 0x00, 0x03, 0x02, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(0, std::memcmp(bytes.data(), header, sizeof(header)));
    EXPECT_EQ(0, std::memcmp(bytes.data() + 28, "Init", 4));
    for (std::size_t i = 32; i < 56; ++i)
        EXPECT_EQ(bytes[i], 0) << "name padding at " << i;
    const std::uint8_t chunkSize[] = {0x00, 0x00, 0x03, 0x70};
    EXPECT_EQ(0, std::memcmp(bytes.data() + 56, chunkSize, 4));
    EXPECT_EQ(bytes[60], 3);
    // The last chunk byte, index 879, wraps modulo 256 through the cast.
    EXPECT_EQ(bytes[939], static_cast<std::uint8_t>(879 * 7 + 3));
}

// Forty characters go in. Offsets 28 to 54 hold the first 27, and offset 55, the field's last
// byte, holds the terminator.
TEST(ProgramFileWriter, NameIsCutTo27CharactersAndNulTerminated) {
    ProgramFile f = MakeChunkProgram(4);
    f.name = std::string(40, 'n');
    const std::vector<std::uint8_t> bytes = ProgramFileBytes(f);
    EXPECT_EQ(bytes[28 + 26], 'n');
    EXPECT_EQ(bytes[28 + 27], 0);
}

TEST(ProgramFileReader, ReadsBackBothFormats) {
    const ProgramFile chunk = MakeChunkProgram(880);
    const ProgramFile emptyChunk = MakeChunkProgram(0);  // its chunk's data pointer is null
    ProgramFile params;
    params.formatMagic = kFourCcParameters;
    params.pluginId = 0x12345678;
    params.pluginVersion = 9;
    params.name = "Params";
    params.parameters = {0.25f, -1.0f, 1e-7f, 1.0f};

    // params is not const, so its address is cast to give all three pointers one type for the
    // braced list.
    for (const ProgramFile* original : {&chunk, &emptyChunk, static_cast<const ProgramFile*>(&params)}) {
        ProgramFile back;
        std::string error;
        ASSERT_TRUE(ParseProgramFileBytes(ProgramFileBytes(*original), back, error)) << error;
        EXPECT_EQ(back.formatMagic, original->formatMagic);
        EXPECT_EQ(back.formatVersion, 1u);
        EXPECT_EQ(back.pluginId, original->pluginId);
        EXPECT_EQ(back.pluginVersion, original->pluginVersion);
        EXPECT_EQ(back.name, original->name);
        EXPECT_EQ(back.chunk, original->chunk);
        // The values, including 1e-7 and -1, must come back equal, not merely close.
        EXPECT_EQ(back.parameters, original->parameters);
    }
}

TEST(ProgramFileReader, AcceptsFilesWithUnsetByteSizeAndFullLengthName) {
    // Some writers leave the byte size at 0, the version at 1 and fill all 28 name bytes.
    std::vector<std::uint8_t> bytes = ProgramFileBytes(MakeChunkProgram(1024));
    // Offset 4 is the byte size and offset 20 the plug-in version, which reads back as 1. The name
    // bytes get no terminator, yet the name still comes back as all 28 characters.
    PutU32Be(bytes, 4, 0);
    PutU32Be(bytes, 20, 1);
    std::memset(bytes.data() + 28, 'x', 28);
    ProgramFile f;
    std::string error;
    ASSERT_TRUE(ParseProgramFileBytes(bytes, f, error)) << error;
    EXPECT_EQ(f.chunk.size(), 1024u);
    EXPECT_EQ(f.pluginVersion, 1u);
    EXPECT_EQ(f.name, std::string(28, 'x'));
}

TEST(ProgramFileReader, RefusesDamagedFilesWithAReason) {
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", [](auto& b) { b.clear(); }, "too short"},
        {"header cut", [](auto& b) { b.resize(55); }, "too short"},
        {"foreign magic", [](auto& b) { b[3] = 'J'; }, "CcnK"},
        {"byte size beyond data", [](auto& b) { PutU32Be(b, 4, 0x10000); }, "truncated"},
        {"chunk bank (.fxb)", [](auto& b) { PutU32Be(b, 8, kFourCcOpaqueBank); }, "a bank of programs ('FBCh'"},
        {"parameter bank (.fxb)", [](auto& b) { PutU32Be(b, 8, kFourCcBank); PutU32Be(b, 12, 2); },
         "a bank of programs ('FxBk'"},
        {"other format", [](auto& b) { PutU32Be(b, 8, 0x58585858); }, "unknown program format"},
        {"version 3", [](auto& b) { PutU32Be(b, 12, 3); }, "version 3"},
        {"no chunk size", [](auto& b) { b.resize(56); PutU32Be(b, 4, 0); }, "before the chunk size"},
        {"chunk cut", [](auto& b) { b.pop_back(); PutU32Be(b, 4, 0); }, "runs past the end"},
        {"huge chunk size", [](auto& b) { PutU32Be(b, 56, 0xFFFFFFFF); PutU32Be(b, 4, 0); }, "plausible"},
        {"parameters cut", [](auto& b) { PutU32Be(b, 8, kFourCcParameters); PutU32Be(b, 24, 1000); PutU32Be(b, 4, 0); },
         "parameter values"},
    };
    // Each case damages a fresh file with a 16-byte chunk (76 bytes) and must fail with an error
    // containing its reason. Cases that also zero the byte size at offset 4 rely on the reader
    // taking 0 as unset, so the check on that field cannot report "truncated" ahead of the check
    // under test.
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = ProgramFileBytes(MakeChunkProgram(16));
        c.damage(bytes);
        ProgramFile f;
        std::string error;
        EXPECT_FALSE(ParseProgramFileBytes(bytes, f, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

}  // namespace
}  // namespace nevikhost
