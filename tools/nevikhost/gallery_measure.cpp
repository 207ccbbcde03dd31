// gallery_measure.cpp: the gallery's dry sources and figures (see gallery_measure.h).
//
// Index of this file
//   [SECTION] Helpers          noise, RBJ biquads, FFT
//   [SECTION] Dry sources
//   [SECTION] Decay
//   [SECTION] Other figures

#include "gallery_measure.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>

namespace nevikhost {
namespace {

//-----------------------------------------------------------------------------
// [SECTION] Helpers
//-----------------------------------------------------------------------------

// xorshift32 with a fixed seed: uniform values in [-1, 1), the same on every platform.
struct Noise {
    std::uint32_t state;
    explicit Noise(std::uint32_t seed) : state(seed) {}
    double Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return double(state) / 2147483648.0 - 1.0;
    }
};

// RBJ second-order sections (Q = 1/sqrt 2), run in double.
struct Biquad {
    enum Kind { kLowpass, kHighpass };
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;

    static Biquad Make(Kind kind, double cornerHz, double sampleRate) {
        const double w = 2 * std::numbers::pi * cornerHz / sampleRate;
        const double alpha = std::sin(w) / std::numbers::sqrt2, c = std::cos(w), a0 = 1 + alpha;
        Biquad q;
        q.b0 = (kind == kHighpass ? (1 + c) / 2 : (1 - c) / 2) / a0;
        q.b1 = (kind == kHighpass ? -(1 + c) : 1 - c) / a0;
        q.b2 = q.b0;
        q.a1 = -2 * c / a0;
        q.a2 = (1 - alpha) / a0;
        return q;
    }
    double Step(double x) {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// In-place radix-2 FFT; the size is a power of two.
void Fft(std::vector<std::complex<double>>& data) {
    const std::size_t n = data.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(data[i], data[j]);
    }
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const double angle = -2 * std::numbers::pi / double(length);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (std::size_t start = 0; start < n; start += length) {
            std::complex<double> w(1, 0);
            for (std::size_t k = 0; k < length / 2; ++k) {
                const std::complex<double> a = data[start + k], b = data[start + k + length / 2] * w;
                data[start + k] = a + b;
                data[start + k + length / 2] = a - b;
                w *= step;
            }
        }
    }
}

std::size_t FrameAt(double seconds, double sampleRate) {
    return static_cast<std::size_t>(std::max(0.0, std::floor(seconds * sampleRate + 0.5)));
}

double ToDb(double energyRatio) { return energyRatio > 1e-20 ? 10 * std::log10(energyRatio) : -200.0; }

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Dry sources
//-----------------------------------------------------------------------------

AudioData MakeDrumPhrase(double sampleRate) {
    constexpr double kStepSeconds = 0.125;  // a sixteenth at 120 BPM
    constexpr double kSeconds = 5.0;        // two bars and one second of silence
    // One bar of sixteenths: 'k' kick, 's' snare, 'h' hat, 'x' kick and hat, 'y' snare and hat.
    constexpr const char* kBars[2] = {"x.h.y.hkh.x.y.hh", "x.h.y.hkh.xkyhhh"};
    const std::size_t frames = FrameAt(kSeconds, sampleRate);
    AudioData audio;
    audio.sampleRate = sampleRate;
    audio.channels.assign(2, std::vector<float>(frames, 0.0f));
    std::vector<double> left(frames, 0.0), right(frames, 0.0);
    Noise noise(0x6D2B79F5u);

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
    const double scale = peak > 0 ? 0.708 / peak : 0.0;  // -3 dBFS
    for (std::size_t i = 0; i < frames; ++i) {
        audio.channels[0][i] = static_cast<float>(left[i] * scale);
        audio.channels[1][i] = static_cast<float>(right[i] * scale);
    }
    return audio;
}

AudioData MakePinkNoise(double sampleRate, double seconds, double rmsDbfs) {
    const std::size_t frames = FrameAt(seconds, sampleRate);
    AudioData audio;
    audio.sampleRate = sampleRate;
    audio.channels.assign(2, std::vector<float>(frames, 0.0f));
    const double target = std::pow(10.0, rmsDbfs / 20);
    for (std::size_t c = 0; c < 2; ++c) {
        // Paul Kellet's three-pole approximation of a -3 dB per octave slope.
        Noise noise(c == 0 ? 0x9E3779B9u : 0x7F4A7C15u);
        double b0 = 0, b1 = 0, b2 = 0, sum = 0;
        std::vector<double> pink(frames);
        for (std::size_t i = 0; i < frames; ++i) {
            const double white = noise.Next();
            b0 = 0.99765 * b0 + white * 0.0990460;
            b1 = 0.96300 * b1 + white * 0.2965164;
            b2 = 0.57000 * b2 + white * 1.0526913;
            pink[i] = b0 + b1 + b2 + white * 0.1848;
            sum += pink[i] * pink[i];
        }
        const double scale = sum > 0 ? target / std::sqrt(sum / double(frames)) : 0.0;
        for (std::size_t i = 0; i < frames; ++i)
            audio.channels[c][i] = static_cast<float>(pink[i] * scale);
    }
    return audio;
}

//-----------------------------------------------------------------------------
// [SECTION] Decay
//-----------------------------------------------------------------------------

namespace {

// A decay whose fit explains less of the curve than this (r squared) is no straight line: the
// steps of a few echoes, a gate.
constexpr double kStraightDecay = 0.95;

// The EDC of `energy` (from its first value), the T60 fit and the kept curve.
BandDecay DecayOf(const std::vector<double>& energy, double sampleRate, std::size_t step, double centreHz) {
    BandDecay band;
    band.centreHz = centreHz;
    const std::size_t n = energy.size();
    std::vector<double> edc(n);
    double sum = 0;
    for (std::size_t i = n; i-- > 0;)
        edc[i] = sum += energy[i];
    for (std::size_t i = 0; i < n; i += step)
        band.edcDb.push_back(static_cast<float>(sum > 0 ? ToDb(edc[i] / sum) : -200.0));
    if (sum <= 0)
        return band;
    // Least squares over the samples between -5 and -25 dB: dB = a + slope * t.
    double count = 0, st = 0, sd = 0, stt = 0, std_ = 0, sdd = 0;
    std::size_t last = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double db = ToDb(edc[i] / sum);
        if (db < -25) {
            last = i;
            break;
        }
        if (db > -5)
            continue;
        const double t = double(i) / sampleRate;
        count += 1, st += t, sd += db, stt += t * t, std_ += t * db, sdd += db * db;
    }
    if (count < 10 || last == 0)
        return band;
    const double covariance = count * std_ - st * sd, timeSpread = count * stt - st * st;
    const double slope = covariance / timeSpread;  // dB per second
    const double straightness = covariance * covariance / (timeSpread * (count * sdd - sd * sd));  // r squared
    if (!(slope < 0) || !(straightness >= kStraightDecay))
        return band;
    // An octave filter rings by itself for about four periods of its centre (to -60 dB): a
    // decay not clearly longer is the filter's, not the response's (a single echo, a dry path).
    if (centreHz > 0 && -60.0 / slope < 8.0 / centreHz)
        return band;
    band.measured = true;
    band.t60Seconds = -60.0 / slope;
    band.truncated = last > n / 2;
    return band;
}

}  // namespace

