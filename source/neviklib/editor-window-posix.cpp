// editor-window-posix.cpp: the window-system calls of editor-platform.h in Linux programs built
// without a window system (neviklib_offscreen: the tests and tools that draw offscreen).
//
// No child window can be created, so EditorWindow::Open returns false. Routing, the command ring
// and drawing into an offscreen context work as in the plug-in (editor-window-x11.cpp).

#include "neviklib/editor-platform.h"
#include "neviklib/ui-event.h"

namespace nevik {

void* CreateChildWindow(EditorWindow&, void*) { return nullptr; }
void DestroyChildWindow(void*) {}
void ShowChildWindow(void*) {}
void MoveChildWindow(void*, int, int) {}
bool IsChildWindowVisible(void*) { return false; }
void WantChildWindowKeys(void*, bool) {}
void IdleChildWindow(void*) {}

int IsKeyDown(int) { return 0; }

}  // namespace nevik
