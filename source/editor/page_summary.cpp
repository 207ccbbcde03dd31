// page_summary.cpp: page 0, the Summary page (DrawSummaryPage): the current
// program's name and its free-text description as two text fields.
//
// Index of this file
//   [SECTION] Colours
//   [SECTION] The page
//
// The page shown when no page icon is selected, and the default start page. Positions in units
// inside the page area (y up from the top of the header strip):
//
//   name          {13.75u, 10.75u, 10.25u, 0.75u}   bold, size 20, left, at most 27 characters
//   description   {13.75u,  6.25u, 10.25u, 3.25u}   regular, size 14, justified, at most 479
//
// Both fields share one caret (summaryEdit); the text field keeps the NUL after the last
// character, and characters beyond plain ASCII are stored as "&#%d;" entities that count with
// their whole length. The page raises no engine update: name and description do not change the
// sound. The frame still writes the changed record back, takes the undo snapshot once the typing
// settles, and tells the host of a changed name.
//
// Thread safety: [window-thread], inside Draw, without programLock.

#include "editor/editor_pages.h"
#include "editor/plugin_editor.h"
#include "neviklib/ui-palette.h"

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] Colours
//-----------------------------------------------------------------------------

namespace {

constexpr PageColours kSummaryBackdrop{GammaEncode(UiColor{0.011f, 0.011f, 0.011f, 1.0f}),
                                       GammaEncode(UiColor{0.002f, 0.002f, 0.002f, 1.0f})};

constexpr int kNameMaxLength = static_cast<int>(sizeof ProgramRecord::name) - 1;                // 27
constexpr int kDescriptionMaxLength = static_cast<int>(sizeof ProgramRecord::description) - 1;  // 479
static_assert(kNameMaxLength == 27 && kDescriptionMaxLength == 479);

enum : int { kIdName = 1, kIdDescription = 2 };

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] The page
//-----------------------------------------------------------------------------

void DrawSummaryPage(PluginEditor& e) {
    const float u = e.unit;
    e.PageBackdrop(kSummaryBackdrop);

    const float origin[2] = {0.0f, 0.0f};
    e.PushGroup(PluginEditor::kGroupPageFirst, origin);
    e.SetFont(&e.fonts[kFontBold]);
    e.TextField(kIdName, UiRect{13.75f * u, 10.75f * u, 10.25f * u, 0.75f * u}, e.workingRecord.name, 20.0f, kAlignLeft,
                e.summary.edit, kNameMaxLength);
    e.SetFont(e.defaultFont);
    e.TextField(kIdDescription, UiRect{13.75f * u, 6.25f * u, 10.25f * u, 3.25f * u}, e.workingRecord.description,
                14.0f, kAlignJustify, e.summary.edit, kDescriptionMaxLength);
    e.PopGroup();
}

}  // namespace nevik
