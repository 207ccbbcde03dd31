// pages_to_come.cpp: the header, the pages and the edit tabs whose files are being written; each
// draws at most its backdrop, so that the shell can be built and tested meanwhile. Each function
// goes from here when its own file arrives, and the file with the last of them.

#include "editor/plugin_editor.h"

#include "neviklib/ui-palette.h"

namespace nevik {

namespace {
constexpr UiColor Linear(float r, float g, float b) { return GammaEncode(UiColor{r, g, b, 1.0f}); }
}  // namespace

void PluginEditor::DrawHeader() {}
void PluginEditor::DrawSummaryPage() {}
void PluginEditor::DrawCalculatorPage() {}
void PluginEditor::DrawInfoPage() {}
void PluginEditor::DrawSettingsPage() {}

void PluginEditor::DrawAlgorithmTab() { PageBackdrop({Linear(0.011f, 0.053f, 0.033f), Linear(0.002f, 0.002f, 0.002f)}); }
void PluginEditor::DrawMatrixTab() { PageBackdrop({Linear(0.01f, 0.033f, 0.082f), Linear(0.002f, 0.002f, 0.002f)}); }
void PluginEditor::DrawFilterTab() { PageBackdrop({Linear(0.022f, 0.01f, 0.091f), Linear(0.002f, 0.002f, 0.002f)}); }
void PluginEditor::DrawVectorTab() { PageBackdrop({Linear(0.03f, 0.01f, 0.005f), Linear(0.001f, 0.001f, 0.001f)}); }
void PluginEditor::DrawImpulsePreview() {}

}  // namespace nevik
