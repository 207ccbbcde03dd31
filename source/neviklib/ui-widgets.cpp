// ui-widgets.cpp: the widgets of UiContext except the text field (ui-text-field.cpp).
//
// Index of this file
//   [SECTION] Shared pieces
//   [SECTION] Rect, Image, Label
//   [SECTION] Button
//   [SECTION] StepButton
//   [SECTION] Fader
//   [SECTION] NumberDrag
//   [SECTION] XYPad
//   [SECTION] ScrollBar
//
// Every interactive widget goes through the same steps in the same order, marked in each body:
// 1 id, 2 layout, 3 hit test, 4 behaviour, 5 draw (the protocol is written out above the
// interaction code in ui-im-main.cpp).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "neviklib/ui-event.h"
#include "neviklib/ui-fontmap.h"
#include "neviklib/ui-format.h"
#include "neviklib/ui-im-main.h"

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] Shared pieces
//-----------------------------------------------------------------------------

namespace {

constexpr UiColor kOpaqueBlack{0.0f, 0.0f, 0.0f, 1.0f};  // shadow of widget text

// Fine steps of the dragging widgets.
constexpr float kControlStep = 1.0f / 256.0f;
constexpr float kAltStep = 1.0f / 65536.0f;

// NumberDrag: 256 position units sweep the range; one pixel of drag or one wheel notch is one
// unit at full speed.
constexpr float kPositionRange = 256.0f;

float Clamp(float v, float lo, float hi) { return std::fmin(std::fmax(v, lo), hi); }  // NaN: lo

// The palette entry of a value widget, which has no style: 6 disabled, 4 while it owns the
// button, 2 under the pointer while nobody owns it, 0 otherwise.
int ValueWidgetEntry(bool enabled, bool active, bool over, int activeId) {
    if (!enabled) return kPaletteDisabled;
    if (active) return kPalettePressed;
    if (over && activeId == 0) return kPaletteHovered;
    return kPaletteNormal;
}

}  // namespace

// Text of a widget over its whole rectangle in the colours of a palette entry, with an opaque
// black shadow.
void UiContext::DrawWidgetText(const char* text, UiRect placed, float size, int align, int entry) {
    DrawText(font, text, WidgetBackground(entry), WidgetText(entry), kOpaqueBlack, placed.cx - placed.hw,
             placed.cy - placed.hh, 2 * placed.hw, 2 * placed.hh, size * textScale, align);
}

//-----------------------------------------------------------------------------
// [SECTION] Rect, Image, Label
//-----------------------------------------------------------------------------
// Pure drawing: the id only places them in the open group.

void UiContext::Rect(int /*id*/, UiRect r, UiColor bottom, UiColor top) {
    if (skipAll) return;
    drawList.GradientRect(Placed(r), bottom, top);
}

void UiContext::Image(int /*id*/, UiRect r, GlTexture* texture, UiColor bottom, UiColor top) {
    if (skipAll || texture == nullptr) return;
    drawList.TexturedRect(Placed(r), bottom, top, texture, UiRect{0.5f, 0.5f, 0.5f, 0.5f});
}

void UiContext::Label(int /*id*/, UiRect r, const char* text, float size, int align) {
    if (skipAll) return;
    const UiRect placed = Placed(r);
    DrawText(font, text, labelBackground, labelText, labelShadow, placed.cx - placed.hw, placed.cy - placed.hh,
             2 * placed.hw, 2 * placed.hh, size * textScale, align);
}

//-----------------------------------------------------------------------------
// [SECTION] Button
//-----------------------------------------------------------------------------
// Fires in the frame in which the left button is released over it after being pressed on it:
// pressed, dragged off and released gives nothing; pressed elsewhere and dragged on gives nothing.

bool UiContext::Button(int id, UiRect r, const char* text, float size, int style, int align) {
    if (skipAll) return false;
    // 1. id
    const int fullId = FullId(id);
    const bool enabled = fullId != kDisabledId;
    // 2. layout
    const UiRect placed = Placed(r);
    // 3. hit test
    const bool over = enabled && PointerOver(placed);
    // 4. behaviour
    if (over) {
        hotId = fullId;
        TakeLeftButton(fullId);
    }
    const bool clicked = over && activeId == fullId && !leftDown;
    if (clicked) MarkChanged(id);
    // 5. draw
    const int entry = PaletteEntry(fullId, style, over);
    DrawWidgetText(text, placed, size, align, entry);
    return clicked;
}

