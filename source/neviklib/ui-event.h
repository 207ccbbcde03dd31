// ui-event.h: UiEvent, the record every input source hands to the editor window's dispatcher,
// the key codes (UiKey) and the routing rules as plain functions.
//
// Index of this file
//   [SECTION] UiEvent
//   [SECTION] Key codes
//   [SECTION] Keyboard hook rules
//   [SECTION] Where a key goes
//   [SECTION] Dispatcher
//
// Three sources feed DispatchEvent on the window's thread: the child window's procedure (mouse,
// wheel, focus), the thread keyboard hook (keys) and the 33 ms window timer (frames). The Win32
// side only translates messages into UiEvents and applies the decisions made here, so that the
// rules run and are tested on every platform.

#pragma once

#include <cstddef>
#include <cstdint>

namespace nevik {

class EditorWindow;
class UiView;

//-----------------------------------------------------------------------------
// [SECTION] UiEvent
//-----------------------------------------------------------------------------

enum UiEventType : std::int32_t {
    kEventButtonDown = 1,
    kEventButtonUp = 2,
    kEventMouseMove = 3,
    kEventMouseLeave = 4,
    kEventWheelX = 5,     // horizontal wheel
    kEventWheelY = 6,     // vertical wheel
    kEventFocusLost = 7,  // keyboard focus lost
    kEventKey = 8,        // key pressed
    kEventTick = 9,       // timer tick: one frame
};

enum UiButton : std::uint8_t { kButtonLeft = 2, kButtonRight = 3, kButtonMiddle = 4 };

// 16 bytes, zero-initialised for every event.
struct UiEvent {
    std::int32_t type = 0;        // 0   UiEventType
    float x = 0.0f;               // 4   mouse events: pixels from the client area's left
    float y = 0.0f;               // 8   mouse events: pixels from the client area's top
    std::uint16_t character = 0;  // 12  key event: UTF-16 code unit, 0 when none
    std::uint8_t zero = 0;        // 14  always 0
    std::uint8_t code = 0;        // 15  types 1, 2: UiButton; 5, 6: signed wheel notches; 8: UiKey

