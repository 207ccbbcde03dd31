// The arithmetic of the algorithm, matrix and input/output tabs: the number formatter, the
// 15-degree angle steps, the matrix vector buttons, tap ordering, the drift guards of the length
// fader and the vector pairs, and what the Config sub-page and its diagram show.

#include "editor/tab_logic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace nevik {
namespace {

// ---- FormatNumber ----------------------------------------------------------------------------

struct FormatCase {
    float value;
    int decimals;
    const char* expected;
};

TEST(FormatNumber, RoundsHalfUpOnTheExactValueAndDropsTrailingZeros) {
    const FormatCase cases[] = {
        {1.41421356f, 3, "1.414"},
        {0.25f, 1, "0.3"},           // an exact tie rounds up (printf would give 0.2)
        {-12.5f, 0, "&minus;13"},    // half up on the magnitude
        {9.96f, 1, "10"},            // the carry runs into the integer digits; ".0" dropped
        {99.95f, 1, "99.9"},         // 99.9499969...: the stored float is below the tie
        {2.0f, 3, "2"},
        {172.3f, 1, "172.3"},
        {-172.3f, 1, "&minus;172.3"},
        {1.005f, 2, "1"},            // 1.00499999...: below the tie, then "1.00" loses its zeros
        {0.1f, 1, "0.1"},
        {-0.02f, 1, "0"},            // rounds to zero: no minus
        {123456.0f, 2, "123456"},
        {3.0e9f, 1, "3000000000"},
    };
    for (const FormatCase& c : cases) {
        char text[64];
        // The minus text is chosen by the caller: "&minus;" here and "-" in the next test. It
        // shows only when the rounded result is nonzero, so -0.02 at one decimal reads "0".
        FormatNumber(text, sizeof text, c.value, c.decimals, "&minus;");
        EXPECT_STREQ(text, c.expected) << c.value << " with " << c.decimals << " decimals";
    }
}

// A NaN is written as "nan", and negative infinity as the minus text followed by "inf". A buffer
// too small for the digits keeps as many leading characters as fit before the terminator, so 12345
// in four bytes reads "123".
TEST(FormatNumber, NamesNonNumbersAndStaysInsideItsBuffer) {
    char text[64];
    FormatNumber(text, sizeof text, std::nanf(""), 2, "-");
    EXPECT_STREQ(text, "nan");
    FormatNumber(text, sizeof text, -INFINITY, 2, "-");
    EXPECT_STREQ(text, "-inf");
    char small[4];
    FormatNumber(small, sizeof small, 12345.0f, 0, "-");
    EXPECT_STREQ(small, "123");
}

// ---- Angle steps -----------------------------------------------------------------------------

TEST(AngleSteps, FollowTheFifteenDegreeGridAndWrap) {
    struct Case {
        float from;
        float down, up;
    };
    // Each case is one click either way. A value off the grid goes to the grid angle below or
    // above it (7 gives 0 and 15); a value on the grid moves a full step. +180 counts as -180, so
    // up from 172.3 lands on -180 and up from 180 on -165. Values within a few hundredths of a
    // grid angle count as on it: 0.02 steps to -15 and 15, and 179.96 behaves like 180.
    const Case cases[] = {
        {172.3f, 165.0f, -180.0f}, {-180.0f, 165.0f, -165.0f}, {0.02f, -15.0f, 15.0f},
        {15.03f, 0.0f, 30.0f},     {180.0f, 165.0f, -165.0f},  {179.96f, 165.0f, -165.0f},
        {7.0f, 0.0f, 15.0f},       {-0.04f, -15.0f, 15.0f},    {-179.9f, -180.0f, -165.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AngleStepDown(c.from), c.down) << "down from " << c.from;
        EXPECT_EQ(AngleStepUp(c.from), c.up) << "up from " << c.from;
    }
}

// From 0, the expected up value after i clicks is ((15i + 180) mod 360) - 180: i = 1 gives 15, i =
// 12 gives -180, i = 13 gives -165. Going down mirrors this, except that the half-turn is -180 in
// both directions since the range holds no +180. After 24 clicks both walks are back at 0.
TEST(AngleSteps, RepeatedClicksWalkAllTwentyFourAngles) {
    float up = 0.0f, down = 0.0f;
    for (int i = 1; i <= 24; ++i) {
        up = AngleStepUp(up);
        down = AngleStepDown(down);
        const float expectedUp = static_cast<float>(((i * 15 + 180) % 360) - 180);
        EXPECT_EQ(up, expectedUp) << "step " << i;
        EXPECT_EQ(down, -expectedUp == 180.0f ? -180.0f : -expectedUp) << "step " << i;
    }
    EXPECT_EQ(up, 0.0f);
    EXPECT_EQ(down, 0.0f);
}

// ---- Matrix vector buttons -------------------------------------------------------------------

struct VectorCase {
    // The rule text names the case in failure messages; j is the clicked component, 0 to 3.
    const char* rule;
    float u[4], v[4];
    bool onU;  // the click is on U (else on V)
    int j;
    float expectedU[4], expectedV[4];  // after normalisation
};

// The components of a vector with two or three equal nonzero entries once scaled to unit length,
// e.g. {1, 0, 1, 0} becomes {kHalf, 0, kHalf, 0}.
constexpr float kHalf = 0.70710677f;
constexpr float kThird = 0.57735026f;

// A click on a component cycles it 0 to 1 to -1 to 0, as the cases show. A component that is the
// other vector's only nonzero one cannot be taken, and a -1 standing alone goes back to +1 instead
// of 0, so the vector keeps a component. When one vector takes a component the other loses it, as
// in the last case, where V's new component 3 is removed from U.
TEST(VectorButtons, KeepTheVectorsApartAndNeverEmpty) {
    const VectorCase cases[] = {
        {"U[1] would take V's only component: nothing", {1, 0, 0, 0}, {0, 1, 0, 0}, true, 1,
         {1, 0, 0, 0}, {0, 1, 0, 0}},
        {"U[2] free: becomes 1", {1, 0, 0, 0}, {0, 1, 0, 0}, true, 2, {kHalf, 0, kHalf, 0}, {0, 1, 0, 0}},
        {"a positive component turns negative", {kHalf, 0, kHalf, 0}, {0, 1, 0, 0}, true, 2,
         {kHalf, 0, -kHalf, 0}, {0, 1, 0, 0}},
        {"-1 among two becomes 0", {kHalf, 0, -kHalf, 0}, {0, 1, 0, 0}, true, 2, {1, 0, 0, 0}, {0, 1, 0, 0}},
        {"-1 alone becomes +1", {-1, 0, 0, 0}, {0, 1, 0, 0}, true, 0, {1, 0, 0, 0}, {0, 1, 0, 0}},
        {"V takes U's component while U keeps another", {kThird, 0, kThird, kThird}, {0, 1, 0, 0}, false, 3,
         {kHalf, 0, kHalf, 0}, {0, kHalf, 0, kHalf}},
    };
    for (const VectorCase& c : cases) {
        float u[4], v[4];
        std::memcpy(u, c.u, sizeof u);
        std::memcpy(v, c.v, sizeof v);
        // Both counts are taken before the click and passed in the clicked vector's order, so
        // swapping the arguments lets one function serve a click on V.
        const int nu = NonzeroCount(u), nv = NonzeroCount(v);
        if (c.onU) ClickVectorButton(u, v, c.j, nu, nv);
        else ClickVectorButton(v, u, c.j, nv, nu);
        // Normalising scales each vector to unit length, which is why the expected values use
        // kHalf and kThird instead of ±1.
        NormaliseSignVector(u);
        NormaliseSignVector(v);
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(u[k], c.expectedU[k]) << c.rule << ", U[" << k << "]";
            EXPECT_FLOAT_EQ(v[k], c.expectedV[k]) << c.rule << ", V[" << k << "]";
        }
    }
}

