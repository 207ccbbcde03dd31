// editor_instance.h: EditorInstance, the instance state a PluginEditor binds to, standing in for
// the plug-in instance: programLock, editGeneration, a program bank with the factory programs,
// the request bytes, a settings store, the host's facts; counts the host display updates.
//
// Free of any test framework: the editor's view tests (editor_harness.h) and the editor's frame
// benchmarks (bench/editor_bench.cpp) both bind their editors to it.

#pragma once

#include <cstdint>

#include "editor/plugin_editor.h"

namespace nevik::test {

// The instance state an editor binds to.
class EditorInstance final : public ProgramSink {
public:
    EditorInstance() {
        bank = ProgramBank::Create();
        if (bank) {
            ProgramContext context = Programs();
            bank->LoadFactoryPrograms(context);
        }
    }
    ~EditorInstance() { delete bank; }
    EditorInstance(const EditorInstance&) = delete;
    EditorInstance& operator=(const EditorInstance&) = delete;

    ProgramContext Programs() { return ProgramContext{programLock, editGeneration, currentProgram, requests, nullptr}; }

    EditorBinding Binding() {
        EditorBinding b;
        b.programLock = &programLock;
        b.editGeneration = &editGeneration;
        b.bank = &bank;
        b.currentProgram = &currentProgram;
        b.requests = &requests;
        b.sink = this;
        b.settings = &settings;
        b.hostProduct = hostProduct;
        b.hostVendor = hostVendor;
        b.hostVendorVersion = &hostVendorVersion;
        b.hostVstVersion = &hostVstVersion;
        b.sampleRate = &sampleRate;
        b.tempo = &tempo;
        b.liveInstances = &liveInstances;
        return b;
    }

    bool PostLoadChunk(const void*, std::uint32_t, std::int32_t) override { return false; }
    void UpdateHostDisplay() override { ++displayUpdates; }

    SpinSemaphore programLock;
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
};

}  // namespace nevik::test
