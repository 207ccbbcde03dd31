// editor-platform.h: the window-system calls behind EditorWindow, one implementation per platform
// (editor-window-win32.cpp, editor-window-posix.cpp). Internal to neviklib.
//
// Thread safety: [window-thread] for all of them.

#pragma once

namespace nevik {

class EditorWindow;

// Creates the child window of `root` (not yet visible) at (0, 0) with the root's size inside
// `parent`, registering the window class, the keyboard hook and choosing the pixel format when it
// is the process's first child window; stores the per-window link and starts the 33 ms timer.
// Null when no window could be made.
void* CreateChildWindow(EditorWindow& root, void* parent);
// Stops the timer, destroys the window and its link; the last window of the process also takes
// the keyboard hook and the window class with it.
void DestroyChildWindow(void* window);
void ShowChildWindow(void* window);
// Moves the window to (0, 0) with the new size and repaints it.
void MoveChildWindow(void* window, int width, int height);
bool IsChildWindowVisible(void* window);
void FocusChildWindow(void* window);

}  // namespace nevik
