// param_info.cpp: ParamInfo mapping and display.

#include "program/param_info.h"

#include "base/si_format.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace nevik {

namespace {

// NaN-safe clamp: anything not above `low` (NaN included) becomes `low`.
float Clamp(float v, float low, float high) {
    if (!(v > low)) return low;
    if (v > high) return high;
    return v;
}

// Copies at most maxChars characters, and never more than outSize - 1, so the NUL always fits. A
// null `text` gives an empty string. Needs outSize of at least 1, since out[i] is written either
// way.
void CopyCut(char* out, int outSize, const char* text, int maxChars) {
    int i = 0;
    if (text)
        for (; i < maxChars && i < outSize - 1 && text[i]; ++i) out[i] = text[i];
    out[i] = 0;
}

}  // namespace

std::int32_t TruncateToInt32(float v) {
    // NaN is the only value that differs from itself, so NaN returns 0 here.
    if (!(v == v)) return 0;
    // int32's largest value is not a float, and 2147483648.0f is 2^31. Every float from there on
    // saturates instead of reaching a cast that would overflow.
    if (v >= 2147483648.0f) return 2147483647;
    if (v <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<std::int32_t>(v);
}

void SetParamText(char* field, int fieldSize, const char* text) { CopyCut(field, fieldSize, text, fieldSize - 1); }

// Walks each '%': "%%" is literal text; flags, width and precision are stepped over; the next
// character must be one of feEgGF. "%5.2f dB" passes; "%d", "%lf", "%*f", "%f%f" and "" fail.
bool IsFloatFormat(const char* format) {
    if (!format) return false;
    int conversions = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p && std::strchr("-+ #0", *p)) ++p;
        while (*p >= '0' && *p <= '9') ++p;
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9') ++p;
        }
        if (!*p || !std::strchr("feEgGF", *p)) return false;
        ++conversions;
    }
    return conversions == 1;
}

void ParamInfo::SetRange(std::int32_t newKind, float newMinimum, float newMaximum) {
    // The unsigned cast turns negative kinds into huge values, so one comparison rejects both
    // ends: -1 becomes 4294967295, above 9, so kMapNone.
    kind = static_cast<std::uint32_t>(newKind) > static_cast<std::uint32_t>(kParamKindLimit) ? kMapNone : newKind;
    value = newMinimum;
    normalized = 0.0f;
    minimum = newMinimum;
    maximum = newMaximum;
    switch (kind) {
    case kMapInteger:
        // The integer span counts the values inclusively: a range of 0..3 gives span 4 and offset
        // 0.
        span = std::floor(newMaximum + 1.0f - newMinimum);
        offset = std::floor(newMinimum);
        break;
    case kMapLinear:
    case kMapSquare:
    case kMapInverseSquare:
    case kMapSmoothCubic:
        span = newMaximum - newMinimum;
        offset = newMinimum;
        break;
    case kMapLog:
        // Span and offset are in octaves: 20..20000 gives a span of log2(1000), about 9.97.
        span = std::log2(newMaximum) - std::log2(newMinimum);
        offset = std::log2(newMinimum);
        break;
    default:
        break;
    }
    displayStale = 1;
}

float ParamInfo::FromNormalized(float x) const {
    // Returns before the clamp, so 0 comes back even when minimum is above 0.
    if (x == 0.0f && zeroIsOff) return 0.0f;
    const float t = offset + x * span;
    float v = 0.0f;
    switch (kind) {
    case kMapInteger: v = IsSwitch() ? (x >= 0.5f ? 1.0f : 0.0f) : std::floor(t); break;
    case kMapLinear: v = t; break;
    case kMapLog: v = std::exp2(t); break;
    case kMapSquare: v = span * x * x + offset; break;
    case kMapInverseSquare: v = span * (1.0f - (1.0f - x) * (1.0f - x)) + offset; break;
    case kMapSmoothCubic: v = span * (3.0f * x * x - 2.0f * x * x * x) + offset; break;
    default: break;
    }
    // For an integer range of 0..3, x = 1 floors t = 4, one past the top, and the clamp brings it
    // back to 3.
    return Clamp(v, minimum, maximum);
}

