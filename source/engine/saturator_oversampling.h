// saturator_oversampling.h: the saturator's curve runs at four times the host's rate, so that the
// harmonics it makes above half the host's rate are filtered away instead of folding back into
// the band as tones that do not follow the pitch of what is played.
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
// Per sample and line (stage_steps.h runs it, the reference loop mirrors it):
//
//   x --up 1--> 2 samples at 2x --up 2--> 4 samples at 4x --curve S each--> --down 2--> 2 at 2x
//     --down 1--> y
//
// Each of the four resampling steps is a half-band lowpass in polyphase form: two branches of
// first-order allpass sections in z^2 (an elliptic half-band, Valenzuela and Constantinides), so a
// step costs three operations per section and no multiply is spent on zeros. Upsampling runs both
// branches on the input and interleaves them; downsampling sends the two samples of a pair through
// one branch each and averages. Around a linear curve the four steps together are an allpass: a
// saturator driven below its knee keeps its flat response, and no filter ripple enters the loop.
//
// Chosen by measurement (the aliasing test of the factory programs, saturation_test.cpp: a sine
// at -12 dBFS, wet only, the energy between 30 Hz and 0.9 times its frequency over the output's):
//   - Crunch Box (drive 12, high emphasis) folds the most. At 48 kHz without oversampling it gave
//     -57 / -14 / -16 / -3 dB at 5 / 9 / 13 / 17 kHz; the same program at 96 kHz (what twice the
//     rate would give at 48 kHz) still -35 dB at 13 kHz and -18 dB at 17 kHz: two times is not
//     enough, four times is.
//   - Antiderivative anti-aliasing needs the curve's antiderivative, u^2 / 18 + 4/3 ln(u^2 + 3): a
//     logarithm per sample, which the loop does not compute, and its first order does least near
//     half the rate, where the harmonics of high notes fold.
//   - FIR half-bands of the same stopband need about five times the multiplies and twice the
//     latency.
// Stage 1 (host rate to 2x) passes to 0.2083 of the 2x rate (20 kHz at 48 kHz) and stops from
// 0.2917 (28 kHz) by 65 dB; stage 2 (2x to 4x) passes to 0.104 of the 4x rate and stops from
// 0.396 by 71 dB: what it lets through in between folds, at 2x, above what stage 1 removes.
//
// Only programs that saturate run this: with drive 0 the loop has no saturator stage at all.

#pragma once

namespace nevik {

// ============================================================================================
// [SECTION] Filters and latency
// ============================================================================================

// Allpass coefficients, ascending: the even branch takes [0] and [2], the odd branch [1] and [3]
// (stage 2: [0] and [1]). Designed in double (elliptic half-band, passband edges as above).
inline constexpr float kHalfBandCoefficients[4] = {0.0896533779f, 0.310798557f, 0.577210693f, 0.850600512f};

// The delay the four steps add at low frequencies, in host samples (measured on the design in
// double: 2.7364 at 0.1 % of the rate, 2.771 at 10 %). The line reads are that much shorter while
// the saturator runs (ComputeLineLengths), so a loop keeps its length and a tuned program its
// pitch.
inline constexpr double kSaturatorLatencySamples = 1.7100;

// ============================================================================================
// [SECTION] State
// ============================================================================================
//
// SaturatorOversamplerQuad (fdn_engine.h): every section's last input and output per line, and
// the 2x sample the last step holds from one host sample to the next.

}  // namespace nevik
