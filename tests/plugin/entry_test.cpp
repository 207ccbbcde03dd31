// entry_test.cpp: entry point, identity, processor check, instance lifetime.

#include "plugin/cpu_features.h"
#include "plugin/effect_plugin.h"
#include "plugin/entry.h"
#include "support/plugin/plugin_test_support.h"
#include "support/plugin/test_plugin.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

namespace nevik::test {
namespace {

std::string StringAnswer(AEffect* effect, VstInt32 opcode) {
    // The buffer is zeroed so the result is a terminated string even when the dispatcher writes
    // nothing.
    char text[256] = {};
    Dispatch(effect, opcode, 0, 0, text);
    return text;
}

void ExpectNevikVerbIdentity(AEffect* effect) {
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->magic, 0x56737450);
    EXPECT_EQ(effect->uniqueID, 0x3C9B5001);
    EXPECT_EQ(effect->version, 770);
    EXPECT_EQ(effect->numInputs, 2);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_EQ(effect->numPrograms, 4);
    EXPECT_EQ(effect->numParams, 19);  // the host parameters, fixed (program/host_params.h)
    EXPECT_EQ(effect->flags, 0x39);
    // object and user must be null. Of the three process entries, only processReplacing is set.
    EXPECT_EQ(effect->object, nullptr);
    EXPECT_EQ(effect->user, nullptr);
    EXPECT_EQ(effect->process, nullptr);
    EXPECT_EQ(effect->processDoubleReplacing, nullptr);
    EXPECT_NE(effect->processReplacing, nullptr);
    EXPECT_EQ(StringAnswer(effect, effGetEffectName), "NevikVerb 0.7.7");
    EXPECT_EQ(StringAnswer(effect, effGetVendorString), "NevikCode");
    EXPECT_EQ(StringAnswer(effect, effGetProductString), "NevikVerb FDN Processor 0.7.7");
    EXPECT_EQ(Dispatch(effect, effGetVendorVersion), 770);
    EXPECT_EQ(Dispatch(effect, effGetPlugCategory), 6);
    EXPECT_EQ(Dispatch(effect, effIdentify), 0x4E764566);
    EXPECT_EQ(Dispatch(effect, effGetVstVersion), 2400);
}

TEST(PluginEntry, AnnouncesNevikVerbIdentity) {
    FakeHost host;
    FakeHost::Scope scope(host);
    AEffect* effect = VSTPluginMain(FakeHostCallback);
    ExpectNevikVerbIdentity(effect);
    Dispatch(effect, effClose);
}

// CountRefusal is handed to EnterPlugin as the refusal display. refusalsShown counts how many
// times it was called.
int refusalsShown = 0;
void CountRefusal() { ++refusalsShown; }

TEST(PluginEntry, RefusesWithoutHostOrWithoutSse) {
    FakeHost host;
    FakeHost::Scope scope(host);
    const std::int32_t before = LiveInstanceCount();
    EXPECT_EQ(VSTPluginMain(nullptr), nullptr);

    // The copy of the detected features drops the four SSE-related bits, so the refusal path runs
    // on any test machine.
    CpuFeatures noSse = cpuFeatures;
    noSse.features &= ~(kCpuSse | kCpuMmxExt | kCpuSse2 | kCpuSse3);
    refusalsShown = 0;
    // With no host callback the refusal is not shown at all. With a host it is shown once, the
    // host receives no calls, and no instance stays alive.
    EXPECT_EQ(EnterPlugin(nullptr, noSse, CountRefusal), nullptr);
    EXPECT_EQ(refusalsShown, 0) << "without a host nothing is shown";
    EXPECT_EQ(EnterPlugin(FakeHostCallback, noSse, CountRefusal), nullptr);
    EXPECT_EQ(refusalsShown, 1);
    EXPECT_TRUE(host.Calls().empty()) << "a refused instance must not talk to the host";
    EXPECT_EQ(LiveInstanceCount(), before);
}

TEST(PluginEntry, EffCloseDestroysTheInstanceBeforeItReturns) {
    FakeHost host;
    FakeHost::Scope scope(host);
    const std::int32_t before = LiveInstanceCount();
    // TestPlugin's static counters keep running across tests, so they are read before the instance
    // is made and compared by difference.
    const int destroyedBefore = TestPlugin::destroyed, closesBefore = TestPlugin::closes;

    AEffect* effect = CreateTestPlugin(FakeHostCallback);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(LiveInstanceCount(), before + 1);
    Dispatch(effect, effOpen);

    EXPECT_EQ(Dispatch(effect, effClose), 0);
    EXPECT_EQ(LiveInstanceCount(), before);
    EXPECT_EQ(TestPlugin::destroyed, destroyedBefore + 1);
    EXPECT_EQ(TestPlugin::closes, closesBefore + 1);
    // liveAtDestruction equal to before + 1 means the instance was still counted while its
    // destructor ran. It drops from the count only after that.
    EXPECT_EQ(TestPlugin::liveAtDestruction, before + 1) << "destructors still count their own instance";
}

TEST(PluginEntry, EffCloseWaitsForTheLockHolderInsteadOfDestroyingUnderIt) {
    FakeHost host;
    FakeHost::Scope scope(host);
    const int closesBefore = TestPlugin::closes;
    AEffect* effect = CreateTestPlugin(FakeHostCallback);
    ASSERT_NE(effect, nullptr);
    EffectPlugin& plugin = TestPluginOf(effect);

    // The flags are atomic because they are written on the holder thread and read on the test
    // thread.
    std::atomic<bool> held{false}, released{false};
    std::thread holder([&] {
        // The guard takes instanceLock for the whole lambda. released is set before the guard lets
        // go, so it is already true by the time effClose can take the lock.
        SpinGuard guard(plugin.core.instanceLock, kUnboundedAttempts);
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // longer than 200 yields
        released = true;
    });
    while (!held) std::this_thread::yield();
    Dispatch(effect, effClose);
    EXPECT_TRUE(released) << "effClose returned while another thread held instanceLock";
    EXPECT_EQ(TestPlugin::closes, closesBefore + 1) << "Close must run before the instance is destroyed";
    holder.join();
}

TEST(CpuFeatures, DecodesTheFeatureBitsAndFamily) {
    struct Case {
        CpuidLeaves leaves;
        std::uint32_t features;
        std::uint32_t family;
    };
    constexpr std::uint32_t kExt = 0x80000001u;
    // The base family comes from bits 8–11 of leaf 1 EAX and the extended family from bits 20–27.
    // Family 15 with extended 0 or 15 decodes to 7, with extended 1 to 0, and family 3 decodes to
    // 0. The extended bits are read only when the extended maximum reaches 0x80000001, and no bit
    // is read when the maximum leaf is 0.
    const Case cases[] = {
        {{1, {}, 0x00000600, 0, 1u << 25, 0, 0}, kCpuSse | kCpuMmxExt, 6},                    // SSE sets bits 5 and 6
        {{1, {}, 0x00000500, 1, 1u << 26 | 1u << 19, 0, 0}, kCpuSse2 | kCpuClflush | kCpuSse3, 5},
        {{1, {}, 0x00000400, 0, 1 | 1u << 4 | 1u << 23 | 1u << 15, 0, 0}, kCpuFpu | kCpuTsc | kCpuMmx | kCpuCmov, 4},
        {{1, {}, 0x00000F00, 0, 0, kExt, 1u << 31 | 1u << 30 | 1u << 22}, kCpu3dNow | kCpu3dNowExt | kCpuMmxExt, 7},
        {{1, {}, 0x00F00F00, 0, 0, 0x80000000u, 1u << 31}, 0, 7},   // extended family 15; extended leaf not offered
        {{1, {}, 0x00100F00, 0, 0, 0, 0}, 0, 0},                    // family 15, extended family 1
        {{1, {}, 0x00000300, 0, 0, 0, 0}, 0, 0},
        {{0, {}, 0x00000600, 0, 1u << 25, 0, 0}, 0, 0},             // leaf 1 not offered: nothing read
    };
    for (const Case& c : cases) {
        const CpuFeatures decoded = DecodeCpuFeatures(c.leaves);
        EXPECT_EQ(decoded.features, c.features) << std::hex << "eax " << c.leaves.leaf1Eax;
        EXPECT_EQ(decoded.family, c.family) << std::hex << "eax " << c.leaves.leaf1Eax;
    }
}

#if !defined(_WIN32) && defined(NEVIK_MODULE_PATH)
TEST(PluginModule, ExportsMainAndVstPluginMainThatBehaveAlike) {
    // RTLD_NOW resolves every symbol at load time, so a missing one fails here. RTLD_LOCAL keeps
    // the module's symbols out of the global namespace.
    void* module = dlopen(NEVIK_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto entry = reinterpret_cast<VstPluginMainProc>(dlsym(module, "VSTPluginMain"));
    auto alias = reinterpret_cast<VstPluginMainProc>(dlsym(module, "main"));
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(alias, nullptr);

    FakeHost host;
    FakeHost::Scope scope(host);
    // Both exports must build an instance with the same identity, and each is closed before the
    // next is made.
    for (VstPluginMainProc create : {entry, alias}) {
        AEffect* effect = create(FakeHostCallback);
        ExpectNevikVerbIdentity(effect);
        if (effect) Dispatch(effect, effClose);
    }
    // Both exports must also refuse a null host callback.
    EXPECT_EQ(entry(nullptr), nullptr);
    EXPECT_EQ(alias(nullptr), nullptr);
    dlclose(module);
}
#endif

}  // namespace
}  // namespace nevik::test
