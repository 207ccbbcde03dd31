// response_measures.cpp: the measures of rendered responses (see response_measures.h).
//
// Index of this file
//   [SECTION] Filters
//   [SECTION] Signals
//   [SECTION] Decay
//   [SECTION] Spectra
//   [SECTION] Tail measures

#include "response_measures.h"

#include <algorithm>
#include <numbers>

namespace nevik::measures {

// =====================================================================================
// [SECTION] Filters
// =====================================================================================

Biquad Biquad::Make(Kind kind, double cornerHz, double sampleRate) {
    // Second-order Butterworth coefficients (Q = 1/√2, so alpha = sin w / √2), all divided by a0
    // so that Step can take a0 as 1. The lowpass and the highpass differ only in b0 and b1, and b2
    // equals b0 for both.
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

// Adds the squared output of a band filter to `energy`, so the caller must zero `energy` first and
// make it at least channel.size() - from long. Two channels passed in turn sum into one curve.
void AddBandEnergy(const std::vector<float>& channel, std::size_t from, double lowHz, double highHz, double sampleRate,
                   std::vector<double>& energy) {
    // Each edge is two identical Butterworth sections in series, giving a fourth-order slope. The
    // filters start from rest at `from`, so the segment's first sample acts as a step.
    Biquad hp1 = Biquad::Make(Biquad::kHighpass, lowHz, sampleRate), hp2 = hp1;
    Biquad lp1 = Biquad::Make(Biquad::kLowpass, highHz, sampleRate), lp2 = lp1;
    for (std::size_t i = from; i < channel.size(); ++i) {
        const double y = lp2.Step(lp1.Step(hp2.Step(hp1.Step(channel[i]))));
        energy[i - from] += y * y;
    }
}

// =====================================================================================
// [SECTION] Signals
// =====================================================================================

std::vector<float> PinkNoise(std::size_t frames, double rms, std::uint32_t seed) {
    // The white noise is shaped by three one-pole lowpasses with a direct white term added. The
    // sum of squares is kept so the result can be rescaled afterwards.
    std::vector<double> pink(frames);
    WhiteNoise noise(seed);
    double b0 = 0, b1 = 0, b2 = 0;
    double sum = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double white = noise.Next();
        b0 = 0.99765 * b0 + white * 0.0990460;
        b1 = 0.96300 * b1 + white * 0.2965164;
        b2 = 0.57000 * b2 + white * 1.0526913;
        pink[i] = b0 + b1 + b2 + white * 0.1848;
        sum += pink[i] * pink[i];
    }
    // Scales the output so its RMS equals `rms`. With zero frames or an all-zero sum the scale is
    // 0, so the output is silence rather than a division by zero.
    const double scale = frames > 0 && sum > 0 ? rms / std::sqrt(sum / static_cast<double>(frames)) : 0;
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i) out[i] = static_cast<float>(pink[i] * scale);
    return out;
}

// =====================================================================================
// [SECTION] Decay
// =====================================================================================

double EnergyDb(double ratio) { return ratio > 1e-20 ? 10 * std::log10(ratio) : -200.0; }

// Backward integration: decay[i] is the energy from i to the end, divided by the total so that
// decay[0] is 1. For example, energy {1, 2, 1} gives {4, 3, 1} / 4 = {1, 0.75, 0.25}. All-zero
// energy stays all zero.
std::vector<double> DecayCurve(const std::vector<double>& energy) {
    std::vector<double> decay(energy.size());
    double sum = 0;
    for (std::size_t i = energy.size(); i-- > 0;) decay[i] = sum += energy[i];
    if (sum > 0)
        for (double& d : decay) d /= sum;
    return decay;
}

