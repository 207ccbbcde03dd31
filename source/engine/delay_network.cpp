// delay_network.cpp: line lengths, taps, ring layout and the control-block delay target.
//
// Index
//   [SECTION] Helpers
//   [SECTION] Base time and line lengths
//   [SECTION] Delay modulation depths
//   [SECTION] Ring layout
//   [SECTION] Control-block delay target
//   [SECTION] Batches of the sample loop

#include "engine/delay_network.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/grain_splice.h"
#include "engine/saturator_oversampling.h"
#include "program/program_record.h"

namespace nevik {

const double kTempoNoteWholeNotes[kTempoNoteCount] = {
    1.0, 0.75, 0.5, 0.375, 0.25, 0.1875, 0.125, 0.09375, 0.0625, 0.046875, 0.03125, 0.0234375, 0.015625,
};

// ============================================================================================
// [SECTION] Helpers
// ============================================================================================

namespace {

constexpr double kSecondsPerWholeNoteAtOneBpm = 240.0;   // 4 beats of 60 s
constexpr double kMinDelayLength = 0.01;                  // time bases
constexpr double kQuarterTurnPerSample = 1.57079;        // crossfade angle per sample of delay

// Float values of the record and the engine widened for design arithmetic in double.
constexpr double Wide(float x) { return static_cast<double>(x); }

// x + 0.5 truncated to an unsigned count. Records may come from anywhere: negative values and
// NaN give 0 and huge values saturate, so the conversion is always defined.
std::uint32_t RoundToCount(double x) {
    const double rounded = x + 0.5;
    if (!(rounded >= 0.0)) return 0;
    if (rounded >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(rounded);
}

bool IsMultitap(const FdnEngine& engine) { return engine.flags.Has(kMultitap); }

}  // namespace

// ============================================================================================
// [SECTION] Base time and line lengths
// ============================================================================================

double BaseTimeSeconds(const ProgramRecord& record, double tempoBpm) {
    if (TimeBaseModeOf(record) == kTimeBaseTempo) {
        // The editor offers indices 0..12 only; a record from elsewhere is clamped to the table.
        const std::uint32_t index = std::min<std::uint32_t>(RoundToCount(Wide(record.timeBase)), kTempoNoteCount - 1);
        return kTempoNoteWholeNotes[index] / tempoBpm * kSecondsPerWholeNoteAtOneBpm;  // tempo 0 -> infinity
    }
    return Wide(record.timeBase);  // seconds; the frequency mode stores 1/f seconds
}

float SaturatorLatencySamples(const ProgramRecord& record) {
    const bool runs = record.drive > 0.0f && ((record.flags & kFlagFiltersBeforeOutput) != 0 || record.halfLife != 0.0f);
    return runs ? static_cast<float>(kSaturatorLatencySamples) : 0.0f;
}

float SaturatorLatencyWanted(const FdnEngine& engine, const ProgramRecord& record) {
    return engine.saturationHeld ? static_cast<float>(kSaturatorLatencySamples) : SaturatorLatencySamples(record);
}

bool ComputeLineLengths(FdnEngine& engine, const ProgramRecord& record, double sampleRateHz, double tempoBpm) {
    const double baseSeconds = BaseTimeSeconds(record, tempoBpm);
    bool multitap = (record.flags & kFlagMultitap) != 0;
    engine.saturatorLatency = SaturatorLatencyWanted(engine, record);

    for (int k = 0; k < kLanes; ++k) {
        const double lengthTimeBases = std::max(Wide(record.delayLength[k]), kMinDelayLength);
        double designedSamples = lengthTimeBases * baseSeconds * sampleRateHz;
        // A negative time base (never offered by the editor) would give a negative length; it is
        // treated as zero delay, which the near-zero crossfade below handles.
        if (designedSamples < 0.0) designedSamples = 0.0;
        // The saturator's latency comes off the read, as far as the line has length to give (a
        // line held at the limit keeps it).
        double lengthSamples = designedSamples;
        double shortenedBy = 0.0;
        if (engine.saturatorLatency > 0.0f && designedSamples > 1.0 && designedSamples <= kMaxIntLength) {
            lengthSamples = std::max(designedSamples - Wide(engine.saturatorLatency), 1.0);
            shortenedBy = designedSamples - lengthSamples;
        }

        std::uint32_t wholeSamples = 0;
        if (!(lengthSamples <= kMaxIntLength)) {
            // Too long, infinite (tempo 0) or NaN: held at the limit with no fractional part.
            wholeSamples = kMaxIntLength;
            engine.lengthSamples.f[k] = static_cast<float>(kMaxIntLength);
            engine.intLength.u[k] = kMaxIntLength;
            engine.nearWeight.f[k] = 1.0f;
            engine.fracAllpassCoef.f[k] = 1.0f;
        } else {
            engine.lengthSamples.f[k] = static_cast<float>(lengthSamples);
            wholeSamples = static_cast<std::uint32_t>(lengthSamples);
            if (wholeSamples >= 1) {
                // A first-order allpass whose low-frequency delay is the fraction supplies it.
                const double fractionSamples = lengthSamples - wholeSamples;
                const double coefficient = (1.0 - fractionSamples) / (1.0 + fractionSamples);
                engine.intLength.u[k] = wholeSamples;
                engine.nearWeight.f[k] = 1.0f;
                engine.fracAllpassCoef.f[k] = static_cast<float>(std::clamp(coefficient, -1.0, 1.0));
            } else {
                // Below one sample: one sample of delay crossfaded with the undelayed input.
                engine.intLength.u[k] = 1;
                engine.fracAllpassCoef.f[k] = 1.0f;
                engine.nearWeight.f[k] = static_cast<float>(std::sin(lengthSamples * kQuarterTurnPerSample));
                multitap = false;
            }
        }

        // Taps, measured from the write position: 1 <= tap1 < tap2 < tap3 < intLength.
        if (wholeSamples >= 3) {
            const double lineSamples = Wide(engine.lengthSamples.f[k]) + shortenedBy;
            const std::uint32_t tap1 =
                std::min(std::max(RoundToCount(Wide(record.tap1Position[k]) * lineSamples), 1u), wholeSamples - 3);
            const std::uint32_t tap2 =
                std::min(std::max(RoundToCount(Wide(record.tap2Position[k]) * lineSamples), tap1 + 1), wholeSamples - 2);
            const std::uint32_t tap3 =
                std::min(std::max(RoundToCount(Wide(record.tap3Position[k]) * lineSamples), tap2 + 1), wholeSamples - 1);
            engine.tapOffset[0].u[k] = tap1;
            engine.tapOffset[1].u[k] = tap2;
            engine.tapOffset[2].u[k] = tap3;
        } else {
            multitap = false;
        }
    }
    engine.flags.Set(kMultitap, multitap);
    return true;
}

// ============================================================================================
// [SECTION] Delay modulation depths
// ============================================================================================

void ComputeDelayDepths(FdnEngine& engine, const ProgramRecord& record) {
    // A depth in percent is a fraction of the time base: the same absolute excursion for every
    // line. With taps only the last segment (tap 3 to the end) is modulated.
    constexpr double kShortestModulatedLength = 1e-6;  // time bases; keeps 0.01 / r finite
    for (int k = 0; k < kLanes; ++k) {
        double modulatedTimeBases = std::max(Wide(record.delayLength[k]), kMinDelayLength);
        if (IsMultitap(engine)) modulatedTimeBases *= 1.0 - Wide(record.tap3Position[k]);
        // A tap 3 at or beyond the end (never offered by the editor) would divide by zero.
        modulatedTimeBases = std::max(modulatedTimeBases, kShortestModulatedLength);
        const double percentToFraction = 0.01 / modulatedTimeBases;
        engine.delayDepthLfo1.f[k] = static_cast<float>(std::min(Wide(record.lfo[0].delayDepth) * percentToFraction, 1.0));
        engine.delayDepthLfo2.f[k] = static_cast<float>(std::min(Wide(record.lfo[1].delayDepth) * percentToFraction, 1.0));
        engine.delayDepthEnv.f[k] =
            static_cast<float>(std::clamp(Wide(record.envDelayDepth) * percentToFraction, -100.0, 100.0));
    }
}

// ============================================================================================
// [SECTION] Ring layout
// ============================================================================================

namespace {

// Slots each line reserves: its longest modulated delay plus two, and what a splice may add to
// it and read behind it (grain_splice.h). Returns the sum.
std::uint32_t ReserveSlots(const FdnEngine& engine, std::uint32_t (&reserved)[kLanes]) {
    std::uint32_t totalSlots = 0;
    for (int k = 0; k < kLanes; ++k) {
        const double depthSum = Wide(engine.delayDepthLfo1.f[k]) + Wide(engine.delayDepthLfo2.f[k]) +
                                Wide(engine.delayDepthEnv.f[k]) + 1.0;
        const double longest = std::ceil(depthSum * Wide(engine.lengthSamples.f[k])) + engine.spliceReserve;
        // Negative sums (and NaN) take the maximum reservation, as do long lines.
        if (longest >= 0.0 && longest <= kLargestReservation) {
            reserved[k] = static_cast<std::uint32_t>(longest);
            totalSlots += reserved[k] + 2;
        } else {
            reserved[k] = kMaxReadDistance;
            totalSlots += kMaxLineSlots;
        }
    }
    return totalSlots;
}

// Room a line's region keeps behind its reservation where the ring has it to spare. A modulated
// read is allowed a few slots of rounding beyond where it reads (HazardFreeBatchLength), and
// with the next line's write position right behind the reservation that margin reaches it: the
// sample loop would then run in batches of one sample. Some of the ring's spare slots (it is a
// power of two) in between keep full batches; the ring's size stays what the reservations ask.
constexpr std::uint32_t kBatchRoomSlots = kLongestBatch + 8;

std::uint32_t BatchRoomSlots(std::uint32_t ringSize, std::uint32_t totalSlots) {
    return ringSize > totalSlots ? std::min(kBatchRoomSlots, (ringSize - totalSlots) / kLanes) : 0;
}

}  // namespace


void LayOutRing(FdnEngine& engine, bool resetPositions) {
    // 1. Slots each line reserves.
    std::uint32_t reserved[kLanes];
    const std::uint32_t totalSlots = ReserveSlots(engine, reserved);

    // 2. Smallest power of two holding them all (at most the whole memory: 4 x 131072).
    std::uint32_t size = 1;
    while (size < totalSlots) size <<= 1;

    // 3. A new size clears the memory and restarts the positions at 0. Memory that Open or
    //    Resume already cleared is left alone: the first layout after them always meets a new
    //    size, and clearing 2 MiB again would make the first block cost many later ones.
    std::uint32_t start = 0;
    if (size == engine.ringSize) {
        start = engine.writePos.u[0];
    } else {
        if (engine.delayMemory != nullptr && !engine.delayMemoryClear) {
            std::memset(engine.delayMemory, 0, std::size_t{kDelayMemoryFloats} * sizeof(float));
        }
        engine.ringSize = size;
        for (int k = 0; k < kLanes; ++k) engine.ringMask.u[k] = size - 1;
    }
    const std::uint32_t mask = engine.ringMask.u[0];

    // 4. Lines go backwards from line 0's write position, each followed by its reservation and
    //    the room that keeps batches whole.
    const std::uint32_t room = BatchRoomSlots(size, totalSlots);
    for (int k = 0; k < kLanes; ++k) {
        if (resetPositions) {
            engine.writePos.u[k] = start;
            engine.readPos.u[k] = (start - std::min(engine.intLength.u[k], kMaxReadDistance)) & mask;
        } else {
            // Moved as a whole: the present read distance (including a glide) stays the same.
            const std::uint32_t shift = (start - engine.writePos.u[k]) & mask;
            engine.writePos.u[k] = start;
            engine.readPos.u[k] = (engine.readPos.u[k] + shift) & mask;
        }
        start = (start - 2 - reserved[k] - room) & mask;
    }
}

namespace {

// Slots from each line's write position back to the next line's: the history it owns.
void LineRegions(const FdnEngine& engine, std::uint32_t (&regions)[kLanes]) {
    const std::uint32_t mask = engine.ringMask.u[0];
    for (int k = 0; k < kLanes; ++k) {
        const std::uint32_t region = (engine.writePos.u[k] - engine.writePos.u[(k + 1) % kLanes]) & mask;
        regions[k] = region == 0 ? engine.ringSize : region;
    }
}

}  // namespace

bool RingLayoutHolds(const FdnEngine& engine) {
    if (engine.ringSize == 0) return false;
    std::uint32_t reserved[kLanes];
    ReserveSlots(engine, reserved);
    std::uint32_t regions[kLanes];
    LineRegions(engine, regions);
    for (int k = 0; k < kLanes; ++k) {
        if (reserved[k] + 2 > regions[k]) return false;
    }
    return true;
}

// Slots over which a kept history fades toward the cleared part of a grown region: 4 ms at 48 kHz.
constexpr std::uint32_t kHistoryTaperSlots = 192;
// What a program change keeps of the old tail: half (-6 dB), so that the old tail, sounding on in
// the new room, and the new program's own build-up do not add up above either program's level.
constexpr float kProgramChangeTailGain = 0.5f;

void LayOutRingKeepingContents(FdnEngine& engine, bool resetPositions, bool acrossSizes) {
    const std::uint32_t size = engine.ringSize;
    if (size == 0 || engine.delayMemory == nullptr) {
        LayOutRing(engine, resetPositions);
        return;
    }
    const LineQuad oldWrite = engine.writePos;
    const std::uint32_t oldMask = size - 1;
    std::uint32_t oldRegions[kLanes], oldDistances[kLanes];
    LineRegions(engine, oldRegions);
    for (int k = 0; k < kLanes; ++k) oldDistances[k] = (engine.writePos.u[k] - engine.readPos.u[k]) & oldMask;

    // 1. The ring the layout will make, and room beyond both rings for the histories meanwhile.
    std::uint32_t reserved[kLanes];
    const std::uint32_t totalSlots = ReserveSlots(engine, reserved);
    std::uint32_t newSize = 1;
    while (newSize < totalSlots) newSize <<= 1;
    const std::uint32_t scratchAt = std::max(size, newSize);
    if (scratchAt + size > kDelayMemoryFloats || (newSize != size && !acrossSizes)) {
        // Not kept across a new size, or no room to hold the histories (a ring of more than half
        // the memory): laid out as LayOutRing does; a new size clears the lines and the reads
        // start at their exact lengths, since distances round the old ring mean nothing round
        // the new one.
        LayOutRing(engine, resetPositions || newSize != size);
        return;
    }

    // 2. Every line's history, newest first, beyond both rings.
    float* const memory = engine.delayMemory;
    float* const scratch = memory + scratchAt;
    std::uint32_t at = 0;
    for (int k = 0; k < kLanes; ++k) {
        for (std::uint32_t j = 1; j <= oldRegions[k]; ++j) scratch[at++] = memory[(oldWrite.u[k] - j) & oldMask];
    }

    // 3. The layout; a new size clears only the new ring (the histories are beyond it).
    const std::uint8_t wasClear = engine.delayMemoryClear;
    engine.delayMemoryClear = 1;
    LayOutRing(engine, resetPositions);
    engine.delayMemoryClear = wasClear;
    const std::uint32_t mask = engine.ringMask.u[0];
    if (newSize != size) {
        std::memset(memory, 0, std::size_t{newSize} * sizeof(float));
        // Moved as a whole, the lines keep their read distances on the new ring too.
        if (!resetPositions) {
            for (int k = 0; k < kLanes; ++k) engine.readPos.u[k] = (engine.writePos.u[k] - oldDistances[k]) & mask;
        }
    }

    // 4. Back, each at its line's new write position, as much as both regions hold; the rest
    //    of a grown region is cleared (it held another line's samples, or older ones).
    std::uint32_t newRegions[kLanes];
    LineRegions(engine, newRegions);
    at = 0;
    for (int k = 0; k < kLanes; ++k) {
        const std::uint32_t kept = std::min(oldRegions[k], newRegions[k]);
        const float keptGain = acrossSizes ? kProgramChangeTailGain : 1.0f;
        for (std::uint32_t j = 1; j <= kept; ++j) memory[(engine.writePos.u[k] - j) & mask] = scratch[at + j - 1] * keptGain;
        for (std::uint32_t j = kept + 1; j <= newRegions[k]; ++j) memory[(engine.writePos.u[k] - j) & mask] = 0.0f;
        at += oldRegions[k];
        // A program change: the new points may lie beyond the history, in the cleared part; the
        // history's oldest slots fade toward it, so a read coming out of it meets no step.
        if (acrossSizes && kept < newRegions[k]) {
            const std::uint32_t taper = std::min(kept, kHistoryTaperSlots);
            for (std::uint32_t j = 0; j < taper; ++j) {
                memory[(engine.writePos.u[k] - kept + j) & mask] *= static_cast<float>(j) / static_cast<float>(taper);
            }
        }
    }
}

void FadeTapSeams(FdnEngine& engine, std::uint32_t slots, bool behind) {
    if (engine.delayMemory == nullptr || !IsMultitap(engine)) return;
    const std::uint32_t mask = engine.ringMask.u[0];
    for (int k = 0; k < kLanes; ++k) {
        for (int j = 0; j < 3; ++j) {
            const std::uint32_t offset = engine.tapOffset[j].u[k];
            if (!behind) {
                // The tap takes writePos - offset next; i slots nearer the write position, weight
                // i / span, up to the tap before (or the write position).
                const std::uint32_t previous = j == 0 ? 0 : engine.tapOffset[j - 1].u[k];
                const std::uint32_t span = std::min(slots, offset - previous);
                for (std::uint32_t i = 0; i < span; ++i) {
                    engine.delayMemory[(engine.writePos.u[k] - offset + i) & mask] *=
                        static_cast<float>(i) / static_cast<float>(span);
                }
            } else {
                // 1 + i slots behind the tap, weight i / span, up to the next tap (or the end).
                const std::uint32_t next = j == 2 ? engine.intLength.u[k] : engine.tapOffset[j + 1].u[k];
                const std::uint32_t span = std::min(slots, next - offset);
                for (std::uint32_t i = 0; i < span; ++i) {
                    engine.delayMemory[(engine.writePos.u[k] - offset - 1 - i) & mask] *=
                        static_cast<float>(i) / static_cast<float>(span);
                }
            }
        }
    }
}

void HoldSkippedTapSlots(FdnEngine& engine, const LineQuad (&tapOffsetBefore)[3]) {
    if (engine.delayMemory == nullptr || !IsMultitap(engine)) return;
    const std::uint32_t mask = engine.ringMask.u[0];
    for (int j = 0; j < 3; ++j) {
        for (int k = 0; k < kLanes; ++k) {
            // The last slot the tap took was writePos - 1 - before, the next is writePos - now.
            // The skipped slots hold what the tap wrote back last: its segment chain lags the
            // faded read, so that is not quite 0, and its next write-back goes on from there.
            const std::uint32_t before = tapOffsetBefore[j].u[k];
            const std::uint32_t now = engine.tapOffset[j].u[k];
            const float last = engine.delayMemory[(engine.writePos.u[k] - 1 - before) & mask];
            for (std::uint32_t offset = now + 1; offset <= before; ++offset) {
                engine.delayMemory[(engine.writePos.u[k] - offset) & mask] = last;
            }
        }
    }
}

// ============================================================================================
// [SECTION] Control-block delay target
// ============================================================================================

void SteerDelayTargets(FdnEngine& engine, const float lfo1[kLanes], const float lfo2[kLanes], float rms,
                       float presentDelaySamples[kLanes]) {
    const double blockSamples = engine.controlBlockLength;
    const double largestTargetSamples = static_cast<double>(engine.ringSize) - 2.0;
    const std::uint32_t mask = engine.ringMask.u[0];
    bool stillLengthening = false;

    // 1. Modulated targets of the end segments (behind tap 3 when taps are in use), each line's
    //    lengthened by its splice offset where ramp jumps are spliced (grain_splice.h).
    double modulatedSamples[kLanes];
    for (int k = 0; k < kLanes; ++k) {
        const std::uint32_t segmentStart = IsMultitap(engine) ? engine.tapOffset[2].u[k] : 0;
        const double factor = 1.0 + Wide(engine.delayDepthLfo1.f[k]) * Wide(lfo1[k]) +
                               Wide(engine.delayDepthLfo2.f[k]) * Wide(lfo2[k]) + Wide(engine.delayDepthEnv.f[k]) * Wide(rms);
        modulatedSamples[k] = factor * (static_cast<double>(engine.lengthSamples.f[k]) - segmentStart);
    }
    SpliceRampJumps(engine, lfo1, lfo2, modulatedSamples);

    for (int k = 0; k < kLanes; ++k) {
        // 2. Present delay of the end segment.
        const std::uint32_t segmentStart = IsMultitap(engine) ? engine.tapOffset[2].u[k] : 0;
        const std::uint32_t distance = (engine.writePos.u[k] - engine.readPos.u[k] - segmentStart) & mask;
        const double presentSamples = std::max(static_cast<double>(distance) - Wide(engine.readFrac.f[k]), 0.0);

        // 3. The target, less the allpass's own delay d = (1 - c) / (1 + c).
        const double coefficient = Wide(engine.fracAllpassCoef.f[k]);
        double targetSamples =
            std::min(modulatedSamples[k], largestTargetSamples) + (coefficient - 1.0) / (coefficient + 1.0);

        // 4. Below one sample the undelayed input is crossfaded in. A target below zero (depths
        //    summing below -1) is taken as zero, so the weight never turns negative.
        if (targetSamples < 1.0) {
            engine.nearWeight.f[k] = static_cast<float>(std::sin(std::max(targetSamples, 0.0) * kQuarterTurnPerSample));
            targetSamples = 1.0;
        } else {
            engine.nearWeight.f[k] = 1.0f;
        }

        // 5. Over the block the read point advances B + (present - target) slots; after new
        //    depths (readsJump, the wet output silent) it is put at the target at once instead.
        if (engine.readsJump) {
            const double whole = std::ceil(targetSamples);
            engine.readPos.u[k] = (engine.writePos.u[k] - segmentStart - static_cast<std::uint32_t>(whole)) & mask;
            engine.readFrac.f[k] = static_cast<float>(whole - targetSamples);
            engine.readStep.f[k] = 0.0f;
            engine.readAverage.f[k] = SplicedReadAverage(engine, 0.0f);
            presentDelaySamples[k] = static_cast<float>(targetSamples);
            continue;
        }
        double stepPerSample = (presentSamples - targetSamples) / blockSamples;
        if (engine.readsLengthen && stepPerSample < -kLongestLengthenPerSample) {
            stepPerSample = -kLongestLengthenPerSample;
            stillLengthening = true;
        }
        engine.readStep.f[k] = static_cast<float>(stepPerSample);
        engine.readAverage.f[k] = SplicedReadAverage(engine, engine.readStep.f[k]);
        presentDelaySamples[k] = static_cast<float>(presentSamples);
    }
    if (!stillLengthening) engine.readsLengthen = 0;
}

// ============================================================================================
// [SECTION] Batches of the sample loop
// ============================================================================================
//
// Distances are taken forward from a read to a write, modulo the ring: a read of sample n2
// meets the write of sample n1 < n2 exactly when that distance is n2 - n1. So a batch of B
// samples is safe when no distance of a read-write pair can be 1 .. B-1 during the batch.

namespace {

// Write points: every line's write position and, with taps, its tap positions.
int WritePoints(const FdnEngine& engine, bool multitap, std::uint32_t (&writes)[kLanes * 4]) {
    const std::uint32_t mask = engine.ringMask.u[0];
    int count = 0;
    for (int k = 0; k < kLanes; ++k) {
        writes[count++] = engine.writePos.u[k];
        if (multitap) {
            for (const LineQuad& offset : engine.tapOffset) writes[count++] = (engine.writePos.u[k] - offset.u[k]) & mask;
        }
    }
    return count;
}

// What decides the distances between the points that move one slot per sample: ring mask,
// switches, line starts relative to line 0's, tap offsets, unmodulated end distances.
void FixedGeometry(const FdnEngine& engine, bool multitap, bool modulated, std::uint32_t (&words)[kBatchGeometryWords]) {
    const std::uint32_t mask = engine.ringMask.u[0];
    int n = 0;
    words[n++] = mask;
    words[n++] = (multitap ? 1u : 0u) | (modulated ? 2u : 0u);
    for (int k = 1; k < kLanes; ++k) words[n++] = (engine.writePos.u[k] - engine.writePos.u[0]) & mask;
    for (const LineQuad& offset : engine.tapOffset) {
        for (int k = 0; k < kLanes; ++k) words[n++] = multitap ? offset.u[k] : 0u;
    }
    for (int k = 0; k < kLanes; ++k) words[n++] = modulated ? 0u : (engine.writePos.u[k] - engine.readPos.u[k]) & mask;
}

// The limit over the points that keep their distances: taps and unmodulated ends against every
// write point.
std::uint32_t FixedPointsLimit(const FdnEngine& engine, bool multitap, bool modulated) {
    const std::uint32_t mask = engine.ringMask.u[0];
    std::uint32_t writes[kLanes * 4];
    const int writeCount = WritePoints(engine, multitap, writes);
    std::uint32_t reads[kLanes * 4];
    int readCount = 0;
    for (int k = 0; k < kLanes; ++k) {
        if (multitap) {
            for (const LineQuad& offset : engine.tapOffset) reads[readCount++] = (engine.writePos.u[k] - offset.u[k]) & mask;
        }
        if (!modulated) reads[readCount++] = engine.readPos.u[k];
    }
    std::uint32_t limit = kLongestBatch;
    for (int r = 0; r < readCount; ++r) {
        for (int w = 0; w < writeCount; ++w) {
            const std::uint32_t distance = (writes[w] - reads[r]) & mask;
            if (distance != 0 && distance < limit) limit = distance;
        }
    }
    return std::max<std::uint32_t>(limit, 1);
}

}  // namespace

std::uint32_t HazardFreeBatchLength(FdnEngine& engine, std::uint32_t count, std::uint32_t longest) {
    std::uint32_t limit = std::clamp<std::uint32_t>(longest, 1, kLongestBatch);
    if (limit == 1) return 1;
    const bool multitap = IsMultitap(engine);
    const bool modulated = engine.flags.Has(kModulationActive);

    std::uint32_t geometry[kBatchGeometryWords];
    FixedGeometry(engine, multitap, modulated, geometry);
    const std::uint32_t mask = engine.ringMask.u[0];
    if (engine.batchLimitFixed == 0 || std::memcmp(geometry, engine.batchGeometry, sizeof geometry) != 0) {
        std::memcpy(engine.batchGeometry, geometry, sizeof geometry);
        engine.batchLimitFixed = FixedPointsLimit(engine, multitap, modulated);
        std::uint32_t writes[kLanes * 4];
        const int writeCount = WritePoints(engine, multitap, writes);
        for (int w = 0; w < writeCount; ++w) engine.batchWriteDepth[w] = (engine.writePos.u[0] - writes[w]) & mask;
        std::sort(engine.batchWriteDepth, engine.batchWriteDepth + writeCount);
        engine.batchWriteCount = static_cast<std::uint32_t>(writeCount);
    }
    limit = std::min(limit, engine.batchLimitFixed);
    if (!modulated || limit == 1) return limit;

    // Depths: how far a point lies behind line 0's write position, modulo the ring. A read at
    // depth X meets a write at depth D after (X - D) mod ring samples.
    const std::uint32_t* const depths = engine.batchWriteDepth;
    const std::uint32_t* const depthsEnd = depths + engine.batchWriteCount;
    for (int k = 0; k < kLanes && limit > 1; ++k) {
        // Sample n (from 0) moves the end read by floor(fraction + readStep) slots beyond the
        // common advance before it reads; the fraction keeps the rest. Over samples 0..n the
        // moves sum to readFrac + (n + 1) readStep - (the fraction then, in [0, 1)), give or
        // take the float rounding of the fraction, which the margin covers with room to spare.
        // The interpolation also reads one slot on. So the read's distance d0 to a write
        // becomes anything in [d0 - moveHigh - 1, d0 - moveLow], span + 1 values.
        const double step = static_cast<double>(engine.readStep.f[k]);
        const double fraction = static_cast<double>(engine.readFrac.f[k]);
        const double samples = static_cast<double>(count);
        const double margin = 2.0 + samples * 1.0e-6;
        // Spliced lines also read one slot further back (grain_splice.h).
        const double older = engine.spliceRamp != 0 ? 1.0 : 0.0;
        const double moveLow = std::floor(fraction + std::min(step, samples * step) - 1.0 - margin - older);
        const double moveHigh = std::ceil(fraction + std::max(step, samples * step) + margin);
        const double width = moveHigh + 1.0 - moveLow;
        if (!(width < static_cast<double>(mask) - kLongestBatch) || !(std::fabs(moveHigh) < 1.0e6)) return 1;
        const auto shift = static_cast<std::uint32_t>(static_cast<std::int64_t>(moveHigh) + 1);
        const auto span = static_cast<std::uint32_t>(width);

        // x: the depth from which the distance to a write at depth D is the low end of the
        // range, t = (x - D) mod ring. A write at a depth in [x, x + span - 1] (round the ring)
        // brings a distance of 1 in reach: batches of one sample. Otherwise the write nearest
        // below x (round the ring) gives the smallest t, the bound.
        const std::uint32_t x = (engine.writePos.u[0] - engine.readPos.u[k] - shift) & mask;
        const std::uint32_t* const above = std::lower_bound(depths, depthsEnd, x);
        const std::uint32_t last = x + span - 1;   // may pass the ring's end
        if (above != depthsEnd && *above <= std::min(last, mask)) return 1;
        if (last > mask && depths != depthsEnd && *depths <= (last & mask)) return 1;
        const std::uint32_t below = above != depths ? above[-1] : depthsEnd[-1];
        limit = std::min(limit, (x - below) & mask);
    }
    return limit;
}

}  // namespace nevik
