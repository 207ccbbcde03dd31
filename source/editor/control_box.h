// control_box.h: a value box over a row of the control table (program/program_controls.h): the
// pages take a control's range, mapping and format from its row, never from literals of their own.
//
// Thread safety: [window-thread], inside Draw.

#pragma once

#include "neviklib/ui-im-main.h"
#include "program/program_controls.h"

namespace nevik {

// NumberDrag over `row`: its range and mapping, its format, "&mdash;" where the row shows "off".
// `shown` and the result are in the row's shown unit.
inline float ControlBox(UiContext& ui, int id, UiRect r, const ProgramControl& row, float size, float shown,
                        int align = kAlignCentre, char* unitOut = nullptr) {
    return ui.NumberDrag(id, r, EditorFormat(row, shown), size, row.minimum, row.maximum, shown, row.mapping, align,
                         unitOut);
}

// The same with a text the page built for `shown` (an angle with its sign and degree mark).
inline float ControlBoxWithText(UiContext& ui, int id, UiRect r, const ProgramControl& row, const char* text,
                                float size, float shown, int align) {
    return ui.NumberDrag(id, r, text, size, row.minimum, row.maximum, shown, row.mapping, align, nullptr);
}

}  // namespace nevik
