// saturator_oversampling.h: the saturator's curve runs at twice the host's rate, so that the
// harmonics it makes between half the host's rate and its whole rate are filtered away instead of
// folding back into the band as tones that do not follow the pitch of what is played.
//
// Index
//   [SECTION] Method, and why
//   [SECTION] Filters and latency
//   [SECTION] State
//
// ============================================================================================
// [SECTION] Method, and why
// ============================================================================================
//
// Per sample and line (OversampledCurve in stage_steps.h; the reference loop mirrors it):
//
//   x --drive--> --up--> two samples at 2x --knee K on each--> --down--> --scale--> y
//
// Drive and scale act outside the resampling, which is linear: only the knee runs twice. Each
// resampling step is a half-band lowpass in polyphase form, two branches of first-order allpass
// sections in z^2 (an elliptic half-band, Valenzuela and Constantinides): three operations per
// section, no multiply spent on the zeros of the upsampled signal. Upsampling runs both branches
// on the input and interleaves them; downsampling sends the two samples of a pair through one
// branch each and averages. Around a linear knee the two steps together are an allpass: a
// saturator driven below its knee keeps its flat response, and no filter ripple enters the loop.
//
// Chosen by measurement: the aliasing test of the factory programs (saturation_test.cpp: a sine at
// -12 dBFS, wet only, the energy between 30 Hz and 0.9 times its frequency over the output's) and
// the benchmark's saturating class against the loop without oversampling (same run):
//   rate  what ran                  Crunch Box at 5 / 9 / 13 / 17 kHz    the others   cost
//   1x    the curve at 48 kHz       -57 / -14 / -16 / -3 dB              -31 dB worst 1
//   2x    this                      -102 / -51 / -21 / -15 dB            -79 dB worst 1.2 to 1.5
//   4x    two such steps each way   -105 / -77 / -46 / -28 dB            -87 dB worst 2.3
// ("the others": Saturated Room, Spring Tank, Archive Spring and Lo-Fi Radio at 48 kHz; cost: the
// program's time per sample over today's.) Four times misses the bounds of Crunch Box at 13 and
// 17 kHz all the same (its seventh and eleventh harmonics fold back from 4x) and costs more than
// the 1.6 times the saturator may cost; twice meets every bound of every other factory program.
// Antiderivative anti-aliasing was ruled out: the curve's antiderivative, u^2 / 18 +
// 4/3 ln(u^2 + 3), needs a logarithm per sample, which the loop does not compute, and its first
// order does least near half the rate, where the harmonics of high notes fold. FIR half-bands of
// the same stopband need about five times the multiplies and twice the latency.
//
// The filters pass to 0.2083 of the 2x rate (20 kHz at 48 kHz) and stop from 0.2917 (28 kHz) by
// 65 dB. Only programs that saturate run them: with drive 0 the loop has no saturator stage.

#pragma once

namespace nevik {

// ============================================================================================
// [SECTION] Filters and latency
// ============================================================================================

// Allpass coefficients, ascending: the even branch takes [0] and [2], the odd branch [1] and [3].
// Designed in double (elliptic half-band of order 9, passband edge as above).
inline constexpr float kHalfBandCoefficients[4] = {0.0896533779f, 0.310798557f, 0.577210693f, 0.850600512f};

// The delay the two steps add at low frequencies, in host samples (measured on the design in
// double: 1.7100 at 0.1 % of the rate, 1.742 at 10 %, 1.848 at 20 %). The line reads are that much
// shorter while the saturator runs (ComputeLineLengths), so a loop keeps its length and a tuned
// program its pitch.
inline constexpr double kSaturatorLatencySamples = 1.7100;

// ============================================================================================
// [SECTION] State
// ============================================================================================
//
// SaturatorOversamplerQuad (fdn_engine.h): every section's last input and output per line.

}  // namespace nevik
