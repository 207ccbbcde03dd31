// response_measures.h: measurements of rendered responses for the factory collection tests.
//
// [SECTION] Filters        RBJ second-order sections in double
// [SECTION] Decay          MidBandT60: Schroeder integration, line fit from -5 to -25 dB; the
//                          mid-band energies of several responses can be summed first
// [SECTION] Signals        PinkNoise at a given RMS
// [SECTION] Spectra        PowerSpectrum (radix-2 FFT, zero padded), PeakNear (interpolated peak)
// [SECTION] Tail measures  LateTailRingDb (modes standing out of the late tail), EchoDensityTime
//
// Every figure is computed in double from float renders; none of it is tied to the engine.

#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

namespace nevik::measures {

// =====================================================================================
// [SECTION] Filters
// =====================================================================================

struct Biquad {
    double b0, b1, b2, a1, a2, z1 = 0, z2 = 0;
    static Biquad Make(bool highpass, double frequency, double rate) {
        const double w = 2 * std::numbers::pi * frequency / rate, alpha = std::sin(w) / std::numbers::sqrt2, c = std::cos(w);
        const double a0 = 1 + alpha;
        Biquad q{};
        q.b0 = (highpass ? (1 + c) / 2 : (1 - c) / 2) / a0;
        q.b1 = (highpass ? -(1 + c) : 1 - c) / a0;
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

// =====================================================================================
// [SECTION] Decay
// =====================================================================================

// Backward-integrated energy (Schroeder) of the per-sample energies `energy`, normalised to 1 at
// the start.
inline std::vector<double> DecayCurve(const std::vector<double>& energy) {
    std::vector<double> decay(energy.size());
    double sum = 0;
    for (std::size_t i = energy.size(); i-- > 0;) decay[i] = sum += energy[i];
    if (sum > 0)
        for (double& d : decay) d /= sum;
    return decay;
}

// Adds the per-sample energies of both channels in the mid band (500 Hz to 1 kHz, the band a
// single-figure T60 refers to) to `energy` (as long as the channels).
inline void AddMidBandEnergy(const std::vector<float>& l, const std::vector<float>& r, double rate,
                             std::vector<double>& energy) {
    for (const std::vector<float>* channel : {&l, &r}) {
        Biquad hp1 = Biquad::Make(true, 500, rate), hp2 = hp1, lp1 = Biquad::Make(false, 1000, rate), lp2 = lp1;
        for (std::size_t i = 0; i < channel->size() && i < energy.size(); ++i) {
            const double y = lp2.Step(lp1.Step(hp2.Step(hp1.Step((*channel)[i]))));
            energy[i] += y * y;
        }
    }
}

// Reverberation time of per-sample energies: Schroeder's backward integration, a straight line
// fitted to the decay curve between -5 and -25 dB, extended to 60 dB.
inline double T60OfEnergy(const std::vector<double>& energy, double rate) {
    const std::vector<double> decay = DecayCurve(energy);
    double n = 0, st = 0, sd = 0, stt = 0, std_ = 0;
    for (std::size_t i = 0; i < decay.size(); ++i) {
        const double db = 10 * std::log10(decay[i] + 1e-300);
        if (db > -5 || db < -25) continue;
        const double t = static_cast<double>(i) / rate;
        n += 1, st += t, sd += db, stt += t * t, std_ += t * db;
    }
    if (n < 10) return 0;
    const double slope = (n * std_ - st * sd) / (n * stt - st * st);  // dB per second
    return slope < 0 ? -60.0 / slope : 0;
}

// Mid-band reverberation time of a stereo impulse response.
inline double MidBandT60(const std::vector<float>& l, const std::vector<float>& r, double rate) {
    std::vector<double> energy(l.size());
    AddMidBandEnergy(l, r, rate, energy);
    return T60OfEnergy(energy, rate);
}

// =====================================================================================
// [SECTION] Signals
// =====================================================================================

// Pink noise (white noise through Paul Kellet's economy filter, -3 dB per octave from about
// 10 Hz to 20 kHz at 48 kHz) scaled to the given RMS.
inline std::vector<float> PinkNoise(std::size_t frames, double rms, std::uint32_t seed) {
    std::vector<double> pink(frames);
    std::uint32_t x = seed;
    double b0 = 0, b1 = 0, b2 = 0;
    double sum = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        x = x * 1664525u + 1013904223u;
        const double white = static_cast<double>(x >> 8) * (2.0 / 16777216.0) - 1.0;
        b0 = 0.99765 * b0 + white * 0.0990460;
        b1 = 0.96300 * b1 + white * 0.2965164;
        b2 = 0.57000 * b2 + white * 1.0526913;
        pink[i] = b0 + b1 + b2 + white * 0.1848;
        sum += pink[i] * pink[i];
    }
    const double scale = frames > 0 && sum > 0 ? rms / std::sqrt(sum / static_cast<double>(frames)) : 0;
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i) out[i] = static_cast<float>(pink[i] * scale);
    return out;
}

// =====================================================================================
// [SECTION] Spectra
// =====================================================================================

inline void Fft(std::vector<std::complex<double>>& a) {
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2 * std::numbers::pi / static_cast<double>(len);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w(1);
            for (std::size_t k = 0; k < len / 2; ++k, w *= step) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// Power spectrum (bins 0 .. size/2) of x[from, to), zero padded to `size` (a power of two).
inline std::vector<double> PowerSpectrum(const std::vector<float>& x, std::size_t from, std::size_t to, std::size_t size) {
    std::vector<std::complex<double>> a(size);
    for (std::size_t i = from; i < std::min(to, x.size()) && i - from < size; ++i) a[i - from] = x[i];
    Fft(a);
    std::vector<double> power(size / 2 + 1);
    for (std::size_t k = 0; k < power.size(); ++k) power[k] = std::norm(a[k]);
    return power;
}

inline double Cents(double frequency, double reference) { return 1200.0 * std::log2(frequency / reference); }

struct Peak {
    double frequency = 0;  // Hz, interpolated
    double levelDb = -300;
};

// The largest bin within `cents` of `near`, its frequency refined by a parabola through the
// log powers of it and its neighbours.
inline Peak PeakNear(const std::vector<double>& power, double rate, double near, double cents) {
    const double binHz = rate / (2.0 * static_cast<double>(power.size() - 1));
    const auto lo = static_cast<std::size_t>(std::max(1.0, near * std::exp2(-cents / 1200) / binHz));
    const auto hi = std::min(power.size() - 2, static_cast<std::size_t>(near * std::exp2(cents / 1200) / binHz) + 1);
    std::size_t best = lo;
    for (std::size_t k = lo; k <= hi; ++k)
        if (power[k] > power[best]) best = k;
    const double a = std::log(power[best - 1] + 1e-300), b = std::log(power[best] + 1e-300), c = std::log(power[best + 1] + 1e-300);
    const double denominator = a - 2 * b + c;
    const double offset = denominator < 0 ? 0.5 * (a - c) / denominator : 0;
    return {(static_cast<double>(best) + offset) * binHz, 10 * std::log10(power[best] + 1e-300)};
}

// =====================================================================================
// [SECTION] Tail measures
// =====================================================================================

// How far single modes stand out of the late tail of a stereo impulse response, in dB: the tail
// runs from `from` (or later, where the decay curve has fallen by 10 dB) to where it has fallen
// by 50 dB; its power spectrum (both channels), smoothed over a twelfth of an octave, is compared
// between 100 Hz and 5 kHz with the same spectrum smoothed over an octave, so that a tail whose
// highs die first does not count as ringing: the largest ratio. Decaying Gaussian noise gives
// 2.5 to 4 dB.
inline double LateTailRingDb(const std::vector<float>& l, const std::vector<float>& r, double rate, std::size_t from) {
    std::vector<double> energy(l.size());
    for (std::size_t i = 0; i < l.size(); ++i) energy[i] = double(l[i]) * double(l[i]) + double(r[i]) * double(r[i]);
    std::vector<double> decay(energy.begin() + static_cast<std::ptrdiff_t>(from), energy.end());
    decay = DecayCurve(decay);
    std::size_t begin = 0, end = decay.size();
    while (begin < decay.size() && decay[begin] > 0.1) ++begin;
    while (end > begin && decay[end - 1] < 1e-5) --end;
    begin += from, end += from;
    std::size_t size = 1024;
    while (size < 4 * (end - begin)) size <<= 1;
    std::vector<double> power = PowerSpectrum(l, begin, end, size);
    const std::vector<double> right = PowerSpectrum(r, begin, end, size);
    for (std::size_t k = 0; k < power.size(); ++k) power[k] += right[k];
    std::vector<double> prefix(power.size() + 1);
    for (std::size_t k = 0; k < power.size(); ++k) prefix[k + 1] = prefix[k] + power[k];
    const double binHz = rate / static_cast<double>(size);
    // Mean power over `octaves` around bin k.
    const auto band = [&](std::size_t k, double octaves) {
        const double f = static_cast<double>(k) * binHz;
        const auto lo = static_cast<std::size_t>(f * std::exp2(-octaves / 2) / binHz);
        const auto hi = std::min(power.size() - 1, std::max(lo + 1, static_cast<std::size_t>(f * std::exp2(octaves / 2) / binHz)));
        return (prefix[hi + 1] - prefix[lo]) / static_cast<double>(hi + 1 - lo);
    };
    double ring = 0;
    for (auto k = static_cast<std::size_t>(100 / binHz); k <= static_cast<std::size_t>(5000 / binHz); ++k)
        ring = std::max(ring, band(k, 1.0 / 12) / (band(k, 1.0) + 1e-300));
    return 10 * std::log10(ring + 1e-300);
}

// The time (seconds after `from`) from which the normalised echo density of one channel stays at
// or above 0.85 until `horizon`: in 20 ms windows every 5 ms, the fraction of samples beyond the
// window's standard deviation divided by erfc(1/sqrt 2), which is 1 for Gaussian noise and small
// for isolated echoes (0.85 leaves room for the chance dips of decaying Gaussian noise in windows
// this short). `horizon` when it never settles.
inline double EchoDensityTime(const std::vector<float>& x, double rate, std::size_t from, double horizon) {
    const auto window = static_cast<std::size_t>(0.02 * rate), hop = static_cast<std::size_t>(0.005 * rate);
    const auto last = std::min(x.size(), from + static_cast<std::size_t>(horizon * rate));
    double settled = horizon;
    bool dense = false;
    for (std::size_t at = from; at + window <= last; at += hop) {
        double sum = 0;
        for (std::size_t i = at; i < at + window; ++i) sum += double(x[i]) * double(x[i]);
        const double sigma = std::sqrt(sum / static_cast<double>(window));
        std::size_t outside = 0;
        for (std::size_t i = at; i < at + window; ++i) outside += double(std::fabs(x[i])) > sigma ? 1 : 0;
        const double density = static_cast<double>(outside) / static_cast<double>(window) / std::erfc(1 / std::numbers::sqrt2);
        if (density >= 0.85 && !dense) settled = static_cast<double>(at + window / 2 - from) / rate;
        dense = density >= 0.85;
    }
    return dense ? settled : horizon;
}

}  // namespace nevik::measures
