// measures_test.cpp: the measures of rendered responses (tools/measures) on signals of known
// answer: decaying noise of a given T60, a tail that rings at a pitch, echoes that merge into
// noise at a given time, sines a few cents off, pink noise's slope. The octave-band analysis the
// gallery draws is checked through the gallery (gallery_test.cpp, GalleryDecay).
//
// Index
//   [SECTION] Signals
//   [SECTION] Decay
//   [SECTION] Tail measures
//   [SECTION] Spectra and noise

#include "response_measures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace nevik::measures {
namespace {

constexpr double kRate = 48000;

std::size_t Frames(double seconds) { return static_cast<std::size_t>(seconds * kRate); }

// ============================================================================================
// [SECTION] Signals
// ============================================================================================

struct Stereo {
    std::vector<float> l, r;
};

// White noise of RMS 0.1 from `start` on, falling by 60 dB every `t60` seconds; independent
// channels; `seconds` long.
Stereo DecayingNoise(double t60, double seconds, double start = 0.0) {
    Stereo s{std::vector<float>(Frames(seconds)), std::vector<float>(Frames(seconds))};
    WhiteNoise left(3), right(5);
    for (std::size_t i = Frames(start); i < s.l.size(); ++i) {
        const double envelope = 0.1 * std::sqrt(3.0) * std::pow(10.0, -3.0 * (double(i) / kRate - start) / t60);
        s.l[i] = static_cast<float>(envelope * left.Next());
        s.r[i] = static_cast<float>(envelope * right.Next());
    }
    return s;
}

// ============================================================================================
// [SECTION] Decay
// ============================================================================================

// Within 8 %: the noise's own chance fluctuation over the stretch the line is fitted to (a tenth of
// a second for the shortest) moves the figure by a few percent from one seed to the next.
TEST(MidBandT60, FindsTheDecayOfANoiseTail) {
    for (const double t60 : {0.3, 1.0, 2.5}) {
        const Stereo s = DecayingNoise(t60, 0.6 * t60 + 0.3, 0.02);
        EXPECT_NEAR(MidBandT60(s.l, s.r, kRate) / t60, 1.0, 0.08) << t60;
    }
    const std::vector<float> silence(Frames(0.5));
    EXPECT_EQ(MidBandT60(silence, silence, kRate), 0.0) << "no decay: no figure";
}

// ============================================================================================
// [SECTION] Tail measures
// ============================================================================================

// Noise stays under the 7 dB the collection allows a natural room, whatever its colour; a mode
// ringing through it stands out; a pure tone reads the most the measure can give, the octave's
// width over the twelfth's (10.9 dB).
TEST(LateTailRing, TellsANoiseTailFromOneThatRingsAtAPitch) {
    const Stereo white = DecayingNoise(1.0, 1.5);
    Stereo dark = white, ringing = white, tone = white;
    for (std::vector<float>* channel : {&dark.l, &dark.r}) {
        Biquad lp1 = Biquad::Make(Biquad::kLowpass, 800, kRate), lp2 = lp1;
        for (float& v : *channel) v = static_cast<float>(lp2.Step(lp1.Step(v)));
    }
    for (std::size_t i = 0; i < white.l.size(); ++i) {
        const double envelope = std::pow(10.0, -3.0 * double(i) / kRate);
        const double sine = envelope * std::sin(2 * std::numbers::pi * 1234.5 * double(i) / kRate);
        ringing.l[i] += static_cast<float>(0.1 * sine);
        ringing.r[i] += static_cast<float>(0.1 * sine);
        tone.l[i] = tone.r[i] = static_cast<float>(sine);
    }
    const struct {
        const char* what;
        const Stereo& tail;
        double lowDb, highDb;
    } kCases[] = {
        {"white noise", white, 2.0, 4.5},
        {"noise through a 24 dB per octave low pass", dark, 2.0, 4.5},
        {"a mode ringing through noise", ringing, 9.0, 11.0},
        {"a pure tone", tone, 10.5, 11.0},
    };
    for (const auto& c : kCases) {
        const double ring = LateTailRingDb(c.tail.l, c.tail.r, kRate, Frames(0.05));
        EXPECT_GE(ring, c.lowDb) << c.what;
        EXPECT_LE(ring, c.highDb) << c.what;
    }
    const std::vector<float> silence(Frames(1.0));
    EXPECT_EQ(LateTailRingDb(silence, silence, kRate, Frames(0.05)), kNoTailDb);
    EXPECT_EQ(LateTailRingDb(white.l, white.r, kRate, white.l.size()), kNoTailDb) << "nothing after the start";
}

// Echoes 40 ms apart, then from `noiseFrom` seconds on noise: dense from there.
std::vector<float> EchoesThenNoise(double noiseFrom) {
    std::vector<float> x(Frames(0.6));
    for (double t = 0; t < noiseFrom; t += 0.04) x[Frames(t)] = 0.5f;
    const Stereo noise = DecayingNoise(1.0, 0.6, noiseFrom);
    for (std::size_t i = Frames(noiseFrom); i < x.size(); ++i) x[i] = noise.l[i];
    return x;
}

TEST(EchoDensity, SettlesWhereTheEchoesBecomeNoise) {
    EXPECT_LT(EchoDensityTime(DecayingNoise(1.0, 0.6).l, kRate, 0, 0.5), 0.02) << "noise from the start";
    const double settled = EchoDensityTime(EchoesThenNoise(0.2), kRate, 0, 0.5);
    EXPECT_GE(settled, 0.19);
    EXPECT_LE(settled, 0.22);
    EXPECT_NEAR(EchoDensityTime(EchoesThenNoise(0.2), kRate, Frames(0.1), 0.4), settled - 0.1, 0.006) << "counted from `from`";
    EXPECT_EQ(EchoDensityTime(EchoesThenNoise(0.6), kRate, 0, 0.5), 0.5) << "echoes alone never settle";
    EXPECT_EQ(EchoDensityTime(std::vector<float>(Frames(0.6)), kRate, 0, 0.5), 0.5) << "silence is no density";
}

// ============================================================================================
// [SECTION] Spectra and noise
// ============================================================================================

TEST(PeakNear, FindsASineWithinACentOfItsPitch) {
    for (const double cents : {-23.0, 0.0, 7.0, 41.0}) {
        const double hz = 440 * std::exp2(cents / 1200);
        std::vector<float> x(Frames(1.0));
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * hz * double(i) / kRate) * std::exp(-double(i) / kRate));
        const Peak peak = PeakNear(PowerSpectrum(x, 0, x.size(), 1u << 18), kRate, 440, 150);
        EXPECT_NEAR(Cents(peak.frequency, 440), cents, 1.0) << hz;
    }
}

// Pink noise: the RMS asked for, and as much energy in every octave (-3 dB per octave).
TEST(PinkNoise, HasItsRmsAndEqualEnergyPerOctave) {
    const std::vector<float> pink = PinkNoise(Frames(4.0), 0.1, 7);
    double sum = 0;
    for (float v : pink) sum += double(v) * double(v);
    EXPECT_NEAR(std::sqrt(sum / double(pink.size())), 0.1, 1e-6);
    std::vector<double> octaveDb;
    for (const double low : {125.0, 500.0, 2000.0, 8000.0}) {
        std::vector<double> energy(pink.size());
        AddBandEnergy(pink, 0, low, 2 * low, kRate, energy);
        double total = 0;
        for (double e : energy) total += e;
        octaveDb.push_back(EnergyDb(total));
    }
    for (const double db : octaveDb) EXPECT_NEAR(db, octaveDb.front(), 1.5);
    EXPECT_EQ(PinkNoise(Frames(0.1), 0.1, 7), PinkNoise(Frames(0.1), 0.1, 7)) << "the same samples on every run";
}

}  // namespace
}  // namespace nevik::measures
