// page_calculator.cpp: page 3, the pocket calculator: three groups of keys and the display. What
// a key does lives in Calculator (calculator.h); this file only lays the keys out and hands each
// group's result over.
//
// Index of this file
//   [SECTION] Layout
//   [SECTION] The page
//
// Layout (page-area units, y up): caption at the top left; the conversion keys in a column at
// x 12u to 15u, the digit pad from 16.5u and the operator keys from 21.75u (the square root key
// sits left of its group's origin, between the pad and the operators); the display across the top
// right. Every key is a Button of style 0, centred, in the "micr" face.

#include "editor/editor_pages.h"
#include "editor/plugin_editor.h"

#include <cstdint>

#include "neviklib/ui-palette.h"

namespace nevik {

namespace {

//-----------------------------------------------------------------------------
// [SECTION] Layout
//-----------------------------------------------------------------------------

// One key: id, text, centre and half size in units of the group, text size. Most keys are
// 1.5u x 1u with text size 14.
struct CalculatorKey {
    int id;
    const char* text;
    float cx, cy;
    float hw = 0.75f;
    float hh = 0.5f;
    float size = 14.0f;
};

// The digit pad, group 4096 at (16.5u, 2.5u).
constexpr float kPadOrigin[2] = {16.5f, 2.5f};
constexpr CalculatorKey kPadKeys[] = {
    {7, "7", 0.75f, 5.0f},
    {8, "8", 2.25f, 5.0f},
    {9, "9", 3.75f, 5.0f},
    {4, "4", 0.75f, 3.5f},
    {5, "5", 2.25f, 3.5f},
    {6, "6", 3.75f, 3.5f},
    {1, "1", 0.75f, 2.0f},
    {2, "2", 2.25f, 2.0f},
    {3, "3", 3.75f, 2.0f},
    {kPadKeyZero, "0", 0.75f, 0.5f},
    {kPadKeyPoint, "&middot;", 2.25f, 0.5f},
    {kPadKeySign, "&plusmn;", 3.75f, 0.5f},
    {kPadKeyBackspace, "&laquo;", 5.25f, 5.0f},
    {kPadKeyPi, "&#x3c0;", 5.25f, 2.0f},
    {kPadKeyExponent, "E", 5.25f, 0.5f},
};

// The operator keys, group 8192 at (22.5u, 2.5u).
constexpr float kOperatorOrigin[2] = {22.5f, 2.5f};
constexpr CalculatorKey kOperatorKeys[] = {
    {kOpAdd, "+", 0.75f, 2.0f},
    {kOpSubtract, "&minus;", 2.25f, 2.0f},
    {kOpMultiply, "&times;", 0.75f, 3.5f},
    {kOpDivide, "&divide;", 2.25f, 3.5f},
    {kOpPower, "&uarr;", 0.75f, 5.0f},
    {kOpKeyClear, "C", 2.25f, 5.0f},
    {kOpKeyEquals, "=", 1.5f, 0.5f, 1.5f, 0.5f, 18.0f},
    {kOpKeySquareRoot, "&radic;", -0.75f, 3.5f},
};

// The conversion keys, group 12288 at (12u, 2.5u); "INV" is drawn apart (it shows its state).
constexpr float kConversionOrigin[2] = {12.0f, 2.5f};
constexpr CalculatorKey kInverseKey{kConvKeyInverse, "INV", 1.5f, 5.0f, 1.5f, 0.5f, 10.0f};
constexpr CalculatorKey kConversionKeys[] = {
    {kConvKeyDecibel, "dB", 1.5f, 3.5f, 1.5f, 0.5f, 14.0f},
    {kConvKeyFeet, "ft", 1.5f, 2.0f, 1.5f, 0.5f, 14.0f},
    {kConvKeyBpm, "BPM", 1.5f, 0.5f, 1.5f, 0.5f, 14.0f},
};

constexpr PageColours kCalculatorBackdrop{GammaEncode({0.022f, 0.022f, 0.011f, 1.0f}),
                                          GammaEncode({0.001f, 0.001f, 0.001f, 1.0f})};

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] The page
//-----------------------------------------------------------------------------

void DrawCalculatorPage(PluginEditor& e) {
    const float u = e.unit;
    e.PageBackdrop(kCalculatorBackdrop);

    e.SetFont(&e.fonts[kFontBold]);
    e.Label(0, UiRect{3.0f * u, 11.0f * u, 0.0f, 0.5f * u}, "Calculator", 12.0f, kAlignLeft);
    e.SetFont(e.defaultFont);
    e.SectionRule(UiRect{7.0f * u, 10.5f * u, 4.0f * u, 0.0f});

    e.SetFont(&e.fonts[kFontNumeric]);
    auto key = [&e, u](const CalculatorKey& k, int style) {
        return e.Button(k.id, UiRect{k.cx * u, k.cy * u, k.hw * u, k.hh * u}, k.text, k.size, style, kAlignCentre);
    };
    auto groupAt = [u](const float origin[2], float out[2]) {
        out[0] = origin[0] * u;
        out[1] = origin[1] * u;
    };
    float offset[2];

    groupAt(kPadOrigin, offset);
    e.PushGroup(PluginEditor::kGroupPageFirst, offset);
    for (const CalculatorKey& k : kPadKeys) key(k, 0);
    e.calculator.PressPadKey(e.PopGroup());

    groupAt(kOperatorOrigin, offset);
    e.PushGroup(PluginEditor::kGroupPageSecond, offset);
    for (const CalculatorKey& k : kOperatorKeys) key(k, 0);
    e.calculator.PressOperatorKey(e.PopGroup());

    groupAt(kConversionOrigin, offset);
    e.PushGroup(PluginEditor::kGroupPageThird, offset);
    key(kInverseKey, e.calculator.inverse ? 1 : 0);
    for (const CalculatorKey& k : kConversionKeys) key(k, 0);
    e.calculator.PressConversionKey(e.PopGroup());

    // The display: the entry as Format writes it, in the green dot-matrix style.
    e.SetFont(e.defaultFont);
    char text[kCalculatorTextSize];
    e.calculator.Format(text, sizeof text);
    e.SetTextStyle(e.textStyles[kStyleDisplay]);
    e.Label(0, UiRect{18.75f * u, 9.75f * u, 6.75f * u, 0.5f * u}, text, 20.0f, kAlignRight);
    e.SetTextStyle(e.textStyles[kStyleNormal]);
    e.SetFont(e.defaultFont);
}

}  // namespace nevik
