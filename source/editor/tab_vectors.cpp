// tab_vectors.cpp: the input/output tab ("I/O") of the Editor page: how each delay line takes
// the left and right inputs in, and gives them out, as stereo directions on a colour disc.
//
// Index of this file
//   [SECTION] Input/output tab
//   [SECTION] Vector disc
//
// pageState.vectorView picks the pairs: 1 the input vectors, any other value the output vectors.
// A pair is edited as an angle and a length (tab_logic.h); it is stored only when it moved by
// more than the round trip's noise. Every edit raises parametersDirty.
//
// Thread safety: [window-thread].

#include <cmath>

#include "editor/control_box.h"
#include "editor/editor_pages.h"
#include "editor/plugin_editor.h"
#include "editor/tab_logic.h"
#include "neviklib/ui-palette.h"

namespace nevik {

namespace {

constexpr PageColours kVectorBackdrop{GammaEncode(UiColor{0.03f, 0.01f, 0.005f, 1.0f}),
                                      GammaEncode(UiColor{0.001f, 0.001f, 0.001f, 1.0f})};
constexpr float kOrigin[2] = {0.0f, 0.0f};
constexpr double kPi = 3.14159265358979323846;

enum VectorView : std::int32_t { kViewInputs = 1, kViewOutputs = 2 };

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Input/output tab
//-----------------------------------------------------------------------------

void DrawVectorTab(PluginEditor& e) {
    const float u = e.unit;
    e.PageBackdrop(kVectorBackdrop);
    DrawVectorDisc(e, UiPoint{22.5f * u, 6.5f * u}, 3.5f * u);

    e.PushGroup(PluginEditor::kGroupPageFirst, kOrigin);
    e.SetFont(&e.fonts[kFontBold]);
    const std::int32_t view = e.pageState.vectorView;
    e.Button(kViewInputs, UiRect{5.5f * u, 11.0f * u, 2.5f * u, 0.5f * u}, "Input vectors", 12.0f,
             view == kViewInputs ? 1 : 0, kAlignCentre);
    e.Button(kViewOutputs, UiRect{10.5f * u, 11.0f * u, 2.5f * u, 0.5f * u}, "Output vectors", 12.0f,
             view == kViewOutputs ? 1 : 0, kAlignCentre);
    e.SetFont(e.defaultFont);
    e.SectionRule(UiRect{10.0f * u, 10.5f * u, 7.0f * u, 0.0f});
    if (const int chosen = e.PopGroup()) e.pageState.vectorView = chosen;

    e.PushGroup(PluginEditor::kGroupPageSecond, kOrigin);
    const bool inputs = e.pageState.vectorView == kViewInputs;
    // The arrowheads point to the centre for inputs (into the network), outward for outputs.
    const float handle = (inputs ? -5.0f : 5.0f) * e.displayScale;
    for (int k = 0; k < kNumLines; ++k) {
        const float rowY = (3.5f + 1.5f * static_cast<float>(3 - k)) * u;
        const int n = 2 + 3 * k;  // ids: pad n - 1, angle n, length n + 1
        float(&pair)[2] = inputs ? e.workingRecord.inputVector[k] : e.workingRecord.outputVector[k];
        const UiPoint point = e.XYPad(n - 1, UiRect{22.5f * u, 6.5f * u, 3.5f * u, 3.5f * u}, DisplayPointOf(pair),
                                      handle, 1.0f, kPadArrow);
        const VectorPolar polar = PolarOf(point);
        VectorPolar edited{};
        edited.angleDegrees = AngleControl(e, n, kControlVectorAngle, 5.0f * u, rowY, polar.angleDegrees);
        char text[32];
        FormatNumber(text, sizeof text, polar.length, 3, "&minus;");
        edited.length = ControlBoxWithText(e, n + 1, UiRect{12.0f * u, rowY + 0.5f * u, 2.0f * u, 0.5f * u},
                                           Control(kControlVectorLength), text, 14.0f, polar.length, kAlignCentre);
        float result[2];
        PairOf(edited, result);
        if (PairMoved(pair, result)) {
            pair[0] = result[0];
            pair[1] = result[1];
        }
    }
    if (e.PopGroup()) e.updateFlags.parametersDirty = 1;
}

//-----------------------------------------------------------------------------
// [SECTION] Vector disc
//-----------------------------------------------------------------------------
// Angles are measured like the display angle: from the upward axis toward the right. The rim's
// hue repeats every half turn (cos 2 theta), so a pair and its negation share a hue.

namespace {

constexpr int kDiscSectors = 256;

// The rim colour at angle theta (radians), gamma-encoded, at the rim's alpha.
UiColor RimColour(double theta) {
    auto channel = [](double k) {
        const double c = k * 0.6667;
        return c < -0.3333 ? 0.0f : static_cast<float>((c + 0.3333) * 0.95);
    };
    return GammaEncode(UiColor{channel(std::cos(2.0 * theta)), channel(std::cos(2.0 * theta - 2.0945)),
                               channel(std::cos(2.0 * theta + 2.0945)), 0.1f});
}

constexpr UiColor kDiscCentre = GammaEncode(UiColor{0.25f, 0.25f, 0.25f, 0.04f});
constexpr UiColor kTickColour = GammaEncode(UiColor{0.55f, 0.55f, 0.55f, 1.0f});

struct DiscLabel {
    const char* text;
    float angle;  // units of pi, from the upward axis toward the right
    int align;
    float shift;  // downward, in text heights ("−center" less than a whole one: it keeps clear of
                  // the impulse preview's strip below the disc)
};
constexpr DiscLabel kDiscLabels[7] = {
    {"L ", -0.25f, kAlignRight, 0.0f},       {"center", 0.0f, kAlignCentre, 0.0f},
    {" R", 0.25f, kAlignLeft, 0.0f},         {"side ", -0.5f, kAlignRight, 0.5f},
    {"&minus;L ", 0.75f, kAlignLeft, 1.0f},  {"&minus;center", 1.0f, kAlignCentre, 0.75f},
    {" &minus;R", -0.75f, kAlignRight, 1.0f},
};

}  // namespace

void DrawVectorDisc(PluginEditor& e, UiPoint centre, float radius) {
    const UiGroup* group = e.m_pActiveGroup;
    const UiPoint c{centre.x + (group ? group->offsetX : 0.0f), centre.y + (group ? group->offsetY : 0.0f)};

    // 1. The disc: each sector a quad folded into a triangle (centre, rim, rim, centre).
    const float rim = 0.95f * radius;
    float points[8];
    float colours[16];
    for (int i = 0; i < kDiscSectors; ++i) {
        const double a0 = 2.0 * kPi * i / kDiscSectors, a1 = 2.0 * kPi * (i + 1) / kDiscSectors;
        const UiColor rim0 = RimColour(a0), rim1 = RimColour(a1);
        const UiPoint p0{c.x + rim * static_cast<float>(std::sin(a0)), c.y + rim * static_cast<float>(std::cos(a0))};
        const UiPoint p1{c.x + rim * static_cast<float>(std::sin(a1)), c.y + rim * static_cast<float>(std::cos(a1))};
        const UiPoint corners[4] = {c, p0, p1, c};
        const UiColor shades[4] = {kDiscCentre, rim0, rim1, kDiscCentre};
        for (int v = 0; v < 4; ++v) {
            points[2 * v] = corners[v].x;
            points[2 * v + 1] = corners[v].y;
            colours[4 * v] = shades[v].r;
            colours[4 * v + 1] = shades[v].g;
            colours[4 * v + 2] = shades[v].b;
            colours[4 * v + 3] = shades[v].a;
        }
        e.drawList.Quads(4, points, colours);
    }

    // 2. Ticks from 0.85R to 1.1R on the axes and the diagonals.
    for (int i = 0; i < 8; ++i) {
        const double a = kPi * i / 4;
        const auto sx = static_cast<float>(std::sin(a)), cy = static_cast<float>(std::cos(a));
        e.drawList.Line(UiPoint{c.x + 0.85f * radius * sx, c.y + 0.85f * radius * cy},
                        UiPoint{c.x + 1.1f * radius * sx, c.y + 1.1f * radius * cy}, kTickColour);
    }

    // 3. The direction labels at 1.15R.
    const float size = 12.0f * e.textScale;
    for (const DiscLabel& label : kDiscLabels) {
        const double a = kPi * static_cast<double>(label.angle);
        const float labelX = c.x + 1.15f * radius * static_cast<float>(std::sin(a));
        const float labelY = c.y + 1.15f * radius * static_cast<float>(std::cos(a)) - label.shift * size;
        e.DrawText(e.defaultFont, label.text, UiColor{0.0f, 0.0f, 0.0f, 0.0f}, e.labelText, e.labelShadow, labelX,
                   labelY, 0.0f, 0.0f, size, label.align);
    }
}

}  // namespace nevik