DecayAnalysis AnalyseDecay(const AudioData& response, double skipSeconds, std::size_t edcPoints) {
    DecayAnalysis analysis;
    const double rate = response.sampleRate;
    const std::size_t start = std::min(FrameAt(skipSeconds, rate), response.frames());
    const std::size_t n = response.frames() - start;
    const std::size_t step = std::max<std::size_t>(1, n / std::max<std::size_t>(edcPoints, 1));
    analysis.edcStepSeconds = double(step) / rate;
    analysis.startSeconds = double(start) / rate;

    std::vector<double> energy(n, 0.0);
    double tail = 0, whole = 0;
    for (const std::vector<float>& channel : response.channels) {
        for (std::size_t i = 0; i < response.frames(); ++i) {
            const double e = double(channel[i]) * double(channel[i]);
            whole += e;
            if (i >= start) {
                energy[i - start] += e;
                tail += e;
            }
        }
    }
    if (tail <= whole * 1e-9) {
        analysis.silentTail = true;
        for (double centre : kOctaveCentresHz)
            if (centre * std::numbers::sqrt2 < 0.45 * rate)
                analysis.bands.push_back(BandDecay{centre, false, 0, false, {}});
        return analysis;
    }
    analysis.broadband = DecayOf(energy, rate, step, 0.0);

    for (double centre : kOctaveCentresHz) {
        if (centre * std::numbers::sqrt2 >= 0.45 * rate)
            continue;
        std::fill(energy.begin(), energy.end(), 0.0);
        for (const std::vector<float>& channel : response.channels) {
            // Two sections a side: fourth-order band edges an octave apart. The filters start
            // with the analysis, so that the dry impulse cannot ring out of them as a decay.
            Biquad hp1 = Biquad::Make(Biquad::kHighpass, centre / std::numbers::sqrt2, rate), hp2 = hp1;
            Biquad lp1 = Biquad::Make(Biquad::kLowpass, centre * std::numbers::sqrt2, rate), lp2 = lp1;
            for (std::size_t i = 0; i < n; ++i) {
                const double y = lp2.Step(lp1.Step(hp2.Step(hp1.Step(channel[start + i]))));
                energy[i] += y * y;
            }
        }
        analysis.bands.push_back(DecayOf(energy, rate, step, centre));
    }
    return analysis;
}

