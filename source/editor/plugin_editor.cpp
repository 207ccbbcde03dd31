// plugin_editor.cpp: PluginEditor's construction, settings, resources, the page area, undo and
// redo (see plugin_editor.h; the frame's transaction is editor_frame.cpp).
//
// Index of this file
//   [SECTION] Settings and metrics
//   [SECTION] Construction and destruction
//   [SECTION] Resources
//   [SECTION] Page area, tabs, icons, undo and redo
//   [SECTION] Shared drawing

#include "editor/editor_pages.h"
#include "editor/plugin_editor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "library/library_worker.h"
#include "library/preset_library.h"
#include "neviklib/editor-window.h"
#include "neviklib/gl-api.h"
#include "neviklib/platform-services.h"
#include "neviklib/ui-palette.h"
#include "neviklib/ui-text.h"
#include "vfs/resource_node.h"
#include "vfs/shared_vfs.h"

namespace nevik {

namespace {

// Builds an opaque grey by default: all three channels take `level`, and only `alpha` can differ.
constexpr UiColor Grey(float level, float alpha = 1.0f) { return UiColor{level, level, level, alpha}; }

// The text-to-number conversions of the settings: the leading number only, 0 without one. A text
// that reads as no number at all (nan) counts as 0 too.
float ReadReal(const char* text) {
    // Parses only the leading number, so "1.5x" reads as 1.5 and "" or "abc" reads as 0. A text
    // such as "nan" parses to NaN and is turned into 0 here, because Clamped would let NaN through
    // unchanged. "inf" stays infinite and is clamped to the setting's maximum by the caller.
    const double value = std::strtod(text, nullptr);
    return std::isnan(value) ? 0.0f : static_cast<float>(value);
}
// Base 10 and the leading digits only: "2abc" reads as 2 and "" reads as 0. An out-of-range text
// saturates at the long limits, which the callers then clamp.
long ReadInteger(const char* text) { return std::strtol(text, nullptr, 10); }

template <class T>
T Clamped(T value, T minimum, T maximum) {
    // The maximum is tested first. A NaN fails both comparisons and is returned as it is, so
    // callers filter NaN before clamping.
    return value > maximum ? maximum : (value < minimum ? minimum : value);
}

// The span names of the impulse preview's span selector, and the letters of its curve selector.
constexpr const char* kPlotSpanNames[8] = {"0.01 s", "0.03 s", "0.1 s", "0.3 s", "1 s", "3 s", "10 s", "30 s"};
// Indexed with plotCurve % 5, while the span names are indexed with plotSpan & 7, so a stored
// value outside its range still picks an existing name.
constexpr const char* kPlotCurveNames[5] = {"U", "C", "R", "S", "L"};

// A page icon: its glyph as entity text (the fonts are loaded with entities on), its size, its
// vertical centre and the page it opens.
struct PageIcon {
    const char* text;
    float size;
    float centreY;  // in units
    std::int32_t page;
};
// The order fixes the button ids: icon i is button i + 1, and DrawPageIcons maps a chosen id back
// with chosen - 1.
constexpr PageIcon kPageIcons[5] = {
    {"&#xfdd6;", 16.0f, 10.5f, kPageEditor},      {"&#xfdd5;", 16.0f, 8.5f, kPageLibrary},
    {"&#xfdd0;", 24.0f, 6.5f, kPageCalculator},   {"&#xfdd1;", 16.0f, 4.5f, kPageInformation},
    {"&#xfdd4;", 24.0f, 2.5f, kPageSettings},
};

// An edit tab's button label and its vertical centre. Button i gets id i + 1, and that id is
// stored directly as pageState.editorTab.
struct TabButton {
    const char* text;
    float centreY;  // in units
};
constexpr TabButton kTabButtons[5] = {{"ALGO", 6.5f}, {"MATR", 5.5f}, {"FILT", 4.5f}, {"MOD", 3.5f}, {"I/O", 2.5f}};

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Settings and metrics
//-----------------------------------------------------------------------------

EditorMetrics MetricsForScale(float displayScale) {
    // Every metric is a multiple of u = 20 x scale. At scale 1.2, u = 24, so the editor is 768 x
    // 384 pixels with a 96-pixel header.
    const float u = 20.0f * displayScale;
    return EditorMetrics{u, 32.0f * u, 16.0f * u, 4.0f * u, u, 19.0f * u, 25.5f * u};
}

float DefaultDisplayScale(float dotsPerInch) {
    // The negated test also rejects NaN, zero and negative values, and isfinite rejects infinity.
    // All of these give the "normal" size.
    if (!(dotsPerInch > 0.0f) || !std::isfinite(dotsPerInch)) return kDisplaySizes[1];
    // 96 dots per inch is the scale 1 of the desktops; the boundaries lie halfway between sizes.
    const float scale = dotsPerInch / 96.0f;
    // The boundaries are 0.9 and 1.1. At 86 dpi, 86 / 96 ≈ 0.896 gives 0.8. At 120 dpi, 1.25 gives
    // 1.2.
    if (scale < (kDisplaySizes[0] + kDisplaySizes[1]) / 2) return kDisplaySizes[0];
    if (scale < (kDisplaySizes[1] + kDisplaySizes[2]) / 2) return kDisplaySizes[1];
    return kDisplaySizes[2];
}

bool ReadKeepMixSetting(const SettingsStore& store) {
    const char* text = store.Get(kKeepMixSetting.key);
    // Only the exact text "1" turns the lock on. A missing key (null), "0", " 1" or "true" all
    // read as off.
    return text != nullptr && std::strcmp(text, "1") == 0;
}

void PluginEditor::PublishKeepMix() {
    // Relaxed store: only the value itself is published, with no ordering against other
    // program-state writes.
    if (binding.programs) binding.programs->keepMixOnLoad.store(keepMix, std::memory_order_relaxed);
}

void PluginEditor::LoadSettings() {
    SettingsStore* store = binding.settings;
    // The store is loaded before any setting is read. Without a store, every setting reads its
    // default text.
    if (store) store->Load(kEditorSettingsName);
    auto text = [store](const EditorSettingInfo& setting) {
        return store ? store->GetOr(setting.key, setting.defaultText) : setting.defaultText;
    };
    // The display scale follows the screen until one is saved.
    const char* storedScale = store ? store->Get(kDisplayScaleSetting.key) : nullptr;
    // A stored scale is parsed and clamped to 0.2..5, so "abc" becomes 0 and then 0.2. Only the
    // absence of the key falls back to the screen's resolution.
    displayScale = storedScale != nullptr ? Clamped(ReadReal(storedScale), kDisplayScaleSetting.minimum,
                                                    kDisplayScaleSetting.maximum)
                                          : DefaultDisplayScale(ScreenDotsPerInch());
    // Clamped to the two styles: "7" gives 2 (sans), and "0" or "x" gives 1 (serif).
    fontStyle = static_cast<std::int32_t>(Clamped(ReadInteger(text(kFontStyleSetting)), 1L, 2L));
    fontLodBias = Clamped(ReadReal(text(kFontLodBiasSetting)), kFontLodBiasSetting.minimum,
                          kFontLodBiasSetting.maximum);
    // Start pages 0..2 only. The constructor maps them to the summary, editor and library pages.
    startPage = static_cast<std::int32_t>(Clamped(ReadInteger(text(kStartPageSetting)), 0L, 2L));
    // Needs a store to be on. It is published at once so that the load paths see it before the
    // first frame runs.
    keepMix = store && ReadKeepMixSetting(*store) ? 1 : 0;
    PublishKeepMix();
    // What is held in memory now matches the store, so nothing waits to be saved.
    settingsDirty = 0;
}

void PluginEditor::SaveSettings() {
    if (SettingsStore* store = binding.settings) {
        char text[64];
        // "%f" writes six decimals, e.g. 1.2 becomes "1.200000", which ReadReal reads back.
        std::snprintf(text, sizeof text, "%f", static_cast<double>(displayScale));
        store->Set(kDisplayScaleSetting.key, text);
        std::snprintf(text, sizeof text, "%d", fontStyle);
        store->Set(kFontStyleSetting.key, text);
        std::snprintf(text, sizeof text, "%f", static_cast<double>(fontLodBias));
        store->Set(kFontLodBiasSetting.key, text);
        std::snprintf(text, sizeof text, "%d", startPage);
        store->Set(kStartPageSetting.key, text);
        // Written as "1" or "0", the only texts ReadKeepMixSetting treats as on and off.
        store->Set(kKeepMixSetting.key, keepMix ? "1" : "0");
        store->Save(kEditorSettingsName);
    }
    // Cleared even without a store, so a missing store does not leave the flag set.
    settingsDirty = 0;
}

void PluginEditor::UpdateMetrics() {
    // unit mirrors metrics.unit because the pages read `unit` directly.
    metrics = MetricsForScale(displayScale);
    unit = metrics.unit;
}

//-----------------------------------------------------------------------------
// [SECTION] Construction and destruction
//-----------------------------------------------------------------------------

PluginEditor::PluginEditor(const EditorBinding& editorBinding) : binding(editorBinding) {
    // Order matters: metrics depend on the loaded displayScale, and SetSize depends on the
    // metrics.
    LoadSettings();
    UpdateMetrics();
    SetSize(metrics.editorWidth, metrics.editorHeight);
    if (binding.programs) {
        // Held while the current program is read and every history is seeded, so the bank cannot
        // change halfway. The wait is unbounded.
        SpinGuard guard(binding.programs->programLock, kUnboundedAttempts);
        // Masked to 0..3, matching CurrentHistory's mask: for example, 5 becomes slot 1.
        currentProgram = binding.programs->currentProgram & 3;
        SeedHistories();
    }
    // Setting 1 opens the editor page, setting 2 the library, and any other value the summary.
    pageState.page = startPage == 1 ? kPageEditor : (startPage == 2 ? kPageLibrary : kPageSummary);
}

// Each slot's history starts with the slot's record and the page state of the moment. The
// current slot is seeded from the current record rather than its bank slot, which may be stale
// (the bank slot is brought up to date only when another program is selected): undoing to the
// first entry must give the program as it was when the history began.
void PluginEditor::SeedHistories() {
    // Without a bank the histories are left as they are.
    const ProgramBank* bank = binding.programs ? binding.programs->bank : nullptr;
    if (bank == nullptr) return;
    // Compared unmasked against each slot. A current index outside 0..3 matches no slot, and then
    // every history seeds from the bank slot.
    const std::int32_t current = binding.programs->currentProgram;
    for (std::int32_t slot = 0; slot < kProgramSlots; ++slot)
        histories[slot].Seed(slot == current ? bank->currentRecord : bank->Slot(slot), pageState);
}

PluginEditor::~PluginEditor() {
    // Runs before anything is freed, so the worker no longer refers to this editor.
    CloseFileDialogOfThisEditor(*this);  // the worker must be done with our request before it goes
    // The destructor runs while the instance registry still counts this instance: 1 means the
    // last one, which takes down what the first editor's OnGlCreate set up for the process.
    if (binding.liveInstances && *binding.liveInstances == 1) TearDownSharedLibrary();
    // Histories are freed before resources. Neither depends on the other here.
    for (ProgramHistory& history : histories) history.Free();
    FreeResources();
}

void TearDownSharedLibrary() {
    // A second call, or a call in a process where no editor started the worker, does nothing.
    if (!libraryWorker.IsRunning()) return;
    // The worker is stopped before the trees are cleared, so no scan writes a tree while it is
    // emptied. Each tree is cleared under its write lock, and the file system goes last.
    libraryWorker.Stop();
    factoryLibrary.LockWrite();
    factoryLibrary.Clear();
    factoryLibrary.Unlock();
    userLibrary.LockWrite();
    userLibrary.Clear();
    userLibrary.Unlock();
    TearDownSharedVfs();
}

//-----------------------------------------------------------------------------
// [SECTION] Resources
//-----------------------------------------------------------------------------

void PluginEditor::OnGlCreate(int) {
    // Textures and fonts are loaded per window creation. OnGlDestroy frees them, so a recreated
    // window loads them again.
    LoadResources();
    // The first editor of the process starts the library worker and builds the file system its
    // scans read; later editors rely on both.
    if (libraryWorker.Start() != 0) {
        LibraryWorker::SetFileDialogHooks(PlatformFileDialogHooks());
        SetUpSharedVfs();
        libraryWorker.PostScan(kFactoryLibraryRoot, &factoryLibrary);
        libraryWorker.PostScan(kUserLibraryRoot, &userLibrary);
    }
}

void PluginEditor::LoadResources() {
    // If the node is null, open yields an empty Ref. A file that cannot be opened leaves its
    // texture or font unloaded without an error.
    const Ref<ResourceNode> resources = MakeRef<ResourceNode>();
    auto open = [&resources](const char* name) {
        return resources ? resources->OpenFile(name, 0) : Ref<VfsFile>();
    };
    if (Ref<VfsFile> file = open(kLogoResource)) logoTexture.LoadPng(file.get());
    if (Ref<VfsFile> file = open(kMetalResource)) metalTexture.LoadPng(file.get());

    // Any style other than serif gets the sans faces.
    const char* const* faces = fontStyle == kFontStyleSerif ? kSerifFaces : kSansFaces;
    // The order matches EditorFont: four text faces, then the numeric, display and symbol faces.
    const char* names[kEditorFonts] = {faces[0], faces[1], faces[2], faces[3],
                                       kFixedFaces[0], kFixedFaces[1], kFixedFaces[2]};
    for (int i = 0; i < kEditorFonts; ++i) {
        Ref<VfsFile> file = open(names[i]);
        // A font that fails to load is skipped and gets no encoding or entity setup.
        if (file && fonts[i].Load(file.get(), fontLodBias)) {
            fonts[i].SetEncoding(kEncodingByte);
            // With entities on, "&#...;" sequences in strings, including the entities the text
            // fields store, are drawn as single glyphs.
            fonts[i].SetEntities(true);
        }
    }
    // Only the regular and italic sans faces are widened, by 1.075.
    if (fontStyle != kFontStyleSerif) {
        fonts[kFontRegular].SetAdvanceScale(kSansAdvanceScale);
        fonts[kFontItalic].SetAdvanceScale(kSansAdvanceScale);
    }

    // Points into `fonts`. FreeResources nulls it before the maps are unloaded.
    defaultFont = &fonts[kFontRegular];
    SetFont(defaultFont);
    const UiColor grey = GammaEncode(Grey(0.75f));
    const UiColor none{0.0f, 0.0f, 0.0f, 0.0f};
    const UiColor black{0.0f, 0.0f, 0.0f, 1.0f};
    // The fields run font, box colour, text colour, shadow colour, then scale, as the
    // EditorTextStyle comments describe: grey 0.75 (gamma-encoded) on no box, with a black shadow.
    textStyles[kStyleNormal] = UiTextStyle{defaultFont, none, grey, black, displayScale};
    textStyles[kStyleNumeric] = UiTextStyle{&fonts[kFontNumeric], none, grey, black, displayScale};
    // Green text on the same green at alpha 0.1 as its box, with no shadow.
    textStyles[kStyleDisplay] = UiTextStyle{&fonts[kFontDisplay], UiColor{0.4f, 1.0f, 0.14f, 0.1f},
                                            UiColor{0.4f, 1.0f, 0.14f, 1.0f}, none, displayScale};
    textStyles[kStyleEngraved] = UiTextStyle{&fonts[kFontNumeric], none, UiColor{0.0f, 0.0f, 0.0f, 0.5f},
                                             UiColor{1.0f, 1.0f, 1.0f, 1.0f}, displayScale};
    textStyles[kStyleAccent] = UiTextStyle{&fonts[kFontNumeric], none, UiColor{1.0f, 0.63f, 0.34f, 1.0f}, black,
                                           displayScale};
    SetTextStyle(textStyles[kStyleNormal]);
}

void PluginEditor::OnGlDestroy(int) {
    // The dialog is closed before the fonts and textures it could draw with are freed.
    CloseFileDialogOfThisEditor(*this);  // an import or export dialog does not outlive the window
    FreeResources();
}

void PluginEditor::FreeResources() {
    // The current font and every style's font pointer are cleared first, so nothing points at an
    // unloaded map.
    SetFont(nullptr);
    for (UiTextStyle& style : textStyles) style.font = nullptr;
    defaultFont = nullptr;
    logoTexture.Delete();
    metalTexture.Delete();
    for (UiFontmap& face : fonts) face.Unload();
}

float FitDisplayScale(float width, float height) {
    // At scale 1 the editor is 640 x 320. For a 1280 x 400 window, min(2, 1.25) gives 1.25.
    const EditorMetrics one = MetricsForScale(1.0f);
    const float scale = std::fmin(width / one.editorWidth, height / one.editorHeight);
    // The negated test sends zero, negative and NaN sizes to the minimum scale of 0.2.
    if (!(scale > 0.0f)) return kDisplayScaleSetting.minimum;
    return Clamped(scale, kDisplayScaleSetting.minimum, kDisplayScaleSetting.maximum);
}

void PluginEditor::OnResize(float newWidth, float newHeight) {
    // Sizes are compared in whole pixels, so a fractional difference alone does not rescale.
    const auto pixels = [](float size) { return static_cast<unsigned>(size); };
    // A size equal to the editor's own, such as the window's reply to PostResize, skips rescaling
    // and only sizes the view.
    if (pixels(newWidth) != pixels(metrics.editorWidth) || pixels(newHeight) != pixels(metrics.editorHeight)) {
        displayScale = FitDisplayScale(newWidth, newHeight);
        UpdateMetrics();
        // Text follows the new scale, both in the styles and in the context's own textScale.
        for (UiTextStyle& style : textStyles) style.textScale = displayScale;
        textScale = displayScale;
        // The window follows the editor's own size at the new scale (and tells the host); its
        // resize comes back here at the size the editor has.
        if (window != nullptr && (pixels(newWidth) != pixels(metrics.editorWidth) ||
                                  pixels(newHeight) != pixels(metrics.editorHeight)))
            window->PostResize(pixels(metrics.editorWidth), pixels(metrics.editorHeight));
    }
    // Runs on every resize, scaled or not.
    SetSize(metrics.editorWidth, metrics.editorHeight);
}

void PluginEditor::OnCommand(int command) {
    // Only the refresh command acts. It reseeds every history under the lock, as SeedHistories
    // requires.
    if (command != kCommandRefresh || binding.programs == nullptr) return;
    SpinGuard guard(binding.programs->programLock, kUnboundedAttempts);
    SeedHistories();
}

//-----------------------------------------------------------------------------
// [SECTION] Page area, tabs, icons, undo and redo
//-----------------------------------------------------------------------------

void DrawPageArea(PluginEditor& e) {
    // The header sits at the bottom and y grows upwards, so the page area is shifted up by the
    // header's height.
    const float pageOffset[2] = {0.0f, e.metrics.headerHeight};
    e.PushGroup(PluginEditor::kGroupPage, pageOffset);
    switch (e.pageState.page) {
        case kPageSummary: DrawSummaryPage(e); break;
        case kPageEditor: DrawEditorPage(e); break;
        case kPageLibrary: DrawLibraryPage(e); break;
        case kPageCalculator: DrawCalculatorPage(e); break;
        case kPageInformation: DrawInfoPage(e); break;
        case kPageSettings: DrawSettingsPage(e); break;
        // An unknown page value draws the summary page.
        default: DrawSummaryPage(e); break;
    }
    e.PopGroup();
    // Drawn after the page group is popped, so their buttons belong to their own groups and not to
    // the page's.
    if (e.pageState.page == kPageEditor) {
        DrawPreviewControls(e);
        DrawEditorTabButtons(e);
    }
    // Undo/redo and the page icons appear on every page.
    DrawUndoRedo(e);
    DrawPageIcons(e);
}

void DrawEditorPage(PluginEditor& e) {
    switch (e.pageState.editorTab) {
        case kTabMatrix: DrawMatrixTab(e); break;
        case kTabFilter: DrawFilterTab(e); break;
        case kTabModulation: DrawModulationTab(e); break;
        case kTabInputOutput: DrawVectorTab(e); break;
        // Covers the algorithm tab as well as any tab value not listed.
        default: DrawAlgorithmTab(e); break;
    }
}

void DrawPreviewControls(PluginEditor& e) {
    const float u = e.unit;
    const float offset[2] = {0.0f, e.metrics.headerHeight};
    e.PushGroup(PluginEditor::kGroupPreview, offset);
    DrawImpulsePreview(e);
    // The step the button returns is added and wrapped. From span 0, a step of -1 gives (0 - 1 +
    // 8) % 8 = 7, the last span.
    const int span = e.StepButton(7, UiRect{e.width - 2.0f * u, u, u, 0.5f * u}, kPlotSpanNames[e.edit.plotSpan & 7],
                                  12.0f, 0, kAlignCentre);
    e.edit.plotSpan = (e.edit.plotSpan + span + 8) % 8;
    const int curve = e.StepButton(8, UiRect{2.0f * u, u, 0.5f * u, 0.5f * u}, kPlotCurveNames[e.edit.plotCurve % 5],
                                   12.0f, 0, kAlignCentre);
    // Wraps the same way: from curve 4, a step of +1 gives (4 + 1 + 5) % 5 = 0.
    e.edit.plotCurve = (e.edit.plotCurve + curve + 5) % 5;
    const UiColor swatch = PreviewLegendColour(e.edit.plotCurve % 5);
    e.Rect(0, UiRect{u, u, 0.25f * u, 0.25f * u}, swatch, swatch);
    e.PopGroup();
}

void DrawEditorTabButtons(PluginEditor& e) {
    const float u = e.unit;
    const float offset[2] = {0.0f, e.metrics.headerHeight};
    e.PushGroup(PluginEditor::kGroupTabs, offset);
    e.SetFont(&e.fonts[kFontBold]);
    for (int i = 0; i < 5; ++i) {
        // Ids start at 1 because PopGroup returning 0 means no button was chosen.
        const int id = i + 1;
        const int style = e.pageState.editorTab == id ? 1 : 0;
        e.Button(id, UiRect{1.5f * u, kTabButtons[i].centreY * u, u, 0.5f * u}, kTabButtons[i].text, 8.0f, style,
                 kAlignCentre);
    }
    e.SetFont(e.defaultFont);
    // The chosen id becomes the tab directly.
    if (const int chosen = e.PopGroup()) e.pageState.editorTab = chosen;
}

void DrawUndoRedo(PluginEditor& e) {
    const float u = e.unit;
    const float offset[2] = {0.0f, e.metrics.headerHeight};
    // Taken once per frame, so both buttons act on the same program's history.
    ProgramHistory& history = e.CurrentHistory();
    e.PushGroup(PluginEditor::kGroupUndo, offset);
    e.SetFont(&e.fonts[kFontBold]);
    // Disabled while a file dialog is open or there is nothing to undo. A disabled button cannot
    // fire.
    const int undoId = (e.library.dialogOpen || !history.CanUndo()) ? UiContext::kDisabledId : 1;
    // Undo runs only on a press, and historyJump is set only when Undo reports success. The frame
    // reads the flag for that frame.
    if (e.Button(undoId, UiRect{1.5f * u, 11.0f * u, u, 0.5f * u}, "UNDO", 8.0f, 0, kAlignCentre) && history.Undo())
        e.historyJump = 1;
    const int redoId = (e.library.dialogOpen || !history.CanRedo()) ? UiContext::kDisabledId : 2;
    if (e.Button(redoId, UiRect{1.5f * u, 10.0f * u, u, 0.5f * u}, "REDO", 8.0f, 0, kAlignCentre) && history.Redo())
        e.historyJump = 1;
    e.SetFont(e.defaultFont);
    e.PopGroup();
}

void DrawPageIcons(PluginEditor& e) {
    const float u = e.unit;
    const float offset[2] = {0.0f, e.metrics.headerHeight};
    e.PushGroup(PluginEditor::kGroupIcons, offset);
    e.SetFont(&e.fonts[kFontSymbols]);
    for (int i = 0; i < 5; ++i) {
        const PageIcon& icon = kPageIcons[i];
        const int style = e.pageState.page == icon.page ? 1 : 0;
        e.Button(i + 1, UiRect{e.width - 1.5f * u, icon.centreY * u, 0.5f * u, 0.5f * u}, icon.text, icon.size, style,
                 kAlignCentre);
    }
    e.SetFont(e.defaultFont);
    // A chosen id of 1..5 indexes kPageIcons at chosen - 1.
    if (const int chosen = e.PopGroup()) {
        const std::int32_t page = kPageIcons[chosen - 1].page;
        // Clicking the icon of the open page returns to the summary. Clicking any other icon opens
        // that page.
        e.pageState.page = e.pageState.page == page ? kPageSummary : page;  // the open page's icon closes it
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Shared drawing
//-----------------------------------------------------------------------------

void PluginEditor::SectionRule(UiRect r) {
    // The draw list takes view coordinates, so the active group's offset is added by hand. Without
    // a group the offset is 0.
    const float ox = m_pActiveGroup ? m_pActiveGroup->offsetX : 0.0f;
    const float oy = m_pActiveGroup ? m_pActiveGroup->offsetY : 0.0f;
    const float lineY = r.cy + oy;
    drawList.GradientLine(UiPoint{r.cx - r.hw + ox, lineY}, UiPoint{r.cx + r.hw + ox, lineY},
                          UiColor{0.625f, 0.625f, 0.625f, 1.0f}, UiColor{0.625f, 0.625f, 0.625f, 0.0f});
}

void PluginEditor::InsetFrame(UiRect r) {
    const float cx = r.cx + (m_pActiveGroup ? m_pActiveGroup->offsetX : 0.0f);
    const float cy = r.cy + (m_pActiveGroup ? m_pActiveGroup->offsetY : 0.0f);
    const float a = r.hw, b = r.hh;
    const UiColor black{0.0f, 0.0f, 0.0f, 1.0f};
    // A black border two pixels wide, 0.5 and 1.5 pixels outside the rectangle on each side.
    for (const float ly : {cy + b + 0.5f, cy + b + 1.5f, cy - b - 1.5f, cy - b - 0.5f})
        drawList.Line(UiPoint{cx - a - 1.5f, ly}, UiPoint{cx + a + 1.5f, ly}, black);
    for (const float lx : {cx - a - 1.5f, cx - a - 0.5f, cx + a + 0.5f, cx + a + 1.5f})
        drawList.Line(UiPoint{lx, cy + b + 1.5f}, UiPoint{lx, cy - b - 1.5f}, black);
    const UiColor light{1.0f, 1.0f, 1.0f, 0.2f};
    // Light edges at alpha 0.2 run along the top and left, just outside the rectangle.
    drawList.Line(UiPoint{cx + a + 0.5f, cy + b + 0.5f}, UiPoint{cx - a - 0.5f, cy + b + 0.5f}, light);
    drawList.Line(UiPoint{cx - a - 0.5f, cy + b + 0.5f}, UiPoint{cx - a - 0.5f, cy - b - 0.5f}, light);
    const UiColor faint{1.0f, 1.0f, 1.0f, 0.1f};
    // Fainter inner edges at alpha 0.1 run along the bottom and right. They stop 3.5 pixels short
    // of the bottom-left and top-right corners.
    drawList.Line(UiPoint{cx - a + 3.5f, cy - b + 0.5f}, UiPoint{cx + a - 0.5f, cy - b + 0.5f}, faint);
    drawList.Line(UiPoint{cx + a - 0.5f, cy - b + 0.5f}, UiPoint{cx + a - 0.5f, cy + b - 3.5f}, faint);
}

void PluginEditor::PageBackdrop(const PageColours& colours) {
    const float u = unit;
    // Layer -1 draws behind the page's widgets. The layer is then set back to 0 so later drawing
    // goes on the normal layer.
    SetLayer(-1);
    // Centre (W/2, 6u) with half sizes (W/2, 6u) spans x 0..W and y 0..12u in the page group,
    // which is the whole page area above the header.
    Rect(0, UiRect{width * 0.5f, 6.0f * u, width * 0.5f, 6.0f * u}, colours.bottom, colours.top);
    SetLayer(0);
    const UiColor& b = colours.bottom;
    const UiColor& t = colours.top;
    // Each channel is mixed mostly from the bottom colour. For bottom r = 0.2 and top r = 0.6, r =
    // 0.17 + 0.09 = 0.26.
    pageColour = UiColor{0.85f * b.r + 0.15f * t.r, 0.85f * b.g + 0.15f * t.g, 0.85f * b.b + 0.15f * t.b,
                         0.85f * b.a + 0.15f * t.a};
}

}  // namespace nevik
