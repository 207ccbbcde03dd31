// render.h: offline processing of audio through an opened instance, in host-sized blocks.
//
//   MakeTestSignal   the built-in input when no file is given (impulse, sine, noise, silence)
//   Render           resume, start, processReplacing block by block over input then tail, stop;
//                    parameters ramped before each block (--automate)
//
// Channel mapping: a mono input feeds every plug-in input; otherwise plug-in input i receives
// channel i, inputs without a channel receive silence and channels without an input are dropped.
// Output buffers are cleared before every block, so a plug-in that skips a block leaves silence.

#pragma once

#include "audio_file.h"
#include "vst_host.h"

#include <string>
#include <vector>

namespace nevikhost {

enum class TestSignal { Impulse, Sine, Noise, Silence };

// Parses "impulse", "sine", "noise" or "silence".
bool ParseTestSignal(const std::string& text, TestSignal& signal);

// `seconds` of the signal at `sampleRate` in `channels` identical channels. The impulse is one
// sample of 1.0 at frame 0, the sine 440 Hz at amplitude 0.5, the noise a fixed-seed white noise
// at amplitude 0.25 (the same on every run and platform).
AudioData MakeTestSignal(TestSignal signal, double sampleRate, double seconds, std::size_t channels);

// One "--automate NAME=FROM:TO[:SECONDS]": the parameter is set before every block to the value
// of a straight ramp from FROM at the render's first frame to TO at SECONDS (then held); without
// SECONDS the ramp spans the input (the tail holds TO).
struct AutomationRamp {
    std::string name;        // as given: a parameter's name (effGetParamName, any case) or index
    VstInt32 index = -1;     // resolved by ResolveAutomation
    float from = 0.0f, to = 0.0f;
    double seconds = -1.0;   // below 0: the input's length
};

// Parses "NAME=FROM:TO[:SECONDS]" with FROM and TO in 0..1 and SECONDS above 0.
bool ParseAutomationRamp(const std::string& text, AutomationRamp& ramp);

// Finds every ramp's parameter in `instance`; false, with the reason in `error`, when one has none.
bool ResolveAutomation(VstInstance& instance, std::vector<AutomationRamp>& ramps, std::string& error);

struct RenderStats {
    std::size_t blocks = 0;              // processReplacing calls
    std::size_t nonFinite = 0;           // NaN or infinite output samples
    std::vector<float> peak;             // per output channel, absolute
};

// [main-thread] Runs `input` and then `tailSeconds` of silence through `instance` (already opened,
// with sample rate, block size and program set) in blocks of settings().blockSize frames, the last
// block shorter. `output` receives the plug-in's outputs at the input's sample rate.
// `ramps` (resolved) are applied through setParameter before each block.
void Render(VstInstance& instance, const AudioData& input, double tailSeconds, AudioData& output,
            RenderStats& stats, const std::vector<AutomationRamp>& ramps = {});

}  // namespace nevikhost
