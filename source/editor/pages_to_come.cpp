// pages_to_come.cpp: the pages and the edit tabs whose files are being written; each
// draws at most its backdrop, so that the shell can be built and tested meanwhile. Each function
// goes from here when its own file arrives, and the file with the last of them.

#include "editor/plugin_editor.h"

#include "neviklib/ui-palette.h"

namespace nevik {

namespace {
constexpr UiColor Linear(float r, float g, float b) { return GammaEncode(UiColor{r, g, b, 1.0f}); }
}  // namespace

void PluginEditor::DrawModulationTab() { PageBackdrop({Linear(0.063f, 0.011f, 0.022f), Linear(0.002f, 0.002f, 0.002f)}); }

}  // namespace nevik
