// program_change_test.cpp: program changes and loads as the host makes them, before audio
// starts and during playback.
//
// Index
//   [SECTION] Programs and signals
//   [SECTION] Loaded before audio starts: the program sounds at once
//   [SECTION] Changed during playback: a crossfade, no step, no gap
//   (and on a reverb bus, no drop-out)
//
// A program change asks for a parameter update and a reset. Before any audio the engine serves it
// at once (the lines are cleared) with every smoothed gain at its target; during playback it fades
// the old network's reads and input out over a few milliseconds, serves it keeping what the
// lines hold (the old tail, at half its level), and fades the new program's reads and input in
// while the dry level glides (ProgramFade, fdn_engine.h).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "support/engine/network_harness.h"

namespace nevik::networktest {
namespace {

// ============================================================================================
// [SECTION] Programs and signals
// ============================================================================================

constexpr float kRate = 48000.0f;

// A small room: four lines of 7 to 15 ms, a T60 of about 0.2 s, lowcut and highcut on.
ProgramRecord Room(float dryLevel, float wetLevel) {
    ProgramRecord record = TestProgram();
    record.timeBase = 0.007f;
    const float lengths[4] = {1.0f, 1.37f, 1.71f, 2.13f};
    for (int k = 0; k < kNumLines; ++k) record.delayLength[k] = lengths[k];
    record.halfLife = 3.0f;
    record.alpha = 40.0f;
    record.beta = 70.0f;
    record.lowcut = 80.0f;
    record.highcut = 8000.0f;
    record.dryLevel = dryLevel;
    record.wetLevel = wetLevel;
    return record;
}

// A chorus: short lines swung by a sine LFO, no feedback.
ProgramRecord Chorus(float dryLevel) {
    ProgramRecord record = TestProgram();
    record.timeBase = 0.012f;
    record.lfo[0].period = 0.7f;
    record.lfo[0].delayDepth = 20.0f;
    record.lfo[0].spread = 100.0f;
    record.dryLevel = dryLevel;
    record.wetLevel = 70.0f;
    return record;
}

// A hall: lines of 25 to 48 ms with taps, slow LFO on the delays, a T60 of about 1.5 s.
ProgramRecord Hall(float dryLevel) {
    ProgramRecord record = TestProgram();
    record.flags |= kFlagMultitap;
    record.timeBase = 0.025f;
    const float lengths[4] = {1.0f, 1.27f, 1.58f, 1.93f};
    for (int k = 0; k < kNumLines; ++k) {
        record.delayLength[k] = lengths[k];
        record.tap1Position[k] = 0.22f;
        record.tap2Position[k] = 0.47f;
        record.tap3Position[k] = 0.73f;
    }
    record.halfLife = 8.0f;
    record.alpha = 40.0f;
    record.beta = 70.0f;
    record.lowcut = 30.0f;
    record.highcut = 4500.0f;
    record.lfo[0].period = 3.1f;
    record.lfo[0].delayDepth = 4.0f;
    record.lfo[0].spread = 90.0f;
    record.dryLevel = dryLevel;
    record.wetLevel = 30.0f;
    return record;
}

Stereo Sine(std::size_t frames, double hz, double amplitude) {
    Stereo s(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto x = static_cast<float>(
            amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / static_cast<double>(kRate)));
        s.left[i] = x;
        s.right[i] = x;
    }
    return s;
}

// Largest sample-to-sample step of either channel in [from, to).
float LargestStep(const Stereo& s, std::size_t from, std::size_t to) {
    float largest = 0.0f;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < std::min(to, s.size()); ++i) {
        largest = std::max({largest, std::fabs(s.left[i] - s.left[i - 1]), std::fabs(s.right[i] - s.right[i - 1])});
    }
    return largest;
}

// ============================================================================================
// [SECTION] Loaded before audio starts: the program sounds at once
// ============================================================================================

// An impulse at the first sample after the load gives the same response as one played into the
// program long after it was loaded: the room is there at once, not fading in.
enum class LoadedHow { kAtOpen, kByProgramChangeBeforeAudio, kAfterResume };

struct LoadCase {
    const char* name;
    LoadedHow how;
};

class LoadedBeforeAudio : public testing::TestWithParam<LoadCase> {};

