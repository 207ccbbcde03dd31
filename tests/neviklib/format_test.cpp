// Tests of the value formatters.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "neviklib/ui-format.h"

namespace nevik {
namespace {

// Each case pairs a value with the number and unit written: 701 and 700.01 step to kHz while 699
// stays in Hz, so the step happens only above 700; zero and 1e30 both give the dashes.
TEST(FormatSI, PrefixStepsAboveSevenHundred) {
    struct Case {
        float value;
        const char* number;
        const char* unit;
    };
    const Case cases[] = {
        {701.0f, "  0.701", "kHz"}, {699.0f, "  699.0", "Hz"},  {700.01f, "  0.700", "kHz"},
        {1.0f, "  1.000", "Hz"},    {0.0f, "---", "Hz"},        {1e30f, "---", "Hz"},
        {0.000001f, "  1.000", "\xB5Hz"},
    };
    for (const Case& c : cases) {
        char number[16], unit[16];
        FormatSI(c.value, "Hz", number, sizeof number, unit, sizeof unit);
        EXPECT_STREQ(number, c.number) << c.value;
        EXPECT_STREQ(unit, c.unit) << c.value;
    }
}

// Plain formatting keeps five figures by moving the point (12345, 250.0, 20.00, 0.500) and keeps a
// minus sign; in SI form a negative value, like zero, gives the dash entity instead.
TEST(FormatInline, SiAndPlain) {
    struct Case {
        float value;
        bool si;
        const char* text;
    };
    const Case cases[] = {
        {12345.0f, false, "  12345 Hz"}, {0.5f, false, "  0.500 Hz"},  {20.0f, false, "  20.00 Hz"},
        {250.0f, false, "  250.0 Hz"},   {0.0f, false, " &mdash; "},    {-20.0f, false, " -20.00 Hz"},
        {1500.0f, true, "  1.500 kHz"},  {5.0f, true, "  5.000 Hz"},     {0.0f, true, " &mdash; "},
        {-5.0f, true, " &mdash; "},
    };
    for (const Case& c : cases) {
        char out[32];
        FormatInline(c.value, "Hz", c.si, out, sizeof out);
        EXPECT_STREQ(out, c.text) << c.value << " si " << c.si;
    }
}

// Six bytes hold five characters and the terminator, so "  12345 Hz" is cut to its first five.
TEST(FormatInline, CutToTheBufferAndTerminated) {
    char out[6];
    FormatInline(12345.0f, "Hz", false, out, sizeof out);
    EXPECT_STREQ(out, "  123");
}

}  // namespace
}  // namespace nevik