DecayFit FitDecay(const std::vector<double>& decayCurve, double sampleRate) {
    // Least squares dB = a + slope * t. The curve never rises, so the values between -5 and
    // -25 dB are one stretch, ending at the first value below -25 dB.
    DecayFit fit;
    // Running sums for the regression: count, Σt, Σdb, Σt², Σt·db and Σdb².
    double n = 0, st = 0, sd = 0, stt = 0, std_ = 0, sdd = 0;
    for (std::size_t i = 0; i < decayCurve.size(); ++i) {
        const double db = EnergyDb(decayCurve[i]);
        // endFrame is the first index below -25 dB. If the curve never gets that low, the loop
        // runs out and endFrame is never set here.
        if (db < -25) {
            fit.endFrame = i;
            break;
        }
        // The first 5 dB are skipped so that the direct sound and early reflections do not bend
        // the line.
        if (db > -5) continue;
        const double t = static_cast<double>(i) / sampleRate;
        n += 1, st += t, sd += db, stt += t * t, std_ += t * db, sdd += db * db;
    }
    fit.points = static_cast<std::size_t>(n);
    if (!fit.Fitted()) return fit;
    // Each term is n times the ordinary spread. The slope is cov/var(t), and straightness is the
    // squared correlation coefficient r², where 1 means a perfectly straight fall in dB.
    const double covariance = n * std_ - st * sd, timeSpread = n * stt - st * st, levelSpread = n * sdd - sd * sd;
    fit.slopeDbPerSecond = covariance / timeSpread;
    fit.straightness = levelSpread > 0 ? covariance * covariance / (timeSpread * levelSpread) : 0;
    return fit;
}

DecayFit MidBandDecay(const std::vector<float>& l, const std::vector<float>& r, double sampleRate, std::size_t from) {
    // If `from` is at or past the end, there is nothing to fit and a default-constructed fit is
    // returned.
    if (from >= l.size()) return {};
    std::vector<double> energy(l.size() - from);
    // The 500–1000 Hz band energy of both channels is summed before the curve is built, so one fit
    // covers the stereo pair.
    for (const std::vector<float>* channel : {&l, &r}) AddBandEnergy(*channel, from, 500, 1000, sampleRate, energy);
    return FitDecay(DecayCurve(energy), sampleRate);
}

double MidBandT60(const std::vector<float>& l, const std::vector<float>& r, double sampleRate, std::size_t from) {
    return MidBandDecay(l, r, sampleRate, from).T60Seconds();
}

namespace {

// The EDC of `energy`, the kept curve and the T60 of one band.
BandDecay DecayOf(const std::vector<double>& energy, double sampleRate, std::size_t step, double centreHz) {
    BandDecay band;
    band.centreHz = centreHz;
    const std::vector<double> decay = DecayCurve(energy);
    // Keeps every step-th point of the decay curve in dB. An all-zero curve gives -200 dB points.
    for (std::size_t i = 0; i < decay.size(); i += step) band.edcDb.push_back(static_cast<float>(EnergyDb(decay[i])));
    const DecayFit fit = FitDecay(decay, sampleRate);
    // A band is measured only if the curve crossed -25 dB, gave a positive T60 and was straight
    // enough. The negated comparisons also reject NaN.
    if (fit.endFrame == 0 || !(fit.T60Seconds() > 0) || !(fit.straightness >= kStraightDecay)) return band;
    // An octave filter rings by itself for about four periods of its centre (to -60 dB): a decay
    // not clearly longer is the filter's, not the response's (a single echo, a dry path).
    if (centreHz > 0 && fit.T60Seconds() < 8.0 / centreHz) return band;
    band.measured = true;
    band.t60Seconds = fit.T60Seconds();
    // The decay is flagged as truncated when the -25 dB crossing falls in the second half of the
    // analysed span, so little of the decay was left after it.
    band.truncated = fit.endFrame > decay.size() / 2;
    return band;
}

}  // namespace

