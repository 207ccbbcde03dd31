// plugin_alloc_test.cpp: processReplacing allocates nothing: not with host events queued (their
// sort and delivery), not while applying requests kept from a busy lock. Counted with the test
// allocators of base/allocation_count.h.

#include "plugin/effect_plugin.h"
#include "plugin/entry.h"
#include "support/plugin/plugin_test_support.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/base/allocation_count.h"

namespace nevik::test {
namespace {

// A host that answers without allocating (FakeHost logs every call into a vector).
VstTimeInfo timeInfo{};
VstIntPtr VST_CALL QuietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    switch (opcode) {
    case audioMasterVersion: return 2400;
    case audioMasterGetSampleRate: return 48000;
    case audioMasterGetBlockSize: return 512;
    case audioMasterGetTime: return reinterpret_cast<VstIntPtr>(&timeInfo);
    default: return 0;
    }
}

// Blocks with a few events, with more than the sort buffer holds, and with requests kept while
// the lock was busy; the events are queued on the host's thread (which may allocate nodes).
TEST(PluginAllocation, ProcessReplacingWithEventsAndKeptRequestsAllocatesNothing) {
    timeInfo.tempo = 120.0;
    timeInfo.flags = kVstTempoValid;
    AEffect* effect = VSTPluginMain(QuietHost);
    ASSERT_NE(effect, nullptr);
    Dispatch(effect, effOpen);
    Dispatch(effect, effMainsChanged, 0, 1);
    EffectPlugin& plugin = *EffectPlugin::FromEffect(effect);
    void* data = nullptr;
    const VstIntPtr chunkSize = Dispatch(effect, effGetChunk, 0, 0, &data);
    ASSERT_GT(chunkSize, 0);
    const std::vector<std::uint8_t> chunk(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + chunkSize);

    struct Case {
        const char* name;
        int events;      // queued before the block, at times spread over it
        bool keptRequests;
    };
    const Case cases[] = {
        {"two events", 2, false},
        {"a hundred events", 100, false},
        {"more events than the sort buffer holds twice", 3 * static_cast<int>(kSortBufferEvents), false},
        {"kept program change, chunk and rate", 5, true},
    };
    StereoBuffers buffers(512, 0.25f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int sent = 0; sent < c.events;) {
            std::vector<TimedTag> batch;
            for (; sent < c.events && batch.size() < 60; ++sent)
                batch.push_back({(sent * 7919) % 512, static_cast<std::int8_t>(sent)});
            ASSERT_EQ(SendEvents(effect, batch), 1);
        }
        if (c.keptRequests) {
            SpinGuard busy(plugin.core.instanceLock, kUnboundedAttempts);
            Dispatch(effect, effSetProgram, 0, 2);
            Dispatch(effect, effSetChunk, 0, chunkSize, const_cast<std::uint8_t*>(chunk.data()));
            Dispatch(effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
            ASSERT_EQ(plugin.lockFailed, 1);
        }
        StartCountingAllocations();
        for (int block = 0; block < 3; ++block) effect->processReplacing(effect, buffers.inputs, buffers.outputs, 512);
        EXPECT_EQ(StopCountingAllocations(), 0);
        EXPECT_EQ(plugin.eventQueue.Size(), 0u);
        EXPECT_EQ(plugin.lockFailed, 0);
    }
    Dispatch(effect, effClose);
}

}  // namespace
}  // namespace nevik::test
