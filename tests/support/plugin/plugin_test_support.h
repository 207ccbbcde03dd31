// plugin_test_support.h: small helpers shared by the host adapter's tests.

#pragma once

#include "support/plugin/fake_host.h"
#include "support/plugin/test_plugin.h"
#include "plugin/vst_abi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace nevik::test {

inline VstIntPtr Dispatch(AEffect* effect, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                          void* ptr = nullptr, float opt = 0.0f) {
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

// Opens the instance and resumes it at `rate`, as hosts do before the first block.
inline void OpenAndResume(AEffect* effect, float rate = 48000.0f) {
    Dispatch(effect, effOpen);
    Dispatch(effect, effSetSampleRate, 0, 0, nullptr, rate);
    Dispatch(effect, effMainsChanged, 0, 1);
}

// A host-side event list with room for the events a test sends (the VstEvents layout, longer).
struct EventList {
    VstInt32 numEvents = 0;
    VstIntPtr reserved = 0;
    VstEvent* events[64] = {};
};

// Sends events (deltaFrames, tag in data[0]) through effProcessEvents; returns its answer.
struct TimedTag {
    std::int32_t deltaFrames;
    std::int8_t tag;
};
inline VstIntPtr SendEvents(AEffect* effect, const std::vector<TimedTag>& timed) {
    std::vector<VstEvent> storage(timed.size());
    EventList list;
    for (std::size_t i = 0; i < timed.size(); ++i) {
        storage[i] = VstEvent{kVstMidiType, 24, timed[i].deltaFrames, 0, {}};
        storage[i].data[0] = static_cast<char>(timed[i].tag);
        list.events[i] = &storage[i];
    }
    list.numEvents = static_cast<VstInt32>(timed.size());
    return Dispatch(effect, effProcessEvents, 0, 0, &list);
}

// Stereo host buffers of a fixed length.
struct StereoBuffers {
    explicit StereoBuffers(std::size_t frames, float fill = 0.5f)
        : in0(frames, fill), in1(frames, fill), out0(frames, fill), out1(frames, fill) {}
    std::vector<float> in0, in1, out0, out1;
    float* inputs[2] = {in0.data(), in1.data()};
    float* outputs[2] = {out0.data(), out1.data()};
};

// A TestPlugin created through the instance path under a FakeHost, closed at the end.
class TestPluginFixture : public ::testing::Test {
protected:
    void SetUp() override {
        effect = CreateTestPlugin(FakeHostCallback);
        ASSERT_NE(effect, nullptr);
        plugin = &TestPluginOf(effect);
    }
    void TearDown() override {
        if (effect) Dispatch(effect, effClose);
    }
    FakeHost host;
    FakeHost::Scope scope{host};
    AEffect* effect = nullptr;
    TestPlugin* plugin = nullptr;
};

}  // namespace nevik::test
