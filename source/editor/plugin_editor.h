// plugin_editor.h: PluginEditor, the root view of the plug-in's user interface.
//
// Index of this file
//   [SECTION] Binding to the plug-in instance
//   [SECTION] Settings, metrics, fonts and text styles
//   [SECTION] The pages' state
//   [SECTION] PluginEditor
//
// One frame is an optimistic transaction on the plug-in's program state:
//
//   1. under programLock: read editGeneration (g0), copy the current record into workingRecord,
//      copy the request bytes the header toggles; release
//   2. without the lock: the header and the visible page edit the copy through the widgets
//   3. under programLock: editGeneration += 1; only when it is now g0 + 1 (nobody else wrote the
//      program state meanwhile) is the copy written back, with the update requests; otherwise
//      the frame's edits are dropped and the next frame starts from the new state
//   4. once an edit has settled (a frame without change, the mouse up) an undo snapshot is taken
//   5. after the lock is released: the host parameters the write-back changed are told to the
//      host (host_params.h): a change with a mouse button held is part of a drag gesture, which
//      opens with a begin edit and closes with an end edit in the first frame with the buttons up;
//      other changes (a click, a key, undo) are one automate each
//
// so the audio thread never waits for more than one record copy and compare, and a drag over
// many frames makes one snapshot. PluginEditor holds what the frame and the pages share (the
// working copy and request copies, fonts, metrics, settings, histories) and each page's own state
// (SummaryPage, EditTabsPage, LibraryPage, the Calculator, InfoPage); the header, the page area
// and the pages draw from the editor they are given (editor_pages.h), in files of their own:
//
//   plugin_editor.cpp        construction, settings, resources, page area, undo/redo
//   editor_frame.cpp         the frame's transaction (the steps above)
//   editor_pages.h           the header's, the page area's and the pages' drawing functions
//   control_box.h            a value box over a row of the control table
//   editor_header.cpp        the header strip: title, name, time base, half life, dry/wet, F, B
//   page_summary.cpp         page 0: name and description
//   page_library.cpp         page 2: factory and user programs, save, import and export
//   page_calculator.cpp      page 3: the calculator's keys and display
//   page_info.cpp            page 4: plug-in, host and system
//   page_settings.cpp        page 5: display size, font style, start page
//   tab_algorithm.cpp        editor tab 1: structure switches, the diagram, delay lengths and taps
//   tab_matrix.cpp           editor tab 2: matrix angles and vectors, the matrix grids
//   tab_filter.cpp           editor tab 3: linear and nonlinear filters, with the plots
//   tab_modulation.cpp       editor tab 4: LFOs, envelope and its dynamics curves
//   tab_vectors.cpp          editor tab 5: input and output vectors on the colour disc
//   tab_logic.cpp            the arithmetic and the diagram's layout of tabs 1, 2 and 5
//   modulation_edit.cpp      the conversions of tab 4
//   impulse_preview.cpp      the impulse response preview under the edit tabs
//   decay_plot.cpp           the filter tab's decay surface and saturation curve
//
// Coordinates follow the UI library: view pixels, y up from the bottom; rectangles are centre
// and half sizes; layout in units u = 20 x display scale.
//
// Thread safety: [window-thread] for everything but the destructor's tear-down of the shared
// library state, which runs on the thread that closes the last instance (the host's main thread).

#pragma once

#include <cstdint>

#include "base/spin_semaphore.h"
#include "editor/calculator.h"
#include "program/host_params.h"
#include "editor/impulse_preview.h"
#include "editor/library_view.h"
#include "editor/program_history.h"
#include "engine/fdn_engine.h"
#include "library/program_sink.h"
#include "neviklib/gl-texture.h"
#include "neviklib/settings-store.h"
#include "neviklib/ui-fontmap.h"
#include "neviklib/ui-im-main.h"
#include "program/program_bank.h"
#include "program/program_controls.h"
#include "program/program_record.h"
#include "program/program_state.h"
#include "program/update_requests.h"

