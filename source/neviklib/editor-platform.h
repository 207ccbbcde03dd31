// editor-platform.h: the window-system calls behind EditorWindow, one implementation per platform
// (editor-window-win32.cpp; on Linux editor-window-x11.cpp, or editor-window-posix.cpp in programs
// without a window system). Internal to neviklib.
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
// After every frame of a visible window: whether a view wants the keyboard (a text field being
// edited; ui-event.h, "Where a key goes"). X11: while it does, the child window selects key events
// and takes the input focus from the host's own windows; once it no longer does, it stops taking
// keys and hands the focus back to the window it took it from, so keys reach the host as if the
// editor were not there. Windows: takes the focus while wanted (the keyboard hook sees every key
// whatever the focus).
void WantChildWindowKeys(void* window, bool wanted);
// The host's idle call (effEditIdle) on the window's thread. X11: handles the events queued on
// the editor's display connection and, when 33 ms have passed since the last one, sends the tick;
// returns at once, never waiting for an event. Windows: nothing (the window's own timer and the
// host's message loop drive it).
void IdleChildWindow(void* window);

}  // namespace nevik
