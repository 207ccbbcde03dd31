// render.cpp: the block loop behind "nevikhost render" and its built-in test signals.

#include "render.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nevikhost {

bool ParseTestSignal(const std::string& text, TestSignal& signal) {
    static const struct {
        const char* name;
        TestSignal signal;
    } kSignals[] = {{"impulse", TestSignal::Impulse}, {"sine", TestSignal::Sine},
                    {"noise", TestSignal::Noise}, {"silence", TestSignal::Silence}};
    for (const auto& entry : kSignals) {
        if (text == entry.name) {
            signal = entry.signal;
            return true;
        }
    }
    return false;
}

AudioData MakeTestSignal(TestSignal signal, double sampleRate, double seconds, std::size_t channels) {
    const auto frames = static_cast<std::size_t>(std::max(0.0, std::floor(seconds * sampleRate + 0.5)));
    std::vector<float> samples(frames, 0.0f);
    switch (signal) {
    case TestSignal::Impulse:
        if (frames > 0)
            samples[0] = 1.0f;
        break;
    case TestSignal::Sine:
        for (std::size_t i = 0; i < frames; ++i)
            samples[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 440.0 * double(i) / sampleRate));
        break;
    case TestSignal::Noise: {
        std::uint32_t state = 0x2545F491u;  // xorshift32, fixed seed
        for (std::size_t i = 0; i < frames; ++i) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            samples[i] = static_cast<float>(0.25 * (double(state) / 2147483648.0 - 1.0));
        }
        break;
    }
    case TestSignal::Silence:
        break;
    }
    AudioData audio;
    audio.sampleRate = sampleRate;
    audio.channels.assign(std::max<std::size_t>(channels, 1), samples);
    return audio;
}

void Render(VstInstance& instance, const AudioData& input, double tailSeconds, AudioData& output,
            RenderStats& stats) {
    const AEffect* effect = instance.effect();
    const auto numInputs = static_cast<std::size_t>(std::max(effect->numInputs, 0));
    const auto numOutputs = static_cast<std::size_t>(std::max(effect->numOutputs, 0));
    const auto block = static_cast<std::size_t>(std::max(instance.settings().blockSize, 1));
    const std::size_t inputFrames = input.frames();
    const auto tailFrames = static_cast<std::size_t>(std::max(0.0, std::floor(tailSeconds * input.sampleRate + 0.5)));
    const std::size_t totalFrames = inputFrames + tailFrames;

    // Host-side buffers, one per pin, reused for every block.
    std::vector<std::vector<float>> inBuffers(numInputs, std::vector<float>(block));
    std::vector<std::vector<float>> outBuffers(numOutputs, std::vector<float>(block));
    std::vector<float*> inPointers(numInputs + 1, nullptr), outPointers(numOutputs + 1, nullptr);
    for (std::size_t i = 0; i < numInputs; ++i)
        inPointers[i] = inBuffers[i].data();
    for (std::size_t i = 0; i < numOutputs; ++i)
        outPointers[i] = outBuffers[i].data();

    const std::vector<float>* sources[64] = {};
    for (std::size_t i = 0; i < numInputs && i < 64; ++i) {
        if (input.channels.size() == 1)
            sources[i] = &input.channels[0];
        else if (i < input.channels.size())
            sources[i] = &input.channels[i];
    }

    output.sampleRate = input.sampleRate;
    output.channels.assign(numOutputs, std::vector<float>(totalFrames, 0.0f));
    stats = RenderStats{};
    stats.peak.assign(numOutputs, 0.0f);

    instance.Resume(true);
    instance.StartProcess(true);
    for (std::size_t pos = 0; pos < totalFrames; pos += block) {
        const std::size_t n = std::min(block, totalFrames - pos);
        for (std::size_t i = 0; i < numInputs; ++i) {
            float* dst = inBuffers[i].data();
            std::fill(dst, dst + block, 0.0f);
            const std::vector<float>* src = i < 64 ? sources[i] : nullptr;
            if (src && pos < inputFrames)
                std::copy_n(src->data() + pos, std::min(n, inputFrames - pos), dst);
        }
        for (auto& buffer : outBuffers)
            std::fill(buffer.begin(), buffer.end(), 0.0f);
        instance.Process(inPointers.data(), outPointers.data(), static_cast<VstInt32>(n));
        ++stats.blocks;
        for (std::size_t c = 0; c < numOutputs; ++c) {
            std::copy_n(outBuffers[c].data(), n, output.channels[c].data() + pos);
            for (std::size_t i = 0; i < n; ++i) {
                const float v = outBuffers[c][i];
                if (!std::isfinite(v))
                    ++stats.nonFinite;
                else
                    stats.peak[c] = std::max(stats.peak[c], std::fabs(v));
            }
        }
    }
    instance.StartProcess(false);
    instance.Resume(false);
}

}  // namespace nevikhost
