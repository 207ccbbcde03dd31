// grain_splice.cpp: pitch-synchronous splices of the ramp-swept lines.
//
// Index
//   [SECTION] Helpers
//   [SECTION] Design
//   [SECTION] Control-block splice

#include "engine/grain_splice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <tuple>
#include <type_traits>

#include "program/program_record.h"

namespace nevik {

// ============================================================================================
// [SECTION] Helpers
// ============================================================================================

namespace {

constexpr double kCorrelationRate = 48000.0;   // correlation points per second at most
constexpr double kCoarseStepSeconds = 0.00008; // offsets tried first: one every 80 us (4 samples at 48 kHz)
constexpr double kRampJump = 1.0;              // a ramp's value moves by 2 at its jump, by far less per block
constexpr double kSilentEnergy = 1e-18;        // per point: below it a window counts as silent
// Reads faster than real time by more than this (a quarter: four semitones up) fold audibly; a
// slow ramp (a doubler's few cents) keeps its full band.
constexpr float kFoldingReadStep = 0.25f;
// Slots of the candidate windows turned into doubles once per choice where every slot is a point
// (48 kHz and below: a span of at most 480 slots and windows of at most 960).
constexpr std::uint32_t kWidenedSlots = kSpliceMaxPoints + 512;

bool IsRamp(std::int32_t shape) { return shape == kShapeRampUp || shape == kShapeRampDown; }

// The LFO's effective period: LFO2 with a negative period runs on LFO1's.
double EffectivePeriod(const ProgramRecord& record, int j) {
    const double period = static_cast<double>(record.lfo[j].period);
    return period < 0.0 ? static_cast<double>(record.lfo[0].period) : period;
}

// The ring slot `delaySamples` behind line k's write position.
std::uint32_t SlotBehind(const FdnEngine& engine, int k, double delaySamples) {
    const auto behind = static_cast<std::uint32_t>(std::lround(std::max(delaySamples, 0.0)));
    return (engine.writePos.u[k] - behind) & engine.ringMask.u[0];
}

// Output level of line k in this block (the LFO part of the output modulation), never below 0.
double LineLevel(const FdnEngine& engine, const float lfo1[kLanes], const float lfo2[kLanes], int k) {
    const double level = 1.0 + static_cast<double>(lfo1[k]) * static_cast<double>(engine.lfoOutputDepth[0]) +
                         static_cast<double>(lfo2[k]) * static_cast<double>(engine.lfoOutputDepth[1]);
    return std::max(level, 0.0);
}

// How much of line j's output reaches the channels line k's reaches: the dot product of their
// output vectors (negative where one is heard inverted against the other, 0 where they share no
// channel).
double SharedOutput(const FdnEngine& engine, int k, int j) {
    return static_cast<double>(engine.outputVectorL.f[k]) * static_cast<double>(engine.outputVectorL.f[j]) +
           static_cast<double>(engine.outputVectorR.f[k]) * static_cast<double>(engine.outputVectorR.f[j]);
}

// Correlation sums of one candidate window: sum of reference[i] x[i] and of x[i]^2 over the
// window's points, x[i] the ring slot first + i * stride.
struct WindowSums {
    double product = 0.0;
    double energy = 0.0;
};

// Four partial sums per figure, point i going to sum i % 4, held as two pairs so that the
// additions do not wait on each other and go two at a time. The order of the additions is the
// same whichever way the points are read, so a choice never depends on where in the ring the
// lines lie. (GCC vector types: packed SSE2 on x86-64, plain doubles where SSE2 is not assumed.)
// N windows are summed side by side, read(w, i) point i of window w: each window's sums take
// the same additions in the same order as it would alone, and the windows' chains of additions
// overlap instead of waiting on each other.
using DoublePair = double __attribute__((vector_size(16)));

template <std::size_t N, typename Read>
std::array<WindowSums, N> SumWindows(const double* reference, std::size_t points, Read read) {
    DoublePair product01[N], product23[N], energy01[N], energy23[N];
    for (std::size_t w = 0; w < N; ++w) product01[w] = product23[w] = energy01[w] = energy23[w] = DoublePair{0.0, 0.0};
    std::size_t i = 0;
    for (; i + 4 <= points; i += 4) {
        const DoublePair r01 = {reference[i], reference[i + 1]};
        const DoublePair r23 = {reference[i + 2], reference[i + 3]};
        for (std::size_t w = 0; w < N; ++w) {
            const DoublePair x01 = {static_cast<double>(read(w, i)), static_cast<double>(read(w, i + 1))};
            const DoublePair x23 = {static_cast<double>(read(w, i + 2)), static_cast<double>(read(w, i + 3))};
            product01[w] += r01 * x01;
            product23[w] += r23 * x23;
            energy01[w] += x01 * x01;
            energy23[w] += x23 * x23;
        }
    }
    std::array<WindowSums, N> sums;
    for (std::size_t w = 0; w < N; ++w) {
        double product[4] = {product01[w][0], product01[w][1], product23[w][0], product23[w][1]};
        double energy[4] = {energy01[w][0], energy01[w][1], energy23[w][0], energy23[w][1]};
        for (std::size_t at = i, lane = 0; at < points; ++at, ++lane) {
            const double x = static_cast<double>(read(w, at));
            product[lane] += reference[at] * x;
            energy[lane] += x * x;
        }
        sums[w] = {(product[0] + product[1]) + (product[2] + product[3]),
                   (energy[0] + energy[1]) + (energy[2] + energy[3])};
    }
    return sums;
}

// The sums of the N windows whose points are the ring slots first[w] + i * stride.
template <std::size_t N>
std::array<WindowSums, N> CorrelateWindows(const float* memory, std::uint32_t mask, const std::uint32_t (&first)[N],
                                           std::uint32_t stride, std::uint32_t points, const double* reference) {
    if (points == 0) return {};
    const std::size_t step = stride;
    bool inOnePiece = true;
    const float* window[N];
    for (std::size_t w = 0; w < N; ++w) {
        inOnePiece = inOnePiece && first[w] + static_cast<std::size_t>(points - 1) * step <= mask;
        window[w] = memory + first[w];
    }
    if (inOnePiece) {
        // The usual case: every window lies in one piece (and at 48 kHz and below, every slot is
        // a point).
        if (step == 1) return SumWindows<N>(reference, points, [&window](std::size_t w, std::size_t i) { return window[w][i]; });
        return SumWindows<N>(reference, points,
                             [&window, step](std::size_t w, std::size_t i) { return window[w][i * step]; });
    }
    return SumWindows<N>(reference, points, [memory, mask, &first, step](std::size_t w, std::size_t i) {
        return memory[(first[w] + i * step) & mask];
    });
}

// The offset in 0 .. spliceSpan for line k's new read point at `delaySamples` (before the
// offset), against the other lines at `targetSamples` (with their offsets).
float ChooseOffset(const FdnEngine& engine, const float lfo1[kLanes], const float lfo2[kLanes], int k,
                   double delaySamples, const double targetSamples[kLanes]) {
    const float* const memory = engine.delayMemory;
    const std::uint32_t mask = engine.ringMask.u[0];
    const std::uint32_t points = engine.splicePoints;
    const std::uint32_t stride = engine.spliceStride;
    const std::uint32_t windowSlots = points * stride;

    // 1. Weights of the lines still sounding: output level times shared output. Lines whose
    //    output vectors are orthogonal to line k's (a line heard alone) are weighted by level.
    double weight[kLanes] = {};
    double weightSum = 0.0;
    for (int j = 0; j < kLanes; ++j) {
        if (j == k) continue;
        weight[j] = LineLevel(engine, lfo1, lfo2, j) * SharedOutput(engine, k, j);
        weightSum += std::fabs(weight[j]);
    }
    if (weightSum < 1e-9) {
        for (int j = 0; j < kLanes; ++j) weight[j] = j == k ? 0.0 : LineLevel(engine, lfo1, lfo2, j);
    }

    // 2. The reference: what they read in the window that ends at their read points.
    double reference[kSpliceMaxPoints];
    double referenceEnergy = 0.0;
    for (std::uint32_t i = 0; i < points; ++i) reference[i] = 0.0;
    for (int j = 0; j < kLanes; ++j) {
        if (weight[j] == 0.0) continue;
        const std::uint32_t first = (SlotBehind(engine, j, targetSamples[j]) - windowSlots) & mask;
        for (std::uint32_t i = 0; i < points; ++i) {
            reference[i] += weight[j] * static_cast<double>(memory[(first + i * stride) & mask]);
        }
    }
    for (std::uint32_t i = 0; i < points; ++i) referenceEnergy += reference[i] * reference[i];
    if (!(referenceEnergy > kSilentEnergy * points)) return 0.0f;

    // 3. The candidate windows of line k, `offset` slots further back: every spliceCoarseStep-th
    //    offset first, then every offset around the best of those; the first best wins.
    const std::uint32_t newest = SlotBehind(engine, k, delaySamples);
    double bestScore = 0.0;
    std::uint32_t bestOffset = 0;
    const auto consider = [&](std::uint32_t offset, const WindowSums& sums) {
        if (!(sums.energy > kSilentEnergy * points) || sums.product <= 0.0) return;
        const double score = sums.product / std::sqrt(sums.energy);
        if (score > bestScore) {
            bestScore = score;
            bestOffset = offset;
        }
    };
    // Where every slot is a point, the slots of all candidate windows are turned into doubles
    // once (window `offset` then starts at widened[spliceSpan - offset]), not once per candidate.
    const auto firstSlot = [&](std::uint32_t offset) { return (newest - offset - windowSlots) & mask; };
    double widened[kWidenedSlots];
    const bool widen = stride == 1 && engine.spliceSpan + windowSlots <= kWidenedSlots;
    if (widen) {
        const std::uint32_t oldest = firstSlot(engine.spliceSpan);
        for (std::uint32_t t = 0; t < engine.spliceSpan + windowSlots; ++t) {
            widened[t] = static_cast<double>(memory[(oldest + t) & mask]);
        }
    }
    const auto correlate = [&](const auto& offsets) {
        constexpr std::size_t kCount = std::tuple_size_v<std::decay_t<decltype(offsets)>>;
        if (widen) {
            std::size_t start[kCount];
            for (std::size_t w = 0; w < kCount; ++w) start[w] = engine.spliceSpan - offsets[w];
            return SumWindows<kCount>(reference, points, [&](std::size_t w, std::size_t i) { return widened[start[w] + i]; });
        }
        std::uint32_t first[kCount];
        for (std::size_t w = 0; w < kCount; ++w) first[w] = firstSlot(offsets[w]);
        return CorrelateWindows(memory, mask, first, stride, points, reference);
    };
    // Offsets are tried in pairs (the first waits in `pending`), and weighed in the order tried.
    std::uint32_t pending = 0;
    bool hasPending = false;
    const auto tryOffset = [&](std::uint32_t offset) {
        if (!hasPending) {
            pending = offset;
            hasPending = true;
            return;
        }
        const std::array<WindowSums, 2> sums = correlate(std::array<std::uint32_t, 2>{pending, offset});
        consider(pending, sums[0]);
        consider(offset, sums[1]);
        hasPending = false;
    };
    const auto tryPending = [&] {
        if (!hasPending) return;
        consider(pending, correlate(std::array<std::uint32_t, 1>{pending})[0]);
        hasPending = false;
    };
    const std::uint32_t step = engine.spliceCoarseStep;
    for (std::uint32_t offset = 0; offset <= engine.spliceSpan; offset += step) tryOffset(offset);
    tryPending();
    const std::uint32_t coarseBest = bestOffset;
    const std::uint32_t from = coarseBest >= step ? coarseBest - step + 1 : 0;
    const std::uint32_t to = std::min(coarseBest + step - 1, engine.spliceSpan);
    for (std::uint32_t offset = from; offset <= to; ++offset) {
        if (offset != coarseBest) tryOffset(offset);
    }
    tryPending();
    return static_cast<float>(bestOffset);
}

}  // namespace

// ============================================================================================
// [SECTION] Design
// ============================================================================================

void ComputeGrainSplice(FdnEngine& engine, const ProgramRecord& record, double sampleRateHz) {
    int ramp = -1;
    bool faded = false;
    for (int j = 0; j < 2; ++j) {
        const LfoSettings& lfo = record.lfo[j];
        const bool runs = EffectivePeriod(record, j) > 0.0;
        if (runs && ramp < 0 && IsRamp(lfo.shape) && lfo.delayDepth != 0.0f) ramp = j;
        if (runs && lfo.outputDepth != 0.0f) faded = true;
    }
    const double fs = std::max(sampleRateHz, 0.0);
    const bool splicing = ramp >= 0 && faded && fs > 0.0;

    // An edit that keeps the splices on keeps the offsets (the read points stay where they are);
    // one that turns them off lets every line return to its plain ramp.
    engine.spliceRamp = static_cast<std::uint8_t>(splicing ? ramp + 1 : 0);
    if (!splicing) {
        engine.spliceArmed = 0;
        engine.spliceOffset = engine.readAverage = LineQuad{};
        engine.spliceSpan = engine.splicePoints = engine.spliceReserve = 0;
        engine.spliceStride = engine.spliceCoarseStep = 1;
        return;
    }
    // One period of the lowest tone, searched every few slots and then slot by slot around the
    // best, each offset correlated over two periods at as many points as kCorrelationRate allows
    // (every second slot at 96 kHz).
    const auto period = static_cast<std::uint32_t>(std::ceil(fs / kSpliceLowestHz));
    const auto stride = static_cast<std::uint32_t>(std::max(1.0, std::ceil(fs / kCorrelationRate)));
    engine.spliceSpan = period;
    engine.spliceStride = stride;
    engine.spliceCoarseStep = static_cast<std::uint32_t>(std::max(1.0, std::floor(kCoarseStepSeconds * fs)));
    engine.splicePoints = std::min(kSpliceMaxPoints, (2 * period + stride - 1) / stride);
    // A line reads up to span slots further back, and its window one window further.
    engine.spliceReserve = period + engine.splicePoints * stride + 1;
}

// ============================================================================================
// [SECTION] Control-block splice
// ============================================================================================

void SpliceRampJumps(FdnEngine& engine, const float lfo1[kLanes], const float lfo2[kLanes],
                     double targetSamples[kLanes]) {
    if (engine.spliceRamp == 0) return;
    const int j = engine.spliceRamp - 1;
    const float* const ramp = j == 0 ? lfo1 : lfo2;
    // Normally a ramp moves in its own direction; its jump goes the other way by nearly 2.
    const double direction = engine.lfoShape[j] == kShapeRampUp ? 1.0 : -1.0;

    bool jumped[kLanes] = {};
    for (int k = 0; k < kLanes; ++k) {
        const double change = static_cast<double>(ramp[k]) - static_cast<double>(engine.rampPrevious.f[k]);
        jumped[k] = engine.spliceArmed != 0 && change * direction < -kRampJump;
        engine.rampPrevious.f[k] = ramp[k];
    }
    engine.spliceArmed = 1;

    // The lines that did not jump keep their offsets; each jumping line, in line order, is then
    // matched against all others (with the offsets chosen so far).
    double spliced[kLanes];
    for (int k = 0; k < kLanes; ++k) spliced[k] = targetSamples[k] + static_cast<double>(engine.spliceOffset.f[k]);
    for (int k = 0; k < kLanes; ++k) {
        if (!jumped[k]) continue;
        engine.spliceOffset.f[k] = ChooseOffset(engine, lfo1, lfo2, k, targetSamples[k], spliced);
        spliced[k] = targetSamples[k] + static_cast<double>(engine.spliceOffset.f[k]);
    }
    for (int k = 0; k < kLanes; ++k) targetSamples[k] = spliced[k];
}

float SplicedReadAverage(const FdnEngine& engine, float readStep) {
    const bool faster = readStep > kFoldingReadStep || readStep < -2.0f - kFoldingReadStep;
    return engine.spliceRamp != 0 && faster ? 0.5f : 0.0f;
}

}  // namespace nevik