// ---- Delay lines -----------------------------------------------------------------------------

TEST(OrderTaps, TheEditedTapPushesTheOthersAlong) {
    struct Case {
        float taps[3];
        int changed;
        float expected[3];
    };
    // changed numbers the taps from 1. The edited tap keeps its value, and the others move onto it
    // only as far as needed to keep tap 1 ≤ tap 2 ≤ tap 3. In the second case tap 1 at 0.5 pulls
    // tap 2 up to 0.5, while tap 3 at 0.6 stays.
    const Case cases[] = {
        {{0.9f, 0.4f, 0.6f}, 1, {0.9f, 0.9f, 0.9f}},  // tap 1 dragged past tap 3
        {{0.5f, 0.4f, 0.6f}, 1, {0.5f, 0.5f, 0.6f}},
        {{0.3f, 0.7f, 0.6f}, 2, {0.3f, 0.7f, 0.7f}},
        {{0.3f, 0.1f, 0.6f}, 2, {0.1f, 0.1f, 0.6f}},
        {{0.3f, 0.5f, 0.1f}, 3, {0.1f, 0.1f, 0.1f}},  // tap 3 dragged below tap 1
        {{0.2f, 0.4f, 0.6f}, 3, {0.2f, 0.4f, 0.6f}},
    };
    for (const Case& c : cases) {
        float t1 = c.taps[0], t2 = c.taps[1], t3 = c.taps[2];
        OrderTaps(t1, t2, t3, c.changed);
        EXPECT_EQ(t1, c.expected[0]);
        EXPECT_EQ(t2, c.expected[1]);
        EXPECT_EQ(t3, c.expected[2]);
    }
}

