// editor-window-x11.cpp: the editor's X11 child window: its display connection, frame buffer
// configuration, input method, events, idle-driven ticks and modifier polling.
//
// Index of this file
//   [SECTION] Process-wide state
//   [SECTION] Error trap
//   [SECTION] Frame buffer configuration
//   [SECTION] Keys
//   [SECTION] Events
//   [SECTION] Child window
//   [SECTION] Idle
//   [SECTION] Modifier polling
//
// How Linux VST 2.4 hosts embed an editor: effEditOpen hands the X11 id of a window of the host's
// (in `ptr`); the plug-in makes its own window inside it and must not block the host's event loop,
// which calls effEditIdle regularly on its GUI thread. So each editor window opens a display
// connection of its own: the events of its window arrive there and nowhere else, and
// IdleChildWindow reads only what is already queued. There is no timer: the tick that draws a
// frame is sent from the idle call, at most once per 33 ms, so a host that never calls effEditIdle
// sees a window that stays blank, never a hang.
//
// Threads: everything here runs on the host's GUI thread ([window-thread]).

#include "neviklib/editor-platform.h"
#include "neviklib/editor-window.h"
#include "neviklib/ui-event.h"
#include "neviklib/x11-window.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <new>
#include <vector>

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] Process-wide state
//-----------------------------------------------------------------------------

