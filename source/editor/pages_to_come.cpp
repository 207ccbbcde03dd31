// pages_to_come.cpp: the header and the pages whose files are being written; each draws its
// backdrop only, so that the shell can be built and tested meanwhile. This file goes when they
// arrive.

#include "editor/plugin_editor.h"

namespace nevik {

void PluginEditor::DrawHeader() {}
void PluginEditor::DrawSummaryPage() {}

}  // namespace nevik