// The fader shows the square root of a length, so squaring the fader's value back must not count
// as moving the stored length. The first argument is the fader's result and the second the stored
// length. The sweep covers over a thousand lengths from 0 to 16, while a real difference of 0.001,
// or a drag to 0, does count.
TEST(FaderMovesLength, TheSquareRootRoundTripNeverMovesAStoredLength) {
    for (float length = 0.0f; length <= 16.0f; length += 0.0137f) {
        const float root = std::sqrt(length);
        EXPECT_FALSE(FaderMovesLength(root * root, length)) << length;
    }
    EXPECT_TRUE(FaderMovesLength(1.0f, 1.001f));
    EXPECT_TRUE(FaderMovesLength(0.0f, 0.5f));  // dragged to the left end
}

// ---- Input and output vectors ----------------------------------------------------------------

TEST(VectorPairs, ShowAsAStereoDirectionAndALength) {
    struct Case {
        float pair[2];
        float angle, length;
    };
    // DisplayPointOf then PolarOf turns a gain pair into an angle and a length. Equal gains give
    // 0, the second gain alone 45, the first alone -45, opposite signs with the second positive
    // 90, and both negative 180. The length is the pair's Euclidean norm, so {1, 1} gives √2,
    // about 1.4142135.
    const Case cases[] = {
        {{1.0f, 1.0f}, 0.0f, 1.4142135f}, {{0.0f, 1.0f}, 45.0f, 1.0f},     {{1.0f, 0.0f}, -45.0f, 1.0f},
        {{-1.0f, 1.0f}, 90.0f, 1.4142135f}, {{-1.0f, -1.0f}, 180.0f, 1.4142135f},
    };
    for (const Case& c : cases) {
        const VectorPolar polar = PolarOf(DisplayPointOf(c.pair));
        EXPECT_NEAR(polar.angleDegrees, c.angle, 1e-4) << c.pair[0] << ", " << c.pair[1];
        EXPECT_NEAR(polar.length, c.length, 1e-6) << c.pair[0] << ", " << c.pair[1];
    }
    char text[32];
    // Formatted to three decimals, that length √2 reads "1.414".
    FormatNumber(text, sizeof text, PolarOf(DisplayPointOf(cases[0].pair)).length, 3, "&minus;");
    EXPECT_STREQ(text, "1.414");
}

