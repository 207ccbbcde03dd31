// modulation.cpp: LFOs, random generator, modulation setup and the modulated control-block
// targets.
//
// Index
//   [SECTION] Constants
//   [SECTION] Random generator
//   [SECTION] Modulation setup
//   [SECTION] LFO phases and waveforms
//   [SECTION] Control-block update

#include "engine/modulation.h"

#include <algorithm>
#include <cmath>

#include "engine/dynamics.h"
#include "engine/fdn_engine.h"
#include "engine/feedback_matrix.h"
#include "engine/segment_filters.h"
#include "program/program_record.h"

namespace nevik {

// ============================================================================================
// [SECTION] Constants
// ============================================================================================

namespace {

constexpr float kPiF = 3.14159265358979323846f;
constexpr float kHalfPiF = 0.5f * kPiF;
constexpr float kTwoPiF = 2.0f * kPiF;
constexpr float kFourPiF = 4.0f * kPiF;
constexpr double kTwoPi = 6.28318530717958647692;

constexpr float kDegreesToRadians = 0.017453294f;    // as the editor's angle controls store them
constexpr double kPercent = 0.01;

constexpr double kControlBlockSeconds = 0.02;        // longest control block: 20 ms
constexpr double kBlocksPerLfoCycle = 32.0;          // an active LFO gets at least this many blocks per cycle
constexpr double kBlocksPerEnvelopeHalfLife = 2.0;   // and the envelope two per attack / release time
constexpr double kMaxControlBlock = 2147483648.0;    // keeps the conversion to uint32 defined
constexpr double kMinLfoPeriodSeconds = 0.001;

constexpr float kNoiseSmoothing = 0.5f;

// Float engine fields enter the double-precision design explicitly.
constexpr double Wide(float x) { return static_cast<double>(x); }

// A target the sample loop smooths toward and multiplies by. Gates and short decays can ask for
// gains below the normal float range (1e-38), which the loop would then carry as subnormal
// operands; anything below 1e-30 (-600 dB) is silence and becomes 0.
constexpr double kSmallestLoopTarget = 1e-30;
float LoopTarget(double x) { return std::fabs(x) < kSmallestLoopTarget ? 0.0f : static_cast<float>(x); }
constexpr double kEndLowpassOpening = 0.75;          // a moving read point opens e by up to 1.75

// A new inverter frequency is reached in octaves, at most this many per sample of the control
// block: a coefficient smoothed on its own from -1 (the lowest corner) crosses the low band, where
// the allpass turns the phase of everything above its corner, within a few samples. "Off"
// (coefficient 1) stands at half the sample rate for the glide.
constexpr double kInverterOctavesPerSample = 2.0 / 960.0;
constexpr double kInverterOffFreq = 0.5;

// [audio-thread] The inverter frequency of this control block: inverterFreq, or on its way there
// during playback. Snaps to it after a reset (the lines are empty).
double InverterFreqInUse(FdnEngine& engine) {
    const double target = engine.inverterFreq == 0.0f ? kInverterOffFreq : Wide(engine.inverterFreq);
    const double now = Wide(engine.inverterFreqNow);
    if (now == target) return now;
    double next = target;
    if (!engine.smoothingFromTargets && !engine.delayMemoryClear && now > 0.0) {
        const double most = kInverterOctavesPerSample * Wide(static_cast<float>(engine.controlBlockLength));
        const double octaves = std::log2(target / now);
        if (std::fabs(octaves) > most) next = now * std::exp2(std::copysign(most, octaves));
    }
    engine.inverterFreqNow = static_cast<float>(next);
    return Wide(engine.inverterFreqNow);
}

// The allpass coefficient at `frequency` (times 2^octaves of modulation); off passes the signal.
double InverterCoefficientAt(const FdnEngine& engine, double frequency, double octaves) {
    if (engine.inverterFreq == 0.0f && frequency >= kInverterOffFreq) return 1.0;
    return InverterCoefficient(frequency * std::exp2(octaves));
}

}  // namespace

// ============================================================================================
// [SECTION] Random generator
// ============================================================================================

std::atomic<std::uint32_t> lfoRandomState{1};

float DrawRandom() {
    const std::uint32_t next = NextRandom(lfoRandomState.load(std::memory_order_relaxed));
    lfoRandomState.store(next, std::memory_order_relaxed);
    return RandomValue(next);
}

// ============================================================================================
// [SECTION] Modulation setup
// ============================================================================================

namespace {

bool LfoModulatesSomething(const LfoSettings& lfo) {
    return lfo.delayDepth != 0.0f || lfo.decayDepth != 0.0f || lfo.outputDepth != 0.0f ||
           lfo.inverterDepth != 0.0f;
}

bool EnvelopeModulatesSomething(const ProgramRecord& record) {
    return record.envDelayDepth != 0.0f || record.envInverterDepth != 0.0f ||
           record.decayRatio != 1.0f || record.outputRatio != 1.0f;
}

// Samples per block so that `seconds` spans `blocks` control blocks: seconds fs / blocks + 1,
// truncated.
double BlocksFor(double seconds, double sampleRateHz, double blocks) {
    return std::floor(seconds * sampleRateHz / blocks + 1.0);
}

}  // namespace

bool ComputeModulationSetup(FdnEngine& engine, const ProgramRecord& record, double sampleRateHz) {
    const double fs = std::max(sampleRateHz, 0.0);
    bool active = false;
    double blockLength = std::floor(kControlBlockSeconds * fs);

    for (int j = 0; j < 2; ++j) {
        if (!LfoModulatesSomething(record.lfo[j])) continue;
        double period = Wide(record.lfo[j].period);
        if (period < 0.0) period = Wide(record.lfo[0].period);
        if (period > 0.0) {
            blockLength = std::min(blockLength, BlocksFor(period, fs, kBlocksPerLfoCycle));
            active = true;
        }
    }
    if (EnvelopeModulatesSomething(record)) {
        // The same 0.2 ms floor as the follower's coefficients, so that a record from elsewhere
        // with a zero or negative time cannot empty the control block.
        const double attack = std::max(static_cast<double>(record.attack), kMinEnvelopeSeconds);
        const double release = std::max(static_cast<double>(record.release), kMinEnvelopeSeconds);
        blockLength = std::min({blockLength, BlocksFor(attack, fs, kBlocksPerEnvelopeHalfLife),
                                BlocksFor(release, fs, kBlocksPerEnvelopeHalfLife)});
        active = true;
    }
    engine.controlBlockLength = static_cast<std::uint32_t>(std::clamp(blockLength, 0.0, kMaxControlBlock));
    engine.flags.Set(kModulationActive, active);

    for (int j = 0; j < 2; ++j) {
        const LfoSettings& lfo = record.lfo[j];
        const double period = Wide(lfo.period);
        // Without a sample rate (host not reported yet) nothing runs; the phases then stand still.
        engine.lfoPhaseStep[j] =
            period < 0.0 ? -1.0f
            : fs > 0.0   ? static_cast<float>(kTwoPi / (std::max(period, kMinLfoPeriodSeconds) * fs))
                         : 0.0f;
        engine.lfoShape[j] = lfo.shape;
        engine.lfoSpread[j] = static_cast<float>(static_cast<double>(lfo.spread) * kPercent);
        engine.lfoDecayDepth[j] = static_cast<float>(static_cast<double>(lfo.decayDepth) * kPercent);
        engine.lfoOutputDepth[j] = static_cast<float>(static_cast<double>(lfo.outputDepth) * kPercent);
        engine.lfoShift[j] = lfo.shift * kDegreesToRadians;
        // Octaves at full swing: depth d swings the frequency between 1/(1 + d) and (1 + d) times.
        // A depth of -1 or below (never stored by the editor) has no logarithm; it modulates nothing.
        const double depthPlusOne = static_cast<double>(lfo.inverterDepth) + 1.0;
        engine.lfoInverterDepth[j] = depthPlusOne > 0.0 ? static_cast<float>(std::log2(depthPlusOne)) : 0.0f;
    }

    ComputeDynamicsCurves(engine, record);
    return true;
}

// ============================================================================================
// [SECTION] LFO phases and waveforms
// ============================================================================================

LfoWraps WrapLfoPhases(FdnEngine& engine) {
    bool wrapped[2];
    for (int j = 0; j < 2; ++j) {
        wrapped[j] = engine.lfoPhase[j] >= kTwoPiF;
        engine.lfoPhase[j] = std::fmod(engine.lfoPhase[j], kTwoPiF);
    }
    return {wrapped[0], wrapped[1]};
}

void AdvanceLfoPhases(FdnEngine& engine, std::uint32_t samples) {
    for (int j = 0; j < 2; ++j) {
        engine.lfoPhase[j] += engine.lfoPhaseStep[j] * static_cast<float>(samples);
    }
}

float LfoShapeValue(std::int32_t shape, float angle) {
    const float r = std::fmod(angle, kTwoPiF);
    switch (shape) {
        case kShapeSine:
            // In double, then rounded: the platforms' float sine functions differ in the last
            // bit, and a modulated delay turns that into audible sample differences between builds.
            return static_cast<float>(std::sin(static_cast<double>(angle)));
        case kShapeTriangle: {
            const float w = r * (2.0f / kPiF);
            if (w < 1.0f) return w;
            if (w <= 3.0f) return 2.0f - w;
            return w - 4.0f;
        }
        case kShapeRampUp: {
            const float w = r / kPiF;
            return w <= 1.0f ? w : w - 2.0f;
        }
        case kShapeRampDown:
            return 1.0f - r / kPiF;
        case kShapeSquare:
            return r < kPiF ? 1.0f : -1.0f;
        default:
            return 0.0f;
    }
}

void DrawSampleHold(FdnEngine& engine, LfoWraps wraps) {
    if (wraps.lfo1) {
        engine.sampleHold[0][0] = DrawRandom();
        engine.sampleHold[0][1] = DrawRandom();
    }
    const bool lfo2FollowsLfo1 = engine.lfoPhaseStep[1] <= 0.0f;
    if (wraps.lfo2 || (wraps.lfo1 && lfo2FollowsLfo1)) {
        engine.sampleHold[1][0] = DrawRandom();
        engine.sampleHold[1][1] = DrawRandom();
    }
}

namespace {

// LFO values per line, of the LFOs `evaluated` names; the others stay 0.
LfoValues EvaluateLfosWhere(FdnEngine& engine, const bool (&evaluated)[2]) {
    LfoValues values{};
    for (int k = 0; k < kLanes; ++k) {
        for (int j = 0; j < 2; ++j) {
            if (!evaluated[j]) continue;
            const float phase = engine.lfoPhaseStep[j] <= 0.0f ? engine.lfoPhase[0] : engine.lfoPhase[j];
            const float angle =
                phase + kFourPiF + engine.lfoSpread[j] * (static_cast<float>(k) * kHalfPiF) + engine.lfoShift[j];
            float value;
            switch (engine.lfoShape[j]) {
                case kShapeSampleHold:
                    value = std::fmod(angle, kTwoPiF) < kPiF ? engine.sampleHold[j][0] : engine.sampleHold[j][1];
                    break;
                case kShapeNoise:
                    engine.noiseState[j] += (DrawRandom() - engine.noiseState[j]) * kNoiseSmoothing;
                    value = engine.noiseState[j];
                    break;
                default:
                    value = LfoShapeValue(engine.lfoShape[j], angle);
                    break;
            }
            (j == 0 ? values.lfo1 : values.lfo2)[k] = value;
        }
    }
    return values;
}

// True when LFO j's value meets a depth other than 0 somewhere (delay, decay, output level,
// inverter). Its value is only ever multiplied by its depths and added, so an LFO that modulates
// nothing gives the same targets as 0.
bool LfoInUse(const FdnEngine& engine, int j) {
    const LineQuad& delayDepth = j == 0 ? engine.delayDepthLfo1 : engine.delayDepthLfo2;
    bool used = engine.lfoDecayDepth[j] != 0.0f || engine.lfoOutputDepth[j] != 0.0f || engine.lfoInverterDepth[j] != 0.0f;
    for (const float depth : delayDepth.f) used = used || depth != 0.0f;
    return used;
}

}  // namespace

LfoValues EvaluateLfos(FdnEngine& engine) {
    const bool both[2] = {true, true};
    return EvaluateLfosWhere(engine, both);
}

LfoValues EvaluateLfosInUse(FdnEngine& engine) {
    // Noise is always evaluated: its draws are shared with every LFO and instance.
    const bool inUse[2] = {LfoInUse(engine, 0) || engine.lfoShape[0] == kShapeNoise,
                           LfoInUse(engine, 1) || engine.lfoShape[1] == kShapeNoise};
    return EvaluateLfosWhere(engine, inUse);
}

// ============================================================================================
// [SECTION] Control-block update
// ============================================================================================

double ModulatedSegmentGain(double segmentGain, double halfLifeFactor) {
    if (!(segmentGain < 1.0)) return segmentGain;
    const double log2Gain = std::log2(std::max(segmentGain, 1e-24));
    const double x = halfLifeFactor / -log2Gain;
    return std::exp2(-1.0 / std::max(x, 1e-24));
}

double EndLowpassCoefficient(double lowpassParam, double readStep, double endDelaySamples) {
    // s^2 / (s^2 + 1/cur^2) written as s^2 cur^2 / (s^2 cur^2 + 1): a read point at zero delay
    // (cur = 0) leaves e unchanged instead of dividing by zero.
    const double motion = readStep * readStep * endDelaySamples * endDelaySamples;
    const double e = lowpassParam * (1.0 + kEndLowpassOpening * motion / (motion + 1.0));
    return 2.0 * e / (e + 1.0);
}

ControlBlockModulation BeginModulatedControlBlock(FdnEngine& engine, LfoWraps wraps) {
    DrawSampleHold(engine, wraps);
    ControlBlockModulation modulation;
    modulation.lfo = EvaluateLfosInUse(engine);
    modulation.rms = std::sqrt(std::max(static_cast<double>(engine.envelope), 0.0));
    modulation.decayFactor = engine.flags.Has(kFeedbackOn) ? DecayDynamicsFactor(engine) : 1.0;
    modulation.outputFactor = OutputDynamicsFactor(engine);
    return modulation;
}

namespace {

// The output vectors carry the compensation for the drive the update designed; while the
// saturator's drive still glides toward it (evenly in decibels, far slower than the output
// vectors smooth), the level follows the drive in use instead: without this the wet output
// would be made up for a drive the loop does not have yet and overshoot. 1 when nothing glides.
double DriveCompensationGliding(const FdnEngine& engine) {
    if (engine.glideSamplesLeft == 0 || engine.drive.f[0] == engine.driveTarget.f[0]) return 1.0;
    return DriveCompensation(Wide(engine.drive.f[0])) / DriveCompensation(Wide(engine.driveTarget.f[0]));
}

}  // namespace

void UpdateModulatedStageTargets(FdnEngine& engine, const ControlBlockModulation& modulation,
                                 const float endDelaySamples[4]) {
    const bool feedbackOn = engine.flags.Has(kFeedbackOn);
    const bool frozen = engine.flags.Has(kFreezeActive);
    const double inverterFreq = InverterFreqInUse(engine);
    for (int k = 0; k < kLanes; ++k) {
        const double lfo1 = Wide(modulation.lfo.lfo1[k]);
        const double lfo2 = Wide(modulation.lfo.lfo2[k]);

        // Decay time: the half-life of every segment times m F.
        const double halfLifeFactor =
            (1.0 + lfo1 * Wide(engine.lfoDecayDepth[0]) + lfo2 * Wide(engine.lfoDecayDepth[1])) *
            modulation.decayFactor;
        for (int s = 0; s < kReadPoints; ++s) {
            const float gain = engine.segmentGain[s].f[k];
            engine.segmentGainTarget[s].f[k] =
                feedbackOn ? LoopTarget(ModulatedSegmentGain(Wide(gain), halfLifeFactor)) : gain;
        }

        // End lowpass opened while the read point moves. Frozen segments stay transparent: the
        // opening would lift a coefficient of 1 above 1, a boost of the highs that grows without
        // decay to hold it.
        const double e = Wide(engine.lowpassParam[kReadEnd].f[k]);
        engine.endLowpassTarget.f[k] = static_cast<float>(
            frozen ? 2.0 * e / (e + 1.0)
                   : EndLowpassCoefficient(e, Wide(engine.readStep.f[k]), Wide(endDelaySamples[k])));

        // Output level.
        const double level = (1.0 + lfo1 * Wide(engine.lfoOutputDepth[0]) + lfo2 * Wide(engine.lfoOutputDepth[1])) *
                             modulation.outputFactor * DriveCompensationGliding(engine);
        engine.outputTargetL.f[k] = LoopTarget(Wide(engine.outputVectorL.f[k]) * level);
        engine.outputTargetR.f[k] = LoopTarget(Wide(engine.outputVectorR.f[k]) * level);

        // Inverter frequency.
        const double octaves = lfo1 * Wide(engine.lfoInverterDepth[0]) + lfo2 * Wide(engine.lfoInverterDepth[1]) +
                               modulation.rms * Wide(engine.envInverterDepth);
        engine.inverterTarget.f[k] = static_cast<float>(InverterCoefficientAt(engine, inverterFreq, octaves));
    }
}

void UpdateStaticStageTargets(FdnEngine& engine) {
    for (int s = 0; s < kReadPoints; ++s) engine.segmentGainTarget[s] = engine.segmentGain[s];
    engine.outputTargetL = engine.outputVectorL;
    engine.outputTargetR = engine.outputVectorR;
    if (const double compensation = DriveCompensationGliding(engine); compensation != 1.0) {
        for (int k = 0; k < kLanes; ++k) {
            engine.outputTargetL.f[k] = static_cast<float>(Wide(engine.outputVectorL.f[k]) * compensation);
            engine.outputTargetR.f[k] = static_cast<float>(Wide(engine.outputVectorR.f[k]) * compensation);
        }
    }
    const float coefficient = static_cast<float>(InverterCoefficientAt(engine, InverterFreqInUse(engine), 0.0));
    for (int k = 0; k < kLanes; ++k) {
        const double e = Wide(engine.lowpassParam[kReadEnd].f[k]);
        engine.endLowpassTarget.f[k] = static_cast<float>(2.0 * e / (e + 1.0));
        engine.inverterTarget.f[k] = coefficient;
    }
}

}  // namespace nevik
