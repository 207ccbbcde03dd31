// pitch_and_rate_test.cpp: factory programs measured where the engine's time and pitch handling
// shows: the pitch programs' intervals, a decay that must not depend on the sample rate, and
// rooms heard from the very first sample after a load.
//
// Index
//   [SECTION] Programs and signals
//   [SECTION] Pitch programs play their interval
//   [SECTION] Decay independent of the sample rate
//   [SECTION] A room loaded before audio starts sounds at once
//
// Programs are parsed from their sources (resources/presets), which the collection tests show to
// be what the archive holds; renders are short, through NetworkHarness as the plug-in binds the
// engine.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "response_measures.h"
#include "engine/fdn_engine.h"
#include "support/engine/network_harness.h"
#include "preset_source.h"
#include "support/library/factory_sources.h"

namespace nevik {
namespace {

using networktest::NetworkHarness;
using networktest::Stereo;

// ============================================================================================
// [SECTION] Programs and signals
// ============================================================================================

ProgramRecord FactoryProgram(const std::string& category, const std::string& name) {
    return librarytest::ReadFactorySource(category + "/" + name + ".preset");
}

Stereo Sine(std::size_t frames, double hz, double rate) {
    Stereo s(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto x = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
        s.left[i] = x;
        s.right[i] = x;
    }
    return s;
}

// ============================================================================================
// [SECTION] Pitch programs play their interval
// ============================================================================================
//
// A pitch program sweeps every line's delay with a ramp (LFO1) and fades each line out around
// the ramp's jump (LFO2's output depth). Each line, heard alone and unfaded, must play the
// program's interval over the range A2 to A5 to within 10 cents: the ramp's period, shape and
// depth and the time base together give it. The four lines together, a quarter cycle apart,
// form a grain shifter, which plays the interval only when each new grain starts in phase with
// those still sounding (the engine's splices, grain_splice.h).

struct IntervalCase {
    const char* program;
    double ratio;
};

class PitchProgram : public testing::TestWithParam<IntervalCase> {};

// Hz per upward zero crossing of `x` between crossings that lie more than a quarter of the ramp
// period from every jump of the ramp (at the phase `jumpPhase` of the cycle).
double FrequencyClearOfJumps(const std::vector<float>& x, double periodSamples, double jumpPhase, double rate) {
    const auto clearOfJumps = [&](double at) {
        const double phase = at / periodSamples - jumpPhase;
        return std::fabs(phase - std::round(phase)) > 0.25 && at > 0.02 * rate;
    };
    double cycles = 0.0, samples = 0.0, previous = -1.0;
    for (std::size_t i = 1; i < x.size(); ++i) {
        const double a = static_cast<double>(x[i - 1]), b = static_cast<double>(x[i]);
        if (!(a <= 0.0 && b > 0.0)) continue;
        const double at = static_cast<double>(i - 1) + a / (a - b);
        if (previous >= 0.0 && clearOfJumps(previous) && clearOfJumps(at)) {
            cycles += 1.0;
            samples += at - previous;
        }
        previous = at;
    }
    return samples > 0.0 ? cycles * rate / samples : 0.0;
}

TEST_P(PitchProgram, EachLinePlaysTheIntervalFromA2ToA5) {
    const IntervalCase& c = GetParam();
    ProgramRecord record = FactoryProgram("Pitch", c.program);
    // Line 0 alone, unfaded, on the left output, without feedback (a shimmer's climb through
    // the feedback is heard here as further octaves).
    record.halfLife = 0.0f;
    for (int k = 0; k < kNumLines; ++k) record.outputVector[k][0] = record.outputVector[k][1] = 0.0f;
    record.outputVector[0][0] = 1.0f;
    record.dryLevel = 0.0f;
    for (LfoSettings& lfo : record.lfo) lfo.outputDepth = 0.0f;
    ASSERT_GT(record.lfo[0].period, 0.0f);
    const double jumpPhase = record.lfo[0].shape == kShapeRampUp ? 0.5 : 0.0;

    constexpr double kRate = 48000.0;
    const double period = static_cast<double>(record.lfo[0].period) * kRate;
    for (int semitone = 0; semitone <= 36; semitone += 3) {
        const double hz = 110.0 * std::exp2(semitone / 12.0);
        NetworkHarness harness(record, SampleLoopForm::kSse2, static_cast<float>(kRate));
        const Stereo out = harness.Render(Sine(static_cast<std::size_t>(3.0 * period), hz, kRate), 512);
        const double played = FrequencyClearOfJumps(out.left, period, jumpPhase, kRate);
        ASSERT_GT(played, 0.0) << hz << " Hz";
        EXPECT_NEAR(1200.0 * std::log2(played / (hz * c.ratio)), 0.0, 10.0) << c.program << " at " << hz << " Hz";
    }
}

// The program as heard: every line, each faded around its jump, wet only (a shimmer keeps its
// feedback). The strongest spectral line within 350 cents of the interval, from a Hann-windowed
// FFT of 0.75 s after 0.25 s of settling, interpolated, lies within 10 cents of it for every
// semitone from A2 to A5. (Splices that land out of phase with the grains still sounding leave
// a comb of lines f + k 4/P whose strongest can sit a semitone or more off.)
TEST_P(PitchProgram, PlaysTheIntervalFromA2ToA5AsHeard) {
    const IntervalCase& c = GetParam();
    ProgramRecord record = FactoryProgram("Pitch", c.program);
    record.dryLevel = 0.0f;

    constexpr double kRate = 48000.0;
    const auto settle = static_cast<std::size_t>(0.25 * kRate);
    const auto window = static_cast<std::size_t>(0.75 * kRate);
    std::vector<float> hann(window);
    for (std::size_t i = 0; i < window; ++i) {
        hann[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                                          static_cast<double>(window)));
    }
    double worstCents = 0.0;
    for (int semitone = 0; semitone <= 36; ++semitone) {
        const double hz = 110.0 * std::exp2(semitone / 12.0);
        NetworkHarness harness(record, SampleLoopForm::kSse2, static_cast<float>(kRate));
        const Stereo out = harness.Render(Sine(settle + window, hz, kRate), 512);
        std::vector<float> heard(window);
        for (std::size_t i = 0; i < window; ++i) heard[i] = (out.left[settle + i] + out.right[settle + i]) * hann[i];
        const std::vector<double> power = measures::PowerSpectrum(heard, 0, window, std::size_t{1} << 17);
        const measures::Peak peak = measures::PeakNear(power, kRate, hz * c.ratio, 350.0);
        const double cents = measures::Cents(peak.frequency, hz * c.ratio);
        EXPECT_NEAR(cents, 0.0, 10.0) << c.program << " at " << hz << " Hz plays " << peak.frequency << " Hz";
        worstCents = std::max(worstCents, std::fabs(cents));
    }
    RecordProperty("worstCents", std::to_string(worstCents));
}

const IntervalCase kIntervals[] = {
    {"Octave Down", 0.5},
    {"Octave Up", 2.0},
    {"Fifth Up", 1.5},
    {"Shimmer Cascade", 2.0},
};

INSTANTIATE_TEST_SUITE_P(Factory, PitchProgram, testing::ValuesIn(kIntervals),
                         [](const testing::TestParamInfo<IntervalCase>& each) {
                             std::string name = each.param.program;
                             name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                             return name;
                         });

// ============================================================================================
// [SECTION] Decay independent of the sample rate
// ============================================================================================

// Mid-band T60 of what follows a burst of noise (interrupted noise), wet only, from the energy
// decays after `bursts` bursts of different noise summed (the ensemble average the method asks
// for: the decay after one burst of a short, modulated tail varies by some 15 % with the noise).
double InterruptedNoiseT60(ProgramRecord record, float rate, std::uint32_t bursts) {
    record.dryLevel = 0.0f;
    const auto burst = static_cast<std::size_t>(0.5 * static_cast<double>(rate));
    const auto tail = static_cast<std::size_t>(2.5 * static_cast<double>(rate));
    std::vector<double> energy(tail);
    for (std::uint32_t seed = 1; seed <= bursts; ++seed) {
        NetworkHarness harness(record, SampleLoopForm::kSse2, rate);
        Stereo in = networktest::Noise(burst + tail, 0.5f, seed);
        std::fill(in.left.begin() + static_cast<std::ptrdiff_t>(burst), in.left.end(), 0.0f);
        std::fill(in.right.begin() + static_cast<std::ptrdiff_t>(burst), in.right.end(), 0.0f);
        const Stereo out = harness.Render(in, 512);
        const std::vector<float> left(out.left.begin() + static_cast<std::ptrdiff_t>(burst), out.left.end());
        const std::vector<float> right(out.right.begin() + static_cast<std::ptrdiff_t>(burst), out.right.end());
        for (const std::vector<float>* channel : {&left, &right})
            measures::AddBandEnergy(*channel, 0, 500, 1000, static_cast<double>(rate), energy);
    }
    return measures::FitDecay(measures::DecayCurve(energy), static_cast<double>(rate)).T60Seconds();
}

// An octave up in feedback: what the shift folds back from near half the sample rate would carry
// the tail, more of it the lower the rate, and the smoothed gains that mute the feedback at each
// grain's jump would move twice as fast in time at 96 kHz as at 48; neither may change the decay.
TEST(SampleRate, ShimmerCascadeDecaysAlikeAt44And48And96kHz) {
    constexpr std::uint32_t kBursts = 24;
    const ProgramRecord shimmer = FactoryProgram("Pitch", "Shimmer Cascade");
    const double at48 = InterruptedNoiseT60(shimmer, 48000.0f, kBursts);
    ASSERT_GT(at48, 0.3);
    for (const float rate : {44100.0f, 96000.0f}) {
        const double t60 = InterruptedNoiseT60(shimmer, rate, kBursts);
        EXPECT_NEAR(t60 / at48, 1.0, 0.05) << "T60 " << t60 << " s at " << rate << " Hz, " << at48 << " s at 48 kHz";
    }
}

// ============================================================================================
// [SECTION] A room loaded before audio starts sounds at once
// ============================================================================================

// An offline bounce whose first sample is a hit: the impulse at 0 ms after the load decays as
// one played a while later (no fade-in of the room).
class ShortRoom : public testing::TestWithParam<const char*> {};

TEST_P(ShortRoom, AnImpulseAtTheFirstSampleAfterTheLoadHasTheWholeRoom) {
    ProgramRecord room = FactoryProgram("Reverb (natural)", GetParam());
    room.dryLevel = 0.0f;
    constexpr float kRate = 48000.0f;
    const std::size_t frames = 24000, later = 9600;
    NetworkHarness first(room, SampleLoopForm::kSse2, kRate);
    const Stereo atOnce = first.Render(networktest::Impulse(frames, 0, 0.5f), 512);
    NetworkHarness second(room, SampleLoopForm::kSse2, kRate);
    const Stereo afterWhile = second.Render(networktest::Impulse(frames + later, later, 0.5f), 512);
    const std::vector<float> left(afterWhile.left.begin() + static_cast<std::ptrdiff_t>(later), afterWhile.left.end());
    const std::vector<float> right(afterWhile.right.begin() + static_cast<std::ptrdiff_t>(later), afterWhile.right.end());

    const double expected = measures::MidBandT60(left, right, kRate);
    ASSERT_GT(expected, 0.05);
    EXPECT_NEAR(measures::MidBandT60(atOnce.left, atOnce.right, kRate) / expected, 1.0, 0.05) << expected << " s later";
    Stereo laterResponse(frames);
    laterResponse.left = left;
    laterResponse.right = right;
    EXPECT_NEAR(networktest::EnergyDb(atOnce, 0, frames), networktest::EnergyDb(laterResponse, 0, frames), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Factory, ShortRoom, testing::Values("Vocal Booth", "Car Interior", "Small Wooden Room"),
                         [](const testing::TestParamInfo<const char*>& each) {
                             std::string name = each.param;
                             name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                             return name;
                         });

}  // namespace
}  // namespace nevik