// PairOf goes the other way: angle 90 with length 1 gives two gains of size 1/√2 and opposite
// sign, the first negative.
TEST(VectorPairs, AngleNinetyWithLengthOneIsOppositeGains) {
    float pair[2];
    PairOf(VectorPolar{90.0f, 1.0f}, pair);
    EXPECT_NEAR(pair[0], -0.70710678f, 1e-7);
    EXPECT_NEAR(pair[1], 0.70710678f, 1e-7);
}

// Steps of 0.0625 are exact in a float, so each axis visits 33 values from -1 to 1 with no
// accumulated error. Each of the 1089 pairs must survive the trip through angle and length within
// PairMoved's tolerance, while a change of 0.0001 in one gain must still be reported.
TEST(VectorPairs, TheRoundTripThroughAngleAndLengthNeverMovesAPair) {
    for (float l = -1.0f; l <= 1.0f; l += 0.0625f) {
        for (float r = -1.0f; r <= 1.0f; r += 0.0625f) {
            const float pair[2] = {l, r};
            float back[2];
            PairOf(PolarOf(DisplayPointOf(pair)), back);
            EXPECT_FALSE(PairMoved(pair, back)) << l << ", " << r;
        }
    }
    const float stored[2] = {0.5f, 0.5f};
    const float nudged[2] = {0.5f, 0.5001f};
    EXPECT_TRUE(PairMoved(stored, nudged));
}

// ---- Config sub-page and structure diagram ---------------------------------------------------

ProgramRecord RecordWith(std::uint32_t flags, float halfLife) {
    // A zeroed record with only the flags and halfLife set; below, halfLife 0 stands for a program
    // without feedback and a positive value for one with it.
    ProgramRecord record{};
    record.flags = flags;
    record.halfLife = halfLife;
    return record;
}

// Without kFlagMultitap, every Config switch and the gain boxes are hidden although their flags
// are set. The diagram holds one "z" label and one "A".
TEST(ConfigLayout, MultitapOffShowsTwoSwitchesAndOneDelayBar) {
    const ProgramRecord record = RecordWith(kFlagCrossMixing | kFlagInnerFeedback | kFlagTapOutputs, 2.0f);
    const ConfigLayout layout = ConfigLayoutOf(record);
    EXPECT_FALSE(layout.crossMixingSwitch);
    EXPECT_FALSE(layout.innerFeedbackSwitch);
    EXPECT_FALSE(layout.tapOutputsSwitch);
    EXPECT_FALSE(layout.gainBoxes);
    StructureDiagram diagram;
    LayOutStructureDiagram(UiRect{320, 90, 260, 40}, 20.0f, DiagramSwitchesOf(record), diagram);
    EXPECT_EQ(diagram.LabelsReading("z"), 1);
    EXPECT_EQ(diagram.LabelsReading("A"), 1);
}

// With multitap on and halfLife 0, the cross-mixing switch shows but the inner-feedback switch
// does not, though its flag is set. The tap-outputs row sits at 10 units and the diagram at 5.5.
// The diagram has four "z" labels, no "A", and an "F" only when kFlagFiltersBeforeOutput is set.
TEST(ConfigLayout, WithoutFeedbackThereIsNoInnerFeedbackSwitchNoMatrixAndFOnlyBeforeTheOutput) {
    for (const std::uint32_t filters : {0u, static_cast<std::uint32_t>(kFlagFiltersBeforeOutput)}) {
        const ProgramRecord record = RecordWith(kFlagMultitap | kFlagInnerFeedback | filters, 0.0f);
        const ConfigLayout layout = ConfigLayoutOf(record);
        EXPECT_TRUE(layout.crossMixingSwitch);
        EXPECT_FALSE(layout.innerFeedbackSwitch);
        EXPECT_EQ(layout.tapOutputsY, 10.0f);
        EXPECT_EQ(layout.diagramY, 5.5f);
        StructureDiagram diagram;
        LayOutStructureDiagram(UiRect{320, 90, 260, 40}, 20.0f, DiagramSwitchesOf(record), diagram);
        EXPECT_EQ(diagram.LabelsReading("A"), 0);
        EXPECT_EQ(diagram.LabelsReading("F"), filters ? 1 : 0);
        EXPECT_EQ(diagram.LabelsReading("z"), 4);
    }
}

