// si_format.h: numbers with SI prefixes ("1.000 kHz", "20.00 mHz").
//
// The one place where the prefix rule lives. The parameter display of ParamInfo and the editor's
// value formatters (FormatSI, FormatInline) are built on it, so that host and editor always show
// a value the same way.
//
// The rule: e = log10(value) / 3 + bias, k = floor(e). k outside -7..7 (every value that is not
// positive, and NaN) is out of range. Otherwise the number is value x 10^(-3k), printed with
// "%7.3f", "%7.2f" or "%7.1f" for trunc((e - k) x 3) = 0, 1, 2, and the prefix is the character
// for k: z a f p n, the micro sign (byte 0xB5), m, none, k M G T P E Z.

#pragma once

#include <cstddef>

namespace nevik {

constexpr double kSiBiasParameter = 0.0005;              // parameter display: next prefix at 1000
constexpr double kSiBiasValueBox = 0.05163339897990227;  // value boxes: next prefix above about 700

struct SiScaled {
    bool inRange;        // false: show "---"
    double number;       // value x 10^(-3k)
    char prefix;         // prefix character, 0 for k = 0
    const char* format;  // "%7.3f", "%7.2f" or "%7.1f"
};

// [any-thread] Applies the rule above.
SiScaled ScaleSi(float value, double bias);

// [any-thread] Writes the number ("---" when out of range) into `number` and the prefixed unit
// (prefix and unit, the unit alone for k = 0 or out of range) into `unitOut`; both are cut to
// their sizes and always NUL-terminated. Returns inRange.
bool FormatSiParts(float value, double bias, const char* unit, char* number, std::size_t numberSize,
                   char* unitOut, std::size_t unitSize);

}  // namespace nevik