namespace nevik {

class EditorWindow;
struct DiagramSwitches;
class VfsFile;

//-----------------------------------------------------------------------------
// [SECTION] Binding to the plug-in instance
//-----------------------------------------------------------------------------
// What the editor reaches of its plug-in instance besides the program state. The instance core
// fills it at construction (Instance::EditorBindingFor; the UI layer never sees a host adapter);
// every pointer must outlive the editor. Tests bind an editor to a stand-in instance the same way.

struct EditorBinding {
    ProgramState* programs = nullptr;            // the program state: programLock, editGeneration,
                                                 //   current program, bank, requests; null: nothing to edit
    SpinSemaphore* instanceLock = nullptr;       // guards the engine's state: the impulse preview's
                                                 //   capture takes it with a bounded wait
    ProgramSink* sink = nullptr;                 // audioMasterUpdateDisplay (UpdateHostDisplay)
    HostParamSink* params = nullptr;             // edits of host parameters told to the host; null: none
    SettingsStore* settings = nullptr;           // the instance's editor settings
    const FdnEngine* engine = nullptr;           // published load window and flags (no lock); the
                                                 //   impulse preview's capture (instanceLock)
    const char* hostProduct = nullptr;           // what the host said of itself (64-byte fields)
    const char* hostVendor = nullptr;
    const std::int32_t* hostVendorVersion = nullptr;
    const std::int32_t* hostVstVersion = nullptr;
    const float* sampleRate = nullptr;           // Hz
    const float* tempo = nullptr;                // BPM; 0 while the host has not said
    const std::int32_t* liveInstances = nullptr; // instances of the process (the destructor reads it)
};

//-----------------------------------------------------------------------------
// [SECTION] Settings, metrics, fonts and text styles
//-----------------------------------------------------------------------------

// The settings: key, default text, accepted range (values outside are clamped; text that is no
// number reads as 0 and is then clamped). The mix lock is a switch: on only for the text "1".
struct EditorSettingInfo {
    const char* key;
    const char* defaultText;
    float minimum, maximum;
};
inline constexpr EditorSettingInfo kDisplayScaleSetting{kSettingDisplayScale, "1", 0.2f, 5.0f};
inline constexpr EditorSettingInfo kFontStyleSetting{kSettingFontStyle, "2", 1.0f, 2.0f};
inline constexpr EditorSettingInfo kFontLodBiasSetting{kSettingFontLodBias, "-0.25", -1.0f, 1.0f};
inline constexpr EditorSettingInfo kStartPageSetting{kSettingStartPage, "0", 0.0f, 2.0f};
inline constexpr EditorSettingInfo kKeepMixSetting{kSettingKeepMix, "0", 0.0f, 1.0f};
// The mix lock as `store` holds it: on for "1"; off for "0", for no such key (a store saved
// before there was a lock) and for any other text.
bool ReadKeepMixSetting(const SettingsStore& store);

// The display sizes the settings page offers ("small", "normal", "large").
inline constexpr float kDisplaySizes[3] = {0.8f, 1.0f, 1.2f};
// The display scale of an editor whose settings hold none, from the screen's resolution: the
// offered size nearest to dots per inch / 96 (below 0.9 "small", from 1.1 "large"), "normal" when
// the resolution is unknown (0). A stored scale always wins over this.
float DefaultDisplayScale(float dotsPerInch);

enum EditorFontStyle : std::int32_t { kFontStyleSerif = 1, kFontStyleSans = 2 };

// The seven font maps, in this order.
enum EditorFont : int {
    kFontRegular = 0,     // the text faces of the chosen style
    kFontBold = 1,
    kFontItalic = 2,
    kFontBoldItalic = 3,
    kFontNumeric = 4,     // "micr": numbers and calculator keys
    kFontDisplay = 5,     // "lcddot": the green dot-matrix display
    kFontSymbols = 6,     // page icons
    kEditorFonts = 7,
};

// The five text styles, in this order.
enum EditorTextStyle : int {
    kStyleNormal = 0,     // regular face, light grey on nothing, black shadow
    kStyleNumeric = 1,    // "micr", the same colours
    kStyleDisplay = 2,    // "lcddot", green on a faint green box
    kStyleEngraved = 3,   // "micr", half-transparent black with a white shadow (on metal)
    kStyleAccent = 4,     // "micr", orange
    kEditorTextStyles = 5,
};

// Resource names of the atlases: the text faces by style, then the three fixed faces.
inline constexpr const char* kSerifFaces[4] = {"orggaran.png", "orggarab.png", "orggarai.png", "orggarbi.png"};
inline constexpr const char* kSansFaces[4] = {"hum521n.png", "hum521b.png", "hum521i.png", "hum521bi.png"};
inline constexpr const char* kFixedFaces[3] = {"micr.png", "lcddot.png", "symbols.png"};
inline constexpr const char kLogoResource[] = "nevik_orange_32.png";
inline constexpr const char kMetalResource[] = "metal.png";
inline constexpr float kSansAdvanceScale = 1.075f;  // regular and italic sans faces

// Layout metrics in pixels, from u = 20 x display scale.
struct EditorMetrics {
    float unit;          // u
    float editorWidth;   // 32u: view and window
    float editorHeight;  // 16u
    float headerHeight;  // 4u: the header strip at the bottom; pages are the 12u above it
    float headerNameX;   // u: the header's program-name group
    float headerTimeX;   // 19u: its time-base group
    float headerMixX;    // 25.5u: its dry/wet group
};
EditorMetrics MetricsForScale(float displayScale);
// The display scale at which the editor fills as much of a window of width x height pixels as its
// shape allows (32u x 16u), within the setting's range 0.2 to 5.
float FitDisplayScale(float width, float height);

// The editor's request copies, written back at the end of a frame.
struct EditorUpdateFlags {
    std::uint8_t parametersDirty;
    std::uint8_t resetPending;
    std::uint8_t lengthsDirty;
    std::uint8_t modulationDirty;
};

// A page colour pair as drawn (linear levels gamma-encoded like the palette).
struct PageColours {
    UiColor bottom, top;
};

// What one frame's write-back changed that the host shows: the host parameters, with their new
// values 0..1, and the program's name. Told to the host after programLock is released
// (TellHostAboutEdits): a host may answer with calls that take the lock.
struct HostParamEdits {
    std::uint32_t changed;                   // bit i: parameter i
    float normalized[kHostParamCount];
    std::uint8_t renamed;                    // the program's name changed: audioMasterUpdateDisplay
};
static_assert(kHostParamCount <= 32, "HostParamEdits keeps one bit per parameter");

// The information page's sub-pages (InfoPage::selection).
enum InfoSubPage : std::int32_t { kInfoPlugin = 1, kInfoHost = 2, kInfoSystem = 3 };

// One row of the information page's "Host" and "System" sub-pages: a caption and its value.
struct InfoRow {
    const char* caption;
    float y;           // units in the page area; the two labels are centred 0.5u above it
    char value[128];
};
inline constexpr int kInfoRowsMax = 7;

//-----------------------------------------------------------------------------
// [SECTION] The pages' state
//-----------------------------------------------------------------------------

// The pages' own state; everything else they draw from is the editor's (the frame's working copy,
// the request copies, fonts, metrics, settings).

// Page 0, Summary (page_summary.cpp).
struct SummaryPage {
    int edit = 0;                     // caret of the page's two fields
};

// Page 1, the Editor page: its tabs and the impulse preview under them (tab_*.cpp,
// impulse_preview.cpp, decay_plot.cpp).
struct EditTabsPage {
    std::int32_t plotSpan = 4;        // the impulse preview's span, 0..7
    std::int32_t plotCurve = 0;       // its curve, 0..4
    float plotView[2] = {-0.25f, -0.1f};  // the decay plot's turn and tilt
    // The preview's capture also feeds the filter tab's decay plot and the matrix tab.
    ImpulsePreview impulsePreview;    // its buffers are allocated with the editor
    float previewStripPoints[ImpulsePreview::kBins * 8] = {};    // the strip's quads, reused
    float previewStripColours[ImpulsePreview::kBins * 16] = {};
};

// Page 2, Library (page_library.cpp): the browsing state of the factory and the user tree, and
// the page's own state (its bottom line, an overwrite question, the import or export dialog it
// asked the library worker for).
struct LibraryPage : LibraryPageState {
    LibraryListView factoryView{&factoryLibrary};
    LibraryListView userView{&userLibrary};
    std::int32_t dialogOpen = 0;      // a file dialog this editor asked the library for is open
};

// Page 3, the calculator (page_calculator.cpp), keeps its state in a Calculator (calculator.h).

// Page 4, Information (page_info.cpp).
struct InfoPage {
    std::int32_t selection = 1;       // 1 Plugin, 2 Host, 3 System
};

//-----------------------------------------------------------------------------
// [SECTION] PluginEditor
//-----------------------------------------------------------------------------

// What the first editor of the process sets up for all (the library worker, the trees it fills,
// the shared file system), taken down: the last instance's editor calls it, and so does a program
// that ends with editors of instances that never were the last (tests, tools), before its static
// objects go. Nothing when the worker does not run. [window-thread]
void TearDownSharedLibrary();

class PluginEditor : public UiContext {
public:
    // Group ids of the page area and of the shell's own buttons (pages use 4096 and up inside).
    static constexpr int kGroupHeaderName = 16;
    static constexpr int kGroupHeaderTime = 48;
    static constexpr int kGroupHeaderMix = 64;
    static constexpr int kGroupPage = 256;
    static constexpr int kGroupPreview = 512;
    static constexpr int kGroupTabs = 768;
    static constexpr int kGroupUndo = 1024;
    static constexpr int kGroupIcons = 1280;
    static constexpr int kGroupPageFirst = 4096;
    static constexpr int kGroupPageSecond = 8192;
    static constexpr int kGroupPageThird = 12288;

