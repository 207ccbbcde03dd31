// decay_measure.h: how the library tests measure a program's decay.
//
//   Biquad       RBJ second-order high- and lowpass sections, run in double
//   MidBandT60   reverberation time of a stereo response in the 500 Hz to 1 kHz band
//
// Shared by the collection's rendering tests and the pitch and sample-rate tests.

#pragma once

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace nevik {

// RBJ second-order sections, run in double.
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

// Mid-band reverberation time (500 Hz to 1 kHz, the band a single-figure T60 refers to) of a
// stereo impulse response: Schroeder's backward integration, a straight line fitted to the decay
// curve between -5 and -25 dB, extended to 60 dB.
inline double MidBandT60(const std::vector<float>& l, const std::vector<float>& r, double rate) {
    std::vector<double> energy(l.size());
    for (const std::vector<float>* channel : {&l, &r}) {
        Biquad hp1 = Biquad::Make(true, 500, rate), hp2 = hp1, lp1 = Biquad::Make(false, 1000, rate), lp2 = lp1;
        for (std::size_t i = 0; i < channel->size(); ++i) {
            const double y = lp2.Step(lp1.Step(hp2.Step(hp1.Step((*channel)[i]))));
            energy[i] += y * y;
        }
    }
    std::vector<double> decay(energy.size());
    double sum = 0;
    for (std::size_t i = energy.size(); i-- > 0;) decay[i] = sum += energy[i];
    if (sum <= 0) return 0;
    double n = 0, st = 0, sd = 0, stt = 0, std_ = 0;
    for (std::size_t i = 0; i < decay.size(); ++i) {
        const double db = 10 * std::log10(decay[i] / sum + 1e-300);
        if (db > -5 || db < -25) continue;
        const double t = static_cast<double>(i) / rate;
        n += 1, st += t, sd += db, stt += t * t, std_ += t * db;
    }
    if (n < 10) return 0;
    const double slope = (n * std_ - st * sd) / (n * stt - st * st);  // dB per second
    return slope < 0 ? -60.0 / slope : 0;
}

}  // namespace nevik
