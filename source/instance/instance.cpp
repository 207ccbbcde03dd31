// instance.cpp: the instance core's construction, audio, programs, host parameters and editor.
//
// Index of this file
//   [SECTION] Construction
//   [SECTION] Audio
//   [SECTION] Programs
//   [SECTION] Host parameters
//   [SECTION] Editor

#include "instance/instance.h"

#include <cmath>
#include <cstring>
#include <new>

namespace nevik {

namespace {
bool IsUsableSampleRate(float rate) { return std::isfinite(rate) && rate >= kLowestSampleRate; }
}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Construction
//-----------------------------------------------------------------------------

// The engine starts zeroed and reads the sample rate, the tempo and the program state through its
// binding; the bank is filled from the two factory program resources.
Instance::Instance(const InstanceHost& instanceHost, SampleLoopForm loopForm)
    : engine(programs, EngineBinding{&sampleRate, &tempo, loopForm}), host(instanceHost) {
    programs.LoadFactoryPrograms();
    // The mix lock holds from the first load on, with or without an editor (an editor made later
    // reads the store again and keeps the flag as its settings page shows it).
    editorSettings.Load(kEditorSettingsName);
    programs.keepMixOnLoad.store(ReadKeepMixSetting(editorSettings) ? 1 : 0, std::memory_order_relaxed);
}

//-----------------------------------------------------------------------------
// [SECTION] Audio
//-----------------------------------------------------------------------------

// Hosts pass null for an unconnected input (and sloppy ones for an output, or for the whole
// array; the adapters turn all of these into null channel pointers). The engine reads and writes
// every channel, so a missing one gets a stand-in: the block then runs in pieces of
// kStandInFrames, a multiple of 32, which gives the same output as one call.
void Instance::Process(float** inputs, float** outputs, std::uint32_t frames) {
    // No usable rate yet, or no delay memory (Open found none): silence rather than nothing.
    if (!IsUsableSampleRate(sampleRate) || engine.delayMemory == nullptr) {
        for (int c = 0; c < kNumChannels; ++c)
            if (outputs[c]) std::memset(outputs[c], 0, std::size_t{frames} * sizeof(float));
        return;
    }
    if (inputs[0] && inputs[1] && outputs[0] && outputs[1]) {
        engine.Process(inputs, outputs, frames);
        return;
    }
    for (std::uint32_t done = 0; done < frames;) {
        const std::uint32_t piece = frames - done < kStandInFrames ? frames - done : kStandInFrames;
        float* in[kNumChannels];
        float* out[kNumChannels];
        for (int c = 0; c < kNumChannels; ++c) {
            in[c] = inputs[c] ? inputs[c] + done : silentInput;
            out[c] = outputs[c] ? outputs[c] + done : droppedOutput;  // both may land here: never read
        }
        engine.Process(in, out, piece);
        done += piece;
    }
}

// The rate the engine runs at is held to kHighestSampleRate (an unusable low one is left as it is:
// Process writes silence for it).
void Instance::HoldSampleRate() {
    if (sampleRate > kHighestSampleRate) sampleRate = kHighestSampleRate;
}

void Instance::Open() {
    tempo = 0.0f;  // the engine starts without a tempo; the first block asks the host again
    HoldSampleRate();
    engine.Open();
}

void Instance::Close() {
    engine.Close();
    programs.FreeBank();
}

void Instance::SampleRateChanged() {
    HoldSampleRate();
    engine.SampleRateChanged();
}

void Instance::TempoChanged() { engine.TempoChanged(); }

void Instance::Resume(bool on) { engine.Resume(on); }

//-----------------------------------------------------------------------------
// [SECTION] Programs
//-----------------------------------------------------------------------------
// The bank takes programLock and bumps editGeneration itself. Without a bank (memory refused at
// construction, or after Close) there are no programs: selections and chunks are ignored and
// names are empty.

MixOnLoad Instance::MixFor(ProgramBank::ChunkScope scope) const {
    const bool locked = programs.keepMixOnLoad.load(std::memory_order_relaxed) != 0;
    return locked && scope == ProgramBank::ChunkScope::kProgram ? MixOnLoad::kKeepCurrent : MixOnLoad::kFromProgram;
}

void Instance::SetProgram(std::int32_t slot) {
    if (programs.bank == nullptr) return;
    programs.SetProgram(slot, MixFor(ProgramBank::ChunkScope::kProgram));
    programLoaded.store(1, std::memory_order_release);  // every parameter may have changed
}

void Instance::SetProgramName(const char* text) { programs.SetProgramName(text); }

bool Instance::GetProgramName(char* text, std::int32_t slot) const { return programs.GetProgramName(text, slot); }

void Instance::LoadChunk(const void* data, std::int32_t size, bool silent, std::int32_t slot,
                         ProgramBank::ChunkScope scope) {
    if (programs.bank == nullptr || data == nullptr || size <= 0) return;
    programs.LoadChunk(data, size, silent, slot, MixFor(scope));
    programLoaded.store(1, std::memory_order_release);  // every parameter may have changed
}

std::int32_t Instance::GetChunk(void** out, bool isPreset) {
    return programs.GetChunk(out, isPreset ? ProgramBank::ChunkScope::kProgram : ProgramBank::ChunkScope::kInstance);
}

//-----------------------------------------------------------------------------
// [SECTION] Host parameters
//-----------------------------------------------------------------------------
// The values are read from the current program each time, under programLock (a few float
// operations), so the audio thread's update and the editor's frame never see a write half done.

void Instance::WriteParameter(std::int32_t index, float normalized) {
    SpinGuard guard(programs.programLock, kUnboundedAttempts);
    if (programs.bank == nullptr) return;
    UpdateRequests& requests = programs.requests;
    HostParamState state{&programs.bank->currentRecord, LoadRequest(requests.freeze), LoadRequest(requests.bypass)};
    const HostParamRequests raised = WriteHostParam(index, normalized, state);
    if (!raised.parametersDirty) return;  // the value it has already: nothing changes, nobody is told
    // As the editor's write-back: a frame that copied the state before this write drops its edits.
    ++programs.editGeneration;
    StoreRequest(requests.freeze, state.freeze);
    StoreRequest(requests.bypass, state.bypass);
    if (raised.lengthsDirty) StoreRequest(requests.lengthsDirty, 1);
    if (raised.modulationDirty) StoreRequest(requests.modulationDirty, 1);
    StoreRequest(requests.parametersDirty, 1);
}

float Instance::ReadParameter(std::int32_t index) {
    SpinGuard guard(programs.programLock, kUnboundedAttempts);
    if (programs.bank == nullptr) return 0.0f;
    const UpdateRequests& requests = programs.requests;
    return HostParamNormalized(index, programs.bank->currentRecord, LoadRequest(requests.freeze),
                               LoadRequest(requests.bypass));
}

void Instance::ParameterText(std::int32_t index, char* number, char* label) {
    ParamInfo now;
    {
        SpinGuard guard(programs.programLock, kUnboundedAttempts);
        if (programs.bank == nullptr) {
            number[0] = 0;
            label[0] = 0;
            return;
        }
        const UpdateRequests& requests = programs.requests;
        now = HostParamNow(index, programs.bank->currentRecord, LoadRequest(requests.freeze),
                           LoadRequest(requests.bypass));
    }
    HostParamText(index, now, number, label);
}

//-----------------------------------------------------------------------------
// [SECTION] Editor
//-----------------------------------------------------------------------------

EditorBinding Instance::EditorBindingFor() {
    EditorBinding binding;
    binding.programs = &programs;
    binding.instanceLock = &instanceLock;
    binding.sink = host.sink;
    binding.params = host.params;
    binding.settings = &editorSettings;
    binding.engine = &engine;
    binding.hostProduct = host.hostProduct;
    binding.hostVendor = host.hostVendor;
    binding.hostVendorVersion = host.hostVendorVersion;
    binding.hostVstVersion = host.hostVstVersion;
    binding.sampleRate = &sampleRate;
    binding.tempo = &tempo;
    binding.liveInstances = host.liveInstances;
    return binding;
}

PluginEditor* Instance::CreateEditor() { return new (std::nothrow) PluginEditor(EditorBindingFor()); }

}  // namespace nevik
