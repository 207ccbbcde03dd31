// placeholder-view.cpp: PlaceholderView (see the header).

#include "support/neviklib/placeholder-view.h"

#include "neviklib/gl-api.h"

namespace nevik {

namespace {

// Draws one opaque, untextured quad in the current projection, corners from bottom left
// anticlockwise; alpha is fixed at 255 so the read-back colour equals `colour`.
void FillRect(float left, float bottom, float w, float h, PlaceholderView::Rgb colour) {
    glColor4ub(colour.r, colour.g, colour.b, 255);
    glBegin(GL_QUADS);
    glVertex2f(left, bottom);
    glVertex2f(left + w, bottom);
    glVertex2f(left + w, bottom + h);
    glVertex2f(left, bottom + h);
    glEnd();
}

}  // namespace

PlaceholderView::PlaceholderView() {
    width = kWidth;
    height = kHeight;
    flags = kViewButtons;
}

void PlaceholderView::OnResize(float newWidth, float newHeight) { SetSize(newWidth, newHeight); }

void PlaceholderView::Draw() {
    ++frames;
    // Texturing, blending or scissoring left on by earlier drawing could alter or clip the flat
    // colours a test reads back.
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    // The background covers the whole view, so it goes first and the rectangle over it; each
    // colour switches once its counter is nonzero.
    FillRect(0.0f, 0.0f, width, height, keys ? kBackgroundAfterKey : kBackground);
    FillRect(kRectLeft, kRectBottom, kRectWidth, kRectHeight, clicks ? kRectangleAfterClick : kRectangle);
}

void PlaceholderView::OnLeftButton(bool down, float, float) {
    if (down) ++clicks;
}

bool PlaceholderView::OnKey(bool down, int) {
    if (down) ++keys;
    return true;
}

void PlaceholderView::OnCommand(int command) {
    if (command == 3) ++refreshes;
}

}  // namespace nevik