//-----------------------------------------------------------------------------
// [SECTION] Other figures
//-----------------------------------------------------------------------------

double RmsDbfs(const AudioData& audio, std::size_t fromFrame) {
    double sum = 0;
    std::size_t count = 0;
    for (const std::vector<float>& channel : audio.channels) {
        for (std::size_t i = fromFrame; i < channel.size(); ++i)
            sum += double(channel[i]) * double(channel[i]);
        count += channel.size() > fromFrame ? channel.size() - fromFrame : 0;
    }
    return count > 0 ? ToDb(sum / double(count)) : -200.0;
}

double SampleSum(const std::vector<float>& channel) {
    double sum = 0;
    for (float v : channel)
        sum += double(v);
    return sum;
}

bool LateTailRingDb(const AudioData& response, double skipSeconds, double& ringDb) {
    constexpr std::size_t kWindow = 2048;
    const double rate = response.sampleRate;
    const std::size_t start = std::min(FrameAt(skipSeconds, rate), response.frames());
    // Where the broadband EDC reaches -20 dB.
    std::vector<double> energy(response.frames() - start, 0.0);
    for (const std::vector<float>& channel : response.channels)
        for (std::size_t i = start; i < channel.size(); ++i)
            energy[i - start] += double(channel[i]) * double(channel[i]);
    double total = 0;
    for (double e : energy)
        total += e;
    if (total <= 0)
        return false;
    // A tail 90 dB below the whole response (a dry path and rounding dust) has no spectrum.
    double whole = total;
    for (const std::vector<float>& channel : response.channels)
        for (std::size_t i = 0; i < start; ++i)
            whole += double(channel[i]) * double(channel[i]);
    if (total < whole * 1e-9)
        return false;
    std::size_t from = start;
    for (double remaining = total; from < response.frames() && remaining > total * 0.01; ++from)
        remaining -= energy[from - start];
    const std::size_t to = std::min(response.frames(), from + FrameAt(0.4, rate));
    if (to < from + kWindow)
        return false;

    std::vector<double> power(kWindow / 2 + 1, 0.0);
    std::vector<std::complex<double>> bins(kWindow);
    for (const std::vector<float>& channel : response.channels) {
        for (std::size_t at = from; at + kWindow <= to; at += kWindow / 2) {
            for (std::size_t i = 0; i < kWindow; ++i) {
                const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(kWindow));
                bins[i] = {double(channel[at + i]) * hann, 0.0};
            }
            Fft(bins);
            for (std::size_t k = 0; k < power.size(); ++k)
                power[k] += std::norm(bins[k]);
        }
    }
    const double binHz = rate / double(kWindow);
    const auto low = static_cast<std::size_t>(std::ceil(100 / binHz));
    const auto high = std::min(power.size() - 1, static_cast<std::size_t>(std::min(10000.0, 0.45 * rate) / binHz));
    // Bins 120 dB below the strongest are dust: no ratio is taken over them.
    const double floor = *std::max_element(power.begin(), power.end()) * 1e-12;
    double worst = 0;
    std::vector<double> around;
    for (std::size_t k = low; k <= high; ++k) {
        // The bins within a sixth of an octave either side (at least two each side).
        const double kHz = double(k) * binHz;
        const auto first = std::min(k - 2, static_cast<std::size_t>(kHz / std::pow(2.0, 1.0 / 6) / binHz));
        const auto last = std::min(power.size() - 1, std::max(k + 2, static_cast<std::size_t>(kHz * std::pow(2.0, 1.0 / 6) / binHz)));
        around.assign(power.begin() + static_cast<std::ptrdiff_t>(first), power.begin() + static_cast<std::ptrdiff_t>(last) + 1);
        std::nth_element(around.begin(), around.begin() + static_cast<std::ptrdiff_t>(around.size() / 2), around.end());
        const double median = around[around.size() / 2];
        if (median > floor)
            worst = std::max(worst, power[k] / median);
    }
    if (worst <= 0)
        return false;
    ringDb = 10 * std::log10(worst);
    return true;
}

