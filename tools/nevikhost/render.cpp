// render.cpp: the block loop behind "nevikhost render", its built-in test signals and its
// parameter ramps.

#include "render.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace nevikhost {

// Prepares the input for an offline render, parses and resolves --automate ramps, and drives the
// plug-in block by block. MakeTestSignal builds one channel of samples and copies it into every
// requested channel. ParseAutomationRamp fills a ramp from text, and ResolveAutomation must set
// its index before Render applies it. Render resumes and starts the plug-in, feeds the input and
// then silence through fixed host buffers, and stops and suspends it at the end, collecting peaks
// and non-finite counts along the way.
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
    // Rounded to the nearest frame, with negative durations giving none: 1.5 s at 44100 Hz is
    // 66150 frames, -1 s is 0.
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
        // xorshift32 never reaches 0 from a non-zero seed; state / 2^31 - 1 maps its range to
        // roughly -1..1 before the scaling by 0.25.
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
    // At least one channel is produced, even when 0 is asked for.
    audio.channels.assign(std::max<std::size_t>(channels, 1), samples);
    return audio;
}

bool ParseAutomationRamp(const std::string& text, AutomationRamp& ramp) {
    // The last '=' splits the text, so a name may itself contain '='; an empty name is refused.
    const auto eq = text.rfind('=');
    if (eq == std::string::npos || eq == 0)
        return false;
    ramp.name = text.substr(0, eq);
    // The third slot defaults to -1, which later stands for the input's length.
    double values[3] = {0.0, 0.0, -1.0};
    std::size_t count = 0;
    std::size_t at = eq + 1;
    while (count < 3) {
        const std::size_t colon = text.find(':', at);
        const std::string part = text.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
        char* end = nullptr;
        const double value = std::strtod(part.c_str(), &end);
        // Each part must be a complete finite number: an empty part, trailing text such as '0.5x',
        // or 'inf' refuses the ramp.
        if (part.empty() || *end != '\0' || !std::isfinite(value))
            return false;
        values[count++] = value;
        if (colon == std::string::npos)
            break;
        at = colon + 1;
    }
    // A single value, as in 'gain=0.5', is refused.
    if (count < 2 || (count == 3 && text.find(':', at) != std::string::npos))
        return false;
    const auto unit = [](double v) { return v >= 0.0 && v <= 1.0; };
    // FROM and TO must lie in 0..1 inclusive, SECONDS strictly above 0.
    if (!unit(values[0]) || !unit(values[1]) || (count == 3 && !(values[2] > 0.0)))
        return false;
    ramp.from = static_cast<float>(values[0]);
    ramp.to = static_cast<float>(values[1]);
    ramp.seconds = count == 3 ? values[2] : -1.0;
    return true;
}

bool ResolveAutomation(VstInstance& instance, std::vector<AutomationRamp>& ramps, std::string& error) {
    // Case is folded on both sides; bytes pass through unsigned char because tolower is undefined
    // for negative values.
    const auto lower = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    const VstInt32 count = instance.effect()->numParams;
    for (AutomationRamp& ramp : ramps) {
        ramp.index = -1;
        // The lowest index whose name matches or whose decimal form equals the text wins, so '3'
        // picks parameter 3 unless an earlier one is named '3'; '03' matches no index.
        for (VstInt32 i = 0; i < count && ramp.index < 0; ++i) {
            if (lower(instance.GetString(effGetParamName, i)) == lower(ramp.name) || std::to_string(i) == ramp.name)
                ramp.index = i;
        }
        // The first unknown name stops the loop; ramps before it keep their resolved index.
        if (ramp.index < 0) {
            error = "the plug-in has no parameter '" + ramp.name + "'";
            return false;
        }
    }
    return true;
}

void Render(VstInstance& instance, const AudioData& input, double tailSeconds, AudioData& output,
            RenderStats& stats, const std::vector<AutomationRamp>& ramps) {
    const AEffect* effect = instance.effect();
    const auto numInputs = static_cast<std::size_t>(std::max(effect->numInputs, 0));
    const auto numOutputs = static_cast<std::size_t>(std::max(effect->numOutputs, 0));
    // A block size below 1 is treated as 1.
    const auto block = static_cast<std::size_t>(std::max(instance.settings().blockSize, 1));
    const std::size_t inputFrames = input.frames();
    const auto tailFrames = static_cast<std::size_t>(std::max(0.0, std::floor(tailSeconds * input.sampleRate + 0.5)));
    const std::size_t totalFrames = inputFrames + tailFrames;

    // Host-side buffers, one per pin, reused for every block.
    std::vector<std::vector<float>> inBuffers(numInputs, std::vector<float>(block));
    std::vector<std::vector<float>> outBuffers(numOutputs, std::vector<float>(block));
    // Each pointer array has one extra null entry after the last pin.
    std::vector<float*> inPointers(numInputs + 1, nullptr), outPointers(numOutputs + 1, nullptr);
    for (std::size_t i = 0; i < numInputs; ++i)
        inPointers[i] = inBuffers[i].data();
    for (std::size_t i = 0; i < numOutputs; ++i)
        outPointers[i] = outBuffers[i].data();

    // Only the first 64 plug-in inputs can be fed; any beyond them stay silent.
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
    // With a block of 512 and 1000 frames in all, two calls are made, for 512 and then 488 frames.
    for (std::size_t pos = 0; pos < totalFrames; pos += block) {
        const std::size_t n = std::min(block, totalFrames - pos);
        for (std::size_t i = 0; i < numInputs; ++i) {
            float* dst = inBuffers[i].data();
            // The whole buffer is cleared, so the tail, frames past the input and unmapped inputs
            // are silence.
            std::fill(dst, dst + block, 0.0f);
            const std::vector<float>* src = i < 64 ? sources[i] : nullptr;
            if (src && pos < inputFrames)
                std::copy_n(src->data() + pos, std::min(n, inputFrames - pos), dst);
        }
        for (auto& buffer : outBuffers)
            std::fill(buffer.begin(), buffer.end(), 0.0f);
        for (const AutomationRamp& ramp : ramps) {
            // The position is taken at the block's first frame, so each block gets one value. With
            // 48000 input frames and no SECONDS, the block at frame 24064 gets from + (to - from)
            // * 0.501; past the span it holds TO, and with an empty input it is TO from the start.
            const double span = ramp.seconds > 0.0 ? ramp.seconds * input.sampleRate : double(inputFrames);
            const double along = span > 0.0 ? std::min(double(pos) / span, 1.0) : 1.0;
            const auto value = static_cast<float>(double(ramp.from) + double(ramp.to - ramp.from) * along);
            if (ramp.index >= 0 && instance.effect()->setParameter)
                instance.effect()->setParameter(instance.effect(), ramp.index, value);
        }
        instance.Process(inPointers.data(), outPointers.data(), static_cast<VstInt32>(n));
        ++stats.blocks;
        for (std::size_t c = 0; c < numOutputs; ++c) {
            std::copy_n(outBuffers[c].data(), n, output.channels[c].data() + pos);
            for (std::size_t i = 0; i < n; ++i) {
                const float v = outBuffers[c][i];
                // Non-finite samples are counted and kept out of the peak.
                if (!std::isfinite(v))
                    ++stats.nonFinite;
                else
                    stats.peak[c] = std::max(stats.peak[c], std::fabs(v));
            }
        }
    }
    // Stopped and suspended in the reverse order of the start.
    instance.StartProcess(false);
    instance.Resume(false);
}

}  // namespace nevikhost
