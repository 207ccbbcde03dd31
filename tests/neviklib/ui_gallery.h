// ui_gallery.h: a page that shows every widget of UiContext, in its normal, selected and disabled
// forms, for people to look at (ui_gallery_test.cpp renders it to a PNG).
//
// Layout, 480 x 320 view pixels, y up: labels at the top, then the buttons, a step button with
// its count, faders, value boxes in each text format, the two drawn XYPad modes, a scroll bar
// with the list it scrolls, and a text field.

#pragma once

#include "neviklib/ui-im-main.h"

namespace nevik::test {

constexpr float kGalleryWidth = 480.0f;
constexpr float kGalleryHeight = 320.0f;

// What the gallery's widgets hold between frames.
struct GalleryState {
    int steps = 3;
    int clicks = 0;
    float level = 0.3f;
    float fine = 0.7f;
    float frequency = 1000.0f;
    float gain = -6.0f;
    float delay = 250.0f;
    float angle = 45.0f;
    float choice = 1.0f;
    UiPoint handle{0.4f, -0.3f};
    UiPoint arrow{-0.5f, 0.6f};
    float scroll = 30.0f;
    char text[128] = "Type here: the field wraps its words and keeps them inside the box.";
    int caret = 10;
    char unit[kUnitOutSize] = "";
};

// Where the gallery's widgets stand (view pixels), for tests that point at them.
namespace gallery {
constexpr UiRect kButtonNormal{60.0f, 250.0f, 50.0f, 11.0f};
constexpr UiRect kButtonSelected{170.0f, 250.0f, 50.0f, 11.0f};
constexpr UiRect kButtonHovered{280.0f, 250.0f, 50.0f, 11.0f};
constexpr UiRect kButtonPressed{390.0f, 250.0f, 50.0f, 11.0f};
constexpr UiRect kStep{60.0f, 222.0f, 50.0f, 11.0f};
constexpr UiRect kFader{170.0f, 222.0f, 50.0f, 8.0f};
constexpr UiRect kFineFader{280.0f, 222.0f, 50.0f, 8.0f};
constexpr UiRect kTextField{352.0f, 60.0f, 120.0f, 50.0f};

// The drags of a gallery session: the fader, the handle and the arrow, each from where it
// stands by some pixels.
struct Drag {
    UiPoint from;
    UiPoint by;
};
constexpr Drag kDrags[] = {
    {{kFader.cx - 20.0f, kFader.cy}, {35.0f, 0.0f}},
    {{60.0f + 45.0f * 0.4f, 90.0f - 45.0f * 0.3f}, {-30.0f, 25.0f}},
    {{160.0f - 45.0f * 0.5f, 90.0f + 45.0f * 0.6f}, {60.0f, -20.0f}},
};
// Typed into the text field after a click before its first word.
constexpr const char* kTyped = "NevikVerb! ";
}  // namespace gallery

// One frame of the gallery's page (between BeginFrame and EndFrame).
void DrawGallery(UiContext& ui, GalleryState& state);

}  // namespace nevik::test