DecayAnalysis AnalyseDecay(const std::vector<std::vector<float>>& channels, double sampleRate, std::size_t from,
                           std::size_t edcPoints) {
    DecayAnalysis analysis;
    // The frame count comes from the first channel, and `start` is clamped so that n cannot wrap
    // below zero.
    const std::size_t frames = channels.empty() ? 0 : channels.front().size();
    const std::size_t start = std::min(from, frames);
    const std::size_t n = frames - start;
    // The EDC spacing spreads about edcPoints points over n frames, and an edcPoints of 0 counts
    // as 1. For example, n = 96000 and edcPoints = 200 give step 480, which is 10 ms at 48 kHz.
    const std::size_t step = std::max<std::size_t>(1, n / std::max<std::size_t>(edcPoints, 1));
    analysis.edcStepSeconds = static_cast<double>(step) / sampleRate;
    analysis.startSeconds = static_cast<double>(start) / sampleRate;

    std::vector<double> energy(n, 0.0);
    double tail = 0, whole = 0;
    for (const std::vector<float>& channel : channels) {
        for (std::size_t i = 0; i < channel.size(); ++i) {
            const double e = double(channel[i]) * double(channel[i]);
            whole += e;
            if (i >= start) {
                energy[i - start] += e;
                tail += e;
            }
        }
    }
    // A band is kept only if its upper edge (centre·√2) lies below 0.45·sampleRate. At 48 kHz the
    // limit is 21600 Hz, so a 16000 Hz centre (22627 Hz upper edge) is dropped.
    const auto hasBand = [&](double centre) { return centre * std::numbers::sqrt2 < 0.45 * sampleRate; };
    // A tail at or below 1e-9 of the whole energy (-90 dB), including an all-silent input, is
    // reported as silent. The bands are still listed, unmeasured, so the band list keeps the same
    // entries.
    if (tail <= whole * 1e-9) {
        analysis.silentTail = true;
        for (double centre : kOctaveCentresHz)
            if (hasBand(centre)) analysis.bands.push_back(BandDecay{centre, false, 0, false, {}});
        return analysis;
    }
    analysis.broadband = DecayOf(energy, sampleRate, step, 0.0);
    for (double centre : kOctaveCentresHz) {
        if (!hasBand(centre)) continue;
        // The energy buffer is reused for each band and must be cleared, because AddBandEnergy
        // adds into it.
        std::fill(energy.begin(), energy.end(), 0.0);
        for (const std::vector<float>& channel : channels)
            AddBandEnergy(channel, start, centre / std::numbers::sqrt2, centre * std::numbers::sqrt2, sampleRate, energy);
        analysis.bands.push_back(DecayOf(energy, sampleRate, step, centre));
    }
    return analysis;
}

// =====================================================================================
// [SECTION] Spectra
// =====================================================================================

void Fft(std::vector<std::complex<double>>& data) {
    // In-place iterative radix-2 forward transform without scaling. The size must be a power of
    // two.
    const std::size_t n = data.size();
    // Bit-reversal permutation. j is i with its bits reversed, advanced by a reversed increment
    // (clear the high ones, then set the next bit). The i < j test swaps each pair only once.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(data[i], data[j]);
    }
    // Butterflies over doubling lengths. The negative angle makes this the forward transform, with
    // the twiddle factor w advanced by multiplication.
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const double angle = -2 * std::numbers::pi / static_cast<double>(length);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (std::size_t start = 0; start < n; start += length) {
            std::complex<double> w(1);
            for (std::size_t k = 0; k < length / 2; ++k, w *= step) {
                const std::complex<double> a = data[start + k], b = data[start + k + length / 2] * w;
                data[start + k] = a + b;
                data[start + k + length / 2] = a - b;
            }
        }
    }
}

std::vector<double> PowerSpectrum(const std::vector<float>& x, std::size_t from, std::size_t to, std::size_t size) {
    std::vector<std::complex<double>> a(size);
    // Rectangular window. It takes x[from, min(to, x.size())), cut at `size` samples, and
    // zero-pads the rest.
    for (std::size_t i = from; i < std::min(to, x.size()) && i - from < size; ++i) a[i - from] = x[i];
    Fft(a);
    // One-sided power |X[k]|² for bins 0 to size/2.
    std::vector<double> power(size / 2 + 1);
    for (std::size_t k = 0; k < power.size(); ++k) power[k] = std::norm(a[k]);
    return power;
}

Peak PeakNear(const std::vector<double>& power, double sampleRate, double near, double cents) {
    // power.size() - 1 is size/2, so binHz equals sampleRate / size.
    const double binHz = sampleRate / (2.0 * static_cast<double>(power.size() - 1));
    // lo is at least 1 and hi is at most size/2 - 1, so best - 1 and best + 1 are always valid
    // bins. For near = 1000 and cents = 50, the search spans about 971.5 to 1029.3 Hz.
    const auto lo = static_cast<std::size_t>(std::max(1.0, near * std::exp2(-cents / 1200) / binHz));
    const auto hi = std::min(power.size() - 2, static_cast<std::size_t>(near * std::exp2(cents / 1200) / binHz) + 1);
    std::size_t best = lo;
    for (std::size_t k = lo; k <= hi; ++k)
        if (power[k] > power[best]) best = k;
    // Parabola through the log powers of the three bins around the peak. The offset is used only
    // when the parabola opens downward; otherwise the bin centre is returned. The 1e-300 keeps log
    // and log10 finite on empty bins.
    const double a = std::log(power[best - 1] + 1e-300), b = std::log(power[best] + 1e-300), c = std::log(power[best + 1] + 1e-300);
    const double denominator = a - 2 * b + c;
    const double offset = denominator < 0 ? 0.5 * (a - c) / denominator : 0;
    return {(static_cast<double>(best) + offset) * binHz, 10 * std::log10(power[best] + 1e-300)};
}

