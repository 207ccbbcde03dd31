// The editor window on real Win32 and WGL (wine64 under Xvfb): child window and class, context,
// timer frames, teardown, two windows sharing one class and one hook; the registry settings store.

#include "neviklib/editor-window.h"
#include "neviklib/gl-context.h"
#include "support/neviklib/placeholder-view.h"
#include "support/neviklib/win32-host-frame.h"
#include "neviklib/settings-store.h"
#include "neviklib/ui-event.h"
#include "neviklib/win32-window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace nevik::test {
namespace {

struct Editor {
    Editor() : root(nullptr, PlaceholderView::kWidth, PlaceholderView::kHeight) {
        view = new PlaceholderView;
        view->SetParent(&root);
    }
    EditorWindow root;
    PlaceholderView* view;
};

std::string ClassOf(void* window) {
    char name[64] = {};
    GetClassNameA(static_cast<HWND>(window), name, sizeof name);
    return name;
}

TEST(Win32EditorWindow, OpensDrawsClosesAndOpensAgain) {
    HostFrame frame;
    ASSERT_NE(frame.window, nullptr);
    Editor editor;
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(editor.root.Open(frame.window)) << "round " << round;
        HWND child = static_cast<HWND>(editor.root.window);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(GetParent(child), frame.window);
        EXPECT_EQ(ClassOf(child).substr(0, 8), "Neviklib");
        EXPECT_EQ(ClassOf(child).size(), 16u);
        EXPECT_TRUE(IsWindowVisible(child));
        ASSERT_NE(editor.root.context, nullptr);
        EXPECT_FALSE(editor.root.context->Info(kGlRenderer).empty());
        EXPECT_NE(ChosenPixelFormat(), 0);
        EXPECT_EQ(LiveChildWindows(), 1);
        EXPECT_NE(KeyboardHookHandle(), nullptr);
        const int framesBefore = editor.view->frames;
        Pump(400);  // about 12 ticks of 33 ms
        EXPECT_GE(editor.view->frames - framesBefore, 3) << "the timer draws frames";
        EXPECT_FALSE(editor.root.Open(frame.window)) << "a second Open without Close";
        editor.root.Close();
        EXPECT_FALSE(IsWindow(child));
        EXPECT_EQ(editor.root.window, nullptr);
        EXPECT_EQ(editor.root.context, nullptr);
        EXPECT_EQ(LiveChildWindows(), 0);
        EXPECT_EQ(KeyboardHookHandle(), nullptr);
    }
}

TEST(Win32EditorWindow, TwoWindowsShareOneClassAndOneHook) {
    HostFrame frameA, frameB;
    Editor a, b;
    ASSERT_TRUE(a.root.Open(frameA.window));
    const std::string className = ClassOf(a.root.window);
    void* hook = KeyboardHookHandle();
    ASSERT_TRUE(b.root.Open(frameB.window));
    EXPECT_EQ(ClassOf(b.root.window), className);
    EXPECT_EQ(KeyboardHookHandle(), hook);
    EXPECT_EQ(LiveChildWindows(), 2);
    EXPECT_EQ(OpenEditorWindows(), 2);
    a.root.Close();
    EXPECT_EQ(LiveChildWindows(), 1);
    EXPECT_EQ(KeyboardHookHandle(), hook);
    WNDCLASSA info;
    EXPECT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), className.c_str(), &info));
    Pump(100);
    EXPECT_GT(b.view->frames, 0);
    b.root.Close();
    EXPECT_EQ(LiveChildWindows(), 0);
    EXPECT_EQ(KeyboardHookHandle(), nullptr);
    EXPECT_FALSE(GetClassInfoA(GetModuleHandleA(nullptr), className.c_str(), &info));
}

TEST(Win32EditorWindow, RefreshPostedWhileClosedRunsAfterTheNextOpen) {
    HostFrame frame;
    Editor editor;
    EXPECT_TRUE(editor.root.PostRefresh());
    ASSERT_TRUE(editor.root.Open(frame.window));
    EXPECT_EQ(editor.view->refreshes, 0);
    Pump(200);
    EXPECT_EQ(editor.view->refreshes, 1);
    editor.root.Close();
}

// The frame reaches the child window as GDI reads it, which is what the screen shows (under Wine
// the context draws off screen and copies each frame in), at the first size and after the editor
// was made smaller and larger. Probes in window pixels from the top left; the placeholder's
// rectangle spans rows height - 110 .. height - 30 and columns 40 .. 200.
TEST(Win32EditorWindow, ChildWindowShowsTheFrameAtEverySize) {
    using Rgb = PlaceholderView::Rgb;
    struct Probe {
        int x, y;
        Rgb colour;
    };
    struct Case {
        unsigned width, height;
        Probe probes[3];
    };
    const Case cases[] = {
        {640, 320, {{100, 250, PlaceholderView::kRectangle}, {100, 200, PlaceholderView::kBackground},
                    {630, 310, PlaceholderView::kBackground}}},
        {600, 300, {{100, 200, PlaceholderView::kRectangle}, {100, 280, PlaceholderView::kBackground},
                    {590, 290, PlaceholderView::kBackground}}},
        {680, 340, {{100, 300, PlaceholderView::kRectangle}, {100, 220, PlaceholderView::kBackground},
                    {670, 330, PlaceholderView::kBackground}}},
    };
    HostFrame frame;
    Editor editor;
    ASSERT_TRUE(editor.root.Open(frame.window));
    HWND child = static_cast<HWND>(editor.root.window);
    for (const Case& c : cases) {
        editor.root.SetSize(c.width, c.height);
        Pump(300);
        HDC dc = GetDC(child);
        for (const Probe& p : c.probes) {
            const COLORREF got = GetPixel(dc, p.x, p.y);
            const Rgb want = p.colour;
            EXPECT_EQ(got, RGB(want.r, want.g, want.b))
                << c.width << " x " << c.height << " at " << p.x << "," << p.y << ": " << std::hex << got;
        }
        ReleaseDC(child, dc);
    }
    editor.root.Close();
}

