// damaged_program_test.cpp: a program whose values no control could set (NaN, an infinity, 1e30)
// plays as a program, never as a DC at the output clamp: every single-value damage of the two
// factory programs' chunks, loaded through effSetChunk and rendered through processReplacing.

#include "plugin/entry.h"
#include "support/plugin/plugin_test_support.h"
#include "program/program_chunk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace nevik::test {
namespace {

constexpr float kRate = 48000.0f;
constexpr VstInt32 kBlock = 512;
constexpr int kBlocks = 24;  // 0.26 s: a damaged value sits at the clamp from the first blocks on
// The clamp of the output (engine/sample_loop.h), less what a sample counts as sitting there.
constexpr float kAtClamp = 4.0f - 1e-3f;
// The input: an impulse and white noise 60 dB below full scale, so that the largest output gain a
// program may hold (+60 dB) still leaves an undamaged program below the clamp.
constexpr float kImpulse = 0.001f;
constexpr float kNoise = 0.001f;

struct Damage {
    const char* name;
    float value;
};
constexpr Damage kDamages[] = {
    {"NaN", std::numeric_limits<float>::quiet_NaN()},
    {"+inf", std::numeric_limits<float>::infinity()},
    {"-inf", -std::numeric_limits<float>::infinity()},
    {"+1e30", 1e30f},
    {"-1e30", -1e30f},
};

// Record words 11 (dryLevel) to 100 (tapOutputGain) in chunk bytes (the chunk leaves out word 3).
constexpr int kFirstWord = 11, kLastWord = 100;

class DamagedProgram : public ::testing::Test {
protected:
    void SetUp() override {
        effect = VSTPluginMain(FakeHostCallback);
        ASSERT_NE(effect, nullptr);
        Dispatch(effect, effOpen);
        Dispatch(effect, effSetSampleRate, 0, 0, nullptr, kRate);
        Dispatch(effect, effSetBlockSize, 0, kBlock);
        Dispatch(effect, effMainsChanged, 0, 1);
    }
    void TearDown() override {
        if (effect) Dispatch(effect, effClose);
    }

    // The current program's chunk (isPreset = 1: the program alone, without the instance's
    // settings that a bank chunk carries behind it).
    std::vector<std::uint8_t> Chunk() {
        void* data = nullptr;
        const VstIntPtr size = Dispatch(effect, effGetChunk, 1, 0, &data);
        if (size <= 0 || !data) return {};
        return std::vector<std::uint8_t>(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    }

    // Renders the loaded program; returns what went wrong, or an empty text.
    std::string Render() {
        StereoBuffers buffers(kBlock, 0.0f);
        std::uint32_t noise = 12345;
        for (int block = 0; block < kBlocks; ++block) {
            for (VstInt32 i = 0; i < kBlock; ++i) {
                noise = noise * 1664525u + 1013904223u;
                const float white = (static_cast<float>(noise >> 8) * (1.0f / 8388608.0f) - 1.0f) * kNoise;
                buffers.in0[static_cast<std::size_t>(i)] = white + (block == 0 && i == 0 ? kImpulse : 0.0f);
                buffers.in1[static_cast<std::size_t>(i)] = -white;
            }
            effect->processReplacing(effect, buffers.inputs, buffers.outputs, kBlock);
            for (const std::vector<float>* out : {&buffers.out0, &buffers.out1})
                for (const float sample : *out) {
                    if (!std::isfinite(sample)) return "a non-finite sample in block " + std::to_string(block);
                    if (block > 0 && std::fabs(sample) >= kAtClamp)
                        return "at the clamp in block " + std::to_string(block);
                }
        }
        return {};
    }

    // Every damage of every value word of `chunk`, loaded and rendered; the failures listed.
    void ExpectEveryDamagePlays(const std::vector<std::uint8_t>& chunk, const char* program) {
        ASSERT_EQ(chunk.size(), kChunkSize);
        int failures = 0;
        for (int word = kFirstWord; word <= kLastWord; ++word) {
            for (const Damage& damage : kDamages) {
                std::vector<std::uint8_t> damaged = chunk;
                std::memcpy(damaged.data() + ChunkOffsetOfWord(word), &damage.value, 4);
                Dispatch(effect, effSetChunk, 0, static_cast<VstIntPtr>(damaged.size()), damaged.data());
                const std::string fault = Render();
                if (!fault.empty()) {
                    ++failures;
                    ADD_FAILURE() << program << ", word " << word << " = " << damage.name << ": " << fault;
                }
            }
        }
        EXPECT_EQ(failures, 0) << program;
    }

    FakeHost host;
    FakeHost::Scope scope{host};
    AEffect* effect = nullptr;
};

TEST_F(DamagedProgram, EverySingleValueDamageOfTheFactoryProgramsPlaysBelowTheClamp) {
    Dispatch(effect, effSetProgram, 0, 0);
    const std::vector<std::uint8_t> slot0 = Chunk();
    Dispatch(effect, effSetProgram, 0, 1);
    const std::vector<std::uint8_t> init = Chunk();
    ASSERT_NE(slot0, init) << "the factory programs are in the module";
    // The undamaged programs themselves play below the clamp on this input.
    Dispatch(effect, effSetChunk, 0, static_cast<VstIntPtr>(slot0.size()), const_cast<std::uint8_t*>(slot0.data()));
    EXPECT_EQ(Render(), "");
    ExpectEveryDamagePlays(slot0, "slot 0");
    ExpectEveryDamagePlays(init, "Init");
}

}  // namespace
}  // namespace nevik::test
