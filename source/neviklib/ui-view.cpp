// ui-view.cpp: UiView's tree operations and default virtual operations.

#include "neviklib/ui-view.h"

namespace nevik {

UiView::~UiView() {
    SetParent(nullptr);
    while (firstChild != nullptr) delete firstChild;  // each child detaches itself first
}

void UiView::OnGlCreate(int) {}
void UiView::OnGlDestroy(int) {}
void UiView::OnResize(float, float) {}
void UiView::Draw() {}
void UiView::OnLeftButton(bool, float, float) {}
void UiView::OnMiddleButton(bool, float, float) {}
void UiView::OnRightButton(bool, float, float) {}
void UiView::OnMouseMove(float, float) {}
void UiView::OnHover(bool) {}
void UiView::OnWheel(float, float) {}
bool UiView::OnKey(bool, int) { return false; }
void UiView::OnChildrenChanged() {}
void UiView::OnCommand(int) {}
void UiView::OnFocus(bool) {}
bool UiView::CanMove(float, float) { return true; }
bool UiView::CanResize(float, float) { return true; }

namespace {

// The host pointer of a view and of every view below it. Views built into a subtree before the
// subtree is attached (the editor view and its children) reach the window's services too.
void SetHostOfSubtree(UiView& view, UiViewHost* host) {
    ForEachDepthFirst(view, [host](UiView& v) { v.host = host; });
}

}  // namespace

void UiView::SetParent(UiView* newParent) {
    if (UiView* old = parent) {
        // Unlink from the old parent's ring. The entry point moves only when it was this view:
        // to the former prev neighbour, the next-oldest sibling, so walking from firstChild
        // through prev still gives the attachment order. (Moving it for any other child would
        // reorder the survivors.)
        if (old->firstChild == this) old->firstChild = (prev == this) ? nullptr : prev;
        prev->next = next;
        next->prev = prev;
        next = prev = this;
        parent = nullptr;
        SetHostOfSubtree(*this, nullptr);
        if (old->flags & kViewChildrenNotify) old->OnChildrenChanged();
    }
    if (newParent == nullptr || newParent == this) return;
    SetHostOfSubtree(*this, newParent->host);
    parent = newParent;
    if (UiView* first = newParent->firstChild) {
        next = first->next;
        prev = first;
        first->next->prev = this;
        first->next = this;
    } else {
        newParent->firstChild = this;
    }
    if (newParent->flags & kViewChildrenNotify) newParent->OnChildrenChanged();
}

bool UiView::SetSize(float newWidth, float newHeight) {
    if ((flags & kViewResizeHook) && !CanResize(newWidth, newHeight)) return false;
    width = newWidth;
    height = newHeight;
    return true;
}

}  // namespace nevik
