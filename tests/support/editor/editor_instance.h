// editor_instance.h: EditorInstance, the instance a PluginEditor binds to, standing in for the
// plug-in: the instance core (instance/instance.h: programLock, instanceLock, editGeneration, a
// program bank with the factory programs, the request bytes, a settings store and an engine bound
// to the program state; PlayCurrentProgram runs it) at 48 kHz and 120 BPM, with the host's facts;
// counts the host display updates and records the host parameter edits the editor reports (begin,
// automate, end).
//
// Free of any test framework: the editor's view tests (editor_harness.h) and the editor's frame
// benchmarks (bench/editor_bench.cpp) both bind their editors to it.

#pragma once

#include <cstdint>
#include <vector>

#include "editor/plugin_editor.h"
#include "engine/fdn_engine.h"
#include "instance/instance.h"

namespace nevik::test {

// The instance an editor binds to.
class EditorInstance final : public ProgramSink, public HostParamSink {
public:
    EditorInstance() : core(Host(), SampleLoopForm::kSse2) {
        core.sampleRate = 48000.0f;
        core.tempo = 120.0f;
        paramCalls.reserve(1024);  // a frame that reports an edit allocates nothing of its own
    }
    EditorInstance(const EditorInstance&) = delete;
    EditorInstance& operator=(const EditorInstance&) = delete;

    EditorBinding Binding() { return core.EditorBindingFor(); }

    // The engine plays `frames` samples of silence after a full update from the current record, as
    // after a program change: its coefficients, smoothed values and read positions are then the
    // ones the record asks for.
    void PlayCurrentProgram(std::uint32_t frames = 16384) {
        if (!engine->Open()) return;
        RequestFullUpdate(engine->requests);
        engine->requests.programIndex = currentProgram;
        std::vector<float> silence(frames, 0.0f), left(frames), right(frames);
        const float* inputs[2] = {silence.data(), silence.data()};
        float* outputs[2] = {left.data(), right.data()};
        engine->Process(inputs, outputs, frames);
    }

    bool PostLoadChunk(const void*, std::uint32_t, std::int32_t) override { return false; }
    void UpdateHostDisplay() override { ++displayUpdates; }

    // One report of a host parameter edit: 'B' begin, 'A' automate (with the value), 'E' end.
    struct ParamCall {
        char kind;
        std::int32_t index;
        float value;
    };
    void BeginParamEdit(std::int32_t index) override { paramCalls.push_back({'B', index, 0.0f}); }
    void AutomateParam(std::int32_t index, float value) override { paramCalls.push_back({'A', index, value}); }
    void EndParamEdit(std::int32_t index) override { paramCalls.push_back({'E', index, 0.0f}); }
    std::vector<ParamCall> paramCalls;

    char hostProduct[64] = "Test Host";
    char hostVendor[64] = "Test Vendor";
    std::int32_t hostVendorVersion = 1234;
    std::int32_t hostVstVersion = 2400;
    std::int32_t liveInstances = 2;  // not the last instance: the library worker is left alone
    int displayUpdates = 0;

    Instance core;  // unopened until PlayCurrentProgram
    // The parts of the core the tests read and write, by their names.
    SpinSemaphore& programLock = core.programs.programLock;
    SpinSemaphore& instanceLock = core.instanceLock;
    std::uint64_t& editGeneration = core.programs.editGeneration;
    ProgramBank*& bank = core.programs.bank;
    std::int32_t& currentProgram = core.programs.currentProgram;
    UpdateRequests& requests = core.programs.requests;
    SettingsStore& settings = core.editorSettings;
    float& sampleRate = core.sampleRate;
    float& tempo = core.tempo;
    FdnEngine* const engine = &core.engine;

private:
    InstanceHost Host() {
        InstanceHost host;
        host.sink = this;
        host.params = this;
        host.hostProduct = hostProduct;
        host.hostVendor = hostVendor;
        host.hostVendorVersion = &hostVendorVersion;
        host.hostVstVersion = &hostVstVersion;
        host.liveInstances = &liveInstances;
        return host;
    }
};

}  // namespace nevik::test
