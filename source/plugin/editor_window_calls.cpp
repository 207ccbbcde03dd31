// editor_window_calls.cpp: CONNECTION POINT for the editor window (EditorWindow, neviklib).
//
// Each function forwards to the EditorWindow operation named beside it once the editor window is
// connected. Until then no EditorWindow object can exist: FdnPlugin leaves `editorWindow` null, the
// dispatcher never calls these, and the bodies below only keep the module linkable.

#include "plugin/editor_window_calls.h"

namespace nevik {

bool EditorWindowGetRect(EditorWindow&, ERect**) { return false; }  // -> EditorWindow::GetRect(out)
bool EditorWindowOpen(EditorWindow&, void*) { return false; }       // -> EditorWindow::Open(parent)
void EditorWindowClose(EditorWindow&) {}                            // -> EditorWindow::Close()
void DeleteEditorWindow(EditorWindow*) {}                           // -> delete window

}  // namespace nevik
