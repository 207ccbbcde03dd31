// ui-palette.h: the widget palette and the fast gamma encoding of colour constants.
//
// Colours of the UI are written in linear intensities and stored gamma-encoded: R, G and B are
// raised to the power 0.4545 (alpha is copied). The encoding is a fast approximation, also used
// by the pages for their own colour constants; it stays within 0.2 % of x^0.4545.
//
//   x = m 2^e, m in 1..2, f = m - 1
//   l = f (-0.67772 f + 1.43871 + (-0.08208 f + 0.32108) f^2) + e      (about log2 x)
//   y = 0.4545 l, n = nearest integer to y, g = y - n
//   result = (0.69312 g + 1 + (0.05593 g + 0.24224) g^2) 2^n          (about 2^y)
//
// Widget palette: entry = style (0 or 1) + 2 while hovered + 4 while pressed; 6 for a disabled
// widget. Background and text colours, given here in linear R, G, B, A:
//
//   entry | use               | background               | text
//   ------+-------------------+--------------------------+-------------------
//   0     | style 0, normal   | 0,    0,    0,    0      | 1, 0.78, 0.4,  1
//   1     | style 1, normal   | 0.08, 0.02, 0.88, 0.5    | 1, 0.78, 0.4,  1
//   2     | style 0, hovered  | 0,    0,    0,    0      | 1, 0.02, 0.19, 1
//   3     | style 1, hovered  | 0.08, 0.02, 0.88, 0.5    | 1, 0.02, 0.19, 1
//   4     | style 0, pressed  | 0.08, 0.02, 0.88, 0.2    | 1, 0.02, 0.19, 1
//   5     | style 1, pressed  | 0.08, 0.02, 0.88, 0.6    | 1, 0.02, 0.19, 1
//   6     | disabled          | 0,    0,    0,    0      | 0.75, 0.75, 0.75, 1
//   7     | not used          | 0,    0,    0,    0      | 0.75, 0.75, 0.75, 1
//
// Both tables are constants of the module, encoded when it is compiled.
//
// Thread safety: [any-thread] (constants and pure functions).

#pragma once

#include <bit>
#include <cstdint>
#include <limits>

#include "neviklib/ui-types.h"

namespace nevik {

// The gamma encoding of one linear component. Zero, negative values and NaN give 0 (no light);
// values below the smallest normal float give 0 as well (their encoding is below 1e-17);
// infinity stays infinity.
constexpr float FastGammaEncode(float x) {
    if (!(x > 0.0f)) return 0.0f;
    if (x > std::numeric_limits<float>::max()) return x;
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
    const int biasedExponent = static_cast<int>(bits >> 23);
    if (biasedExponent == 0) return 0.0f;
    const int e = biasedExponent - 127;
    const float m = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F800000u);  // 1 <= m < 2
    const float f = m - 1.0f;
    const float log2x = f * (-0.67772f * f + 1.43871f + (-0.08208f * f + 0.32108f) * f * f) + static_cast<float>(e);
    const float y = 0.4545f * log2x;
    const int n = static_cast<int>(y >= 0.0f ? y + 0.5f : y - 0.5f);  // |y| < 59
    const float g = y - static_cast<float>(n);
    const float pow2g = 0.69312f * g + 1.0f + (0.05593f * g + 0.24224f) * g * g;
    return pow2g * std::bit_cast<float>(static_cast<std::uint32_t>(n + 127) << 23);
}

// A colour given in linear intensities, gamma-encoded; alpha is copied.
constexpr UiColor GammaEncode(UiColor linear) {
    return UiColor{FastGammaEncode(linear.r), FastGammaEncode(linear.g), FastGammaEncode(linear.b), linear.a};
}

// Palette entries (see the table above).
enum UiPaletteEntry : int {
    kPaletteNormal = 0,    // + style
    kPaletteHovered = 2,   // + style
    kPalettePressed = 4,   // + style
    kPaletteDisabled = 6,
    kPaletteEntries = 8,
};

inline constexpr UiColor kWidgetBackgroundPalette[kPaletteEntries] = {
    GammaEncode({0.0f, 0.0f, 0.0f, 0.0f}),   GammaEncode({0.08f, 0.02f, 0.88f, 0.5f}),
    GammaEncode({0.0f, 0.0f, 0.0f, 0.0f}),   GammaEncode({0.08f, 0.02f, 0.88f, 0.5f}),
    GammaEncode({0.08f, 0.02f, 0.88f, 0.2f}), GammaEncode({0.08f, 0.02f, 0.88f, 0.6f}),
    GammaEncode({0.0f, 0.0f, 0.0f, 0.0f}),   GammaEncode({0.0f, 0.0f, 0.0f, 0.0f}),
};

inline constexpr UiColor kWidgetTextPalette[kPaletteEntries] = {
    GammaEncode({1.0f, 0.78f, 0.4f, 1.0f}),  GammaEncode({1.0f, 0.78f, 0.4f, 1.0f}),
    GammaEncode({1.0f, 0.02f, 0.19f, 1.0f}), GammaEncode({1.0f, 0.02f, 0.19f, 1.0f}),
    GammaEncode({1.0f, 0.02f, 0.19f, 1.0f}), GammaEncode({1.0f, 0.02f, 0.19f, 1.0f}),
    GammaEncode({0.75f, 0.75f, 0.75f, 1.0f}), GammaEncode({0.75f, 0.75f, 0.75f, 1.0f}),
};

// The colours of a palette entry; entries outside 0..7 read as 7 (the neutral grey).
constexpr const UiColor& WidgetBackground(int entry) {
    return kWidgetBackgroundPalette[(entry >= 0 && entry < kPaletteEntries) ? entry : kPaletteEntries - 1];
}
constexpr const UiColor& WidgetText(int entry) {
    return kWidgetTextPalette[(entry >= 0 && entry < kPaletteEntries) ? entry : kPaletteEntries - 1];
}

}  // namespace nevik
