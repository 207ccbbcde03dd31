// x11-window.h: what the X11 window layer (editor-window-x11.cpp), the GLX context
// (gl-context-glx.cpp) and the X11 services (platform-services-x11.cpp) share. Internal to
// neviklib; Linux programs with NEVIK_WINDOW_SYSTEM X11 only.

#pragma once

#include <X11/Xlib.h>
#include <GL/glx.h>

#include <cstdint>
#include <vector>

namespace nevik {

class EditorWindow;

// One editor child window with the display connection it owns. Made by CreateChildWindow, which
// hands it to EditorWindow as its `window`; gone with DestroyChildWindow. [window-thread]
struct X11Window {
    Display* display = nullptr;          // the editor's own connection; no other code reads it
    ::Window window = 0;                 // the child window, inside `parent`
    ::Window parent = 0;                 // the host's window given to effEditOpen
    int parentWidth = 0;                 // its size as last seen: only a change of it is a resize
    int parentHeight = 0;
    bool parentResized = false;          // it changed since the last tick, which posts the resize
    Colormap colormap = 0;               // for the visual of `config`
    GLXFBConfig config = nullptr;        // frame buffer configuration the visual was made for
    XIM inputMethod = nullptr;           // null: keys are read with XLookupString (Latin-1)
    XIC inputContext = nullptr;          // the input method's context on `window`
    EditorWindow* root = nullptr;        // the events' receiver
    std::uint64_t lastTickMs = 0;        // steady clock of the last tick; 0 = none yet
    bool mapped = false;                 // MapNotify seen (or shown), no UnmapNotify since
    bool focused = false;                // has the keyboard focus (FocusIn without FocusOut)
    bool keysSelected = false;           // selects key events: while a view wants the keyboard
    long inputMethodMask = 0;            // events the input method filters (XNFilterEvents)
    bool focusTaken = false;             // asked for the focus for the text field that wants keys
    ::Window focusTakenFrom = 0;         // the focus before that (a window, PointerRoot or None)
    bool inIdle = false;                 // IdleChildWindow is running (a host's re-entrant idle returns)
    std::uint64_t pasteSinceMs = 0;      // a Ctrl+V waits for the CLIPBOARD text since then; 0 = none
    std::vector<XKeyEvent> keysDuringPaste;  // keys that came while it waits: handled after it
    Time lastInputTime = CurrentTime;    // server time of the last key or button event
    Time clipboardSince = CurrentTime;   // when it last claimed CLIPBOARD (answers TIMESTAMP)
};

// [window-thread] Asks the CLIPBOARD owner for its text as UTF-8 into a property of `window`;
// the answer arrives as a SelectionNotify event that IdleChildWindow hands to the function below.
void RequestClipboardText(X11Window& window, Time time);
// [window-thread] The SelectionNotify of that request (null: no answer in time): keeps the text
// (none when the owner had none) as what ReadClipboardText hands out next.
void ReceiveClipboardText(X11Window& window, const XSelectionEvent* event);
// [window-thread] After a frame of `window`: when text was written to the clipboard since the last
// claim, the window becomes the CLIPBOARD owner as of `time` (the input that asked for the copy).
void ClaimClipboardIfWritten(X11Window& window, Time time);
// [window-thread] A SelectionRequest to `window`: the copied text as the target asks (TARGETS,
// TIMESTAMP, UTF8_STRING, STRING) in the requestor's property, then the SelectionNotify; other
// targets and selections are refused (property None).
void AnswerClipboardRequest(X11Window& window, const XSelectionRequestEvent& request);

}  // namespace nevik