//-----------------------------------------------------------------------------
// [SECTION] StepButton
//-----------------------------------------------------------------------------
// A button for both mouse buttons and the wheel: result = up - down while the pointer is over it,
//   up   = 1 when the left button is released on it, else 1 when wheelY > 0
//   down = 1 when the right button is released on it, else 1 when wheelY < 0
// The wheel is left for others (not consumed), so several notches in one frame step once.

int UiContext::StepButton(int id, UiRect r, const char* text, float size, int style, int align) {
    if (skipAll) return 0;
    // 1. id
    const int fullId = FullId(id);
    const bool enabled = fullId != kDisabledId;
    // 2. layout
    const UiRect placed = Placed(r);
    // 3. hit test
    const bool over = enabled && PointerOver(placed);
    // 4. behaviour: a press of either button is taken while nobody owns either
    if (over) {
        hotId = fullId;
        if (activeId == 0 && rightActiveId == 0) {
            if (leftDown || rightDown) CaptureMouse(true);
            if (leftDown) activeId = fullId;
            if (rightDown) rightActiveId = fullId;
        }
    }
    int result = 0;
    if (over) {
        const int up = (activeId == fullId && !leftDown) ? 1 : (wheelY > 0.0f ? 1 : 0);
        const int down = (rightActiveId == fullId && !rightDown) ? 1 : (wheelY < 0.0f ? 1 : 0);
        result = up - down;
    }
    if (result != 0) MarkChanged(id);
    // 5. draw: pressed while it owns either button under the pointer, hovered while nobody owns
    //    either, normal otherwise
    int entry = kPaletteDisabled;
    if (enabled) {
        const int base = style != 0 ? 1 : 0;
        const bool owns = activeId == fullId || rightActiveId == fullId;
        if (over && owns) entry = base + kPalettePressed;
        else if (over && activeId == 0 && rightActiveId == 0) entry = base + kPaletteHovered;
        else entry = base + kPaletteNormal;
    }
    DrawWidgetText(text, placed, size, align, entry);
    return result;
}

//-----------------------------------------------------------------------------
// [SECTION] Fader
//-----------------------------------------------------------------------------
// p, the marker's offset from the left edge in pixels, follows the drag: by the mouse's movement,
// 1/256 of it with Control held, 1/65536 with Alt held; clamped to the track.

float UiContext::Fader(int id, UiRect r, float minimum, float maximum, float value) {
    if (skipAll) return value;
    // 1. id
    const int fullId = FullId(id);
    const bool enabled = fullId != kDisabledId;
    // 2. layout
    const UiRect placed = Placed(r);
    const float track = 2 * placed.hw;
    const float span = maximum - minimum;
    // A track without length or a range without span has no marker position to move.
    const bool movable = track > 0.0f && span != 0.0f && std::isfinite(span);
    float p = movable ? (value - minimum) * track / span : 0.0f;
    // 3. hit test
    const bool over = enabled && PointerOver(placed);
    // 4. behaviour
    if (over) {
        hotId = fullId;
        if (TakeLeftButton(fullId)) dragX = mouseX;
    }
    const bool active = enabled && activeId == fullId;
    float result = value;
    if (active && movable) {
        const float d = mouseX - dragX;
        if (d != 0.0f) {
            p += ModifierHeld(kKeyControl) ? d * kControlStep : ModifierHeld(kKeyAlt) ? d * kAltStep : d;
            dragX = mouseX;
            p = Clamp(p, 0.0f, track);
            result = minimum + span * p / track;
            if (result != value) MarkChanged(id);
        }
    }
    // 5. draw: the track through the centre, the marker across it (kept on the track), one
    //    layer up: lines sort before the triangles of their layer, so in the page's layer a
    //    background drawn there would cover them
    const UiColor color = WidgetText(ValueWidgetEntry(enabled, active, over, activeId));
    const float left = placed.cx - placed.hw;
    const float markerX = left + Clamp(p, 0.0f, track);
    const int previousLayer = drawList.GetLayer();
    drawList.NextLayer();
    drawList.Line(UiPoint{left, placed.cy}, UiPoint{left + track, placed.cy}, color);
    drawList.Line(UiPoint{markerX, placed.cy - placed.hh}, UiPoint{markerX, placed.cy + placed.hh}, color);
    drawList.SetLayer(previousLayer);
    return result;
}

