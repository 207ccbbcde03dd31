// segment_filters.h: design of everything that colours or limits the circulating signal.
//
// Index
//   [SECTION] Magnitude functions
//   [SECTION] Mid-band section and its peak search
//   [SECTION] Filter computation (parameter update)
//   [SECTION] Inverter coefficient
//
// Per segment (read point s = end, tap 1, tap 2, tap 3) and line k the loop runs a gain, a
// one-pole lowpass ("Highcut"), a one-pole highpass ("Lowcut") and a second-order mid-band
// section ("Mid Center", "Mid Q", "Mid Stretch"); on the line ends a first-order allpass
// ("Inverter") and a saturator with three emphasis variants. The frequency controls are defined
// through the decay: at a cut frequency the half-life is half the nominal one, and "Mid Stretch"
// multiplies the half-life around "Mid Center".
//
// Everything here is design work in double precision, run at parameter updates. The per-sample
// steps are in stage_steps.h, the control-block targets in modulation.h.
//
// Frequencies written `normalized` are divided by the sample rate (0.5 = Nyquist).

#pragma once

#include <atomic>

namespace nevik {

struct FdnEngine;
struct ProgramRecord;

// ============================================================================================
// [SECTION] Magnitude functions
// ============================================================================================
// Used by the design, the peak search and the response display. Float arguments and results;
// |LP| and |HP| in float with exact square roots (the loop never evaluates them), |MID|^2 in
// double inside, where its terms cancel at low frequencies.

// |LP(f, a)| = a / sqrt(a^2 + 4(1 - a) sin^2(pi f)): magnitude of y += a (x - y).
float LowpassMagnitude(float normalizedFreq, float a);

// |HP(f, h)| = 2(1 - h) sin(pi f) / sqrt(h^2 + 4(1 - h) sin^2(pi f)): magnitude of x - z where
// z += h (x - z).
float HighpassMagnitude(float normalizedFreq, float h);

// |MID(f)|^2 of the mid-band section with coefficients c1, c2, c3 (stage_steps.h runs it):
// (b0 + b1 z^-1 + b2 z^-2) / (1 - a1 z^-1 - a2 z^-2) with b0 = c3 c1 + 1, b1 = c2 - 2 + c1,
// b2 = 1 - c2 - c3 c1, a1 = 2 - c2 - c1, a2 = c2 - 1.
float MidMagnitudeSquared(float normalizedFreq, float c1, float c2, float c3);

// ============================================================================================
// [SECTION] Mid-band section and its peak search
// ============================================================================================

struct MidCoefficients {
    double c1, c2, c3;
};

// The section centred on `centerNormalized` with gain `peakGain` (P) there:
// q = sqrt(P) Q, c1 = 4q(1 - cos)/(2q + sin), c2 = 2 sin/(2q + sin), c3 = (P - 1) sin/(4q(1 - cos))
// with sin, cos of 2 pi f0. P = 1 gives c3 = 0: the section passes the signal unchanged.
MidCoefficients DesignMidSection(double centerNormalized, double q, double peakGain);

// The segment around which the peak search runs: its lowpass a, highpass h and compensated gain.
struct SegmentResponse {
    float lowpassCoef;     // a
    float highpassCoef;    // h
    float gain;            // Gc
};

// How much the mid section lengthens the half-life at `normalizedFreq`:
//   rho(f) = log2(G(f)) / log2(sqrt(|MID(f)|^2) G(f)),  G(f) = |LP(f, a)| |HP(f, h)| Gc.
double MidHalfLifeRatio(double normalizedFreq, const SegmentResponse& segment, const MidCoefficients& mid);

// Normalized frequency of the largest half-life ratio, found by a 24-step bisection in log2
// frequency l between 1/4096 and 1/2 of the sample rate, starting at the centre of the section:
// each step compares the ratio at 2^(1.1 l) and 2^(l / 1.1) and keeps the half toward the larger.
// It settles where the two are equal, within a fraction of an octave of the maximum.
double SearchMidPeak(double centerNormalized, const SegmentResponse& segment, const MidCoefficients& mid);

// Process-wide result of the last peak search, in Hz, shown beside "Mid Center" as "(%.0f Hz)".
// Written by the audio thread of whichever instance updated last (only when "Mid Stretch" > 1),
// read by editors: [any-thread], relaxed.
extern std::atomic<float> midPeakFrequency;

// ============================================================================================
// [SECTION] Filter computation (parameter update)
// ============================================================================================

// [audio-thread, inside the parameter update, after the matrices]
// Writes segmentGain, lowpassParam, the lowpass / highpass / mid coefficients (and clears their
// states where feedback is off or frozen), inverterFreq, drive, saturatorScale, emphasisType and
// the flags feedbackOn, saturationOn and freezeActive. Reads the engine's multitap flag, which
// the length computation of the same update has already set. Returns false (it never asks for
// a ring layout).
bool ComputeSegmentFilters(FdnEngine& engine, const ProgramRecord& record, double sampleRateHz,
                           bool freezeRequested);

// ============================================================================================
// [SECTION] Inverter coefficient
// ============================================================================================

// Coefficient of the first-order allpass whose phase is -90 degrees at `normalizedFreq`:
// tan(pi (min(f, 0.5) - 0.25)) held to [-1, 1]; 1 (the stage passes the signal) when the
// inverter is off (frequency 0).
double InverterCoefficient(double normalizedFreq);

}  // namespace nevik
