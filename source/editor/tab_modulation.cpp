// tab_modulation.cpp: the Editor page's modulation tab ("MOD"): the two LFOs and the envelope
// follower, their destinations and amounts, and the transfer curves of the envelope's dynamics.
//
// Index of this file
//   [SECTION] Layout and rows
//   [SECTION] DrawModulationTab
//   [SECTION] DrawDynamicsCurve
//
// Layout in units u, page-area coordinates (y up from the top of the header), the "LFO" sub-pages
// on the left, the "ENV" sub-page's DECAY section on the right:
//
//   11   [LFO1] [LFO2] [ENV]                  [GENERAL] [DECAY] [OUTPUT]
//   10.5 ----------------------- (fading)         (fading) -----------------------
//    9                                           Support    20.0 %
//    8                                              Slope   1 : 4.0
//    7.5    Period   1.00 s  [S]                Threshold   -30.0 dB(FS)
//    6.5     Shape    Sine             |.
//    5.5    Spread   90 deg  <- ->  ===|  >       +-----+
//    4.5     Shift    0 deg  <- ->     |'         |curve|   [Duck]
//    3.5                                          +-----+   [Gate]
//
// The source (period, shape, spread, shift; or attack and release) is on the left, what it
// modulates and by how much on the right, and the arrow between the columns points from one to
// the other. The "LFO" right column holds "Delay length", "Decay time", "Output level" and
// "Inverter freq" at 7.5u to 4.5u.
//
// Boxes over derived values (spread x 0.9, 1/ratio, percent, decibels, magnitudes) store their
// result only in the frame in which the box changed it, so a frame without input leaves the
// record as it was (modulation_edit.h has the conversions).

#include <cmath>

#include "editor/control_box.h"
#include "editor/modulation_edit.h"
#include "editor/editor_pages.h"
#include "editor/plugin_editor.h"
#include "neviklib/ui-palette.h"

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] Layout and rows
//-----------------------------------------------------------------------------

