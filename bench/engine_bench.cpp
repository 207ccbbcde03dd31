// engine_bench.cpp: the engine's four program classes, the denormal check and the factory collection.
//
//   Nevik/StaticReverb                    StaticReverbProgram on noise
//   Nevik/ModulatedReverb                 ModulatedReverbProgram on noise
//   Nevik/HeavyMultitap                   HeavyMultitapProgram on noise
//   Nevik/ShimmerPitch                    ShimmerPitchProgram on noise
//   Nevik/StaticReverb/SilenceAfterBurst  StaticReverbProgram on digital silence, after a
//                                         full-scale burst and a tail long enough to have
//                                         decayed into the denormal range; must cost no more
//                                         than the same program on noise.
//   Nevik/StaticReverb/FirstBlockAfterOpen    the first block after Open (parameter update and
//                                         reset included), each on a fresh engine: Open clears
//                                         the 2 MiB delay memory on the host's main thread, so
//                                         it should cost about what a later block costs, not
//                                         the milliseconds of first touching that memory.
//   Nevik/StaticReverb/FirstBlockAfterResume  the same after Resume(true) on a played engine.
//   Collection/<Category>/<Program name>  every factory program on noise (collection_programs.h)
//   Collection/Default                    the program of slot 0 in a new instance, on noise
//
// The engine is bound to a program state of its own (EngineRig) and runs the
// SSE2 form of its sample loop, the one every x86-64 processor takes.

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "bench_common.h"
#include "bench_programs.h"
#include "collection_programs.h"
#include "base/spin_semaphore.h"
#include "engine/fdn_engine.h"
#include "program/program_record.h"
#include "program/program_state.h"

namespace nevik::bench {
namespace {

// What the engine reads of the instance: one program, current, in slot 0 of a program state.
class EngineRig {
public:
    explicit EngineRig(const ProgramRecord& program) {
        if (programs_.CreateBank()) programs_.bank->currentRecord = program;
        engine_ = std::make_unique<FdnEngine>(programs_, EngineBinding{&sampleRate_, &tempo_, SampleLoopForm::kSse2});
        opened_ = engine_->Open();
        engine_->requests.programIndex = programs_.currentProgram;
    }
    ~EngineRig() {
        if (opened_) engine_->Close();
    }
    EngineRig(const EngineRig&) = delete;
    EngineRig& operator=(const EngineRig&) = delete;

