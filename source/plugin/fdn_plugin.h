// fdn_plugin.h: FdnPlugin, the NevikVerb instance: EffectPlugin with the FDN engine, the program
// bank and the editor.
//
// The class is split over three files so that the engine and the program bank connect in one
// place each:
//   fdn_plugin.cpp           construction, destruction, capabilities, host parameters
//   fdn_plugin_engine.cpp    Process, Open, Close, SampleRateChanged, TempoChanged, Resume
//   fdn_plugin_programs.cpp  SetProgram, SetProgramName, GetProgramName, LoadChunk, GetChunk

#pragma once

#include "program/host_params.h"
#include "engine/fdn_engine.h"
#include "neviklib/settings-store.h"
#include "plugin/effect_plugin.h"
#include "program/program_bank.h"

#include <cstdint>

namespace nevik {

struct EditorBinding;

constexpr std::int32_t kNumPrograms = kProgramSlots;
constexpr std::int32_t kNumChannels = 2;  // stereo in, stereo out

// Sample rates the engine runs at. Below the lowest (and for rates that are no number, zero or
// negative) the engine cannot lay out its control blocks: the instance writes silence until the
// host sets a usable rate. Above the highest the engine runs at the highest.
constexpr float kLowestSampleRate = 8000.0f;
constexpr float kHighestSampleRate = 384000.0f;
// Samples per engine call when a host channel is missing and a stand-in buffer takes its place.
constexpr std::uint32_t kStandInFrames = 256;

class FdnPlugin : public EffectPlugin, public HostParamSink {
public:
    explicit FdnPlugin(AudioMasterCallback callback);  // [main-thread]
    ~FdnPlugin() override;

    void Process(float** inputs, float** outputs, std::uint32_t frames) override;
    void Open() override;
    void Close() override;
    void SetProgram(std::int32_t slot) override;
    void SetProgramName(const char* text) override;
    void SampleRateChanged() override;
    void TempoChanged() override;
    void Resume(bool on) override;
    void LoadChunk(const void* data, std::int32_t size, bool silent, std::int32_t slot) override;
    std::int32_t GetChunk(void** out, bool isPreset) override;
    bool GetProgramName(char* text, std::int32_t slot) override;
    VstIntPtr CanDo(const char* text) override;

    // Host parameters (program/host_params.h): views of the current program and of the freeze and
    // bypass requests. A write goes through the program state as the editor's frame does: under
    // programLock, editGeneration raised, the update requests raised. [any-thread]
    void WriteParameter(std::int32_t index, float normalized) override;
    float ReadParameter(std::int32_t index) override;
    void ParameterText(std::int32_t index, char* number, char* label) override;
    // HostParamSink: the editor's edits told to the host. [window-thread], no lock
    void BeginParamEdit(std::int32_t index) override;
    void AutomateParam(std::int32_t index, float normalized) override;
    void EndParamEdit(std::int32_t index) override;

    // What the program operations touch in this instance (built per call: it holds references).
    ProgramContext Programs();
    // Frees the bank under programLock and unbinds it from the engine.
    void FreeProgramBank();

    // The engine state, inside the instance block. Its `requests` are the update request bytes
    // the program operations and the editor raise.
    FdnEngine engine;

    // The bank of four programs with the current program's record and the chunk buffer, in a
    // heap block of its own (it does not fit the instance block). Built at construction, freed
    // by Close (or by the destructor when effClose could not take the lock).
    ProgramBank* programBank = nullptr;
    // The bank's four records, for the engine's binding (null while there is no bank).
    ProgramRecord* bankRecords = nullptr;

    // The editor's settings (display size, font style, start page), read and saved by the editor
    // on the window thread.
    SettingsStore editorSettings;

    // Stand-ins for host channels passed as null: a missing input reads as this silence, a
    // missing output is written here and dropped.
    alignas(16) float silentInput[kStandInFrames] = {};
    alignas(16) float droppedOutput[kStandInFrames] = {};

private:
    void HoldSampleRate();
    EditorBinding EditorBindingFor();  // the editor's pointers into this instance
};

}  // namespace nevik
