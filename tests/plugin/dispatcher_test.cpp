// dispatcher_test.cpp: the dispatcher's record check, opcodes, locks and parameter calls.

#include "plugin/effect_plugin.h"
#include "plugin/entry.h"
#include "support/plugin/plugin_test_support.h"
#include "support/plugin/test_plugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace nevik::test {
namespace {

// A NevikVerb instance (FdnPlugin) created through the entry point.
class FdnDispatcher : public ::testing::Test {
protected:
    void SetUp() override {
        effect = VSTPluginMain(FakeHostCallback);
        ASSERT_NE(effect, nullptr);
    }
    void TearDown() override {
        if (effect) Dispatch(effect, effClose);
    }
    FakeHost host;
    FakeHost::Scope scope{host};
    AEffect* effect = nullptr;
};

// A TestPlugin, which records what reaches it and declares parameters.
using TestDispatcher = TestPluginFixture;

// A copy of the live record that differs only in uniqueID still carries the same function
// pointers, so every call below reaches the real dispatcher. It must answer 0 and do nothing, for
// the copy and for a null record alike, which shows the check is made on the record passed in.
TEST_F(FdnDispatcher, ForeignOrNullRecordIsAnsweredWithZeroAndNothingHappens) {
    AEffect foreign = *effect;
    foreign.uniqueID = 0x12345678;
    const std::int32_t live = LiveInstanceCount();
    EXPECT_EQ(effect->dispatcher(&foreign, effIdentify, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(effect->dispatcher(&foreign, effClose, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(effect->dispatcher(nullptr, effIdentify, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(effect->getParameter(nullptr, 0), 0.0f);
    effect->setParameter(nullptr, 0, 1.0f);
    effect->processReplacing(nullptr, nullptr, nullptr, 64);
    // effClose on the copy must not close the real instance. The unchanged live count and the
    // effIdentify answer from the real record together show that.
    EXPECT_EQ(LiveInstanceCount(), live) << "a foreign effClose must not destroy anything";
    EXPECT_EQ(Dispatch(effect, effIdentify), 0x4E764566) << "the real instance is still alive";
}

// Processing and parameter calls made with the foreign copy must never reach TestPlugin, so its
// call log stays empty even after effOpen.
TEST_F(TestDispatcher, ForeignRecordNeverReachesProcess) {
    Dispatch(effect, effOpen);
    AEffect foreign = *effect;
    foreign.uniqueID = 1;
    StereoBuffers buffers(64);
    effect->processReplacing(&foreign, buffers.inputs, buffers.outputs, 64);
    effect->setParameter(&foreign, kGain, 1.0f);
    EXPECT_TRUE(plugin->calls.empty());
}

// Slots -1 and 4 lie outside the range, and INTPTR_MAX checks that a wide value is not narrowed
// into range. Slot 0 is refused because it is already current. Each answers 0 and none reaches the
// plugin.
TEST_F(TestDispatcher, SetProgramAcceptsOnlyAnotherSlotInRange) {
    for (VstIntPtr slot : {VstIntPtr{-1}, VstIntPtr{4}, VstIntPtr{0}, VstIntPtr{INTPTR_MAX}})
        EXPECT_EQ(Dispatch(effect, effSetProgram, 0, slot), 0) << slot;
    EXPECT_TRUE(plugin->Of(PluginCall::kSetProgram).empty());

    // Slot 3 differs from the current slot and lies in range, so it reaches the plugin exactly
    // once and becomes what effGetProgram reports.
    Dispatch(effect, effSetProgram, 0, 3);
    ASSERT_EQ(plugin->Of(PluginCall::kSetProgram).size(), 1u);
    EXPECT_EQ(Dispatch(effect, effGetProgram), 3);
}

// A program change raises editGeneration by exactly one, so a single effSetProgram to slot 2 turns
// generation g into g + 1.
TEST_F(FdnDispatcher, SetProgramRecordsTheSlotAndBumpsTheGeneration) {
    EffectPlugin& plugin = *EffectPlugin::FromEffect(effect);
    const std::uint64_t generation = plugin.core.programs.editGeneration;
    Dispatch(effect, effSetProgram, 0, 2);
    EXPECT_EQ(Dispatch(effect, effGetProgram), 2);
    EXPECT_EQ(plugin.core.programs.editGeneration, generation + 1);
}

// A request that finds instanceLock busy (the audio thread inside a long block) is kept, not
// dropped, and applied by the next holder of the lock: the next block, or the next guarded call.
TEST_F(TestDispatcher, RequestsThatFindTheLockBusyAreAppliedByTheNextLockHolder) {
    // The instance is opened first, so requests are not turned away for an unopened instance.
    Dispatch(effect, effOpen);
    std::uint8_t chunk[40];
    // The chunk bytes are 100 to 139, so the bytes the plugin finally receives can be compared
    // with what was sent.
    for (int i = 0; i < 40; ++i) chunk[i] = static_cast<std::uint8_t>(100 + i);
    struct Case {
        const char* name;
        std::function<void()> request;
        PluginCall::Kind kind;
    };
    const Case cases[] = {
        {"sample rate", [&] { Dispatch(effect, effSetSampleRate, 0, 0, nullptr, 96000.0f); }, PluginCall::kSampleRate},
        {"block size", [&] { Dispatch(effect, effSetBlockSize, 0, 256); }, PluginCall::kBlockSize},
        {"resume", [&] { Dispatch(effect, effMainsChanged, 0, 1); }, PluginCall::kResume},
        {"program", [&] { Dispatch(effect, effSetProgram, 0, 2); }, PluginCall::kSetProgram},
        {"chunk", [&] { Dispatch(effect, effSetChunk, 0, sizeof chunk, chunk); }, PluginCall::kLoadChunk},
    };
    struct Holder {
        const char* name;
        std::function<void()> take;
    };
    StereoBuffers buffers(64);
    // The lock is freed in one of two ways. "next blocks" runs two blocks because a kept chunk
    // load is applied one block later. "next chunk request" uses effGetChunk, a guarded call that
    // answers with TestPlugin's 20-byte chunk.
    const Holder holders[] = {
        {"next blocks", [&] {  // a kept chunk load waits through one block for the host's thread to read it
             effect->processReplacing(effect, buffers.inputs, buffers.outputs, 64);
             effect->processReplacing(effect, buffers.inputs, buffers.outputs, 64);
         }},
        {"next chunk request", [&] {
             void* out = nullptr;
             EXPECT_EQ(Dispatch(effect, effGetChunk, 0, 0, &out), 20);
         }},
    };
    for (const Holder& holder : holders) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(holder.name) + ": " + c.name);
            // Returning to slot 0 before each case makes the kept effSetProgram to slot 2 a real
            // change, not a refused request for the current slot. Clearing the log afterwards
            // leaves only this case's calls to inspect.
            Dispatch(effect, effSetProgram, 0, 0);
            plugin->calls.clear();
            {
                // Taking instanceLock on the test thread without a bound stands in for an audio
                // thread inside a block. The guard lets go at the closing brace, before the holder
                // runs.
                SpinGuard busy(plugin->core.instanceLock, kUnboundedAttempts);  // as if the audio thread held it
                c.request();
                EXPECT_EQ(plugin->lockFailed, 1) << "lockFailed says a request waits";
            }
            EXPECT_TRUE(plugin->Of(c.kind).empty()) << "applied without the lock";
            holder.take();
            const auto applied = plugin->Of(c.kind);
            ASSERT_EQ(applied.size(), 1u);
            // Chunk loads are left out of this ordering check because they wait through a block.
            // In the "next blocks" holder a process call is therefore recorded before them.
            if (c.kind != PluginCall::kLoadChunk) {
                EXPECT_EQ(plugin->calls.front().kind, c.kind) << "kept requests come before the holder's own work";
            }
            // lockFailed returns to 0 once the kept request is applied, so a flag left at 1 would
            // mean a request is still waiting.
            EXPECT_EQ(plugin->lockFailed, 0);
            if (c.kind == PluginCall::kSampleRate) {
                EXPECT_EQ(plugin->core.sampleRate, 96000.0f);
            }
            if (c.kind == PluginCall::kResume) {
                EXPECT_TRUE(applied[0].flag);
            }
            if (c.kind == PluginCall::kSetProgram) {
                EXPECT_EQ(Dispatch(effect, effGetProgram), 2);
            }
            if (c.kind == PluginCall::kLoadChunk) {
                // The load was sent while slot 0 was current and slot 0 is still current when it
                // is applied, so it keeps tag -1, meaning the current slot, rather than being
                // renamed to slot 0.
                EXPECT_EQ(applied[0].tag, -1) << "a load for the current slot stays one";
                EXPECT_FALSE(applied[0].flag);
                EXPECT_EQ(applied[0].bytes, std::vector<std::uint8_t>(chunk, chunk + sizeof chunk));
            }
        }
    }
}

// Several requests kept during one busy stretch give the state the calls in order would have
// given: the last value of each setting, the last chunk per slot (a load for the current slot
// goes to the slot that was current when it was sent), the last program change.
TEST_F(TestDispatcher, RequestsKeptTogetherGiveTheStateOfTheCallsInOrder) {
    Dispatch(effect, effOpen);
    const std::vector<std::uint8_t> a(40, 0xA1), b(40, 0xB2), c(30, 0xC3);
    {
        // All requests up to the closing brace find the lock busy and are kept. They include two
        // sample rates, four chunk loads and three program changes.
        SpinGuard busy(plugin->core.instanceLock, kUnboundedAttempts);
        Dispatch(effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
        Dispatch(effect, effSetChunk, 0, 40, const_cast<std::uint8_t*>(a.data()));   // slot 0, current
        Dispatch(effect, effSetProgram, 0, 2);
        Dispatch(effect, effSetChunk, 0, 40, const_cast<std::uint8_t*>(b.data()));   // slot 2
        Dispatch(effect, effSetProgram, 0, 1);
        Dispatch(effect, effSetChunk, 0, 40, const_cast<std::uint8_t*>(b.data()));   // slot 1 ...
        Dispatch(effect, effSetChunk, 0, 30, const_cast<std::uint8_t*>(c.data()));   // ... replaced
        Dispatch(effect, effSetSampleRate, 0, 0, nullptr, 96000.0f);
        // The kept change to slot 1 already counts as the current slot, so a second request for
        // slot 1 is refused with 0, as it would be had the earlier calls run.
        EXPECT_EQ(Dispatch(effect, effSetProgram, 0, 1), 0) << "already the slot after the kept change";
    }
    EXPECT_TRUE(plugin->calls.empty());
    StereoBuffers buffers(64);
    // Two blocks are needed: settings are applied before the first block, while kept chunk loads
    // and the program change behind them wait for the second.
    effect->processReplacing(effect, buffers.inputs, buffers.outputs, 64);
    effect->processReplacing(effect, buffers.inputs, buffers.outputs, 64);

    // The trace writes each call as one letter. A load is written as L, then its slot tag, then
    // its first byte and size. For example, c is 30 bytes of 0xC3, so it appears as "L1:195/30".
    std::string trace;
    for (const PluginCall& call : plugin->calls) {
        if (call.kind == PluginCall::kSampleRate) trace += "R ";
        if (call.kind == PluginCall::kLoadChunk)
            trace += "L" + std::to_string(call.tag) + ":" + std::to_string(call.bytes.at(0)) + "/" +
                     std::to_string(call.size) + " ";
        if (call.kind == PluginCall::kSetProgram) trace += "S" + std::to_string(call.tag) + " ";
        if (call.kind == PluginCall::kProcess) trace += "P ";
    }
    // The chunk loads, and the program change ordered after them, wait through one block.
    EXPECT_EQ(trace, "R P L-1:161/40 L1:195/30 L2:178/40 S1 P ");
    EXPECT_EQ(plugin->core.sampleRate, 96000.0f);
    EXPECT_EQ(Dispatch(effect, effGetProgram), 1);
}

// Events are refused outright while the lock is busy: SendEvents answers 0 and nothing is kept.
// lockFailed stays 0 and the queue stays empty. Once the lock is free, two events are accepted
// with answer 1.
TEST_F(TestDispatcher, EventsRefusedForABusyLockLeaveLockFailedClear) {
    {
        SpinGuard busy(plugin->core.instanceLock, kUnboundedAttempts);
        EXPECT_EQ(SendEvents(effect, {{0, 1}}), 0);
    }
    EXPECT_EQ(plugin->lockFailed, 0);
    EXPECT_EQ(plugin->eventQueue.Size(), 0u);
    EXPECT_EQ(SendEvents(effect, {{0, 1}, {5, 2}}), 1);
    EXPECT_EQ(plugin->eventQueue.Size(), 2u);
}

TEST_F(TestDispatcher, ChunksPassThroughWithTheirSizeAndSlot) {
    std::uint8_t data[40];
    for (int i = 0; i < 40; ++i) data[i] = static_cast<std::uint8_t>(i);
    Dispatch(effect, effSetChunk, 0, sizeof data, data);
    // A negative size or a null pointer is dropped before reaching the plugin, so only the first
    // of the three calls is recorded as a load.
    Dispatch(effect, effSetChunk, 0, -1, data);                 // impossible size: nothing
    Dispatch(effect, effSetChunk, 0, sizeof data, nullptr);     // no data: nothing
    const auto loads = plugin->Of(PluginCall::kLoadChunk);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].size, 40);
    EXPECT_EQ(loads[0].tag, -1) << "effSetChunk loads into the current slot";
    EXPECT_FALSE(loads[0].flag) << "effSetChunk is not silent";
    EXPECT_EQ(loads[0].bytes, std::vector<std::uint8_t>(data, data + 40));

    void* out = nullptr;
    // effGetChunk hands back the plugin's chunk through out and answers with its 20-byte size. The
    // byte check ties the pointer to that chunk.
    EXPECT_EQ(Dispatch(effect, effGetChunk, 1, 0, &out), 20);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(static_cast<std::uint8_t*>(out)[2], 3);
}

// Host buffers are pre-filled: the copy must stop exactly where its field ends.
TEST_F(FdnDispatcher, NameCopiesEndWithANulAtTheirLimit) {
    // Each field's limit is the index of its closing NUL. The limits are 32 for the effect name
    // and 64 for the vendor and product texts.
    struct Case {
        VstInt32 opcode;
        const char* text;
        int limit;
    };
    const Case cases[] = {
        {effGetEffectName, "NevikVerb 0.7.7", 32},
        {effGetVendorString, "NevikCode", 64},
        {effGetProductString, "NevikVerb FDN Processor 0.7.7", 64},
    };
    for (const Case& c : cases) {
        char buffer[128];
        // The buffer is filled with 'x' so that any byte written past the field shows. For
        // "NevikVerb 0.7.7", byte 32 must be NUL while byte 33 still holds 'x'.
        std::memset(buffer, 'x', sizeof buffer);
        Dispatch(effect, c.opcode, 0, 0, buffer);
        EXPECT_STREQ(buffer, c.text) << c.opcode;
        EXPECT_EQ(buffer[c.limit], 0) << c.opcode;
        EXPECT_EQ(buffer[c.limit + 1], 'x') << c.opcode << ": wrote past the field";
    }
}

TEST_F(FdnDispatcher, ProgramNamesExistForSlotsZeroToThreeAndFit24Characters) {
    // Slots -1 and 4 lie just outside 0..3 and answer 0. In every case byte 25 must stay 'x', so a
    // name never goes beyond 24 characters and a NUL.
    for (VstInt32 slot = -1; slot <= 4; ++slot) {
        char name[64];
        std::memset(name, 'x', sizeof name);
        const bool exists = slot >= 0 && slot <= 3;
        EXPECT_EQ(Dispatch(effect, effGetProgramNameIndexed, slot, 0, name), exists ? 1 : 0) << slot;
        if (exists) {
            EXPECT_LE(strnlen(name, sizeof name), 24u) << slot;
        }
        EXPECT_EQ(name[25], 'x') << slot << ": wrote past the 25-byte field";
    }
    char current[64];
    std::memset(current, 'x', sizeof current);
    Dispatch(effect, effGetProgramName, 0, 0, current);
    EXPECT_LE(strnlen(current, sizeof current), 24u);
    EXPECT_EQ(current[25], 'x');
}

// Matching is exact and case-sensitive. "2in2out" answers 1, while "2In2Out" and "2in2out " with a
// trailing space answer 0. Known refusals answer -1, unknown texts answer 0, and an empty or null
// text answers 0.
TEST_F(FdnDispatcher, CapabilitiesAnswerFromTheTable) {
    struct Case {
        const char* text;
        VstIntPtr answer;
    };
    const Case cases[] = {
        {"sendVstEvents", -1},   {"sendVstMidiEvent", -1},  {"sendVstTimeInfo", -1},  {"receiveVstEvents", -1},
        {"receiveVstMidiEvent", -1}, {"receiveVstTimeInfo", -1}, {"offline", -1},      {"plugAsChannelInsert", 1},
        {"plugAsSend", 1},       {"mixDryWet", 1},          {"noRealTime", -1},       {"multipass", 0},
        {"metapass", 0},         {"1in1out", -1},           {"1in2out", -1},          {"2in1out", -1},
        {"2in2out", 1},          {"2in4out", -1},           {"4in2out", -1},          {"4in4out", -1},
        {"4in8out", -1},         {"8in4out", -1},           {"8in8out", -1},          {"midiProgramNames", -1},
        {"bypass", -1},          {"conformsToWindowRules", 0}, {"LiveWithoutToolbar", 0}, {"hasCockosExtensions", 0},
        {"2In2Out", 0},          {"2in2out ", 0},           {"sizeWindow", 0},        {"", 0},
    };
    for (const Case& c : cases) {
        char text[64];
        // The text is copied into a writable array because the dispatcher receives it through a
        // non-const pointer.
        std::strcpy(text, c.text);
        EXPECT_EQ(Dispatch(effect, effCanDo, 0, 0, text), c.answer) << '"' << c.text << '"';
    }
    EXPECT_EQ(Dispatch(effect, effCanDo, 0, 0, nullptr), 0);
}

TEST_F(FdnDispatcher, FixedAnswersAndIgnoredOpcodes) {
    struct Case {
        VstInt32 opcode;
        VstIntPtr value;
        VstIntPtr answer;
    };
    // 32-bit processing precision is accepted with 1 and 64-bit is refused with 0. Opcodes 9, 79,
    // 80, 100000 and -1 fall outside the handled set and answer 0.
    const Case cases[] = {
        {effCanBeAutomated, 0, 1}, {effKeysRequired, 0, 1}, {effGetCurrentMidiProgram, 0, -1},
        {effSetProcessPrecision, kVstProcessPrecision32, 1}, {effSetProcessPrecision, kVstProcessPrecision64, 0},
        {effEditIdle, 0, 0},
        {effString2Parameter, 0, 0}, {effGetInputProperties, 0, 0}, {effGetOutputProperties, 0, 0},
        {effSetProgramName, 0, 0}, {effSetSpeakerArrangement, 0, 0}, {effSetBypass, 1, 0}, {effVendorSpecific, 0, 0},
        {effGetTailSize, 0, 0}, {effBeginSetProgram, 0, 0}, {effEndSetProgram, 0, 0}, {effShellGetNextPlugin, 0, 0},
        {9, 0, 0}, {79, 0, 0}, {80, 0, 0}, {100000, 0, 0}, {-1, 0, 0},
    };
    for (const Case& c : cases) {
        // Opcodes that might write through the pointer get a zeroed 256-byte scratch buffer
        // instead of null.
        char scratch[256] = {};
        EXPECT_EQ(Dispatch(effect, c.opcode, 0, c.value, scratch), c.answer) << "opcode " << c.opcode;
    }
}

// Indices outside the table of host parameters (program/host_params.h) answer 0 and leave the
// host's buffers as they were.
TEST_F(FdnDispatcher, ParametersOutsideTheTableLeaveParameterBuffersUntouched) {
    // With 19 parameters the valid indices are 0 to 18, so 19 is the first index past the table.
    // -1 and 1000 check the far sides.
    ASSERT_EQ(effect->numParams, 19);
    for (VstInt32 index : {-1, 19, 20, 1000}) {
        EXPECT_EQ(effect->getParameter(effect, index), 0.0f);
        effect->setParameter(effect, index, 0.7f);
        EXPECT_EQ(effect->getParameter(effect, index), 0.0f);
        for (VstInt32 opcode : {effGetParamLabel, effGetParamDisplay, effGetParamName, effGetParameterProperties}) {
            // The buffer is sized to VstParameterProperties, the largest of the four targets, and
            // filled with 0xAB. Every byte must still be 0xAB afterwards.
            unsigned char buffer[sizeof(VstParameterProperties)];
            std::memset(buffer, 0xAB, sizeof buffer);
            EXPECT_EQ(Dispatch(effect, opcode, index, 0, buffer), 0);
            for (unsigned char b : buffer) ASSERT_EQ(b, 0xAB) << "opcode " << opcode << " index " << index;
        }
    }
}

TEST_F(FdnDispatcher, EffOpenRunsOnce) {
    // The fixture never dispatches effOpen, so the counter starts at 0. One effOpen makes it 1,
    // and a second effOpen answers 0.
    EffectPlugin& plugin = *EffectPlugin::FromEffect(effect);
    EXPECT_EQ(plugin.opened, 0);
    Dispatch(effect, effOpen);
    EXPECT_EQ(plugin.opened, 1);
    EXPECT_EQ(Dispatch(effect, effOpen), 0);
}

TEST_F(TestDispatcher, EditorOpcodesAnswerZeroWithoutAWindow) {
    // The answers stay 0 and the rect pointer stays null even when effFlagsHasEditor is set.
    for (VstInt32 flags : {0, static_cast<VstInt32>(effFlagsHasEditor)}) {
        plugin->effect.flags = flags;
        ERect* rect = nullptr;
        EXPECT_EQ(Dispatch(effect, effEditGetRect, 0, 0, &rect), 0);
        EXPECT_EQ(rect, nullptr);
        EXPECT_EQ(Dispatch(effect, effEditOpen), 0);
        EXPECT_EQ(Dispatch(effect, effEditClose), 0);
    }
}

TEST_F(TestDispatcher, SetParameterClampsStoresAndNotifies) {
    struct Case {
        VstInt32 index;
        float sent;
        float normalized;
        float value;
    };
    // Gain maps 0..1 onto 0..10, so 0.25 gives 2.5. 1.7 is clamped to 1 and gives 10, while -3 and
    // NaN become 0. Mode has three integer values: 0.9 × 3 = 2.7 floors to 2, and the normalized
    // value snaps to the middle of that step, (2 + 0.5) / 3.
    const Case cases[] = {
        {kGain, 0.25f, 0.25f, 2.5f},
        {kGain, 1.7f, 1.0f, 10.0f},
        {kGain, -3.0f, 0.0f, 0.0f},
        {kGain, std::nanf(""), 0.0f, 0.0f},
        {kMode, 0.5f, 0.5f, 1.0f},       // integer: floor(1.5) = 1, normalized snapped to (1 + 0.5) / 3
        {kMode, 0.9f, 2.5f / 3.0f, 2.0f},
    };
    for (const Case& c : cases) {
        plugin->calls.clear();
        effect->setParameter(effect, c.index, c.sent);
        EXPECT_FLOAT_EQ(effect->getParameter(effect, c.index), c.normalized) << c.sent;
        EXPECT_FLOAT_EQ(plugin->parameterTable.items[c.index].value, c.value) << c.sent;
        // Each accepted set notifies the plugin exactly once, tagged with the parameter's index.
        ASSERT_EQ(plugin->Of(PluginCall::kParameter).size(), 1u);
        EXPECT_EQ(plugin->calls[0].tag, c.index);
    }
    // 0.46 gives a gain of 4.6, and the int mirror keeps only 4.
    effect->setParameter(effect, kGain, 0.46f);
    EXPECT_EQ(plugin->gainMirror, 4) << "the int target is truncated";

    plugin->calls.clear();
    // kTestParamCount is one past the last index. Neither it nor -1 reaches the plugin.
    effect->setParameter(effect, kTestParamCount, 0.5f);
    effect->setParameter(effect, -1, 0.5f);
    EXPECT_TRUE(plugin->calls.empty());
}

TEST_F(TestDispatcher, ParameterTextsThroughOpcodesSixSevenEight) {
    struct Case {
        VstInt32 index;
        float normalized;
        const char* display;
        const char* label;
        const char* name;
    };
    // The frequency position is derived from 1000 Hz, not fixed, so the "  1.000" kHz text follows
    // whatever mapping the table uses.
    const float oneKiloHertz = plugin->parameterTable.items[kFrequency].ToNormalized(1000.0f);
    const Case cases[] = {
        {kGain, 0.25f, " 2.50", "dB", "Gain"},
        {kMode, 0.5f, "Hall", "", "Mode"},
        {kFrequency, oneKiloHertz, "  1.000", "kHz", "Frequency"},
        {kEnable, 0.0f, "off", "", "Enable"},
        {kEnable, 1.0f, "1", "", "Enable"},
    };
    for (const Case& c : cases) {
        effect->setParameter(effect, c.index, c.normalized);
        char display[64], label[64], name[64];
        std::memset(display, 'x', sizeof display);
        Dispatch(effect, effGetParamDisplay, c.index, 0, display);
        Dispatch(effect, effGetParamLabel, c.index, 0, label);
        Dispatch(effect, effGetParamName, c.index, 0, name);
        EXPECT_STREQ(display, c.display) << c.index;
        // Only the display buffer is filled with 'x'. Byte 9 must survive, which caps the display
        // text at 8 characters and a NUL.
        EXPECT_EQ(display[9], 'x') << "display text wrote past 8 characters and a NUL";
        EXPECT_STREQ(label, c.label) << c.index;
        EXPECT_STREQ(name, c.name) << c.index;
    }
}

TEST_F(TestDispatcher, ParameterPropertiesDescribeKindRangeAndLabels) {
    struct Case {
        VstInt32 index;
        VstInt32 flags;
        VstInt32 minInteger, maxInteger;
        const char* shortLabel;
    };
    // Gain and Frequency share flags 48. Mode adds 2 and Enable adds 3, and these are the two that
    // give integer ranges, 0..2 and 0..1. "Frequency" is cut to "Frequen" to fit 7 characters and
    // a NUL.
    const Case cases[] = {
        {kGain, 48, 0, 0, "Gain"},
        {kMode, 50, 0, 2, "Mode"},
        {kEnable, 51, 0, 1, "Enable"},
        {kFrequency, 48, 0, 0, "Frequen"},  // cut to 7 characters and a NUL
    };
    for (const Case& c : cases) {
        VstParameterProperties properties;
        std::memset(&properties, 0xAB, sizeof properties);
        EXPECT_EQ(Dispatch(effect, effGetParameterProperties, c.index, 0, &properties), 1);
        EXPECT_EQ(properties.flags, c.flags) << c.index;
        EXPECT_EQ(properties.minInteger, c.minInteger) << c.index;
        EXPECT_EQ(properties.maxInteger, c.maxInteger) << c.index;
        EXPECT_STREQ(properties.shortLabel, c.shortLabel) << c.index;
        // The record is filled with 0xAB first, so a zero in future[0] shows that the dispatcher
        // clears the whole record before filling it.
        EXPECT_EQ(properties.future[0], 0) << "the record is zeroed first";
    }
    VstParameterProperties gain;
    Dispatch(effect, effGetParameterProperties, kGain, 0, &gain);
    EXPECT_STREQ(gain.label, "Output gain");
    EXPECT_STREQ(gain.categoryLabel, "Output");
    EXPECT_EQ(gain.category, 2);
    EXPECT_EQ(gain.displayIndex, 7);
    EXPECT_EQ(gain.numParametersInCategory, 3);
}

}  // namespace
}  // namespace nevik::test
