// mix_lock_test.cpp: the mix lock ("keep dry and wet when loading programs") through the host's
// loads. With the lock on, a program load (effSetProgram, effSetChunk of a program chunk, a
// library load message) keeps the dry and wet levels that play; a session restore (effSetChunk of
// a whole instance) brings back the saved mix whatever the lock. Loads kept while the audio thread
// holds the lock count the same when they are applied.

#include "plugin/effect_plugin.h"
#include "plugin/entry.h"
#include "program/instance_trailer.h"
#include "support/plugin/plugin_test_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace nevik::test {
namespace {

constexpr std::size_t kNameOffset = 12;  // name, 28 bytes
constexpr std::size_t kDryOffset = 40;   // dryLevel, then wetLevel

struct Mix {
    float dry, wet;
};
constexpr Mix kPlaying{20.0f, 80.0f};  // the mix of the program that plays before the loads
// Three programs, each with a mix of its own.
constexpr Mix kProgramMixes[3] = {{10.0f, 90.0f}, {55.0f, 45.0f}, {100.0f, 0.0f}};
const char* const kProgramNames[3] = {"Echo", "Room", "Plain"};

enum class Load {
    kSetProgram,        // effSetProgram to the program's slot
    kProgramChunk,      // effSetChunk, isPreset 1
    kLoadMessage,       // a program the library worker posted, delivered by effEditIdle
    kSessionChunk,      // effSetChunk, isPreset 0
    kProgramChunkKept,  // effSetChunk isPreset 1 while the audio thread holds instanceLock
    kSessionChunkKept,  // the same with isPreset 0
};

struct Case {
    const char* name;
    Load load;
    bool lock;
    bool keepsMix;
};
const Case kCases[] = {
    {"setProgram, lock off", Load::kSetProgram, false, false},
    {"setProgram, lock on", Load::kSetProgram, true, true},
    {"program chunk, lock off", Load::kProgramChunk, false, false},
    {"program chunk, lock on", Load::kProgramChunk, true, true},
    {"load message, lock off", Load::kLoadMessage, false, false},
    {"load message, lock on", Load::kLoadMessage, true, true},
    {"kept program chunk, lock on", Load::kProgramChunkKept, true, true},
    {"session chunk, lock off", Load::kSessionChunk, false, false},
    {"session chunk, lock on", Load::kSessionChunk, true, false},
    {"kept session chunk, lock on", Load::kSessionChunkKept, true, false},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// A NevikVerb instance with the three programs in slots 1 to 3 and slot 0 current at kPlaying.
class MixLock : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        effect = VSTPluginMain(FakeHostCallback);
        ASSERT_NE(effect, nullptr);
        OpenAndResume(effect);
        Plugin().core.programs.keepMixOnLoad.store(0);  // whatever this machine's settings say
        for (int i = 0; i < 3; ++i) {
            programs[i] = ChunkWith(Chunk(1), kProgramNames[i], kProgramMixes[i]);
            sessions[i] = ChunkWith(Chunk(0), kProgramNames[i], kProgramMixes[i]);
            Dispatch(effect, effSetProgram, 0, i + 1);
            SetChunk(sessions[i], false);
        }
        Dispatch(effect, effSetProgram, 0, 0);
        SetChunk(ChunkWith(Chunk(0), "Playing", kPlaying), false);
    }
    void TearDown() override {
        if (effect) Dispatch(effect, effClose);
    }
    EffectPlugin& Plugin() { return *EffectPlugin::FromEffect(effect); }

    std::vector<std::uint8_t> Chunk(VstInt32 isPreset) {
        void* data = nullptr;
        const VstIntPtr size = Dispatch(effect, effGetChunk, isPreset, 0, &data);
        if (size <= 0 || !data) return {};
        return std::vector<std::uint8_t>(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    }
    static std::vector<std::uint8_t> ChunkWith(std::vector<std::uint8_t> chunk, const char* name, Mix mix) {
        EXPECT_GE(chunk.size(), kInstanceTrailerOffset);
        std::memset(chunk.data() + kNameOffset, 0, 28);
        std::memcpy(chunk.data() + kNameOffset, name, std::strlen(name));
        std::memcpy(chunk.data() + kDryOffset, &mix.dry, 4);  // little-endian like the machine
        std::memcpy(chunk.data() + kDryOffset + 4, &mix.wet, 4);
        return chunk;
    }
    void SetChunk(std::vector<std::uint8_t> chunk, bool isPreset) {
        Dispatch(effect, effSetChunk, isPreset ? 1 : 0, static_cast<VstIntPtr>(chunk.size()), chunk.data());
    }
    // The current program's name and mix, as a host reads them back.
    void ReadCurrent(std::string& name, Mix& mix) {
        const std::vector<std::uint8_t> chunk = Chunk(1);
        ASSERT_EQ(chunk.size(), kInstanceTrailerOffset);
        name = reinterpret_cast<const char*>(chunk.data() + kNameOffset);
        std::memcpy(&mix.dry, chunk.data() + kDryOffset, 4);
        std::memcpy(&mix.wet, chunk.data() + kDryOffset + 4, 4);
    }

    void LoadProgram(Load load, int i) {
        switch (load) {
        case Load::kSetProgram: Dispatch(effect, effSetProgram, 0, i + 1); break;
        case Load::kProgramChunk: SetChunk(programs[i], true); break;
        case Load::kSessionChunk: SetChunk(sessions[i], false); break;
        case Load::kLoadMessage:
            ASSERT_TRUE(Plugin().PostLoadChunk(programs[i].data(), static_cast<std::uint32_t>(programs[i].size()), 0));
            Dispatch(effect, effEditIdle);
            break;
        case Load::kProgramChunkKept:
        case Load::kSessionChunkKept: {
            {
                SpinGuard busy(Plugin().core.instanceLock, kUnboundedAttempts);  // as if inside processReplacing
                if (load == Load::kProgramChunkKept) SetChunk(programs[i], true);
                else SetChunk(sessions[i], false);
                ASSERT_EQ(Plugin().lockFailed, 1) << "kept for the next holder of the lock";
            }
            break;  // ReadCurrent's effGetChunk applies it
        }
        }
    }

    FakeHost host;
    FakeHost::Scope scope{host};
    AEffect* effect = nullptr;
    std::vector<std::uint8_t> programs[3], sessions[3];
};

TEST_P(MixLock, ProgramLoadsKeepTheMixThatPlaysAndSessionsRestoreTheirOwn) {
    const Case& c = GetParam();
    Plugin().core.programs.keepMixOnLoad.store(c.lock ? 1 : 0);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(kProgramNames[i]);
        LoadProgram(c.load, i);
        std::string name;
        Mix mix{};
        ReadCurrent(name, mix);
        EXPECT_EQ(name, kProgramNames[i]) << "the program itself is loaded";
        const Mix expected = c.keepsMix ? kPlaying : kProgramMixes[i];
        EXPECT_EQ(mix.dry, expected.dry);
        EXPECT_EQ(mix.wet, expected.wet);
    }
}

INSTANTIATE_TEST_SUITE_P(Loads, MixLock, ::testing::ValuesIn(kCases), [](const ::testing::TestParamInfo<Case>& row) {
    std::string name = row.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

}  // namespace
}  // namespace nevik::test
