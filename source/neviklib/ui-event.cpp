// ui-event.cpp: the key table, the keyboard hook's decisions and the event dispatcher.
//
// Index of this file
//   [SECTION] Key codes
//   [SECTION] Keyboard hook rules
//   [SECTION] Hit test
//   [SECTION] Dispatcher

#include "neviklib/ui-event.h"

#include "neviklib/editor-window.h"

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] Key codes
//-----------------------------------------------------------------------------

int KeyCodeForVirtualKey(unsigned virtualKey) {
    static constexpr struct {
        unsigned virtualKey;
        int code;
    } kTable[] = {
        {vk::kLButton, kKeyLeftButton}, {vk::kRButton, kKeyRightButton}, {vk::kMButton, kKeyMiddleButton},
        {vk::kShift, kKeyShift},        {vk::kCapital, kKeyCapsLock},    {vk::kControl, kKeyControl},
        {vk::kMenu, kKeyAlt},           {vk::kLWin, kKeyWindows},        {vk::kLeft, kKeyLeft},
        {vk::kRight, kKeyRight},        {vk::kUp, kKeyUp},               {vk::kDown, kKeyDown},
        {vk::kHome, kKeyHome},          {vk::kEnd, kKeyEnd},             {vk::kPrior, kKeyPageUp},
        {vk::kNext, kKeyPageDown},      {vk::kInsert, kKeyInsert},       {vk::kDelete, kKeyDelete},
        {vk::kVolumeUp, kKeyVolumeUp},  {vk::kVolumeDown, kKeyVolumeDown}, {vk::kVolumeMute, kKeyVolumeMute},
    };
    if (virtualKey >= vk::kF1 && virtualKey <= vk::kF12) return kKeyF1 + static_cast<int>(virtualKey - vk::kF1);
    for (const auto& row : kTable)
        if (row.virtualKey == virtualKey) return row.code;
    return kKeyOther;
}

int KeyCodeForKeysym(unsigned keysym) {
    static constexpr struct {
        unsigned keysym;
        int code;
    } kTable[] = {
        {xk::kShiftLeft, kKeyShift},       {xk::kShiftRight, kKeyShift},         {xk::kCapsLock, kKeyCapsLock},
        {xk::kControlLeft, kKeyControl},   {xk::kControlRight, kKeyControl},     {xk::kAltLeft, kKeyAlt},
        {xk::kAltRight, kKeyAlt},          {xk::kSuperLeft, kKeyWindows},        {xk::kSuperRight, kKeyWindows},
        {xk::kLeft, kKeyLeft},             {xk::kKeypadLeft, kKeyLeft},          {xk::kRight, kKeyRight},
        {xk::kKeypadRight, kKeyRight},     {xk::kUp, kKeyUp},                    {xk::kKeypadUp, kKeyUp},
        {xk::kDown, kKeyDown},             {xk::kKeypadDown, kKeyDown},          {xk::kHome, kKeyHome},
        {xk::kKeypadHome, kKeyHome},       {xk::kEnd, kKeyEnd},                  {xk::kKeypadEnd, kKeyEnd},
        {xk::kPageUp, kKeyPageUp},         {xk::kKeypadPageUp, kKeyPageUp},      {xk::kPageDown, kKeyPageDown},
        {xk::kKeypadPageDown, kKeyPageDown}, {xk::kInsert, kKeyInsert},          {xk::kKeypadInsert, kKeyInsert},
        {xk::kDelete, kKeyDelete},         {xk::kKeypadDelete, kKeyDelete},      {xk::kVolumeUp, kKeyVolumeUp},
        {xk::kVolumeDown, kKeyVolumeDown}, {xk::kVolumeMute, kKeyVolumeMute},
    };
    if (keysym >= xk::kF1 && keysym <= xk::kF12) return kKeyF1 + static_cast<int>(keysym - xk::kF1);
    for (const auto& row : kTable)
        if (row.keysym == keysym) return row.code;
    return 0;
}

