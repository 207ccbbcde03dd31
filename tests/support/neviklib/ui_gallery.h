// ui_gallery.h: a page that shows every widget of UiContext, in its normal, selected and disabled
// forms, for people to look at: ui_gallery_test.cpp renders it to a PNG natively, and
// ui_gallery_plugin.cpp makes it a plug-in's editor for `nevikhost edit` (tests/neviklib/ui-gallery.sh).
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
// Typed into the text field after a click before its first word (capitals and '!' go through
// Shift on the Windows side).
constexpr const char* kTyped = "NevikVerb! ";

// One step of a gallery session as a host's window delivers it, in window pixels from the top
// left (the view pixel (x + 0.5, height - y - 0.5)); each step is followed by frames.
//   kDrag     press at x, y, move to x2, y2, release there (a frame after each)
//   kWheel    move to x, y, one wheel notch up
//   kClick    press at x, y, then release (a frame after each)
//   kKeys     type kTyped
//   kMove, kPress, kRelease   the pointer alone, the left button alone (at x, y)
//   kKeep     the picture keeps the rectangle x, y, x2 (width), y2 (height) as it is now
struct SessionStep {
    enum Kind { kDrag, kWheel, kClick, kKeys, kMove, kPress, kRelease, kKeep };
    Kind kind;
    int x = 0, y = 0;
    int x2 = 0, y2 = 0;
};

constexpr int WindowX(float viewX) { return static_cast<int>(viewX); }
constexpr int WindowY(float viewY) { return static_cast<int>(kGalleryHeight - viewY); }
constexpr SessionStep DragStep(const Drag& d) {
    return {SessionStep::kDrag, WindowX(d.from.x), WindowY(d.from.y), WindowX(d.from.x + d.by.x),
            WindowY(d.from.y + d.by.y)};
}
constexpr SessionStep AtCentre(SessionStep::Kind kind, UiRect r) { return {kind, WindowX(r.cx), WindowY(r.cy)}; }
constexpr SessionStep KeepStep(UiRect r) {
    return {SessionStep::kKeep, WindowX(r.cx - r.hw), WindowY(r.cy + r.hh), static_cast<int>(2.0f * r.hw), static_cast<int>(2.0f * r.hh)};
}

// The session: drag the fader, the handle and the arrow; a wheel notch on the step button; a
// click into the text field and some typing. The picture: the text field with its caret while it
// has the keyboard, the button to hover with the pointer over it, the button to press held down,
// then the rest after the pointer has left it (dragged off: no click).
constexpr SessionStep kSession[] = {
    DragStep(kDrags[0]),
    DragStep(kDrags[1]),
    DragStep(kDrags[2]),
    AtCentre(SessionStep::kWheel, kStep),
    {SessionStep::kClick, WindowX(kTextField.cx - kTextField.hw + 1.0f), WindowY(kTextField.cy + 40.0f)},
    {SessionStep::kKeys},
    KeepStep(kTextField),
    AtCentre(SessionStep::kMove, kButtonHovered),
    KeepStep(kButtonHovered),
    AtCentre(SessionStep::kPress, kButtonPressed),
    KeepStep(kButtonPressed),
    {SessionStep::kRelease, WindowX(kGalleryWidth - 1.0f), WindowY(1.0f)},
};
}  // namespace gallery

// One frame of the gallery's page (between BeginFrame and EndFrame).
void DrawGallery(UiContext& ui, GalleryState& state);

}  // namespace nevik::test