//-----------------------------------------------------------------------------
// [SECTION] NumberDrag
//-----------------------------------------------------------------------------
// The value lives at a position 0..256 between its minimum and maximum, in the mapped domain:
//
//   mapping (value_mapping.h) | position of a value                | value of a position
//   --------------------------+------------------------------------+-----------------------------
//   kMapLinear                | 256 (value - min) / (max - min)    | clamped to min..max
//   kMapLog                   | 256 (log2 value - log2 min) /      | 2^v clamped to min..max
//                             |   (log2 max - log2 min)            |
//   kMapLogZeroStop           | as kMapLog; the value 0 at         | 0 at position 0, else 2^v
//                             |   position 0                       |   limited to max
//   kMapWrap                  | as kMapLinear                      | as kMapLinear; the position
//                             |                                    |   wraps around modulo 256
//   any other                 | as kMapLinear                      | as kMapLinear
//
// v = lo + (hi - lo) position / 256, lo and hi being min and max (their log2 for the log mappings).
// Dragging up or turning the wheel up moves the position: one unit per pixel or notch, 1/256
// with Control, 1/65536 with Alt.
//
// The logarithmic mappings need a positive minimum and maximum; with any other range they work
// linearly (the pages always give positive ranges to them).

namespace {

struct NumberMapping {
    int mapping;     // the effective ValueMapping: kMapLinear, kMapLog, kMapLogZeroStop or kMapWrap
    float lo, hi;    // ends of the mapped domain
};

NumberMapping MappingFor(int mapping, float minimum, float maximum) {
    const bool logarithmic = mapping == kMapLog || mapping == kMapLogZeroStop;
    if (logarithmic && minimum > 0.0f && maximum > 0.0f)
        return NumberMapping{mapping, std::log2(minimum), std::log2(maximum)};
    return NumberMapping{mapping == kMapWrap ? kMapWrap : kMapLinear, minimum, maximum};
}

float PositionOf(const NumberMapping& m, float value) {
    const float span = m.hi - m.lo;
    if (span == 0.0f) return 0.0f;
    if (m.mapping == kMapLog || m.mapping == kMapLogZeroStop) {
        // The value 0 (or anything not positive, which has no logarithm) sits at position 0.
        if (!(value > 0.0f)) return 0.0f;
        return kPositionRange * (std::log2(value) - m.lo) / span;
    }
    return kPositionRange * (value - m.lo) / span;
}

float ValueAt(const NumberMapping& m, float position, float minimum, float maximum) {
    const float v = m.lo + (m.hi - m.lo) * position / kPositionRange;
    const float low = std::fmin(minimum, maximum);
    const float high = std::fmax(minimum, maximum);
    switch (m.mapping) {
        case kMapLog: return Clamp(std::exp2(v), low, high);
        case kMapLogZeroStop: return position == 0.0f ? 0.0f : std::fmin(std::exp2(v), maximum);
        default: return Clamp(v, low, high);
    }
}

// The choice whose number is nearest to value (halves up; 0 below 0.5) from a list of
// NUL-separated texts closed by a lone "~"; the closing "~" when the list is shorter. Only the
// lone "~" closes: a choice may begin with one (the tempo list's "~1/1").
const char* ChoiceText(const char* choices, float value) {
    const float rounded = std::floor(value + 0.5f);
    long index = (rounded > 0.0f) ? static_cast<long>(std::fmin(rounded, 1e6f)) : 0;  // NaN: 0
    const char* choice = choices;
    while (!(choice[0] == '~' && choice[1] == '\0')) {
        if (index == 0) return choice;
        --index;
        choice += std::strlen(choice) + 1;
    }
    return choice;
}

}  // namespace

const char* NumberDragText(const char* format, float value, char* text, std::size_t textSize, char* unitOut) {
    if (text == nullptr || textSize == 0) return "";
    text[0] = '\0';
    if (format == nullptr) return text;
    switch (format[0]) {
        case '#': {
            char unitScratch[kUnitOutSize];
            FormatSI(value, format + 1, text, textSize, unitOut != nullptr ? unitOut : unitScratch, kUnitOutSize);
            return text[0] != '\0' ? text + 1 : text;  // without the pad space of the number field
        }
        case '$':
        case '@':
            FormatInline(value, format + 1, format[0] == '@', text, textSize);
            return text[0] != '\0' ? text + 1 : text;
        case '~': return ChoiceText(format + 1, value);
        default:
            // A printf format of one floating-point value, given by the page.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
            std::snprintf(text, textSize, format, static_cast<double>(value));
#pragma GCC diagnostic pop
            return text;
    }
}