bool EchoDensityTime(const AudioData& response, double skipSeconds, double& seconds) {
    constexpr double kGaussianShare = 0.31731050786291415;  // erfc(1 / sqrt 2)
    const double rate = response.sampleRate;
    const std::size_t window = std::max<std::size_t>(8, FrameAt(0.02, rate));
    const std::size_t hop = std::max<std::size_t>(1, FrameAt(0.001, rate));
    const std::size_t start = std::min(FrameAt(skipSeconds, rate), response.frames());
    std::vector<double> sum(response.frames(), 0.0);
    for (const std::vector<float>& channel : response.channels)
        for (std::size_t i = 0; i < channel.size(); ++i)
            sum[i] += double(channel[i]);
    std::vector<double> weight(window);
    double weights = 0;
    for (std::size_t i = 0; i < window; ++i)
        weights += weight[i] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * (double(i) + 0.5) / double(window));
    for (double& w : weight)
        w /= weights;
    // Windows 60 dB or more below the loudest one (the dry impulse's included) are left out: the
    // density of a faint residue (rounding noise ahead of the first echo, or after a dry impulse
    // alone) says nothing of what is heard.
    // The level gate uses plain means of squares: the taper would hide an impulse at a window's edge.
    std::vector<double> levels;
    double loudest = 0;
    for (std::size_t at = 0; at + window <= sum.size(); at += hop) {
        double level = 0;
        for (std::size_t i = 0; i < window; ++i)
            level += sum[at + i] * sum[at + i];
        levels.push_back(level);
        loudest = std::max(loudest, level);
    }
    for (std::size_t w = (start + hop - 1) / hop; w < levels.size(); ++w) {
        const std::size_t at = w * hop;
        if (levels[w] <= 0 || levels[w] < loudest * 1e-6)
            continue;
        double variance = 0;
        for (std::size_t i = 0; i < window; ++i)
            variance += weight[i] * sum[at + i] * sum[at + i];
        if (variance <= 0)
            continue;
        const double deviation = std::sqrt(variance);
        double beyond = 0;
        for (std::size_t i = 0; i < window; ++i)
            if (std::fabs(sum[at + i]) > deviation)
                beyond += weight[i];
        if (beyond / kGaussianShare >= 1.0) {
            seconds = (double(at) + double(window) / 2) / rate;
            return true;
        }
    }
    return false;
}

}  // namespace nevikhost
