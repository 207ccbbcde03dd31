// calculator_test.cpp: the calculator page's keys as a user presses them, and the shown number.
//
// Key sequences are written as the keys are labelled, separated by spaces; a token of digits
// and points ("120", "0.5") is typed key by key:
//   digits and "."   the digit pad              "+/-" sign   "E" exponent   "<" backspace   "pi"
//   + - * / ^        operators ("^" is the power key)      "=" "C" "sqrt"
//   INV dB ft BPM    the conversion keys

#include "editor/calculator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>

namespace nevik {
namespace {

// Presses the keys of `keys` on `calc`; fails the test on a token it does not know.
void Press(Calculator& calc, const std::string& keys) {
    struct Named {
        const char* token;
        int group;  // 0 pad, 1 operators, 2 conversions
        int id;
    };
    static const Named kNamed[] = {
        {"+/-", 0, kPadKeySign}, {"E", 0, kPadKeyExponent}, {"<", 0, kPadKeyBackspace}, {"pi", 0, kPadKeyPi},
        {"+", 1, kOpAdd},        {"-", 1, kOpSubtract},     {"*", 1, kOpMultiply},      {"/", 1, kOpDivide},
        {"^", 1, kOpPower},      {"C", 1, kOpKeyClear},     {"=", 1, kOpKeyEquals},     {"sqrt", 1, kOpKeySquareRoot},
        {"INV", 2, kConvKeyInverse}, {"dB", 2, kConvKeyDecibel}, {"ft", 2, kConvKeyFeet}, {"BPM", 2, kConvKeyBpm},
    };
    std::istringstream in(keys);
    std::string token;
    while (in >> token) {
        const Named* named = nullptr;
        for (const Named& n : kNamed)
            if (token == n.token) named = &n;
        if (named != nullptr) {
            if (named->group == 0) calc.PressPadKey(named->id);
            if (named->group == 1) calc.PressOperatorKey(named->id);
            if (named->group == 2) calc.PressConversionKey(named->id);
            continue;
        }
        for (char c : token) {
            if (c == '.')
                calc.PressPadKey(kPadKeyPoint);
            else if (c == '0')
                calc.PressPadKey(kPadKeyZero);
            else if (c >= '1' && c <= '9')
                calc.PressPadKey(c - '0');
            else
                ADD_FAILURE() << "unknown key token '" << token << "'";
        }
    }
}

std::string Display(const Calculator& calc) {
    char text[kCalculatorTextSize];
    calc.Format(text, sizeof text);
    return text;
}

std::string Shown(double v) {
    Calculator calc{};
    calc.Show(v);
    return Display(calc);
}

// ============================================================================================
// Chains of operations
// ============================================================================================

TEST(Calculator, ChainsWorkLeftToRightAndShowTheirResult) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* keys;
        const char* display;
        double x;  // the value behind the display
    };
    const Case cases[] = {
        {"2 + 3 * 4 =", "20", 20.0},                 // (2 + 3) x 4, no precedence
        {"10 - 4 - 3 =", "3", 3.0},                  // y - x, in order
        {"8 / 2 / 2 =", "2", 2.0},                   // y / x, in order
        {"2 ^ 10 =", "1024", 1024.0},                // y to the power x
        {"2 ^ 0.5 =", "1.4142135624", std::sqrt(2.0)},
        {"9 sqrt", "3", 3.0},
        {"2 sqrt", "1.4142135624", std::sqrt(2.0)},
        {"1 / 0 =", "inf", kInf},
        {"0 - 1 / 0 =", "-inf", -kInf},
        {"1 / 3 =", "0.3333333333", 1.0 / 3.0},
        {"0.1 + 0.2 =", "0.3", 0.1 + 0.2},
        {"0 - 5 =", "-5", -5.0},
        {"5 = =", "5", 5.0},                          // "=" with nothing pending shows x again
        {"2 + 3 =", "5", 5.0},
        {"2 + 3 C 4 =", "4", 4.0},                   // C drops the pending operation too
        {"4 * pi =", "12.566370614", 4.0 * 3.1415926536},  // pi is read back as shown
        {"1 E 300 * 1 E 300 =", "inf", kInf},
        {"1 E 999 =", "inf", kInf},                  // beyond a double: strtod's infinity
        {"1 E 5 =", "100000", 1e5},
        {"1 E 12 =", "1e+12", 1e12},
        {"1 E 11 =", "100000000000", 1e11},
        {"1 E 7 +/- / 3 =", "3.3333333333e-8", 1e-7 / 3.0},
        {"1 . 5 E 2 =", "150", 150.0},
    };
    for (const Case& c : cases) {
        Calculator calc{};
        Press(calc, c.keys);
        EXPECT_EQ(Display(calc), c.display) << c.keys;
        if (std::isinf(c.x)) {
            EXPECT_EQ(calc.x, c.x) << c.keys;
        } else {
            EXPECT_NEAR(calc.x, c.x, std::fabs(c.x) * 1e-10) << c.keys;
        }
        EXPECT_EQ(calc.entryState, kShowingResult) << c.keys;
    }
}

