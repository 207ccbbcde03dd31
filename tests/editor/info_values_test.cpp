// info_values_test.cpp: version texts and engine measures of the information page.

#include "editor/info_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace nevik {
namespace {

// The table's comments explain the odd cases; the regular ones split the number as thousands,
// hundreds digit and last two digits, so 1234 reads 1, 2, 34 and 2400 reads 2, 4, 00 with the
// trailing zeros dropped.
TEST(FormatVersion, WholeThousandthsAndMinorParts) {
    struct Case {
        std::int32_t version;
        const char* text;
    };
    const Case cases[] = {
        {2400, "2.4"},     // a VST version
        {2, "2.0"},        // below 100: whole versions
        {0, "0.0"},
        {99, "99.0"},
        {100, "0.1"},      // 0.100
        {1234, "1.2.34"},
        {12345, "12.3.45"},
        {1005, "1.5"},     // a = 5 is below 100: 500
        {1050, "1.50"},    // a = 50 becomes 5000: "%d" of 50
        {1000, "1.0"},
        {2147483647, "2147483.6.47"},
        {-2147483647 - 1, "-2147483648.0"},  // x 1000 does not overflow
    };
    // Each case gets a fresh 32-byte buffer, wide enough for the longest text here, so no case is
    // cut.
    for (const Case& c : cases) {
        char text[32];
        FormatVersion(text, sizeof text, c.version);
        EXPECT_STREQ(text, c.text) << c.version;
    }
}

// A 4-byte buffer keeps three characters and the terminator, so 12345 shows "12."; with capacity 0
// nothing is written, not even a terminator.
TEST(FormatVersion, CutToTheCapacity) {
    char text[4];
    std::memset(text, 'x', sizeof text);
    FormatVersion(text, sizeof text, 12345);
    EXPECT_STREQ(text, "12.");
    char untouched = 'x';
    FormatVersion(&untouched, 0, 2400);
    EXPECT_EQ(untouched, 'x');
}

// The emphasis values go in as the second argument, apart from the flag bits; with the full set, L
// and H give 44 fewer and 64 more operations than N.
TEST(OperationsPerSample, CountsEachStageThatRuns) {
    constexpr std::uint32_t kEmphasisL = 0, kEmphasisN = 0x100, kEmphasisH = 0x200;
    const std::uint16_t all = kModulationActive | kFeedbackOn | kMultitap | kSaturationOn;
    struct Case {
        const char* name;
        std::uint16_t bits;
        std::uint32_t emphasis;
        int operations;
    };
    const Case cases[] = {
        {"bare network", 0, kEmphasisL, 120},
        {"modulation", kModulationActive, kEmphasisL, 132},
        {"feedback", kFeedbackOn, kEmphasisL, 120 + 136 + 20},
        {"multitap without feedback", kMultitap, kEmphasisL, 120 + 196},
        {"feedback and multitap", kFeedbackOn | kMultitap, kEmphasisL, 120 + 136 + 196 + 240 + 20},
        {"saturation without feedback or filters runs nothing", kSaturationOn, kEmphasisL, 120},
        {"filters before output", kFiltersBeforeOutput, kEmphasisL, 120 + 20},
        {"filters before output, saturator", kFiltersBeforeOutput | kSaturationOn, kEmphasisL, 120 + 20 + 64},
        {"full set, emphasis N", all, kEmphasisN, 768},
        {"full set, emphasis L", all, kEmphasisL, 768 - 44 + 64},
        {"full set, emphasis H", all, kEmphasisH, 768 - 44 + 64},
        {"freeze does not count", kFreezeActive, kEmphasisL, 120},
    };
    // EngineFlags is built from the raw bits, so combinations can be tested without an engine.
    for (const Case& c : cases)
        EXPECT_EQ(OperationsPerSample(EngineFlags{c.bits}, c.emphasis), c.operations) << c.name;
}

TEST(EngineMeasures, RatesFromTheLoadWindow) {
    // Half a second of a 1 MHz counter, 24000 samples, busy for 0.1 s: 48 kHz at 20 % load.
    LoadMeterReading reading{};
    reading.windowTicks = 500000.0f;
    reading.windowSamples = 24000.0f;
    reading.windowBusyTicks = 100000.0f;
    reading.counterFrequency = 1000000;
    // 768 is the full-set count with emphasis N from the test above.
    const EngineMeasures m = ComputeEngineMeasures(reading, 768);
    EXPECT_DOUBLE_EQ(m.measuredRateHz, 48000.0);
    EXPECT_DOUBLE_EQ(m.coreLoad, 0.2);
    // 768 operations × 48000 samples a second × 1e-6 = 36.864 MFLOPS.
    EXPECT_DOUBLE_EQ(m.averageMflops, 768 * 48000.0 * 1e-6);
    // The same work spread over busy time only: 36.864e6 / (0.2 × 1e9) = 0.18432 GFLOPS.
    EXPECT_DOUBLE_EQ(m.peakGflops, 768 * 48000.0 / (0.2 * 1e9));
}

TEST(EngineMeasures, NoWindowYetShowsZeros) {
    LoadMeterReading noWindow{};
    noWindow.counterFrequency = 1000000;
    LoadMeterReading noCounter{};
    noCounter.windowTicks = 500000.0f;
    noCounter.windowSamples = 24000.0f;
    // Either a missing window or a missing counter frequency gives zero rate, zero load and zero
    // average.
    for (const LoadMeterReading& reading : {noWindow, noCounter}) {
        const EngineMeasures m = ComputeEngineMeasures(reading, 768);
        EXPECT_EQ(m.measuredRateHz, 0.0);
        EXPECT_EQ(m.coreLoad, 0.0);
        EXPECT_EQ(m.averageMflops, 0.0);
        EXPECT_TRUE(std::isnan(m.peakGflops));  // 0 / 0
    }
    // A window without busy time: the peak is a division by a load of 0.
    LoadMeterReading idle{};
    idle.windowTicks = 500000.0f;
    idle.windowSamples = 24000.0f;
    idle.counterFrequency = 1000000;
    // Zero busy ticks give a load of 0, so the peak is a positive count divided by 0: infinity.
    EXPECT_TRUE(std::isinf(ComputeEngineMeasures(idle, 120).peakGflops));
}

}  // namespace
}  // namespace nevik
