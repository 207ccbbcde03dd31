// message_queue_test.cpp: the editor messages delivered on effEditIdle.

#include "plugin/editor_message.h"
#include "plugin/effect_plugin.h"
#include "support/plugin/plugin_test_support.h"
#include "support/plugin/test_plugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace nevik::test {
namespace {

// Deterministic test bytes: with seed 9, byte 0 is 9, byte 1 is 16 and byte 256 is 10. The i >> 8
// term keeps the pattern from repeating every 256 bytes.
std::vector<std::uint8_t> Pattern(std::size_t n, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
    return bytes;
}

class EditIdle : public TestPluginFixture {
protected:
    // Dispatches effEditIdle and returns its answer.
    VstIntPtr Idle() { return Dispatch(effect, effEditIdle); }
};

// Fewer bytes than a whole header are left in the queue untouched, and idle answers 0.
TEST_F(EditIdle, PartialHeaderStaysQueued) {
    const auto bytes = Pattern(31, 0);
    plugin->messageQueue.Write(bytes.data(), 31);
    EXPECT_EQ(Idle(), 0);
    EXPECT_EQ(plugin->messageQueue.Queued(), 31u);
}

TEST_F(EditIdle, LoadMessageIsDeliveredIntoItsSlotOnTheNextIdle) {
    const auto chunk = Pattern(880, 9);
    ASSERT_TRUE(plugin->PostLoadChunk(chunk.data(), 880, 2));
    // 880 bytes of chunk take 896 in the queue, 16 more than the payload; nothing is delivered
    // until the next idle.
    EXPECT_EQ(plugin->messageQueue.Queued(), 896u);
    EXPECT_TRUE(plugin->Of(PluginCall::kLoadChunk).empty());

    // Delivery loads into the posted slot (tag 2) with the silent flag set and drains the queue.
    EXPECT_EQ(Idle(), 0);
    const auto loads = plugin->Of(PluginCall::kLoadChunk);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].tag, 2);
    EXPECT_EQ(loads[0].size, 880);
    EXPECT_TRUE(loads[0].flag) << "loads from the queue are silent";
    EXPECT_EQ(loads[0].bytes, chunk);
    EXPECT_EQ(plugin->messageQueue.Queued(), 0u);
}

TEST_F(EditIdle, LoadMessageSizes) {
    // 4081 bytes are refused before anything is written.
    EXPECT_FALSE(plugin->PostLoadChunk(Pattern(4081, 0).data(), 4081, 0)) << "a message holds at most 4080 bytes";
    EXPECT_EQ(plugin->messageQueue.Queued(), 0u);

    ASSERT_TRUE(plugin->PostLoadChunk(Pattern(4080, 0).data(), 4080, 1));
    // 4080 bytes fill 4096 queue bytes; a 5-byte load still takes one whole header's worth.
    EXPECT_EQ(plugin->messageQueue.Queued(), 4096u);
    Idle();
    ASSERT_TRUE(plugin->PostLoadChunk(Pattern(5, 0).data(), 5, 3));  // padded to one header
    EXPECT_EQ(plugin->messageQueue.Queued(), kMessageHeaderSize);
    Idle();
    const auto loads = plugin->Of(PluginCall::kLoadChunk);
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0].size, 4080);
    EXPECT_EQ(loads[0].bytes, Pattern(4080, 0));
    EXPECT_EQ(loads[1].size, 5);
    EXPECT_EQ(plugin->messageQueue.Queued(), 0u);
}

// Three messages are queued, and each idle delivers exactly one, oldest first. otherAnswer 77 is
// what FakeHost returns for this call, and INTPTR_MAX checks the value is forwarded without
// truncation.
TEST_F(EditIdle, OneMessagePerIdleInOrder) {
    host.otherAnswer = 77;
    int target = 0;
    const VstIntPtr wide = static_cast<VstIntPtr>(INTPTR_MAX);  // needs all of a pointer-sized word
    plugin->PostSetProgram(3);
    plugin->PostHostCall(audioMasterIdle, 5, wide, &target, 0.5f);
    EditorMessage unknown{};
    unknown.kind = 9;
    plugin->messageQueue.Write(&unknown, kMessageHeaderSize);

    EXPECT_EQ(Idle(), 0);
    ASSERT_EQ(plugin->Of(PluginCall::kSetProgram).size(), 1u);
    EXPECT_EQ(plugin->Of(PluginCall::kSetProgram)[0].tag, 3);

    host.ClearCalls();
    EXPECT_EQ(Idle(), 77) << "a forwarded host call answers with the host's answer";
    const auto calls = host.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].opcode, audioMasterIdle);
    EXPECT_EQ(calls[0].index, 5);
    EXPECT_EQ(calls[0].value, wide);
    EXPECT_EQ(calls[0].ptr, &target);
    EXPECT_EQ(calls[0].opt, 0.5f);

    // The unknown kind is consumed with no effect; a further idle on the empty queue repeats
    // nothing.
    EXPECT_EQ(Idle(), 0);  // the unknown kind is consumed and does nothing
    EXPECT_EQ(plugin->messageQueue.Queued(), 0u);
    EXPECT_EQ(Idle(), 0);
    EXPECT_EQ(plugin->Of(PluginCall::kSetProgram).size(), 1u);
}

// The load waits through one block for a host call to read it; the audio thread reads it then.
TEST_F(EditIdle, MessagesThatFindTheLockBusyAreAppliedWithinTwoBlocks) {
    Dispatch(effect, effOpen);
    ASSERT_TRUE(plugin->PostLoadChunk(Pattern(100, 0).data(), 100, 1));
    plugin->PostSetProgram(2);
    {
        SpinGuard busy(plugin->core.instanceLock, kUnboundedAttempts);
        EXPECT_EQ(Idle(), 0);
        EXPECT_EQ(Idle(), 0);
        // Both idles consume their messages while the lock is held; lockFailed is 1, not 2, and
        // nothing is applied yet.
        EXPECT_EQ(plugin->lockFailed, 1);
    }
    EXPECT_TRUE(plugin->calls.empty());
    EXPECT_EQ(plugin->messageQueue.Queued(), 0u) << "both messages consumed";

    StereoBuffers buffers(32);
    effect->processReplacing(effect, buffers.inputs, buffers.outputs, 32);
    EXPECT_TRUE(plugin->Of(PluginCall::kLoadChunk).empty()) << "not on the audio thread at once";
    // The second block applies both kept messages, keeps the load silent, and clears lockFailed.
    effect->processReplacing(effect, buffers.inputs, buffers.outputs, 32);
    const auto loads = plugin->Of(PluginCall::kLoadChunk);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].tag, 1);
    EXPECT_TRUE(loads[0].flag) << "still silent";
    EXPECT_EQ(loads[0].bytes, Pattern(100, 0));
    const auto programs = plugin->Of(PluginCall::kSetProgram);
    ASSERT_EQ(programs.size(), 1u);
    EXPECT_EQ(programs[0].tag, 2);
    EXPECT_EQ(plugin->lockFailed, 0);
}

// One audioMasterUpdateDisplay call reaches the host, with index and value 0.
TEST_F(EditIdle, UpdateHostDisplayCallsTheHost) {
    host.ClearCalls();
    plugin->UpdateHostDisplay();
    const auto calls = host.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].opcode, audioMasterUpdateDisplay);
    EXPECT_EQ(calls[0].index, 0);
    EXPECT_EQ(calls[0].value, 0);
}

}  // namespace
}  // namespace nevik::test