std::uint16_t KeyCharacter(std::uint16_t mapped, bool shiftDown, bool capsLockOn,
                           std::uint16_t (*toUpper)(std::uint16_t), std::uint16_t (*toLower)(std::uint16_t)) {
    if (mapped == 0) return 0;
    return (shiftDown || capsLockOn) ? toUpper(mapped) : toLower(mapped);
}

std::uint16_t ControlCharacter(std::uint16_t character, bool controlDown) {
    if (!controlDown) return character;
    if (character >= 'a' && character <= 'z') return static_cast<std::uint16_t>(character - 'a' + 1);
    if (character >= 'A' && character <= 'Z') return static_cast<std::uint16_t>(character - 'A' + 1);
    return character;
}

//-----------------------------------------------------------------------------
// [SECTION] Keyboard hook rules
//-----------------------------------------------------------------------------

HookKeyAction RouteHookKey(bool released, bool handled, HostKeyPolicy policy) {
    const bool passDown = policy == HostKeyPolicy::kPassDownHookChain;
    if (released) return passDown ? HookKeyAction{false, false} : HookKeyAction{true, true};
    if (passDown) return HookKeyAction{false, handled};
    return HookKeyAction{!handled, true};
}

KeyDestination HostKeyDestination(KeyWindowSystem system, HostKeyPolicy policy, bool editorWantsKeys, bool released,
                                  bool used) {
    if (system == KeyWindowSystem::kX11 && !editorWantsKeys) return KeyDestination::kHostDirect;
    const HookKeyAction action = RouteHookKey(released, used, policy);
    if (action.postToHost) return KeyDestination::kHostWindow;
    return action.swallow ? KeyDestination::kEditor : KeyDestination::kHookChain;
}

//-----------------------------------------------------------------------------
// [SECTION] Hit test
//-----------------------------------------------------------------------------

namespace {

bool Contains(const UiView& view, float px, float py) {
    return px >= 0.0f && px < view.width && py >= 0.0f && py < view.height;
}

// (px, py) is relative to `view`, which contains it. Children are tested newest first:
// firstChild->next, next, ..., firstChild.
UiView* DeepestAt(UiView& view, float px, float py, float& localX, float& localY) {
    if (UiView* first = view.firstChild) {
        UiView* child = first->next;
        while (true) {
            const float cx = px - child->x, cy = py - child->y;
            if (Contains(*child, cx, cy)) return DeepestAt(*child, cx, cy, localX, localY);
            if (child == first) break;
            child = child->next;
        }
    }
    localX = px;
    localY = py;
    return &view;
}

}  // namespace

UiView* HitTest(UiView& root, float px, float py, float& localX, float& localY) {
    if (!Contains(root, px, py)) return nullptr;
    return DeepestAt(root, px, py, localX, localY);
}

//-----------------------------------------------------------------------------
// [SECTION] Dispatcher
//-----------------------------------------------------------------------------
// Mouse position (types 1 to 3): window client pixels, y down, become root pixels, y up, at pixel
// centres: local x = x + 0.5 - rect.left, local y = (rect.bottom - rect.top) - y - 0.5. The target
// is the captured view (point made relative to it through its ancestors) or else the hit test.
//
//   type | routing                                                               | result
//   -----+-----------------------------------------------------------------------+-----------------
//   3    | target != hovered: OnHover(false) to the old one (flag kViewHover),   | handled
//        | hovered = target, OnHover(true) to it (kViewHover); then OnMouseMove  |
//        | (kViewMouseMove)                                                      |
//   1    | target != focused: OnFocus(false) to the old one, focused = target,   | handled
//        | OnFocus(true); then the button's operation, down (kViewButtons)       |
//   2    | the button's operation, up (kViewButtons)                             | handled
//   4    | hovered: OnHover(false) (kViewHover); hovered = null                  | handled
//   5, 6 | focused view with kViewWheel: OnWheel(notches, 0) / OnWheel(0, ...)   | when delivered
//   7    | focused: OnFocus(false); focused = null                               | handled
//   8    | focused view: OnKey(true, code) when code != 0, OnKey(true,           | when either
//        | kCharacterTag | character) when character != 0; none: not handled     | returned true
//   9    | the timer tick                                                        | handled
//   else | nothing                                                               | not handled
//
// Mouse events (1 to 3) are handled even without a target, so the window procedure never hands
// them to DefWindowProcA. Wheel and keys go to the focused view (the one last pressed), not to the
// view under the mouse.

