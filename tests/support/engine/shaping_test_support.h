// shaping_test_support.h: small fixtures for the tests of the shaping stages.
//
//   NeutralRecord()         a program whose stages all pass the signal (no cut filters, no
//                           inverter, no drive, no modulation, mid stretch 1) and that decays
//   MakeDesignEngine()      an FdnEngine that is never opened, for design and per-sample steps
//   MeasureSine(...)        amplitude and phase of a sine run through a per-sample step
// Tests through Process use NetworkHarness (network_harness.h).

#pragma once

#include <xmmintrin.h>

#include <cmath>
#include <memory>

#include "engine/fdn_engine.h"
#include "support/engine/network_harness.h"
#include "program/program_record.h"

namespace nevik::testing {

constexpr double kTestPi = 3.14159265358979323846;

// The network tests' program (every stage transparent, wet only) made to decay: half-life one
// time base of 1 s, lines of 0.1 s, mid band centred on 1 kHz, envelope times of 10 and 100 ms.
inline ProgramRecord NeutralRecord() {
    ProgramRecord record = networktest::TestProgram();
    record.timeBase = 1.0f;
    for (float& length : record.delayLength) length = 0.1f;
    record.halfLife = 1.0f;
    record.midCenter = 1000.0f;
    record.attack = 0.01f;
    record.release = 0.1f;
    record.decayThreshold = -20.0f;
    record.outputThreshold = -20.0f;
    record.outputGain = 1.0f;
    return record;
}

inline std::unique_ptr<FdnEngine> MakeDesignEngine() { return std::make_unique<FdnEngine>(EngineBinding{}); }

inline __m128 Lanes(float a, float b, float c, float d) { return _mm_setr_ps(a, b, c, d); }

inline float Lane(__m128 x, int k) {
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, x);
    return lanes[k];
}

// Amplitude and phase (radians, relative to sin) of lane k's steady-state response.
struct SineResponse {
    double amplitude[4];
    double phase[4];
};

// Runs sin(2 pi f_k n / fs) in lane k through `step` for `settleSamples`, then measures over
// `measureSamples` (choose a whole number of periods of every frequency).
template <class Step>
SineResponse MeasureSine(Step&& step, const double (&frequencyHz)[4],
                                double sampleRateHz, int settleSamples, int measureSamples) {
    double s[4] = {}, c[4] = {};
    for (int n = 0; n < settleSamples + measureSamples; ++n) {
        float in[4];
        for (int k = 0; k < 4; ++k) {
            in[k] = static_cast<float>(std::sin(2.0 * kTestPi * frequencyHz[k] * n / sampleRateHz));
        }
        const __m128 out = step(Lanes(in[0], in[1], in[2], in[3]));
        if (n < settleSamples) continue;
        for (int k = 0; k < 4; ++k) {
            const double w = 2.0 * kTestPi * frequencyHz[k] * n / sampleRateHz;
            s[k] += static_cast<double>(Lane(out, k)) * std::sin(w);
            c[k] += static_cast<double>(Lane(out, k)) * std::cos(w);
        }
    }
    SineResponse response;
    for (int k = 0; k < 4; ++k) {
        const double a = 2.0 * s[k] / measureSamples;
        const double b = 2.0 * c[k] / measureSamples;
        response.amplitude[k] = std::sqrt(a * a + b * b);
        response.phase[k] = std::atan2(b, a);
    }
    return response;
}

}  // namespace nevik::testing
