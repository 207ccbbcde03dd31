// editor_window_calls.h: the calls the host adapter makes on its editor window.
//
// The window class (EditorWindow, neviklib) is not part of the host adapter; it is reached only
// through these functions. Their definitions live in editor_window_calls.cpp, which is where the
// editor window gets connected. Until then `editorWindow` stays null and the dispatcher answers
// the editor opcodes with 0 without reaching them.

#pragma once

#include "plugin/vst_abi.h"

namespace nevik {

class EditorWindow;

bool EditorWindowGetRect(EditorWindow& window, ERect** out);  // effEditGetRect
bool EditorWindowOpen(EditorWindow& window, void* parent);    // effEditOpen, parent = host window
void EditorWindowClose(EditorWindow& window);                 // effEditClose
void DeleteEditorWindow(EditorWindow* window);                // the window's deleting destructor

}  // namespace nevik
