// si_format.cpp: the SI prefix rule.

#include "base/si_format.h"

#include <cmath>
#include <cstdio>

namespace nevik {

namespace {
constexpr double kLog10Of2Over3 = 0.10034333188799373;  // log10(2) / 3: turns log2 into thousands
// Indexed by k + 7; the 0 at k = 0 means no prefix character is printed.
constexpr char kPrefixes[15] = {'z', 'a', 'f', 'p', 'n', '\xB5', 'm', 0, 'k', 'M', 'G', 'T', 'P', 'E', 'Z'};
constexpr const char* kNumberFormats[3] = {"%7.3f", "%7.2f", "%7.1f"};
}  // namespace

// With bias 0.0005, the value 1000 gives e = 1.0005, k = 1 and digitsStep 0, so "  1.000" with
// 'k'; 20 gives e = 0.4342, k = 0 and digitsStep 1, so " 20.00" with no prefix.
SiScaled ScaleSi(float value, double bias) {
    SiScaled out{false, 0.0, 0, kNumberFormats[0]};
    // The negated comparison also rejects NaN, because every comparison with NaN is false.
    if (!(value > 0.0f)) return out;  // zero, negative, NaN
    const double e = std::log2(static_cast<double>(value)) * kLog10Of2Over3 + bias;
    const double k = std::floor(e);
    // Negated so that an infinite or NaN e from an infinite value falls out of range.
    if (!(k >= -7.0 && k <= 7.0)) return out;
    int digitsStep = static_cast<int>((e - k) * 3.0);
    if (digitsStep > 2) digitsStep = 2;  // (e - k) < 1, guarded against rounding
    out.inRange = true;
    out.number = static_cast<double>(value) * std::pow(10.0, -3.0 * k);
    out.prefix = kPrefixes[static_cast<int>(k) + 7];
    out.format = kNumberFormats[digitsStep];
    return out;
}

bool FormatSiParts(float value, double bias, const char* unit, char* number, std::size_t numberSize,
                   char* unitOut, std::size_t unitSize) {
    if (!unit) unit = "";
    const SiScaled scaled = ScaleSi(value, bias);
    // A null or zero-sized buffer is skipped rather than written.
    if (number && numberSize > 0) {
        if (scaled.inRange) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"  // one of the three constant formats above
            std::snprintf(number, numberSize, scaled.format, scaled.number);
#pragma GCC diagnostic pop
        } else {
            std::snprintf(number, numberSize, "%s", "---");
        }
    }
    if (unitOut && unitSize > 0) {
        // For k = 0 the prefix is 0, so only the unit is written.
        if (scaled.inRange && scaled.prefix)
            std::snprintf(unitOut, unitSize, "%c%s", scaled.prefix, unit);
        else
            std::snprintf(unitOut, unitSize, "%s", unit);
    }
    return scaled.inRange;
}

}  // namespace nevik