float ParamInfo::ToNormalized(float v) const {
    if (v == 0.0f && zeroIsOff) return 0.0f;
    const float c = (v - offset) / span;
    const bool inside = c > 0.0f && c < 1.0f;
    float x = 0.0f;
    switch (kind) {
    // Lands in the middle of the step: value 2 of 0..3 gives (2 + 0.5) / 4 = 0.625. FromNormalized
    // floors t = 2.5 back to 2.
    case kMapInteger: x = IsSwitch() ? (v >= 1.0f ? 1.0f : 0.0f) : (v - offset + 0.5f) / span; break;
    case kMapLinear: x = c; break;
    case kMapLog: x = (std::log2(v) - offset) / span; break;
    // Outside 0 < c < 1, c is passed through and the clamp makes it 0 or 1, so sqrt and asin never
    // see an argument out of their range.
    case kMapSquare: x = inside ? std::sqrt(c) : c; break;
    case kMapInverseSquare: x = inside ? 1.0f - std::sqrt(1.0f - c) : c; break;
    case kMapSmoothCubic: x = inside ? 0.5f + std::sin(std::asin(2.0f * c - 1.0f) / 3.0f) : c; break;
    default: break;
    }
    return Clamp(x, 0.0f, 1.0f);
}

void ParamInfo::WriteTargets() {
    if (floatTarget) *floatTarget = value;
    if (intTarget) *intTarget = TruncateToInt32(value);
}

void ParamInfo::SetValue(float v) {
    value = v;
    normalized = ToNormalized(v);
    WriteTargets();
    displayStale = 1;
}

void ParamInfo::SetNormalized(float x) {
    value = FromNormalized(x);
    // Integer kinds store the step middle rather than the host's x: x = 0.6 on 0..3 gives value 2
    // and normalized 0.625. Other kinds keep x.
    normalized = kind == kMapInteger ? ToNormalized(value) : x;
    WriteTargets();
    displayStale = 1;
}

void ParamInfo::RefreshDisplay() {
    if (!displayStale) return;
    displayStale = 0;
    constexpr int kSize = kParamDisplayChars + 1;
    if (kind == kMapInteger && valueNames) {
        const float index = value - offset;
        // `valueNames` holds `span` entries, so only indexes from 0 to span - 1 are looked up.
        if (index >= 0.0f && index < span)
            CopyCut(displayText, kSize, valueNames[static_cast<int>(index)], kParamDisplayChars);
        else
            CopyCut(displayText, kSize, "n/a", kParamDisplayChars);
        CopyCut(labelText, kSize, unitLabel, kParamDisplayChars);
    } else if (zeroIsOff && value == 0.0f) {
        CopyCut(displayText, kSize, "off", kParamDisplayChars);
        labelText[0] = 0;
    } else if (siPrefixDisplay) {
        FormatSiParts(value, kSiBiasParameter, unitLabel, displayText, kSize, labelText, kSize);
    } else {
        // The format comes from the plug-in's own table; anything but one floating conversion
        // would read arguments that are not there, so such a format falls back to "%g".
        char number[32];
        if (IsFloatFormat(format)) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"  // checked by IsFloatFormat just above
            std::snprintf(number, sizeof number, format, static_cast<double>(value));
#pragma GCC diagnostic pop
        } else if (format[0] == 0) {
            number[0] = 0;  // a parameter without a format shows no number
        } else {
            std::snprintf(number, sizeof number, "%g", static_cast<double>(value));
        }
        CopyCut(displayText, kSize, number, kParamDisplayChars);
        CopyCut(labelText, kSize, unitLabel, kParamDisplayChars);
    }
}

void FormatParamValue(const ParamInfo& info, char* number, char* label) {
    // The display is built on a copy, so the caller's record (and its cached texts) stay untouched.
    ParamInfo copy = info;
    // Forced stale so the texts are rebuilt from the copy's value even when its cached texts were
    // fresh.
    copy.displayStale = 1;
    copy.RefreshDisplay();
    SetParamText(number, static_cast<int>(kParamFieldSize), copy.displayText);
    SetParamText(label, static_cast<int>(kParamFieldSize), copy.labelText);
}

}  // namespace nevik