namespace {

constexpr UiColor Linear(float r, float g, float b) { return GammaEncode(UiColor{r, g, b, 1.0f}); }
constexpr PageColours kModulationBackdrop{Linear(0.063f, 0.011f, 0.022f), Linear(0.002f, 0.002f, 0.002f)};

// The two words of the page state: the sub-page (0 shows only its buttons and the arrow) and the
// envelope's section.
enum ModulationView : std::int32_t { kViewLfo1 = 1, kViewLfo2 = 2, kViewEnvelope = 3 };
enum EnvelopeSection : std::int32_t { kSectionGeneral = 1, kSectionDecay = 2, kSectionOutput = 3 };

constexpr int kGroupEnvelopeSections = 256;  // nested in the tab's third group
constexpr float kOrigin[2] = {0.0f, 0.0f};
constexpr float kTextSize = 12.0f;
constexpr float kButtonTextSize = 10.0f;
constexpr UiColor kArrowColour{1.0f, 1.0f, 1.0f, 0.2f};
constexpr UiColor kCurveFrameColour{1.0f, 1.0f, 1.0f, 0.2f};
constexpr UiColor kCurveColour{1.0f, 1.0f, 1.0f, 1.0f};

// A column: caption centre (right-aligned, half size 1.5u x 0.5u) and value centre (half size
// 1.5u x 0.5u), both in units.
struct Column {
    float captionX, valueX;
};
constexpr Column kLeft{5.5f, 9.5f};
constexpr Column kRight{21.5f, 25.5f};

// One value box of a column.
struct BoxRow {
    const char* caption;
    int id;
    float y;  // centre, in units
};

// LFO rows.
constexpr BoxRow kPeriodRow{"Period", 2, 7.5f};
constexpr BoxRow kShapeRow{"Shape", 3, 6.5f};
constexpr float kSpreadRowBase = 5.0f, kShiftRowBase = 4.0f;  // angle rows: base y, centre y + 0.5
constexpr float kAngleRowX = 8.0f;  // AngleControl's base x, as on the matrix tab (tab_matrix.cpp)
constexpr int kSpreadId = 4, kShiftId = 5;
constexpr int kFollowId = 1;  // "S" on LFO2
constexpr BoxRow kLfoDepthRows[4] = {
    {"Delay length", 10, 7.5f}, {"Decay time", 11, 6.5f}, {"Output level", 12, 5.5f}, {"Inverter freq", 13, 4.5f}};

// Envelope rows.
constexpr BoxRow kAttackRow{"Attack", 1, 6.5f};
constexpr BoxRow kReleaseRow{"Release", 2, 5.5f};
constexpr BoxRow kEnvDelayRow{"Delay length", 10, 6.5f};      // "neg" id 11
constexpr BoxRow kEnvInverterRow{"Inverter freq", 12, 5.5f};  // "neg" id 13
constexpr BoxRow kSupportRow{"Support", 10, 9.0f};
constexpr BoxRow kSlopeRow{"Slope", 11, 8.0f};
constexpr BoxRow kDecayThresholdRow{"Threshold", 12, 7.0f};
constexpr BoxRow kOutGainRow{"Out Gain", 10, 9.0f};
constexpr BoxRow kRatioRow{"Ratio", 11, 8.0f};
constexpr BoxRow kOutputThresholdRow{"Threshold", 12, 7.0f};
constexpr int kDuckId = 13, kGateId = 14;
constexpr float kNegX = 28.0f;
constexpr float kDuckGateX = 25.0f, kDuckY = 4.5f, kGateY = 3.5f;
constexpr UiRect kCurveRectUnits{21.5f, 4.5f, 1.5f, 1.5f};

void Caption(PluginEditor& editor, const Column& column, const BoxRow& row) {
    const float u = editor.unit;
    editor.Label(0, UiRect{column.captionX * u, row.y * u, 1.5f * u, 0.5f * u}, row.caption, kTextSize, kAlignRight);
}

// A caption and its value box over a control's row; returns the box's result.
float BoxRowDrag(PluginEditor& editor, const Column& column, const BoxRow& row, ControlId control, float value) {
    const float u = editor.unit;
    Caption(editor, column, row);
    return ControlBox(editor, row.id, UiRect{column.valueX * u, row.y * u, 1.5f * u, 0.5f * u}, Control(control),
                      kTextSize, value);
}

// The same over a derived value (modulation_edit.h).
float BoxRowDrag(PluginEditor& editor, const Column& column, const BoxRow& row, const ValueBox& box) {
    const float u = editor.unit;
    Caption(editor, column, row);
    return editor.NumberDrag(row.id, UiRect{column.valueX * u, row.y * u, 1.5f * u, 0.5f * u}, box.format, kTextSize,
                             box.minimum, box.maximum, box.shown, box.mapping, kAlignCentre, nullptr);
}

// A signed envelope depth: the magnitude's box and its "neg" button.
float SignedDepthRow(PluginEditor& editor, const BoxRow& row, float stored, const ValueBox& box) {
    const float u = editor.unit;
    const float result = BoxRowDrag(editor, kRight, row, box);
    float value = stored;
    if (result != box.shown) value = SignedDepthFromBox(stored, box, result);
    if (editor.Button(row.id + 1, UiRect{kNegX * u, row.y * u, u, 0.5f * u}, "neg", kTextSize,
                      DepthNegative(stored) ? 1 : 0, kAlignCentre))
        value = InvertDepthSign(value);
    return value;
}

// A ratio's box, then "Duck" and "Gate"; returns the new ratio.
float RatioRow(PluginEditor& editor, const BoxRow& row, float ratio, DynamicsSection section) {
    const float u = editor.unit;
    const ValueBox box = RatioBox(ratio, section);
    const float result = BoxRowDrag(editor, kRight, row, box);
    float value = ratio;
    if (result != box.shown) value = RatioFromBox(ratio, result);
    if (editor.Button(kDuckId, UiRect{kDuckGateX * u, kDuckY * u, u, 0.5f * u}, "Duck", kTextSize,
                      RatioDucks(ratio) ? 1 : 0, kAlignCentre))
        value = DuckClicked(value);
    if (editor.Button(kGateId, UiRect{kDuckGateX * u, kGateY * u, u, 0.5f * u}, "Gate", kTextSize,
                      RatioGates(ratio) ? 1 : 0, kAlignCentre))
        value = GateClicked(value);
    return value;
}

// A threshold in dB(FS).
float ThresholdRow(PluginEditor& editor, const BoxRow& row, ControlId control, float value) {
    return BoxRowDrag(editor, kRight, row, control, value);
}

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] DrawModulationTab
//-----------------------------------------------------------------------------

