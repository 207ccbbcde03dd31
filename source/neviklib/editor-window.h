// editor-window.h: EditorWindow, the root of the editor's view tree: it owns the child window that
// the host's editor frame parents, its OpenGL context, the timer that draws frames and the command
// ring through which other threads and pages ask for a resize, a GL rebuild or a refresh.
//
// Index of this file
//   [SECTION] Owner
//   [SECTION] Command ring
//   [SECTION] EditorWindow
//   [SECTION] Process-wide state
//
// Lifecycle: Closed (no window, no context, openCount 0) -> Open -> Open (window visible, context
// alive, 33 ms timer running) -> Close -> Closed. A tick that finds the context unusable (empty
// renderer string) rebuilds window and context while staying Open. The window object and its
// tree live as long as the plug-in instance; the destructor deletes the whole tree.
//
// Platforms: on Windows the child window, its class, timer and keyboard hook are real Win32
// (editor-window-win32.cpp). On Linux the child window is an Xlib window inside the host's X11
// window, on a display connection of the editor's own, with a GLX context; its events and ticks
// come from the host's effEditIdle calls (editor-window-x11.cpp). Without a display, and in the
// programs built without a window system (the tests), no child window can be made, so Open
// returns false; the tree, the dispatcher, the command ring and frame drawing into an offscreen
// GlContext work the same (editor-window-posix.cpp).
//
// Threads: [window-thread] = the host's thread that called Open (all window, context, timer and
// view operations). PostCommand and PostRefresh are [any-thread].

#pragma once

#include "base/spin_semaphore.h"
#include "neviklib/ui-event.h"
#include "neviklib/ui-view.h"

#include <atomic>
#include <cstdint>

namespace nevik {

class GlContext;

//-----------------------------------------------------------------------------
// [SECTION] Owner
//-----------------------------------------------------------------------------
// The window knows the plug-in instance that owns it only through this interface, which the host
// adapter implements: the UI library never sees the plug-in or the host.

class EditorWindowOwner {
public:
    // [window-thread] The window has resized its own child window; the owner may ask the host to
    // resize the frame around it.
    virtual void RequestEditorSize(std::int32_t width, std::int32_t height) = 0;
    // [window-thread] Where keys the editor leaves go (asked for every key, so an owner that learns
    // its host late answers for the host it knows by then).
    virtual HostKeyPolicy KeyPolicy() const = 0;

protected:
    EditorWindowOwner() = default;
    ~EditorWindowOwner() = default;  // not deleted through the interface
    EditorWindowOwner(const EditorWindowOwner&) = default;
    EditorWindowOwner& operator=(const EditorWindowOwner&) = default;
};

//-----------------------------------------------------------------------------
// [SECTION] Command ring
//-----------------------------------------------------------------------------
// Words are written at writeIndex and read at readIndex, both advancing modulo 64; the ring is
// empty when they are equal and one slot always stays empty, so at most 63 words are queued.
// A command is posted only when the ring has room for all its words, else it is dropped.
//
//   first word | further words  | on the next timer tick
//   -----------+----------------+--------------------------------------------------------------
//   1          | width, height  | SetSize(width, height)
//   2          | width, height  | under the editor lock: Begin; when it worked OnGlDestroy and
//              |                | OnGlCreate on every view, End; then SetSize(width, height)
//   3          | none           | Refresh()
//   other      | none           | ignored

constexpr int kCommandRingWords = 64;
enum EditorCommand : std::uint32_t {
    kCommandResize = 1,
    kCommandRebuildGl = 2,
    kCommandRefresh = 3,
};

// The VST ERect layout, in the editor's own terms: top, left, bottom, right.
struct EditorRect {
    std::int16_t top;     // 0
    std::int16_t left;    // 2
    std::int16_t bottom;  // 4  = height
    std::int16_t right;   // 6  = width
};
static_assert(sizeof(EditorRect) == 8);

//-----------------------------------------------------------------------------
// [SECTION] EditorWindow
//-----------------------------------------------------------------------------

class EditorWindow : public UiView {
public:
    // [main-thread] All fields zero, the size stored, rect {0, 0, height, width}. A null owner
    // makes no size requests and reposts keys to the host.
    EditorWindow(EditorWindowOwner* owner, float initialWidth, float initialHeight);
    // Closes the window if it is still open, then deletes the tree.
    ~EditorWindow() override;