float UiContext::NumberDrag(int id, UiRect r, const char* format, float size, float minimum, float maximum,
                            float value, int mapping, int align, char* unitOut) {
    if (skipAll) return value;
    // 1. id
    const int fullId = FullId(id);
    const bool enabled = fullId != kDisabledId;
    // 2. layout
    const UiRect placed = Placed(r);
    const NumberMapping domain = MappingFor(mapping, minimum, maximum);
    const float position = PositionOf(domain, value);
    // 3. hit test
    const bool over = enabled && PointerOver(placed);
    // 4. behaviour
    const float step = ModifierHeld(kKeyAlt) ? kAltStep : ModifierHeld(kKeyControl) ? kControlStep : 1.0f;
    float moved = position;
    if (over) {
        hotId = fullId;
        if (wheelY != 0.0f) {
            moved += wheelY * step;
            wheelY = 0.0f;
        }
        if (TakeLeftButton(fullId)) dragY = mouseY;
    }
    const bool active = enabled && activeId == fullId;
    if (active) {
        moved += (mouseY - dragY) * step;
        dragY = mouseY;
    }
    float result = value;
    if (moved != position) {
        if (domain.mapping == kMapWrap) moved -= kPositionRange * std::floor(moved / kPositionRange);
        else moved = Clamp(moved, 0.0f, kPositionRange);
        result = ValueAt(domain, moved, minimum, maximum);
        MarkChanged(id);
    }
    // 5. draw: the value's text
    const char* shown = NumberDragText(format, result, shownText, sizeof shownText, unitOut);
    const int entry = ValueWidgetEntry(enabled, active, over, activeId);
    DrawWidgetText(shown, placed, size, align, entry);
    return result;
}

//-----------------------------------------------------------------------------
// [SECTION] XYPad
//-----------------------------------------------------------------------------
// The point's components lie in -range..range and map onto the rectangle:
// x = cx + hw px / range, y = cy + hh py / range. The drag moves the point by the mouse's
// movement in the same scale; the mode holds it in range (UiPadMode).

UiPoint UiContext::XYPad(int id, UiRect r, UiPoint point, float handleSize, float range, int mode) {
    if (skipAll) return point;
    // 1. id
    const int fullId = FullId(id);
    const bool enabled = fullId != kDisabledId;
    // 2. layout
    const UiRect placed = Placed(r);
    // A pad without area or range cannot place the point.
    if (!(range > 0.0f && placed.hw > 0.0f && placed.hh > 0.0f)) return point;
    const bool wholeArea = mode >= kPadAreaDisc && mode <= kPadAreaClamp;
    const float handle = std::fabs(handleSize);
    const UiPoint at{placed.cx + placed.hw * point.x / range, placed.cy + placed.hh * point.y / range};
    // 3. hit test
    const bool over = enabled && PointerOver(wholeArea ? placed : UiRect{at.x, at.y, handle, handle});
    // 4. behaviour
    if (over) {
        hotId = fullId;
        if (TakeLeftButton(fullId)) {
            dragX = mouseX;
            dragY = mouseY;
        }
    }
    const bool active = enabled && activeId == fullId;
    UiPoint result = point;
    if (active && (mouseX != dragX || mouseY != dragY)) {
        result.x += (mouseX - dragX) * range / placed.hw;
        result.y += (mouseY - dragY) * range / placed.hh;
        dragX = mouseX;
        dragY = mouseY;
        switch (mode) {
            case kPadAreaClampX: result.x = Clamp(result.x, -range, range); break;
            case kPadAreaClampY: result.y = Clamp(result.y, -range, range); break;
            case kPadAreaClamp:
                result.x = Clamp(result.x, -range, range);
                result.y = Clamp(result.y, -range, range);
                break;
            default: {
                // Pulled back onto the disc of radius range.
                const float radius = std::hypot(result.x, result.y);
                if (radius > range) {
                    result.x *= range / radius;
                    result.y *= range / radius;
                }
                break;
            }
        }
        MarkChanged(id);
    }
    // 5. draw at the new point, one layer up (over the pad the page drew in its layer)
    const UiColor color = WidgetText(ValueWidgetEntry(enabled, active, over, activeId));
    const UiPoint p{placed.cx + placed.hw * result.x / range, placed.cy + placed.hh * result.y / range};
    const int previousLayer = drawList.GetLayer();
    drawList.NextLayer();
    if (mode == kPadHandle) {
        drawList.FillRect(UiRect{p.x, p.y, handle, handle}, color);
    } else if (mode == kPadArrow) {
        const UiPoint centre{placed.cx, placed.cy};
        drawList.Line(centre, p, color);
        const float length = std::hypot(p.x - centre.x, p.y - centre.y);
        if (length > 0.0f) {
            // d points from the centre to the point; the head's base centre lies 2 s behind the
            // tip along d (a negative s puts it beyond the tip, so the head points inward), its
            // corners |s| to either side across d.
            const UiPoint d{(p.x - centre.x) / length, (p.y - centre.y) / length};
            const UiPoint base{p.x - 2 * handleSize * d.x, p.y - 2 * handleSize * d.y};
            const UiPoint across{-d.y * handle, d.x * handle};
            drawList.Triangle(p, UiPoint{base.x + across.x, base.y + across.y},
                              UiPoint{base.x - across.x, base.y - across.y}, color);
        }
    }
    drawList.SetLayer(previousLayer);
    return result;
}

