// response_measures.h: what a rendered response measures, one definition of each figure for the
// preview gallery (nevikhost render --all-factory) and the factory collection tests, so that the
// page shows the figures the tests hold. Plain arithmetic in double on float renders: nothing here
// runs a plug-in, touches a file or knows the engine. (Library nevik_measures, tools/measures; it
// sits with the tools because the plug-in never links it.)
//
// Index of this file
//   [SECTION] Filters        Biquad (RBJ second-order sections), AddBandEnergy (fourth-order band)
//   [SECTION] Signals        WhiteNoise, PinkNoise at a given RMS
//   [SECTION] Decay          DecayCurve (Schroeder), FitDecay (line from -5 to -25 dB), MidBandT60,
//                            AnalyseDecay (octave bands, the curves a plot draws)
//   [SECTION] Spectra        Fft, PowerSpectrum (zero padded), PeakNear (interpolated peak), Cents,
//                            WindowedPowerSpectrum (Blackman-Harris), AliasedEnergyDb, HarmonicDb
//   [SECTION] Tail measures  LateTailRingDb (modes standing out of the late tail), EchoDensityTime
//
// Glossary
//   EDC         energy decay curve: Schroeder's backward integral of the squared response,
//               relative to its value at the start of the analysis
//   T60         the time the EDC takes to fall by 60 dB, from a straight line fitted to it between
//               -5 and -25 dB (T20 extended to 60 dB)
//   mid band    500 Hz to 1 kHz, the band a single-figure T60 ("T60 1.2 to 1.6 s") refers to
//   NED         normalised echo density (Abel and Huang): the share of a 20 ms window's samples
//               lying beyond the window's standard deviation, over the share a Gaussian has
//               (erfc(1/sqrt 2) = 0.3173); 1 for noise, small for isolated echoes
//   aliased     of a sine through a memoryless nonlinearity, what lies below its frequency: a
//   energy      curve puts harmonics only at whole multiples of the sine, so whatever comes out
//               between 30 Hz and 0.9 times its frequency folded back from above half the rate
//   ring        how far the late tail's spectrum, smoothed over a twelfth of an octave, stands over
//               the same spectrum smoothed over an octave; decaying Gaussian noise gives 2.5 to 4 dB

#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace nevik::measures {

// =====================================================================================
// [SECTION] Filters
// =====================================================================================

// An RBJ second-order low or high pass (Q = 1/sqrt 2), coefficients and state in double.
struct Biquad {
    enum Kind { kLowpass, kHighpass };
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;

    static Biquad Make(Kind kind, double cornerHz, double sampleRate);
    double Step(double x) {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// Adds the per-sample energy of `channel` from frame `from` on, through two high passes at `lowHz`
// and two low passes at `highHz` (fourth-order band edges), to energy[i - from]; `energy` holds
// at least channel.size() - from values. The filters start at `from`, so that what comes before
// (a dry impulse) cannot ring out of them.
void AddBandEnergy(const std::vector<float>& channel, std::size_t from, double lowHz, double highHz, double sampleRate,
                   std::vector<double>& energy);

// =====================================================================================
// [SECTION] Signals
// =====================================================================================

// A linear congruential generator: uniform values in [-1, 1) from the top 24 bits, the same on
// every platform for a given seed.
struct WhiteNoise {
    std::uint32_t state;
    explicit WhiteNoise(std::uint32_t seed) : state(seed) {}
    double Next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) * (2.0 / 16777216.0) - 1.0;
    }
};

// Pink noise (WhiteNoise through Paul Kellet's economy filter, -3 dB per octave from about 10 Hz
// to 20 kHz at 48 kHz) scaled to the RMS `rms` (0.1 is -20 dBFS); two seeds give two
// independent channels.
std::vector<float> PinkNoise(std::size_t frames, double rms, std::uint32_t seed);

// =====================================================================================
// [SECTION] Decay
// =====================================================================================

// 10 log10 of an energy ratio; -200 dB for anything at or below 1e-20.
double EnergyDb(double ratio);

// Backward-integrated energy (Schroeder) of the per-sample energies `energy`, normalised to 1 at
// the start; all zero when the energy is.
std::vector<double> DecayCurve(const std::vector<double>& energy);

// A straight line fitted by least squares to the EDC values (dB against time) between -5 and
// -25 dB.
struct DecayFit {
    std::size_t points = 0;         // EDC values in the fit; a line needs ten
    double slopeDbPerSecond = 0;
    double straightness = 0;        // r squared: how much of the curve's fall the line explains
    std::size_t endFrame = 0;       // the first value below -25 dB; 0 when the curve never gets there
    bool Fitted() const { return points >= 10; }
    double T60Seconds() const { return Fitted() && slopeDbPerSecond < 0 ? -60.0 / slopeDbPerSecond : 0.0; }
};
DecayFit FitDecay(const std::vector<double>& decayCurve, double sampleRate);

// A fit that explains less of the curve than this (r squared) is no straight line: the steps of a
// few echoes, a gate.
constexpr double kStraightDecay = 0.95;

