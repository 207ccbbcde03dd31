// EditorWindow without a window system: the rect, Open/Close bookkeeping, the command ring and the
// timer tick's order, resize broadcasts, and posting from another thread.

#include "neviklib/editor-window.h"
#include "neviklib/ui-event.h"
#include "support/neviklib/view_recorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace nevik::test {
namespace {

using Names = std::vector<std::string>;

class Window : public ::testing::Test {
protected:
    Window() {
        child = new RecordingView("child", &log, 640, 320);
        child->SetParent(&window);
    }
    void Tick() {
        UiEvent event;
        event.type = kEventTick;
        EXPECT_TRUE(DispatchEvent(nullptr, &event, &window));
    }

    Names log;
    EditorWindow window{nullptr, 640, 320};
    RecordingView* child;
};

TEST_F(Window, GetRectBeforeOpenGivesTheConstructedSize) {
    EditorRect* rect = nullptr;
    ASSERT_TRUE(window.GetRect(&rect));
    ASSERT_EQ(rect, &window.rect);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 320);
    EXPECT_EQ(rect->right, 640);
    EXPECT_EQ(window.host, &window.hostServices);
    EXPECT_EQ(child->host, &window.hostServices);
    EXPECT_EQ(window.KeyPolicy(), HostKeyPolicy::kRepostToHost) << "no owner: keys go back to the host";
}

#ifndef _WIN32
// Linux has no window system layer: Open builds nothing and says so; the bookkeeping still pairs
// Open with Close.
TEST_F(Window, OpenOnLinuxReportsNoWindowAndCloseStillPairsIt) {
    EXPECT_FALSE(window.Open(nullptr));
    EXPECT_EQ(window.openCount, 1);
    EXPECT_EQ(window.window, nullptr);
    EXPECT_EQ(window.context, nullptr);
    EXPECT_EQ(OpenEditorWindows(), 1);
    EXPECT_FALSE(window.Open(nullptr));  // a second Open without Close does nothing
    EXPECT_EQ(window.openCount, 2);
    window.Close();
    EXPECT_EQ(window.openCount, 0);
    EXPECT_EQ(OpenEditorWindows(), 0);
    window.Close();  // unmatched: nothing
    EXPECT_EQ(OpenEditorWindows(), 0);
    EXPECT_TRUE(log.empty());  // no GL context, so no OnGlCreate/OnGlDestroy
}
#endif

TEST_F(Window, SetSizeResizesEveryViewAndTheRect) {
    window.SetSize(800, 400);
    EXPECT_EQ(window.rect.bottom, 400);
    EXPECT_EQ(window.rect.right, 800);
    EXPECT_EQ(window.width, 800);
    EXPECT_EQ(log, (Names{"child: resize 800 400"}));
}

TEST_F(Window, ThreeRebuildCommandsInOneTickRunInOrder) {
    EXPECT_TRUE(window.PostRebuildGl(700, 350));
    EXPECT_TRUE(window.PostRebuildGl(710, 355));
    EXPECT_TRUE(window.PostRebuildGl(720, 360));
    Tick();
    // No context here, so no GL broadcast; the three resizes run in posting order on this tick.
    EXPECT_EQ(log, (Names{"child: resize 700 350", "child: resize 710 355", "child: resize 720 360"}));
    EXPECT_EQ(window.QueuedCommandWords(), 0);
}

TEST_F(Window, MixedCommandsRunInOrderAndUnknownWordsAreSkipped) {
    const std::uint32_t unknown[] = {99};
    window.PostResize(100, 50);
    window.PostCommand(unknown, 1);
    window.PostRefresh();
    Tick();
    EXPECT_EQ(log, (Names{"child: resize 100 50", "child: command 3"}));
}

TEST_F(Window, RefreshPostedWhileClosedRunsOnTheFirstTickAfterOpen) {
    EXPECT_TRUE(window.PostRefresh());
    EXPECT_TRUE(log.empty());
    window.Open(nullptr);
    EXPECT_TRUE(log.empty());
    Tick();
    EXPECT_EQ(log, (Names{"child: command 3"}));
    window.Close();
}

TEST_F(Window, FullRingDropsWholeCommands) {
    int accepted = 0;
    while (window.PostRebuildGl(1, 1)) ++accepted;
    EXPECT_EQ(accepted, 21);  // 63 words
    EXPECT_EQ(window.QueuedCommandWords(), 63);
    EXPECT_FALSE(window.PostRefresh());
    EXPECT_FALSE(window.PostCommand(nullptr, 1));
    Tick();
    EXPECT_EQ(window.QueuedCommandWords(), 0);
    // 60 words in use still take a 3-word command; 61 do not.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(window.PostRebuildGl(1, 1));
    EXPECT_TRUE(window.PostResize(2, 2));
    Tick();
    for (int i = 0; i < 61; ++i) ASSERT_TRUE(window.PostRefresh());
    EXPECT_FALSE(window.PostResize(2, 2));
    EXPECT_TRUE(window.PostRefresh());  // 61 and 62 in use: one more word fits
    EXPECT_TRUE(window.PostRefresh());
    EXPECT_FALSE(window.PostRefresh());  // 63: full
}

TEST_F(Window, RefreshReachesEveryViewDepthFirst) {
    auto* grandchild = new RecordingView("grandchild", &log);
    grandchild->SetParent(child);
    auto* second = new RecordingView("second", &log);
    second->SetParent(&window);
    window.Refresh();
    EXPECT_EQ(log, (Names{"child: command 3", "grandchild: command 3", "second: command 3"}));
}

// Refresh requests come from whatever thread loaded a chunk while the window thread ticks; every
// request that was accepted runs exactly once.
TEST_F(Window, RefreshPostedFromAnotherThreadRunsOnce) {
    constexpr int kPosts = 2000;
    std::atomic<int> accepted{0};
    std::thread loader([&] {
        for (int i = 0; i < kPosts; ++i) {
            while (!window.PostRefresh()) std::this_thread::yield();
            ++accepted;
        }
    });
    while (accepted < kPosts) {
        window.PostResize(640, 320);  // the window thread's own commands interleave
        window.RunCommands();
    }
    loader.join();
    window.RunCommands();
    int refreshes = 0;
    for (const std::string& line : log) refreshes += line == "child: command 3";
    EXPECT_EQ(refreshes, kPosts);
}

}  // namespace
}  // namespace nevik::test