    bool Opened() const { return opened_; }
    EngineFlags Flags() const { return engine_->ReadFlags(); }
    void Process(const float* const* inputs, float* const* outputs) {
        engine_->Process(inputs, outputs, kBlockFrames);
    }
    void Resume() { engine_->Resume(true); }

private:
    float sampleRate_ = static_cast<float>(kSampleRate);
    float tempo_ = 120.0f;
    ProgramState programs_;  // only the current program is ever asked for
    std::unique_ptr<FdnEngine> engine_;
    bool opened_ = false;
};

enum class Input { kNoise, kSilenceAfterBurst };

// What a program class must switch on, and what it must leave off, for the benchmark to time
// the class it is named after.
struct ExpectedFlags {
    std::uint16_t on;
    std::uint16_t off;
};

constexpr ExpectedFlags kStaticFlags = {kFeedbackOn, kModulationActive | kMultitap | kSaturationOn};
constexpr ExpectedFlags kModulatedFlags = {kFeedbackOn | kModulationActive, kMultitap | kSaturationOn};
constexpr ExpectedFlags kMultitapFlags = {kFeedbackOn | kMultitap | kSaturationOn | kFiltersBeforeOutput,
                                          kModulationActive};
// A factory program is timed whatever it switches on.
constexpr ExpectedFlags kAnyFlags = {0, 0};

// The engine flags as a label for the console line, e.g. "feedback multitap saturation".
std::string FlagsLabel(EngineFlags flags) {
    struct Name {
        std::uint16_t bit;
        const char* text;
    };
    constexpr Name kNames[] = {
        {kFeedbackOn, "feedback"},       {kModulationActive, "modulation"},
        {kMultitap, "multitap"},         {kFiltersBeforeOutput, "filters-before-output"},
        {kSaturationOn, "saturation"},   {kFreezeActive, "freeze"},
    };
    std::string label;
    for (const Name& name : kNames) {
        if (!flags.Has(name.bit)) continue;
        if (!label.empty()) label += ' ';
        label += name.text;
    }
    return label;
}

// True when the block holds some finite, non-zero signal: a contender that answers noise with
// silence (or with NaN) is not doing the work the benchmark means to time.
bool CarriesSignal(StereoBuffer& block) {
    double energy = 0.0;
    for (int channel = 0; channel < 2; ++channel) {
        const float* samples = block.Channels()[channel];
        for (std::size_t i = 0; i < block.Frames(); ++i) energy += static_cast<double>(samples[i] * samples[i]);
    }
    return energy > 0.0 && std::isfinite(energy);
}

void RunEngine(benchmark::State& state, const ProgramRecord& program, ExpectedFlags expected, Input kind) {
    EngineRig rig(program);
    if (!rig.Opened()) {
        state.SkipWithError("FdnEngine::Open failed");
        return;
    }
    StereoBuffer noise(static_cast<std::size_t>(kNoiseBlocks) * kBlockFrames);
    noise.FillNoise(0.25f, 12345u);
    StereoBuffer silence(kBlockFrames);
    StereoBuffer output(kBlockFrames);

    // One second of noise untimed: lines full, smoothed gains settled.
    std::size_t block = 0;
    for (; block < kNoiseBlocks; ++block) rig.Process(noise.Block(block), output.Channels());
    if (!CarriesSignal(output)) {
        state.SkipWithError("the engine's output is silent or not finite: nothing to measure");
        return;
    }
    const EngineFlags flags = rig.Flags();
    if ((flags.bits & expected.on) != expected.on || (flags.bits & expected.off) != 0) {
        state.SkipWithError(("the program does not set up the class it stands for: " + FlagsLabel(flags)).c_str());
        return;
    }
    state.SetLabel(FlagsLabel(flags));

    const float* const* const silentBlock = silence.Block(0);
    if (kind == Input::kSilenceAfterBurst) {
        // A quarter second at full scale, then silence until the tail has gone far below the
        // smallest normal float (were nothing to stop it).
        StereoBuffer burst(static_cast<std::size_t>(kNoiseBlocks) * kBlockFrames);
        burst.FillNoise(1.0f, 777u);
        for (std::size_t i = 0; i < kNoiseBlocks / 4; ++i) rig.Process(burst.Block(i), output.Channels());
        const double tailBlocks = std::ceil(TailDecaySeconds(program) * kSampleRate / kBlockFrames);
        for (double i = 0; i < tailBlocks; i += 1.0) rig.Process(silentBlock, output.Channels());
    }

    if (kind == Input::kNoise) {
        for (auto _ : state) {
            rig.Process(noise.Block(block++), output.Channels());
            benchmark::ClobberMemory();
        }
    } else {
        for (auto _ : state) {
            rig.Process(silentBlock, output.Channels());
            benchmark::ClobberMemory();
        }
    }
    PublishPerSample(state);
}

enum class FirstBlock { kAfterOpen, kAfterResume };

// Times only the first block: the engine is made (and for kAfterResume played and resumed)
// outside the measured time, as the host's main thread would.
void RunFirstBlock(benchmark::State& state, ProgramRecord (*makeProgram)(), FirstBlock which) {
#if defined(__GLIBC__)
    // Fresh memory for every engine, as in a host that opens the plug-in: glibc would otherwise
    // recycle the freed 2 MiB, whose pages are already there.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    const ProgramRecord program = makeProgram();
    StereoBuffer noise(kBlockFrames);
    noise.FillNoise(0.25f, 12345u);
    StereoBuffer output(kBlockFrames);
    for (auto _ : state) {
        auto rig = std::make_unique<EngineRig>(program);
        if (!rig->Opened()) {
            state.SkipWithError("FdnEngine::Open failed");
            return;
        }
        if (which == FirstBlock::kAfterResume) {
            for (int block = 0; block < 8; ++block) rig->Process(noise.Block(0), output.Channels());
            rig->Resume();
        }
        const auto start = std::chrono::steady_clock::now();
        rig->Process(noise.Block(0), output.Channels());
        benchmark::ClobberMemory();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    PublishPerSample(state);
}

}  // namespace

void RegisterEngineBenchmarks() {
    RegisterBlockBenchmark(kStaticReverbName, RunEngine, StaticReverbProgram(), kStaticFlags, Input::kNoise);
    RegisterBlockBenchmark(kModulatedReverbName, RunEngine, ModulatedReverbProgram(), kModulatedFlags, Input::kNoise);
    RegisterBlockBenchmark(kHeavyMultitapName, RunEngine, HeavyMultitapProgram(), kMultitapFlags, Input::kNoise);
    RegisterBlockBenchmark(kShimmerPitchName, RunEngine, ShimmerPitchProgram(), kModulatedFlags, Input::kNoise);
    RegisterBlockBenchmark(kSilenceAfterBurstName, RunEngine, StaticReverbProgram(), kStaticFlags,
                           Input::kSilenceAfterBurst);
    benchmark::RegisterBenchmark("Nevik/StaticReverb/FirstBlockAfterOpen", RunFirstBlock, &StaticReverbProgram,
                                 FirstBlock::kAfterOpen)
        ->Unit(benchmark::kMicrosecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark("Nevik/StaticReverb/FirstBlockAfterResume", RunFirstBlock, &StaticReverbProgram,
                                 FirstBlock::kAfterResume)
        ->Unit(benchmark::kMicrosecond)
        ->UseManualTime();
}

void RegisterCollectionBenchmarks() {
    NamedProgram defaultProgram;
    if (DefaultProgram(defaultProgram))
        RegisterBlockBenchmark(defaultProgram.name.c_str(), RunEngine, defaultProgram.record, kAnyFlags, Input::kNoise);
    for (const NamedProgram& program : CollectionPrograms())
        RegisterBlockBenchmark(program.name.c_str(), RunEngine, program.record, kAnyFlags, Input::kNoise);
}

}  // namespace nevik::bench
