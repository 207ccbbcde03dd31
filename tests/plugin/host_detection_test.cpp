// host_detection_test.cpp: what the instance asks its host (nothing from the entry point, who it
// is at the first effOpen), canSizeWindow, the editor size request and the host quirk codes.

#include "neviklib/editor-window.h"
#include "plugin/effect_plugin.h"
#include "plugin/entry.h"
#include "plugin/host_quirks.h"
#include "support/plugin/plugin_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace nevik::test {
namespace {

// One host setup for the detection test: what FakeHost answers for its version, vendor, product
// and the sizeWindow canDo query, and what the instance is expected to conclude from those
// answers.
struct HostCase {
    const char* name;
    VstIntPtr version;
    const char* vendor;
    const char* product;
    // The raw canDo answer FakeHost gives; the rows show only 1 counts as yes, so 0, -1 and 2 all
    // leave canSizeWindow at 0.
    VstIntPtr sizeWindowAnswer;
    std::uint8_t canSizeWindow;  // expected
    HostQuirk quirk;             // expected
};

// Rows with version 0 or 1 expect canSizeWindow 0 even when the host would answer yes, because
// such hosts are never asked. A Sony vendor with a Vegas product turns resizing off, while Sony
// with another product does not. Quirk matching depends on which string holds which name and on
// letter case, and Samplitude wins when both names appear.
const HostCase kHostCases[] = {
    {"version 1 asks nothing", 1, "Raw Material Software", "Tracktion", 1, 0, kHostQuirkNone},
    {"version 0 asks nothing", 0, "MAGIX", "Samplitude", 1, 0, kHostQuirkNone},
    {"sizeWindow yes", 2400, "Some Vendor", "Some Host", 1, 1, kHostQuirkNone},
    {"sizeWindow no", 2400, "Some Vendor", "Some Host", 0, 0, kHostQuirkNone},
    {"sizeWindow -1", 2400, "Some Vendor", "Some Host", -1, 0, kHostQuirkNone},
    {"sizeWindow 2 is not yes", 2400, "Some Vendor", "Some Host", 2, 0, kHostQuirkNone},
    {"Sony Vegas never resizes", 2400, "Sony Creative Software", "Vegas Pro", 1, 0, kHostQuirkNone},
    {"Sony without Vegas", 2400, "Sony", "Sound Forge", 1, 1, kHostQuirkNone},
    {"Tracktion", 2400, "Raw Material Software", "Tracktion 4", 1, 1, kHostQuirkTracktion},
    {"Tracktion strings exchanged", 2400, "Tracktion", "Raw Material Software", 1, 1, kHostQuirkNone},
    {"Samplitude", 2400, "MAGIX", "Samplitude Pro X", 0, 0, kHostQuirkSamplitude},
    {"Samplitude wins over Tracktion", 2400, "MAGIX Raw Material", "Samplitude Tracktion", 1, 1, kHostQuirkSamplitude},
    {"case matters", 2400, "magix", "samplitude", 1, 1, kHostQuirkNone},
};

// Each row gets a fresh FakeHost installed through Scope before VSTPluginMain, so the callback
// answers with that row's strings and its call log starts empty.
TEST(HostDetection, IdentificationSizeRequestsAndQuirks) {
    for (const HostCase& c : kHostCases) {
        SCOPED_TRACE(c.name);
        FakeHost host;
        host.vstVersion = c.version;
        host.vendor = c.vendor;
        host.product = c.product;
        host.sizeWindowAnswer = c.sizeWindowAnswer;
        FakeHost::Scope scope(host);
        AEffect* effect = VSTPluginMain(FakeHostCallback);
        ASSERT_NE(effect, nullptr);
        EffectPlugin& plugin = *EffectPlugin::FromEffect(effect);
        // Some hosts answer through the record they have not received yet, and crash.
        EXPECT_TRUE(host.Calls().empty()) << "the entry point asks the host nothing";
        // The host is identified here, at the first effOpen, not at the entry point.
        Dispatch(effect, effOpen);

        // Only hosts reporting a version above 1 get the follow-up queries; version and current id
        // are asked exactly once either way.
        const bool asks = c.version > 1;
        EXPECT_EQ(host.CountOf(audioMasterVersion), 1);
        EXPECT_EQ(host.CountOf(audioMasterCurrentId), 1);
        for (VstInt32 opcode : {audioMasterGetVendorVersion, audioMasterGetVendorString, audioMasterGetProductString,
                                audioMasterCanDo, audioMasterGetSampleRate, audioMasterGetBlockSize})
            EXPECT_EQ(host.CountOf(opcode), asks ? 1 : 0) << "opcode " << opcode;
        EXPECT_EQ(std::string(plugin.hostVendor), asks ? c.vendor : "");
        EXPECT_EQ(std::string(plugin.hostProduct), asks ? c.product : "");
        // When nothing is asked, rate and block size stay 0; otherwise they take the 48000 and 512
        // FakeHost reports.
        EXPECT_EQ(plugin.core.sampleRate, asks ? 48000.0f : 0.0f);
        EXPECT_EQ(plugin.core.blockSize, asks ? 512 : 0);
        EXPECT_EQ(plugin.hostVendorVersion, asks ? 1000 : 0);
        EXPECT_EQ(plugin.canSizeWindow, c.canSizeWindow);
        // The quirk comes from the stored strings, so the version-1 Tracktion row gives
        // kHostQuirkNone because its strings were never read.
        EXPECT_EQ(HostQuirkFor(plugin.hostVendor, plugin.hostProduct), c.quirk);
        // Any quirk switches key handling to passing keys down the hook chain; no quirk reposts
        // them to the host.
        EXPECT_EQ(plugin.KeyPolicy(), c.quirk == kHostQuirkNone ? HostKeyPolicy::kRepostToHost
                                                                : HostKeyPolicy::kPassDownHookChain);
        // The editor window already exists before effOpen, so it must pick up the policy decided
        // at identification.
        ASSERT_NE(plugin.editorWindow, nullptr);
        EXPECT_EQ(plugin.editorWindow->KeyPolicy(), plugin.KeyPolicy()) << "the window made before effOpen follows";

        host.ClearCalls();
        // A second effOpen must make no host calls, which is why the log is cleared first.
        Dispatch(effect, effOpen);
        EXPECT_TRUE(host.Calls().empty()) << "the host is identified once";
        // The size request becomes one audioMasterSizeWindow call carrying width in index and
        // height in value, and no call at all when canSizeWindow is 0.
        plugin.RequestEditorSize(640, 480);
        const auto calls = host.Calls();
        ASSERT_EQ(calls.size(), c.canSizeWindow ? 1u : 0u);
        if (c.canSizeWindow) {
            EXPECT_EQ(calls[0].opcode, audioMasterSizeWindow);
            EXPECT_EQ(calls[0].index, 640);
            EXPECT_EQ(calls[0].value, 480);
        }
        Dispatch(effect, effClose);
    }
}

// Answers longer than 63 characters, even one filling the whole answer buffer, are stored as their
// first 63 characters.
TEST(HostDetection, HostStringsAreCutTo63Characters) {
    FakeHost host;
    host.vendor = std::string(100, 'v');
    host.product = std::string(1023, 'p');  // fills the whole 1024-byte answer buffer
    FakeHost::Scope scope(host);
    AEffect* effect = VSTPluginMain(FakeHostCallback);
    ASSERT_NE(effect, nullptr);
    Dispatch(effect, effOpen);
    EffectPlugin& plugin = *EffectPlugin::FromEffect(effect);
    EXPECT_EQ(std::string(plugin.hostVendor), std::string(63, 'v'));
    EXPECT_EQ(std::string(plugin.hostProduct), std::string(63, 'p'));
    Dispatch(effect, effClose);
}

// A rate or block size the host set before effOpen is newer than what it reports when asked.
TEST(HostDetection, RateAndBlockSizeSetBeforeEffOpenAreKept) {
    FakeHost host;
    FakeHost::Scope scope(host);
    AEffect* effect = VSTPluginMain(FakeHostCallback);
    ASSERT_NE(effect, nullptr);
    // Both values are set before effOpen; the effOpen that follows still queries the host, as the
    // product check below shows, but must not overwrite them.
    Dispatch(effect, effSetSampleRate, 0, 0, nullptr, 96000.0f);
    Dispatch(effect, effSetBlockSize, 0, 64);
    Dispatch(effect, effOpen);
    EffectPlugin& plugin = *EffectPlugin::FromEffect(effect);
    EXPECT_EQ(plugin.core.sampleRate, 96000.0f);
    EXPECT_EQ(plugin.core.blockSize, 64);
    EXPECT_EQ(std::string(plugin.hostProduct), "Fake Host");
    Dispatch(effect, effClose);
}

// Hosts may create instances on several threads at once. Each thread's host answers with its own
// names, written a character at a time so that writers into one shared buffer would interleave.
thread_local int threadHost = 0;

// For which 2, the vendor name is "Vendor 2" followed by 30 'c' characters, 38 in all, so the
// 63-character cut keeps the whole name.
std::string ThreadHostName(VstInt32 opcode, int which) {
    return (opcode == audioMasterGetVendorString ? "Vendor " : "Product ") + std::to_string(which) +
           std::string(30, static_cast<char>('a' + which));
}

// Reports version 2400 so the instance asks for both names, then writes each name with a yield
// after every character. If instances shared one answer buffer, writers on different threads would
// interleave and leave a mixed name.
VstIntPtr VST_CALL PerThreadHostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
    switch (opcode) {
    case audioMasterVersion: return 2400;
    case audioMasterGetVendorString:
    case audioMasterGetProductString: {
        char* out = static_cast<char*>(ptr);
        for (char ch : ThreadHostName(opcode, threadHost)) {
            *out++ = ch;
            std::this_thread::yield();
        }
        return 1;
    }
    default: return 0;
    }
}

