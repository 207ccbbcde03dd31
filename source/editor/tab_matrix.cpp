// tab_matrix.cpp: the matrix tab ("MATR") of the Editor page: the angles and the two vectors from
// which the engine builds its feedback matrix, and the matrix itself as a grid of squares.
//
// Index of this file
//   [SECTION] Matrix tab
//   [SECTION] AngleControl
//   [SECTION] Matrix grids
//
// Every edit raises parametersDirty.
//
// Thread safety: [window-thread].

#include <cmath>
#include <cstring>

#include "editor/control_box.h"
#include "editor/editor_pages.h"
#include "editor/plugin_editor.h"
#include "editor/tab_logic.h"
#include "engine/feedback_matrix.h"
#include "neviklib/ui-palette.h"

namespace nevik {

namespace {

constexpr PageColours kMatrixBackdrop{GammaEncode(UiColor{0.01f, 0.033f, 0.082f, 1.0f}),
                                      GammaEncode(UiColor{0.002f, 0.002f, 0.002f, 1.0f})};
constexpr float kOrigin[2] = {0.0f, 0.0f};

// Widget ids of group 8192: the four angles, the swap switch, U[0..3], V[0..3].
enum MatrixWidget : int {
    kAlphaId = 1, kBetaId = 2, kPhiId = 3, kThetaId = 4, kSwapId = 5, kFirstUId = 6, kFirstVId = 10,
};

// An angle row: its control's caption right-aligned before AngleControl.
float AngleRow(PluginEditor& editor, int id, float y, ControlId control, float value) {
    const float u = editor.unit;
    editor.Label(0, UiRect{5.0f * u, y + 0.5f * u, 0.5f * u, 0.5f * u}, Control(control).caption, 12.0f, kAlignRight);
    return AngleControl(editor, id, control, 6.5f * u, y, value);
}

// The four buttons of one vector at x0, x0 + u, ... (y 4u); a click applies the button rules
// with the counts of before this frame's clicks.
void VectorButtons(PluginEditor& editor, int firstId, float x0, float (&x)[4], float (&y)[4], int nonzeroX,
                   int nonzeroY) {
    const float u = editor.unit;
    for (int j = 0; j < 4; ++j) {
        const float c = x[j];
        const char* text = c < 0.0f ? "&minus;1" : (c > 0.0f ? "1" : "0");
        const UiRect r{x0 + static_cast<float>(j) * u, 4.0f * u, 0.5f * u, 0.5f * u};
        if (editor.Button(firstId + j, r, text, 12.0f, c != 0.0f ? 1 : 0, kAlignCentre))
            ClickVectorButton(x, y, j, nonzeroX, nonzeroY);
    }
}

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Matrix tab
//-----------------------------------------------------------------------------

void DrawMatrixTab(PluginEditor& e) {
    const float u = e.unit;
    e.PageBackdrop(kMatrixBackdrop);
    e.PushGroup(PluginEditor::kGroupPageFirst, kOrigin);
    e.SetFont(&e.fonts[kFontBold]);
    e.Label(0, UiRect{3.0f * u, 11.0f * u, 0.0f, 0.5f * u}, "Matrix", 12.0f, kAlignLeft);
    e.SetFont(e.defaultFont);
    e.SectionRule(UiRect{10.0f * u, 10.5f * u, 7.0f * u, 0.0f});
    e.PopGroup();

    e.PushGroup(PluginEditor::kGroupPageSecond, kOrigin);
    ProgramRecord& record = e.workingRecord;
    const bool multitap = (record.flags & kFlagMultitap) != 0;
    // Without feedback and without cross mixing the network has no matrix to show or edit.
    if (record.halfLife > 0.0f || (record.flags & kFlagCrossMixing) != 0) {
        record.alpha = AngleRow(e, kAlphaId, 8.0f * u, kControlAlpha, record.alpha);
        record.beta = AngleRow(e, kBetaId, 7.0f * u, kControlBeta, record.beta);
        if (multitap && (record.flags & kFlagInnerFeedback) != 0 && record.halfLife != 0.0f) {
            record.phi = AngleRow(e, kPhiId, 6.0f * u, kControlPhi, record.phi);
            record.theta = AngleRow(e, kThetaId, 5.0f * u, kControlTheta, record.theta);
            e.Label(0, UiRect{12.75f * u, 5.8f * u, 0.0f, 0.5f * u}, "Swap every 2nd", 10.0f, kAlignLeft);
            e.Label(0, UiRect{12.75f * u, 5.2f * u, 0.0f, 0.5f * u}, "row and column", 10.0f, kAlignLeft);
            const int style = (record.flags & kFlagSwapRowsColumns) != 0 ? 1 : 0;
            if (e.Button(kSwapId, UiRect{12.0f * u, 5.5f * u, 0.5f * u, 0.5f * u}, "&bull;", 12.0f, style,
                         kAlignCentre))
                record.flags ^= kFlagSwapRowsColumns;
        }
        e.Label(0, UiRect{9.5f * u, 4.25f * u, 0.5f * u, 0.5f * u}, "|", 32.0f, kAlignCentre);

        e.PushGroup(0, kOrigin);
        const int nonzeroU = NonzeroCount(record.matrixU);
        const int nonzeroV = NonzeroCount(record.matrixV);
        VectorButtons(e, kFirstVId, 5.0f * u, record.matrixV, record.matrixU, nonzeroV, nonzeroU);
        VectorButtons(e, kFirstUId, 11.0f * u, record.matrixU, record.matrixV, nonzeroU, nonzeroV);
        if (e.PopGroup()) {
            NormaliseSignVector(record.matrixU);
            NormaliseSignVector(record.matrixV);
        }

        // The matrices as this frame's edits leave them.
        float feedback[4][4] = {}, tapMix[kReadPoints][4][kLanes] = {}, cross[4][4] = {};
        DesignMatrices(record, multitap, feedback, tapMix, cross);
        const UiRect grid{22.5f * u, 6.25f * u, 4.0f * u, 4.0f * u};
        if (multitap) MatrixView16(e, grid, &feedback[0][0], &cross[0][0], &tapMix[0][0][0]);
        else MatrixView4(e, grid, &feedback[0][0]);
    }
    if (e.PopGroup()) e.updateFlags.parametersDirty = 1;
}

//-----------------------------------------------------------------------------
// [SECTION] AngleControl
//-----------------------------------------------------------------------------

float AngleControl(PluginEditor& e, int id, ControlId control, float baseX, float baseY, float value) {
    const float u = e.unit;
    const float centreY = baseY + 0.5f * u;
    // The box's format is the shown text itself: it holds no conversion.
    char text[48];
    FormatNumber(text, sizeof text - 8, value, 1, "&minus;");
    std::strcat(text, "&deg;");
    float result = ControlBoxWithText(e, id + 0x10000, UiRect{baseX + u, centreY, u, 0.5f * u}, Control(control),
                                      text, 14.0f, value, kAlignRight);
    if (e.Button(id + 0x20000, UiRect{baseX + 2.5f * u, centreY, 0.5f * u, 0.5f * u}, "&larr;", 10.0f, 0, kAlignCentre))
        result = AngleStepDown(result);
    if (e.Button(id + 0x30000, UiRect{baseX + 3.5f * u, centreY, 0.5f * u, 0.5f * u}, "&rarr;", 10.0f, 0, kAlignCentre))
        result = AngleStepUp(result);
    return result;
}

//-----------------------------------------------------------------------------
// [SECTION] Matrix grids
//-----------------------------------------------------------------------------
// An element is a square: white for a positive, red for a negative or zero value, as opaque as
// its magnitude (up to 1).

namespace {
UiColor ElementColour(float value) {
    const float opacity = std::fmin(std::fabs(value), 1.0f);
    return value > 0.0f ? UiColor{1.0f, 1.0f, 1.0f, opacity} : UiColor{1.0f, 0.0f, 0.0f, opacity};
}
}  // namespace

// Display row t (0 at the top) and column c show a[4c + t]; one pixel between the squares.
void MatrixView4(PluginEditor& e, UiRect r, const float* a) {
    const UiGroup* group = e.m_pActiveGroup;
    const float left = r.cx - r.hw + (group ? group->offsetX : 0.0f);
    const float bottom = r.cy - r.hh + (group ? group->offsetY : 0.0f);
    const float cellW = r.hw / 2, cellH = r.hh / 2;
    for (int t = 0; t < 4; ++t) {
        for (int c = 0; c < 4; ++c) {
            const float x0 = left + static_cast<float>(c) * cellW, x1 = x0 + cellW - 1.0f;
            const float y0 = bottom + static_cast<float>(3 - t) * cellH + 1.0f, y1 = y0 - 1.0f + cellH;
            e.drawList.FillRect(UiRect{(x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2},
                                ElementColour(a[4 * c + t]));
        }
    }
}

// Row i = 4p + q (0 at the top) and column j = 4r + s show m x d[p + 4q + 16s], with m = a[p + 4r]
// for s = 0 and b[p + 4r] otherwise; a pixel of gap after every fourth row and column.
void MatrixView16(PluginEditor& e, UiRect r, const float* a, const float* b, const float* d) {
    const UiGroup* group = e.m_pActiveGroup;
    const float left = r.cx - r.hw + (group ? group->offsetX : 0.0f);
    const float top = r.cy + r.hh + (group ? group->offsetY : 0.0f);
    const float cellW = (2.0f * r.hw - 4.0f) / 16.0f, cellH = (2.0f * r.hh - 4.0f) / 16.0f;
    for (int i = 0; i < 16; ++i) {
        const int p = i / 4, q = i % 4;
        const float y1 = top - static_cast<float>(i) * cellH - static_cast<float>(p);
        for (int j = 0; j < 16; ++j) {
            const int rr = j / 4, s = j % 4;
            const float m = s == 0 ? a[p + 4 * rr] : b[p + 4 * rr];
            const float x0 = left + static_cast<float>(j) * cellW + static_cast<float>(rr);
            e.drawList.FillRect(UiRect{x0 + cellW / 2, y1 - cellH / 2, cellW / 2, cellH / 2},
                                ElementColour(m * d[p + 4 * q + 16 * s]));
        }
    }
}

}  // namespace nevik