// The gain boxes stand over the tap gaps' through-connectors: at 11.625u + o, with o by the
// switches as the page's table gives it.
TEST(ConfigLayout, GainBoxesAlignWithTheTapPoints) {
    // u is the pixel size of one unit. The diagram rectangle is centred 16 units across at the
    // layout's diagramY, with half-sizes of 13 by 2 units.
    const float u = 20.0f;
    for (const bool mixing : {false, true}) {
        for (const bool feedback : {false, true}) {
            for (const bool filters : {false, true}) {
                const std::uint32_t flags = kFlagMultitap | kFlagTapOutputs | (mixing ? kFlagCrossMixing : 0u) |
                                            (filters ? kFlagFiltersBeforeOutput : 0u);
                const ProgramRecord record = RecordWith(flags, feedback ? 1.0f : 0.0f);
                const ConfigLayout layout = ConfigLayoutOf(record);
                StructureDiagram diagram;
                LayOutStructureDiagram(UiRect{16 * u, layout.diagramY * u, 13 * u, 2 * u}, u,
                                       DiagramSwitchesOf(record), diagram);
                // For example, without mixing or feedback o = 0.5, so the three connectors are
                // expected at 12.125, 16 and 19.875 units, that is 242.5, 320 and 397.5 pixels. In
                // all eight combinations they are 3.875 units apart.
                const float o = !mixing ? (!feedback ? 0.5f : (filters ? 0.75f : 0.25f))
                                        : (!feedback ? 0.25f : (filters ? 0.5f : 0.0f));
                const std::string what = std::string(mixing ? "mixing " : "") + (feedback ? "feedback " : "") +
                                         (filters ? "filters first" : "");
                EXPECT_NEAR(diagram.throughCentreX[0], (11.625f + o) * u, 1e-3) << what;
                EXPECT_NEAR(diagram.throughCentreX[1], (15.5f + o) * u, 1e-3) << what;
                EXPECT_NEAR(diagram.throughCentreX[2], (19.375f + o) * u, 1e-3) << what;
            }
        }
    }
}

// Within two pixels: the tap outputs' bus (3 pixels thick) runs along the bottom edge.
TEST(StructureDiagram, EveryConfigurationStaysInsideItsRectangleAndItsLists) {
    // The seven switches take every combination of the low seven bits, 128 in all. Both lists must
    // stay below their capacities. Every block, measured as centre plus and minus half-size, must
    // lie within x 60 to 580 and y 70 to 150, widened by the 2-pixel slack.
    const UiRect rect{320, 110, 260, 40};
    const float slack = 2.0f;
    for (std::uint32_t bits = 0; bits < 128; ++bits) {
        const DiagramSwitches sw{(bits & 1) != 0,  (bits & 2) != 0,  (bits & 4) != 0, (bits & 8) != 0,
                                 (bits & 16) != 0, (bits & 32) != 0, (bits & 64) != 0};
        StructureDiagram d;
        LayOutStructureDiagram(rect, 20.0f, sw, d);
        EXPECT_LT(d.blockCount, StructureDiagram::kMaxBlocks) << bits;
        EXPECT_LT(d.arrowCount, StructureDiagram::kMaxArrows) << bits;
        for (int i = 0; i < d.blockCount; ++i) {
            const UiRect& b = d.blocks[i].rect;
            EXPECT_GE(b.cx - b.hw, rect.cx - rect.hw - slack) << bits << " block " << i;
            EXPECT_LE(b.cx + b.hw, rect.cx + rect.hw + slack) << bits << " block " << i;
            EXPECT_GE(b.cy - b.hh, rect.cy - rect.hh - slack) << bits << " block " << i;
            EXPECT_LE(b.cy + b.hh, rect.cy + rect.hh + slack) << bits << " block " << i;
            EXPECT_GE(b.hw, 0.0f);
            EXPECT_GE(b.hh, 0.0f);
        }
    }
}

}  // namespace
}  // namespace nevik
