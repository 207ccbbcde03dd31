// Input routing: the dispatcher's table (hover, focus, capture, wheel, keys), the mouse
// coordinate conversion, the key-code table, the character case rules and the keyboard hook's
// decisions.

#include "neviklib/editor-window.h"
#include "neviklib/ui-event.h"
#include "support/neviklib/view_recorder.h"

#include <gtest/gtest.h>

#include <cwctype>

namespace nevik::test {
namespace {

using Names = std::vector<std::string>;

constexpr std::uint32_t kAll = kViewButtons | kViewMouseMove | kViewHover | kViewWheel;

// Root 200 x 100; "left" covers x 0..100, "right" x 100..200 with "inner" at (10, 10) 20 x 20
// inside it. Window coordinates are y down: window y = 100 - root y.
class Routing : public ::testing::Test {
protected:
    Routing() {
        left = new RecordingView("left", &log, 100, 100, 0, 0, kAll);
        right = new RecordingView("right", &log, 100, 100, 100, 0, kAll);
        inner = new RecordingView("inner", &log, 20, 20, 10, 10, kAll);
        left->SetParent(&root);
        right->SetParent(&root);
        inner->SetParent(right);
        log.clear();
    }

    bool Send(UiEventType type, float wx = 0, float wy = 0, std::uint8_t code = 0, std::uint16_t character = 0) {
        UiEvent event;
        event.type = type;
        event.x = wx;
        event.y = wy;
        event.code = code;
        event.character = character;
        return DispatchEvent(nullptr, &event, &root);
    }
    bool Wheel(UiEventType type, int notches) {
        UiEvent event;
        event.type = type;
        event.SetWheelNotches(notches);
        return DispatchEvent(nullptr, &event, &root);
    }