namespace {

constexpr std::uint64_t kFrameTickMs = 33;
constexpr std::uint64_t kPasteWaitMs = 1000;  // a Ctrl+V whose text has not come by then pastes nothing
// Key events are selected only while a view wants the keyboard (WantChildWindowKeys).
constexpr long kChildEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                                 EnterWindowMask | LeaveWindowMask | FocusChangeMask | StructureNotifyMask;
constexpr long kKeyEventMask = KeyPressMask | KeyReleaseMask;

// The modifier bits (ShiftMask, ControlMask, Mod1Mask, Mod4Mask) of the last input event seen by
// any editor window, with the event's own modifier key applied; read by IsKeyDown.
std::atomic<unsigned> modifierState{0};

std::uint64_t NowMs() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

//-----------------------------------------------------------------------------
// [SECTION] Error trap
//-----------------------------------------------------------------------------
// Xlib reports protocol errors to one process-wide handler, whose default ends the process. The
// host's window may be gone before effEditClose (its frame destroyed first, ours with it), so
// every entry of this file traps the errors of our connection while it runs and hands any other
// display's errors to the handler it found.

XErrorHandler previousHandler = nullptr;
Display* trappedDisplay = nullptr;
int trappedErrors = 0;

int TrapError(Display* display, XErrorEvent* error) {
    if (display == trappedDisplay) {
        ++trappedErrors;
        return 0;
    }
    return previousHandler ? previousHandler(display, error) : 0;
}

class ErrorTrap {
public:
    explicit ErrorTrap(Display* display) : outerDisplay(trappedDisplay) {
        trappedDisplay = display;
        XErrorHandler found = XSetErrorHandler(TrapError);
        if (found != TrapError) previousHandler = found;
        else nested = true;
    }
    ~ErrorTrap() {
        trappedDisplay = outerDisplay;
        if (!nested) XSetErrorHandler(previousHandler);
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

private:
    Display* outerDisplay;
    bool nested = false;
};

//-----------------------------------------------------------------------------
// [SECTION] Frame buffer configuration
//-----------------------------------------------------------------------------
// The classic format of the editor: double-buffered RGBA with 8 bits per channel, asked with 16,
// 8, 4 and 2 samples in turn and then without multisampling, as the Windows pixel format is.
// Among the matches a visual of the screen's own depth is preferred: a 32-bit visual would make
// the editor see-through where it clears to transparent black under a compositing manager.

GLXFBConfig ChooseConfig(Display* display, int screen) {
    int major = 0, minor = 0;
    if (!glXQueryVersion(display, &major, &minor) || major < 1 || (major == 1 && minor < 3)) return nullptr;
    const int screenDepth = DefaultDepth(display, screen);
    auto choose = [&](int samples) -> GLXFBConfig {
        const int attributes[] = {
            GLX_X_RENDERABLE,   True,
            GLX_DRAWABLE_TYPE,  GLX_WINDOW_BIT,
            GLX_RENDER_TYPE,    GLX_RGBA_BIT,
            GLX_X_VISUAL_TYPE,  GLX_TRUE_COLOR,
            GLX_DOUBLEBUFFER,   True,
            GLX_RED_SIZE,       8,
            GLX_GREEN_SIZE,     8,
            GLX_BLUE_SIZE,      8,
            GLX_ALPHA_SIZE,     8,
            GLX_SAMPLE_BUFFERS, samples > 0 ? 1 : 0,
            GLX_SAMPLES,        samples,
            None,
        };
        int count = 0;
        GLXFBConfig* configs = glXChooseFBConfig(display, screen, attributes, &count);
        if (configs == nullptr) return nullptr;
        GLXFBConfig chosen = nullptr;
        for (int i = 0; i < count && chosen == nullptr; ++i) {
            XVisualInfo* visual = glXGetVisualFromFBConfig(display, configs[i]);
            if (visual != nullptr && visual->depth == screenDepth) chosen = configs[i];
            if (visual != nullptr) XFree(visual);
        }
        if (chosen == nullptr && count > 0) chosen = configs[0];
        XFree(configs);
        return chosen;
    };
    for (int samples = 16; samples >= 2; samples /= 2)
        if (GLXFBConfig config = choose(samples)) return config;
    return choose(0);
}

//-----------------------------------------------------------------------------
// [SECTION] Keys
//-----------------------------------------------------------------------------
// A key press becomes one event with the key's UiKey code when its keysym is in the key table
// (KeyCodeForKeysym), else one event per character of the text the keyboard layout gives for it
// (through the input method when there is one: dead keys and Compose sequences give their
// composed character; otherwise XLookupString's Latin-1). Ctrl+V types character 22, which asks
// for the clipboard's text first: its event is sent when the text has arrived, and keys that come
// meanwhile are handled after it. The window takes keys only while a view wants the keyboard
// (WantChildWindowKeys); keys it has and does not use go to the host's window as
// HostKeyDestination decides for the host's key policy (ui-event.h, "Where a key goes").

unsigned ModifierOfKeysym(KeySym keysym) {
    switch (keysym) {
    case XK_Shift_L: case XK_Shift_R: return ShiftMask;
    case XK_Control_L: case XK_Control_R: return ControlMask;
    case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R: return Mod1Mask;
    case XK_Super_L: case XK_Super_R: return Mod4Mask;
    default: return 0;
    }
}

// The next code point of UTF-8 `text` at `at`, advancing it; malformed bytes give U+FFFD.
unsigned NextCodePoint(const char* text, int length, int& at) {
    const auto lead = static_cast<unsigned char>(text[at++]);
    int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
    if (extra < 0) return 0xFFFD;
    unsigned value = extra == 0 ? lead : lead & (0x3Fu >> extra);
    for (; extra > 0; --extra) {
        if (at >= length || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) return 0xFFFD;
        value = (value << 6) | (static_cast<unsigned char>(text[at++]) & 0x3Fu);
    }
    return value;
}

bool SendKey(X11Window& w, int code, std::uint16_t character) {
    UiEvent event;
    event.type = kEventKey;
    event.code = static_cast<std::uint8_t>(code);
    event.character = character;
    return DispatchEvent(&w, &event, w.root);
}

// Hands a key the editor left to the host's window, as a key event sent to it.
void RepostKey(X11Window& w, const XKeyEvent& key) {
    XEvent copy;
    copy.xkey = key;
    copy.xkey.window = w.parent;
    copy.xkey.subwindow = None;
    XSendEvent(w.display, w.parent, True, key.type == KeyPress ? KeyPressMask : KeyReleaseMask, &copy);
}

void HandleKey(X11Window& w, XKeyEvent& key) {
    const bool pressed = key.type == KeyPress;
    w.lastInputTime = key.time;
    const KeySym plain = XLookupKeysym(&key, 0);
    const unsigned own = ModifierOfKeysym(plain);
    modifierState.store(pressed ? (key.state | own) : (key.state & ~own), std::memory_order_relaxed);
    const HostKeyPolicy policy = w.root->KeyPolicy();
    const bool wanted = w.root->keyboardWanted != 0;
    auto route = [&](bool released, bool used) {
        const KeyDestination to = HostKeyDestination(KeyWindowSystem::kX11, policy, wanted, released, used);
        // A key that came although no view wants keys (sent before the window stopped taking
        // them) goes where the window system would have sent it.
        if (to == KeyDestination::kHostWindow || to == KeyDestination::kHostDirect) RepostKey(w, key);
    };
    if (!pressed || !wanted) {
        route(!pressed, false);
        return;
    }
    char text[64];
    KeySym keysym = NoSymbol;
    int length = 0;
    bool utf8 = false;
    if (w.inputContext != nullptr) {
        Status status = 0;
        length = Xutf8LookupString(w.inputContext, &key, text, sizeof text - 1, &keysym, &status);
        if (status == XBufferOverflow || status == XLookupNone) length = 0;
        if (status == XLookupChars || status == XLookupNone) keysym = NoSymbol;
        utf8 = true;
    } else {
        length = XLookupString(&key, text, sizeof text - 1, &keysym, nullptr);
    }
    if (length < 0) length = 0;

    bool handled = false;
    if (const int code = KeyCodeForKeysym(static_cast<unsigned>(keysym)); code != 0) {
        handled = SendKey(w, code, 0);
    } else {
        for (int at = 0; at < length;) {
            const unsigned character = utf8 ? NextCodePoint(text, length, at) : static_cast<unsigned char>(text[at++]);
            if (character == 22) {  // Ctrl+V: the key waits for the clipboard's text
                RequestClipboardText(w, key.time);
                w.pasteSinceMs = NowMs();
                handled = true;
            } else if (character != 0 && character <= 0xFFFF) {
                handled = SendKey(w, 0, static_cast<std::uint16_t>(character)) || handled;
            }
        }
    }
    route(false, handled);
}

// The clipboard's answer to a Ctrl+V came (or none in time, null): the paste goes to the editor,
// then the keys that came while it waited, in order, up to another Ctrl+V, which waits in turn.
void FinishPaste(X11Window& w, const XSelectionEvent* answer) {
    w.pasteSinceMs = 0;
    ReceiveClipboardText(w, answer);
    SendKey(w, 0, 22);
    std::vector<XKeyEvent> held;
    held.swap(w.keysDuringPaste);
    for (std::size_t i = 0; i < held.size(); ++i) {
        if (w.pasteSinceMs != 0) {
            w.keysDuringPaste.assign(held.begin() + static_cast<std::ptrdiff_t>(i), held.end());
            break;
        }
        HandleKey(w, held[i]);
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Events
//-----------------------------------------------------------------------------
//   X event        | before dispatch                          | event
//   ---------------+------------------------------------------+------------------------------------
//   ButtonPress 1-3|                                          | 1, button 2 (1), 4 (2), 3 (3)
//   ButtonPress 4/5|                                          | 6, +1 / -1 notch
//   ButtonPress 6/7|                                          | 5, -1 / +1 notch
//   ButtonRelease  |                                          | 2, buttons 1-3 as above
//   MotionNotify   |                                          | 3
//   EnterNotify    |                                          | 3 at the entry point
//   LeaveNotify    | not into a child, not a grab's           | 4
//   FocusIn        | the input method's focus                 | none
//   FocusOut       | not to a child or the pointer, no grab   | 7
//   KeyPress/-Rel. | the Keys section (held while a paste     | 8
//                  | waits)                                   |
//   ConfigureNotify| of the host's window at a new size: kept | command 1 (resize) to the ring
//                  | for the next tick                        | before that tick (Idle section)
//   SelectionNotify| the clipboard's answer; then the Ctrl+V   | 8, character 22
//   SelectionReq.  | answered with the copied text (we own     | none
//                  | CLIPBOARD after a copy)                  |
//   Map/UnmapNotify| visibility for the tick                  | none
// The pointer stays with the window from a press to its release (the X server's implicit grab),
// so a release outside the window is still delivered.

void SendMouse(X11Window& w, std::int32_t type, int x, int y, std::uint8_t code) {
    UiEvent event;
    event.type = type;
    event.x = static_cast<float>(x);
    event.y = static_cast<float>(y);
    event.code = code;
    DispatchEvent(&w, &event, w.root);
}

void SendPlain(X11Window& w, std::int32_t type, int wheelNotches = 0) {
    UiEvent event;
    event.type = type;
    if (wheelNotches != 0) event.SetWheelNotches(wheelNotches);
    DispatchEvent(&w, &event, w.root);
}

std::uint8_t UiButtonOf(unsigned button) {
    return button == Button1 ? kButtonLeft : button == Button2 ? kButtonMiddle : kButtonRight;
}

void HandleEvent(X11Window& w, XEvent& event) {
    switch (event.type) {
    case ButtonPress: {
        const XButtonEvent& b = event.xbutton;
        modifierState.store(b.state, std::memory_order_relaxed);
        w.lastInputTime = b.time;
        if (b.button >= Button1 && b.button <= Button3) {
            // No focus taken here: a click on a fader leaves the keyboard with the host; a text
            // field that takes the keyboard in the next frame takes the focus with it.
            SendMouse(w, kEventButtonDown, b.x, b.y, UiButtonOf(b.button));
        } else if (b.button == Button4 || b.button == Button5) {
            SendPlain(w, kEventWheelY, b.button == Button4 ? 1 : -1);
        } else if (b.button == 6 || b.button == 7) {
            SendPlain(w, kEventWheelX, b.button == 7 ? 1 : -1);
        }
        break;
    }
    case ButtonRelease: {
        const XButtonEvent& b = event.xbutton;
        modifierState.store(b.state, std::memory_order_relaxed);
        w.lastInputTime = b.time;
        if (b.button >= Button1 && b.button <= Button3) SendMouse(w, kEventButtonUp, b.x, b.y, UiButtonOf(b.button));
        break;
    }
    case MotionNotify:
        modifierState.store(event.xmotion.state, std::memory_order_relaxed);
        SendMouse(w, kEventMouseMove, event.xmotion.x, event.xmotion.y, 0);
        break;
    case EnterNotify: SendMouse(w, kEventMouseMove, event.xcrossing.x, event.xcrossing.y, 0); break;
    case LeaveNotify:
        if (event.xcrossing.detail != NotifyInferior && event.xcrossing.mode == NotifyNormal) SendPlain(w, kEventMouseLeave);
        break;
    case FocusIn:
        if (event.xfocus.detail == NotifyPointer) break;
        w.focused = true;
        if (w.inputContext) XSetICFocus(w.inputContext);
        break;
    case FocusOut:
        if (event.xfocus.detail == NotifyInferior || event.xfocus.detail == NotifyPointer) break;
        if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab) break;
        w.focused = false;
        if (w.inputContext) XUnsetICFocus(w.inputContext);
        SendPlain(w, kEventFocusLost);
        break;
    case KeyPress:
    case KeyRelease:
        // While a Ctrl+V waits for the clipboard's text, later keys wait behind it.
        if (w.pasteSinceMs != 0) w.keysDuringPaste.push_back(event.xkey);
        else HandleKey(w, event.xkey);
        break;
    case ConfigureNotify: {
        // The host resized its window: at its next tick the window takes the new size and the
        // editor view scales to fit it (PluginEditor::OnResize), then asks for its own size at
        // that scale, which goes to the host (audioMasterSizeWindow) and keeps the editor at the
        // top left, with no band of its own. Only a new size of the host's window counts:
        // hosts open the editor in a window of a placeholder size (Audacity: a 20 x 20 widget),
        // read effEditGetRect and size the window after it, and move it meanwhile; the notices of
        // those moves still carry the placeholder size, which is no request of the host's.
        // Only the last size before a tick counts (see the Idle section): hosts that size their
        // window in steps (suil's GTK 3 socket: 1 x 1, 200 x 200, then the editor's size) must
        // not leave the editor at a step's size.
        const XConfigureEvent& c = event.xconfigure;
        if (c.window != w.parent || c.width <= 0 || c.height <= 0) break;
        if (c.width == w.parentWidth && c.height == w.parentHeight) break;
        w.parentWidth = c.width;
        w.parentHeight = c.height;
        w.parentResized = true;
        break;
    }
    case SelectionNotify:
        if (w.pasteSinceMs != 0) FinishPaste(w, &event.xselection);
        break;
    case SelectionRequest: AnswerClipboardRequest(w, event.xselectionrequest); break;
    case MapNotify:
        if (event.xmap.window == w.window) w.mapped = true;
        break;
    case UnmapNotify:
        if (event.xunmap.window == w.window) w.mapped = false;
        break;
    default: break;
    }
}

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Child window
//-----------------------------------------------------------------------------

void* CreateChildWindow(EditorWindow& root, void* parent) {
    const auto parentId = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(parent));
    if (parentId == 0) return nullptr;
    // No display (a server without X, a host run headless): no editor; audio goes on.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return nullptr;
    auto* w = new (std::nothrow) X11Window;
    if (w == nullptr) {
        XCloseDisplay(display);
        return nullptr;
    }
    w->display = display;
    w->parent = parentId;
    w->root = &root;
    bool made = false;
    {
        ErrorTrap trap(display);
        trappedErrors = 0;
        XWindowAttributes parentAttributes;
        const bool parentExists = XGetWindowAttributes(display, parentId, &parentAttributes) != 0 && trappedErrors == 0;
        if (parentExists) {
            w->parentWidth = parentAttributes.width;
            w->parentHeight = parentAttributes.height;
        }
        const int screen = parentExists ? XScreenNumberOfScreen(parentAttributes.screen) : DefaultScreen(display);
        w->config = parentExists ? ChooseConfig(display, screen) : nullptr;
        XVisualInfo* visual = w->config ? glXGetVisualFromFBConfig(display, w->config) : nullptr;
        if (visual != nullptr) {
            w->colormap = XCreateColormap(display, RootWindow(display, screen), visual->visual, AllocNone);
            XSetWindowAttributes attributes{};
            attributes.colormap = w->colormap;
            attributes.border_pixel = 0;
            attributes.background_pixmap = None;
            attributes.event_mask = kChildEventMask;
            w->window = XCreateWindow(display, parentId, 0, 0, static_cast<unsigned>(root.width),
                                      static_cast<unsigned>(root.height), 0, visual->depth, InputOutput,
                                      visual->visual, CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask,
                                      &attributes);
            XFree(visual);
            // The host's window: its new sizes (other clients may select the same events).
            XSelectInput(display, parentId, StructureNotifyMask);
        }
        if (w->window != 0) {
            // Dead keys and Compose through the input method of the host's locale, when it has one.
            w->inputMethod = XOpenIM(display, nullptr, nullptr, nullptr);
            if (w->inputMethod != nullptr)
                w->inputContext = XCreateIC(w->inputMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                                            XNClientWindow, w->window, XNFocusWindow, w->window, nullptr);
            if (w->inputContext != nullptr) {
                long filtered = 0;
                XGetICValues(w->inputContext, XNFilterEvents, &filtered, nullptr);
                w->inputMethodMask = filtered;
                XSelectInput(display, w->window, kChildEventMask | (filtered & ~kKeyEventMask));
            }
        }
        XSync(display, False);
        made = w->window != 0 && trappedErrors == 0;
    }
    if (!made) {
        DestroyChildWindow(w);
        return nullptr;
    }
    return w;
}

void DestroyChildWindow(void* handle) {
    auto* w = static_cast<X11Window*>(handle);
    if (w == nullptr) return;
    {
        ErrorTrap trap(w->display);
        if (w->inputContext) XDestroyIC(w->inputContext);
        if (w->inputMethod) XCloseIM(w->inputMethod);
        if (w->window) XDestroyWindow(w->display, w->window);
        if (w->colormap) XFreeColormap(w->display, w->colormap);
        XCloseDisplay(w->display);  // flushes, and any error comes while the trap holds
    }
    delete w;
}

void ShowChildWindow(void* handle) {
    auto* w = static_cast<X11Window*>(handle);
    ErrorTrap trap(w->display);
    XMapWindow(w->display, w->window);
    XFlush(w->display);
    w->mapped = true;
}

void MoveChildWindow(void* handle, int width, int height) {
    auto* w = static_cast<X11Window*>(handle);
    if (width <= 0 || height <= 0) return;
    ErrorTrap trap(w->display);
    XMoveResizeWindow(w->display, w->window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(w->display);
}

bool IsChildWindowVisible(void* handle) { return static_cast<X11Window*>(handle)->mapped; }

namespace {

// A text field took the keyboard from a click: the window takes the input focus as of that click
// (lastInputTime), once. The X server ignores the request when the focus moved after the click
// (to another application, say), so focus is never taken from a later choice of the user's. The
// window that had it is kept, to hand it back.
void TakeFocusForField(X11Window& w) {
    if (w.focused || w.focusTaken) return;
    w.focusTaken = true;
    int revert = 0;
    XGetInputFocus(w.display, &w.focusTakenFrom, &revert);
    XSetInputFocus(w.display, w.window, RevertToParent, w.lastInputTime);
}

}  // namespace

// Asked after every frame of a visible window. Key events are selected only while a view wants
// the keyboard: otherwise the X server hands every key to the host's windows (the nearest
// ancestor that selects it, through the input extension too), as if the editor were not there.
void WantChildWindowKeys(void* handle, bool wanted) {
    auto* w = static_cast<X11Window*>(handle);
    const bool settled = wanted ? w->keysSelected && (w->focused || w->focusTaken) : !w->keysSelected && !w->focusTaken;
    if (settled) return;  // nothing to ask of the X server this frame
    ErrorTrap trap(w->display);
    if (wanted != w->keysSelected) {
        w->keysSelected = wanted;
        const long inputMethod = wanted ? w->inputMethodMask | kKeyEventMask : w->inputMethodMask & ~kKeyEventMask;
        XSelectInput(w->display, w->window, kChildEventMask | inputMethod);
    }
    if (wanted) {
        TakeFocusForField(*w);
    } else {
        // The field is done: while the window still has the focus it goes back where it came from
        // (a window the host destroyed meanwhile is an error the trap keeps; the X server then
        // reverts to the parent). A focus that was nowhere goes back to following the pointer.
        if (w->focused)
            XSetInputFocus(w->display, w->focusTakenFrom != None ? w->focusTakenFrom : PointerRoot, RevertToParent,
                           CurrentTime);
        w->focusTaken = false;
        w->focusTakenFrom = None;
    }
    XFlush(w->display);
}

//-----------------------------------------------------------------------------
// [SECTION] Idle
//-----------------------------------------------------------------------------
// 1. Every event already queued on the connection, in order (the input method filters first).
// 2. A Ctrl+V whose clipboard text has not come within a second pastes nothing.
// 3. The tick, when 33 ms have passed since the last one. Last, because a tick may rebuild the
//    window and context, after which `w` is gone. Before it, a new size of the host's window seen
//    since the last tick is posted as a resize when the window is not at that size: compared
//    when no resize of an earlier size waits in the ring (a tick runs every command it finds), so
//    a size the host went through and left is never the one the editor ends at. A frame that
//    copied text to the clipboard makes the window the CLIPBOARD owner right after it.

void IdleChildWindow(void* handle) {
    auto* w = static_cast<X11Window*>(handle);
    if (w == nullptr || w->inIdle) return;  // a host's idle from inside our own call to it
    w->inIdle = true;
    {
        ErrorTrap trap(w->display);
        while (XPending(w->display) > 0) {
            XEvent event;
            XNextEvent(w->display, &event);
            if (XFilterEvent(&event, None)) continue;
            HandleEvent(*w, event);
        }
        if (w->pasteSinceMs != 0 && NowMs() - w->pasteSinceMs >= kPasteWaitMs) FinishPaste(*w, nullptr);
    }
    const std::uint64_t now = NowMs();
    w->inIdle = false;
    if (w->lastTickMs != 0 && now - w->lastTickMs < kFrameTickMs) return;
    w->lastTickMs = now;
    EditorWindow* root = w->root;
    if (w->parentResized) {
        w->parentResized = false;
        if (w->parentWidth != static_cast<int>(root->width) || w->parentHeight != static_cast<int>(root->height))
            root->PostResize(static_cast<unsigned>(w->parentWidth), static_cast<unsigned>(w->parentHeight));
    }
    Display* display = w->display;
    ErrorTrap trap(display);
    UiEvent tick;
    tick.type = kEventTick;
    DispatchEvent(w, &tick, root);
    // `w` may have been rebuilt by the tick; the root's window is the current one.
    if (auto* current = static_cast<X11Window*>(root->window)) {
        ClaimClipboardIfWritten(*current, current->lastInputTime);
        XFlush(current->display);
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Modifier polling
//-----------------------------------------------------------------------------

int IsKeyDown(int code) {
    unsigned mask = 0;
    switch (code) {
    case kKeyShift: mask = ShiftMask; break;
    case kKeyControl: mask = ControlMask; break;
    case kKeyAlt: mask = Mod1Mask; break;
    case kKeyWindows: mask = Mod4Mask; break;
    default: return 0;
    }
    // As the Windows state word: the high bit of the state byte set and the low byte 1 when down.
    return (modifierState.load(std::memory_order_relaxed) & mask) != 0 ? 0x8001 : 0;
}

}  // namespace nevik