namespace {

void PressButton(UiView& view, std::uint8_t button, bool down, float px, float py) {
    if (!(view.flags & kViewButtons)) return;
    switch (button) {
    case kButtonLeft: view.OnLeftButton(down, px, py); break;
    case kButtonRight: view.OnRightButton(down, px, py); break;
    case kButtonMiddle: view.OnMiddleButton(down, px, py); break;
    default: break;
    }
}

UiView* MouseTarget(EditorWindow& root, const UiEvent& event, float& px, float& py) {
    const float rootX = event.x + 0.5f - static_cast<float>(root.rect.left);
    const float rootY = static_cast<float>(root.rect.bottom - root.rect.top) - event.y - 0.5f;
    if (UiView* target = root.captured) {
        px = rootX;
        py = rootY;
        for (UiView* v = target; v != nullptr && v != &root; v = v->parent) {
            px -= v->x;
            py -= v->y;
        }
        return target;
    }
    return HitTest(root, rootX, rootY, px, py);
}

}  // namespace

bool DispatchEvent(void* /*window*/, UiEvent* event, EditorWindow* root) {
    if (event == nullptr || root == nullptr) return false;
    switch (event->type) {
    case kEventButtonDown:
    case kEventButtonUp:
    case kEventMouseMove: {
        float px = 0.0f, py = 0.0f;
        UiView* target = MouseTarget(*root, *event, px, py);
        if (target == nullptr) return true;
        if (event->type == kEventMouseMove) {
            if (target != root->hovered) {
                if (UiView* old = root->hovered; old && (old->flags & kViewHover)) old->OnHover(false);
                root->hovered = target;
                if (target->flags & kViewHover) target->OnHover(true);
            }
            if (target->flags & kViewMouseMove) target->OnMouseMove(px, py);
        } else if (event->type == kEventButtonDown) {
            if (target != root->focused) {
                if (UiView* old = root->focused) old->OnFocus(false);
                root->focused = target;
                target->OnFocus(true);
            }
            PressButton(*target, event->code, true, px, py);
        } else {
            PressButton(*target, event->code, false, px, py);
        }
        return true;
    }
    case kEventMouseLeave:
        if (UiView* old = root->hovered) {
            if (old->flags & kViewHover) old->OnHover(false);
            root->hovered = nullptr;
        }
        return true;
    case kEventWheelX:
    case kEventWheelY: {
        UiView* target = root->focused;
        if (target == nullptr || !(target->flags & kViewWheel)) return false;
        const auto notches = static_cast<float>(event->WheelNotches());
        if (event->type == kEventWheelX) target->OnWheel(notches, 0.0f);
        else target->OnWheel(0.0f, notches);
        return true;
    }
    case kEventFocusLost:
        if (UiView* old = root->focused) {
            old->OnFocus(false);
            root->focused = nullptr;
        }
        return true;
    case kEventKey: {
        UiView* target = root->focused;
        if (target == nullptr) return false;
        bool handled = false;
        if (event->code != 0) handled = target->OnKey(true, event->code) || handled;
        if (event->character != 0)
            handled = target->OnKey(true, static_cast<int>(kCharacterTag | event->character)) || handled;
        return handled;
    }
    case kEventTick:
        root->Tick();
        return true;
    default:
        return false;
    }
}

}  // namespace nevik
