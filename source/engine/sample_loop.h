// sample_loop.h: the sample pipeline of the engine, in two instruction-set forms.
//
// Both forms run the same twelve steps (sample_loop_body.h) on four lanes at once and give
// bit-identical results; they differ only in how the read positions of the interpolated
// (modulated) line ends, the float to integer conversion and the lane broadcasts are computed:
//   SSE2 form (sample_loop_sse2.cpp): packed integer arithmetic, packed conversions, pshufd.
//   SSE form  (sample_loop_sse.cpp):  integer lanes one by one, scalar SSE conversions, shufps.
// Process picks one from EngineBinding::loopForm.
//
// [audio-thread] Called by Process inside the control-block loop, with the floating-point
// environment set (flush-to-zero, rounding toward negative infinity, so every float to integer
// conversion is a floor). No lock, no allocation.

#pragma once

#include <cstdint>

#include "engine/fdn_engine.h"

namespace nevik {

// One stretch of samples inside a control block. Indices count from the start of the process
// call: the anti-denormal table is indexed by that position modulo 32.
struct SampleSpan {
    const float* inputL;
    const float* inputR;
    float* outputL;
    float* outputR;
    std::uint32_t first;   // index of the first sample within the call
    std::uint32_t count;   // samples to process
};

void RunSamplesSse2(FdnEngine& engine, const SampleSpan& span);
void RunSamplesSse(FdnEngine& engine, const SampleSpan& span);

// Added to both input channels, indexed by the sample's index within the process call modulo 32:
// keeps the circulating signal away from subnormal values.
inline constexpr float kAntiDenormalTable[kAntiDenormalTableSize] = {
    2e-12f,   9.5e-12f,  -6.8e-12f, 1.7e-12f,  -9.5e-12f, -1e-12f,   9.5e-12f, -7.8e-12f,
    2e-13f,   -3.4e-12f, 9.8e-12f,  -5.7e-12f, 2.5e-12f,  -8.9e-12f, 6e-13f,   -5e-13f,
    -9.6e-12f, 1.8e-12f, 7.5e-12f,  -8.6e-12f, -7.2e-12f, 6.8e-12f,  9.7e-12f, -2.7e-12f,
    -6.7e-12f, -8.9e-12f, -5e-13f,  6.9e-12f,  8e-13f,    4e-12f,    9.4e-12f, -4.2e-12f,
};

// Loop constants.
inline constexpr float kSmoothingPerSample = 0.0031f;   // x += (target - x) * 0.0031 at 48 kHz
inline constexpr double kSmoothingRateHz = 48000.0;     // the rate kSmoothingPerSample is for
inline constexpr float kAllpassLeak = 0.99975f;         // allpass states decay toward 0
inline constexpr float kLineClamp = 16.0f;              // line outputs held to +-16
inline constexpr float kOutputClamp = 4.0f;             // outputs held to +-4
inline constexpr float kInputLimit = 1000.0f;           // +60 dBFS: beyond it (or NaN) an input counts as 0

}  // namespace nevik
