// modulation.h: the two LFOs, the process-wide random generator, the modulation setup and the
// modulated targets of the control-block update.
//
// Index
//   [SECTION] Random generator
//   [SECTION] Modulation setup (parameter update)
//   [SECTION] LFO phases and waveforms
//   [SECTION] Control-block update
//
// The LFOs are evaluated once per control block and per line, never per sample: the loop glides
// or smooths toward the block's targets. Line k reads its LFO at the phase offset k pi/2 times
// the LFO's spread, plus its shift. LFO2 with a negative period runs on LFO1's phase (with its
// own spread, shift and shape).
//
// Control-block update (RunControlBlockUpdate, parameter_update.h), as the engine's control-block
// loop calls it at every block start, after it has wrapped the LFO phases (WrapLfoPhases):
//
//   modulationActive set:
//     1. ControlBlockModulation mod = BeginModulatedControlBlock(engine, wraps);
//          sample-and-hold draws, LFO values per line, rms, decay factor F, output factor D
//     2. SteerDelayTargets (delay_network.h): the delay read steering of every line from the
//          LFO values and mod.rms, which yields each line's present end-segment delay `cur` in
//          samples and readStep
//     3. UpdateModulatedStageTargets(engine, mod, cur);
//          segmentGainTarget, endLowpassTarget, outputTargetL/R, inverterTarget
//   modulationActive clear:
//     UpdateStaticStageTargets(engine);  and readStep = 0 (steering)

#pragma once

#include <atomic>
#include <cstdint>

namespace nevik {

struct FdnEngine;
struct ProgramRecord;

// ============================================================================================
// [SECTION] Random generator
// ============================================================================================
// One 32-bit state per process, 1 at library load, never reset, shared by all instances and
// both LFOs: next(x) = (x * 3513381) AND 0x7FFFFF; a drawn value is x 2^-22 - 1, in [-1, 1).
// [any-thread]: audio threads of several instances may interleave their draws, which only
// changes which numbers each one gets (each draw is a relaxed load and store).

extern std::atomic<std::uint32_t> lfoRandomState;

constexpr std::uint32_t NextRandom(std::uint32_t state) {
    return (state * 3513381u) & 0x7FFFFFu;
}
constexpr float RandomValue(std::uint32_t state) {
    return static_cast<float>(state) * (1.0f / 4194304.0f) - 1.0f;
}
// Advances the process-wide state once and returns the drawn value.
float DrawRandom();

// ============================================================================================
// [SECTION] Modulation setup (parameter update)
// ============================================================================================

// [audio-thread, parameter update, when modulationDirty was set]
// Sets modulationActive and controlBlockLength (20 ms, shortened to at least 32 blocks per cycle
// of every LFO that modulates something and to half the attack and release when the envelope
// modulates), the per-LFO fields (phase step, shape, spread, shift, depths) and the dynamics
// curves (dynamics.h). The per-line delay depths are the engine's (ComputeDelayDepths, run by
// the update afterwards). Returns true: the update then lays the ring out again.
bool ComputeModulationSetup(FdnEngine& engine, const ProgramRecord& record, double sampleRateHz);

// ============================================================================================
// [SECTION] LFO phases and waveforms
// ============================================================================================

// Which LFO phases passed 2 pi since the last control block.
struct LfoWraps {
    bool lfo1;
    bool lfo2;
};

// [audio-thread, control-block start] Notes each phase as wrapped when it is >= 2 pi and reduces
// it to its remainder modulo 2 pi (sign of the dividend).
LfoWraps WrapLfoPhases(FdnEngine& engine);

// [audio-thread, after each chunk of the control-block loop] lfoPhase += lfoPhaseStep n.
void AdvanceLfoPhases(FdnEngine& engine, std::uint32_t samples);

// Value of one of the deterministic shapes ("Sine" .. "Square") at `angle` radians; r is the
// angle reduced modulo 2 pi. "S&H" and "Noise" need the engine's state (EvaluateLfos); other
// shapes give 0.
float LfoShapeValue(std::int32_t shape, float angle);

// LFO values of one control block, per line.
struct LfoValues {
    float lfo1[4];
    float lfo2[4];
};

// [audio-thread, control-block start] Sample-and-hold draws for the LFOs that wrapped (LFO2 also
// when it follows LFO1 and LFO1 wrapped), then both LFOs on every line. "Noise" draws a new
// number per line and block, smoothed by a state shared by the four lines of one LFO.
void DrawSampleHold(FdnEngine& engine, LfoWraps wraps);
LfoValues EvaluateLfos(FdnEngine& engine);

// [audio-thread, control-block start] EvaluateLfos for the control block: an LFO that modulates
// nothing (every depth 0, not "Noise") is left at 0 instead of evaluated, which gives the same
// targets, since its value only ever meets its depths.
LfoValues EvaluateLfosInUse(FdnEngine& engine);

// ============================================================================================
// [SECTION] Control-block update
// ============================================================================================

struct ControlBlockModulation {
    LfoValues lfo;
    double rms;            // sqrt(envelope): drives delay length and inverter frequency
    double decayFactor;    // F: multiplies every segment's half-life (1 without feedback)
    double outputFactor;   // D: multiplies the output level
};

// [audio-thread, control-block start, modulationActive] Steps 1 of the update above.
ControlBlockModulation BeginModulatedControlBlock(FdnEngine& engine, LfoWraps wraps);

// [audio-thread, control-block start, modulationActive] Step 3 of the update above.
// endDelaySamples[k] is line k's present end-segment delay (`cur` of the read steering); with
// readStep it opens the end lowpass while the read point moves.
void UpdateModulatedStageTargets(FdnEngine& engine, const ControlBlockModulation& modulation,
                                 const float endDelaySamples[4]);

// [audio-thread, control-block start, modulationActive clear] The static values as targets:
// segmentGainTarget = segmentGain, outputTarget = outputVector, endLowpassTarget = 2e/(e + 1),
// inverterTarget from inverterFreq. (readStep = 0 is the read steering's.)
void UpdateStaticStageTargets(FdnEngine& engine);

// Segment gain under a half-life factor: G^(1 / factor), evaluated as 2^(-1 / max(x, 1e-24)) with
// x = factor / -log2(G); a factor of 0 or below gives 0 (no sustain). Gains of 1 or more (freeze,
// or a lowcut compensation on a very long half-life) are returned unchanged.
double ModulatedSegmentGain(double segmentGain, double halfLifeFactor);

// End-segment lowpass target for design value e while the read point moves by `readStep` per
// sample at a delay of `endDelaySamples`: e' = e (1 + 0.75 s^2 / (s^2 + 1/cur^2)), 2e'/(e' + 1).
double EndLowpassCoefficient(double lowpassParam, double readStep, double endDelaySamples);

}  // namespace nevik
