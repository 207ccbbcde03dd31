// modulation_edit.h: what the modulation tab ("MOD") does to the record, without the drawing.
//
// Index
//   [SECTION] LFO: period, shape, spread
//   [SECTION] Envelope: depths, support, out gain
//   [SECTION] Ratio boxes and the Duck and Gate buttons
//   [SECTION] The dynamics curve
//
// Every box of the tab shows a value derived from a stored one (a scaled, inverted, signed or
// decibel form). The tab stores a box's result only in the frame in which the box changed it, so
// that redrawing never drifts a stored value through a round trip of the conversion.
//
// Ratios (decayRatio, outputRatio): 1 is off, above 1 ducks (loud input shortens the decay or
// lowers the output), below 1 gates (quiet input does); dynamics.h has the engine's side.
//
// Thread safety: [any-thread] (pure functions on the caller's values).

#pragma once

#include <cstdint>

#include "program/program_controls.h"
#include "program/program_record.h"

namespace nevik {

// ============================================================================================
// [SECTION] LFO: period, shape, spread
// ============================================================================================

inline constexpr int kLfoShapeCount = static_cast<int>(Control(kControlLfo1Shape).maximum) + 1;
inline constexpr const char* kLfoShapeNames[kLfoShapeCount] = {"Sine",   "Triangle", "RampUp", "RampDown",
                                                               "Square", "S&H",      "Noise"};

// The shape after a StepButton result (+1 next, -1 previous), wrapping modulo 7. A stored shape
// outside 0..6 steps from its value taken modulo 7.
std::int32_t StepLfoShape(std::int32_t shape, int step);
// The shape's name; a shape outside 0..6 is named by its value modulo 7.
const char* LfoShapeName(std::int32_t shape);

// The period LFO2's box edits while it follows LFO1: EditedLfoPeriod (program/program_controls.h).
// "S" on LFO2: lit while LFO2 follows LFO1 (its period is negative). A click negates the period,
// so switching it off gives LFO2 back its own magnitude.
inline bool Lfo2Follows(const ProgramRecord& record) { return record.lfo[1].period < 0.0f; }
inline void ToggleLfo2Follows(ProgramRecord& record) { record.lfo[1].period = -record.lfo[1].period; }

// Spread is shown as 0.9 times the stored value: ShownSpread, StoredSpread (program/program_controls.h).

// ============================================================================================
// [SECTION] Envelope: depths, support, out gain
// ============================================================================================

// A value box over a derived value: what NumberDrag is given, and how its result is stored.
struct ValueBox {
    const char* format;
    float minimum, maximum;
    int mapping;       // ValueMapping
    float shown;       // the value the box starts the frame with
    float storedUnit;  // stored magnitude = result x storedUnit
};

// The envelope's signed depths: the box edits the magnitude, "neg" the sign.
//   envDelayDepth (%): up to 100 shown as is, by its row; above 100 shown divided by 100 with
//     "$&times;" (the row's range divided by 100) and stored back multiplied by 100
//   envInverterDepth (times): by its row
// Both are logarithmic with a stop at zero.
ValueBox EnvelopeDelayDepthBox(float stored);
ValueBox EnvelopeInverterDepthBox(float stored);
// The stored value for a box result: the magnitude result x storedUnit with the stored value's
// sign, a negative zero included (so that the sign survives a drag through zero).
float SignedDepthFromBox(float stored, const ValueBox& box, float result);
// "neg": lit while the sign bit is set; a click inverts the sign.
bool DepthNegative(float stored);
float InvertDepthSign(float stored);

// Support: shown in percent, by its row.
ValueBox SupportBox(float stored);

// Out gain is shown in decibels: OutGainDb, OutGainLinear (program/program_controls.h).

// ============================================================================================
// [SECTION] Ratio boxes and the Duck and Gate buttons
// ============================================================================================

enum class DynamicsSection { kDecay, kOutput };

// The ratio's box:
//   ratio below 1 (gate): "%1.1f : 1", 1 to the row's gate reach, the value 1/ratio; logarithmic
//     on DECAY, logarithmic with a stop at zero on OUTPUT
//   ratio 1 or above (duck or off): the row's format, 1 to the row's duck reach, logarithmic, the
//     ratio itself
ValueBox RatioBox(float ratio, DynamicsSection section);
// The ratio for the box's result: 1/result for a gate box, the result for the other. A gate box
// dragged to its stop at zero turns the curve off (ratio 1) instead of storing 1/0.
float RatioFromBox(float ratio, float result);
// "Duck" (lit above 1) turns a gate into the duck of the same strength; "Gate" (lit below 1) the
// other way; at exactly 1 (off) neither changes anything, nor does a button that is lit already.
inline bool RatioDucks(float ratio) { return ratio > 1.0f; }
inline bool RatioGates(float ratio) { return ratio < 1.0f; }
float DuckClicked(float ratio);
float GateClicked(float ratio);

// ============================================================================================
// [SECTION] The dynamics curve
// ============================================================================================

// The curve's plotted level at input level `decades` (log10 of the amplitude, -4.5 to 0 on the
// plot): the dynamics factor f of the engine's curve for this ratio and threshold, then
//   decay mode   f gain (1 - support) + support      (the factor on the decay time)
//   output mode  f gain 10^decades                   (the output level)
double DynamicsCurveLevel(double decades, float ratio, float thresholdDb, float support, bool outputMode, float gain);

// The plot's vertical scale: pixels per decade of level as a fraction of the plot's size n, so
// that a level of 1 is at the top; the decay plot shows two decades, the output plot 4.5.
inline constexpr double kDecayPlotDecadeScale = 0.5;
inline constexpr double kOutputPlotDecadeScale = 0.22222222;

}  // namespace nevik