    std::int8_t WheelNotches() const { return static_cast<std::int8_t>(code); }
    void SetWheelNotches(int notches) { code = static_cast<std::uint8_t>(static_cast<std::int8_t>(notches)); }
};
static_assert(sizeof(UiEvent) == 16);
static_assert(offsetof(UiEvent, x) == 4 && offsetof(UiEvent, y) == 8);
static_assert(offsetof(UiEvent, character) == 12 && offsetof(UiEvent, zero) == 14 && offsetof(UiEvent, code) == 15);

// The wheel message's delta (signed high word of wParam, 120 per notch) in whole notches,
// truncated toward zero: half a notch gives 0 and is still delivered.
constexpr int WheelNotchesFromDelta(std::int16_t delta) { return delta / 120; }

//-----------------------------------------------------------------------------
// [SECTION] Key codes
//-----------------------------------------------------------------------------
// A key reaches OnKey as one 32-bit value: a UiKey code, or kCharacterTag | character. The tag
// keeps code 13 (Down) apart from the character 13 (Enter).

enum UiKey : int {
    kKeyOther = 1,
    kKeyLeftButton = 2, kKeyRightButton = 3, kKeyMiddleButton = 4,
    kKeyShift = 5, kKeyCapsLock = 6, kKeyControl = 7, kKeyAlt = 8, kKeyWindows = 9,
    kKeyLeft = 10, kKeyRight = 11, kKeyUp = 12, kKeyDown = 13,
    kKeyHome = 14, kKeyEnd = 15, kKeyPageUp = 16, kKeyPageDown = 17, kKeyInsert = 18, kKeyDelete = 19,
    kKeyF1 = 20,  // F1..F12 are 20..31
    kKeyF12 = 31,
    kKeyVolumeUp = 32, kKeyVolumeDown = 33, kKeyVolumeMute = 34,
};

constexpr std::uint32_t kCharacterTag = 0xC0DE0000u;

// Win32 virtual-key codes of the table (the values are Windows' own, named here so that the
// table is the same on every platform).
namespace vk {
constexpr unsigned kLButton = 0x01, kRButton = 0x02, kMButton = 0x04, kShift = 0x10, kControl = 0x11,
                   kMenu = 0x12, kCapital = 0x14, kPrior = 0x21, kNext = 0x22, kEnd = 0x23, kHome = 0x24,
                   kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28, kInsert = 0x2D, kDelete = 0x2E,
                   kLWin = 0x5B, kF1 = 0x70, kF12 = 0x7B, kVolumeMute = 0xAD, kVolumeDown = 0xAE,
                   kVolumeUp = 0xAF;
}  // namespace vk

// The UiKey of a virtual key that has no character; keys not in the table give kKeyOther.
int KeyCodeForVirtualKey(unsigned virtualKey);

// X11 keysyms of the same keys (the values are the X protocol's, named here so that the table
// is the same on every platform). Keypad keys without Num Lock count as their main-block keys.
namespace xk {
constexpr unsigned kHome = 0xFF50, kLeft = 0xFF51, kUp = 0xFF52, kRight = 0xFF53, kDown = 0xFF54,
                   kPageUp = 0xFF55, kPageDown = 0xFF56, kEnd = 0xFF57, kInsert = 0xFF63,
                   kKeypadHome = 0xFF95, kKeypadLeft = 0xFF96, kKeypadUp = 0xFF97, kKeypadRight = 0xFF98,
                   kKeypadDown = 0xFF99, kKeypadPageUp = 0xFF9A, kKeypadPageDown = 0xFF9B, kKeypadEnd = 0xFF9C,
                   kKeypadInsert = 0xFF9E, kKeypadDelete = 0xFF9F, kF1 = 0xFFBE, kF12 = 0xFFC9,
                   kShiftLeft = 0xFFE1, kShiftRight = 0xFFE2, kControlLeft = 0xFFE3, kControlRight = 0xFFE4,
                   kCapsLock = 0xFFE5, kAltLeft = 0xFFE9, kAltRight = 0xFFEA, kSuperLeft = 0xFFEB,
                   kSuperRight = 0xFFEC, kDelete = 0xFFFF, kVolumeDown = 0x1008FF11, kVolumeMute = 0x1008FF12,
                   kVolumeUp = 0x1008FF13;
}  // namespace xk

// The UiKey of a keysym that names one of the table's keys, 0 for every other keysym (its text,
// if any, is the key's character). Delete gives kKeyDelete, not the character 127 that the X
// keyboard layout types for it, as on Windows.
int KeyCodeForKeysym(unsigned keysym);

// The character of a key as the hook delivers it: upper case with Shift held or Caps Lock on
// (both together still give upper case), lower case otherwise. `toUpper`/`toLower` are the
// platform's wide-character case maps (towupper/towlower).
std::uint16_t KeyCharacter(std::uint16_t mapped, bool shiftDown, bool capsLockOn,
                           std::uint16_t (*toUpper)(std::uint16_t), std::uint16_t (*toLower)(std::uint16_t));
// With Control held a letter types its control character, as on a terminal and as X11's key
// lookup gives it: Control+A is 1 ... Control+C 3 (copy in a text field), Control+V 22 (paste).
// Every other character, and any character without Control, stays as it is.
std::uint16_t ControlCharacter(std::uint16_t character, bool controlDown);

//-----------------------------------------------------------------------------
// [SECTION] Keyboard hook rules
//-----------------------------------------------------------------------------
// What the hook does with a key that reached an editor window (Alt not held, hook code >= 0),
// by the host's key policy (HostKeyPolicy, asked of the window's owner):
//
//   key      | kRepostToHost                             | kPassDownHookChain
//   ---------+-------------------------------------------+------------------------------------
//   released | post WM_KEYUP to the root ancestor, eat    | pass on down the hook chain
//   pressed, | (dispatched) eat                          | (dispatched) eat
//   handled  |                                           |
//   pressed, | (dispatched) post WM_KEYDOWN to the root  | (dispatched) pass on
//   not      | ancestor, eat                             |
//   handled  |                                           |
//
// So apart from the hosts that read keys from the hook chain, the host's top-level window sees
// every key the editor does not consume as a posted message, and never the hooked key message.

enum class HostKeyPolicy {
    kRepostToHost,       // keys the editor leaves go to the host's top-level window as messages
    kPassDownHookChain,  // they continue down the hook chain (hosts that read keys there)
};

struct HookKeyAction {
    bool postToHost;  // post the key message to the focused window's root ancestor
    bool swallow;     // return 1 from the hook; otherwise CallNextHookEx
};

HookKeyAction RouteHookKey(bool released, bool handled, HostKeyPolicy policy);

//-----------------------------------------------------------------------------
// [SECTION] Where a key goes
//-----------------------------------------------------------------------------
// Keys the editor does not use go back to the host, as the host expects them. By window system,
// the host's key policy, whether a view of the editor wants the keyboard (a text field being
// edited) and whether the editor used the key:
//
//   window system | policy             | editor wants keys | key                       | goes to
//   --------------+--------------------+-------------------+---------------------------+------------------
//   X11           | any                | no                | any                       | kHostDirect
//   X11, Win32    | kRepostToHost      | yes (X11), any    | pressed, used             | kEditor
//   X11, Win32    | kRepostToHost      | yes (X11), any    | pressed unused, released  | kHostWindow
//   X11, Win32    | kPassDownHookChain | yes (X11), any    | pressed, used             | kEditor
//   X11, Win32    | kPassDownHookChain | yes (X11), any    | pressed unused, released  | kHookChain
//
// On Windows the thread's keyboard hook sees every key, whatever has the focus; RouteHookKey
// decides (a key no view wants is one the editor did not use). On X11 the child window takes key
// events (selects them and holds the input focus) only while a view wants the keyboard; every
// other key the X server delivers to the host's own windows, as if the editor were not there.
//
// Rationale: a toolkit host reads its keys through the X input extension and drops the core key
// events another client sends it, so a key the editor reposts never reaches it. Audacity 3.2
// (wxWidgets on GTK 3) is one: Escape did not close its effect dialog once the editor had been
// clicked, because the editor held the focus and its reposted Escape went nowhere. Only keys the
// editor had while a text field is edited are still sent to the host's window (an Xlib host reads
// them).

enum class KeyWindowSystem { kX11, kWin32 };

enum class KeyDestination {
    kEditor,      // the editor used it
    kHostWindow,  // handed to the host's window: posted to the top-level (Win32), sent (X11)
    kHookChain,   // left to the next hook of the chain (Win32); X11: dropped
    kHostDirect,  // never taken by the editor: the window system delivers it to the host's windows
};

KeyDestination HostKeyDestination(KeyWindowSystem system, HostKeyPolicy policy, bool editorWantsKeys, bool released,
                                  bool used);

//-----------------------------------------------------------------------------
// [SECTION] Dispatcher
//-----------------------------------------------------------------------------

// [window-thread] Routes one event through the tree of `root` (ui-event.cpp has the table).
// True when handled. `window` is the child window the event came from (unused by the rules).
bool DispatchEvent(void* window, UiEvent* event, EditorWindow* root);

// The deepest view of `root`'s tree containing the root-local point (px, py), children tested
// newest first; the point relative to that view in (localX, localY). Null when the root itself
// does not contain it.
UiView* HitTest(UiView& root, float px, float py, float& localX, float& localY);

// [any-thread] Modifier polling for widgets: Shift (5), Control (7), Alt (8) and Windows (9) are
// read from the keyboard; Caps Lock (6) and every other code read virtual key 0. The low byte is
// 1 when the key state was non-zero; the high byte keeps the system's state byte. Linux: 0.
int IsKeyDown(int code);

}  // namespace nevik
