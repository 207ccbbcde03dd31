// processing_test.cpp: processReplacing: slicing at event times, the event queue, the tempo query.

#include "plugin/effect_plugin.h"
#include "plugin/entry.h"
#include "plugin/event_queue.h"
#include "support/plugin/plugin_test_support.h"
#include "support/plugin/test_plugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace nevik::test {
namespace {

// Fixture for processReplacing: an opened test plug-in whose calls are recorded in plugin->calls,
// with one 1024-frame buffer pair used for every block.
class Processing : public TestPluginFixture {
protected:
    void SetUp() override {
        TestPluginFixture::SetUp();
        // The fake host answers time queries with this record; the tempo test later sets the
        // pointer to null to stand for a host that gives no time information.
        host.timeInfo = &timeInfo;
        Dispatch(effect, effOpen);
    }
    // Every block starts at the beginning of the same buffers, so a slice's offset in the trace is
    // its position within the block.
    void Run(VstInt32 frames) { effect->processReplacing(effect, buffers.inputs, buffers.outputs, frames); }

    // The calls as text, e.g. "E1 P0+100 E2": E<tag> for an event, P<start>+<frames> for a slice
    // (start relative to the host buffer). Checks that input and output point at the same offset.
    std::string Trace() const {
        std::string out;
        for (const PluginCall& c : plugin->calls) {
            if (!out.empty()) out += ' ';
            if (c.kind == PluginCall::kEvent) {
                out += "E" + std::to_string(c.tag);
            } else if (c.kind == PluginCall::kProcess) {
                // The slice's start is its input pointer's distance from the host's buffer; the
                // output pointer must sit at the same distance, or the slice would write its audio
                // somewhere else in the block.
                const auto start = c.input0 - buffers.inputs[0];
                EXPECT_EQ(c.output0 - buffers.outputs[0], start);
                out += "P" + std::to_string(start) + "+" + std::to_string(c.frames);
            } else if (c.kind == PluginCall::kTempo) {
                out += "T";
            }
        }
        return out;
    }