// The mid-band decay of a stereo impulse response (both channels' energies added, the band
// filtered from frame `from` on), and its T60: 0 when no line can be fitted or it does not fall.
DecayFit MidBandDecay(const std::vector<float>& l, const std::vector<float>& r, double sampleRate, std::size_t from = 0);
double MidBandT60(const std::vector<float>& l, const std::vector<float>& r, double sampleRate, std::size_t from = 0);

constexpr double kOctaveCentresHz[] = {125, 250, 500, 1000, 2000, 4000, 8000};
constexpr std::size_t kOctaveBands = std::size(kOctaveCentresHz);

struct BandDecay {
    double centreHz = 0;             // 0: the whole band, no filter
    bool measured = false;           // false: no band at this rate, silent, or no fit possible
    double t60Seconds = 0;
    bool truncated = false;          // the -25 dB point lies in the second half of the analysed
                                     // response: the curve falls too fast near the end, so the
                                     // T60 is a lower bound
    std::vector<float> edcDb;        // the curve, one value per `edcStepSeconds`, >= -200 dB
};

struct DecayAnalysis {
    double edcStepSeconds = 0.0;     // time between two EDC values
    double startSeconds = 0.0;       // where the analysis starts in the response
    bool silentTail = false;         // from the start on the response lies 90 dB or more below its
                                     // whole energy (a dry path alone): nothing measured, no curves
    BandDecay broadband;             // the whole band, no filter
    std::vector<BandDecay> bands;    // kOctaveCentresHz, those whose upper edge lies below 0.45 times the rate
};

// The decay of an impulse response whose input impulse is at frame 0, from frame `from` on (so
// that a program's dry impulse does not count as its decay); the channels' energies add.
// `edcPoints` is about the number of EDC values kept per curve. A band's T60 is measured only when
// its fit is a straight line (r squared 0.95 or more: not the steps of a few echoes or a gate) and
// clearly longer than the octave filter's own ring (eight periods of the centre).
DecayAnalysis AnalyseDecay(const std::vector<std::vector<float>>& channels, double sampleRate, std::size_t from,
                           std::size_t edcPoints);

// =====================================================================================
// [SECTION] Spectra
// =====================================================================================

// In-place radix-2 FFT; the size is a power of two.
void Fft(std::vector<std::complex<double>>& data);

// Power spectrum (bins 0 .. size/2) of x[from, to), zero padded to `size` (a power of two).
std::vector<double> PowerSpectrum(const std::vector<float>& x, std::size_t from, std::size_t to, std::size_t size);

// The interval from `reference` to `frequency`.
inline double Cents(double frequency, double reference) { return 1200.0 * std::log2(frequency / reference); }

struct Peak {
    double frequency = 0;  // Hz, interpolated
    double levelDb = -300;
};

// The largest bin of `power` (a PowerSpectrum at `sampleRate`) within `cents` of `near`, its
// frequency refined by a parabola through the log powers of it and its neighbours.
Peak PeakNear(const std::vector<double>& power, double sampleRate, double near, double cents);

// Power spectrum (bins 0 .. size/2) of x[from, to) under a four-term Blackman-Harris window (side
// lobes 92 dB down), zero padded to `size`: a steady tone leaks nowhere beyond a few bins.
std::vector<double> WindowedPowerSpectrum(const std::vector<float>& x, std::size_t from, std::size_t to, std::size_t size);

// Aliased energy of a stereo render of a sine of `sineHz` (both channels' spectra added), over
// [from, to): the energy between 30 Hz and 0.9 sineHz over the whole output's energy, in dB.
double AliasedEnergyDb(const std::vector<float>& l, const std::vector<float>& r, double sampleRate, double sineHz,
                       std::size_t from, std::size_t to);

// Level of harmonic `n` of a sine of `sineHz` over the fundamental in a stereo render (both
// channels' spectra added) over [from, to), in dB: the energy within 20 Hz of each.
double HarmonicDb(const std::vector<float>& l, const std::vector<float>& r, double sampleRate, double sineHz, int n,
                  std::size_t from, std::size_t to);

// =====================================================================================
// [SECTION] Tail measures
// =====================================================================================

// How far single modes stand out of the late tail of a stereo impulse response, in dB: the tail
// runs from frame `from` (or later, where its decay curve has fallen by 10 dB) to where it has
// fallen by 50 dB; its power spectrum (both channels), smoothed over a twelfth of an octave, is
// compared between 100 Hz and 5 kHz with the same spectrum smoothed over an octave, so that a
// tail whose highs die first does not count as ringing: the largest ratio. Decaying Gaussian
// noise gives 2.5 to 4 dB; kNoTailDb when nothing follows `from`.
constexpr double kNoTailDb = -3000.0;
double LateTailRingDb(const std::vector<float>& l, const std::vector<float>& r, double sampleRate, std::size_t from);

// The time (seconds after frame `from`) from which the NED of one channel stays at or above 0.85
// until `horizonSeconds` after `from`: 20 ms windows every 5 ms, a window's time its centre (0.85
// leaves room for the chance dips of decaying Gaussian noise in windows this short).
// `horizonSeconds` when it never settles, silence and a dry impulse alone included.
double EchoDensityTime(const std::vector<float>& x, double sampleRate, std::size_t from, double horizonSeconds);

}  // namespace nevik::measures
