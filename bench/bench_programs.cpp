// bench_programs.cpp: the benchmark programs, written out field by field.

#include "bench_programs.h"

#include <algorithm>
#include <cstring>

namespace nevik::bench {
namespace {

// Copies at most size minus one characters, so the last byte of each array keeps the zero it got
// from the value-initialized record in HallBase and still ends a name or description that is too
// long.
void SetName(ProgramRecord& record, const char* name, const char* description) {
    std::strncpy(record.name, name, kProgramNameSize - 1);
    std::strncpy(record.description, description, kProgramDescriptionSize - 1);
}

using PerLine = float[kNumLines];

// Line lengths (times the time base) and the three tap positions (fractions of each line).
void SetLines(ProgramRecord& record, const PerLine& lengths, const PerLine& tap1, const PerLine& tap2,
              const PerLine& tap3) {
    for (int k = 0; k < kNumLines; ++k) {
        record.delayLength[k] = lengths[k];
        record.tap1Position[k] = tap1[k];
        record.tap2Position[k] = tap2[k];
        record.tap3Position[k] = tap3[k];
    }
}

// A neutral LFO: running, but modulating nothing.
LfoSettings IdleLfo(float periodSeconds) {
    // All depths are zero, so the period only sets how fast the LFO runs; nothing it could drive
    // is moved.
    return LfoSettings{.period = periodSeconds, .delayDepth = 0.0f, .spread = 0.0f, .shape = kShapeSine,
                       .decayDepth = 0.0f, .outputDepth = 0.0f, .shift = 0.0f, .inverterDepth = 0.0f};
}

// The hall both reverb classes share: lines of 85 to 188 ms, a half-life of 0.55 s (60 dB of
// decay in about 5.5 s), highcut at 9.6 kHz, lowcut at 20 Hz, a shortened low
// band around 60 Hz and the inverter at 300 Hz.
ProgramRecord HallBase() {
    // The braces value-initialize every field, so whatever is not set below starts at zero: the
    // name and description bytes SetName relies on, and for example tapOutputGain, which only the
    // multitap program sets.
    ProgramRecord record{};
    record.magic = kProgramMagic;
    record.version = kProgramVersion;
    // Swapped rows and columns, plus the time base mode shifted into its field of the flags word.
    record.flags = kFlagSwapRowsColumns | (kTimeBaseSeconds << kTimeBaseModeShift);
    record.dryLevel = 40.0f;
    record.wetLevel = 75.0f;
    record.timeBase = 0.085f;
    // Lengths are multiples of timeBase: 1.0 × 0.085 s gives 85 ms and 2.20853 × 0.085 s about 188
    // ms, the shortest and longest line.
    SetLines(record, {1.0f, 1.36143f, 2.20853f, 1.8591f}, {0.331f, 0.383f, 0.315f, 0.403f},
             {0.607f, 0.609f, 0.602f, 0.602f}, {0.730f, 0.776f, 0.764f, 0.800f});
    // A factor of 1 for every line, so TailDecaySeconds finds a slowest-line factor of 1 for the
    // hall and the programs built on it.
    for (float& factor : record.lineHalfLife) factor = 1.0f;
    // Like the lengths, this counts in time-base units: 6.5 × 0.085 s ≈ 0.55 s of half-life.
    record.halfLife = 6.5f;
    const float u[4] = {0.707107f, 0.0f, 0.0f, -0.707107f};
    const float v[4] = {0.0f, -0.707107f, 0.707107f, 0.0f};
    for (int i = 0; i < 4; ++i) {
        record.matrixU[i] = u[i];
        record.matrixV[i] = v[i];
    }
    record.alpha = 90.0f;
    record.beta = -5.0f;
    record.lowcut = 20.0f;
    record.highcut = 9600.0f;
    record.inverterFreq = 300.0f;
    record.drive = 0.0f;
    record.overunity = 0.0f;
    record.midCenter = 60.0f;
    record.midQ = 0.78f;
    record.midStretch = 0.6f;
    record.phi = 45.0f;
    record.theta = 10.0f;
    record.lfo[0] = IdleLfo(3.5f);
    record.lfo[1] = IdleLfo(1.0f);
    record.attack = 0.002f;
    record.release = 0.05f;
    record.envDelayDepth = 0.0f;
    record.decayRatio = 1.0f;
    record.decayThreshold = 0.0f;
    record.outputRatio = 1.0f;
    record.outputThreshold = 0.0f;
    record.support = 0.0f;
    record.envInverterDepth = 0.0f;
    // One row per line, one column per stereo channel, for what goes into each line and what each
    // line sends out.
    const float in[kNumLines][2] = {{0.966f, 0.259f}, {0.259f, 0.966f}, {-0.483f, 0.129f}, {0.129f, -0.483f}};
    const float out[kNumLines][2] = {{0.483f, 0.129f}, {0.129f, 0.483f}, {-1.0f, 0.0f}, {0.0f, -1.0f}};
    for (int k = 0; k < kNumLines; ++k) {
        record.inputVector[k][0] = in[k][0];
        record.inputVector[k][1] = in[k][1];
        record.outputVector[k][0] = out[k][0];
        record.outputVector[k][1] = out[k][1];
    }
    record.inputGain = 1.0f;
    record.outputGain = 1.0f;
    return record;
}

}  // namespace

ProgramRecord StaticReverbProgram() {
    // The base record unchanged; only the name and description are added.
    ProgramRecord record = HallBase();
    SetName(record, "Bench static hall", "Hall reverb without modulation or taps.");
    return record;
}

ProgramRecord ModulatedReverbProgram() {
    // Keeps the hall's lines, matrix and filters, so its cost differs from the static hall only by
    // the LFOs and the envelope.
    ProgramRecord record = HallBase();
    SetName(record, "Bench modulated hall", "Hall reverb with both LFOs and the envelope active.");
    // LFO1: slow sine chorus of the line lengths, with some decay and level motion.
    record.lfo[0] = LfoSettings{.period = 3.5f, .delayDepth = 1.5f, .spread = 100.0f, .shape = kShapeSine,
                                .decayDepth = 10.0f, .outputDepth = 5.0f, .shift = 0.0f, .inverterDepth = 0.0f};
    // LFO2: faster triangle on the lengths, the decay and the inverter frequency.
    record.lfo[1] = LfoSettings{.period = 0.7f, .delayDepth = 0.5f, .spread = 50.0f, .shape = kShapeTriangle,
                                .decayDepth = 5.0f, .outputDepth = 0.0f, .shift = 90.0f, .inverterDepth = 0.5f};
    // Envelope: ducks the decay above -24 dBFS and pushes the lines and the inverter a little.
    record.attack = 0.01f;
    record.release = 0.15f;
    record.envDelayDepth = 2.0f;
    record.decayRatio = 2.0f;
    record.decayThreshold = -24.0f;
    record.support = 0.3f;
    record.outputRatio = 1.0f;
    record.envInverterDepth = 0.5f;
    return record;
}

ProgramRecord HeavyMultitapProgram() {
    ProgramRecord record = HallBase();
    SetName(record, "Bench heavy multitap", "Multitap echo, inner feedback, cross mixing, saturation.");
    // Replaces the flags word as a whole, so the hall's kFlagSwapRowsColumns is dropped and the
    // time base mode has to be set again.
    record.flags = kFlagMultitap | kFlagInnerFeedback | kFlagCrossMixing | kFlagTapOutputs |
                   kFlagFiltersBeforeOutput | 0x200u /* emphasis "H" */ |
                   (kTimeBaseSeconds << kTimeBaseModeShift);
    record.timeBase = 0.125f;
    // With the time base of 0.125 s the lines are 125, 187.5, 250 and 343.75 ms long.
    SetLines(record, {1.0f, 1.5f, 2.0f, 2.75f}, {0.25f, 0.2f, 0.3f, 0.22f}, {0.5f, 0.45f, 0.55f, 0.5f},
             {0.75f, 0.7f, 0.8f, 0.77f});
    // 8 × 0.125 s gives a half-life of 1 s.
    record.halfLife = 8.0f;
    record.lowcut = 80.0f;
    record.highcut = 6000.0f;
    record.inverterFreq = 1200.0f;
    record.drive = 2.0f;
    record.overunity = 1.0f;
    record.midCenter = 800.0f;
    record.midQ = 0.7f;
    record.midStretch = 1.5f;
    record.phi = 30.0f;
    record.theta = 20.0f;
    record.tapOutputGain[0] = 0.5f;
    record.tapOutputGain[1] = 0.35f;
    record.tapOutputGain[2] = 0.25f;
    return record;
}

ProgramRecord ShimmerPitchProgram() {
    ProgramRecord record = HallBase();
    SetName(record, "Bench shimmer", "Octave-up grain shifter in the feedback of the hall's lines.");
    // All four lines get the same length of 1 × 0.04 s, 40 ms, and the same tap positions.
    record.timeBase = 0.04f;
    SetLines(record, {1.0f, 1.0f, 1.0f, 1.0f}, {0.3f, 0.3f, 0.3f, 0.3f}, {0.6f, 0.6f, 0.6f, 0.6f},
             {0.8f, 0.8f, 0.8f, 0.8f});
    record.halfLife = 8.0f;
    record.inverterFreq = 0.0f;
    record.lfo[0] = LfoSettings{.period = 0.08f, .delayDepth = 100.0f, .spread = 90.0f, .shape = kShapeRampDown,
                                .decayDepth = 0.0f, .outputDepth = 0.0f, .shift = 0.0f, .inverterDepth = 0.0f};
    record.lfo[1] = LfoSettings{.period = -1.0f, .delayDepth = 0.0f, .spread = 90.0f, .shape = kShapeSine,
                                .decayDepth = 100.0f, .outputDepth = 100.0f, .shift = -90.0f, .inverterDepth = 0.0f};
    return record;
}

ProgramRecord SaturatingBoxProgram() {
    ProgramRecord record = HallBase();
    SetName(record, "Bench saturating box", "Short lines without feedback, driven hard before the output.");
    // No feedback flags, only filters before the output, the emphasis bit and the time base mode.
    record.flags = kFlagFiltersBeforeOutput | 0x200u /* emphasis "H" */ | (kTimeBaseSeconds << kTimeBaseModeShift);
    record.dryLevel = 0.0f;
    record.wetLevel = 100.0f;
    // With 0.5 ms of time base the longest line is 2.3 × 0.5 ms ≈ 1.15 ms.
    record.timeBase = 0.0005f;
    SetLines(record, {1.0f, 1.4f, 1.8f, 2.3f}, {0.25f, 0.25f, 0.25f, 0.25f}, {0.5f, 0.5f, 0.5f, 0.5f},
             {0.75f, 0.75f, 0.75f, 0.75f});
    // A half-life of zero, so TailDecaySeconds returns 0 for this program.
    record.halfLife = 0.0f;
    record.drive = 12.0f;
    record.overunity = 3.0f;
    record.outputGain = 0.18f;  // -15 dB
    return record;
}

// Multiplies the half-life in time-base units by the time base, the largest per-line factor and
// the band stretch, then takes 150 of those half-lives. For the hall: 6.5 × 0.085 × 1 × max(1,
// 0.6) ≈ 0.55 s, so about 83 s. For the multitap: 8 × 0.125 × 1 × 1.5 = 1.5 s, so 225 s.
double TailDecaySeconds(const ProgramRecord& record) {
    double slowestLine = 0.0;
    for (float factor : record.lineHalfLife) slowestLine = std::max(slowestLine, static_cast<double>(factor));
    // A stretch below 1 is clamped to 1, so it never shortens the estimate.
    const double stretch = std::max(1.0, static_cast<double>(record.midStretch));
    const double halfLifeSeconds =
        static_cast<double>(record.halfLife) * static_cast<double>(record.timeBase) * slowestLine * stretch;
    return 150.0 * halfLifeSeconds;
}

}  // namespace nevik::bench
