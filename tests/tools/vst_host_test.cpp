// The host module against the probe plug-in (probe_plugin.cpp), which reports what it was told:
// the callback's answers, chunk hand-over, and the render block loop.

#include "render.h"
#include "vst_host.h"

#include <gtest/gtest.h>

#include <string>

namespace nevikhost {
namespace {

// Loads the probe module before each test; Make builds instances from it.
class ProbeHost : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        module = VstModule::Load(NEVIKHOST_PROBE_PATH, error);
        ASSERT_TRUE(module) << error;
    }
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros return from the enclosing
    // function and only work in functions returning void. Callers check the pointer themselves.
    std::unique_ptr<VstInstance> Make(const HostSettings& settings) {
        std::string error;
        auto instance = VstInstance::Create(*module, settings, error);
        EXPECT_TRUE(instance) << error;
        return instance;
    }
    std::unique_ptr<VstModule> module;
};

// Each setting reaches the probe through the host callback at creation and comes back out as an
// indexed program name. sizeWindow is set to -1 so its answer stands apart from the default 1.
TEST_F(ProbeHost, PluginSeesTheConfiguredHostIdentity) {
    HostSettings settings;
    settings.vendor = "Sony Creative Software";
    settings.product = "Vegas Pro";
    settings.vendorVersion = 1300;
    settings.currentId = 7;
    settings.sampleRate = 48000;
    settings.blockSize = 256;
    settings.SetCanDo("sizeWindow", -1);
    auto instance = Make(settings);
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance->GetString(effGetProgramNameIndexed, 0), "vendor=Sony Creative Software");
    EXPECT_EQ(instance->GetString(effGetProgramNameIndexed, 1), "product=Vegas Pro");
    EXPECT_EQ(instance->GetString(effGetProgramNameIndexed, 2),
              "answers=version 2400 vendor-version 1300 size-window -1 rate 48000 block 256 id 7");
    EXPECT_EQ(instance->log().versionQueries.load(), 1);
    EXPECT_EQ(instance->log().identityQueries.load(), 3);
}

// These are the default settings as the probe reports them: host version 2400, vendor version 770,
// sizeWindow 1, rate 44100, block 512, id 0.
TEST_F(ProbeHost, DefaultsAnswerSizeWindowAndVersion2400) {
    auto instance = Make(HostSettings{});
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance->GetString(effGetProgramNameIndexed, 2),
              "answers=version 2400 vendor-version 770 size-window 1 rate 44100 block 512 id 0");
}

// The probe's own buffer holds 255 characters, so the cut to 63 comes from the host's answer.
TEST_F(ProbeHost, LongHostStringsAreCutTo63Characters) {
    HostSettings settings;
    settings.vendor = std::string(100, 'v');
    auto instance = Make(settings);
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance->GetString(effGetProgramNameIndexed, 0), "vendor=" + std::string(63, 'v'));
}

// The first instance takes program 2, then the chunk abc, which has no probe: prefix and is stored
// as is, giving probe:2:abc. The second still holds probe:0: and so differs. Loading the saved
// chunk makes the second take program 2 from the digit at index 6 and store abc.
TEST_F(ProbeHost, ChunkSurvivesTheTripToAnotherInstance) {
    auto first = Make(HostSettings{});
    auto second = Make(HostSettings{});
    ASSERT_TRUE(first && second);
    first->Dispatch(effSetProgram, 0, 2);
    first->SetChunk({'a', 'b', 'c'}, true);
    const std::vector<std::uint8_t> saved = first->GetChunk(true);
    EXPECT_EQ(std::string(saved.begin(), saved.end()), "probe:2:abc");
    EXPECT_NE(second->GetChunk(true), saved);
    second->SetChunk(saved, true);
    EXPECT_EQ(second->GetChunk(true), saved);
    EXPECT_EQ(second->Dispatch(effGetProgram), 2);
}

