// ui-types.h: the small value types every drawing call of the UI library takes.
//
//   UiPoint  two floats x, y in view pixels (y up from the bottom of the view)
//   UiRect   the centre (cx, cy) and the half width and half height (hw, hh), view pixels;
//            a rectangle covering 0..w by 0..h is {w/2, h/2, w/2, h/2}
//   UiColor  R, G, B, A in 0..1; two-colour calls take the bottom colour first, the top second
//
// Thread safety: plain values.

#pragma once

namespace nevik {

struct UiPoint {
    float x;  // 0
    float y;  // 4
};
static_assert(sizeof(UiPoint) == 8);

struct UiRect {
    float cx;  // 0   centre x
    float cy;  // 4   centre y
    float hw;  // 8   half width
    float hh;  // 12  half height
};
static_assert(sizeof(UiRect) == 16);

struct UiColor {
    float r;  // 0
    float g;  // 4
    float b;  // 8
    float a;  // 12
};
static_assert(sizeof(UiColor) == 16);

}  // namespace nevik
