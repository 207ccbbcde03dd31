// ui-format.cpp: FormatSI, FormatInline.

#include "neviklib/ui-format.h"

#include <cmath>
#include <cstdio>

#include "base/si_format.h"

namespace nevik {

namespace {

constexpr double kLog10Of2Over3 = 0.10034333188799373;  // log10(2) / 3: log2 to thousands
constexpr const char* kDashText = " &mdash; ";

// Writes nothing when the buffer is null or has no room; otherwise snprintf truncates the text to
// fit and NUL-terminates it.
void CopyText(char* out, std::size_t size, const char* text) {
    if (out != nullptr && size > 0) std::snprintf(out, size, "%s", text);
}

}  // namespace

void FormatSI(float value, const char* unit, char* number, std::size_t numberSize, char* unitOut,
              std::size_t unitSize) {
    FormatSiParts(value, kSiBiasValueBox, unit, number, numberSize, unitOut, unitSize);
}

void FormatInline(float value, const char* unit, bool si, char* out, std::size_t outSize) {
    if (out == nullptr || outSize == 0) return;
    if (unit == nullptr) unit = "";
    if (si) {
        const SiScaled scaled = ScaleSi(value, kSiBiasValueBox);
        // A value that ScaleSi reports as out of range prints the dash text instead of a number.
        if (!scaled.inRange) {
            CopyText(out, outSize, kDashText);
            return;
        }
        // The number format with a space, the prefix and the unit: "%7.2f %c%s" or "%7.2f %s".
        char format[24];
        // The doubled percent signs survive this first pass as single ones, so the result is a
        // format with the number part followed by either a prefix and unit or the unit alone.
        std::snprintf(format, sizeof format, scaled.prefix ? "%s %%c%%s" : "%s %%s", scaled.format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"  // built just above from a constant format
        if (scaled.prefix)
            std::snprintf(out, outSize, format, scaled.number, scaled.prefix, unit);
        else
            std::snprintf(out, outSize, format, scaled.number, unit);
#pragma GCC diagnostic pop
        return;
    }
    if (value == 0.0f || !std::isfinite(value)) {
        CopyText(out, outSize, kDashText);
        return;
    }
    static constexpr const char* kFormats[4] = {"%7.3f %s", "%7.2f %s", "%7.1f %s", "%7.0f %s"};
    const double magnitude = std::fabs(static_cast<double>(value));
    // log2 times log10(2)/3 gives log10 of the magnitude divided by 3, so e counts powers of 1000,
    // shifted by the value-box bias.
    const double e = std::log2(magnitude) * kLog10Of2Over3 + kSiBiasValueBox;
    // A negative e selects three decimals. The cast truncates, so e = 0.5 gives 3e = 1.5 and
    // selects "%7.2f".
    int digitsStep = e < 0.0 ? 0 : static_cast<int>(3.0 * e);
    if (digitsStep > 3) digitsStep = 3;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"  // one of the four constant formats above
    std::snprintf(out, outSize, kFormats[digitsStep], static_cast<double>(value), unit);
#pragma GCC diagnostic pop
}

}  // namespace nevik
