// shaping_process_test.cpp: the shaping stages seen through the engine's Process call.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/fdn_engine.h"
#include "support/engine/shaping_test_support.h"

namespace nevik {
namespace {

using networktest::Energy;
using networktest::NetworkHarness;
using networktest::Noise;
using networktest::Stereo;
using testing::NeutralRecord;

constexpr std::size_t kRate = 48000;

// Four lines of a few tens of milliseconds, mixed by a rotation, fed and tapped by every line.
ProgramRecord DenseReverb(float halfLifeSeconds) {
    ProgramRecord record = NeutralRecord();
    const float lengths[4] = {31.3f, 37.9f, 41.1f, 53.7f};
    for (int k = 0; k < kNumLines; ++k) {
        record.delayLength[k] = lengths[k] / 10.0f;   // times 10 ms below
        record.inputVector[k][0] = record.inputVector[k][1] = 0.5f;
        record.outputVector[k][0] = record.outputVector[k][1] = 0.5f;
    }
    record.timeBase = 0.01f;   // lengths and half-life in units of 10 ms
    record.halfLife = halfLifeSeconds / 0.01f;
    record.alpha = 45.0f;
    record.beta = 30.0f;
    return record;
}

// Noise of the given amplitude for `burst` samples, then silence.
Stereo NoiseBurst(std::size_t total, std::size_t burst, float amplitude) {
    Stereo x = Noise(total, amplitude);
    std::fill(x.left.begin() + static_cast<std::ptrdiff_t>(burst), x.left.end(), 0.0f);
    std::fill(x.right.begin() + static_cast<std::ptrdiff_t>(burst), x.right.end(), 0.0f);
    return x;
}

TEST(ShapingThroughProcess, GateClosesTheTailOnceTheInputStops) {
    const std::size_t burst = kRate / 4, total = kRate * 3 / 2;
    const Stereo input = NoiseBurst(total, burst, 0.3f);

    ProgramRecord open = DenseReverb(2.0f);
    ProgramRecord gated = open;
    gated.decayRatio = 0.25f;       // a steep gate ("4.0 : 1")
    gated.decayThreshold = -20.0f;
    gated.support = 0.02f;          // in silence the half-life falls to 2 %
    gated.release = 0.01f;

    NetworkHarness openEngine(open), gatedEngine(gated);
    const std::vector<float> openOut = openEngine.Render(input).left;
    const std::vector<float> gatedOut = gatedEngine.Render(input).left;
    ASSERT_TRUE(gatedEngine.engine->flags.Has(kModulationActive));

    // While the input plays the gate is open: the wet signal is much the same.
    const double openDuring = Energy(openOut, kRate / 8, burst);
    const double gatedDuring = Energy(gatedOut, kRate / 8, burst);
    EXPECT_GT(gatedDuring, 0.3 * openDuring);

    // Half a second after the input stopped the open tail still rings, the gated one is gone.
    const double openTail = Energy(openOut, burst + kRate / 2, total);
    const double gatedTail = Energy(gatedOut, burst + kRate / 2, total);
    EXPECT_GT(openTail, 0.1 * openDuring);
    EXPECT_LT(gatedTail, 1e-3 * openTail);
}

TEST(ShapingThroughProcess, DuckShortensTheTailWhileTheInputIsLoud) {
    const std::size_t total = kRate;
    const Stereo input = Noise(total, 0.5f);   // loud all the time

    ProgramRecord plain = DenseReverb(1.0f);
    ProgramRecord ducked = plain;
    ducked.decayRatio = 8.0f;
    ducked.decayThreshold = -40.0f;

    NetworkHarness plainEngine(plain), duckedEngine(ducked);
    const double plainEnergy = Energy(plainEngine.Render(input).left, kRate / 2, total);
    const double duckedEnergy = Energy(duckedEngine.Render(input).left, kRate / 2, total);
    // A shorter decay under a steady input leaves less reverberant energy.
    EXPECT_LT(duckedEnergy, 0.5 * plainEnergy);
}

TEST(ShapingThroughProcess, FreezeHoldsAnImpulseWithoutDecayOrFiltering) {
    ProgramRecord record = DenseReverb(0.05f);   // a short decay the freeze must override
    record.highcut = 800.0f;
    record.lowcut = 400.0f;
    record.midStretch = 4.0f;
    record.lfo[0].period = 0.3f;
    record.lfo[0].delayDepth = 5.0f;             // while the delays move
    record.lfo[0].decayDepth = 50.0f;

    const std::size_t total = kRate * 2;
    const Stereo input = networktest::Impulse(total);

    NetworkHarness frozen(record), decaying(record);
    StoreRequest(frozen.engine->requests.freeze, 1);
    const std::vector<float> frozenOut = frozen.Render(input).left;
    const std::vector<float> decayingOut = decaying.Render(input).left;

    const double early = Energy(frozenOut, kRate / 4, kRate / 2);
    const double late = Energy(frozenOut, kRate * 3 / 2, total);
    EXPECT_GT(early, 1e-3);
    EXPECT_GT(late, 0.8 * early);
    EXPECT_LT(late, 1.2 * early);
    // Without the freeze the same program has died away (the mid band rings longest).
    EXPECT_LT(Energy(decayingOut, kRate * 3 / 2, total), 1e-3 * early);
}

TEST(ShapingThroughProcess, SaturatorWithOverunityHoldsASelfOscillationWithinBounds) {
    ProgramRecord record = DenseReverb(0.2f);
    record.drive = 4.0f;
    record.overunity = 3.0f;   // the loop grows until the curve limits it
    record.flags |= 0x200u;    // "H"
    const std::size_t total = kRate;
    NetworkHarness engine(record);
    const std::vector<float> out = engine.Render(networktest::Impulse(total, 0, 0.01f)).left;
    const double late = Energy(out, kRate / 2, total);
    EXPECT_GT(late, 1e-3);   // sustained by the overunity
    for (float y : out) {
        ASSERT_TRUE(std::isfinite(y));
        ASSERT_LE(std::fabs(y), 4.0f);
    }
}

}  // namespace
}  // namespace nevik
