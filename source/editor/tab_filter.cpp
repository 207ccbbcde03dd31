// tab_filter.cpp: the Editor page's filter tab ("FILT"): the filters of the feedback path on its
// "Linear" sub-page beside the decay plot, the saturator on its "Nonlinear" sub-page beside its
// transfer curve (decay_plot.h draws both).
//
// Index of this file
//   [SECTION] Rows
//   [SECTION] DrawFilterTab
//
// Layout in units u, page-area coordinates (y up from the top of the header):
//
//   11     [Linear] [Nonlinear]          ------------------------------------
//    8     Lowcut      20 Hz             +--------------------------------+
//    7     Mid Center  1000 Hz (980 Hz)  |                                |
//    6     Mid Q       1.0               |   decay plot, or the           |
//    5     Mid Stretch 1.00 x            |   saturation curve             |
//    4     Highcut     8000 Hz           |                                |
//    3     Inverter    --                +--------------------------------+
//
// Each frequency that can be switched off shows "&mdash;" at its off value; the choice is made
// from the stored value before the widget runs, so the text follows a drag from the next frame.

#include <atomic>
#include <cstdio>

#include "editor/control_box.h"
#include "editor/decay_plot.h"
#include "editor/editor_pages.h"
#include "editor/plugin_editor.h"
#include "engine/segment_filters.h"
#include "neviklib/ui-palette.h"

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] Rows
//-----------------------------------------------------------------------------

namespace {

constexpr UiColor Linear(float r, float g, float b) { return GammaEncode(UiColor{r, g, b, 1.0f}); }
constexpr PageColours kFilterBackdrop{Linear(0.022f, 0.01f, 0.091f), Linear(0.002f, 0.002f, 0.002f)};

enum FilterView : std::int32_t { kFilterLinear = 1, kFilterNonlinear = 2 };

constexpr float kMidStretchMeasured = 1.0f;  // above it the engine measures the mid band's peak

// A row of the tab: its control (caption, range, mapping and format are the control's row), the
// box's id and where it stands.
struct FilterRow {
    ControlId control;
    int id;
    float y;           // in units: the row spans y .. y + 1
};

constexpr FilterRow kLowcutRow{kControlLowcut, 1, 8.0f};
constexpr FilterRow kMidCenterRow{kControlMidCenter, 2, 7.0f};
constexpr FilterRow kMidQRow{kControlMidQ, 3, 6.0f};
constexpr FilterRow kMidStretchRow{kControlMidStretch, 4, 5.0f};
constexpr FilterRow kHighcutRow{kControlHighcut, 5, 4.0f};
constexpr float kInverterBelowRows = 3.0f;  // the inverter's row under the others
constexpr float kInverterAlone = 7.0f;      // and where it stands alone
constexpr FilterRow kDriveRow{kControlDrive, 4, 6.0f};
constexpr FilterRow kOverunityRow{kControlOverunity, 5, 4.5f};

struct EmphasisButton {
    const char* text;
    std::uint32_t bits;
    float x;  // in units
};
constexpr EmphasisButton kEmphasisButtons[3] = {{"L", 0x000, 8.5f}, {"N", 0x100, 9.5f}, {"H", 0x200, 10.5f}};

// A right-aligned caption and a centred value box on the row; returns the value.
float RowDrag(PluginEditor& editor, const FilterRow& row, float size, float value) {
    const float u = editor.unit;
    const float centreY = (row.y + 0.5f) * u;
    const ProgramControl& control = Control(row.control);
    editor.Label(0, UiRect{5.0f * u, centreY, 2.0f * u, 0.5f * u}, control.caption, size, kAlignRight);
    return ControlBox(editor, row.id, UiRect{9.5f * u, centreY, 1.5f * u, 0.5f * u}, control, size, value);
}

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] DrawFilterTab
//-----------------------------------------------------------------------------

