// segment_filters.cpp: segment gains, lowpass / highpass / mid design, inverter and saturator
// settings.
//
// Index
//   [SECTION] Constants
//   [SECTION] Magnitude functions
//   [SECTION] Mid-band section and its peak search
//   [SECTION] One segment's design
//   [SECTION] Filter computation
//   [SECTION] Inverter coefficient

#include "engine/segment_filters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/fdn_engine.h"
#include "program/program_record.h"

namespace nevik {

std::atomic<float> midPeakFrequency{0.0f};

// ============================================================================================
// [SECTION] Constants
// ============================================================================================

namespace {

constexpr double kPi = 3.14159265358979323846;

constexpr double kMinSegmentGain = 1e-24;       // floor before logarithms are taken
constexpr double kMinSegmentExponent = 1e-4;    // shortest share of a line's decay per segment
constexpr double kMinLineLength = 0.01;         // delay lengths below this many time bases are raised to it
constexpr double kHighcutOffHz = 50000.0;       // "Highcut" at or above: lowpass off
constexpr double kLowcutOffHz = 2.0;            // "Lowcut" at or below: highpass off
constexpr double kInverterOffHz = 50000.0;      // "Inverter" at or above: allpass off

// Mid-band centre held inside (0, Nyquist): at 0 or a multiple of the sample rate the section's
// design divides by zero, and above Nyquist it folds back. 0.49 keeps the section defined at any
// host rate (a 16 kHz centre at 16 kHz would otherwise land on 1.0).
constexpr double kMidCenterMinNormalized = 1e-5;
constexpr double kMidCenterMaxNormalized = 0.49;
// Floors for values the editor keeps well above them (0.2 and 0.1); records from elsewhere may
// hold 0, where the section's design divides by zero.
constexpr double kMinMidQ = 0.01;
constexpr double kMinMidStretch = 0.01;

// Smallest mid-band gain. A stretch below 1 on a segment with almost no sustain asks for a
// centre gain far below the float range (the section's c3 grows as 1/sqrt(P) and overflows); at
// -120 dB per pass the segment is already silent at the centre.
constexpr double kMinMidGain = 1e-6;

// Smallest end-segment gain the saturator's make-up answers (6 dB of loss per pass): a shorter
// half life gets the make-up of a half life as long as the line (see ComputeSaturator).
constexpr double kLeastMadeUpGain = 0.5;

// Largest saturator scale. A drive just above 0 (a record from elsewhere) asks for scales beyond
// the float range; a scale this large already drives every loop into the +-16 line clamp, and
// keeps the saturator's output and the feedback sums finite.
constexpr double kMaxSaturatorScale = 1e30;

// Peak search: log2 of the normalized bounds (1/4096 and 1/2) and the number of bisection steps.
constexpr double kPeakSearchLowLog2 = -12.0;
constexpr double kPeakSearchHighLog2 = -1.0;
constexpr int kPeakSearchSteps = 24;
constexpr double kPeakSearchSpread = 1.1;

// Float fields enter the double-precision design explicitly.
constexpr double Wide(float x) { return static_cast<double>(x); }

}  // namespace

// ============================================================================================
// [SECTION] Magnitude functions
// ============================================================================================

float LowpassMagnitude(float normalizedFreq, float a) {
    const float sigma = std::sin(static_cast<float>(kPi) * normalizedFreq);
    return a / std::sqrt(a * a + 4.0f * (1.0f - a) * sigma * sigma);
}

float HighpassMagnitude(float normalizedFreq, float h) {
    const float sigma = std::sin(static_cast<float>(kPi) * normalizedFreq);
    return 2.0f * (1.0f - h) * sigma / std::sqrt(h * h + 4.0f * (1.0f - h) * sigma * sigma);
}

float MidMagnitudeSquared(float normalizedFreq, float c1f, float c2f, float c3f) {
    // Evaluated in double: near 0 Hz g approaches 2 and the terms of numerator and denominator
    // cancel to a small fraction of their size, which in float leaves rounding noise of several
    // percent in the ratio the peak search compares.
    const double c1 = Wide(c1f), c2 = Wide(c2f), c3 = Wide(c3f);
    const double b0 = c3 * c1 + 1.0;
    const double b1 = c2 - 2.0 + c1;
    const double b2 = 1.0 - c2 - c3 * c1;
    const double a1 = 2.0 - c2 - c1;
    const double a2 = c2 - 1.0;
    const double g = 2.0 * std::cos(2.0 * kPi * static_cast<double>(normalizedFreq));
    const double numerator =
        b0 * b2 * g * g - 2.0 * b0 * b2 + b0 * b0 + b2 * b2 + (b0 + b2) * g * b1 + b1 * b1;
    const double denominator = a2 * (2.0 + a2) + 1.0 + (g * (a2 - 1.0) + a1) * a1 - g * g * a2;
    return static_cast<float>(numerator / denominator);
}

// ============================================================================================
// [SECTION] Mid-band section and its peak search
// ============================================================================================

MidCoefficients DesignMidSection(double centerNormalized, double q, double peakGain) {
    const double sn = std::sin(2.0 * kPi * centerNormalized);
    const double cs = std::cos(2.0 * kPi * centerNormalized);
    MidCoefficients mid;
    mid.c1 = 4.0 * q * (1.0 - cs) / (2.0 * q + sn);
    mid.c2 = 2.0 * sn / (2.0 * q + sn);
    mid.c3 = (peakGain - 1.0) * sn / (4.0 * q * (1.0 - cs));
    return mid;
}

double MidHalfLifeRatio(double normalizedFreq, const SegmentResponse& segment, const MidCoefficients& mid) {
    const float f = static_cast<float>(normalizedFreq);
    const double loopGain = static_cast<double>(LowpassMagnitude(f, segment.lowpassCoef)) *
                            static_cast<double>(HighpassMagnitude(f, segment.highpassCoef)) *
                            static_cast<double>(segment.gain);
    const double midGain = std::sqrt(static_cast<double>(MidMagnitudeSquared(
        f, static_cast<float>(mid.c1), static_cast<float>(mid.c2), static_cast<float>(mid.c3))));
    return std::log2(loopGain) / std::log2(midGain * loopGain);
}

double SearchMidPeak(double centerNormalized, const SegmentResponse& segment, const MidCoefficients& mid) {
    double lo = kPeakSearchLowLog2;
    double hi = kPeakSearchHighLog2;
    double l = std::log2(centerNormalized);
    for (int step = 0; step < kPeakSearchSteps; ++step) {
        // l is negative: 1.1 l lies below the current frequency, l / 1.1 above it.
        const double below = MidHalfLifeRatio(std::exp2(kPeakSearchSpread * l), segment, mid);
        const double above = MidHalfLifeRatio(std::exp2(l / kPeakSearchSpread), segment, mid);
        if (above - below > 0.0) {
            lo = l;
        } else {
            hi = l;
        }
        l = 0.5 * (lo + hi);
    }
    return std::exp2(l);
}

// ============================================================================================
// [SECTION] One segment's design
// ============================================================================================

namespace {

// The loop gain of one pass through a line: g = 2^(-1/x) with x = half-life / line length (both
// in time bases), so that the level halves after the half-life. x = 0 is the limit of no sustain.
// A negative half-life (the editor never stores one) would ask for a gain above 1 that grows
// beyond the float range; it is held to 1, an endless sustain.
double LinePassGain(double halfLifeTimeBases, double lineLengthTimeBases) {
    if (halfLifeTimeBases == 0.0) return kMinSegmentGain;
    return std::clamp(std::exp2(-lineLengthTimeBases / halfLifeTimeBases), kMinSegmentGain, 1.0);
}

// Lowpass ("Highcut") for a segment of gain G: returns a0, the coefficient of y += a0 (x - y),
// chosen so that G |LP(highcut)| = G^2 (the half-life at the cut frequency is half the nominal
// one). With w = 2 pi highcut G / fs and d = G^2 - 1 this is a0 = w (w - sqrt(w^2 - 4d)) / (2d),
// evaluated in the equivalent form 2w / (w + sqrt(w^2 - 4d)), which neither cancels nor divides
// by zero when G reaches 1.
double DesignLowpassCoef(double highcutHz, double segmentGain, double sampleRateHz) {
    if (highcutHz >= kHighcutOffHz) return 1.0;
    const double omega = std::max(2.0 * kPi * highcutHz * segmentGain / sampleRateHz, 1e-30);
    const double d = std::min(segmentGain * segmentGain - 1.0, 0.0);
    return 2.0 * omega / (omega + std::sqrt(omega * omega - 4.0 * d));
}

// Highpass ("Lowcut") for a segment of gain G: the coefficient h of z += h (x - z), x - z, chosen
// so that G |HP(lowcut)| (1 + h/2) = G^2 approximately. With y = (pi / G) lowcut / fs, D = G^2:
// h = ((D - 2) y + sqrt((y D)^2 + 1 - D)) (-2y) / (4y^2 - 1).
// At y = 1/2 numerator and denominator vanish together; the limit there is (1 - D) / (2 - D),
// used when the denominator is too small to divide by.
double DesignHighpassCoef(double lowcutHz, double segmentGain, double sampleRateHz) {
    if (lowcutHz <= kLowcutOffHz) return 0.0;
    const double y = (kPi / segmentGain) * lowcutHz / sampleRateHz;
    const double D = std::min(segmentGain * segmentGain, 1.0);
    const double denominator = 4.0 * y * y - 1.0;
    if (std::fabs(denominator) < 1e-9) return (1.0 - D) / (2.0 - D);
    return ((D - 2.0) * y + std::sqrt((y * D) * (y * D) + 1.0 - D)) * (-2.0 * y) / denominator;
}

struct SegmentDesign {
    double gain;           // compensated segment gain
    double lowpassParam;   // e
    double lowpassCoef;    // a = 2e / (e + 1)
    double highpassCoef;   // h
    MidCoefficients mid;
};

struct FilterSettings {
    double highcutHz;
    double lowcutHz;
    double midCenterNormalized;
    double midQ;
    double midStretch;
    double sampleRateHz;
};

SegmentDesign DesignSegment(double segmentGain, const FilterSettings& settings) {
    SegmentDesign design;
    const double a0 = DesignLowpassCoef(settings.highcutHz, segmentGain, settings.sampleRateHz);
    design.lowpassCoef = a0;
    design.lowpassParam = a0 / (2.0 - a0);
    design.highpassCoef = DesignHighpassCoef(settings.lowcutHz, segmentGain, settings.sampleRateHz);
    design.gain = segmentGain * (1.0 + 0.5 * design.highpassCoef);

    // Mid band: gain P at the centre, so that the loop gain there becomes
    // (Gc |LP| |HP|)^(1 / stretch): the half-life around the centre times "Mid Stretch".
    const SegmentResponse response{static_cast<float>(design.lowpassCoef),
                                   static_cast<float>(design.highpassCoef),
                                   static_cast<float>(design.gain)};
    const double f0 = settings.midCenterNormalized;
    const double exponent = 1.0 / settings.midStretch - 1.0;
    auto peakGainAt = [&](double normalizedFreq) {
        const float f = static_cast<float>(normalizedFreq);
        const double loopGain = static_cast<double>(HighpassMagnitude(f, response.highpassCoef)) *
                                static_cast<double>(LowpassMagnitude(f, response.lowpassCoef)) *
                                design.gain;
        return std::max(std::pow(loopGain, exponent), kMinMidGain);
    };
    const double centerGain = peakGainAt(f0);
    design.mid = DesignMidSection(f0, std::sqrt(centerGain) * settings.midQ, centerGain);

    // With the half-life stretched the ratio peaks off the centre (the lowpass and highpass shape
    // the loop gain there); take the gain from the peak instead, keeping the section centred.
    if (settings.midStretch > 1.0) {
        const double peakNormalized = SearchMidPeak(f0, response, design.mid);
        midPeakFrequency.store(static_cast<float>(settings.sampleRateHz * peakNormalized),
                               std::memory_order_relaxed);
        const double peakGain = peakGainAt(peakNormalized);
        design.mid = DesignMidSection(f0, std::sqrt(peakGain) * settings.midQ, peakGain);
    }
    return design;
}

void StoreSegment(FdnEngine& engine, int readPoint, int line, const SegmentDesign& design) {
    engine.segmentGain[readPoint].f[line] = static_cast<float>(design.gain);
    engine.lowpassParam[readPoint].f[line] = static_cast<float>(design.lowpassParam);
    engine.lowpass[readPoint].coefficient.f[line] = static_cast<float>(design.lowpassCoef);
    engine.highpass[readPoint].coefficient.f[line] = static_cast<float>(design.highpassCoef);
    engine.mid[readPoint].c1.f[line] = static_cast<float>(design.mid.c1);
    engine.mid[readPoint].c2.f[line] = static_cast<float>(design.mid.c2);
    engine.mid[readPoint].c3.f[line] = static_cast<float>(design.mid.c3);
}

// A segment that passes the signal unchanged at gain `gain`: lowpass open, highpass and mid off.
void StoreTransparentSegment(FdnEngine& engine, int readPoint, int line, double gain) {
    StoreSegment(engine, readPoint, line, SegmentDesign{gain, 1.0, 1.0, 0.0, MidCoefficients{0.0, 0.0, 0.0}});
}

void ClearHighpassAndMidStates(FdnEngine& engine, int readPoint, int line) {
    engine.highpass[readPoint].state.f[line] = 0.0f;
    engine.mid[readPoint].s1.f[line] = 0.0f;
    engine.mid[readPoint].s2.f[line] = 0.0f;
    engine.mid[readPoint].previousInput.f[line] = 0.0f;
}

// ============================================================================================
// [SECTION] Filter computation
// ============================================================================================

// Feedback off (half-life 0): end gain 0, tap gains 1, every filter coefficient and state 0.
void SwitchSegmentsOff(FdnEngine& engine) {
    for (int s = 0; s < kReadPoints; ++s) {
        for (int k = 0; k < kLanes; ++k) {
            StoreSegment(engine, s, k, SegmentDesign{s == kReadEnd ? 0.0 : 1.0, 0.0, 0.0, 0.0,
                                                     MidCoefficients{0.0, 0.0, 0.0}});
            engine.lowpass[s].state.f[k] = 0.0f;
            ClearHighpassAndMidStates(engine, s, k);
        }
    }
}

// Freeze: every segment passes unchanged at gain 1; no decay, no filtering.
void FreezeSegments(FdnEngine& engine) {
    for (int s = 0; s < kReadPoints; ++s) {
        for (int k = 0; k < kLanes; ++k) {
            StoreTransparentSegment(engine, s, k, 1.0);
            ClearHighpassAndMidStates(engine, s, k);
        }
    }
}

void DesignDecayingSegments(FdnEngine& engine, const ProgramRecord& record, double sampleRateHz) {
    const bool multitap = engine.flags.Has(kMultitap);
    const FilterSettings settings{
        static_cast<double>(record.highcut),
        static_cast<double>(record.lowcut),
        std::clamp(static_cast<double>(record.midCenter) / sampleRateHz, kMidCenterMinNormalized,
                   kMidCenterMaxNormalized),
        std::max(static_cast<double>(record.midQ), kMinMidQ),
        std::max(static_cast<double>(record.midStretch), kMinMidStretch),
        sampleRateHz,
    };

    for (int k = 0; k < kLanes; ++k) {
        const double lineLength = std::max(static_cast<double>(record.delayLength[k]), kMinLineLength);
        const double g = LinePassGain(static_cast<double>(record.halfLife) *
                                          static_cast<double>(record.lineHalfLife[k]),
                                      lineLength);

        // The decay of one pass shared among the segments in proportion to their lengths.
        double gain[kReadPoints] = {g, 1.0, 1.0, 1.0};
        if (multitap) {
            const double t1 = Wide(record.tap1Position[k]);
            const double t2 = Wide(record.tap2Position[k]);
            const double t3 = Wide(record.tap3Position[k]);
            gain[kReadTap1] = std::pow(g, std::max(t1, kMinSegmentExponent));
            gain[kReadTap2] = std::pow(g, std::max(t2 - t1, kMinSegmentExponent));
            gain[kReadTap3] = std::pow(g, std::max(t3 - t2, kMinSegmentExponent));
            gain[kReadEnd] = std::pow(g, t3 > 1.0 - kMinSegmentExponent ? kMinSegmentExponent : 1.0 - t3);
        }

        for (int s = 0; s < kReadPoints; ++s) {
            if (multitap || s == kReadEnd) {
                StoreSegment(engine, s, k, DesignSegment(gain[s], settings));
            } else {
                // Taps off: the tap chains do not run; keep them transparent.
                StoreTransparentSegment(engine, s, k, 1.0);
            }
        }
    }
}

void ComputeSaturator(FdnEngine& engine, const ProgramRecord& record) {
    const double drive = Wide(record.drive);
    const bool saturationOn = drive > 0.0;
    engine.flags.Set(kSaturationOn, saturationOn);

    // "L", "N", "H"; the unused fourth pattern (both bits) runs as "N", the plain curve.
    std::uint32_t emphasis = record.flags & kFlagEmphasisMask;
    if (emphasis == kFlagEmphasisMask) emphasis = 0x100;
    engine.emphasisType = emphasis;

    // Small-signal gain of the saturator: the inverse of line 0's end-segment loss raised to
    // "Overunity" (1 makes the loss up exactly), the loss counted at most 6 dB per pass (a half
    // life as long as the line). Only defined with drive; unused otherwise.
    //
    // The bound matters at short half lives: a segment that loses 120 dB per pass (a half life of
    // a twentieth of the line) would ask 360 dB of make-up at "Overunity" 3; the curve, which
    // levels off at that gain over the drive, would then hold every line at its clamp and the
    // output at +12 dBFS on any input. Segments that lose less per pass (every reverb, echo and
    // sustaining loop) keep their make-up unchanged.
    double scale = 0.0;
    if (saturationOn) {
        const double overunity = Wide(record.overunity);
        const double endGain = std::max(static_cast<double>(engine.segmentGain[kReadEnd].f[0]), kLeastMadeUpGain);
        scale = record.halfLife > 0.0f ? std::pow(endGain, -overunity) / drive : (1.0 + overunity) / drive;
        scale = std::min(scale, kMaxSaturatorScale);
    }
    for (int k = 0; k < kLanes; ++k) {
        engine.drive.f[k] = static_cast<float>(drive);
        engine.saturatorScale.f[k] = static_cast<float>(scale);
    }
}

}  // namespace

bool ComputeSegmentFilters(FdnEngine& engine, const ProgramRecord& record, double sampleRateHz,
                           bool freezeRequested) {
    // A host that has not reported its rate yet gets coefficients for 1 Hz; the control block is
    // then empty and nothing runs until the rate arrives with a full update.
    const double fs = std::max(sampleRateHz, 1.0);
    const bool feedbackOn = record.halfLife != 0.0f;
    const bool filtersBeforeOutput = (record.flags & kFlagFiltersBeforeOutput) != 0;
    engine.flags.Set(kFeedbackOn, feedbackOn);
    engine.flags.Set(kFreezeActive, freezeRequested);

    if (!feedbackOn) {
        SwitchSegmentsOff(engine);
    } else if (freezeRequested) {
        FreezeSegments(engine);
    } else {
        DesignDecayingSegments(engine, record, fs);
    }

    // Inverter. Without feedback and with the filters after the output tap no stage runs at all;
    // the inverter is then off.
    const double inverterHz = Wide(record.inverterFreq);
    const bool inverterRuns = feedbackOn || filtersBeforeOutput;
    engine.inverterFreq =
        (inverterRuns && inverterHz < kInverterOffHz) ? static_cast<float>(inverterHz / fs) : 0.0f;

    // The saturator settings are derived in every configuration, so that the output level (its
    // drive compensation) depends on the program alone, never on the one before it.
    ComputeSaturator(engine, record);
    return false;
}

// ============================================================================================
// [SECTION] Inverter coefficient
// ============================================================================================

double InverterCoefficient(double normalizedFreq) {
    if (normalizedFreq == 0.0) return 1.0;
    const double c = std::tan(kPi * (std::min(normalizedFreq, 0.5) - 0.25));
    return std::clamp(c, -1.0, 1.0);
}

}  // namespace nevik
