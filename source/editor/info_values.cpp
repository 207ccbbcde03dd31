// info_values.cpp: version texts and the engine's measures for the information page.
//
// Index
//   [SECTION] Versions
//   [SECTION] Engine measures

#include "editor/info_values.h"

#include <cstdio>

namespace nevik {

// ============================================================================================
// [SECTION] Versions
// ============================================================================================

// w = v x 1000 below 100, else v; a = w mod 1000, x 100 when below 100 (so 2.4 and 2.40 agree);
// "%d.%d.%d" with (w / 1000, a / 100, a mod 100), the last part left out when it is 0. The
// arithmetic runs in 64 bits so that no host's number can overflow it; a negative version (no
// host reports one) keeps C's truncating division and prints whatever signs that gives.
void FormatVersion(char* text, std::size_t capacity, std::int32_t version) {
    if (text == nullptr || capacity == 0) return;
    const long long w = version < 100 ? static_cast<long long>(version) * 1000 : version;
    long long a = w % 1000;
    if (a < 100) a *= 100;
    if (a % 100 != 0)
        std::snprintf(text, capacity, "%lld.%lld.%lld", w / 1000, a / 100, a % 100);
    else
        std::snprintf(text, capacity, "%lld.%lld", w / 1000, a / 100);
}

// ============================================================================================
// [SECTION] Engine measures
// ============================================================================================

namespace {

constexpr int kBaseOperations = 132;          // the loop with modulation, without feedback or taps
constexpr int kWithoutModulation = -12;       // static reads need no interpolation
constexpr int kFeedbackOperations = 136;      // matrix and segment filters
constexpr int kMultitapOperations = 196;      // taps
constexpr int kFeedbackTapOperations = 240;   // segment chains of the taps when both run
constexpr int kColouringOperations = 20;      // inverter and output emphasis
constexpr int kSaturatorOperations = 64;
constexpr int kSaturatorOperationsN = 44;     // the "N" emphasis saturates more cheaply
constexpr std::uint32_t kEmphasisN = 0x100;   // emphasis "N" (the record's kFlagEmphasisMask bits)

constexpr double kMega = 1e-6;
constexpr double kGiga = 1e9;

}  // namespace

int OperationsPerSample(EngineFlags flags, std::uint32_t emphasisType) {
    const bool feedback = flags.Has(kFeedbackOn);
    const bool multitap = flags.Has(kMultitap);
    int n = kBaseOperations;
    if (!flags.Has(kModulationActive)) n += kWithoutModulation;
    if (feedback) n += kFeedbackOperations;
    if (multitap) n += kMultitapOperations;
    if (feedback && multitap) n += kFeedbackTapOperations;
    if (feedback || flags.Has(kFiltersBeforeOutput)) {
        n += kColouringOperations;
        if (flags.Has(kSaturationOn)) n += emphasisType == kEmphasisN ? kSaturatorOperationsN : kSaturatorOperations;
    }
    return n;
}

EngineMeasures ComputeEngineMeasures(const LoadMeterReading& reading, int operationsPerSample) {
    const double frequency = static_cast<double>(reading.counterFrequency);
    const double windowSeconds = frequency > 0.0 ? static_cast<double>(reading.windowTicks) / frequency : 0.0;
    const double operations = operationsPerSample;
    EngineMeasures m{};
    if (windowSeconds > 0.0) {
        m.measuredRateHz = static_cast<double>(reading.windowSamples) / windowSeconds;
        m.coreLoad = static_cast<double>(reading.windowBusyTicks) / (windowSeconds * frequency);
        m.averageMflops = operations * m.measuredRateHz * kMega;
    }
    // The rate while busy: the average divided by the busy fraction. With no window both are
    // 0 and the quotient is 0 / 0; with a window but no busy ticks it is an infinity.
    m.peakGflops = operations * m.measuredRateHz / (m.coreLoad * kGiga);
    return m;
}

}  // namespace nevik
