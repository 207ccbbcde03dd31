// param_info_test.cpp: ParamInfo mappings, clamping, targets and display; the SI prefix rule.

#include "base/si_format.h"
#include "program/param_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace nevik {
namespace {

// Checks ParamInfo, which turns a host's 0..1 value into a plain value and back under one of
// several mapping kinds. It also clamps both ways, snaps integer kinds to steps, mirrors values
// into int and float targets and builds the display and label text. Make builds most infos through
// SetRange, so range and kind go through its checks; Param further down fills the fields by hand
// instead. SetValue and SetNormalized mark the display stale and RefreshDisplay rebuilds it, so
// the tests call them in that order. The SI prefix rule is tested through ParamInfo, and also
// directly through FormatSiParts and FormatParamValue.
ParamInfo Make(std::int32_t kind, float minimum, float maximum) {
    ParamInfo info;
    info.SetRange(kind, minimum, maximum);
    return info;
}

// Each row is traced both ways: FromNormalized(x) must give value within 1e-3, and
// ToNormalized(value) must give back within 1e-5. Integer kinds return to the centre of a step,
// not to x: for 0..3 the span is four steps, 0.6 × 4 = 2.4 floors to 2, and 2 maps back to (2 +
// 0.5) / 4 = 0.625. The curved rows fit 20 × 1000^0.5 ≈ 632.46, 100 × 0.5² = 25, 100 × (1 − (1 −
// 0.5)²) = 75 and 3·0.25² − 2·0.25³ = 0.15625.
TEST(ParamInfo, MapsEachKindBothWays) {
    struct Case {
        const char* name;
        std::int32_t kind;
        float minimum, maximum;
        float x;       // normalized in
        float value;   // FromNormalized(x)
        float back;    // ToNormalized(value)
    };
    const Case cases[] = {
        {"linear", kMapLinear, 0, 10, 0.25f, 2.5f, 0.25f},
        {"linear with offset", kMapLinear, -10, 10, 0.75f, 5.0f, 0.75f},
        {"integer", kMapInteger, 0, 3, 0.6f, 2.0f, 0.625f},               // span 4, (2 + 0.5) / 4
        {"integer top", kMapInteger, 1, 4, 1.0f, 4.0f, 0.875f},           // floor(5) clamped to 4
        {"switch off", kMapInteger, 0, 1, 0.25f, 0.0f, 0.0f},              // a switch: exactly 0
        {"switch on", kMapInteger, 0, 1, 0.75f, 1.0f, 1.0f},               // and exactly 1
        {"switch at the middle", kMapInteger, 0, 1, 0.5f, 1.0f, 1.0f},
        {"two steps from 1: no switch", kMapInteger, 1, 2, 0.75f, 2.0f, 0.75f},
        {"exponential", kMapLog, 20, 20000, 0.5f, 632.455532f, 0.5f},
        {"square", kMapSquare, 0, 100, 0.5f, 25.0f, 0.5f},
        {"inverse square", kMapInverseSquare, 0, 100, 0.5f, 75.0f, 0.5f},
        {"smooth cubic", kMapSmoothCubic, 0, 1, 0.25f, 0.15625f, 0.25f},
        {"smooth cubic middle", kMapSmoothCubic, 2, 4, 0.5f, 3.0f, 0.5f},
        {"no mapping", kMapNone, 1, 2, 0.5f, 1.0f, 0.0f},
        {"kind above 9 becomes none", 12, 1, 2, 0.5f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const ParamInfo info = Make(c.kind, c.minimum, c.maximum);
        EXPECT_NEAR(info.FromNormalized(c.x), c.value, 1e-3f) << c.name;
        EXPECT_NEAR(info.ToNormalized(c.value), c.back, 1e-5f) << c.name;
    }
    // Kinds outside the known set, above or below, are stored as kMapNone, which maps every x to
    // the minimum and every value to 0.
    EXPECT_EQ(Make(12, 0, 1).kind, kMapNone);
    EXPECT_EQ(Make(-1, 0, 1).kind, kMapNone);
}

// A switch (kVstParameterIsSwitch) reports exactly 0 or 1 however it was set; hosts take any
// other value as on.
TEST(ParamInfo, SwitchesReportExactlyZeroOrOne) {
    // IsSwitch holds only for the integer kind with the range exactly 0..1; 0..2 and 1..2 are
    // integer ranges too but are not switches, and a linear 0..1 is not one either.
    EXPECT_TRUE(Make(kMapInteger, 0, 1).IsSwitch());
    EXPECT_FALSE(Make(kMapInteger, 0, 2).IsSwitch());
    EXPECT_FALSE(Make(kMapInteger, 1, 2).IsSwitch());
    EXPECT_FALSE(Make(kMapLinear, 0, 1).IsSwitch());
    const struct {
        float sent;
        float value, normalized;
    } cases[] = {
        {0.0f, 0.0f, 0.0f}, {0.25f, 0.0f, 0.0f}, {0.49f, 0.0f, 0.0f}, {0.5f, 1.0f, 1.0f},
        {0.75f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {std::nanf(""), 0.0f, 0.0f},
    };
    // Each sent value goes through SetNormalized and then back through SetValue. 0.5 is the first
    // value that turns on, 0.49 stays off, and NaN lands on 0 in both value and normalized.
    for (const auto& c : cases) {
        ParamInfo info = Make(kMapInteger, 0, 1);
        info.SetNormalized(c.sent);
        EXPECT_EQ(info.value, c.value) << c.sent;
        EXPECT_EQ(info.normalized, c.normalized) << c.sent;
        info.SetValue(c.value);
        EXPECT_EQ(info.normalized, c.normalized) << c.sent;
    }
}

// Input beyond either end clamps to that end in both directions, and a NaN value normalizes to 0.
TEST(ParamInfo, ClampsBothDirectionsAndSurvivesNonsense) {
    const ParamInfo linear = Make(kMapLinear, 0, 10);
    EXPECT_EQ(linear.FromNormalized(1.5f), 10.0f);
    EXPECT_EQ(linear.FromNormalized(-1.0f), 0.0f);
    EXPECT_EQ(linear.ToNormalized(20.0f), 1.0f);
    EXPECT_EQ(linear.ToNormalized(-5.0f), 0.0f);
    EXPECT_EQ(linear.ToNormalized(std::nanf("")), 0.0f);

    const ParamInfo exponential = Make(kMapLog, 20, 20000);
    EXPECT_EQ(exponential.ToNormalized(0.0f), 0.0f) << "log2(0) must not escape the clamp";
    EXPECT_EQ(exponential.ToNormalized(-3.0f), 0.0f);

    // With minimum equal to maximum, any x gives 5 back. The way back is only required to stay
    // within 0..1, not to hit a particular x.
    const ParamInfo flat = Make(kMapLinear, 5, 5);  // span 0
    EXPECT_EQ(flat.FromNormalized(0.5f), 5.0f);
    const float x = flat.ToNormalized(5.0f);
    EXPECT_TRUE(x >= 0.0f && x <= 1.0f);

    // Outside 0 < c < 1 the curved kinds pass c on to the clamp.
    EXPECT_EQ(Make(kMapSquare, 0, 100).ToNormalized(150.0f), 1.0f);
    EXPECT_EQ(Make(kMapSmoothCubic, 0, 100).ToNormalized(-1.0f), 0.0f);
}

// With zeroIsOff set, 0 is accepted although the range 5..10 excludes it: normalized 0 maps to
// value 0 and back, while other x still use the range (0.5 → 7.5). Clearing the flag makes x = 0
// the minimum again.
TEST(ParamInfo, ZeroIsOffMapsZeroToZeroOutsideTheRange) {
    ParamInfo info = Make(kMapLinear, 5, 10);
    info.zeroIsOff = 1;
    EXPECT_EQ(info.FromNormalized(0.0f), 0.0f);
    EXPECT_EQ(info.ToNormalized(0.0f), 0.0f);
    EXPECT_EQ(info.FromNormalized(0.5f), 7.5f);
    info.zeroIsOff = 0;
    EXPECT_EQ(info.FromNormalized(0.0f), 5.0f);
}

// SetNormalized snaps an integer kind to the step it falls in and stores that step's centre as
// normalized: 0.9 × 3 steps = 2.7 → 2, so normalized becomes 2.5 / 3. The int target takes the
// value and so does the float target.
TEST(ParamInfo, SetNormalizedSnapsIntegersAndWritesTargets) {
    ParamInfo info = Make(kMapInteger, 0, 2);
    std::int32_t mirror = -1;
    float floatMirror = -1.0f;
    info.intTarget = &mirror;
    info.floatTarget = &floatMirror;
    info.SetNormalized(0.9f);
    EXPECT_EQ(info.value, 2.0f);
    EXPECT_FLOAT_EQ(info.normalized, 2.5f / 3.0f);
    EXPECT_EQ(mirror, 2);
    EXPECT_EQ(floatMirror, 2.0f);

    // A linear kind keeps normalized as sent. 0.265 gives −10 + 20 × 0.265 = −4.7, so the int
    // mirror reads −4. SetValue updates normalized and the targets in the same way.
    ParamInfo linear = Make(kMapLinear, -10, 10);
    linear.intTarget = &mirror;
    linear.SetNormalized(0.265f);
    EXPECT_FLOAT_EQ(linear.normalized, 0.265f);
    EXPECT_EQ(mirror, -4) << "truncated toward zero (-4.7)";
    linear.SetValue(5.0f);
    EXPECT_FLOAT_EQ(linear.normalized, 0.75f);
    EXPECT_EQ(mirror, 5);
}

// Each case copies a prepared info, sets its value and rebuilds the display. Display and label are
// both cut to eight characters, as the long name and the label "shapes of rooms" show.
TEST(ParamInfo, DisplayAndLabelFollowTheRules) {
    static const char* const kNames[] = {"Small", "Cathedral Hall", "Plate"};
    struct Case {
        const char* name;
        ParamInfo info;
        float value;
        const char* display;
        const char* label;
    };
    // Value names are indexed by the integer value; 3 and −1 fall outside the three names and show
    // n/a.
    auto named = [] {
        ParamInfo p = Make(kMapInteger, 0, 2);
        p.valueNames = kNames;
        SetParamText(p.unitLabel, sizeof p.unitLabel, "shapes of rooms");
        return p;
    };
    // A log range wide enough to need prefixes from milli to kilo. zeroIsOff decides whether 0
    // shows "off" with an empty label or "---" with the bare unit.
    auto si = [](std::uint8_t zeroIsOff) {
        ParamInfo p = Make(kMapLog, 0.001f, 100000);
        p.siPrefixDisplay = 1;
        p.zeroIsOff = zeroIsOff;
        SetParamText(p.unitLabel, sizeof p.unitLabel, "Hz");
        return p;
    };
    // A linear parameter whose number goes through its printf-style format. A %s format or two
    // conversions fall back to a short plain number, and an empty format shows no number at all.
    auto formatted = [](const char* format) {
        ParamInfo p = Make(kMapLinear, 0, 100);
        SetParamText(p.format, sizeof p.format, format);
        SetParamText(p.unitLabel, sizeof p.unitLabel, "%");
        return p;
    };
    const Case cases[] = {
        {"named value", named(), 0, "Small", "shapes o"},
        {"name cut to 8", named(), 1, "Cathedra", "shapes o"},
        {"name index too high", named(), 3, "n/a", "shapes o"},
        {"name index negative", named(), -1, "n/a", "shapes o"},
        {"SI kilo", si(0), 1000, "  1.000", "kHz"},
        {"SI milli", si(0), 0.02f, "  20.00", "mHz"},
        {"SI no prefix", si(0), 440, "  440.0", "Hz"},
        {"SI zero", si(0), 0, "---", "Hz"},
        {"SI too large", si(0), 1e25f, "---", "Hz"},
        {"SI zero is off", si(1), 0, "off", ""},
        {"format", formatted("%5.1f"), 42.25f, " 42.2", "%"},
        {"format with text", formatted("~%.0f%%"), 42, "~42%", "%"},
        {"unsafe format falls back", formatted("%s"), 42.5f, "42.5", "%"},
        {"two conversions fall back", formatted("%f %f"), 1, "1", "%"},
        {"no format, no number", formatted(""), 42, "", "%"},
    };
    for (const Case& c : cases) {
        ParamInfo info = c.info;
        info.SetValue(c.value);
        info.RefreshDisplay();
        EXPECT_STREQ(info.displayText, c.display) << c.name;
        EXPECT_STREQ(info.labelText, c.label) << c.name;
    }
}

// RefreshDisplay rebuilds the text only after SetValue or SetNormalized has marked it stale. A
// direct write to value is not seen until the next such call.
TEST(ParamInfo, DisplayIsRebuiltOnlyWhenStale) {
    ParamInfo info = Make(kMapLinear, 0, 10);
    SetParamText(info.format, sizeof info.format, "%.1f");
    info.SetValue(1.0f);
    info.RefreshDisplay();
    EXPECT_STREQ(info.displayText, "1.0");
    info.value = 2.0f;  // written behind its back: not stale
    info.RefreshDisplay();
    EXPECT_STREQ(info.displayText, "1.0");
    info.SetNormalized(0.5f);
    info.RefreshDisplay();
    EXPECT_STREQ(info.displayText, "5.0");
}

// FormatSiParts splits a value into a number with four significant digits, right-aligned in seven
// characters, and the unit with its prefix. The bias moves the point where the next prefix starts:
// with the parameter bias, 999 already shows as 0.999 kHz; with the value-box bias, the switch
// lies between 700 and 710. Negative values and values past the largest prefix show --- with the
// bare unit.
TEST(SiFormat, PrefixesDigitsAndTheValueBoxBias) {
    struct Case {
        float value;
        double bias;
        const char* number;
        const char* unit;
    };
    const Case cases[] = {
        {1000, kSiBiasParameter, "  1.000", "kHz"},
        {990, kSiBiasParameter, "  990.0", "Hz"},
        {999, kSiBiasParameter, "  0.999", "kHz"},  // the bias moves values from about 996.6 up
        {12345, kSiBiasParameter, "  12.35", "kHz"},
        {5e-6f, kSiBiasParameter, "  5.000", "\xB5Hz"},
        {2e-21f, kSiBiasParameter, "  2.000", "zHz"},
        {5e22f, kSiBiasParameter, "  50.00", "ZHz"},
        {5e24f, kSiBiasParameter, "---", "Hz"},
        {-1, kSiBiasParameter, "---", "Hz"},
        {700, kSiBiasValueBox, "  700.0", "Hz"},   // value boxes switch just above 700
        {710, kSiBiasValueBox, "  0.710", "kHz"},
    };
    for (const Case& c : cases) {
        char number[16], unit[16];
        FormatSiParts(c.value, c.bias, "Hz", number, sizeof number, unit, sizeof unit);
        EXPECT_STREQ(number, c.number) << c.value;
        EXPECT_STREQ(unit, c.unit) << c.value;
    }
}

// ---- The display text shared by host and editor ------------------------------------------

struct Shown {
    // Copies of the two texts FormatParamValue wrote into its fixed buffers.
    std::string number, label;
};

// Builds an info by hand, without SetRange: kind linear, format %5.2f, value written directly. It
// then formats the value the way host and editor both do. The unit is copied with strcpy, so it
// must fit unitLabel.
Shown Param(float value, bool si, bool zeroIsOff, const char* unit = "Hz") {
    ParamInfo info;
    info.kind = kMapLinear;
    info.siPrefixDisplay = si;
    info.zeroIsOff = zeroIsOff;
    std::strcpy(info.unitLabel, unit);
    std::strcpy(info.format, "%5.2f");
    info.value = value;
    char number[kParamFieldSize], label[kParamFieldSize];
    FormatParamValue(info, number, label);
    return {number, label};
}

// Without SI, 2.5 goes through the format and gives " 2.50". zeroIsOff shows off with an empty
// label whether or not SI is on. SI without zeroIsOff shows --- for 0 and for negatives.
TEST(FormatParamValue, SiZeroOffAndPlainFormats) {
    struct Case {
        float value;
        bool si, zeroIsOff;
        const char* number;
        const char* label;
    };
    const Case cases[] = {
        {1000.0f, true, false, "  1.000", "kHz"}, {0.02f, true, false, "  20.00", "mHz"},
        {0.0f, true, false, "---", "Hz"},         {0.0f, true, true, "off", ""},
        {-3.0f, true, false, "---", "Hz"},        {2.5f, false, false, " 2.50", "Hz"},
        {0.0f, false, true, "off", ""},
    };
    for (const Case& c : cases) {
        const Shown s = Param(c.value, c.si, c.zeroIsOff);
        EXPECT_EQ(s.number, c.number) << c.value;
        EXPECT_EQ(s.label, c.label) << c.value;
    }
}

// Value 1 picks the second name and keeps the unit label. Value 5 lies past the three names and
// gives n/a.
TEST(FormatParamValue, ChoiceNames) {
    static const char* const names[] = {"Hall", "Plate", "Spring"};
    ParamInfo info;
    info.SetRange(kMapInteger, 0.0f, 2.0f);
    info.valueNames = names;
    std::strcpy(info.unitLabel, "type");
    char number[kParamFieldSize], label[kParamFieldSize];
    info.value = 1.0f;
    FormatParamValue(info, number, label);
    EXPECT_STREQ(number, "Plate");
    EXPECT_STREQ(label, "type");
    info.value = 5.0f;
    FormatParamValue(info, number, label);
    EXPECT_STREQ(number, "n/a");
}

}  // namespace
}  // namespace nevik
