// View tree: attach and detach order, the hit-test order, notifications, the resize veto and the
// host pointer of attached subtrees.

#include "neviklib/ui-event.h"
#include "neviklib/ui-view.h"
#include "support/neviklib/view_recorder.h"

#include <gtest/gtest.h>

#include <memory>

namespace nevik::test {
namespace {

using Names = std::vector<std::string>;

struct FakeHost final : UiViewHost {
    void SetCapture(UiView*) override {}
    void WantKeyboard() override {}
    bool KeyboardWanted() const override { return false; }
};

TEST(UiView, LoneViewIsItsOwnRing) {
    RecordingView view("v", nullptr);
    EXPECT_EQ(view.next, &view);
    EXPECT_EQ(view.prev, &view);
    EXPECT_EQ(view.parent, nullptr);
    EXPECT_EQ(view.firstChild, nullptr);
}

TEST(UiView, ChildrenDrawInAttachOrderAndHitTestNewestFirst) {
    RecordingView root("root", nullptr, 100, 100);
    auto* a = new RecordingView("a", nullptr, 100, 100);
    auto* b = new RecordingView("b", nullptr, 100, 100);
    auto* c = new RecordingView("c", nullptr, 100, 100);
    for (RecordingView* v : {a, b, c}) v->SetParent(&root);
    EXPECT_EQ(root.firstChild, a);
    EXPECT_EQ(ChildNames(root), (Names{"a", "b", "c"}));
    // Walking next from firstChild->next: newest first, firstChild last.
    Names hitOrder;
    for (UiView* v = root.firstChild->next;; v = v->next) {
        hitOrder.push_back(static_cast<RecordingView*>(v)->name);
        if (v == root.firstChild) break;
    }
    EXPECT_EQ(hitOrder, (Names{"c", "b", "a"}));
    // Overlapping children: the newest one wins the hit test.
    float lx = 0, ly = 0;
    EXPECT_EQ(HitTest(root, 10, 10, lx, ly), c);
}

TEST(UiView, DetachKeepsTheOrderOfTheOthers) {
    struct Case {
        const char* detach;
        Names remaining;
    };
    const Case cases[] = {
        {"a", {"b", "c", "d"}},  // the oldest (firstChild)
        {"b", {"a", "c", "d"}},  // a middle one: the entry point stays
        {"c", {"a", "b", "d"}},
        {"d", {"a", "b", "c"}},  // the newest
    };
    for (const Case& c : cases) {
        RecordingView root("root", nullptr);
        std::vector<RecordingView*> kids;
        for (const char* n : {"a", "b", "c", "d"}) {
            kids.push_back(new RecordingView(n, nullptr));
            kids.back()->SetParent(&root);
        }
        RecordingView* gone = nullptr;
        for (RecordingView* k : kids)
            if (k->name == c.detach) gone = k;
        gone->SetParent(nullptr);
        EXPECT_EQ(ChildNames(root), c.remaining) << "detaching " << c.detach;
        EXPECT_EQ(gone->parent, nullptr);
        EXPECT_EQ(gone->next, gone);
        delete gone;
    }
}

TEST(UiView, DetachingTheOnlyChildEmptiesTheParent) {
    RecordingView root("root", nullptr);
    RecordingView child("child", nullptr);
    child.SetParent(&root);
    child.SetParent(nullptr);
    EXPECT_EQ(root.firstChild, nullptr);
}

TEST(UiView, ChildrenChangedOnlyWithTheNotifyFlag) {
    Names log;
    RecordingView quiet("quiet", &log);
    RecordingView loud("loud", &log, 0, 0, 0, 0, kViewChildrenNotify);
    auto* child = new RecordingView("child", &log);
    child->SetParent(&quiet);
    child->SetParent(&loud);   // detach from quiet (no call), attach to loud (call)
    child->SetParent(nullptr); // detach from loud (call)
    child->SetParent(child);   // attaching to itself is ignored
    EXPECT_EQ(child->parent, nullptr);
    EXPECT_EQ(log, (Names{"loud: children", "loud: children"}));
    delete child;
}

TEST(UiView, HostReachesTheWholeAttachedSubtreeAndLeavesWithIt) {
    FakeHost services;
    RecordingView root("root", nullptr);
    root.host = &services;
    auto* editor = new RecordingView("editor", nullptr);
    auto* inner = new RecordingView("inner", nullptr);
    inner->SetParent(editor);  // built before the editor is attached
    EXPECT_EQ(inner->host, nullptr);
    editor->SetParent(&root);
    EXPECT_EQ(editor->host, &services);
    EXPECT_EQ(inner->host, &services);
    editor->SetParent(nullptr);
    EXPECT_EQ(inner->host, nullptr);
    delete editor;  // deletes inner too
}

TEST(UiView, SetSizeAsksCanResizeOnlyWithTheHookFlag) {
    RecordingView view("v", nullptr, 10, 10);
    view.allowResize = false;
    EXPECT_TRUE(view.SetSize(20, 30));  // no hook flag: the veto is not asked
    EXPECT_EQ(view.width, 20);
    view.flags = kViewResizeHook;
    EXPECT_FALSE(view.SetSize(40, 50));
    EXPECT_EQ(view.width, 20);
    EXPECT_EQ(view.height, 30);
    view.allowResize = true;
    EXPECT_TRUE(view.SetSize(40, 50));
    EXPECT_EQ(view.height, 50);
}

TEST(UiView, DestructorDetachesAndDeletesTheSubtree) {
    Names log;
    RecordingView root("root", &log, 0, 0, 0, 0, kViewChildrenNotify);
    auto* middle = new RecordingView("middle", nullptr);
    middle->SetParent(&root);
    for (int i = 0; i < 3; ++i) (new RecordingView("leaf", nullptr))->SetParent(middle);
    log.clear();
    delete middle;  // ASan reports the leaves if they leak
    EXPECT_EQ(root.firstChild, nullptr);
    EXPECT_EQ(log, (Names{"root: children"}));
}

}  // namespace
}  // namespace nevik::test