std::vector<double> WindowedPowerSpectrum(const std::vector<float>& x, std::size_t from, std::size_t to, std::size_t size) {
    // Clamps the segment to the data and to `size`, so the window covers exactly the samples that
    // are transformed.
    to = std::min({to, x.size(), from + size});
    std::vector<std::complex<double>> a(size);
    // Dividing by length - 1 makes the window symmetric, with its first and last samples at the
    // near-zero ends.
    const double span = static_cast<double>(to - from - 1);
    for (std::size_t i = from; i < to; ++i) {
        const double phase = 2.0 * std::numbers::pi * static_cast<double>(i - from) / span;
        // Four-term Blackman-Harris window. Its low sidelobes keep a strong sine from leaking into
        // the bands measured below it.
        const double window = 0.35875 - 0.48829 * std::cos(phase) + 0.14128 * std::cos(2 * phase) - 0.01168 * std::cos(3 * phase);
        a[i - from] = window * static_cast<double>(x[i]);
    }
    Fft(a);
    std::vector<double> power(size / 2 + 1);
    for (std::size_t k = 0; k < power.size(); ++k) power[k] = std::norm(a[k]);
    return power;
}

namespace {

// Both channels' windowed spectra added, at the power of two that holds [from, to).
std::vector<double> StereoSpectrum(const std::vector<float>& l, const std::vector<float>& r, std::size_t from,
                                   std::size_t to) {
    // The smallest power of two that holds the segment. For example, 3000 frames give 4096.
    std::size_t size = 1;
    while (size < to - from) size *= 2;
    std::vector<double> power = WindowedPowerSpectrum(l, from, to, size);
    const std::vector<double> right = WindowedPowerSpectrum(r, from, to, size);
    for (std::size_t k = 0; k < power.size(); ++k) power[k] += right[k];
    return power;
}

// Sum of power[k] over the bins from lowHz to highHz.
double BandPower(const std::vector<double>& power, double sampleRate, double lowHz, double highHz) {
    // lo is rounded up and hi rounded down, so only bins whose centre lies within [lowHz, highHz]
    // count. hi is capped at the Nyquist bin.
    const double binHz = sampleRate / (2.0 * static_cast<double>(power.size() - 1));
    const auto lo = static_cast<std::size_t>(std::max(0.0, std::ceil(lowHz / binHz)));
    const auto hi = std::min(power.size() - 1, static_cast<std::size_t>(highHz / binHz));
    double sum = 0;
    for (std::size_t k = lo; k <= hi; ++k) sum += power[k];
    return sum;
}

}  // namespace

double AliasedEnergyDb(const std::vector<float>& l, const std::vector<float>& r, double sampleRate, double sineHz,
                       std::size_t from, std::size_t to) {
    const std::vector<double> power = StereoSpectrum(l, r, from, to);
    // An upper limit of sampleRate is capped to Nyquist, so `whole` is the total power of the
    // spectrum.
    const double whole = BandPower(power, sampleRate, 0.0, sampleRate);
    // Measures the share of power between 30 Hz and 0.9× the test sine, where a clean sine puts
    // almost nothing. For a 10 kHz sine the band is 30–9000 Hz. A zero spectrum gives -200 dB.
    return EnergyDb(whole > 0 ? BandPower(power, sampleRate, 30.0, 0.9 * sineHz) / whole : 0.0);
}

double HarmonicDb(const std::vector<float>& l, const std::vector<float>& r, double sampleRate, double sineHz, int n,
                  std::size_t from, std::size_t to) {
    const std::vector<double> power = StereoSpectrum(l, r, from, to);
    const double harmonicHz = sineHz * n;
    // The fundamental and the n-th harmonic are each summed over ±20 Hz. For a 1000 Hz sine with n
    // = 3, that is 980–1020 Hz against 2980–3020 Hz.
    const double fundamental = BandPower(power, sampleRate, sineHz - 20.0, sineHz + 20.0);
    const double harmonic = BandPower(power, sampleRate, harmonicHz - 20.0, harmonicHz + 20.0);
    return EnergyDb(fundamental > 0 ? harmonic / fundamental : 0.0);
}

// =====================================================================================
// [SECTION] Tail measures
// =====================================================================================