namespace {

// The sub-page buttons LFO1, LFO2 and ENV.
void DrawModulationSubPageButtons(PluginEditor& e) {
    const float u = e.unit;
    e.PushGroup(PluginEditor::kGroupPageFirst, kOrigin);
    e.SetFont(&e.fonts[kFontBold]);
    const char* const subPages[3] = {"LFO1", "LFO2", "ENV"};
    for (int i = 0; i < 3; ++i) {
        const int id = i + 1;
        e.Button(id, UiRect{(4.0f + 2.0f * static_cast<float>(i)) * u, 11.0f * u, u, 0.5f * u}, subPages[i],
                 kButtonTextSize, e.pageState.modulationView == id ? 1 : 0, kAlignCentre);
    }
    e.SectionRule(UiRect{8.5f * u, 10.5f * u, 5.5f * u, 0.0f});
    e.SetFont(e.defaultFont);
    if (const int chosen = e.PopGroup()) e.pageState.modulationView = chosen;
}

// LFO `lfo`: its period, shape, spread and shift on the left, its four depths on the right.
void DrawLfoSubPage(PluginEditor& e, int lfo, UiRect mirroredRule) {
    const float u = e.unit;
    ProgramRecord& record = e.workingRecord;
    LfoSettings& settings = record.lfo[lfo];
    e.SectionRule(mirroredRule);

    // Period; on LFO2 "S" makes it follow LFO1, whose period the box then shows and edits.
    if (lfo == 1 && e.Button(kFollowId, UiRect{12.5f * u, kPeriodRow.y * u, 0.5f * u, 0.5f * u}, "S",
                             kButtonTextSize, Lfo2Follows(record) ? 1 : 0, kAlignCentre))
        ToggleLfo2Follows(record);
    float& period = EditedLfoPeriod(record, lfo);
    period = BoxRowDrag(e, kLeft, kPeriodRow, LfoControl(kControlLfo1Period, lfo), period);

    Caption(e, kLeft, kShapeRow);
    const int step = e.StepButton(kShapeRow.id, UiRect{kLeft.valueX * u, kShapeRow.y * u, 1.5f * u, 0.5f * u},
                                  LfoShapeName(settings.shape), kTextSize, 0, kAlignCentre);
    if (step != 0) settings.shape = StepLfoShape(settings.shape, step);

    Caption(e, kLeft, BoxRow{"Spread", 0, kSpreadRowBase + 0.5f});
    const float spread = ShownSpread(settings.spread);
    const float newSpread = AngleControl(e, kSpreadId, LfoControl(kControlLfo1Spread, lfo), kAngleRowX * u,
                                         kSpreadRowBase * u, spread);
    if (newSpread != spread) settings.spread = StoredSpread(newSpread);
    Caption(e, kLeft, BoxRow{"Shift", 0, kShiftRowBase + 0.5f});
    settings.shift = AngleControl(e, kShiftId, LfoControl(kControlLfo1Shift, lfo), kAngleRowX * u,
                                  kShiftRowBase * u, settings.shift);

    float* const depths[4] = {&settings.delayDepth, &settings.decayDepth, &settings.outputDepth,
                              &settings.inverterDepth};
    constexpr ControlId kDepthControls[4] = {kControlLfo1DelayDepth, kControlLfo1DecayDepth, kControlLfo1OutputDepth,
                                             kControlLfo1InverterDepth};
    for (int i = 0; i < 4; ++i)
        *depths[i] = BoxRowDrag(e, kRight, kLfoDepthRows[i], LfoControl(kDepthControls[i], lfo), *depths[i]);
}

// The envelope's section buttons GENERAL, DECAY and OUTPUT.
void DrawEnvelopeSectionButtons(PluginEditor& e, UiRect mirroredRule) {
    const float u = e.unit;
    e.PushGroup(kGroupEnvelopeSections, kOrigin);
    e.SetFont(&e.fonts[kFontBold]);
    const char* const sections[3] = {"GENERAL", "DECAY", "OUTPUT"};
    for (int i = 0; i < 3; ++i) {
        const int id = i + 1;
        e.Button(id, UiRect{e.width - (10.5f - 3.0f * static_cast<float>(i)) * u, 11.0f * u, 1.5f * u, 0.5f * u},
                 sections[i], kButtonTextSize, e.pageState.envelopeView == id ? 1 : 0, kAlignCentre);
    }
    e.SetFont(e.defaultFont);
    e.SectionRule(mirroredRule);
    if (const int chosen = e.PopGroup()) e.pageState.envelopeView = chosen;
}

UiRect CurveRect(float u) {
    return UiRect{kCurveRectUnits.cx * u, kCurveRectUnits.cy * u, kCurveRectUnits.hw * u, kCurveRectUnits.hh * u};
}

// The envelope: attack and release on the left, the chosen section on the right.
void DrawEnvelopeSubPage(PluginEditor& e, UiRect mirroredRule) {
    const float u = e.unit;
    ProgramRecord& record = e.workingRecord;
    record.attack = BoxRowDrag(e, kLeft, kAttackRow, kControlAttack, record.attack);
    record.release = BoxRowDrag(e, kLeft, kReleaseRow, kControlRelease, record.release);
    DrawEnvelopeSectionButtons(e, mirroredRule);

    switch (e.pageState.envelopeView) {
        case kSectionGeneral:
            record.envDelayDepth = SignedDepthRow(e, kEnvDelayRow, record.envDelayDepth,
                                                  EnvelopeDelayDepthBox(record.envDelayDepth));
            record.envInverterDepth = SignedDepthRow(e, kEnvInverterRow, record.envInverterDepth,
                                                     EnvelopeInverterDepthBox(record.envInverterDepth));
            break;
        case kSectionDecay: {
            const ValueBox support = SupportBox(record.support);
            const float result = BoxRowDrag(e, kRight, kSupportRow, support);
            if (result != support.shown) record.support = result * support.storedUnit;
            record.decayRatio = RatioRow(e, kSlopeRow, record.decayRatio, DynamicsSection::kDecay);
            record.decayThreshold = ThresholdRow(e, kDecayThresholdRow, kControlDecayThreshold, record.decayThreshold);
            DrawDynamicsCurve(e, CurveRect(u), record.decayRatio, record.decayThreshold, record.support, false, 1.0f);
            break;
        }
        case kSectionOutput: {
            const float gainDb = OutGainDb(record.outputGain);
            const float result = BoxRowDrag(e, kRight, kOutGainRow, kControlOutputGain, gainDb);
            if (result != gainDb) record.outputGain = OutGainLinear(result);
            record.outputRatio = RatioRow(e, kRatioRow, record.outputRatio, DynamicsSection::kOutput);
            record.outputThreshold =
                ThresholdRow(e, kOutputThresholdRow, kControlOutputThreshold, record.outputThreshold);
            DrawDynamicsCurve(e, CurveRect(u), record.outputRatio, record.outputThreshold, 0.0f, true,
                              record.outputGain);
            break;
        }
        default: break;
    }
}

}  // namespace

