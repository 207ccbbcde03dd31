// editor_window_calls.h: the calls the host adapter makes on its editor window.
//
// The window class (EditorWindow, neviklib) is not part of the host adapter; it is reached only
// through these functions (editor_window_calls.cpp), so that the dispatcher and the instance
// never see the UI library's declarations.

#pragma once

#include "plugin/vst_abi.h"

namespace nevik {

class EditorRefresh;
class EditorWindow;
class EffectPlugin;
class UiView;

// [main-thread] The instance's editor window (closed) with `editor` as its only view, the window
// sized to it (truncated to whole pixels). Takes `editor`: deleted when no window can be made. Null for a
// null editor or when memory ran out.
EditorWindow* CreateEditorWindowFor(EffectPlugin& plugin, UiView* editor);
bool EditorWindowGetRect(EditorWindow& window, ERect** out);  // effEditGetRect
bool EditorWindowOpen(EditorWindow& window, void* parent);    // effEditOpen, parent = host window
void EditorWindowClose(EditorWindow& window);                 // effEditClose
void EditorWindowIdle(EditorWindow& window);                  // effEditIdle
void DeleteEditorWindow(EditorWindow* window);                // the window's deleting destructor; null ignored
// The program bank's refresh seam for a window made by CreateEditorWindowFor: posts command 3 to its
// command ring. Null for a null window.
EditorRefresh* EditorWindowRefresh(EditorWindow* window);

}  // namespace nevik