// Each thread sets its own threadHost, then spins until all four are ready so their instance
// creation overlaps, and makes 25 instances.
TEST(HostDetection, InstancesMadeOnFourThreadsEachKeepTheirHostsNames) {
    constexpr int kThreads = 4, kRounds = 25;
    std::atomic<int> ready{0}, wrong{0}, made{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            threadHost = t;
            ++ready;
            while (ready.load() < kThreads) std::this_thread::yield();
            for (int round = 0; round < kRounds; ++round) {
                AEffect* effect = VSTPluginMain(PerThreadHostCallback);
                // A null instance is skipped here, but the count of made instances still catches
                // it.
                if (!effect) continue;
                ++made;
                effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
                const EffectPlugin& plugin = *EffectPlugin::FromEffect(effect);
                // Compares against the first 63 characters, the length the instance keeps.
                if (ThreadHostName(audioMasterGetVendorString, t).substr(0, 63) != plugin.hostVendor ||
                    ThreadHostName(audioMasterGetProductString, t).substr(0, 63) != plugin.hostProduct)
                    ++wrong;
                effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(made, kThreads * kRounds);
    EXPECT_EQ(wrong, 0) << "an instance took another thread's host names";
}

// A null vendor or product gives no quirk, whatever the other string says.
TEST(HostQuirks, NullNamesMatchNothing) {
    EXPECT_EQ(HostQuirkFor(nullptr, "Samplitude"), kHostQuirkNone);
    EXPECT_EQ(HostQuirkFor("MAGIX", nullptr), kHostQuirkNone);
}

}  // namespace
}  // namespace nevik::test
