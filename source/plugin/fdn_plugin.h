// fdn_plugin.h: FdnPlugin, the NevikVerb instance as a VST 2.4 plug-in: EffectPlugin's virtual
// operations translated to the instance core (instance/instance.h), which holds the engine, the
// program state and the editor's binding.
//
// What is VST here: the record's flags and channel counts, the parameter table the dispatcher
// answers from, the editor window the editor opcodes drive, and the capabilities (effCanDo).

#pragma once

#include "instance/instance.h"
#include "plugin/effect_plugin.h"

#include <cstdint>

namespace nevik {

class FdnPlugin : public EffectPlugin {
public:
    explicit FdnPlugin(AudioMasterCallback callback);  // [main-thread]
    ~FdnPlugin() override;

    // Each forwards to the core; the threads and locks are EffectPlugin's (effect_plugin.h).
    void Process(float** inputs, float** outputs, std::uint32_t frames) override;
    void Open() override;
    void Close() override;
    void SetProgram(std::int32_t slot) override;
    void SetProgramName(const char* text) override;
    void SampleRateChanged() override;
    void TempoChanged() override;
    void Resume(bool on) override;
    void LoadChunk(const void* data, std::int32_t size, bool silent, std::int32_t slot, bool isPreset) override;
    std::int32_t GetChunk(void** out, bool isPreset) override;
    bool GetProgramName(char* text, std::int32_t slot) override;
    VstIntPtr CanDo(const char* text) override;

    // Host parameters (program/host_params.h): views of the current program and of the freeze and
    // bypass requests, read and written through the core. [any-thread]
    void WriteParameter(std::int32_t index, float normalized) override;
    float ReadParameter(std::int32_t index) override;
    void ParameterText(std::int32_t index, char* number, char* label) override;
};

}  // namespace nevik
