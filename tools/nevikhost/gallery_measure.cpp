// gallery_measure.cpp: the gallery's dry sources and figures (see gallery_measure.h).
//
// Index of this file
//   [SECTION] Helpers
//   [SECTION] Dry sources
//   [SECTION] Decay
//   [SECTION] Other figures

#include "gallery_measure.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nevikhost {
namespace {

//-----------------------------------------------------------------------------
// [SECTION] Helpers
//-----------------------------------------------------------------------------

using nevik::measures::Biquad;
using nevik::measures::EnergyDb;

// Rounds to the nearest frame and clamps negative times to frame 0. For example, 0.125 s at 44100
// Hz gives floor(5512.5 + 0.5) = 5513.
std::size_t FrameAt(double seconds, double sampleRate) {
    return static_cast<std::size_t>(std::max(0.0, std::floor(seconds * sampleRate + 0.5)));
}

// The right channel, or the left of a mono response.
const std::vector<float>& Right(const AudioData& audio) { return audio.channels[audio.channels.size() > 1 ? 1 : 0]; }

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Dry sources
//-----------------------------------------------------------------------------

AudioData MakeDrumPhrase(double sampleRate) {
    // At 120 BPM a beat lasts 0.5 s, so the 32 sixteenth steps of the two bars span 4 s, leaving
    // one second for the last hits to ring out.
    constexpr double kStepSeconds = 0.125;  // a sixteenth at 120 BPM
    constexpr double kSeconds = 5.0;        // two bars and one second of silence
    // One bar of sixteenths: 'k' kick, 's' snare, 'h' hat, 'x' kick and hat, 'y' snare and hat.
    constexpr const char* kBars[2] = {"x.h.y.hkh.x.y.hh", "x.h.y.hkh.xkyhhh"};
    // Hits near the end are cut short by each lambda's `at + i < frames` test, never written past
    // the buffer.
    const std::size_t frames = FrameAt(kSeconds, sampleRate);
    AudioData audio;
    audio.sampleRate = sampleRate;
    audio.channels.assign(2, std::vector<float>(frames, 0.0f));
    // The hits mix in doubles, where overlapping hits may exceed 1; the mix is scaled down only
    // after the peak is known.
    std::vector<double> left(frames, 0.0), right(frames, 0.0);
    // One fixed-seed generator is consumed hit after hit in sequence order, so the phrase is
    // identical on every run but changes if the pattern or hit order changes.
    nevik::measures::WhiteNoise noise(0x6D2B79F5u);

    // The kick's pitch glides from 155 Hz down to 45 Hz (30 ms time constant), so its phase is
    // accumulated sample by sample rather than computed from t. It has a 2 ms noise click, decays
    // over 0.25 s and is cut at 0.45 s.
    auto kick = [&](std::size_t at) {
        double phase = 0;
        for (std::size_t i = 0; at + i < frames && i < FrameAt(0.45, sampleRate); ++i) {
            const double t = double(i) / sampleRate;
            phase += 2 * std::numbers::pi * (45 + 110 * std::exp(-t / 0.03)) / sampleRate;
            const double click = t < 0.002 ? 0.3 * noise.Next() : 0.0;
            const double v = std::sin(phase) * std::exp(-t / 0.25) + click;
            left[at + i] += v;
            right[at + i] += v;
        }
    };
    // A fresh filter per hit keeps one hit's filter state from leaking into the next. The 185 Hz
    // tone decays over 60 ms, the noise above 1 kHz over 90 ms, and the hit lasts 0.3 s.
    auto snare = [&](std::size_t at) {
        Biquad hp = Biquad::Make(Biquad::kHighpass, 1000, sampleRate);
        for (std::size_t i = 0; at + i < frames && i < FrameAt(0.3, sampleRate); ++i) {
            const double t = double(i) / sampleRate;
            const double tone = 0.4 * std::sin(2 * std::numbers::pi * 185 * t) * std::exp(-t / 0.06);
            const double v = tone + 0.7 * hp.Step(noise.Next()) * std::exp(-t / 0.09);
            left[at + i] += v;
            right[at + i] += v;
        }
    };
    // Two identical 7 kHz highpasses in series give a steeper slope than one. The left channel
    // gets 0.7 of the right, which places the hats to the right.
    auto hat = [&](std::size_t at) {
        Biquad hp1 = Biquad::Make(Biquad::kHighpass, 7000, sampleRate), hp2 = hp1;
        for (std::size_t i = 0; at + i < frames && i < FrameAt(0.08, sampleRate); ++i) {
            const double t = double(i) / sampleRate;
            const double v = 0.3 * hp2.Step(hp1.Step(noise.Next())) * std::exp(-t / 0.03);
            left[at + i] += 0.7 * v;
            right[at + i] += v;
        }
    };
    for (std::size_t bar = 0; bar < 2; ++bar) {
        for (std::size_t step = 0; step < 16; ++step) {
            // For example, bar 1 step 4 is step 20, 2.5 s, frame 120000 at 48 kHz.
            const std::size_t at = FrameAt(double(bar * 16 + step) * kStepSeconds, sampleRate);
            const char c = kBars[bar][step];
            if (c == 'k' || c == 'x')
                kick(at);
            if (c == 's' || c == 'y')
                snare(at);
            if (c == 'h' || c == 'x' || c == 'y')
                hat(at);
        }
    }
    double peak = 0;
    for (std::size_t i = 0; i < frames; ++i)
        peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    // 0.708 is 10^(-3/20). An all-silent mix gets scale 0 instead of a division by zero.
    const double scale = peak > 0 ? 0.708 / peak : 0.0;  // -3 dBFS
    for (std::size_t i = 0; i < frames; ++i) {
        audio.channels[0][i] = static_cast<float>(left[i] * scale);
        audio.channels[1][i] = static_cast<float>(right[i] * scale);
    }
    return audio;
}

AudioData MakePinkNoise(double sampleRate, double seconds, double rmsDbfs) {
    const std::size_t frames = FrameAt(seconds, sampleRate);
    // For example, -20 dBFS gives an RMS of 0.1; the two seeds keep the channels from being
    // identical.
    const double rms = std::pow(10.0, rmsDbfs / 20);
    AudioData audio;
    audio.sampleRate = sampleRate;
    audio.channels = {nevik::measures::PinkNoise(frames, rms, 7), nevik::measures::PinkNoise(frames, rms, 11)};
    return audio;
}

//-----------------------------------------------------------------------------
// [SECTION] Decay
//-----------------------------------------------------------------------------

DecayAnalysis AnalyseDecay(const AudioData& response, double skipSeconds, std::size_t edcPoints) {
    return nevik::measures::AnalyseDecay(response.channels, response.sampleRate, FrameAt(skipSeconds, response.sampleRate),
                                         edcPoints);
}

BandDecay MidBandFigure(const AudioData& response, double skipSeconds) {
    BandDecay band;
    if (response.channels.empty())
        return band;
    const std::size_t from = FrameAt(skipSeconds, response.sampleRate);
    const nevik::measures::DecayFit fit =
        nevik::measures::MidBandDecay(response.channels[0], Right(response), response.sampleRate, from);
    // The negated comparisons also reject NaN; a fit that is not straight enough leaves the band
    // unmeasured.
    if (!(fit.T60Seconds() > 0) || !(fit.straightness >= nevik::measures::kStraightDecay))
        return band;
    band.measured = true;
    band.t60Seconds = fit.T60Seconds();
    // The -25 dB point in the second half of the analysed response, as AnalyseDecay judges it.
    band.truncated = fit.endFrame > (response.channels[0].size() - std::min(from, response.channels[0].size())) / 2;
    return band;
}

double MidBandT60(const AudioData& response, double skipSeconds) {
    const BandDecay band = MidBandFigure(response, skipSeconds);
    // The T60 when measured, and 0 otherwise.
    return band.measured ? band.t60Seconds : 0.0;
}

//-----------------------------------------------------------------------------
// [SECTION] Other figures
//-----------------------------------------------------------------------------

double RmsDbfs(const AudioData& audio, std::size_t fromFrame) {
    // All channels pool into one mean square. A channel no longer than fromFrame adds no frames,
    // and if no frame remains anywhere the result is -200.
    double sum = 0;
    std::size_t count = 0;
    for (const std::vector<float>& channel : audio.channels) {
        for (std::size_t i = fromFrame; i < channel.size(); ++i)
            sum += double(channel[i]) * double(channel[i]);
        count += channel.size() > fromFrame ? channel.size() - fromFrame : 0;
    }
    return count > 0 ? EnergyDb(sum / double(count)) : -200.0;
}

double SampleSum(const std::vector<float>& channel) {
    // Accumulates in double so long responses lose less to float rounding.
    double sum = 0;
    for (float v : channel)
        sum += double(v);
    return sum;
}

bool LateTailRingDb(const AudioData& response, double& ringDb) {
    if (response.channels.empty())
        return false;
    // Clamped so a response shorter than 50 ms (2400 frames at 48 kHz) yields an empty tail
    // instead of an out-of-range start.
    const std::size_t from = std::min(FrameAt(kLateTailFromSeconds, response.sampleRate), response.frames());
    // A tail 90 dB below the whole response (a dry path and rounding dust) has no spectrum.
    double tail = 0, whole = 0;
    // Energy before `from` goes to `whole`, the rest to `tail`. The test below asks the tail to
    // exceed 1e-9 (-90 dB) of the total, and it fails for an all-zero response, since 0 > 0 is
    // false.
    for (const std::vector<float>& channel : response.channels)
        for (std::size_t i = 0; i < channel.size(); ++i)
            (i >= from ? tail : whole) += double(channel[i]) * double(channel[i]);
    if (!(tail > (whole + tail) * 1e-9))
        return false;
    ringDb = nevik::measures::LateTailRingDb(response.channels[0], Right(response), response.sampleRate, from);
    // ringDb is written even when false is returned; callers must use it only on true.
    return ringDb > nevik::measures::kNoTailDb;
}

bool EchoDensityTime(const AudioData& response, double skipSeconds, double& seconds) {
    if (response.channels.empty())
        return false;
    const std::size_t from = std::min(FrameAt(skipSeconds, response.sampleRate), response.frames());
    double later = 0;
    // For a mono response Right returns the left channel, so the same channel is measured twice.
    // The later of the two times is kept.
    for (const std::vector<float>* channel : {&response.channels[0], &Right(response)})
        later = std::max(later, nevik::measures::EchoDensityTime(*channel, response.sampleRate, from, kEchoDensityHorizonSeconds));
    // A time at the horizon means the channel never became dense within it.
    if (later >= kEchoDensityHorizonSeconds)
        return false;
    // Per-channel times count from `from`, so the skip is added back. For example, from 0.01 s and
    // 0.08 s gives 0.09 s after the impulse.
    seconds = double(from) / response.sampleRate + later;
    return true;
}

}  // namespace nevikhost
