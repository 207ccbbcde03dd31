// render.h: offline processing of audio through an opened instance, in host-sized blocks.
//
//   MakeTestSignal   the built-in input when no file is given (impulse, sine, noise, silence)
//   Render           resume, start, processReplacing block by block over input then tail, stop
//
// Channel mapping: a mono input feeds every plug-in input; otherwise plug-in input i receives
// channel i, inputs without a channel receive silence and channels without an input are dropped.
// Output buffers are cleared before every block, so a plug-in that skips a block leaves silence.

#pragma once

#include "audio_file.h"
#include "vst_host.h"

#include <string>

namespace nevikhost {

enum class TestSignal { Impulse, Sine, Noise, Silence };

// Parses "impulse", "sine", "noise" or "silence".
bool ParseTestSignal(const std::string& text, TestSignal& signal);

// `seconds` of the signal at `sampleRate` in `channels` identical channels. The impulse is one
// sample of 1.0 at frame 0, the sine 440 Hz at amplitude 0.5, the noise a fixed-seed white noise
// at amplitude 0.25 (the same on every run and platform).
AudioData MakeTestSignal(TestSignal signal, double sampleRate, double seconds, std::size_t channels);

struct RenderStats {
    std::size_t blocks = 0;              // processReplacing calls
    std::size_t nonFinite = 0;           // NaN or infinite output samples
    std::vector<float> peak;             // per output channel, absolute
};

// [main-thread] Runs `input` and then `tailSeconds` of silence through `instance` (already opened,
// with sample rate, block size and program set) in blocks of settings().blockSize frames, the last
// block shorter. `output` receives the plug-in's outputs at the input's sample rate.
void Render(VstInstance& instance, const AudioData& input, double tailSeconds, AudioData& output,
            RenderStats& stats);

}  // namespace nevikhost
