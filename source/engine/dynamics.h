// dynamics.h: the input envelope follower and the two dynamics curves ("DECAY", "OUTPUT").
//
// Index
//   [SECTION] Envelope settings (parameter update)
//   [SECTION] Dynamics curves (control block)
//
// The follower tracks the mean square of the input per sample (stage_steps.h, EnvelopeStep)
// with separate attack and release half-lives. Once per control block two curves turn its level
// into factors: F multiplies the half-life of every segment, D the output level. A ratio above 1
// ducks (loud input shortens the decay or lowers the output), below 1 gates (quiet input does),
// exactly 1 is off.
//
//   duck (0 < E < 1):  factor = (K / (sqrt(pe) + K))^E
//   gate (E > 1):      Y = pe^((E - 1)/2),  factor = (K + 1) Y / (K + Y)
//   decay only:        F = factor (1 - support) + support
//
// with pe = envelope + 1e-24 (silence still gives finite factors), E the exponent and K the knee
// derived from ratio and threshold.

#pragma once

namespace nevik {

struct FdnEngine;
struct ProgramRecord;

// ============================================================================================
// [SECTION] Envelope settings (parameter update)
// ============================================================================================

// Attack and release below 0.2 ms are treated as 0.2 ms.
constexpr double kMinEnvelopeSeconds = 0.0002;

// Coefficient of a one-pole follower whose half-life is `halfLifeSeconds`:
// 1 - 2^(-1 / (max(t, 0.2 ms) fs)).
double EnvelopeCoefficient(double halfLifeSeconds, double sampleRateHz);

// [audio-thread, every parameter update] attackCoef and releaseCoef.
void ComputeEnvelopeCoefficients(FdnEngine& engine, const ProgramRecord& record, double sampleRateHz);

// [audio-thread, modulation setup] decayExponent / decayKnee, outputExponent / outputKnee,
// support and envInverterDepth (octaves per unit of rms: log2(|v| + 1), signed as v).
void ComputeDynamicsCurves(FdnEngine& engine, const ProgramRecord& record);

// Exponent E and knee K of one curve from its ratio and threshold (dB(FS)).
//   ratio > 1: E = 1 - 1/r, K = 10^(thr/20);  0 < ratio < 1: E = 1/r, K = 10^(thr/20 (1/r - 1));
//   otherwise E = 0 (off). A ratio of 0 or below (the editor never stores one) is off as well.
struct DynamicsCurve {
    double exponent;
    double knee;
};
DynamicsCurve DesignDynamicsCurve(double ratio, double thresholdDb);

// ============================================================================================
// [SECTION] Dynamics curves (control block)
// ============================================================================================

// The curve's factor at mean-square level `envelopePower` (without support): 1 when off.
double DynamicsFactor(double exponent, double knee, double envelopePower);

// F: the factor on every segment's half-life, from the decay curve and `support`.
double DecayDynamicsFactor(const FdnEngine& engine);

// D: the factor on the output level, from the output curve.
double OutputDynamicsFactor(const FdnEngine& engine);

}  // namespace nevik
