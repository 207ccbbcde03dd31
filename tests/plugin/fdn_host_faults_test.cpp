// fdn_host_faults_test.cpp: a NevikVerb instance under a sloppy or hostile host: a dispatcher
// call that finds the audio thread holding the lock, null channel pointers, unusable sample rates.
// Every block must be written and every chunk request answered with the state.

#include "plugin/effect_plugin.h"
#include "plugin/entry.h"
#include "support/plugin/plugin_test_support.h"
#include "program/instance_trailer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace nevik::test {
namespace {

constexpr VstInt32 kFrames = 512;
constexpr float kUnwritten = std::numeric_limits<float>::quiet_NaN();  // the engine never writes a NaN

// A NevikVerb instance opened and resumed at 48 kHz, driven only through its record.
class FdnHostFaults : public ::testing::Test {
protected:
    void SetUp() override {
        effect = VSTPluginMain(FakeHostCallback);
        ASSERT_NE(effect, nullptr);
        OpenAndResume(effect);
        LoadProgram(0, "First", 1.0f);
    }
    void TearDown() override {
        if (effect) Dispatch(effect, effClose);
    }
    EffectPlugin& Plugin() { return *EffectPlugin::FromEffect(effect); }

    std::vector<std::uint8_t> Chunk() {
        void* data = nullptr;
        const VstIntPtr size = Dispatch(effect, effGetChunk, 0, 0, &data);
        if (size <= 0 || !data) return {};
        return std::vector<std::uint8_t>(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    }
    // Selects `slot` and loads the current program into it under another name, with the dry
    // signal at `dry` (the test program has no factory programs: its slots are silent).
    void LoadProgram(VstInt32 slot, const char* name, float dry) {
        Dispatch(effect, effSetProgram, 0, slot);
        std::vector<std::uint8_t> chunk = Chunk();
        ASSERT_EQ(chunk.size(), kInstanceChunkSize);
        std::memset(chunk.data() + 12, 0, 28);
        std::memcpy(chunk.data() + 12, name, std::strlen(name));
        std::memcpy(chunk.data() + 40, &dry, 4);  // dryLevel, little-endian like the machine
        Dispatch(effect, effSetChunk, 0, static_cast<VstIntPtr>(chunk.size()), chunk.data());
    }
    static std::string NameOf(const std::vector<std::uint8_t>& chunk) {
        return chunk.size() < 40 ? "" : std::string(reinterpret_cast<const char*>(chunk.data()) + 12);
    }
    // One block with the outputs marked unwritten first; true when every output sample was written.
    bool RunBlock(float** inputs, float** outputs) {
        for (float* out : {buffers.out0.data(), buffers.out1.data()}) std::fill(out, out + kFrames, kUnwritten);
        effect->processReplacing(effect, inputs, outputs, kFrames);
        return Written(buffers.out0) && Written(buffers.out1);
    }
    bool RunBlock() { return RunBlock(buffers.inputs, buffers.outputs); }
    static bool Written(const std::vector<float>& samples) {
        return std::all_of(samples.begin(), samples.end(), [](float v) { return std::isfinite(v); });
    }
    static bool Silent(const std::vector<float>& samples) {
        return std::all_of(samples.begin(), samples.end(), [](float v) { return v == 0.0f; });
    }

    FakeHost host;
    FakeHost::Scope scope{host};
    AEffect* effect = nullptr;
    StereoBuffers buffers{kFrames, 0.25f};
};

// The audio thread holds instanceLock (a long block, a loaded machine) while the host asks for
// the chunk and changes the program: the dispatcher gives up on the lock, but the chunk comes
// back whole, the program change is applied by the next block, and every block is written.
TEST_F(FdnHostFaults, BusyLockNeitherEmptiesTheChunkNorLosesTheProgramChange) {
    LoadProgram(2, "Second", 1.0f);
    Dispatch(effect, effSetProgram, 0, 0);
    ASSERT_TRUE(RunBlock());
    const std::vector<std::uint8_t> before = Chunk();
    ASSERT_EQ(NameOf(before), "First");
    {
        SpinGuard busy(Plugin().core.instanceLock, kUnboundedAttempts);  // as if inside processReplacing
        EXPECT_EQ(Chunk(), before) << "nothing pending: the state as it is";
        Dispatch(effect, effSetProgram, 0, 2);
        EXPECT_EQ(Dispatch(effect, effGetProgram), 2) << "the host reads back what it selected";
        EXPECT_EQ(Chunk(), before) << "the change waits for the next block: the state as applied so far";
        EXPECT_TRUE(RunBlock()) << "a block that cannot get the lock writes silence";
        EXPECT_TRUE(Silent(buffers.out0));
    }
    ASSERT_TRUE(RunBlock());
    const std::vector<std::uint8_t> after = Chunk();
    ASSERT_EQ(after.size(), kInstanceChunkSize);
    EXPECT_EQ(NameOf(after), "Second") << "program 2 is current";
    EXPECT_EQ(Plugin().lockFailed, 0);
    for (int block = 0; block < 4; ++block) EXPECT_TRUE(RunBlock());
    EXPECT_FALSE(Silent(buffers.out0)) << "the instance plays again by itself";
}

// A chunk load that finds the lock busy is kept; a chunk request meanwhile answers with it once
// it could be applied, and never with nothing.
TEST_F(FdnHostFaults, BusyLockKeepsAChunkLoadForTheNextBlock) {
    std::vector<std::uint8_t> program3 = Chunk();
    ASSERT_EQ(program3.size(), kInstanceChunkSize);
    std::memcpy(program3.data() + 12, "Kept while busy", 16);
    Dispatch(effect, effSetProgram, 0, 1);
    {
        SpinGuard busy(Plugin().core.instanceLock, kUnboundedAttempts);
        Dispatch(effect, effSetChunk, 0, static_cast<VstIntPtr>(program3.size()), program3.data());
        EXPECT_EQ(Chunk().size(), kInstanceChunkSize);
    }
    ASSERT_TRUE(RunBlock());
    EXPECT_EQ(Chunk(), program3) << "the kept load went into the current slot";
}

// Some hosts pass null for an unconnected input, sloppy ones for an output or the whole array: a
// missing input reads as silence, a missing output is skipped.
TEST_F(FdnHostFaults, NullChannelPointersReadAsSilenceAndAreSkipped) {
    struct Case {
        const char* name;
        bool inputsArray, outputsArray;  // the arrays themselves
        int missingInput, missingOutput; // one channel pointer null, -1 none
    };
    const Case cases[] = {
        {"no input array", false, true, -1, -1},
        {"no output array", true, false, -1, -1},
        {"input 1 unconnected", true, true, 1, -1},
        {"output 0 missing", true, true, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float* inputs[2] = {buffers.in0.data(), buffers.in1.data()};
        float* outputs[2] = {buffers.out0.data(), buffers.out1.data()};
        if (c.missingInput >= 0) inputs[c.missingInput] = nullptr;
        if (c.missingOutput >= 0) outputs[c.missingOutput] = nullptr;
        for (int block = 0; block < 4; ++block) {
            RunBlock(c.inputsArray ? inputs : nullptr, c.outputsArray ? outputs : nullptr);
            if (!c.outputsArray) continue;
            EXPECT_TRUE(c.missingOutput == 0 || Written(buffers.out0)) << "block " << block;
            EXPECT_TRUE(c.missingOutput == 1 || Written(buffers.out1)) << "block " << block;
        }
        if (!c.inputsArray) {
            for (float v : buffers.out0) ASSERT_LT(std::fabs(v), 1e-3f) << "silent input, silent output";
        }
    }
}

// An unusable rate gives silence until a usable one arrives; then the instance plays again.
TEST_F(FdnHostFaults, UnusableSampleRatesGiveSilenceUntilAUsableOne) {
    for (float rate : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f}) {
        SCOPED_TRACE(rate);
        Dispatch(effect, effSetSampleRate, 0, 0, nullptr, rate);
        for (int block = 0; block < 2; ++block) {
            ASSERT_TRUE(RunBlock()) << "block " << block << " left unwritten";
            EXPECT_TRUE(Silent(buffers.out0) && Silent(buffers.out1));
        }
        Dispatch(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
        for (int block = 0; block < 4; ++block) ASSERT_TRUE(RunBlock());
        EXPECT_FALSE(Silent(buffers.out0)) << "plays again at 48 kHz";
    }
}

TEST_F(FdnHostFaults, RatesAboveTheRangeAreHeldToIt) {
    Dispatch(effect, effSetSampleRate, 0, 0, nullptr, 1.0e7f);
    EXPECT_EQ(Plugin().core.sampleRate, 384000.0f);
    for (int block = 0; block < 4; ++block) ASSERT_TRUE(RunBlock());
    EXPECT_FALSE(Silent(buffers.out0));
}

}  // namespace
}  // namespace nevik::test
