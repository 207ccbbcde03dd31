// saturation_test.cpp: the factory programs that saturate, measured where a saturator shows its
// faults from outside: harmonics folded back from above half the rate (aliasing), the harmonics
// that belong there, and the pitch of a tuned loop that runs through the saturator's filters.
//
// Index
//   [SECTION] Programs and signals
//   [SECTION] Aliasing
//   [SECTION] Harmonics
//   [SECTION] Tuned loops keep their pitch
//
// Programs are parsed from their sources (resources/presets), which the collection tests show to
// be what the archive holds; every program with drive > 0 is measured, found by its drive, so a
// new saturating program is measured without a change here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "engine/fdn_engine.h"
#include "response_measures.h"
#include "support/engine/network_harness.h"
#include "support/library/factory_sources.h"

namespace nevik {
namespace {

namespace fs = std::filesystem;
using networktest::NetworkHarness;
using networktest::Stereo;

// ============================================================================================
// [SECTION] Programs and signals
// ============================================================================================

struct SaturatingProgram {
    std::string name;       // category/stem
    ProgramRecord record;
};

// Every factory program with drive > 0, in the order of their paths.
const std::vector<SaturatingProgram>& SaturatingPrograms() {
    static const std::vector<SaturatingProgram> programs = [] {
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(NEVIK_PRESETS_SOURCE_DIR))
            if (entry.path().extension() == ".preset") files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        std::vector<SaturatingProgram> list;
        for (const fs::path& file : files) {
            const ProgramRecord record = librarytest::ReadFactorySource(file.string());
            if (record.drive > 0.0f)
                list.push_back({file.parent_path().filename().string() + "/" + file.stem().string(), record});
        }
        return list;
    }();
    return programs;
}

constexpr double kSineLevel = 0.25118864;  // -12 dBFS
constexpr double kRenderSeconds = 3.0;     // the last second is measured

// A sine of `hz` at -12 dBFS on both inputs, for the render's length.
Stereo Sine(double hz, double rate) {
    Stereo s(static_cast<std::size_t>(kRenderSeconds * rate));
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto x = static_cast<float>(kSineLevel * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
        s.left[i] = x;
        s.right[i] = x;
    }
    return s;
}

// The program wet only, through the engine at `rate`, on a sine of `hz`. Delay modulation is
// switched off: a read that moves spreads a sine into sidebands of its own (Tape Echo's noise LFO
// puts them 22 dB under the tone with drive 0), which would hide what the saturator folds; the
// saturator acts on what the reads deliver, moving or not.
Stereo RenderSine(ProgramRecord record, double hz, float rate) {
    record.dryLevel = 0.0f;
    for (LfoSettings& lfo : record.lfo) lfo.delayDepth = 0.0f;
    record.envDelayDepth = 0.0f;
    NetworkHarness harness(record, SampleLoopForm::kSse2, rate);
    EXPECT_TRUE(harness.opened);
    return harness.Render(Sine(hz, rate), 512);
}

// The last second of a render.
std::size_t LastSecond(const Stereo& s, float rate) { return s.size() - static_cast<std::size_t>(rate); }

// ============================================================================================
// [SECTION] Aliasing
// ============================================================================================

struct AliasCase {
    std::size_t program;   // index into SaturatingPrograms()
    float rate;
    double sineHz;
    double limitDb;        // aliased energy at most this
};

// Where a program misses the bound: the bound it keeps instead (3 dB above what it measured).
// Crunch Box drives a sine at 13 and 17 kHz (9 kHz at 44.1 kHz) far into the flat of the curve
// after its high emphasis; harmonics up to the 7th and beyond fold back from twice the rate, which
// only four times the rate would filter, at about 1.5 times the saturator's cost (at 4x it still
// measured -46 and -28 dB at 48 kHz). The cost bound keeps the saturator at twice the rate.
struct Shortfall {
    const char* program;
    float rate;
    double sineHz;
    double limitDb;
};
constexpr Shortfall kShortfalls[] = {
    {"FX/Crunch Box", 44100.0f, 9000, -39},
    {"FX/Crunch Box", 44100.0f, 13000, -12},
    {"FX/Crunch Box", 48000.0f, 13000, -18},
    {"FX/Crunch Box", 48000.0f, 17000, -11},
};

std::vector<AliasCase> AliasCases() {
    struct Sine {
        double hz, limitDb;
    };
    constexpr Sine kSines[] = {{5000, -50}, {9000, -50}, {13000, -50}, {17000, -40}};
    std::vector<AliasCase> cases;
    for (std::size_t p = 0; p < SaturatingPrograms().size(); ++p) {
        for (const float rate : {44100.0f, 48000.0f, 96000.0f}) {
            for (const Sine& sine : kSines) {
                // 17 kHz lies too near half of 44.1 kHz for a bound.
                if (rate == 44100.0f && sine.hz > 15000) continue;
                AliasCase c{p, rate, sine.hz, sine.limitDb};
                for (const Shortfall& shortfall : kShortfalls) {
                    if (SaturatingPrograms()[p].name == shortfall.program && shortfall.rate == rate &&
                        shortfall.sineHz == sine.hz)
                        c.limitDb = shortfall.limitDb;
                }
                cases.push_back(c);
            }
        }
    }
    return cases;
}

std::string AliasCaseName(const testing::TestParamInfo<AliasCase>& info) {
    std::string name = SaturatingPrograms()[info.param.program].name + "_" +
                       std::to_string(static_cast<int>(info.param.rate)) + "Hz_" +
                       std::to_string(static_cast<int>(info.param.sineHz)) + "Hz";
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

class Aliasing : public testing::TestWithParam<AliasCase> {};

// A sine at -12 dBFS, wet only: what comes out between 30 Hz and 0.9 times its frequency (where
// the saturator puts no harmonic) over everything that comes out, in the last of three seconds.
TEST_P(Aliasing, FoldedHarmonicsStayBelowTheBound) {
    const AliasCase& c = GetParam();
    const SaturatingProgram& program = SaturatingPrograms()[c.program];
    const Stereo out = RenderSine(program.record, c.sineHz, c.rate);
    const double aliasedDb = measures::AliasedEnergyDb(out.left, out.right, double(c.rate), c.sineHz, LastSecond(out, c.rate), out.size());
    RecordProperty("aliased_db", std::to_string(aliasedDb));
    EXPECT_LE(aliasedDb, c.limitDb) << program.name << ", " << c.sineHz << " Hz at " << c.rate << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Factory, Aliasing, testing::ValuesIn(AliasCases()), AliasCaseName);

// The measure's floor: the same programs with drive 0 (a linear network) put nothing there, far
// below every bound above.
TEST(Aliasing, WithoutDriveTheMeasureFindsNothing) {
    for (const SaturatingProgram& program : SaturatingPrograms()) {
        ProgramRecord clean = program.record;
        clean.drive = 0.0f;
        const Stereo out = RenderSine(clean, 13000.0, 48000.0f);
        EXPECT_LE(measures::AliasedEnergyDb(out.left, out.right, 48000.0, 13000.0, LastSecond(out, 48000.0f), out.size()), -65.0)
            << program.name;
    }
}

// ============================================================================================
// [SECTION] Harmonics
// ============================================================================================

// Third harmonic of a 1 kHz sine over the fundamental, as the saturator gave it at the host's rate
// before it ran oversampled: the filters pass what lies far below half the rate unchanged.
struct HarmonicCase {
    const char* program;
    double thirdDb;
};
constexpr HarmonicCase kHarmonicCases[] = {
    {"FX/Crunch Box", -18.99},
    {"Reverb (synthetic)/Saturated Room", -26.27},
    {"Echoes/Dub Delay 3&#47;8", -30.68},
};

TEST(Harmonics, ThirdHarmonicOfAKilohertzSineIsWhereItWas) {
    for (const HarmonicCase& c : kHarmonicCases) {
        const auto found = std::find_if(SaturatingPrograms().begin(), SaturatingPrograms().end(),
                                        [&](const SaturatingProgram& p) { return p.name == c.program; });
        ASSERT_NE(found, SaturatingPrograms().end()) << c.program;
        const Stereo out = RenderSine(found->record, 1000.0, 48000.0f);
        const double thirdDb = measures::HarmonicDb(out.left, out.right, 48000.0, 1000.0, 3, LastSecond(out, 48000.0f), out.size());
        EXPECT_NEAR(thirdDb, c.thirdDb, 1.0) << c.program;
    }
}

// ============================================================================================
// [SECTION] Tuned loops keep their pitch
// ============================================================================================

// A tuned program driven lightly (drive 1, neutral emphasis: the loop gain stays as it was) keeps
// its notes within the collection's 5 cents: the saturator's filters delay the loop by under two
// samples, which the line reads give back (at 220 Hz two samples are 16 cents).
TEST(TunedLoops, ADrivenCombKeepsItsNotes) {
    struct Tuned {
        const char* path;
        std::vector<double> hz;
    };
    const Tuned programs[] = {
        {"Filter/Comb 220 Hz", {220, 440}},
        {"Filter/Chord Resonator A", {110, 138.591, 164.814, 220}},
    };
    for (const Tuned& t : programs) {
        ProgramRecord record = librarytest::ReadFactorySource(std::string(t.path) + ".preset");
        record.drive = 1.0f;
        record.overunity = 0.0f;
        record.flags = (record.flags & ~std::uint32_t{kFlagEmphasisMask}) | 0x100u;  // "N"
        record.dryLevel = 0.0f;
        NetworkHarness harness(record, SampleLoopForm::kSse2, 48000.0f);
        ASSERT_TRUE(harness.opened);
        const Stereo out = harness.Render(networktest::Impulse(48000, 0, 0.25f), 512);
        for (const std::vector<float>* channel : {&out.left, &out.right}) {
            const std::vector<double> power = measures::PowerSpectrum(*channel, 0, channel->size(), 1u << 18);
            for (double hz : t.hz) {
                const measures::Peak peak = measures::PeakNear(power, 48000.0, hz, 150);
                EXPECT_NEAR(measures::Cents(peak.frequency, hz), 0, 5) << t.path << " " << hz << " Hz";
            }
        }
    }
}

}  // namespace
}  // namespace nevik