TEST(Calculator, OperatorKeyCompletesThePendingOneAndWaits) {
    Calculator calc{};
    Press(calc, "2 + 3 *");
    EXPECT_EQ(Display(calc), "5");
    EXPECT_EQ(calc.pendingOp, kOpMultiply);
    Press(calc, "4 =");
    EXPECT_EQ(calc.pendingOp, kOpNone);
    EXPECT_EQ(Display(calc), "20");
}

TEST(Calculator, SquareRootOfANegativeNumberShowsNan) {
    Calculator calc{};
    Press(calc, "0 - 4 = sqrt");
    EXPECT_EQ(Display(calc), "nan");
    EXPECT_TRUE(std::isnan(calc.x));
    Press(calc, "7");  // a new number starts as after any result
    EXPECT_EQ(Display(calc), "7");
}

// ============================================================================================
// Keying in a number
// ============================================================================================

TEST(Calculator, EntryKeysFollowTheStateOfTheEntry) {
    struct Case {
        const char* keys;
        const char* display;
        std::int32_t state;
    };
    const Case cases[] = {
        {"", "0", kEnteringInteger},
        {"123456789012 3", "123456789012", kEnteringInteger},    // 12 characters at most
        {"1 . 2345678901 2", "1.2345678901", kEnteringDecimals},  // the point counts
        {"1 E 1234", "1e+123", kEnteringExponent},               // 3 exponent digits at most
        {"0 0 7", "7", kEnteringInteger},                         // no leading zeros
        {". 5", "0.5", kEnteringDecimals},
        {"5 . . 2", "5.2", kEnteringDecimals},                    // one point only
        {"123456789012 .", "123456789012", kEnteringInteger},     // no room for the point
        {"123456789012 . < .", "12345678901.", kEnteringDecimals},
        {"1 . <", "1", kEnteringInteger},                         // removing the point
        {"1 . < 5", "15", kEnteringInteger},
        {". <", "0", kEnteringInteger},                           // a lone "0" is the empty entry
        {". < 0", "0", kEnteringInteger},
        {"0.5 <", "0.", kEnteringDecimals},
        {"<", "0", kEnteringInteger},
        {"5 +/-", "-5", kEnteringInteger},
        {"5 +/- +/-", "5", kEnteringInteger},
        {"E", "0", kEnteringInteger},                             // no mantissa, no exponent
        {"5 E", "5e+0", kEnteringExponent},
        {"5 E 3 +/-", "5e-3", kEnteringExponent},                 // the exponent's sign
        {"5 E 3 .", "5e+3", kEnteringExponent},
        {"5 E 12 <", "5e+1", kEnteringExponent},
        {"5 E 01 <", "5e+0", kEnteringExponent},                  // a lone exponent "0" is empty
        {"5 E <", "5e+0", kEnteringExponent},                     // the "e" stays
        {"5 E < 3", "5e+3", kEnteringExponent},
        {"2.5 E 3 E", "2.5e+3", kEnteringExponent},
        {"2 = 7", "7", kEnteringInteger},                         // after a result: a new number
        {"2 = 0", "0", kEnteringInteger},
        {"2 = .", "0.", kEnteringDecimals},
        {"2 = <", "0", kEnteringInteger},
        {"2 + 3 = +/-", "-5", kShowingResult},
        {"1 E 12 = 5", "5", kEnteringInteger},                    // the exponent goes with it
        {"1 E 12 = E", "1e+12", kShowingResult},                  // "E" only while keying in
        {"pi", "3.1415926536", kShowingResult},
    };
    for (const Case& c : cases) {
        Calculator calc{};
        Press(calc, c.keys);
        EXPECT_EQ(Display(calc), c.display) << "keys: " << c.keys;
        EXPECT_EQ(calc.entryState, c.state) << "keys: " << c.keys;
    }
}

TEST(Calculator, PiIsAnEntryUntilTheNextOperator) {
    Calculator calc{};
    Press(calc, "2 + pi");
    EXPECT_EQ(calc.x, 2.0);  // pi is only shown
    Press(calc, "=");
    EXPECT_NEAR(calc.x, 5.1415926536, 1e-12);
}

TEST(Calculator, FormatCutsToTheCapacityAndTerminates) {
    Calculator calc{};
    Press(calc, "1.5 E 7 +/-");
    ASSERT_EQ(Display(calc), "1.5e-7");
    struct Case {
        std::size_t capacity;
        const char* text;
    };
    const Case cases[] = {{1, ""}, {2, "1"}, {4, "1.5"}, {7, "1.5e-7"}, {64, "1.5e-7"}};
    for (const Case& c : cases) {
        char text[8];
        std::memset(text, 'x', sizeof text);
        calc.Format(text, c.capacity);
        EXPECT_STREQ(text, c.text) << c.capacity;
    }
    char untouched[2] = {'x', 'y'};
    calc.Format(untouched, 0);
    EXPECT_EQ(untouched[0], 'x');
}

