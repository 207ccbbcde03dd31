// stress.cpp: RunStress (see stress.h).
//
// The audio thread keeps the host's pace: block n starts at n × block length after the start,
// sleeping until then (a block that starts late is counted, not skipped). The dispatcher thread
// cycles through chunk request, chunk load and program change. Both use the record directly;
// nothing else touches the instance meanwhile.

#include "stress.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace nevikhost {

namespace {

using Clock = std::chrono::steady_clock;

// A quiet NaN with a payload: no arithmetic produces this bit pattern.
constexpr std::uint32_t kUnwrittenBits = 0x7FC0DEADu;

// Puts the plug-in under concurrent load: an audio loop on the calling thread, a dispatcher thread
// issuing chunk and program calls, and optional busy threads that only burn CPU. Output buffers
// are prefilled with a NaN marker, so blocks whose outputs were left unwritten can be counted.
// RunStress brackets everything with Resume and StartProcess and joins every thread before
// stopping, so no dispatcher call overlaps the stop. All counts go into one StressStats.
float UnwrittenMark() {
    float f;
    // The bits are copied rather than converted, so the float carries exactly kUnwrittenBits.
    std::memcpy(&f, &kUnwrittenBits, sizeof f);
    return f;
}

bool IsMark(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    // Bits are compared because a NaN never compares equal, not even to itself.
    return bits == kUnwrittenBits;
}

void AudioThread(VstInstance& instance, const StressOptions& options, StressStats& stats) {
    AEffect* effect = instance.effect();
    const int frames = instance.settings().blockSize;
    const double rate = instance.settings().sampleRate;
    // At least one buffer per side exists, even for a plug-in without inputs or outputs.
    const auto inputs = static_cast<std::size_t>(std::max(effect->numInputs, 1));
    const auto outputs = static_cast<std::size_t>(std::max(effect->numOutputs, 1));
    std::vector<std::vector<float>> in(inputs, std::vector<float>(static_cast<std::size_t>(frames)));
    std::vector<std::vector<float>> out(outputs, std::vector<float>(static_cast<std::size_t>(frames)));
    std::vector<float*> inPointers, outPointers;
    for (auto& channel : in) inPointers.push_back(channel.data());
    for (auto& channel : out) outPointers.push_back(channel.data());

    const auto blockLength = std::chrono::duration<double>(frames / rate);
    // Truncated to whole blocks: 10 s at 48000 Hz in blocks of 512 gives 937 blocks.
    const std::uint64_t blockCount = static_cast<std::uint64_t>(options.seconds * rate / frames);
    const Clock::time_point start = Clock::now();
    std::uint32_t noise = 22222u;
    for (std::uint64_t n = 0; n < blockCount; ++n) {
        const auto deadline = start + std::chrono::duration_cast<Clock::duration>(blockLength * static_cast<double>(n));
        // Late means starting more than one block length after the deadline; sleep_until then
        // returns at once, so the schedule catches up rather than shifting.
        if (Clock::now() > deadline + std::chrono::duration_cast<Clock::duration>(blockLength))
            ++stats.lateBlocks;
        std::this_thread::sleep_until(deadline);
        for (auto& channel : in) {
            for (float& sample : channel) {
                // A linear congruential step; read as signed and scaled by 0.25 / 2^31, the state
                // gives noise in -0.25..0.25.
                noise = noise * 1664525u + 1013904223u;
                sample = static_cast<float>(static_cast<std::int32_t>(noise)) * (0.25f / 2147483648.0f);
            }
        }
        for (auto& channel : out) std::fill(channel.begin(), channel.end(), UnwrittenMark());
        // Only the Process call is timed, not the noise or the marker fill.
        const Clock::time_point before = Clock::now();
        instance.Process(inPointers.data(), outPointers.data(), frames);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - before).count();
        if (ms > stats.longestBlockMs) stats.longestBlockMs = ms;
        ++stats.blocks;
        bool unwritten = false;
        // Only the plug-in's declared outputs are checked, not the spare buffer made when it has
        // none.
        for (std::size_t c = 0; c < static_cast<std::size_t>(effect->numOutputs); ++c)
            for (float sample : out[c]) unwritten = unwritten || IsMark(sample);
        if (unwritten) ++stats.unwrittenBlocks;
    }
}

void DispatcherThread(AEffect* effect, const StressOptions& options, const std::atomic<bool>& running,
                      StressStats& stats) {
    const auto interval = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double, std::micro>(options.requestIntervalUs));
    std::vector<std::uint8_t> lastChunk;
    Clock::time_point next = Clock::now();
    for (std::uint64_t step = 0; running.load(std::memory_order_relaxed); ++step) {
        // Each deadline advances from the previous one, so a slow call shortens the next wait
        // instead of delaying the schedule.
        next += interval;
        std::this_thread::sleep_until(next);
        switch (step % 3) {
        case 0: {
            void* data = nullptr;
            // The returned bytes are copied into lastChunk, which the next step passes back
            // through effSetChunk; an empty answer keeps the previous copy.
            const VstIntPtr size = effect->dispatcher(effect, effGetChunk, 0, 0, &data, 0.0f);
            ++stats.chunkRequests;
            if (size <= 0 || !data) {
                ++stats.emptyChunks;
            } else {
                const auto* bytes = static_cast<const std::uint8_t*>(data);
                lastChunk.assign(bytes, bytes + size);
            }
            break;
        }
        case 1:
            // No load is sent until some request has returned a chunk.
            if (lastChunk.empty()) break;
            effect->dispatcher(effect, effSetChunk, 0, static_cast<VstIntPtr>(lastChunk.size()), lastChunk.data(),
                               0.0f);
            ++stats.chunkLoads;
            break;
        default:
            if (effect->numPrograms > 0) {
                // Program changes fall on steps 2, 5, 8 and so on, selecting programs 0, 1, 2 in
                // turn and wrapping at numPrograms.
                effect->dispatcher(effect, effSetProgram, 0, static_cast<VstIntPtr>((step / 3) % effect->numPrograms),
                                   nullptr, 0.0f);
                ++stats.programChanges;
            }
            break;
        }
    }
}

}  // namespace

void RunStress(VstInstance& instance, const StressOptions& options, StressStats& stats) {
    instance.Resume(true);
    instance.StartProcess(true);
    std::atomic<bool> running{true};
    std::vector<std::thread> load;
    for (int i = 0; i < options.loadThreads; ++i) {
        load.emplace_back([&running] {
            // volatile keeps the increment from being optimised away, so each thread stays busy
            // until running turns false.
            volatile std::uint64_t spin = 0;
            while (running.load(std::memory_order_relaxed)) spin = spin + 1;
        });
    }
    std::thread dispatcher(DispatcherThread, instance.effect(), std::cref(options), std::cref(running), std::ref(stats));
    AudioThread(instance, options, stats);
    // The dispatcher sees the flag only after finishing its current sleep and step.
    running = false;
    dispatcher.join();
    for (std::thread& thread : load) thread.join();
    // Stop and suspend follow only once every thread has been joined.
    instance.StartProcess(false);
    instance.Resume(false);
}

}  // namespace nevikhost