    // Settings loaded (clamped), metrics computed, the view sized to the editor, the four
    // histories seeded from the bank, the start page chosen. No GL resources yet.
    explicit PluginEditor(const EditorBinding& binding);
    // The last instance of the process also stops the library worker and drops the shared trees
    // and file system (the first editor's OnGlCreate set them up).
    ~PluginEditor() override;

    // View operations.
    void OnGlCreate(int openWindows) override;   // textures, fonts, text styles; library start
    void OnGlDestroy(int openWindows) override;  // frees them
    // The window was given another size (the host resized its window): the editor scales to fit
    // it, anchored at the top left, and asks the window for its own size at that scale, which the
    // window passes on to the host. The size it already has (command 2 of the settings page) only
    // sizes the view.
    void OnResize(float newWidth, float newHeight) override;
    void Draw() override;                        // one frame (the transaction above)
    void OnCommand(int command) override;        // 3: every history reseeded from the bank

    void LoadSettings();
    void SaveSettings();
    void UpdateMetrics();
    void PublishKeepMix();  // keepMix into the program state (the load paths read it there)

    // Shared drawing of the pages.
    // One line across `r` at its vertical centre, from cx - hw to cx + hw, grey 0.625 fading
    // from opaque at the left to transparent at the right.
    void SectionRule(UiRect r);
    // The bevelled double outline around the header and its panels.
    void InsetFrame(UiRect r);
    // Layer -1: the page area's backdrop {W/2, 6u, W/2, 6u} in the page's colours; layer 0;
    // pageColour = 0.85 bottom + 0.15 top.
    void PageBackdrop(const PageColours& colours);