    VstTimeInfo timeInfo{};
    // 1024 frames hold the longest block run here (400) plus the frame just past each block that
    // the silence test reads.
    StereoBuffers buffers{1024};
};

TEST_F(Processing, BlockIsCutAtEventTimes) {
    struct Case {
        const char* name;
        std::vector<TimedTag> events;
        VstInt32 frames;
        const char* trace;
        std::uint32_t leftQueued;
    };
    // Each event at a time of at most 0 runs before the first slice, and equal times keep arrival
    // order. For example, in "equal times keep host order" the order is 50:E2, 50:E4, 200:E1,
    // 200:E3, giving slices 0+50, 50+150 and 200+56 (256 - 200). An event at a time not below the
    // block length stays queued.
    const Case cases[] = {
        {"no events: one slice", {}, 256, "P0+256", 0},
        {"0, 100, 100", {{0, 1}, {100, 2}, {100, 3}}, 256, "E1 P0+100 E2 E3 P100+156", 0},
        {"equal times keep host order", {{200, 1}, {50, 2}, {200, 3}, {50, 4}}, 256, "P0+50 E2 E4 P50+150 E1 E3 P200+56", 0},
        {"beyond the block stays queued", {{300, 1}}, 256, "P0+256", 1},
        {"at the block end stays queued", {{256, 1}, {10, 2}}, 256, "P0+10 E2 P10+246", 1},
        {"zero-length block: nothing", {{0, 1}}, 0, "", 1},
        {"negative times go first, at the block start", {{10, 1}, {-5, 2}, {-9, 3}}, 64, "E3 E2 P0+10 E1 P10+54", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plugin->calls.clear();
        // Empties what the previous case left queued, such as the event at 300, so each case
        // starts from an empty queue.
        plugin->eventQueue.PopFront(plugin->eventQueue.Size());
        if (!c.events.empty()) {
            ASSERT_EQ(SendEvents(effect, c.events), 1);
        }
        Run(c.frames);
        EXPECT_EQ(Trace(), c.trace);
        // Only events at or past the block's end remain, as leftQueued counts.
        EXPECT_EQ(plugin->eventQueue.Size(), c.leftQueued);
    }
}

// A queued event's time is not reduced by the blocks that pass without reaching it: after two
// 256-frame blocks it is still at 300, so the 400-frame block is cut at 300 and the remaining 100
// frames run after it.
TEST_F(Processing, QueuedEventIsReachedOnlyByALongEnoughBlock) {
    ASSERT_EQ(SendEvents(effect, {{300, 7}}), 1);
    Run(256);
    Run(256);
    EXPECT_EQ(Trace(), "P0+256 P0+256");
    plugin->calls.clear();
    Run(400);
    EXPECT_EQ(Trace(), "P0+300 E7 P300+100");
    EXPECT_EQ(plugin->eventQueue.Size(), 0u);
}

// A block that cannot run is written with silence, never left as the host's buffer held it.
TEST_F(Processing, BlocksThatCannotRunWriteSilence) {
    // Replaces the opened fixture instance with a fresh one that has not had effOpen, so the first
    // block runs before opening.
    Dispatch(effect, effClose);
    effect = CreateTestPlugin(FakeHostCallback);  // not opened
    ASSERT_NE(effect, nullptr);
    plugin = &TestPluginOf(effect);
    // Both outputs must be zero over the block, and out0[frames] still being 0.5 shows nothing
    // past the block's end was written.
    const auto silent = [&](VstInt32 frames) {
        return std::all_of(buffers.out0.begin(), buffers.out0.begin() + frames, [](float v) { return v == 0.0f; }) &&
               std::all_of(buffers.out1.begin(), buffers.out1.begin() + frames, [](float v) { return v == 0.0f; }) &&
               buffers.out0[frames] == 0.5f;
    };
    Run(64);
    EXPECT_TRUE(plugin->calls.empty());
    // A block before effOpen does not even ask the host for the time.
    EXPECT_EQ(host.CountOf(audioMasterGetTime), 0);
    EXPECT_TRUE(silent(64)) << "before effOpen";

    Dispatch(effect, effOpen);
    // Refills with 0.5 so any zeros seen after the busy block come from that block alone.
    std::fill(buffers.out0.begin(), buffers.out0.end(), 0.5f);
    std::fill(buffers.out1.begin(), buffers.out1.end(), 0.5f);
    {
        // Holding the instance lock for this scope makes the process call find it busy.
        SpinGuard busy(plugin->core.instanceLock, kUnboundedAttempts);
        Run(128);
    }
    EXPECT_TRUE(plugin->calls.empty());
    EXPECT_EQ(plugin->lockFailed, 0) << "a skipped block does not set lockFailed";
    EXPECT_TRUE(silent(128)) << "lock busy";

    // The guard has been released, so this block runs normally, with no call needed to recover.
    Run(64);
    EXPECT_EQ(Trace(), "P0+64") << "the next block runs again by itself";
}

// The steps run in order on one instance, so each step's stored tempo is what the next step starts
// from.
TEST_F(Processing, TempoChangeFollowsValidNewReportsOnly) {
    struct Step {
        const char* name;
        bool answer;
        VstInt32 flags;
        double tempo;
        bool changed;
        float stored;
    };
    // A report changes the tempo only when kVstTempoValid is set and the value, converted to
    // float, differs from what is stored. For example, 90.0000000001 becomes 90.0f, which equals
    // the stored 90, so there is no change; and 90 with only the playing flag set leaves 120.
    const Step steps[] = {
        {"first valid report", true, kVstTempoValid, 120.0, true, 120.0f},
        {"same tempo again", true, kVstTempoValid | kVstTransportPlaying, 120.0, false, 120.0f},
        {"tempo not marked valid", true, kVstTransportPlaying, 90.0, false, 120.0f},
        {"no time information", false, kVstTempoValid, 90.0, false, 120.0f},
        {"new valid tempo", true, kVstTempoValid, 90.0, true, 90.0f},
        {"same after float conversion", true, kVstTempoValid, 90.0000000001, false, 90.0f},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        plugin->calls.clear();
        timeInfo.flags = s.flags;
        timeInfo.tempo = s.tempo;
        host.timeInfo = s.answer ? &timeInfo : nullptr;
        Run(32);
        EXPECT_EQ(plugin->Of(PluginCall::kTempo).size(), s.changed ? 1u : 0u);
        // The exact float comparison holds because the stored value comes from a conversion of
        // these doubles.
        EXPECT_EQ(plugin->core.tempo, s.stored);
        if (s.changed) {
            EXPECT_EQ(Trace(), "T P0+32") << "the tempo is updated before the block runs";
        }
    }
    // Each time query passes kVstTempoValid as its value, which audioMasterGetTime takes as its
    // request flags.
    for (const HostCall& call : host.Calls()) {
        if (call.opcode == audioMasterGetTime) {
            EXPECT_EQ(call.value, kVstTempoValid);
        }
    }
}

// The whole life of a NevikVerb instance through its record: the engine's memory is taken at
// effOpen and returned at effClose (the sanitizer builds check the second half).
TEST(FdnProcessing, OpenProcessCloseThroughTheRecord) {
    FakeHost host;
    FakeHost::Scope scope(host);
    AEffect* effect = VSTPluginMain(FakeHostCallback);
    ASSERT_NE(effect, nullptr);
    // The sample rate is set before effOpen, where the engine's memory is taken.
    Dispatch(effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    Dispatch(effect, effOpen);
    Dispatch(effect, effMainsChanged, 0, 1);
    StereoBuffers buffers(512, 0.25f);
    // Four 512-frame blocks run on the same buffers; every output sample they leave must be
    // finite.
    for (int block = 0; block < 4; ++block) effect->processReplacing(effect, buffers.inputs, buffers.outputs, 512);
    EXPECT_TRUE(std::all_of(buffers.out0.begin(), buffers.out0.end(), [](float v) { return std::isfinite(v); }));
    EXPECT_TRUE(std::all_of(buffers.out1.begin(), buffers.out1.end(), [](float v) { return std::isfinite(v); }));
    // The count is read just before closing, so other live instances do not matter; closing must
    // lower it by exactly one.
    const std::int32_t live = LiveInstanceCount();
    Dispatch(effect, effClose);
    EXPECT_EQ(LiveInstanceCount(), live - 1);
}

// The merge sort must equal std::stable_sort whatever buffer it gets: the full queue, part of it
// (merges through the buffer where runs fit, in place elsewhere) or none.
TEST(EventQueueSort, IsStableWithAnyBufferSize) {
    // The fixed seed makes a failing case repeat.
    std::mt19937 random(1234);
    for (std::uint32_t n : {2u, 3u, 17u, 33u, 100u, 257u}) {
        // A count of 0 passes no buffer at all. A count of 1 or 3 is smaller than most runs, n / 2
        // fits some runs, and n fits the whole queue.
        for (std::uint32_t bufferCount : {0u, 1u, 3u, n / 2, n}) {
            EventQueue queue;
            std::vector<std::pair<std::int32_t, std::int32_t>> expected;  // (time, arrival)
            for (std::uint32_t i = 0; i < n; ++i) {
                VstEvent event{};
                // Times range over -2..6, only 9 values for up to 257 events, so ties are
                // frequent.
                event.deltaFrames = static_cast<std::int32_t>(random() % 9) - 2;  // many ties, some negative
                // flags carries the arrival index, so a tie put out of order shows up as a wrong
                // flag.
                event.flags = static_cast<std::int32_t>(i);
                ASSERT_TRUE(queue.PushBack(event));
                expected.emplace_back(event.deltaFrames, event.flags);
            }
            // The reference order compares only time, as SortByTime must.
            std::stable_sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.first < b.first; });
            // Holds at least one element so the vector is never empty, though a count of 0 still
            // passes null.
            std::vector<VstEvent> buffer(std::max(bufferCount, 1u));
            queue.SortByTime(bufferCount ? buffer.data() : nullptr, bufferCount);
            for (std::uint32_t i = 0; i < n; ++i) {
                ASSERT_EQ(queue.At(i).deltaFrames, expected[i].first) << "n " << n << " buffer " << bufferCount;
                ASSERT_EQ(queue.At(i).flags, expected[i].second) << "n " << n << " buffer " << bufferCount;
            }
        }
    }
}

TEST(EventQueueStorage, GrowsInNodesOf16AndReusesItsMapWhenUsedAsAFifo) {
    EventQueue queue;
    ASSERT_TRUE(queue.Usable());
    // A new queue starts with one node and a map of 8 slots.
    EXPECT_EQ(queue.MapSlots(), 8u);
    EXPECT_EQ(queue.NodeCount(), 1u);

    VstEvent event{};
    // 16 events fill the first node exactly; the 17th opens a second one.
    for (int i = 0; i < 16; ++i) queue.PushBack(event);
    EXPECT_EQ(queue.NodeCount(), 1u);
    queue.PushBack(event);
    EXPECT_EQ(queue.NodeCount(), 2u);
    queue.PopFront(17);
    EXPECT_EQ(queue.NodeCount(), 1u) << "consumed nodes are freed, the last one kept";

    // A long stream through a short window never needs more than the first map.
    std::int32_t nextIn = 0, nextOut = 0;
    // 2000 rounds of 5 events is 10000 events, with never more than 40 waiting: about three
    // 16-event nodes, so the map slots freed at the front must be reused instead of the map
    // growing.
    for (int round = 0; round < 2000; ++round) {
        for (int i = 0; i < 5; ++i) {
            event.flags = nextIn++;
            ASSERT_TRUE(queue.PushBack(event));
        }
        while (queue.Size() > 40) {
            // Events leave in the order they arrived.
            ASSERT_EQ(queue.At(0).flags, nextOut++);
            queue.PopFront(1);
        }
    }
    EXPECT_EQ(queue.MapSlots(), 8u);

    // A long backlog doubles the map and keeps the order.
    for (int i = 0; i < 300; ++i) {
        event.flags = nextIn++;
        ASSERT_TRUE(queue.PushBack(event));
    }
    EXPECT_GT(queue.MapSlots(), 8u);
    // Order is kept across the map's growth, counted from the next event due out.
    for (std::uint32_t i = 0; i < queue.Size(); ++i) ASSERT_EQ(queue.At(i).flags, nextOut + static_cast<std::int32_t>(i));
}

}  // namespace
}  // namespace nevik::test