void DrawFilterTab(PluginEditor& e) {
    const float u = e.unit;
    e.PageBackdrop(kFilterBackdrop);

    // Sub-page buttons.
    const float origin[2] = {0.0f, 0.0f};
    e.PushGroup(PluginEditor::kGroupPageFirst, origin);
    e.SetFont(&e.fonts[kFontBold]);
    e.Button(kFilterLinear, UiRect{5.0f * u, 11.0f * u, 2.0f * u, 0.5f * u}, "Linear", 12.0f,
             e.pageState.filterView == kFilterLinear ? 1 : 0, kAlignCentre);
    e.Button(kFilterNonlinear, UiRect{9.0f * u, 11.0f * u, 2.0f * u, 0.5f * u}, "Nonlinear", 12.0f,
             e.pageState.filterView == kFilterNonlinear ? 1 : 0, kAlignCentre);
    e.SetFont(e.defaultFont);
    e.SectionRule(UiRect{13.0f * u, 10.5f * u, 7.0f * u, 0.0f});
    if (const int chosen = e.PopGroup()) e.pageState.filterView = chosen;

    e.PushGroup(PluginEditor::kGroupPageSecond, origin);
    ProgramRecord& record = e.workingRecord;
    if (e.pageState.filterView == kFilterLinear) {
        constexpr float size = 12.0f;
        const bool decaying = record.halfLife != 0.0f;
        const bool filtersBeforeOutput = (record.flags & kFlagFiltersBeforeOutput) != 0;
        // Without feedback and with the filters after the output tap no filter acts.
        if (decaying || filtersBeforeOutput) {
            DrawDecayPlot(e, 100, UiRect{21.5f * u, 6.5f * u, 7.5f * u, 4.5f * u}, 300.0f * e.displayScale);
            if (decaying) {
                record.lowcut = RowDrag(e, kLowcutRow, size, record.lowcut);
                record.midCenter = RowDrag(e, kMidCenterRow, size, record.midCenter);
                // The peak of the stretched half-life, beside the value box, left-aligned, and
                // smaller: clear of the plot's level labels. It is measured only with the stretch
                // above 1 (at or below 1 the centre itself is the peak, and nothing is measured).
                const float measuredPeak = midPeakFrequency.load(std::memory_order_relaxed);
                if (record.midStretch > kMidStretchMeasured && measuredPeak > 0.0f) {
                    char peak[32];
                    std::snprintf(peak, sizeof peak, "(%.0f Hz)", static_cast<double>(measuredPeak));
                    e.Label(0, UiRect{12.5f * u, 7.5f * u, 1.25f * u, 0.5f * u}, peak, 10.0f, kAlignLeft);
                }
                record.midQ = RowDrag(e, kMidQRow, size, record.midQ);
                record.midStretch = RowDrag(e, kMidStretchRow, size, record.midStretch);
                record.highcut = RowDrag(e, kHighcutRow, size, record.highcut);
            }
            const FilterRow inverter{kControlInverterFreq, 6, decaying ? kInverterBelowRows : kInverterAlone};
            record.inverterFreq = RowDrag(e, inverter, size, record.inverterFreq);
        }
    } else if (e.pageState.filterView == kFilterNonlinear) {
        constexpr float size = 14.0f;
        DrawSaturationCurve(e, UiRect{21.5f * u, 6.5f * u, 7.0f * u, 4.5f * u}, record.drive, record.overunity);
        e.Label(0, UiRect{5.0f * u, 8.0f * u, 2.0f * u, 0.5f * u}, "Emphasis", size, kAlignRight);
        const std::uint32_t emphasis = record.flags & kFlagEmphasisMask;
        for (int i = 0; i < 3; ++i) {
            const EmphasisButton& button = kEmphasisButtons[i];
            if (e.Button(i + 1, UiRect{button.x * u, 8.0f * u, 0.5f * u, 0.5f * u}, button.text, size,
                         emphasis == button.bits ? 1 : 0, kAlignCentre))
                record.flags = (record.flags & ~static_cast<std::uint32_t>(kFlagEmphasisMask)) | button.bits;
        }
        record.drive = RowDrag(e, kDriveRow, size, record.drive);
        record.overunity = RowDrag(e, kOverunityRow, size, record.overunity);
    }
    if (e.PopGroup()) e.updateFlags.parametersDirty = 1;
}

}  // namespace nevik