//-----------------------------------------------------------------------------
// [SECTION] ScrollBar
//-----------------------------------------------------------------------------
// A vertical bar; its thumb stands for a window of 2 halfWindow value units, so the value (the
// window's centre) stays within minimum + halfWindow .. maximum - halfWindow.
//   thumb half size  t = 2 halfWindow hh / (maximum - minimum), at least minThumbHalf (and at
//                        most hh): a long list keeps a thumb that can be seen and taken
//   thumb centre     from cy - hh + t at the lowest value to cy + hh - t at the highest, in
//                    proportion (without the minimum: y = cy + hh (2 (value - minimum) /
//                    (maximum - minimum) - 1))
// The wheel over the wheel rectangle moves the value by wheelStep per notch (up for positive).
//
//   frame   event                          result
//   n       press on the thumb             takes the left button; keeps the grab offset
//   n+1..   drag                           the thumb follows the pointer, held inside the bar
//   n       press on the bar off the thumb takes the left button and pages once: the value moves
//                                          by the window (2 halfWindow) toward the press
//   n+1..   drag after a page              nothing, until the release
// dragX tells the two apart while the bar owns the button: 0 dragging, 1 after a page.

float UiContext::ScrollBar(int id, UiRect r, float minimum, float maximum, float value, float halfWindow,
                           UiRect wheelRect, float wheelStep, float minThumbHalf) {
    if (skipAll) return value;
    // 1. id
    const int fullId = FullId(id);
    const bool enabled = fullId != kDisabledId;
    // 2. layout
    const UiRect placed = Placed(r);
    const float span = maximum - minimum;
    const float half = std::fmax(halfWindow, 0.0f);
    float lowest = minimum + half;
    float highest = maximum - half;
    if (!(lowest <= highest)) lowest = highest = minimum + span / 2;  // the window covers it all
    value = Clamp(value, lowest, highest);
    const bool usable = span > 0.0f && std::isfinite(span) && placed.hh > 0.0f;
    const float thumbHalf =
        usable ? std::fmin(std::fmax(2 * half * placed.hh / span, minThumbHalf), placed.hh) : placed.hh;
    const float thumbLow = placed.cy - placed.hh + thumbHalf;
    const float thumbHigh = placed.cy + placed.hh - thumbHalf;
    const float travel = thumbHigh - thumbLow;
    const float range = highest - lowest;
    auto thumbAt = [&](float v) { return range > 0.0f ? thumbLow + travel * (v - lowest) / range : placed.cy; };
    auto valueAt = [&](float at) { return travel > 0.0f ? lowest + range * (at - thumbLow) / travel : value; };
    const float thumbY = usable ? thumbAt(value) : placed.cy;
    // 3. hit test: the thumb or the bar takes the press, the wheel rectangle the wheel
    const bool over = enabled && usable && PointerOver(UiRect{placed.cx, thumbY, placed.hw, thumbHalf});
    const bool overBar = enabled && usable && PointerOver(placed);
    const bool wheelOver = enabled && usable && wheelY != 0.0f && PointerOver(Placed(wheelRect));
    // 4. behaviour
    float newValue = value;
    if (wheelOver) {
        newValue += wheelStep * wheelY;
        wheelY = 0.0f;
    }
    if (overBar) {
        hotId = fullId;
        if (TakeLeftButton(fullId)) {
            if (over) {
                dragX = 0.0f;
                dragY = thumbY - mouseY;  // grab offset
            } else {
                dragX = 1.0f;
                newValue += mouseY > thumbY ? 2 * half : -2 * half;
            }
        }
    }
    const bool active = enabled && usable && activeId == fullId;
    if (active && dragX == 0.0f) newValue = valueAt(Clamp(mouseY + dragY, thumbLow, thumbHigh));
    newValue = Clamp(newValue, lowest, highest);
    if (usable && newValue != value) {
        value = newValue;
        MarkChanged(id);
    }
    // 5. draw: the bar, then the thumb over it
    drawList.FillRect(placed, WidgetBackground(kPalettePressed));
    drawList.FillRect(UiRect{placed.cx, usable ? thumbAt(value) : placed.cy, placed.hw, thumbHalf},
                      WidgetText(ValueWidgetEntry(enabled, active, over, activeId)));
    return value;
}

}  // namespace nevik