TEST_P(LoadedBeforeAudio, AnImpulseAtTheFirstSampleGivesTheProgramsWholeRoom) {
    const ProgramRecord room = Room(0.0f, 100.0f);
    const std::size_t frames = 9600;

    NetworkHarness settled(room, SampleLoopForm::kSse2, kRate);
    settled.Settle(24000);
    const Stereo expected = settled.Render(Impulse(frames));

    NetworkHarness fresh(GetParam().how == LoadedHow::kAtOpen ? room : Room(100.0f, 0.0f), SampleLoopForm::kSse2, kRate);
    switch (GetParam().how) {
        case LoadedHow::kAtOpen: break;
        case LoadedHow::kByProgramChangeBeforeAudio: fresh.Load(room); break;
        case LoadedHow::kAfterResume:
            fresh.Render(Noise(4800, 0.5f));
            fresh.Load(room);
            fresh.engine->Resume(true);
            break;
    }
    const Stereo actual = fresh.Render(Impulse(frames));

    const double expectedDb = EnergyDb(expected, 0, frames);
    EXPECT_GT(expectedDb, -20.0);
    // Sample by sample, to far below anything audible (the settled network carries the
    // anti-denormal residue; everything else is the same arithmetic).
    float largestDifference = 0.0f;
    for (std::size_t i = 0; i < frames; ++i) {
        largestDifference = std::max({largestDifference, std::fabs(actual.left[i] - expected.left[i]),
                                      std::fabs(actual.right[i] - expected.right[i])});
    }
    EXPECT_LT(largestDifference, 1e-5f);
    // And the late part of the tail (its decay) as loud as the settled program's.
    EXPECT_NEAR(EnergyDb(actual, frames / 2, frames), EnergyDb(expected, frames / 2, frames), 0.1);
}

const LoadCase kLoadCases[] = {
    {"AtOpen", LoadedHow::kAtOpen},
    {"ByProgramChangeBeforeAudio", LoadedHow::kByProgramChangeBeforeAudio},
    {"AfterResume", LoadedHow::kAfterResume},
};

INSTANTIATE_TEST_SUITE_P(Loads, LoadedBeforeAudio, testing::ValuesIn(kLoadCases),
                         [](const testing::TestParamInfo<LoadCase>& each) { return std::string(each.param.name); });

// ============================================================================================
// [SECTION] Changed during playback: a crossfade, no step, no gap
// ============================================================================================

struct ChangeCase {
    const char* name;
    ProgramRecord (*from)();
    ProgramRecord (*to)();
    double hz;   // a quarter cycle off a whole number of cycles at the change: the sine is at a peak
};

class ChangedDuringPlayback : public testing::TestWithParam<ChangeCase> {};

// `input` through the case's first program, changed to its second at sample `at`, in host slices
// of 300 (not a divisor of the fade: phases end inside slices).
Stereo PlayWithChange(const ChangeCase& c, const Stereo& input, std::size_t at) {
    NetworkHarness harness(c.from(), SampleLoopForm::kSse2, kRate);
    Stereo output(input.size());
    const std::uint32_t slice = 300;
    for (std::size_t first = 0; first < input.size(); first += slice) {
        if (first == at) harness.Load(c.to());
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(slice, input.size() - first));
        const float* inputs[2] = {input.left.data() + first, input.right.data() + first};
        float* outputs[2] = {output.left.data() + first, output.right.data() + first};
        harness.engine->Process(inputs, outputs, n);
    }
    return output;
}

// Under a steady sine, a program change mid-slice of the host: no sample-to-sample step in the
// change is larger than the largest step the steady output of the old program or of the new one
// holds (a cut or a jump of the dry level would be many times larger), and the new program is at
// its steady level as soon as its room has built up again.
TEST_P(ChangedDuringPlayback, CrossfadesWithoutAStepOrAGap) {
    const ChangeCase& c = GetParam();
    const std::size_t before = 24000, after = 24000;
    const Stereo input = Sine(before + after, c.hz, 0.5);

    const Stereo output = PlayWithChange(c, input, before);

    // The same sine through the new program alone, loaded before audio: its steady output.
    NetworkHarness alone(c.to(), SampleLoopForm::kSse2, kRate);
    const Stereo steadyNew = alone.Render(input);

    const float oldSteps = LargestStep(output, before / 2, before);
    const float newSteps = LargestStep(steadyNew, before / 2, before + after);
    const float changeSteps = LargestStep(output, before - 10, before + 4800);
    EXPECT_GT(std::min(oldSteps, newSteps), 1e-3f) << "both programs sound";
    EXPECT_LE(changeSteps, 1.02f * std::max(oldSteps, newSteps))
        << "steady steps: old " << oldSteps << ", new " << newSteps;

    // 100 ms after the change the output is the new program's own.
    const std::size_t settledFrom = before + 4800;
    EXPECT_NEAR(EnergyDb(output, settledFrom, before + after), EnergyDb(steadyNew, settledFrom, before + after), 0.5);
}

