// editor_instance.h: EditorInstance, the instance state a PluginEditor binds to, standing in for
// the plug-in instance: programLock, instanceLock, editGeneration, a program bank with the factory
// programs, the request bytes, a settings store, the host's facts and an engine bound to the
// current record (PlayCurrentProgram runs it); counts the host display updates and records the
// host parameter edits the editor reports (begin, automate, end).
//
// Free of any test framework: the editor's view tests (editor_harness.h) and the editor's frame
// benchmarks (bench/editor_bench.cpp) both bind their editors to it.

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "editor/plugin_editor.h"
#include "engine/fdn_engine.h"

namespace nevik::test {

// The instance state an editor binds to.
class EditorInstance final : public ProgramSink, public HostParamSink {
public:
    EditorInstance() {
        bank = ProgramBank::Create();
        if (bank) {
            ProgramContext context = Programs();
            bank->LoadFactoryPrograms(context);
        }
        EngineBinding engineBinding;
        engineBinding.sampleRate = &sampleRate;
        engineBinding.tempo = &tempo;
        engineBinding.currentProgram = &currentProgram;
        engineBinding.programLock = &programLock;
        engineBinding.currentRecord = bank ? &bank->currentRecord : nullptr;
        engineBinding.loopForm = SampleLoopForm::kSse2;
        engine = std::make_unique<FdnEngine>(engineBinding);
        paramCalls.reserve(1024);  // a frame that reports an edit allocates nothing of its own
    }
    ~EditorInstance() {
        engine->Close();
        delete bank;
    }
    EditorInstance(const EditorInstance&) = delete;
    EditorInstance& operator=(const EditorInstance&) = delete;

    ProgramContext Programs() { return ProgramContext{programLock, editGeneration, currentProgram, requests, nullptr}; }

    EditorBinding Binding() {
        EditorBinding b;
        b.programLock = &programLock;
        b.instanceLock = &instanceLock;
        b.editGeneration = &editGeneration;
        b.bank = &bank;
        b.currentProgram = &currentProgram;
        b.requests = &requests;
        b.sink = this;
        b.params = this;
        b.settings = &settings;
        b.engine = engine.get();
        b.hostProduct = hostProduct;
        b.hostVendor = hostVendor;
        b.hostVendorVersion = &hostVendorVersion;
        b.hostVstVersion = &hostVstVersion;
        b.sampleRate = &sampleRate;
        b.tempo = &tempo;
        b.liveInstances = &liveInstances;
        return b;
    }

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

    SpinSemaphore programLock;
    SpinSemaphore instanceLock;
    std::uint64_t editGeneration = 1;
    ProgramBank* bank = nullptr;
    std::int32_t currentProgram = 0;
    UpdateRequests requests{};
    SettingsStore settings;
    char hostProduct[64] = "Test Host";
    char hostVendor[64] = "Test Vendor";
    std::int32_t hostVendorVersion = 1234;
    std::int32_t hostVstVersion = 2400;
    float sampleRate = 48000.0f;
    float tempo = 120.0f;
    std::int32_t liveInstances = 2;  // not the last instance: the library worker is left alone
    int displayUpdates = 0;
    std::unique_ptr<FdnEngine> engine;  // unopened until PlayCurrentProgram
};

}  // namespace nevik::test