void DrawModulationTab(PluginEditor& e) {
    const float u = e.unit;
    e.PageBackdrop(kModulationBackdrop);
    DrawModulationSubPageButtons(e);

    e.PushGroup(PluginEditor::kGroupPageThird, kOrigin);
    const std::int32_t view = e.pageState.modulationView;
    // The right column's rule, opaque at its right end.
    const UiRect mirroredRule{e.width - 8.5f * u, 10.5f * u, -5.5f * u, 0.0f};
    if (view == kViewLfo1 || view == kViewLfo2) DrawLfoSubPage(e, view == kViewLfo2 ? 1 : 0, mirroredRule);
    else if (view == kViewEnvelope) DrawEnvelopeSubPage(e, mirroredRule);
    if (e.PopGroup()) {
        e.updateFlags.parametersDirty = 1;
        e.updateFlags.modulationDirty = 1;
    }

    // The arrow from the sources to their destinations, in view coordinates.
    e.drawList.FillRect(UiRect{15.5f * u, 10.0f * u, 0.5f * u, 2.0f * u}, kArrowColour);
    e.drawList.Triangle(UiPoint{16.0f * u, 14.0f * u}, UiPoint{17.0f * u, 10.0f * u}, UiPoint{16.0f * u, 6.0f * u},
                        kArrowColour);
}