    // The history of the current program.
    ProgramHistory& CurrentHistory() { return histories[currentProgram & 3]; }

    const EditorBinding binding;
    EditorPageState pageState = kInitialPageState;
    ProgramRecord workingRecord{};    // the copy the frame edits
    EditorUpdateFlags updateFlags{};  // cleared at the start of each frame
    std::uint8_t freezeToggle = 0;    // copies of the freeze and bypass requests ("F", "B")
    std::uint8_t bypassToggle = 0;
    std::int32_t engineProgram = 0;   // copy of the programIndex request
    std::int32_t currentProgram = 0;  // the plug-in's current slot 0..3
    EditorMetrics metrics{};
    UiFontmap fonts[kEditorFonts];
    UiFontmap* defaultFont = nullptr; // the regular face
    UiTextStyle textStyles[kEditorTextStyles] = {};
    GlTexture logoTexture;
    GlTexture metalTexture;
    // The pages' own state (the types above; the pages draw from editor_pages.h).
    SummaryPage summary;
    EditTabsPage edit;
    LibraryPage library;
    Calculator calculator{};          // the calculator page: all zero, the cleared calculator
    InfoPage info;
    std::uint8_t historyJump = 0;     // undo or redo pressed this frame
    std::uint8_t snapshotPending = 0; // an edit was written back and waits to settle
    std::uint32_t paramGestures = 0;  // host parameters inside a begin/end edit gesture (bit i)
    ProgramHistory histories[kProgramSlots];
    UiColor pageColour{};             // the visible page's backdrop, for the impulse preview
    std::uint8_t settingsDirty = 0;
    float displayScale = 1.0f;        // the settings
    std::int32_t fontStyle = kFontStyleSans;
    float fontLodBias = -0.25f;
    std::int32_t startPage = 0;
    std::uint8_t keepMix = 0;         // the mix lock; what it is now, the program state has too
    float unit = 20.0f;               // u, the layout unit in pixels
    // The window this editor is the child of, set by whoever attaches it (the settings page posts
    // its rebuild there, the information page asks it for the OpenGL strings); null while
    // detached: tests draw the editor without one.
    EditorWindow* window = nullptr;
    // Test seam: called once per frame after the widgets and before the write-back, without
    // programLock; null in the plug-in. Tests play a host that writes the program state there,
    // racing the frame's edits.
    void (*beforeWriteBack)(void* context) = nullptr;
    void* beforeWriteBackContext = nullptr;

private:
    void SeedHistories();                  // programLock held by the caller, or construction
    void LoadResources();
    void FreeResources();
};

}  // namespace nevik