// At a sample rate of 1000, seconds are frames / 1000. For example, 960 frames in blocks of 100
// give 9 full calls plus one of 60, and 3 + 2 frames in blocks of 1 give 5 calls. The probe asks
// for the time once per call, so time queries equal calls.
TEST_F(ProbeHost, RenderCutsHostSizedBlocksAndReportsTheTempo) {
    struct Case {
        VstInt32 block;
        double tempo;
        std::size_t inputFrames, tailFrames;
        float calls, lastBlock, largest;
    };
    const Case cases[] = {
        {100, 90.0, 960, 0, 10, 60, 100},
        {300, 0.0, 500, 100, 2, 300, 300},
        {4096, 120.0, 10, 0, 1, 10, 10},
        {1, 60.0, 3, 2, 5, 1, 1},
    };
    for (const Case& c : cases) {
        HostSettings settings;
        settings.sampleRate = 1000;
        settings.blockSize = c.block;
        settings.tempo = c.tempo;
        auto instance = Make(settings);
        ASSERT_TRUE(instance);
        AudioData input = MakeTestSignal(TestSignal::Impulse, 1000, double(c.inputFrames) / 1000.0, 2);
        AudioData output;
        RenderStats stats;
        Render(*instance, input, double(c.tailFrames) / 1000.0, output, stats);

        AEffect* e = instance->effect();
        EXPECT_EQ(e->getParameter(e, 0), c.calls) << "block " << c.block;
        EXPECT_EQ(e->getParameter(e, 1), c.lastBlock) << "block " << c.block;
        EXPECT_EQ(e->getParameter(e, 2), c.largest) << "block " << c.block;
        EXPECT_EQ(e->getParameter(e, 3), float(c.inputFrames + c.tailFrames)) << "block " << c.block;
        EXPECT_EQ(stats.blocks, std::size_t(c.calls));
        ASSERT_EQ(output.channels.size(), 2u);
        ASSERT_EQ(output.frames(), c.inputFrames + c.tailFrames);
        // The probe halves both inputs and adds tempo / 1000 to every frame of output 1, so the
        // last frame of channel 1 holds only that offset.
        const float offset = static_cast<float>(c.tempo / 1000.0);
        EXPECT_EQ(output.channels[0][0], 0.5f);
        EXPECT_EQ(output.channels[0].back(), 0.0f);
        EXPECT_EQ(output.channels[1][0], 0.5f + offset);
        EXPECT_EQ(output.channels[1].back(), offset);
        EXPECT_EQ(stats.peak[0], 0.5f);
        EXPECT_EQ(instance->log().timeQueries.load(), int(c.calls));
    }
}

// The one input channel feeds both probe inputs. With tempo 0 there is no offset, so each output
// is half the mono sample.
TEST_F(ProbeHost, MonoInputFeedsEveryPluginInput) {
    HostSettings settings;
    settings.tempo = 0.0;
    auto instance = Make(settings);
    ASSERT_TRUE(instance);
    AudioData input = MakeTestSignal(TestSignal::Sine, 44100, 0.01, 1);
    AudioData output;
    RenderStats stats;
    Render(*instance, input, 0.0, output, stats);
    ASSERT_EQ(output.frames(), input.frames());
    for (std::size_t i = 0; i < input.frames(); ++i) {
        ASSERT_EQ(output.channels[0][i], 0.5f * input.channels[0][i]);
        ASSERT_EQ(output.channels[1][i], 0.5f * input.channels[0][i]);
    }
}

// One path cannot load at all; the system library loads but lacks both entry points. Each must be
// refused with its own reason.
TEST(VstModule, LoadFailuresSayWhy) {
    struct Case {
        const char* path;
        const char* reason;
    };
    const Case cases[] = {
        {"no-such-plugin.so", "cannot load"},
#if defined(_WIN32)
        {"kernel32.dll", "exports neither VSTPluginMain nor main"},
#else
        {"/lib/x86_64-linux-gnu/libm.so.6", "exports neither VSTPluginMain nor main"},
#endif
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(VstModule::Load(c.path, error)) << c.path;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.path << ": " << error;
    }
}

}  // namespace
}  // namespace nevikhost
