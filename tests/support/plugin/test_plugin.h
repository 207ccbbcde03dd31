// test_plugin.h: TestPlugin, an EffectPlugin that declares parameters and records what the host
// adapter asks of it.
//
// Compiled without RTTI like the plug-in code (test_plugin.cpp), because it derives from a class
// whose type information is never emitted. Created through CreateInstance and driven only through
// the AEffect record, as a host would.

#pragma once

#include "plugin/effect_plugin.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace nevik::test {

// One call into the plug-in, in the order they happened.
struct PluginCall {
    enum Kind { kProcess, kEvent, kLoadChunk, kSetProgram, kTempo, kSampleRate, kBlockSize, kResume, kParameter };
    explicit PluginCall(Kind callKind) : kind(callKind) {}
    Kind kind;
    float* input0 = nullptr;       // kProcess: channel 0 pointers of the slice
    float* output0 = nullptr;
    std::uint32_t frames = 0;      // kProcess: slice length
    std::int32_t deltaFrames = 0;  // kEvent
    std::int32_t tag = 0;          // kEvent: data[0] of the event; kSetProgram/kLoadChunk: slot; kParameter: index
    std::int32_t size = 0;         // kLoadChunk
    bool flag = false;             // kLoadChunk: silent; kResume: on
    bool preset = false;           // kLoadChunk: isPreset (a program rather than a whole instance)
    std::vector<std::uint8_t> bytes;  // kLoadChunk: the chunk
};

// Parameters declared by TestPlugin.
enum TestParam {
    kGain = 0,    // linear 0..10, "%5.2f", unit "dB"
    kMode,        // integer 0..2, names "Room" "Hall" "Plate"
    kFrequency,   // exponential 20..20000 Hz, SI display
    kEnable,      // integer 0..1 (a switch), zero is off
    kTestParamCount,
};

class TestPlugin : public EffectPlugin {
public:
    explicit TestPlugin(AudioMasterCallback callback);
    ~TestPlugin() override;

    void ParameterChanged(std::int32_t index) override;
    void Process(float** inputs, float** outputs, std::uint32_t frames) override;
    void HandleEvent(const VstEvent& event) override;
    void Open() override;
    void Close() override;
    void SetProgram(std::int32_t slot) override;
    void SampleRateChanged() override;
    void TempoChanged() override;
    void BlockSizeChanged() override;
    void Resume(bool on) override;
    void LoadChunk(const void* data, std::int32_t size, bool silent, std::int32_t slot, bool isPreset) override;
    std::int32_t GetChunk(void** out, bool isPreset) override;

    std::vector<PluginCall> Of(PluginCall::Kind kind) const;

    std::vector<PluginCall> calls;
    std::int32_t gainMirror = 0;     // intTarget of kGain
    float frequencyMirror = 0.0f;    // floatTarget of kFrequency
    int opens = 0;

    static std::atomic<int> closes;      // Close calls, counted across instances (they outlive none)
    static std::atomic<int> destroyed;   // destructor runs
    static std::atomic<int> liveAtDestruction;  // liveInstances as the destructor saw it
};

// Creates a TestPlugin through the host adapter's instance path.
AEffect* CreateTestPlugin(AudioMasterCallback callback);
TestPlugin& TestPluginOf(AEffect* effect);

}  // namespace nevik::test
