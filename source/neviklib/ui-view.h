// ui-view.h: UiView, the node of the editor's view tree, and UiViewHost, the window services
// every attached view reaches through its host pointer.
//
// Index of this file
//   [SECTION] Flags
//   [SECTION] UiViewHost
//   [SECTION] UiView
//   [SECTION] Walks over the tree
//
// Children form a circular ring through next/prev; the parent's firstChild is the entry point.
// A new child goes in directly after firstChild in the next direction, so
//   firstChild, then prev, prev, ...       visits the children oldest first (drawing order)
//   firstChild->next, then next, next, ... visits them newest first, firstChild last (hit tests)
//
// Coordinates: pixels, y up; a view's x, y are its bottom-left corner in its parent.
//
// Thread safety: [window-thread] for everything; the tree belongs to the editor window's thread.

#pragma once

#include <cstdint>

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] Flags
//-----------------------------------------------------------------------------

enum UiViewFlag : std::uint32_t {
    kViewButtons = 1u << 0,         // receives button events
    kViewMouseMove = 1u << 1,       // receives mouse moves
    kViewHover = 1u << 2,           // receives enter/leave (OnHover)
    kViewWheel = 1u << 3,           // receives wheel events (when focused)
    kViewResizeHook = 1u << 5,      // SetSize asks CanResize first
    kViewChildrenNotify = 1u << 7,  // OnChildrenChanged after a child is attached or detached
};

class UiView;

//-----------------------------------------------------------------------------
// [SECTION] UiViewHost
//-----------------------------------------------------------------------------

class UiViewHost {
public:
    // Routes every mouse event to `view` until called with null.
    virtual void SetCapture(UiView* view) = 0;
    // Keyboard: a view that takes keys asks for them in every frame it draws while it wants them;
    // the window then takes the keyboard focus. The request lasts until the next frame begins.
    virtual void WantKeyboard() = 0;
    // Whether a view asked for the keyboard in the frame drawn last (or in the one being drawn).
    virtual bool KeyboardWanted() const = 0;

protected:
    ~UiViewHost() = default;
};

//-----------------------------------------------------------------------------
// [SECTION] UiView
//-----------------------------------------------------------------------------

class UiView {
public:
    UiView() = default;
    // Detaches from the parent, then deletes every remaining child.
    virtual ~UiView();
    UiView(const UiView&) = delete;
    UiView& operator=(const UiView&) = delete;

    // Virtual operations. Defaults do nothing.
    virtual void OnGlCreate(int openWindows);                 // after a rendering context was created
    virtual void OnGlDestroy(int openWindows);                // before the context goes or is rebuilt
    virtual void OnResize(float newWidth, float newHeight);   // after the window size changed
    virtual void Draw();                                      // once per frame, viewport set
    virtual void OnLeftButton(bool down, float px, float py);
    virtual void OnMiddleButton(bool down, float px, float py);
    virtual void OnRightButton(bool down, float px, float py);
    virtual void OnMouseMove(float px, float py);
    virtual void OnHover(bool inside);
    virtual void OnWheel(float dx, float dy);
    virtual bool OnKey(bool down, int code);                  // false: not handled
    virtual void OnChildrenChanged();                         // only with kViewChildrenNotify
    virtual void OnCommand(int command);                      // EditorWindow::Refresh sends 3
    virtual void OnFocus(bool gained);
    virtual bool CanMove(float px, float py);                 // true; not used by this program
    virtual bool CanResize(float newWidth, float newHeight);  // true; only with kViewResizeHook

    // Detaches from the current parent (if any) and attaches to `newParent` (null: stays
    // detached; the view itself: ignored after the detach).
    void SetParent(UiView* newParent);
    // Stores the size unless kViewResizeHook is set and CanResize refuses; false then.
    bool SetSize(float newWidth, float newHeight);

    // Fields, in order.
    UiView* next = this;             // next sibling in the ring (a lone view points to itself)
    UiView* prev = this;             // previous sibling
    UiView* parent = nullptr;        // null for the root and for detached views
    UiView* firstChild = nullptr;    // entry into the children's ring, null when none
    float x = 0.0f, y = 0.0f;        // bottom-left corner in the parent, pixels, y up
    float width = 0.0f, height = 0.0f;
    std::uint32_t flags = 0;         // UiViewFlag bits
    UiViewHost* host = nullptr;      // the root's window services; null while detached
};

//-----------------------------------------------------------------------------
// [SECTION] Walks over the tree
//-----------------------------------------------------------------------------

// Children of `view` oldest first (drawing order).
template <class Visit>
void ForEachChild(UiView& view, Visit&& visit) {
    UiView* first = view.firstChild;
    if (first == nullptr) return;
    UiView* child = first;
    do {
        UiView* following = child->prev;  // read before the visit, which must not detach others
        visit(*child);
        child = following;
    } while (child != first);
}

// `view` first, then each child's subtree, oldest child first.
template <class Visit>
void ForEachDepthFirst(UiView& view, Visit&& visit) {
    visit(view);
    ForEachChild(view, [&](UiView& child) { ForEachDepthFirst(child, visit); });
}

}  // namespace nevik
