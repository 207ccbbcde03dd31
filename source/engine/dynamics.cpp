// dynamics.cpp: envelope coefficients and the two dynamics curves.
//
// Index
//   [SECTION] Envelope settings
//   [SECTION] Dynamics curves

#include "engine/dynamics.h"

#include <algorithm>
#include <cmath>

#include "engine/fdn_engine.h"
#include "program/program_record.h"

namespace nevik {

namespace {
constexpr double kEnvelopeFloor = 1e-24;   // added to the mean square before powers and roots
constexpr double kDbToLog10 = 0.05;        // amplitude dB -> decades

// Float fields enter the double-precision design explicitly.
constexpr double Wide(float x) { return static_cast<double>(x); }
}  // namespace

// ============================================================================================
// [SECTION] Envelope settings
// ============================================================================================

double EnvelopeCoefficient(double halfLifeSeconds, double sampleRateHz) {
    return 1.0 - std::exp2(-1.0 / (std::max(halfLifeSeconds, kMinEnvelopeSeconds) * sampleRateHz));
}

void ComputeEnvelopeCoefficients(FdnEngine& engine, const ProgramRecord& record, double sampleRateHz) {
    engine.attackCoef = static_cast<float>(EnvelopeCoefficient(Wide(record.attack), sampleRateHz));
    engine.releaseCoef = static_cast<float>(EnvelopeCoefficient(Wide(record.release), sampleRateHz));
}

DynamicsCurve DesignDynamicsCurve(double ratio, double thresholdDb) {
    if (ratio > 1.0) return {1.0 - 1.0 / ratio, std::pow(10.0, thresholdDb * kDbToLog10)};
    if (ratio > 0.0 && ratio < 1.0) {
        return {1.0 / ratio, std::pow(10.0, thresholdDb * kDbToLog10 * (1.0 / ratio - 1.0))};
    }
    return {0.0, 0.0};
}

void ComputeDynamicsCurves(FdnEngine& engine, const ProgramRecord& record) {
    const DynamicsCurve decay = DesignDynamicsCurve(Wide(record.decayRatio), Wide(record.decayThreshold));
    const DynamicsCurve output = DesignDynamicsCurve(Wide(record.outputRatio), Wide(record.outputThreshold));
    engine.decayExponent = static_cast<float>(decay.exponent);
    engine.decayKnee = static_cast<float>(decay.knee);
    engine.outputExponent = static_cast<float>(output.exponent);
    engine.outputKnee = static_cast<float>(output.knee);
    engine.support = record.support;

    const double depth = Wide(record.envInverterDepth);
    const double octaves = std::log2(std::fabs(depth) + 1.0);
    engine.envInverterDepth = static_cast<float>(depth > 0.0 ? octaves : -octaves);
}

// ============================================================================================
// [SECTION] Dynamics curves
// ============================================================================================

double DynamicsFactor(double exponent, double knee, double envelopePower) {
    const double pe = std::max(envelopePower, 0.0) + kEnvelopeFloor;
    if (exponent > 1.0) {
        // Gate. A knee and level both below the double range (records from elsewhere than the
        // editor) would divide zero by zero; the curve is then fully closed.
        const double y = std::pow(pe, 0.5 * (exponent - 1.0));
        const double denominator = knee + y;
        return denominator > 0.0 ? (knee + 1.0) * y / denominator : 0.0;
    }
    if (exponent > 0.0 && exponent < 1.0) {
        // Duck.
        return std::pow(knee / (std::sqrt(pe) + knee), exponent);
    }
    return 1.0;
}

double DecayDynamicsFactor(const FdnEngine& engine) {
    const double support = Wide(engine.support);
    const double factor = DynamicsFactor(Wide(engine.decayExponent), Wide(engine.decayKnee), Wide(engine.envelope));
    if (engine.decayExponent > 0.0f && engine.decayExponent != 1.0f) {
        return factor * (1.0 - support) + support;
    }
    return 1.0;
}

double OutputDynamicsFactor(const FdnEngine& engine) {
    return DynamicsFactor(Wide(engine.outputExponent), Wide(engine.outputKnee), Wide(engine.envelope));
}

}  // namespace nevik
