// ui_gallery.cpp: the widget gallery page (ui_gallery.h).

#include "support/neviklib/ui_gallery.h"

#include <cstdio>

namespace nevik::test {

namespace {
constexpr float kTextSize = 13.0f;
constexpr float kNoOffset[2] = {0.0f, 0.0f};
constexpr UiColor kPanelBottom{0.02f, 0.03f, 0.08f, 1.0f};
constexpr UiColor kPanelTop{0.10f, 0.12f, 0.22f, 1.0f};
}  // namespace

void DrawGallery(UiContext& ui, GalleryState& s) {
    using namespace gallery;
    ui.Rect(0, UiRect{kGalleryWidth / 2, kGalleryHeight / 2, kGalleryWidth / 2, kGalleryHeight / 2}, kPanelBottom,
            kPanelTop);
    ui.PushGroup(256, kNoOffset);

    // Labels: the default style (no box, no shadow), then one with a box and a shadow.
    ui.Label(0, UiRect{120.0f, 296.0f, 110.0f, 12.0f}, "Label, default style", kTextSize, kAlignLeft);
    const UiTextStyle boxed{ui.font, {0.3f, 0.1f, 0.1f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f};
    const UiTextStyle plain{ui.font, ui.labelBackground, ui.labelText, ui.labelShadow, ui.textScale};
    ui.SetTextStyle(boxed);
    ui.Label(0, UiRect{360.0f, 296.0f, 110.0f, 12.0f}, "Boxed &amp; shadowed", kTextSize, kAlignCentre);
    ui.SetTextStyle(plain);

    // Buttons: normal, selected (style 1), one to hover and one to press, and a disabled one.
    if (ui.Button(1, kButtonNormal, "Normal", kTextSize, 0, kAlignCentre)) ++s.clicks;
    ui.Button(2, kButtonSelected, "Selected", kTextSize, 1, kAlignCentre);
    ui.Button(3, kButtonHovered, "Hovered", kTextSize, 0, kAlignCentre);
    ui.Button(4, kButtonPressed, "Pressed", kTextSize, 1, kAlignCentre);
    ui.Button(UiContext::kDisabledId, UiRect{390.0f, 222.0f, 50.0f, 11.0f}, "Disabled", kTextSize, 0, kAlignCentre);

    // A step button with its count; two faders.
    char count[32];
    std::snprintf(count, sizeof count, "Step %d", s.steps);
    s.steps += ui.StepButton(5, kStep, count, kTextSize, 0, kAlignCentre);
    s.level = ui.Fader(6, kFader, 0.0f, 1.0f, s.level);
    s.fine = ui.Fader(UiContext::kDisabledId, kFineFader, 0.0f, 1.0f, s.fine);

    // Value boxes in each format: SI with the unit apart, inline SI, inline, a choice list, printf.
    ui.Label(0, UiRect{60.0f, 190.0f, 50.0f, 10.0f}, "Value boxes", kTextSize, kAlignLeft);
    s.frequency = ui.NumberDrag(7, UiRect{150.0f, 190.0f, 36.0f, 10.0f}, "#Hz", kTextSize, 20.0f, 20000.0f,
                                s.frequency, kMapLog, kAlignRight, s.unit);
    ui.Label(0, UiRect{205.0f, 190.0f, 18.0f, 10.0f}, s.unit, kTextSize, kAlignLeft);
    s.delay = ui.NumberDrag(8, UiRect{280.0f, 190.0f, 50.0f, 10.0f}, "@s", kTextSize, 0.001f, 2.0f,
                            s.delay / 1000.0f, kMapLogZeroStop, kAlignRight, nullptr) * 1000.0f;
    s.gain = ui.NumberDrag(9, UiRect{400.0f, 190.0f, 50.0f, 10.0f}, "%.1f dB", kTextSize, -60.0f, 12.0f, s.gain,
                           kMapLinear, kAlignRight, nullptr);
    static const char kShapes[] = "~Sine\0Triangle\0Square\0~";
    s.choice = ui.NumberDrag(10, UiRect{150.0f, 166.0f, 36.0f, 10.0f}, kShapes, kTextSize, 0.0f, 2.0f, s.choice,
                             kMapLinear, kAlignCentre, nullptr);
    s.angle = ui.NumberDrag(11, UiRect{280.0f, 166.0f, 50.0f, 10.0f}, "$&deg;", kTextSize, -180.0f, 180.0f,
                            s.angle, kMapWrap, kAlignRight, nullptr);
    ui.NumberDrag(UiContext::kDisabledId, UiRect{400.0f, 166.0f, 50.0f, 10.0f}, "%.2f", kTextSize, 0.0f, 1.0f,
                  0.5f, kMapLinear, kAlignRight, nullptr);

    // XYPads: the handle square and the arrow, over drawn frames.
    const UiRect handlePad{60.0f, 90.0f, 45.0f, 45.0f};
    const UiRect arrowPad{160.0f, 90.0f, 45.0f, 45.0f};
    const UiColor frame{0.2f, 0.2f, 0.3f, 1.0f};
    ui.Rect(0, handlePad, frame, frame);
    ui.Rect(0, arrowPad, frame, frame);
    s.handle = ui.XYPad(12, handlePad, s.handle, 5.0f, 1.0f, kPadHandle);
    s.arrow = ui.XYPad(13, arrowPad, s.arrow, 6.0f, 1.0f, kPadArrow);

    // A scroll bar beside the text field.
    s.scroll = ui.ScrollBar(14, UiRect{217.0f, 60.0f, 5.0f, 50.0f}, 0.0f, 100.0f, s.scroll, 20.0f, kTextField, 5.0f);

    // The text field.
    ui.TextField(15, kTextField, s.text, kTextSize, kAlignJustify, s.caret, 120);

    ui.PopGroup();
}

}  // namespace nevik::test
