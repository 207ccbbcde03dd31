// editor_header.cpp: the header strip at the bottom of the editor, drawn first in every frame and
// seen on every page (DrawHeader).
//
// Index of this file
//   [SECTION] Colours and texts
//   [SECTION] The strip: metal, logo, title
//   [SECTION] Program name
//   [SECTION] Time base and half life
//   [SECTION] Dry, wet, freeze and bypass
//
// Layout (u = unit, s = display scale; centre and half sizes, y up from the bottom of the view):
//
//   +------------------------------------------------------------------------------------------+
//   | [logo] NEVIKVERB Feedback Delay Network Processor                                          |
//   |      +-----------------------+      time base [ 10.0 ][ms  ]   dry [ 100.00 ]  [B]          |
//   |      | program name *        |      half life [ 2.00 x     ]   wet [  30.00 ]  [F]          |
//   +------------------------------------------------------------------------------------------+
//           name group at (u, u)         time group at (19u, u)     mix group at (25.5u, u)
//
// The header edits workingRecord and the editor's request copies (freezeToggle, bypassToggle,
// updateFlags); the frame writes them back at its end (plugin_editor.cpp). While a file dialog
// that this editor asked for is open (dialogOpen) every id is OR-ed with -1: all controls are
// disabled, only the texts are drawn.
//
// Update requests raised here:
//   time base value or unit   parametersDirty and lengthsDirty (every delay length follows it)
//   half life                 parametersDirty
//   dry, wet, F, B            parametersDirty
//
// Thread safety: [window-thread], inside Draw, without programLock.

#include <cstdio>

#include "editor/control_box.h"
#include "editor/editor_pages.h"
#include "editor/plugin_editor.h"
#include "editor/time_base.h"
#include "neviklib/ui-palette.h"

