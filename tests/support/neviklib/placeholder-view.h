// placeholder-view.h: PlaceholderView, a view of known colours for the window tests.
//
// It fills itself with a known colour and draws one rectangle at a known place; a left click and
// a handled key change the colours, so a frame read back shows that the window, its context, the
// timer and the input routing work end to end without the editor's fonts and pages.
//
// Thread safety: [window-thread], like every view.

#pragma once

#include "neviklib/ui-view.h"

namespace nevik {

class PlaceholderView final : public UiView {
public:
    // The editor's size at display scale 1.
    static constexpr float kWidth = 640.0f;
    static constexpr float kHeight = 320.0f;
    // The rectangle, in view pixels (y up): left, bottom, width, height.
    static constexpr float kRectLeft = 40.0f, kRectBottom = 30.0f, kRectWidth = 160.0f, kRectHeight = 80.0f;

    // Colours as 8-bit RGB (what a screenshot reads back).
    struct Rgb {
        unsigned char r, g, b;
    };
    static constexpr Rgb kBackground = {26, 51, 102};
    static constexpr Rgb kBackgroundAfterKey = {102, 26, 51};
    static constexpr Rgb kRectangle = {255, 128, 0};
    static constexpr Rgb kRectangleAfterClick = {0, 255, 0};

    PlaceholderView();

    void OnResize(float newWidth, float newHeight) override;
    void Draw() override;
    void OnLeftButton(bool down, float px, float py) override;
    bool OnKey(bool down, int code) override;
    void OnCommand(int command) override;

    int frames = 0;     // Draw calls
    int clicks = 0;     // left presses
    int keys = 0;       // keys received
    int refreshes = 0;  // OnCommand(3)
};

}  // namespace nevik
