// page_settings.cpp: page 5, the editor settings: display size, font style, start page and the
// mix lock, and the SAVE button that writes them to the settings store.
//
// Index of this file
//   [SECTION] Rows
//   [SECTION] The page
//
// A new display size or font style takes effect at once: the page recomputes the metrics and asks
// the window (command 2 of its ring) to rebuild its OpenGL resources at the editor's size, which
// resizes the view and reloads the fonts in the chosen style. The start page only matters at the
// next opening. The mix lock holds at once for this instance's program loads (the program state
// has it, see ProgramState::keepMixOnLoad). Nothing is saved until SAVE is clicked; settings
// changed and not saved are lost with the editor. The LOD bias has no control: it keeps the value
// read from the store.

#include "editor/editor_pages.h"
#include "editor/plugin_editor.h"

#include <cstdint>

#include "neviklib/editor-window.h"
#include "neviklib/ui-palette.h"

namespace nevik {

namespace {

//-----------------------------------------------------------------------------
// [SECTION] Rows
//-----------------------------------------------------------------------------

struct SettingChoice {
    int id;            // button id in group 8192
    const char* text;
    float value;       // the setting's value; a button is lit when the setting equals it exactly
};

constexpr SettingChoice kSizeChoices[3] = {
    {3, "small", kDisplaySizes[0]}, {4, "normal", kDisplaySizes[1]}, {5, "large", kDisplaySizes[2]}};
constexpr SettingChoice kStyleChoices[2] = {{6, "serif", kFontStyleSerif}, {7, "sans", kFontStyleSans}};
constexpr SettingChoice kStartChoices[3] = {{8, "Summary", kPageSummary}, {9, "Editor", kPageEditor},
                                            {10, "Library", kPageLibrary}};
constexpr SettingChoice kMixLockChoices[2] = {{11, "off", 0.0f}, {12, "on", 1.0f}};

// Rows: caption and the centre y of the row, in units; the buttons sit at these x.
constexpr float kSizeRowY = 7.5f;
constexpr float kStyleRowY = 6.0f;
constexpr float kStartRowY = 4.5f;
constexpr float kMixLockRowY = 3.0f;
// The mix lock's row says what it does after its two buttons, left-aligned from here.
constexpr float kMixLockNoteX = 15.0f;
constexpr float kChoiceX[3] = {10.5f, 13.5f, 16.5f};

// The window's ring holds 63 words; a rebuild takes 3 and is posted only while at most this many
// are in use, so that a burst of clicks never fills the ring for other producers.
constexpr int kMostWordsBeforeRebuild = 60;

constexpr PageColours kSettingsBackdrop{GammaEncode({0.043f, 0.043f, 0.011f, 1.0f}),
                                        GammaEncode({0.002f, 0.002f, 0.002f, 1.0f})};

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] The page
//-----------------------------------------------------------------------------

// Asks the window to rebuild its GL resources at the editor's current size (command 2). Without a
// window, or with the ring too full, only the metrics change; the page does not retry.
void PostEditorRebuild(PluginEditor& e) {
    if (e.window == nullptr || e.window->QueuedCommandWords() > kMostWordsBeforeRebuild) return;
    e.window->PostRebuildGl(static_cast<unsigned>(e.metrics.editorWidth),
                            static_cast<unsigned>(e.metrics.editorHeight));
}

void DrawSettingsPage(PluginEditor& e) {
    const float u = e.unit;
    e.PageBackdrop(kSettingsBackdrop);

    // Caption and SAVE, directly in the page-area group.
    e.SetFont(&e.fonts[kFontBold]);
    e.Label(0, UiRect{3.0f * u, 11.0f * u, 0.0f, 0.5f * u}, "Settings", 12.0f, kAlignLeft);
    const int saveId = e.settingsDirty ? 1 : UiContext::kDisabledId;
    if (e.Button(saveId, UiRect{e.width - 4.5f * u, 11.0f * u, 1.5f * u, 0.5f * u}, "SAVE", 10.0f, 0, kAlignCentre))
        e.SaveSettings();
    e.SetFont(e.defaultFont);
    e.SectionRule(UiRect{13.0f * u, 10.5f * u, 10.0f * u, 0.0f});

    const float origin[2] = {0.0f, 0.0f};
    e.PushGroup(PluginEditor::kGroupPageSecond, origin);
    auto row = [&e, u](const char* caption, float rowY, const SettingChoice* choices, int count, float current) {
        e.Label(0, UiRect{5.5f * u, rowY * u, 2.5f * u, 0.5f * u}, caption, 12.0f, kAlignRight);
        int clicked = 0;
        for (int i = 0; i < count; ++i) {
            const int style = current == choices[i].value ? 1 : 0;
            if (e.Button(choices[i].id, UiRect{kChoiceX[i] * u, rowY * u, 1.5f * u, 0.5f * u}, choices[i].text, 12.0f,
                         style, kAlignCentre))
                clicked = i + 1;
        }
        return clicked == 0 ? nullptr : &choices[clicked - 1];
    };

    if (const SettingChoice* size = row("Display Size", kSizeRowY, kSizeChoices, 3, e.displayScale)) {
        e.displayScale = size->value;
        e.UpdateMetrics();
        PostEditorRebuild(e);
    }
    if (const SettingChoice* style =
            row("Font Style", kStyleRowY, kStyleChoices, 2, static_cast<float>(e.fontStyle))) {
        e.fontStyle = static_cast<std::int32_t>(style->value);
        PostEditorRebuild(e);
    }
    if (const SettingChoice* start = row("Start Page", kStartRowY, kStartChoices, 3, static_cast<float>(e.startPage)))
        e.startPage = static_cast<std::int32_t>(start->value);
    if (const SettingChoice* lock = row("Mix Lock", kMixLockRowY, kMixLockChoices, 2, static_cast<float>(e.keepMix))) {
        e.keepMix = static_cast<std::uint8_t>(lock->value);
        e.PublishKeepMix();
    }
    e.Label(0, UiRect{kMixLockNoteX * u, kMixLockRowY * u, 0.0f, 0.5f * u}, "keep dry and wet when loading programs",
            12.0f, kAlignLeft);
    if (e.PopGroup() != 0) e.settingsDirty = 1;  // even a click that reselects the value set
}

}  // namespace nevik
