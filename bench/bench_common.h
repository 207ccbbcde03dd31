// bench_common.h: what every benchmark of this folder reports, and the registration hooks.
//
// The audio benchmarks time one kBlockFrames-frame stereo block per iteration and publish the
// counter kPerSampleCounter: CPU seconds per stereo sample (shown as e.g. "36.1ns"). The editor
// benchmarks time one drawn frame per iteration and publish kPerFrameCounter: CPU seconds per
// frame. The summary tables of bench_main.cpp read those counters; their rows are named by the
// constants below.

#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "bench_signal.h"

namespace nevik::bench {

constexpr const char* kPerSampleCounter = "per_sample";

constexpr const char* kZitaRev1Name = "Peer/ZitaRev1";
constexpr const char* kFreeverbName = "Peer/Freeverb";
constexpr const char* kStaticReverbName = "Nevik/StaticReverb";
constexpr const char* kModulatedReverbName = "Nevik/ModulatedReverb";
constexpr const char* kHeavyMultitapName = "Nevik/HeavyMultitap";
constexpr const char* kShimmerPitchName = "Nevik/ShimmerPitch";
constexpr const char* kSaturatingBoxName = "Nevik/SaturatingBox";
constexpr const char* kSilenceAfterBurstName = "Nevik/StaticReverb/SilenceAfterBurst";

constexpr const char* kPerFrameCounter = "per_frame";

// One frame of each editor page, and the peer every page is held to.
constexpr const char* kSummaryPageName = "Editor/Summary";
constexpr const char* kEditorPageName = "Editor/Editor";
constexpr const char* kLibraryPageName = "Editor/Library";
constexpr const char* kCalculatorPageName = "Editor/Calculator";
constexpr const char* kInformationPageName = "Editor/Information";
constexpr const char* kSettingsPageName = "Editor/Settings";
constexpr const char* kImGuiDemoName = "Peer/ImGuiDemoWindow";
// Each edit tab and sub-page of the Editor page (editor_bench.cpp), timed at its heaviest frame:
// the one in which the impulse preview captures the engine and simulates its first 8192 samples.
constexpr const char* kEditorTabNames[] = {
    "Editor/Tab/ALGO-Config",     "Editor/Tab/ALGO-Delays",    "Editor/Tab/MATR",
    "Editor/Tab/FILT-Linear",     "Editor/Tab/FILT-Nonlinear", "Editor/Tab/MOD-LFO1",
    "Editor/Tab/MOD-LFO2",        "Editor/Tab/MOD-ENV-General", "Editor/Tab/MOD-ENV-Decay",
    "Editor/Tab/MOD-ENV-Output",  "Editor/Tab/IO-Inputs",      "Editor/Tab/IO-Outputs",
};
// The impulse preview's three frames (impulse_preview.h), without drawing: the preview's own
// share of a frame of the Editor page.
constexpr const char* kPreviewPhaseNames[] = {
    "Editor/Preview/CaptureAndSimulate",  // phase 0: capture, samples 0 .. 8191
    "Editor/Preview/Simulate",            // phase 1: samples 8192 .. 16383
    "Editor/Preview/Analyse",             // phase 2: 256 bins and their colours
};

// The frame both sides draw: the editor's size at display scale 1 (32 x 16 units of 20 pixels).
constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 320;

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

// Registers `function(state, args...)` as a frame benchmark: the CPU time of the whole process
// (so that whatever thread the OpenGL driver rasterizes on is counted), microseconds.
template <class Function, class... Args>
void RegisterFrameBenchmark(const char* name, Function function, Args... args) {
    benchmark::RegisterBenchmark(name, function, args...)
        ->Unit(benchmark::kMicrosecond)
        ->MeasureProcessCPUTime()
        ->ComputeStatistics(kMinimumStatistic, MinimumOf);
}

// Frames drawn untimed before the timed ones: the draw lists' buffers grown to the frame, Mesa's
// shaders for every state of the frame compiled.
constexpr int kSettleFrames = 16;

// The body of a frame benchmark: `drawFrame()` (false: no context to draw with) kSettleFrames
// times untimed, then once per iteration; publishes kPerFrameCounter.
template <class DrawFrame>
void TimeFrames(benchmark::State& state, DrawFrame drawFrame) {
    for (int i = 0; i < kSettleFrames; ++i) drawFrame();
    for (auto _ : state) {
        if (!drawFrame()) {
            state.SkipWithError("the OpenGL context could not be made current");
            break;
        }
    }
    state.counters[kPerFrameCounter] =
        benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Makes Mesa's software rasterizer (llvmpipe) draw on the thread that calls OpenGL, so that a
// frame's cost is one thread's CPU time whatever the number of cores. Call before the first
// OpenGL context is made; an LP_NUM_THREADS already in the environment is kept.
inline void RasterizeOnCallingThread() { setenv("LP_NUM_THREADS", "0", 0); }

void RegisterPeerBenchmarks();
void RegisterEngineBenchmarks();   // only in builds with the engine (NEVIK_BENCH_WITH_ENGINE)
void RegisterCollectionBenchmarks();   // the same; the factory programs read from this build's files
// Only in builds with the editor (NEVIK_BENCH_WITH_EDITOR). The Release hooks free what the
// benchmarks kept from run to run (contexts, the editor, ImGui); call after the last run.
void RegisterEditorBenchmarks();
void ReleaseEditorBenchmarks();
void RegisterImGuiBenchmarks();
void ReleaseImGuiBenchmarks();

}  // namespace nevik::bench