    // Operations of the root, besides those of a view.
    virtual void SetCapture(UiView* view);                       // as UiViewHost::SetCapture
    virtual bool GetRect(EditorRect** out);                      // the address of rect; true
    virtual bool Open(void* parentWindow);                       // [window-thread] takes the editor lock
    virtual void Close();                                        // [window-thread] takes the editor lock
    virtual void SetSize(unsigned newWidth, unsigned newHeight); // [window-thread]
    virtual void Refresh();                                      // OnCommand(3) on every view

    // [any-thread] Posts one command of 1 to 3 words; false (dropped) when the ring has no room.
    bool PostCommand(const std::uint32_t* words, int count);
    bool PostRefresh();                                          // command 3
    bool PostResize(unsigned newWidth, unsigned newHeight);      // command 1
    bool PostRebuildGl(unsigned newWidth, unsigned newHeight);   // command 2
    int QueuedCommandWords() const;

    // [window-thread] The timer tick (event type 9): rebuild an unusable context, draw one frame
    // when the window is visible, then run the queued commands.
    void Tick();
    // [window-thread] The host's effEditIdle: on Linux the child window's events and the tick
    // come from here (at most one tick per 33 ms); nothing on Windows, where the window has its
    // own timer. Nothing while closed.
    void Idle();
    // [window-thread] One frame: Begin, clear to transparent black, draw the tree, Present, End.
    // Nothing is drawn when Begin fails. False then.
    bool DrawFrame();
    // [window-thread] Runs the queued commands until the ring is empty.
    void RunCommands();
    // [window-thread] The owner's key policy; kRepostToHost without an owner.
    HostKeyPolicy KeyPolicy() const { return owner ? owner->KeyPolicy() : HostKeyPolicy::kRepostToHost; }

    // The UiViewHost of the root; every attached view's host pointer points here.
    struct HostServices final : UiViewHost {
        EditorWindow* root = nullptr;
        void SetCapture(UiView* view) override { root->SetCapture(view); }
        void WantKeyboard() override { root->keyboardWanted = 1; }
        bool KeyboardWanted() const override { return root->keyboardWanted != 0; }
    };

    // Fields after the UiView fields, in order.
    HostServices hostServices;
    UiView* focused = nullptr;            // receives keys and wheel: the view last pressed
    EditorWindowOwner* owner = nullptr;   // asked to resize the host's frame and for the key policy
    int openCount = 0;                    // unmatched Open calls (0 or 1)
    void* parentWindow = nullptr;         // the host's frame given to Open (HWND; X11: the Window id)
    void* window = nullptr;               // the child window (HWND; X11: X11Window*), null while closed
    GlContext* context = nullptr;         // null while closed
    EditorRect rect{};                    // effEditGetRect: always {0, 0, height, width}
    UiView* hovered = nullptr;            // under the mouse (enter/leave)
    UiView* captured = nullptr;           // mouse capture target
    std::uint8_t keyboardWanted = 0;      // set during a frame by a view that needs the keyboard
    std::uint32_t commands[kCommandRingWords] = {};
    std::atomic<int> readIndex{0};        // advanced by the window thread only
    std::atomic<int> writeIndex{0};       // advanced by producers, under postLock

private:
    bool BuildWindowAndContext();         // editor lock held
    void TearDownWindowAndContext();      // editor lock held

    // Producers of command words may be on different threads (command 3 from whichever thread
    // loaded a chunk, command 2 from the window thread): they take turns. The reader needs no
    // lock: it reads words only below the writeIndex it acquired.
    SpinSemaphore postLock;
};

//-----------------------------------------------------------------------------
// [SECTION] Process-wide state
//-----------------------------------------------------------------------------

// Number of open editor windows in the process (passed to OnGlCreate and OnGlDestroy).
int OpenEditorWindows();
// Editor lock: Open, Close, command 2 and the tick's rebuild.
SpinSemaphore& EditorLock();

}  // namespace nevik
