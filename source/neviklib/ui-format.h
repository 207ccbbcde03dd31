// ui-format.h: the number formatters of the editor's parameter displays and value boxes.
//
//   FormatSI          value boxes, format character '#': number and prefixed unit apart;
//                     the prefix steps up once the value exceeds about 700 of the current unit
//   FormatInline      value boxes, format characters '@' (si) and '$' (not si): one string
//
// The SI rule itself (exponent, prefix characters, the three number formats) lives in
// base/si_format.h, shared with the host's parameter display (a parameter's own display text is
// FormatParamValue, program/param_info.h).
//
// Every output is cut to the size given and always NUL-terminated. The number fields are printed
// with a width of 7, so they start with pad spaces; value boxes show the text from its second
// character on.
//
// Thread safety: [any-thread] (pure functions).

#pragma once

#include <cstddef>

namespace nevik {

// Number ("%7.3f", "%7.2f" or "%7.1f" of the scaled value, "---" out of range) and unit with its
// prefix ("%c%s", or the unit alone).
void FormatSI(float value, const char* unit, char* number, std::size_t numberSize, char* unitOut,
              std::size_t unitSize);

// si:     "<number> <prefix><unit>" or "<number> <unit>"; out of range or 0: " &mdash; ".
// not si: "<number> <unit>", the number with 3, 2, 1 or 0 decimals for values below 1, 1000,
//         10^6 and above (trunc(3e) clamped to 0..3); 0 (and NaN or an infinity): " &mdash; ".
//         Negative values take the decimals of their magnitude and keep their sign (the
//         logarithm of a negative number has no meaning here).
void FormatInline(float value, const char* unit, bool si, char* out, std::size_t outSize);

}  // namespace nevik
