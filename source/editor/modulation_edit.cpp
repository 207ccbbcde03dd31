// modulation_edit.cpp: the modulation tab's conversions (see modulation_edit.h).
//
// Index
//   [SECTION] LFO
//   [SECTION] Envelope
//   [SECTION] Ratios
//   [SECTION] The dynamics curve

#include "editor/modulation_edit.h"

#include <cmath>

#include "neviklib/ui-im-main.h"

namespace nevik {

namespace {
constexpr double kDbToDecades = 0.05;   // amplitude dB -> decades
constexpr float kPercentAsTimes = 100.0f;  // envDelayDepth above this is shown in times
constexpr float kPercentPerUnit = 100.0f;  // support: shown in percent
constexpr float kRatioOff = 1.0f;          // a ratio's box starts at 1 : 1, off
}  // namespace

// ============================================================================================
// [SECTION] LFO
// ============================================================================================

std::int32_t StepLfoShape(std::int32_t shape, int step) {
    const std::int32_t from = ((shape % kLfoShapeCount) + kLfoShapeCount) % kLfoShapeCount;
    const std::int32_t by = ((step % kLfoShapeCount) + kLfoShapeCount) % kLfoShapeCount;
    return (from + by) % kLfoShapeCount;
}

const char* LfoShapeName(std::int32_t shape) { return kLfoShapeNames[StepLfoShape(shape, 0)]; }

// ============================================================================================
// [SECTION] Envelope
// ============================================================================================

ValueBox EnvelopeDelayDepthBox(float stored) {
    const ProgramControl& row = Control(kControlEnvDelayDepth);
    const float magnitude = std::fabs(stored);
    if (magnitude > kPercentAsTimes)
        return ValueBox{"$&times;", row.minimum / kPercentAsTimes, row.maximum / kPercentAsTimes, row.mapping,
                        magnitude / kPercentAsTimes, kPercentAsTimes};
    return ValueBox{row.format, row.minimum, row.maximum, row.mapping, magnitude, 1.0f};
}

ValueBox EnvelopeInverterDepthBox(float stored) {
    const ProgramControl& row = Control(kControlEnvInverterDepth);
    return ValueBox{row.format, row.minimum, row.maximum, row.mapping, std::fabs(stored), 1.0f};
}

float SignedDepthFromBox(float stored, const ValueBox& box, float result) {
    return std::copysign(result * box.storedUnit, stored);
}

bool DepthNegative(float stored) { return std::signbit(stored); }
float InvertDepthSign(float stored) { return -stored; }

ValueBox SupportBox(float stored) {
    const ProgramControl& row = Control(kControlSupport);
    return ValueBox{row.format, row.minimum, row.maximum, row.mapping, stored * kPercentPerUnit, 0.01f};
}

// ============================================================================================
// [SECTION] Ratios
// ============================================================================================

ValueBox RatioBox(float ratio, DynamicsSection section) {
    const ProgramControl& row = Control(section == DynamicsSection::kDecay ? kControlDecayRatio : kControlOutputRatio);
    if (ratio > 0.0f && ratio < 1.0f) {
        const int mapping = section == DynamicsSection::kDecay ? kMapLog : kMapLogZeroStop;
        return ValueBox{"%1.1f : 1", kRatioOff, row.minimum, mapping, 1.0f / ratio, 1.0f};
    }
    return ValueBox{row.format, kRatioOff, row.maximum, row.mapping, ratio, 1.0f};
}

float RatioFromBox(float ratio, float result) {
    if (ratio > 0.0f && ratio < 1.0f) return result >= 1.0f ? 1.0f / result : 1.0f;
    return result;
}

float DuckClicked(float ratio) { return RatioGates(ratio) && ratio > 0.0f ? 1.0f / ratio : ratio; }
float GateClicked(float ratio) { return RatioDucks(ratio) ? 1.0f / ratio : ratio; }

// ============================================================================================
// [SECTION] The dynamics curve
// ============================================================================================
// The engine's curves (dynamics.h) written over the amplitude a = 10^decades instead of the
// mean square:
//   k = 1/r - 1 (r <= 1) or 1 - 1/r (r > 1); T = 10^(thr/20); G0 = 10^(thr/20 k) for r < 1, else 1
//   r <= 1: f = (G0 + 1) a^k / (a^k + G0)      (r = 1: k = 0, G0 = 1, f = 1: off)
//   r > 1:  f = (T / (a + T))^k
// A ratio of 0 or below is off, as in the engine.

double DynamicsCurveLevel(double decades, float ratio, float thresholdDb, float support, bool outputMode, float gain) {
    const double r = ratio > 0.0f ? static_cast<double>(ratio) : 1.0;  // as the engine: none is off
    const double thr = static_cast<double>(thresholdDb);
    const double k = r <= 1.0 ? 1.0 / r - 1.0 : 1.0 - 1.0 / r;
    const double threshold = std::pow(10.0, thr * kDbToDecades);
    const double g0 = r < 1.0 ? std::pow(10.0, thr * kDbToDecades * k) : 1.0;
    const double a = std::pow(10.0, decades);
    double f = k != 0.0 ? std::pow(10.0, decades * k) : 1.0;
    if (r <= 1.0) f = (g0 + 1.0) * f / (f + g0);
    else f = std::pow(threshold / (a + threshold), k);
    const double g = static_cast<double>(gain);
    if (outputMode) return f * g * a;
    const double s = static_cast<double>(support);
    return f * g * (1.0 - s) + s;
}

}  // namespace nevik