// A posted click reaches the view through the window procedure and the dispatcher.
TEST(Win32EditorWindow, ClickReachesTheViewUnderIt) {
    HostFrame frame;
    Editor editor;
    ASSERT_TRUE(editor.root.Open(frame.window));
    HWND child = static_cast<HWND>(editor.root.window);
    // Window (100, 250) is view (100.5, 69.5): inside the placeholder's rectangle.
    SendMessageA(child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 250));
    SendMessageA(child, WM_LBUTTONUP, 0, MAKELPARAM(100, 250));
    EXPECT_EQ(editor.view->clicks, 1);
    EXPECT_EQ(editor.root.focused, editor.view);
    EXPECT_EQ(SendMessageA(child, WM_GETDLGCODE, 0, 0), DLGC_WANTALLKEYS);
    editor.root.Close();
}

// A view that takes buttons (so a click focuses it) and notes every key it is given.
class KeyRecorder : public UiView {
public:
    KeyRecorder() {
        width = 200;
        height = 100;
        flags = kViewButtons;
    }
    bool OnKey(bool down, int code) override {
        if (down) codes.push_back(code);
        return true;
    }
    std::vector<int> codes;
};

// Typed through the system input, so the keyboard hook sees the keys as a user's: letters follow
// Shift, and so do the symbols on the digit keys.
TEST(Win32EditorWindow, TypedKeysReachTheFocusedViewAsTheirCharacters) {
    HostFrame frame;
    EditorWindow root(nullptr, 200, 100);
    auto* recorder = new KeyRecorder;
    recorder->SetParent(&root);
    ASSERT_TRUE(root.Open(frame.window));
    HWND child = static_cast<HWND>(root.window);
    SetForegroundWindow(frame.window);
    SetFocus(child);
    SendMessageA(child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 50));
    SendMessageA(child, WM_LBUTTONUP, 0, MAKELPARAM(50, 50));
    ASSERT_EQ(root.focused, recorder);
    Pump(100);

    const auto key = [](WORD virtualKey, bool up) {
        INPUT input;
        std::memset(&input, 0, sizeof input);
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = virtualKey;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        SendInput(1, &input, sizeof input);
        Pump(30);
    };
    key('A', false), key('A', true);
    key(VK_SHIFT, false);
    key('A', false), key('A', true);
    key('1', false), key('1', true);
    key(VK_SHIFT, true);
    key('1', false), key('1', true);
    Pump(100);

    const std::vector<int> expected = {static_cast<int>(kCharacterTag | 'a'), static_cast<int>(kCharacterTag | 'A'),
                                       static_cast<int>(kCharacterTag | '!'), static_cast<int>(kCharacterTag | '1')};
    std::vector<int> characters;
    for (int code : recorder->codes)
        if (code & kCharacterTag) characters.push_back(code);
    EXPECT_EQ(characters, expected);
    root.Close();
}

// The registry store, in a key of its own under HKEY_CURRENT_USER\Software.
class RegistryStore : public ::testing::Test {
protected:
    static constexpr const char* kName = "com.nevikcodetests.settingsstore";
    static constexpr const char* kKey = "Software\\Nevikcodetests\\Settingsstore";
    void SetUp() override { RegDeleteKeyA(HKEY_CURRENT_USER, kKey); }
    void TearDown() override { RegDeleteKeyA(HKEY_CURRENT_USER, kKey); }
};

TEST_F(RegistryStore, MissingKeyGivesDefaults) {
    SettingsStore store;
    EXPECT_FALSE(store.Load(kName));
    EXPECT_EQ(store.Count(), 0u);
    EXPECT_STREQ(store.GetOr(kSettingFontStyle, "2"), "2");
}

TEST_F(RegistryStore, SaveThenLoadInAFreshStoreSkippingOtherTypes) {
    SettingsStore store;
    store.Set(kSettingFontLodBias, "-0.25");
    store.Set(kSettingDisplayScale, "1.5");
    ASSERT_TRUE(store.Save(kName));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ | KEY_WRITE, &key), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    ASSERT_EQ(RegQueryValueExA(key, kSettingFontLodBias, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(size, 6u);  // "-0.25" and its NUL
    const DWORD number = 7;
    ASSERT_EQ(RegSetValueExA(key, "Editor:Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number),
              ERROR_SUCCESS);
    RegCloseKey(key);
    SettingsStore fresh;
    EXPECT_TRUE(fresh.Load(kName));
    EXPECT_EQ(fresh.Count(), 2u);
    EXPECT_STREQ(fresh.Get(kSettingFontLodBias), "-0.25");
    EXPECT_STREQ(fresh.Get(kSettingDisplayScale), "1.5");
    EXPECT_EQ(fresh.Get("Editor:Number"), nullptr);
}

}  // namespace
}  // namespace nevik::test