//-----------------------------------------------------------------------------
// [SECTION] DrawDynamicsCurve
//-----------------------------------------------------------------------------
// Input level on x, 4.5 decades (-90 to 0 dB) over the plot's width n pixels; the plotted level
// (modulation_edit.h, DynamicsCurveLevel) on y, logarithmic, 1 at the top.

void DrawDynamicsCurve(PluginEditor& e, UiRect r, float ratio, float thresholdDb, float support, bool outputMode,
                                     float gain) {
    const float ox = e.m_pActiveGroup ? e.m_pActiveGroup->offsetX : 0.0f;
    const float oy = e.m_pActiveGroup ? e.m_pActiveGroup->offsetY : 0.0f;
    const float left = r.cx - r.hw + ox, right = r.cx + r.hw + ox;
    const float bottom = r.cy - r.hh + oy, top = r.cy + r.hh + oy;

    // 1. Outline, then clip to the plot.
    e.drawList.Line(UiPoint{left, bottom}, UiPoint{right, bottom}, kCurveFrameColour);
    e.drawList.Line(UiPoint{right, bottom}, UiPoint{right, top}, kCurveFrameColour);
    e.drawList.Line(UiPoint{right, top}, UiPoint{left, top}, kCurveFrameColour);
    e.drawList.Line(UiPoint{left, top}, UiPoint{left, bottom}, kCurveFrameColour);
    e.PushClip(r);

    // 2-3. One point per pixel column, joined by lines.
    const int n = static_cast<int>(2.0f * r.hw);
    const double size = static_cast<double>(n);
    const double pixelsPerDecade = (outputMode ? kOutputPlotDecadeScale : kDecayPlotDecadeScale) * size;
    constexpr double kSmallestLevel = 1e-30;  // keeps the logarithm finite (no gain, no support)
    UiPoint previous{};
    for (int column = 0; column < n; ++column) {
        const double decades = (static_cast<double>(column) + 0.5 - size) * 4.5 / size;
        const double level = DynamicsCurveLevel(decades, ratio, thresholdDb, support, outputMode, gain);
        double rise = std::log10(std::fmax(level, kSmallestLevel)) * pixelsPerDecade + size;
        rise = std::fmin(std::fmax(rise, -size), 2.0 * size);  // clipped anyway; stays finite
        const UiPoint point{left + static_cast<float>(column), bottom + static_cast<float>(rise)};
        if (column > 0) e.drawList.Line(previous, point, kCurveColour);
        previous = point;
    }

    // 4.
    e.PopClip();
}

}  // namespace nevik