double LateTailRingDb(const std::vector<float>& l, const std::vector<float>& r, double sampleRate, std::size_t from) {
    if (from >= l.size()) return kNoTailDb;
    std::vector<double> decay(l.size() - from);
    // The summed energy of both channels, so r must be at least as long as l.
    for (std::size_t i = from; i < l.size(); ++i) decay[i - from] = double(l[i]) * double(l[i]) + double(r[i]) * double(r[i]);
    decay = DecayCurve(decay);
    std::size_t begin = 0, end = decay.size();
    while (begin < decay.size() && decay[begin] > 0.1) ++begin;
    while (end > begin && decay[end - 1] < 1e-5) --end;
    if (end == begin) return kNoTailDb;
    begin += from, end += from;
    // At least 1024 bins and at least four times the segment length, so zero-padding gives fine
    // bins. For example, a 3000-frame segment needs 12000 and gets 16384.
    std::size_t size = 1024;
    while (size < 4 * (end - begin)) size <<= 1;
    std::vector<double> power = PowerSpectrum(l, begin, end, size);
    const std::vector<double> right = PowerSpectrum(r, begin, end, size);
    for (std::size_t k = 0; k < power.size(); ++k) power[k] += right[k];
    std::vector<double> prefix(power.size() + 1);
    // Prefix sums let each band mean be computed in constant time.
    for (std::size_t k = 0; k < power.size(); ++k) prefix[k + 1] = prefix[k] + power[k];
    const double binHz = sampleRate / static_cast<double>(size);
    // Mean power over `octaves` around bin k.
    const auto band = [&](std::size_t k, double octaves) {
        const double f = static_cast<double>(k) * binHz;
        const auto lo = static_cast<std::size_t>(f * std::exp2(-octaves / 2) / binHz);
        // At least two bins, and never past the last bin.
        const auto hi = std::min(power.size() - 1, std::max(lo + 1, static_cast<std::size_t>(f * std::exp2(octaves / 2) / binHz)));
        return (prefix[hi + 1] - prefix[lo]) / static_cast<double>(hi + 1 - lo);
    };
    double ring = 0;
    // Scans 100–5000 Hz for the largest ratio of 1/12-octave mean power to one-octave mean power.
    // A narrow ringing mode stands well above its octave, while a smooth spectrum stays near 1.
    for (auto k = static_cast<std::size_t>(100 / binHz); k <= std::min(power.size() - 1, static_cast<std::size_t>(5000 / binHz)); ++k)
        ring = std::max(ring, band(k, 1.0 / 12) / (band(k, 1.0) + 1e-300));
    // Returned in dB, so a flat tail gives about 0 dB.
    return 10 * std::log10(ring + 1e-300);
}

double EchoDensityTime(const std::vector<float>& x, double sampleRate, std::size_t from, double horizonSeconds) {
    constexpr double kDense = 0.85;
    // Gaussian noise has about 31.7 % of its samples beyond one standard deviation. Dividing by
    // that share makes a fully diffuse window score about 1.
    const double gaussianShare = std::erfc(1 / std::numbers::sqrt2);
    // 20 ms windows with a 5 ms hop: 960 and 240 frames at 48 kHz.
    const auto window = static_cast<std::size_t>(0.02 * sampleRate), hop = static_cast<std::size_t>(0.005 * sampleRate);
    const auto last = std::min(x.size(), from + static_cast<std::size_t>(horizonSeconds * sampleRate));
    double settled = horizonSeconds;
    bool dense = false;
    for (std::size_t at = from; at + window <= last; at += hop) {
        double sum = 0;
        for (std::size_t i = at; i < at + window; ++i) sum += double(x[i]) * double(x[i]);
        const double sigma = std::sqrt(sum / static_cast<double>(window));
        std::size_t outside = 0;
        for (std::size_t i = at; i < at + window; ++i) outside += double(std::fabs(x[i])) > sigma ? 1 : 0;
        const double density = static_cast<double>(outside) / static_cast<double>(window) / gaussianShare;
        // The time is set at the centre of each window that turns dense after a non-dense one.
        // Together with the following line, this yields the start of the last unbroken dense run.
        if (density >= kDense && !dense) settled = static_cast<double>(at + window / 2 - from) / sampleRate;
        dense = density >= kDense;
    }
    // If the final window is not dense, the response never settled within the horizon and the
    // horizon itself is returned.
    return dense ? settled : horizonSeconds;
}

}  // namespace nevik::measures