TEST(Calculator, ClearResetsEverythingIncludingInv) {
    Calculator calc{};
    Press(calc, "INV 7 + 5 E 3");
    calc.Clear();
    const Calculator cleared{};
    EXPECT_EQ(std::memcmp(&calc, &cleared, sizeof calc), 0);
    Press(calc, "INV 7 + 5 E 3 C");
    EXPECT_EQ(calc.inverse, 0);
    EXPECT_EQ(calc.pendingOp, kOpNone);
    EXPECT_EQ(Display(calc), "0");
}

// ============================================================================================
// Conversions
// ============================================================================================

TEST(Calculator, ConversionsAndTheirInverses) {
    struct Case {
        const char* keys;
        const char* display;
        double x;
    };
    const Case cases[] = {
        {"INV 20 dB", "26.020599913", 20.0 * std::log10(20.0)},  // gain to decibels
        {"6 dB", "1.995262315", std::pow(10.0, 0.3)},             // decibels to gain
        {"0 dB", "1", 1.0},
        {"INV INV 6 dB", "1.995262315", std::pow(10.0, 0.3)},     // INV toggles
        {"10 ft", "3.048", 3.048},                                 // feet to metres
        {"INV 3.048 ft", "10", 10.0},                              // metres to feet
        {"INV 1 ft", "3.280839895", 3.2808398950131235},
        {"120 BPM", "0.5", 0.5},                                   // seconds per beat
        {"120 BPM BPM", "120", 120.0},                             // and back
        {"INV 120 BPM", "0.5", 0.5},                               // INV does not change BPM
    };
    for (const Case& c : cases) {
        Calculator calc{};
        Press(calc, c.keys);
        EXPECT_EQ(Display(calc), c.display) << c.keys;
        EXPECT_NEAR(calc.x, c.x, std::fabs(c.x) * 1e-12) << c.keys;
    }
}

TEST(Calculator, InvStaysOnAfterAConversion) {
    Calculator calc{};
    Press(calc, "INV 20 dB");
    EXPECT_EQ(calc.inverse, 1);
    Press(calc, "C 100 INV dB");  // C turned INV off, so this INV turns it on again
    EXPECT_EQ(Display(calc), "40");
    Press(calc, "INV 40 dB");
    EXPECT_EQ(Display(calc), "100");
}

TEST(Calculator, GainOfZeroIsMinusInfiniteDecibels) {
    Calculator calc{};
    Press(calc, "INV 0 dB");
    EXPECT_EQ(Display(calc), "-inf");
}

// ============================================================================================
// The shown number
// ============================================================================================

TEST(CalculatorShow, RoundsToTwelveCharactersAndDropsTrailingZeros) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {12345.678, "12345.678"},
        {2.0 / 3.0, "0.6666666667"},              // last digit rounded up
        {100.0, "100"},                            // zeros before the point stay
        {99.9999999999, "100"},                    // carry through every digit
        {99.999999999, "99.999999999"},
        {123456789012.5, "123456789013"},          // half up at the units, no point
        {123456789012.4, "123456789012"},
        {1e11, "100000000000"},                    // n = 11: plain
        {1e12, "1e+12"},                           // n = 12: exponent
        {999999999999.5, "1e+12"},                 // the carry makes it 10^12
        {0.000001, "0.000001"},                    // n = -6: plain
        {0.0000012345678, "0.0000012346"},         // few digits fit after the zeros
        {1.5e-7, "1.5e-7"},                        // n = -7: exponent
        {9.999999999999e-7, "0.000001"},           // the carry makes it 10^-6
        {-4.25e15, "-4.25e+15"},
        {1e23, "1e+23"},                           // the double below 10^23, rounded
        {1.7976931348623157e308, "1.7976931349e+308"},
        {4.9406564584124654e-324, "4.9406564584e-324"},  // three exponent digits
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const Case& c : cases) EXPECT_EQ(Shown(c.value), c.text) << c.value;
}

// What Enter reads back from a shown value is off by at most half a unit of the last digit the
// 12 characters leave room for: 10^(n-10) for 1 <= |v| < 10^11 and with an exponent ("d." and
// ten decimals), 1 for twelve integer digits, 10^-10 for 0.000001 <= |v| < 1 ("0." and ten).
TEST(CalculatorShow, WhatIsShownIsReadBackWithinHalfTheLastDigit) {
    struct Case {
        double value;
        double lastPlace;
    };
    const Case cases[] = {
        {1.0 / 7.0, 1e-10},          {-22.0 / 7.0, 1e-10},     {6.02214076e23 / 3.0, 1e13},
        {1.602176634e-19 / 7.0, 1e-30}, {299792458.0 / 13.0, 1e-3}, {0.000314159 / 3.0, 1e-10},
        {987654321098.7, 1.0},       {1e-6 / 3.0, 1e-17},      {2e-6 / 3.0, 1e-10},
    };
    for (const Case& c : cases) {
        Calculator calc{};
        calc.Show(c.value);
        ASSERT_LE(calc.mantissaLength, kMantissaChars);
        calc.Enter();
        EXPECT_LE(std::fabs(calc.x - c.value), 0.5 * c.lastPlace * (1.0 + 1e-9)) << c.value;
        EXPECT_GT(std::fabs(calc.x - c.value), 0.0) << c.value << ": the case should need rounding";
    }
}

}  // namespace
}  // namespace nevik
