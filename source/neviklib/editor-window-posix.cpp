// editor-window-posix.cpp: the window-system calls of editor-platform.h on Linux.
//
// The Linux build has no window system layer yet. No child window can be created, so
// EditorWindow::Open returns false and effEditOpen answers 0: the host shows no editor and the
// plug-in keeps working without one. (effFlagsHasEditor stays set so that the plug-in announces
// the same flags everywhere; a host that asks for the editor gets the honest "not opened".)
// Routing, the command ring and drawing into an offscreen context work as on Windows.

#include "neviklib/editor-platform.h"
#include "neviklib/ui-event.h"

namespace nevik {

void* CreateChildWindow(EditorWindow&, void*) { return nullptr; }
void DestroyChildWindow(void*) {}
void ShowChildWindow(void*) {}
void MoveChildWindow(void*, int, int) {}
bool IsChildWindowVisible(void*) { return false; }
void FocusChildWindow(void*) {}

int IsKeyDown(int) { return 0; }

}  // namespace nevik