namespace nevik {

namespace {

//-----------------------------------------------------------------------------
// [SECTION] Colours and texts
//-----------------------------------------------------------------------------

constexpr UiColor Grey(float level) { return UiColor{level, level, level, 1.0f}; }

constexpr UiColor kMetalBottom = GammaEncode(Grey(0.66f));
constexpr UiColor kMetalTop = GammaEncode(Grey(0.95f));
constexpr UiColor kPanelBottom = GammaEncode(UiColor{0.062f, 0.022f, 0.46f, 1.0f});
constexpr UiColor kPanelTop = GammaEncode(UiColor{0.004f, 0.014f, 0.04f, 1.0f});
constexpr UiColor kToggleBackground = GammaEncode(Grey(0.19f));
constexpr UiColor kWhite{1.0f, 1.0f, 1.0f, 1.0f};

constexpr char kTitle[] = "NEVIKVERB Feedback Delay Network Processor";
constexpr char kModifiedMarker[] = " *";

// The tempo the unit selector converts note values at when the host has never reported one: at
// the instance's initial 0 BPM a note would last forever (and every time a 1/64 note), which
// would write an infinite time base into the program. 120 BPM is the tempo hosts start with.
constexpr double kTempoWithoutHost = 120.0;

// Widget ids inside the header's groups.
enum : int {
    kIdTimeBase = 1,
    kIdTimeUnit = 2,
    kIdHalfLife = 3,
    kIdDry = 1,
    kIdWet = 2,
    kIdFreeze = 3,
    kIdBypass = 4,
};

// The engraved captions left of a value panel, one per row, on layer 1; then the normal style.
void HeaderCaptions(PluginEditor& e, const char* upper, const char* lower) {
    const float u = e.unit;
    e.SetLayer(1);
    e.SetTextStyle(e.textStyles[kStyleEngraved]);
    e.Label(0, UiRect{-2.5f * u, 1.5f * u, 2.0f * u, 0.5f * u}, upper, 14.0f, kAlignRight);
    e.Label(0, UiRect{-2.5f * u, 0.5f * u, 2.0f * u, 0.5f * u}, lower, 14.0f, kAlignRight);
    e.SetTextStyle(e.textStyles[kStyleNormal]);
}

//-----------------------------------------------------------------------------
// [SECTION] The strip: metal, logo, title
//-----------------------------------------------------------------------------

void DrawHeaderStrip(PluginEditor& e) {
    const float u = e.unit;
    const float s = e.displayScale;
    const UiRect strip{e.width * 0.5f, 2.0f * u, e.width * 0.5f, 2.0f * u};
    e.SetLayer(-10);
    e.Image(0, strip, &e.metalTexture, kMetalBottom, kMetalTop);
    e.SetLayer(0);
    e.InsetFrame(strip);

    e.SetLayer(-1);
    e.Image(0, UiRect{u + 2.0f + 8.0f * s, 3.0f * u + 3.0f + 8.0f * s, 8.0f * s, 8.0f * s}, &e.logoTexture, kWhite,
            kWhite);

    e.SetLayer(1);
    e.SetTextStyle(e.textStyles[kStyleEngraved]);
    e.Label(0, UiRect{u + 20.0f * s, 3.5f * u, 0.0f, 0.5f * u}, kTitle, 10.0f, kAlignLeft);
    e.SetTextStyle(e.textStyles[kStyleNormal]);
}

//-----------------------------------------------------------------------------
// [SECTION] Program name
//-----------------------------------------------------------------------------
// The name, marked " *" while the program differs from what was last saved to a file. The name is
// printed with its field's length as the limit, so a record without its NUL cannot run past it.

void DrawHeaderName(PluginEditor& e) {
    const float u = e.unit;
    char nameText[sizeof e.workingRecord.name + sizeof kModifiedMarker];
    std::snprintf(nameText, sizeof nameText, "%.*s%s", static_cast<int>(sizeof e.workingRecord.name),
                  e.workingRecord.name, e.CurrentHistory().Modified() ? kModifiedMarker : "");
    const float offset[2] = {e.metrics.headerNameX, u};
    e.PushGroup(PluginEditor::kGroupHeaderName, offset);
    e.SetLayer(-1);
    e.Rect(0, UiRect{6.0f * u, u, 6.0f * u, u}, kPanelBottom, kPanelTop);
    e.SetLayer(1);
    e.Label(0, UiRect{6.0f * u, u, 5.0f * u, u}, nameText, 16.0f, kAlignLeft);
    e.SetFont(e.defaultFont);
    e.SetLayer(0);
    e.InsetFrame(UiRect{6.0f * u, u, 6.0f * u, u});
    e.PopGroup();
}

//-----------------------------------------------------------------------------
// [SECTION] Time base and half life
//-----------------------------------------------------------------------------

void DrawHeaderTime(PluginEditor& e) {
    const float u = e.unit;
    const int d = e.library.dialogOpen ? UiContext::kDisabledId : 0;  // OR-ed into every control's id
    ProgramRecord& record = e.workingRecord;
    const float offset[2] = {e.metrics.headerTimeX, u};
    e.PushGroup(PluginEditor::kGroupHeaderTime, offset);
    HeaderCaptions(e, "time base", "half life");
    e.SetLayer(-1);
    e.Rect(0, UiRect{2.0f * u, u, 2.0f * u, u}, kPanelBottom, kPanelTop);
    e.SetLayer(0);

    // a. The value box by the mode; the "#" formats write their prefixed unit ("ms", "kHz").
    // The result is stored only when it moved: in frequency mode 1 / (1 / timeBase) need not
    // give back the same float, and a frame that only looked must not change the program.
    char unitText[kUnitOutSize] = {};
    const TimeBaseBox box = DescribeTimeBaseBox(record);
    if (box.unitText) std::snprintf(unitText, sizeof unitText, "%s", box.unitText);
    if (box.shown) {
        const float result = e.NumberDrag(d | kIdTimeBase, UiRect{1.125f * u, 1.5f * u, 1.125f * u, 0.5f * u},
                                          box.format, 14.0f, box.minimum, box.maximum, box.value,
                                          box.logarithmic ? kMapLog : kMapLinear, kAlignCentre, unitText);
        if (result != box.value) StoreTimeBaseBoxResult(record, result);
    }

    // b. The unit selector: +1 (left click) and -1 (right click) step the mode in a circle,
    // converting the value at the host's tempo.
    const int step = e.StepButton(d | kIdTimeUnit, UiRect{3.125f * u, 1.5f * u, 0.875f * u, 0.5f * u}, unitText,
                                  14.0f, 0, kAlignLeft);
    if (step != 0) {
        const double hostTempo = e.binding.tempo ? static_cast<double>(*e.binding.tempo) : 0.0;
        StepTimeBaseMode(record, step, hostTempo > 0.0 ? hostTempo : kTempoWithoutHost);
    }

    // c. Half life in multiples of the time base; the bottom of the sweep is 0, no feedback.
    record.halfLife = ControlBox(e, d | kIdHalfLife, UiRect{2.0f * u, 0.5f * u, 1.5f * u, 0.5f * u},
                                 Control(kControlHalfLife), 14.0f, record.halfLife);

    // d.
    e.SetFont(e.defaultFont);
    e.InsetFrame(UiRect{2.0f * u, u, 2.0f * u, u});
    const int changed = e.PopGroup();
    if (changed == kIdTimeBase || changed == kIdTimeUnit) {
        e.updateFlags.parametersDirty = 1;
        e.updateFlags.lengthsDirty = 1;
    } else if (changed == kIdHalfLife) {
        e.updateFlags.parametersDirty = 1;
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Dry, wet, freeze and bypass
//-----------------------------------------------------------------------------

void DrawHeaderMix(PluginEditor& e) {
    const float u = e.unit;
    const int d = e.library.dialogOpen ? UiContext::kDisabledId : 0;
    ProgramRecord& record = e.workingRecord;
    const float offset[2] = {e.metrics.headerMixX, u};
    e.PushGroup(PluginEditor::kGroupHeaderMix, offset);
    HeaderCaptions(e, "dry", "wet");
    e.SetLayer(0);
    e.Rect(0, UiRect{2.0f * u, u, 2.0f * u, u}, kPanelBottom, kPanelTop);

    // a., b.
    record.dryLevel = ControlBox(e, d | kIdDry, UiRect{2.0f * u, 1.5f * u, 1.5f * u, 0.5f * u},
                                 Control(kControlDryLevel), 14.0f, record.dryLevel);
    record.wetLevel = ControlBox(e, d | kIdWet, UiRect{2.0f * u, 0.5f * u, 1.5f * u, 0.5f * u},
                                 Control(kControlWetLevel), 14.0f, record.wetLevel);
    // c.
    e.SetFont(e.defaultFont);
    e.InsetFrame(UiRect{2.0f * u, u, 2.0f * u, u});

    // d. Freeze holds the network's content; without feedback (half life 0) there is none to
    // hold, so the button is disabled then.
    const UiRect freezeRect{5.0f * u, 0.5f * u, 0.5f * u, 0.5f * u};
    e.Rect(0, freezeRect, kToggleBackground, kToggleBackground);
    const int freezeId = (e.library.dialogOpen || record.halfLife == 0.0f) ? UiContext::kDisabledId : kIdFreeze;
    if (e.Button(freezeId, freezeRect, "F", 14.0f, e.freezeToggle ? 1 : 0, kAlignCentre))
        e.freezeToggle = e.freezeToggle ? 0 : 1;

    // e.
    const UiRect bypassRect{5.0f * u, 1.5f * u, 0.5f * u, 0.5f * u};
    e.Rect(0, bypassRect, kToggleBackground, kToggleBackground);
    if (e.Button(d | kIdBypass, bypassRect, "B", 14.0f, e.bypassToggle ? 1 : 0, kAlignCentre))
        e.bypassToggle = e.bypassToggle ? 0 : 1;

    // f.
    if (e.PopGroup() != 0) e.updateFlags.parametersDirty = 1;
}

}  // namespace

void DrawHeader(PluginEditor& editor) {
    DrawHeaderStrip(editor);
    DrawHeaderName(editor);
    DrawHeaderTime(editor);
    DrawHeaderMix(editor);
}

}  // namespace nevik