const ChangeCase kChangeCases[] = {
    {"RoomToDrierRoom", [] { return Room(30.0f, 100.0f); }, [] { return Room(100.0f, 40.0f); }, 440.5},
    {"WetRoomToDryOnly", [] { return Room(0.0f, 100.0f); }, [] { return Room(100.0f, 0.0f); }, 440.5},
    {"DryOnlyToChorus", [] { return Room(100.0f, 0.0f); }, [] { return Chorus(50.0f); }, 220.5},
    {"ChorusToRoom", [] { return Chorus(50.0f); }, [] { return Room(50.0f, 100.0f); }, 1000.5},
};

INSTANTIATE_TEST_SUITE_P(Changes, ChangedDuringPlayback, testing::ValuesIn(kChangeCases),
                         [](const testing::TestParamInfo<ChangeCase>& each) { return std::string(each.param.name); });

// On a reverb bus (dry off) the wet signal is all there is: between the old program's fade-out
// and the new one's first echo it must not fall silent, or the change is heard as a drop-out.
// Under the same sine, the longest run of samples that are exactly 0 on both channels after the
// change is at most 5 ms, and no step is larger than the steady programs' (as above).
class ChangedOnAReverbBus : public testing::TestWithParam<ChangeCase> {};

TEST_P(ChangedOnAReverbBus, TheWetSignalNeverFallsSilent) {
    const ChangeCase& c = GetParam();
    const std::size_t before = 24000, after = 24000;
    const Stereo input = Sine(before + after, c.hz, 0.5);

    const Stereo output = PlayWithChange(c, input, before);
    std::size_t longestSilence = 0;
    for (std::size_t i = before, run = 0; i < before + after; ++i) {
        run = output.left[i] == 0.0f && output.right[i] == 0.0f ? run + 1 : 0;
        longestSilence = std::max(longestSilence, run);
    }
    EXPECT_LE(static_cast<double>(longestSilence) / static_cast<double>(kRate), 0.005)
        << longestSilence << " samples of silence";

    NetworkHarness alone(c.to(), SampleLoopForm::kSse2, kRate);
    const Stereo steadyNew = alone.Render(input);
    const float oldSteps = LargestStep(output, before / 2, before);
    const float newSteps = LargestStep(steadyNew, before / 2, before + after);
    EXPECT_GT(std::min(oldSteps, newSteps), 1e-3f) << "both programs sound";
    EXPECT_LE(LargestStep(output, before - 10, before + 4800), 1.02f * std::max(oldSteps, newSteps))
        << "steady steps: old " << oldSteps << ", new " << newSteps;
}

const ChangeCase kBusCases[] = {
    {"RoomToHall", [] { return Room(0.0f, 100.0f); }, [] { return Hall(0.0f); }, 440.5},
    {"HallToRoom", [] { return Hall(0.0f); }, [] { return Room(0.0f, 100.0f); }, 440.5},
    {"HallToHall", [] { return Hall(0.0f); }, [] { ProgramRecord r = Hall(0.0f); r.timeBase = 0.03f; return r; }, 220.5},
    {"ChorusToRoom", [] { return Chorus(0.0f); }, [] { return Room(0.0f, 100.0f); }, 1000.5},
};

INSTANTIATE_TEST_SUITE_P(Changes, ChangedOnAReverbBus, testing::ValuesIn(kBusCases),
                         [](const testing::TestParamInfo<ChangeCase>& each) { return std::string(each.param.name); });

}  // namespace
}  // namespace nevik::networktest
