// The host's program file code and the plug-in's, written apart, read each other's files.

#include "program/program_file.h"
#include "program_file.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

nevik::ProgramRecord MakeRecord() {
    nevik::ProgramRecord record{};
    record.magic = nevik::kProgramMagic;
    record.version = nevik::kProgramVersion;
    record.flags = 0x1234;
    std::strcpy(record.name, "Cross check");
    record.dryLevel = 42.0f;
    return record;
}

// The plug-in encodes and the host parses. The host must see an opaque-chunk program with the id,
// version and name below, and its chunk must be the 880 bytes after the 60-byte header, unchanged.
TEST(ProgramFileCrossCheck, HostReadsWhatThePluginWrites) {
    std::vector<std::uint8_t> bytes(nevik::kProgramFileSize);
    ASSERT_EQ(nevik::EncodeProgramFile(bytes.data(), bytes.size(), MakeRecord()), nevik::kProgramFileSize);
    nevikhost::ProgramFile file;
    std::string error;
    ASSERT_TRUE(nevikhost::ParseProgramFileBytes(bytes, file, error)) << error;
    EXPECT_EQ(file.formatMagic, nevikhost::kFourCcOpaqueChunk);
    EXPECT_EQ(file.pluginId, 0x3C9B5001u);
    EXPECT_EQ(file.pluginVersion, 770u);
    EXPECT_EQ(file.name, "Cross check");
    ASSERT_EQ(file.chunk.size(), 880u);
    EXPECT_EQ(0, std::memcmp(file.chunk.data(), bytes.data() + 60, 880));
    // And the host writes the same bytes back.
    EXPECT_EQ(nevikhost::ProgramFileBytes(file), bytes);
}

// The host wraps the plug-in's chunk bytes, offset 60 to the end, in a file of its own, and the
// plug-in must decode that back to the same 880 bytes.
TEST(ProgramFileCrossCheck, PluginReadsWhatTheHostWrites) {
    std::vector<std::uint8_t> original(nevik::kProgramFileSize);
    nevik::EncodeProgramFile(original.data(), original.size(), MakeRecord());
    nevikhost::ProgramFile file;
    file.pluginId = 0x3C9B5001;
    file.pluginVersion = 770;
    file.name = "Cross check";
    file.chunk.assign(original.begin() + 60, original.end());

    auto chunk = std::make_unique<nevik::ProgramFileChunk>();
    const std::vector<std::uint8_t> written = nevikhost::ProgramFileBytes(file);
    ASSERT_EQ(nevik::DecodeProgramFile(written.data(), written.size(), *chunk), nevik::ProgramFileResult::kOk);
    ASSERT_EQ(chunk->size, 880u);
    EXPECT_EQ(0, std::memcmp(chunk->bytes, original.data() + 60, 880));

    // A file the host writes for another plug-in is one the plug-in refuses.
    file.pluginId = 0x3C9B5002;
    // Only the plug-in id differs from the file accepted above, so the refusal can rest on that
    // field alone.
    const std::vector<std::uint8_t> foreign = nevikhost::ProgramFileBytes(file);
    EXPECT_EQ(nevik::DecodeProgramFile(foreign.data(), foreign.size(), *chunk),
              nevik::ProgramFileResult::kForeignPlugin);
}

}  // namespace
