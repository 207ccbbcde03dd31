// test_plugin.cpp: TestPlugin.

#include "support/plugin/test_plugin.h"

#include <algorithm>

namespace nevik::test {

// The three counters are static, so a test can still read them after the destructor has run and
// the instance is gone; `closes` is shared by every TestPlugin rather than kept per instance.
std::atomic<int> TestPlugin::closes{0};
std::atomic<int> TestPlugin::destroyed{0};
std::atomic<int> TestPlugin::liveAtDestruction{0};

namespace {
// One name for each value of kMode's integer range 0..2, in order; the array is installed as that
// parameter's valueNames.
const char* const kModeNames[] = {"Room", "Hall", "Plate"};
}

// The base class is given kTestParamCount parameters, so parameterTable.items holds one entry per
// TestParam value and the entries below are reached by those enum indices.
TestPlugin::TestPlugin(AudioMasterCallback callback) : EffectPlugin(callback, 4, kTestParamCount) {
    // Two inputs and two outputs, matching the two-channel buffers the tests pass to the process
    // call.
    effect.numInputs = 2;
    effect.numOutputs = 2;

    // Each entry is filled in place, and every SetParamText call gets the destination's own
    // sizeof, so the text is bounded by that field's buffer.
    ParamInfo* p = parameterTable.items;
    p[kGain].SetRange(kMapLinear, 0.0f, 10.0f);
    SetParamText(p[kGain].name, sizeof p[kGain].name, "Gain");
    SetParamText(p[kGain].unitLabel, sizeof p[kGain].unitLabel, "dB");
    SetParamText(p[kGain].format, sizeof p[kGain].format, "%5.2f");
    SetParamText(p[kGain].longLabel, sizeof p[kGain].longLabel, "Output gain");
    SetParamText(p[kGain].categoryLabel, sizeof p[kGain].categoryLabel, "Output");
    p[kGain].category = 2;
    p[kGain].displayIndex = 7;
    p[kGain].numInCategory = 3;
    // gainMirror is the integer target of kGain, so a test can read this field to see the value
    // stored for gain.
    p[kGain].intTarget = &gainMirror;

    p[kMode].SetRange(kMapInteger, 0.0f, 2.0f);
    SetParamText(p[kMode].name, sizeof p[kMode].name, "Mode");
    p[kMode].valueNames = kModeNames;

    // A logarithmic mapping over 20..20000, a span of three decades, with floatTarget pointing at
    // frequencyMirror.
    p[kFrequency].SetRange(kMapLog, 20.0f, 20000.0f);
    SetParamText(p[kFrequency].name, sizeof p[kFrequency].name, "Frequency");
    SetParamText(p[kFrequency].unitLabel, sizeof p[kFrequency].unitLabel, "Hz");
    p[kFrequency].siPrefixDisplay = 1;
    p[kFrequency].floatTarget = &frequencyMirror;

    // A two-valued switch: the "%1.0f" format prints it without decimals, and zeroIsOff is set on
    // it.
    p[kEnable].SetRange(kMapInteger, 0.0f, 1.0f);
    SetParamText(p[kEnable].name, sizeof p[kEnable].name, "Enable");
    SetParamText(p[kEnable].format, sizeof p[kEnable].format, "%1.0f");
    p[kEnable].zeroIsOff = 1;
}

TestPlugin::~TestPlugin() {
    ++destroyed;
    // Copies liveInstances as the destructor sees it, for tests that check the instance count
    // during destruction.
    liveAtDestruction = liveInstances;  // registryLock is held by the destruction
}

// Each overridden hook appends one PluginCall to `calls`, so the vector keeps the order of every
// call the adapter made; Of filters it by kind.
void TestPlugin::ParameterChanged(std::int32_t index) {
    PluginCall call(PluginCall::kParameter);
    call.tag = index;
    calls.push_back(call);
}

// Only the channel-0 pointers and the frame count are kept, so a test can compare them with its
// host buffers to find where a block was split.
void TestPlugin::Process(float** inputs, float** outputs, std::uint32_t frames) {
    PluginCall call(PluginCall::kProcess);
    call.input0 = inputs[0];
    call.output0 = outputs[0];
    call.frames = frames;
    calls.push_back(call);
}

void TestPlugin::HandleEvent(const VstEvent& event) {
    PluginCall call(PluginCall::kEvent);
    call.deltaFrames = event.deltaFrames;
    call.tag = event.data[0];
    calls.push_back(call);
}

void TestPlugin::Open() { ++opens; }
void TestPlugin::Close() { ++closes; }

// Sets the current program itself before recording the slot.
void TestPlugin::SetProgram(std::int32_t slot) {
    core.programs.currentProgram = slot;
    PluginCall call(PluginCall::kSetProgram);
    call.tag = slot;
    calls.push_back(call);
}

void TestPlugin::SampleRateChanged() { calls.push_back(PluginCall(PluginCall::kSampleRate)); }
void TestPlugin::TempoChanged() { calls.push_back(PluginCall(PluginCall::kTempo)); }
void TestPlugin::BlockSizeChanged() { calls.push_back(PluginCall(PluginCall::kBlockSize)); }

void TestPlugin::Resume(bool on) {
    PluginCall call(PluginCall::kResume);
    call.flag = on;
    calls.push_back(call);
}

// The bytes are copied only for a non-null pointer and a positive size; otherwise `bytes` stays
// empty while `size` still holds the value that was passed.
void TestPlugin::LoadChunk(const void* data, std::int32_t size, bool silent, std::int32_t slot, bool isPreset) {
    PluginCall call(PluginCall::kLoadChunk);
    call.tag = slot;
    call.size = size;
    call.flag = silent;
    call.preset = isPreset;
    if (data && size > 0) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        call.bytes.assign(bytes, bytes + size);
    }
    calls.push_back(call);
}

// Returns the same static 20-byte buffer (1, 2, 3, then zeros) for both presets and banks; being
// static, it stays valid after the call returns.
std::int32_t TestPlugin::GetChunk(void** out, bool) {
    static std::uint8_t chunk[20] = {1, 2, 3};
    *out = chunk;
    return static_cast<std::int32_t>(sizeof chunk);
}

// Returns copies of the matching calls, in the order they were recorded.
std::vector<PluginCall> TestPlugin::Of(PluginCall::Kind kind) const {
    std::vector<PluginCall> out;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(out), [&](const PluginCall& c) { return c.kind == kind; });
    return out;
}

// Goes through CreateInstance rather than constructing the object directly, as the real plug-in
// path does.
AEffect* CreateTestPlugin(AudioMasterCallback callback) { return CreateInstance<TestPlugin>(callback); }

// A static_cast, with no runtime check, from the effect's EffectPlugin back to TestPlugin; the
// effect must come from CreateTestPlugin.
TestPlugin& TestPluginOf(AEffect* effect) { return *static_cast<TestPlugin*>(EffectPlugin::FromEffect(effect)); }

}  // namespace nevik::test
