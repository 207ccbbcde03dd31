// editor_pages.h: the parts of the editor's frame outside PluginEditor: the header, the page area
// with its pages and edit tabs, and the drawing they share. Each draws into the editor it is
// given (its UI context, fonts, metrics, the frame's working copy and request copies) and keeps
// its own state in the editor's page members (plugin_editor.h).
//
// Index
//   [SECTION] The frame's steps (editor_frame.cpp)
//   [SECTION] Header and page area (editor_header.cpp, plugin_editor.cpp)
//   [SECTION] Pages (page_*.cpp)
//   [SECTION] Edit tabs and their drawing (tab_*.cpp, decay_plot.cpp, impulse_preview.cpp)
//
// Coordinates follow the UI library: view pixels, y up from the bottom; rectangles are centre
// and half sizes, in the coordinates of the open group.
//
// Thread safety: [window-thread], inside PluginEditor::Draw, without programLock (but for the
// copy and the write-back of the frame's steps, which take it).

#pragma once

#include <cstdint>

#include "editor/plugin_editor.h"

namespace nevik {

struct DiagramSwitches;
class VfsFile;

//-----------------------------------------------------------------------------
// [SECTION] The frame's steps (editor_frame.cpp)
//-----------------------------------------------------------------------------

// Step 1: the copy phase. False when there is nothing to edit (no lock, no bank, generation 0).
bool ReadProgramState(PluginEditor& e, std::uint64_t& generation);
// Steps 3 and 4: the write-back when nobody else wrote since the copy, then the snapshot.
void WriteProgramState(PluginEditor& e, std::uint64_t generation, HostParamEdits& edits);
// Step 5, without programLock.
void TellHostAboutEdits(PluginEditor& e, const HostParamEdits& edits);

//-----------------------------------------------------------------------------
// [SECTION] Header and page area (editor_header.cpp, plugin_editor.cpp)
//-----------------------------------------------------------------------------

void DrawHeader(PluginEditor& editor);
void DrawPageArea(PluginEditor& e);      // the page, the Editor page's controls, undo/redo, icons
void DrawEditorPage(PluginEditor& e);    // the tab by pageState.editorTab
void DrawPreviewControls(PluginEditor& e);
void DrawEditorTabButtons(PluginEditor& e);
void DrawUndoRedo(PluginEditor& e);
void DrawPageIcons(PluginEditor& e);

//-----------------------------------------------------------------------------
// [SECTION] Pages (page_*.cpp)
//-----------------------------------------------------------------------------

void DrawSummaryPage(PluginEditor& e);
void DrawCalculatorPage(PluginEditor& e);
void DrawSettingsPage(PluginEditor& e);
void PostEditorRebuild(PluginEditor& e);  // command 2 at the editor's size, when the ring has room

void DrawInfoPage(PluginEditor& e);
// The rows of information sub-page `selection` (kInfoHost, kInfoSystem) as the page draws them,
// top to bottom; returns how many (0 for kInfoPlugin).
int InfoRows(const PluginEditor& e, std::int32_t selection, InfoRow rows[kInfoRowsMax]);

// The library page and its actions, with the file dialog it asks the library worker for.
void DrawLibraryPage(PluginEditor& e);
void DrawLibraryBrowser(PluginEditor& e, LibraryListView& view);
void DrawLibraryBottomLine(PluginEditor& e);
void SaveToLibrary(PluginEditor& e);
void RescanUserLibrary(PluginEditor& e);
void RevealUserFolder(PluginEditor& e);
void WriteProgramTo(PluginEditor& e, const char* virtualPath, const char* encodedName, bool defaultFolder);
void LoadIntoWorkingRecord(PluginEditor& e, VfsFile* file, const char* shownName);
void RequestFileDialog(PluginEditor& e, LibraryDialogKind kind);
void CollectFileDialog(PluginEditor& e);            // every frame: a finished dialog's file is used
void CloseFileDialogOfThisEditor(PluginEditor& e);  // teardown: waits for the worker to let the request go

//-----------------------------------------------------------------------------
// [SECTION] Edit tabs and their drawing (tab_*.cpp, decay_plot.cpp, impulse_preview.cpp)
//-----------------------------------------------------------------------------

void DrawAlgorithmTab(PluginEditor& e);   // 1 (and every value that is no other tab)
void DrawMatrixTab(PluginEditor& e);      // 2
void DrawFilterTab(PluginEditor& e);      // 3
void DrawModulationTab(PluginEditor& e);  // 4
void DrawVectorTab(PluginEditor& e);      // 5 input/output
void DrawImpulsePreview(PluginEditor& e); // under the tabs, in the preview group

// The block diagram of the signal flow for the given switches (tab_logic.h has its layout).
void DrawStructureDiagram(PluginEditor& e, UiRect r, const DiagramSwitches& switches);
// One row of angle editing with its base at (baseX, baseY), centre line baseY + 0.5u: the value
// box (id + 0x10000) over the row of `control` and the two 15-degree step buttons (id + 0x20000
// down, id + 0x30000 up). Returns the new angle in degrees.
float AngleControl(PluginEditor& e, int id, ControlId control, float baseX, float baseY, float value);
// The 4 x 4 feedback matrix `a` as a grid of squares (white positive, red negative; the magnitude
// is the opacity), and the 16 x 16 multitap matrix formed from the feedback matrix `a`, the cross
// matrix `b` and the tap mixing `d`, in the engine's layouts.
void MatrixView4(PluginEditor& e, UiRect r, const float* a);
void MatrixView16(PluginEditor& e, UiRect r, const float* a, const float* b, const float* d);
// The colour disc behind the input/output pad, with its ticks and the seven direction labels.
void DrawVectorDisc(PluginEditor& e, UiPoint centre, float radius);
// The transfer curve of an envelope dynamics law in `r`: input level -90 to 0 dB across, the
// decay factor (decay mode, with `support`) or the output level (output mode, with `gain`) up,
// logarithmic; outlined, clipped to the rectangle.
void DrawDynamicsCurve(PluginEditor& e, UiRect r, float ratio, float thresholdDb, float support, bool outputMode,
                       float gain);
// The decay surface in `r`, projected with F = projectionScale pixels per unit; `r` is also the
// XY pad `id` that turns and tilts it (plotView).
void DrawDecayPlot(PluginEditor& e, int id, UiRect r, float projectionScale);
// The saturator's transfer curve in `r`; nothing when drive is 0.
void DrawSaturationCurve(PluginEditor& e, UiRect r, float drive, float overunity);

}  // namespace nevik