    Names log;
    EditorWindow root{nullptr, 200, 100};
    RecordingView* left;
    RecordingView* right;
    RecordingView* inner;
};

TEST_F(Routing, MousePositionBecomesPixelCentresWithYUp) {
    EXPECT_TRUE(Send(kEventButtonDown, 5, 90, kButtonLeft));
    // x: 5 + 0.5; y: 100 - 90 - 0.5
    EXPECT_EQ(log, (Names{"left: focus", "left: left down 5.5 9.5"}));
}

TEST_F(Routing, DeepestViewWinsAndGetsItsOwnCoordinates) {
    Send(kEventButtonDown, 115, 75, kButtonRight);  // root (115.5, 24.5) -> right (15.5, 24.5) -> inner (5.5, 14.5)
    EXPECT_EQ(log, (Names{"inner: focus", "inner: right down 5.5 14.5"}));
}

TEST_F(Routing, RootIsTheTargetWhereNoChildIsAndNothingOutside) {
    left->width = 50;  // leaves x 50..100 to the root, which receives the event (no flags: nothing)
    EXPECT_TRUE(Send(kEventButtonDown, 60, 50, kButtonLeft));
    EXPECT_EQ(root.focused, &root);
    log.clear();
    EXPECT_TRUE(Send(kEventButtonDown, 250, 50, kButtonLeft));  // outside: handled, nothing delivered
    EXPECT_TRUE(Send(kEventMouseMove, -3, 50));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(root.focused, &root);
}

TEST_F(Routing, HoverFollowsTheMouseAndLeaveClearsIt) {
    Send(kEventMouseMove, 10, 50);
    Send(kEventMouseMove, 20, 50);
    Send(kEventMouseMove, 150, 50);
    Send(kEventMouseLeave);
    Send(kEventMouseLeave);
    EXPECT_EQ(log, (Names{"left: enter", "left: move 10.5 49.5", "left: move 20.5 49.5", "left: leave",
                          "right: enter", "right: move 50.5 49.5", "right: leave"}));
    EXPECT_EQ(root.hovered, nullptr);
}

TEST_F(Routing, FlagsGateEachKindOfDelivery) {
    left->flags = 0;
    Send(kEventMouseMove, 10, 50);
    Send(kEventButtonDown, 10, 50, kButtonLeft);
    Send(kEventButtonUp, 10, 50, kButtonLeft);
    EXPECT_FALSE(Wheel(kEventWheelY, 1));
    // Focus changes are not gated by flags.
    EXPECT_EQ(log, (Names{"left: focus"}));
    EXPECT_EQ(root.hovered, left);
}

TEST_F(Routing, CaptureRoutesEverythingToTheCapturedViewInItsCoordinates) {
    root.SetCapture(inner);
    Send(kEventMouseMove, 5, 95);  // over "left", but captured: root (5.5, 4.5) -> inner (5.5-110, 4.5-10)
    Send(kEventButtonUp, 300, -50, kButtonMiddle);  // outside the window entirely
    EXPECT_EQ(log, (Names{"inner: enter", "inner: move -104.5 -5.5", "inner: middle up 190.5 139.5"}));
    root.hostServices.SetCapture(nullptr);  // through the view-facing interface
    log.clear();
    Send(kEventMouseMove, 5, 95);
    EXPECT_EQ(log, (Names{"inner: leave", "left: enter", "left: move 5.5 4.5"}));
}

TEST_F(Routing, WheelAndKeysGoToTheFocusedViewNotTheHoveredOne) {
    EXPECT_FALSE(Wheel(kEventWheelY, 1));  // no focus yet
    EXPECT_FALSE(Send(kEventKey, 0, 0, kKeyF1));
    Send(kEventButtonDown, 10, 50, kButtonLeft);  // focus: left
    Send(kEventMouseMove, 150, 50);               // hover: right
    log.clear();
    EXPECT_TRUE(Wheel(kEventWheelY, -2));
    EXPECT_TRUE(Wheel(kEventWheelX, 3));
    EXPECT_TRUE(Send(kEventKey, 0, 0, 0, 'a'));
    EXPECT_EQ(log, (Names{"left: wheel 0 -2", "left: wheel 3 0", "left: key down C0DE0061"}));
}

TEST_F(Routing, HalfANotchIsDeliveredAsZero) {
    EXPECT_EQ(WheelNotchesFromDelta(60), 0);
    EXPECT_EQ(WheelNotchesFromDelta(-60), 0);
    EXPECT_EQ(WheelNotchesFromDelta(240), 2);
    EXPECT_EQ(WheelNotchesFromDelta(-360), -3);
    Send(kEventButtonDown, 10, 50, kButtonLeft);
    log.clear();
    EXPECT_TRUE(Wheel(kEventWheelY, WheelNotchesFromDelta(60)));
    EXPECT_EQ(log, (Names{"left: wheel 0 0"}));
}

TEST_F(Routing, KeyCodesAndCharactersAreToldApartByTheTag) {
    Send(kEventButtonDown, 10, 50, kButtonLeft);
    log.clear();
    Send(kEventKey, 0, 0, kKeyDown);       // Down arrow: code 13
    Send(kEventKey, 0, 0, 0, 13);          // Enter: character 13
    EXPECT_EQ(log, (Names{"left: key down 0000000D", "left: key down C0DE000D"}));
}

TEST_F(Routing, KeyIsHandledWhenEitherCallSaysSo) {
    Send(kEventButtonDown, 10, 50, kButtonLeft);
    left->keyAnswer = false;
    log.clear();
    EXPECT_FALSE(Send(kEventKey, 0, 0, kKeyF1 + 4));  // F5: code 24, no character
    left->keyAnswer = true;
    EXPECT_TRUE(Send(kEventKey, 0, 0, kKeyOther, 'x'));  // both parts: the code first
    EXPECT_EQ(log, (Names{"left: key down 00000018", "left: key down 00000001", "left: key down C0DE0078"}));
}

TEST_F(Routing, PressMovesFocusAndFocusLossClearsIt) {
    Send(kEventButtonDown, 10, 50, kButtonLeft);
    Send(kEventButtonUp, 10, 50, kButtonLeft);
    Send(kEventButtonDown, 10, 50, kButtonLeft);  // same view: no focus calls
    Send(kEventButtonDown, 150, 50, kButtonLeft);
    EXPECT_TRUE(Send(kEventFocusLost));
    EXPECT_TRUE(Send(kEventFocusLost));
    EXPECT_EQ(log, (Names{"left: focus", "left: left down 10.5 49.5", "left: left up 10.5 49.5",
                          "left: left down 10.5 49.5", "left: blur", "right: focus", "right: left down 50.5 49.5",
                          "right: blur"}));
    EXPECT_EQ(root.focused, nullptr);
}

TEST_F(Routing, UnknownEventTypesAreNotHandled) {
    EXPECT_FALSE(Send(static_cast<UiEventType>(0)));
    EXPECT_FALSE(Send(static_cast<UiEventType>(10)));
    UiEvent event;
    EXPECT_FALSE(DispatchEvent(nullptr, nullptr, &root));
    EXPECT_FALSE(DispatchEvent(nullptr, &event, nullptr));
}

TEST(UiKeyTable, VirtualKeysMapToTheirCodes) {
    const struct {
        unsigned virtualKey;
        int code;
    } cases[] = {
        {0x01, 2},  {0x02, 3},  {0x04, 4},  {0x10, 5},  {0x14, 6},  {0x11, 7},  {0x12, 8},  {0x5B, 9},
        {0x25, 10}, {0x27, 11}, {0x26, 12}, {0x28, 13}, {0x24, 14}, {0x23, 15}, {0x21, 16}, {0x22, 17},
        {0x2D, 18}, {0x2E, 19}, {0x70, 20}, {0x74, 24}, {0x7B, 31}, {0xAF, 32}, {0xAE, 33}, {0xAD, 34},
        // Not in the table: any other key.
        {0x7C, 1},  {0x5C, 1},  {0x00, 1},  {0x41, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(KeyCodeForVirtualKey(c.virtualKey), c.code) << std::hex << c.virtualKey;
}

// The X11 keysyms of the same keys give the same codes as the virtual keys above; keys that type
// text (letters, Return, BackSpace, Tab, Escape) give 0 so that their character is delivered.
TEST(UiKeyTable, KeysymsMapToTheSameCodesAsVirtualKeys) {
    const struct {
        unsigned keysym;
        int code;
    } cases[] = {
        {0xFFE1, 5},  {0xFFE2, 5},  {0xFFE5, 6},  {0xFFE3, 7},  {0xFFE4, 7},  {0xFFE9, 8},  {0xFFEA, 8},
        {0xFFEB, 9},  {0xFF51, 10}, {0xFF53, 11}, {0xFF52, 12}, {0xFF54, 13}, {0xFF50, 14}, {0xFF57, 15},
        {0xFF55, 16}, {0xFF56, 17}, {0xFF63, 18}, {0xFFFF, 19}, {0xFFBE, 20}, {0xFFC2, 24}, {0xFFC9, 31},
        {0x1008FF13, 32}, {0x1008FF11, 33}, {0x1008FF12, 34},
        // Keypad keys without Num Lock.
        {0xFF96, 10}, {0xFF99, 13}, {0xFF9C, 15}, {0xFF9F, 19},
        // Keys with text, and F13.
        {'a', 0}, {'A', 0}, {0xFF0D, 0}, {0xFF08, 0}, {0xFF09, 0}, {0xFF1B, 0}, {0xFFCA, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(KeyCodeForKeysym(c.keysym), c.code) << std::hex << c.keysym;
}

std::uint16_t Upper(std::uint16_t c) { return static_cast<std::uint16_t>(std::towupper(c)); }
std::uint16_t Lower(std::uint16_t c) { return static_cast<std::uint16_t>(std::towlower(c)); }

TEST(UiKeyCharacter, ShiftOrCapsLockGiveUpperCaseWithoutInversion) {
    const struct {
        std::uint16_t mapped;
        bool shift, caps;
        std::uint16_t expected;
    } cases[] = {
        {'A', false, false, 'a'}, {'A', true, false, 'A'}, {'A', false, true, 'A'},
        {'A', true, true, 'A'},   // Caps Lock with Shift: still upper case
        {'1', true, false, '1'},  {0, true, true, 0},  // no character stays none (F5, arrows)
        {13, false, false, 13},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyCharacter(c.mapped, c.shift, c.caps, Upper, Lower), c.expected)
            << c.mapped << " shift " << c.shift << " caps " << c.caps;
}

// Windows' hook maps a key to its plain character; with Control held a letter becomes the control
// character a text field acts on (Control+C copies, Control+V pastes), as X11's lookup gives it.
TEST(UiKeyCharacter, ControlTurnsLettersIntoControlCharactersOnly) {
    const struct {
        std::uint16_t character;
        bool control;
        std::uint16_t expected;
    } cases[] = {
        {'c', true, 3}, {'C', true, 3}, {'v', true, 22}, {'a', true, 1}, {'z', true, 26},
        {'c', false, 'c'}, {'1', true, '1'}, {0xE9, true, 0xE9}, {0, true, 0}, {'@', true, '@'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ControlCharacter(c.character, c.control), c.expected) << c.character << " control " << c.control;
}

TEST(KeyboardHook, ForwardingRulesPerKeyPolicy) {
    constexpr HostKeyPolicy kRepost = HostKeyPolicy::kRepostToHost;
    constexpr HostKeyPolicy kPassDown = HostKeyPolicy::kPassDownHookChain;
    const struct {
        bool released, handled;
        HostKeyPolicy policy;
        bool post, swallow;
    } cases[] = {
        {true, false, kRepost, true, true},      {false, true, kRepost, false, true},
        {false, false, kRepost, true, true},     {true, false, kPassDown, false, false},
        {false, true, kPassDown, false, true},   {false, false, kPassDown, false, false},
    };
    for (const auto& c : cases) {
        const HookKeyAction action = RouteHookKey(c.released, c.handled, c.policy);
        const int policy = static_cast<int>(c.policy);
        EXPECT_EQ(action.postToHost, c.post) << c.released << c.handled << policy;
        EXPECT_EQ(action.swallow, c.swallow) << c.released << c.handled << policy;
    }
}

// Keys the editor does not use go back to the host as the host expects, by window system, the
// host's key policy and whether a text field is being edited (the editor wants keys). Escape in
// Audacity's effect dialog (X11, no quirk) with no field edited: the host's, straight from the X
// server, so the dialog closes as it does for other plug-ins.
TEST(KeyboardHook, WhereEachKeyGoesPerHostAndFocus) {
    constexpr KeyWindowSystem kX11 = KeyWindowSystem::kX11;
    constexpr KeyWindowSystem kWin32 = KeyWindowSystem::kWin32;
    constexpr HostKeyPolicy kRepost = HostKeyPolicy::kRepostToHost;      // Audacity, Ardour, REAPER, ...
    constexpr HostKeyPolicy kPassDown = HostKeyPolicy::kPassDownHookChain;  // Tracktion, Samplitude
    constexpr KeyDestination kEditor = KeyDestination::kEditor;
    constexpr KeyDestination kHostWindow = KeyDestination::kHostWindow;
    constexpr KeyDestination kHookChain = KeyDestination::kHookChain;
    constexpr KeyDestination kHostDirect = KeyDestination::kHostDirect;
    const struct {
        const char* what;
        KeyWindowSystem system;
        HostKeyPolicy policy;
        bool fieldEdited, released, used;
        KeyDestination to;
    } cases[] = {
        // X11: no field edited, the editor never takes a key, whatever the host.
        {"X11, Escape, no field", kX11, kRepost, false, false, false, kHostDirect},
        {"X11, Escape released, no field", kX11, kRepost, false, true, false, kHostDirect},
        {"X11, a letter, no field", kX11, kRepost, false, false, true, kHostDirect},
        {"X11 quirk host, no field", kX11, kPassDown, false, false, false, kHostDirect},
        // X11 with a field edited: what the field takes is the editor's; the rest goes to the host.
        {"X11, a letter typed into the field", kX11, kRepost, true, false, true, kEditor},
        {"X11, a key the field leaves", kX11, kRepost, true, false, false, kHostWindow},
        {"X11, a key released while editing", kX11, kRepost, true, true, false, kHostWindow},
        {"X11 quirk host, a key the field leaves", kX11, kPassDown, true, false, false, kHookChain},
        // Windows: the hook sees every key; with no field edited nothing is used and all goes back.
        {"Win32, Escape, no field", kWin32, kRepost, false, false, false, kHostWindow},
        {"Win32, Escape released, no field", kWin32, kRepost, false, true, false, kHostWindow},
        {"Win32, a letter typed into the field", kWin32, kRepost, true, false, true, kEditor},
        {"Win32, a key the field leaves", kWin32, kRepost, true, false, false, kHostWindow},
        {"Win32 quirk host, Escape, no field", kWin32, kPassDown, false, false, false, kHookChain},
        {"Win32 quirk host, released", kWin32, kPassDown, true, true, false, kHookChain},
        {"Win32 quirk host, a letter typed into the field", kWin32, kPassDown, true, false, true, kEditor},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HostKeyDestination(c.system, c.policy, c.fieldEdited, c.released, c.used), c.to) << c.what;
}

}  // namespace
}  // namespace nevik::test
