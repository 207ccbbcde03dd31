// fdn_plugin.h: FdnPlugin, the NevikVerb instance: EffectPlugin with the FDN engine, the program
// bank and the editor.
//
// The class is split over three files so that the engine and the program bank connect in one
// place each:
//   fdn_plugin.cpp           construction, destruction, capabilities
//   fdn_plugin_engine.cpp    Process, Open, Close, SampleRateChanged, TempoChanged, Resume
//   fdn_plugin_programs.cpp  SetProgram, SetProgramName, GetProgramName, LoadChunk, GetChunk

#pragma once

#include "engine/update_requests.h"
#include "plugin/effect_plugin.h"

#include <cstdint>

namespace nevik {

constexpr std::int32_t kNumPrograms = 4;
constexpr std::int32_t kNumChannels = 2;  // stereo in, stereo out

class FdnPlugin : public EffectPlugin {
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

    // Engine state. CONNECTION POINT: becomes the engine (FdnEngine, whose last member holds these
    // request bytes) when it is connected in fdn_plugin_engine.cpp.
    UpdateRequests requests{};

    // CONNECTION POINT: the program bank (four ProgramRecords), the current ProgramRecord and the
    // editor settings store join here with fdn_plugin_programs.cpp and the editor.
};

}  // namespace nevik
