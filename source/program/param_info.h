// param_info.h: ParamInfo, one host parameter: its mapping between the host's normalized value
// 0..1 and the plain value, and its display.
//
// A plug-in derived from EffectPlugin fills its `parameterTable` and the parameter calls and
// opcodes 6, 7, 8 and 56 answer from it. NevikVerb's state travels in programs and chunks; its
// parameters (program/host_params.h) are views of the current program and of the freeze and bypass
// requests, so its table holds the names, ranges and texts and the values are read at each call.
//
// Mapping kinds, the host's side of base/value_mapping.h (t = offset + x * span, x normalized):
//   kind           FromNormalized(x)                 ToNormalized(v), c = (v - offset) / span
//   2 integer      floor(t)                          (v - offset + 0.5) / span
//     switch       0 for x < 0.5, 1 from x >= 0.5    0 for v < 1, 1 for v >= 1 (exactly 0.0 or 1.0)
//   3 linear       t                                 c
//   4 exponential  2^t  (span, offset in octaves)    (log2(v) - offset) / span
//   5 square       span * x^2 + offset               sqrt(c)            for 0 < c < 1
//   6 inv. square  span * (1 - (1 - x)^2) + offset   1 - sqrt(1 - c)    for 0 < c < 1
//   7 cubic        span * (3x^2 - 2x^3) + offset     0.5 + sin(asin(2c - 1) / 3) for 0 < c < 1
//   other          0                                 0
// Plain results are clamped to [minimum, maximum], normalized ones to [0, 1] (NaN becomes the
// lower bound). With `zeroIsOff`, 0 maps to 0 both ways and is shown as "off".
//
// A switch is an integer parameter of range 0..1 (IsSwitch; the host is told so through
// kVstParameterIsSwitch). Hosts take any value of a switch but 0 as "on" and store what
// getParameter said: the integer row's 0.25 for "off" would come back "on" from a saved
// project. So a switch reports exactly 0.0 and 1.0 and reads x >= 0.5 as on, x < 0.5 as off
// (the integer row's floor gives the same for the writes). Other integer parameters keep the
// middle of their step, which a host that rounds its values back lands in again.
//
// Display (opcode 7) and label (opcode 6), rebuilt when stale, both at most 8 characters:
//   integer kind with valueNames  the name at (int)(value - offset), "n/a" outside 0..span-1;
//                                 label = unitLabel
//   zeroIsOff and value 0         "off", empty label
//   siPrefixDisplay               SI number (si_format.h), "---" out of range; label = prefix + unit
//   otherwise                     value printed with `format`; label = unitLabel
//
// Thread safety: [owner-only]. setParameter writes it from the host's thread without a lock, as
// the host adapter's parameter calls have always done; a plug-in that declares parameters must
// tolerate that.

#pragma once

#include <cstddef>
#include <cstdint>

#include "base/value_mapping.h"

namespace nevik {

constexpr std::int32_t kParamKindLimit = 9;  // kinds above (and negative ones) are stored as kMapNone

constexpr int kParamDisplayChars = 8;  // the host's parameter text fields hold 8 characters and a NUL

struct ParamInfo {
    std::int32_t kind = kMapLinear;       // ValueMapping, up to kMapSmoothCubic
    std::uint8_t siPrefixDisplay = 0;       // show the value with an SI prefix
    std::uint8_t zeroIsOff = 0;             // 0 maps to 0 and shows "off"
    float span = 1.0f;                      // see the mapping table
    float offset = 0.0f;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float value = 0.0f;                     // plain value
    float normalized = 0.0f;                // host value 0..1
    char name[32] = {};                     // effGetParamName, copied whole
    char unitLabel[16] = {};                // unit shown beside the value
    char longLabel[64] = {};                // VstParameterProperties::label
    std::int32_t category = 0;
    char categoryLabel[24] = {};
    std::int32_t displayIndex = 0;
    std::int32_t numInCategory = 0;
    char format[16] = {};                   // printf format with one floating conversion, e.g. "%5.2f"
    std::int32_t* intTarget = nullptr;      // optional mirror of the plain value, truncated
    float* floatTarget = nullptr;           // optional mirror of the plain value
    std::uint8_t displayStale = 1;          // displayText and labelText need rebuilding
    char displayText[kParamDisplayChars + 1] = {};
    char labelText[kParamDisplayChars + 1] = {};
    const char* const* valueNames = nullptr;  // integer kind: `span` names, not owned

    void SetRange(std::int32_t newKind, float newMinimum, float newMaximum);
    // An integer parameter with the two values 0 and 1: off and on.
    bool IsSwitch() const { return kind == kMapInteger && minimum == 0.0f && maximum == 1.0f; }
    float FromNormalized(float x) const;
    float ToNormalized(float v) const;
    void SetValue(float v);
    void SetNormalized(float x);

    // Rebuilds displayText and labelText when stale.
    void RefreshDisplay();

private:
    void WriteTargets();
};

constexpr std::size_t kParamFieldSize = kParamDisplayChars + 1;  // 8 characters and a NUL

// The number ("n/a", a choice name, "off", "---" or the value) and the label (the unit, possibly
// prefixed) of `info` at its current value, as the host's parameter display shows them: one rule
// for host and editor. Both fields hold kParamFieldSize bytes; `info` is left as it is.
void FormatParamValue(const ParamInfo& info, char* number, char* label);

// Truncates toward zero; values beyond the int32 range saturate and NaN gives 0.
std::int32_t TruncateToInt32(float v);

// Copies `text` into `field` (of `fieldSize` bytes), cut to fit and always NUL-terminated.
void SetParamText(char* field, int fieldSize, const char* text);

// True when `format` is a printf format with exactly one conversion, a floating one
// (%[flags][width][.precision]f, e, g, E, G or F), besides literal text and "%%".
bool IsFloatFormat(const char* format);

}  // namespace nevik
