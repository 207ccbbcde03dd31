// bench_common.h: what every benchmark of this folder reports, and the registration hooks.
//
// Each benchmark times one kBlockFrames-frame stereo block per iteration and publishes the
// counter kPerSampleCounter: CPU seconds per stereo sample (shown as e.g. "36.1ns"). The
// summary table of bench_main.cpp reads that counter; its rows are named by the constants below.

#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench_signal.h"

namespace nevik::bench {

constexpr const char* kPerSampleCounter = "per_sample";

constexpr const char* kZitaRev1Name = "Peer/ZitaRev1";
constexpr const char* kFreeverbName = "Peer/Freeverb";
constexpr const char* kStaticReverbName = "Nevik/StaticReverb";
constexpr const char* kModulatedReverbName = "Nevik/ModulatedReverb";
constexpr const char* kHeavyMultitapName = "Nevik/HeavyMultitap";
constexpr const char* kSilenceAfterBurstName = "Nevik/StaticReverb/SilenceAfterBurst";

// The fastest repetition: on a shared machine, disturbances only ever add time, so the minimum
// over repetitions is the steadiest estimate of what the code itself costs.
inline double MinimumOf(const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}
constexpr const char* kMinimumStatistic = "min";

// Registers `function(state, args...)` under `name` with the settings every benchmark shares.
template <class Function, class... Args>
void RegisterBlockBenchmark(const char* name, Function function, Args... args) {
    benchmark::RegisterBenchmark(name, function, args...)
        ->Unit(benchmark::kMicrosecond)
        ->ComputeStatistics(kMinimumStatistic, MinimumOf);
}

// Call after the timed loop.
inline void PublishPerSample(benchmark::State& state) {
    state.counters[kPerSampleCounter] = benchmark::Counter(
        static_cast<double>(kBlockFrames),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void RegisterPeerBenchmarks();
void RegisterEngineBenchmarks();   // only in builds with the engine (NEVIK_BENCH_WITH_ENGINE)

}  // namespace nevik::bench
