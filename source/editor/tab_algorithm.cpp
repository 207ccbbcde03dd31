// tab_algorithm.cpp: the algorithm tab ("ALGO") of the Editor page: the structure of the delay
// network and the lengths of its four lines.
//
// Index of this file
//   [SECTION] Colours
//   [SECTION] Tab and sub-page buttons
//   [SECTION] Config: switches, tap output gains, the diagram
//   [SECTION] Delays: length faders, taps, half-life factors
//   [SECTION] Structure diagram
//
// Two sub-pages by pageState.algorithmView: 1 "Config", 2 "Delays"; any other value shows only
// the two buttons. Every edit raises parametersDirty and lengthsDirty.
//
// Thread safety: [window-thread].

#include <cmath>

#include "editor/control_box.h"
#include "editor/editor_pages.h"
#include "editor/plugin_editor.h"
#include "editor/tab_logic.h"
#include "neviklib/ui-palette.h"

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] Colours
//-----------------------------------------------------------------------------

namespace {

constexpr UiColor Linear(float r, float g, float b, float a = 1.0f) { return GammaEncode(UiColor{r, g, b, a}); }

constexpr PageColours kAlgorithmBackdrop{Linear(0.011f, 0.053f, 0.033f), Linear(0.002f, 0.002f, 0.002f)};
// Indexed by DiagramColour; components above 1 are clamped when drawn.
constexpr UiColor kDiagramColours[5] = {
    Linear(2.5f, 2.5f, 2.5f, 0.5f),        // channels in and out
    Linear(0.75f, 0.25f, 0.125f, 0.5f),    // vectors and delays
    Linear(0.125f, 0.375f, 1.0f, 0.5f),    // matrices
    Linear(0.25f, 0.125f, 1.125f, 0.5f),   // filters
    Linear(0.625f, 0.625f, 0.625f, 0.5f),  // connectors
};
constexpr UiColor kDiagramLabel = Linear(1.75f, 1.75f, 1.75f, 0.7f);
constexpr UiColor kDiagramLabelShadow{0.0f, 0.0f, 0.0f, 0.8f};
constexpr UiColor kTapMarker{0.1f, 0.82f, 0.45f, 0.82f};  // used as it is
constexpr UiColor kGuideLine{1.0f, 1.0f, 1.0f, 0.2f};
constexpr UiColor kNoColour{0.0f, 0.0f, 0.0f, 0.0f};

constexpr float kOrigin[2] = {0.0f, 0.0f};

enum AlgorithmView : std::int32_t { kViewConfig = 1, kViewDelays = 2 };

// The offset of the open group, for primitives drawn straight into the draw list.
UiPoint GroupOffset(const PluginEditor& editor) {
    const UiGroup* group = editor.m_pActiveGroup;
    return group ? UiPoint{group->offsetX, group->offsetY} : UiPoint{0.0f, 0.0f};
}

//-----------------------------------------------------------------------------
// [SECTION] Config: switches, tap output gains, the diagram
//-----------------------------------------------------------------------------

// A structure switch: a bullet button lit while `bit` is set, its caption 0.75u to the right.
void StructureSwitch(PluginEditor& editor, int id, float x, float y, const char* caption, std::uint32_t bit) {
    const float u = editor.unit;
    std::uint32_t& flags = editor.workingRecord.flags;
    const int style = (flags & bit) != 0 ? 1 : 0;
    if (editor.Button(id, UiRect{x, y, 0.5f * u, 0.5f * u}, "&bull;", 12.0f, style, kAlignCentre)) flags ^= bit;
    editor.Label(0, UiRect{x + 0.75f * u, y, 0.0f, 0.5f * u}, caption, 12.0f, kAlignLeft);
}

void DrawConfigView(PluginEditor& editor) {
    const float u = editor.unit;
    ProgramRecord& record = editor.workingRecord;
    editor.PushGroup(PluginEditor::kGroupPageSecond, kOrigin);
    const ConfigLayout shown = ConfigLayoutOf(record);
    StructureSwitch(editor, 2, 3.5f * u, 9.0f * u, "Multitap", kFlagMultitap);
    StructureSwitch(editor, 1, 3.5f * u, 8.0f * u, "Filters before output", kFlagFiltersBeforeOutput);
    if (shown.crossMixingSwitch) StructureSwitch(editor, 3, 16.5f * u, 9.0f * u, "Cross mixing", kFlagCrossMixing);
    if (shown.innerFeedbackSwitch)
        StructureSwitch(editor, 4, 16.5f * u, 8.0f * u, "Inner feedback", kFlagInnerFeedback);
    if (shown.tapOutputsSwitch)
        StructureSwitch(editor, 5, 23.5f * u, shown.tapOutputsY * u, "Tap outputs", kFlagTapOutputs);

    // The switches of this frame already count for the boxes and the diagram.
    const ConfigLayout layout = ConfigLayoutOf(record);
    const DiagramSwitches switches = DiagramSwitchesOf(record);
    const UiRect diagramRect{16.0f * u, layout.diagramY * u, 13.0f * u, 2.0f * u};
    if (layout.gainBoxes) {
        // Each gain box stands over its tap gap's through-connector.
        StructureDiagram diagram;
        LayOutStructureDiagram(diagramRect, u, switches, diagram);
        for (int j = 0; j < kNumTaps; ++j) {
            const float percent = record.tapOutputGain[j] * 100.0f;
            const float edited =
                ControlBox(editor, 6 + j, UiRect{diagram.throughCentreX[j], layout.gainBoxY * u, 0.875f * u, 0.5f * u},
                           Control(kControlTapOutputGain), 12.0f, percent);
            if (edited != percent) record.tapOutputGain[j] = edited * 0.01f;  // no drift while untouched
        }
    }
    DrawStructureDiagram(editor, diagramRect, switches);
    if (editor.PopGroup()) {
        editor.updateFlags.parametersDirty = 1;
        editor.updateFlags.lengthsDirty = 1;
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Delays: length faders, taps, half-life factors
//-----------------------------------------------------------------------------

// Row base y of line i, from the top row down: 8u, 6.5u, 5u, 3.5u.
float RowBase(int line, float u) { return (3.5f + 1.5f * static_cast<float>(3 - line)) * u; }

// Widget ids of the rows: line i's fader 4 + i, length 8 + i, taps 12 + i, 16 + i, 20 + i, half
// life 24 + i.
constexpr int kFaderId = 4, kLengthId = 8, kTapId[kNumTaps] = {12, 16, 20}, kHalfLifeId = 24;
constexpr float kTapBoxX[kNumTaps] = {20.625f, 22.375f, 24.125f};

void DrawDelaysView(PluginEditor& editor) {
    const float u = editor.unit;
    ProgramRecord& record = editor.workingRecord;
    const bool multitap = (record.flags & kFlagMultitap) != 0;
    editor.PushGroup(PluginEditor::kGroupPageSecond, kOrigin);
    const UiPoint offset = GroupOffset(editor);

    // The guide at a length of 1 (x = 3.5u + 3u x sqrt 1).
    editor.drawList.Line(UiPoint{offset.x + 6.5f * u, offset.y + 9.5f * u},
                         UiPoint{offset.x + 6.5f * u, offset.y + 3.5f * u}, kGuideLine);
    editor.Label(0, UiRect{17.5f * u, 10.0f * u, 1.5f * u, 0.5f * u}, "Outer", 12.0f, kAlignCentre);
    if (multitap) editor.Label(0, UiRect{22.375f * u, 10.0f * u, 0.875f * u, 0.5f * u}, "Inner", 12.0f, kAlignCentre);
    editor.Label(0, UiRect{27.5f * u, 10.0f * u, 1.5f * u, 0.5f * u}, "Half Life", 12.0f, kAlignCentre);

    float* taps[kNumTaps] = {record.tap1Position, record.tap2Position, record.tap3Position};
    for (int i = 0; i < kNumLines; ++i) {
        const float y = RowBase(i, u);
        const float centreY = y + 0.5f * u;
        float& length = record.delayLength[i];
        // The fader works on sqrt(length): 3u per unit of the root, 0 at 3.5u, 16 at 15.5u.
        const ProgramControl& lengths = Control(kControlDelayLength);
        const float root = editor.Fader(kFaderId + i, UiRect{9.5f * u, centreY, 6.0f * u, 0.5f * u},
                                        std::sqrt(lengths.minimum), std::sqrt(lengths.maximum),
                                        std::sqrt(std::fmax(length, 0.0f)));
        if (FaderMovesLength(root * root, length)) length = root * root;
        length = ControlBox(editor, kLengthId + i, UiRect{17.5f * u, centreY, 1.5f * u, 0.5f * u},
                            Control(kControlDelayLength), 14.0f, length);
        if (multitap) {
            for (int j = 0; j < kNumTaps; ++j) {
                const float x = offset.x + 3.5f * u + 3.0f * u * std::sqrt(std::fmax(length * taps[j][i], 0.0f));
                editor.drawList.Line(UiPoint{x, offset.y + y + 0.75f * u}, UiPoint{x, offset.y + y + 0.25f * u},
                                     kTapMarker);
            }
            for (int j = 0; j < kNumTaps; ++j) {
                const float percent = taps[j][i] * 100.0f;
                const ControlId tap = static_cast<ControlId>(kControlTap1Position + j);
                const float edited = ControlBox(editor, kTapId[j] + i,
                                                UiRect{kTapBoxX[j] * u, centreY, 0.875f * u, 0.5f * u}, Control(tap),
                                                12.0f, percent);
                if (edited != percent) taps[j][i] = edited * 0.01f;  // no drift while untouched
            }
        }
        record.lineHalfLife[i] = ControlBox(editor, kHalfLifeId + i, UiRect{27.5f * u, centreY, 1.5f * u, 0.5f * u},
                                            Control(kControlLineHalfLife), 12.0f, record.lineHalfLife[i]);
    }

    const int changed = editor.PopGroup();
    for (int j = 0; j < kNumTaps; ++j) {
        const int line = changed - kTapId[j];
        if (line >= 0 && line < kNumLines) OrderTaps(taps[0][line], taps[1][line], taps[2][line], j + 1);
    }
    if (changed) {
        editor.updateFlags.parametersDirty = 1;
        editor.updateFlags.lengthsDirty = 1;
    }
}

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Tab and sub-page buttons
//-----------------------------------------------------------------------------

void DrawAlgorithmTab(PluginEditor& e) {
    const float u = e.unit;
    e.PageBackdrop(kAlgorithmBackdrop);
    e.PushGroup(PluginEditor::kGroupPageFirst, kOrigin);
    e.SetFont(&e.fonts[kFontBold]);
    const std::int32_t view = e.pageState.algorithmView;
    e.Button(kViewConfig, UiRect{5.0f * u, 11.0f * u, 2.0f * u, 0.5f * u}, "Config", 12.0f, view == kViewConfig ? 1 : 0,
             kAlignCentre);
    e.Button(kViewDelays, UiRect{9.0f * u, 11.0f * u, 2.0f * u, 0.5f * u}, "Delays", 12.0f, view == kViewDelays ? 1 : 0,
             kAlignCentre);
    e.SetFont(e.defaultFont);
    e.SectionRule(UiRect{13.0f * u, 10.5f * u, 10.0f * u, 0.0f});
    if (const int chosen = e.PopGroup()) e.pageState.algorithmView = chosen;

    if (e.pageState.algorithmView == kViewConfig) DrawConfigView(e);
    else if (e.pageState.algorithmView == kViewDelays) DrawDelaysView(e);
}

//-----------------------------------------------------------------------------
// [SECTION] Structure diagram
//-----------------------------------------------------------------------------

void DrawStructureDiagram(PluginEditor& e, UiRect r, const DiagramSwitches& switches) {
    const UiPoint offset = GroupOffset(e);
    StructureDiagram diagram;
    LayOutStructureDiagram(UiRect{r.cx + offset.x, r.cy + offset.y, r.hw, r.hh}, e.unit, switches, diagram);
    for (int i = 0; i < diagram.blockCount; ++i)
        e.drawList.FillRect(diagram.blocks[i].rect, kDiagramColours[diagram.blocks[i].colour]);
    for (int i = 0; i < diagram.arrowCount; ++i) {
        const DiagramArrowHead& head = diagram.arrows[i];
        e.drawList.Triangle(head.tip, head.corner1, head.corner2, kDiagramColours[head.colour]);
    }
    for (int i = 0; i < diagram.lineCount; ++i)
        e.drawList.Line(diagram.lines[i].from, diagram.lines[i].to, kDiagramColours[kDiagramArrow]);
    const float size = 12.0f * e.textScale;
    for (int i = 0; i < diagram.labelCount; ++i) {
        const UiRect& box = diagram.labels[i].box;
        e.DrawText(&e.fonts[kFontItalic], diagram.labels[i].text, kNoColour, kDiagramLabel, kDiagramLabelShadow,
                   box.cx - box.hw, box.cy - box.hh, 2.0f * box.hw, 2.0f * box.hh, size, kAlignCentre);
    }
}

}  // namespace nevik
