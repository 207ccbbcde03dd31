// ui-im-main.cpp: UiContext: input handlers, frames, groups, text style, clipping, text drawing,
// the key queue and the interaction protocol the widgets share.
//
// Index of this file
//   [SECTION] Construction
//   [SECTION] View handlers
//   [SECTION] Frame
//   [SECTION] Groups
//   [SECTION] Text style, layers and clipping
//   [SECTION] DrawText
//   [SECTION] Key queue and outside input
//   [SECTION] Interaction protocol

#include "neviklib/ui-im-main.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "neviklib/platform-services.h"
#include "neviklib/ui-assert.h"
#include "neviklib/ui-event.h"
#include "neviklib/ui-fontmap.h"
#include "neviklib/ui-text.h"

namespace nevik {

// Defined in ui-text-field.cpp.
UiTextFieldLayout* NewTextFieldLayout();
void DeleteTextFieldLayout(UiTextFieldLayout* layout);

//-----------------------------------------------------------------------------
// [SECTION] Construction
//-----------------------------------------------------------------------------

UiContext::UiContext(float initialWidth, float initialHeight)
    : labelBackground(WidgetBackground(kPaletteNormal)),
      labelText(WidgetText(kPaletteNormal)),
      labelShadow{0.0f, 0.0f, 0.0f, 0.0f} {
    width = initialWidth;
    height = initialHeight;
    flags |= kViewButtons | kViewMouseMove | kViewHover | kViewWheel;
    keyQueue.Init();
    keyQueue.Resize(kKeyQueueBytes);
    textLayout = NewTextFieldLayout();
}

UiContext::~UiContext() { DeleteTextFieldLayout(textLayout); }

//-----------------------------------------------------------------------------
// [SECTION] View handlers
//-----------------------------------------------------------------------------
// The handlers only record state; widgets read it in the next frame.

void UiContext::OnLeftButton(bool down, float px, float py) { ButtonEvent(leftDown, leftHeld, down, px, py); }

void UiContext::OnRightButton(bool down, float px, float py) { ButtonEvent(rightDown, rightHeld, down, px, py); }

void UiContext::ButtonEvent(bool& buttonDown, HeldRelease& held, bool down, float px, float py) {
    if (!down && held.pressUnseen) {
        // Released before any frame saw the press (a click of a test tool, a tap on a touchpad):
        // the button stays down for the next frame and the release comes after it.
        held.releaseHeld = true;
        heldReleaseAt = UiPoint{px, py};
        movedAfterRelease = false;
        return;
    }
    buttonDown = down;
    moveWaits = false;
    held.pressUnseen = down;
    // A press again before the frame: the held release is void, one click is all a frame shows.
    held.releaseHeld = false;
    // The press also tells where it happened: a press that arrives without a move before it (a
    // host or a test that sends only the button) still lands on the widget under it.
    mouseX = px;
    mouseY = py;
}

void UiContext::OnMouseMove(float px, float py) {
    if (leftHeld.releaseHeld || rightHeld.releaseHeld) {
        // After a held release: the next frame sees the pointer where the button went down, the
        // one after it the release, and then this.
        movedTo = UiPoint{px, py};
        movedAfterRelease = true;
        return;
    }
    moveWaits = false;
    mouseX = px;
    mouseY = py;
}

void UiContext::OnHover(bool inside) { mouseInside = inside; }

void UiContext::OnWheel(float dx, float dy) {
    wheelX += dx;
    wheelY += dy;
}

void UiContext::OnFocus(bool gained) {
    if (!gained) keyFocusId = 0;
}

bool UiContext::OnKey(bool down, int code) {
    if (host == nullptr || !host->KeyboardWanted() || !down) return false;
    return QueueKey(static_cast<std::uint32_t>(code));
}

//-----------------------------------------------------------------------------
// [SECTION] Frame
//-----------------------------------------------------------------------------

void UiContext::BeginFrame() {
    hotId = 0;
    m_pActiveGroup = nullptr;
    skipAll = false;
    keyboardTakenThisFrame = false;
    // A new press that no widget owns yet takes the keyboard from the text field that has it;
    // a text field under the pointer takes it back in this frame.
    if (activeId == 0 && leftDown) keyFocusId = 0;
}

void UiContext::EndFrame() {
    // 1. Draw the frame; the layer returns to 0.
    drawList.Flush();

    // 2. Every PushGroup of the frame must have been matched by a PopGroup.
    NEVIK_UI_ASSERT(m_pActiveGroup == nullptr, "m_pActiveGroup == 0");

    if (leftDown) {
        // 3. Left button held: a press that no widget took belongs to nobody until the release.
        //    The context keeps the mouse for it as well, so that the release reaches it even
        //    when it happens outside the window.
        if (activeId == 0) {
            activeId = kPressedOnNothing;
            CaptureMouse(true);
        }
        if (!rightDown) rightActiveId = 0;
        else if (rightActiveId == 0) rightActiveId = kPressedOnNothing;
    } else {
        // 4. Left button up: nobody owns it. The mouse is released unless the right button is
        //    owned; the right button's owner is settled as in step 3.
        activeId = 0;
        if (rightActiveId == 0) {
            CaptureMouse(false);
            if (rightDown) {
                rightActiveId = kPressedOnNothing;
                CaptureMouse(true);
            }
        } else if (!rightDown) {
            rightActiveId = 0;
        }
    }

    // 5. Wheel movement that no widget used this frame is dropped.
    wheelX = 0.0f;
    wheelY = 0.0f;

    // 6. Releases held back for this frame: this frame saw the presses, the next one sees the
    //    releases where they happened, and the pointer's moves since then wait one frame more.
    if (moveWaits) {
        mouseX = movedTo.x;
        mouseY = movedTo.y;
        moveWaits = false;
    }
    if (leftHeld.releaseHeld || rightHeld.releaseHeld) {
        if (leftHeld.releaseHeld) leftDown = false;
        if (rightHeld.releaseHeld) rightDown = false;
        mouseX = heldReleaseAt.x;
        mouseY = heldReleaseAt.y;
        moveWaits = movedAfterRelease;
        movedAfterRelease = false;
    }
    leftHeld = HeldRelease{};
    rightHeld = HeldRelease{};

    // Keys queued while no text field had the keyboard in this frame have nobody to go to: they
    // are dropped rather than typed into the next field that takes the keyboard.
    if (!keyboardTakenThisFrame) {
        std::uint32_t discarded = 0;
        while (keyQueue.Queued() >= sizeof discarded) keyQueue.Read(&discarded, sizeof discarded);
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Groups
//-----------------------------------------------------------------------------
// Group ids add up (a nested group's id is the sum, not the OR, of the ids), offsets add up.
// PopGroup hands the changed widget's id to the enclosing group with the closed group's id added,
// so the page that opened the outer group learns which group and widget changed.

void UiContext::PushGroup(int id, const float offset[2]) {
    const float ox = offset != nullptr ? offset[0] : 0.0f;
    const float oy = offset != nullptr ? offset[1] : 0.0f;
    if (m_pActiveGroup == nullptr) {
        groups[0] = UiGroup{id, ox, oy, 0};
        m_pActiveGroup = &groups[0];
        return;
    }
    UiGroup* const outer = m_pActiveGroup;
    if (outer == &groups[kGroupDepth - 1]) {
        // Too deep: the rest of the frame draws and does nothing. The group is not entered, so
        // the page's PopGroup closes the parent; skipAll stays set until the next frame.
        skipAll = true;
        return;
    }
    UiGroup* const entry = outer + 1;
    *entry = UiGroup{outer->id + id, outer->offsetX + ox, outer->offsetY + oy, 0};
    m_pActiveGroup = entry;
}

int UiContext::PopGroup() {
    if (m_pActiveGroup == nullptr) return 0;
    UiGroup* const entry = m_pActiveGroup;
    const int changed = entry->changedId;
    if (entry == &groups[0]) {
        m_pActiveGroup = nullptr;
    } else {
        UiGroup* const outer = entry - 1;
        if (changed != 0) outer->changedId = changed + entry->id;
        m_pActiveGroup = outer;
    }
    return changed;
}

//-----------------------------------------------------------------------------
// [SECTION] Text style, layers and clipping
//-----------------------------------------------------------------------------

void UiContext::SetTextStyle(const UiTextStyle& style) {
    font = style.font;
    labelBackground = style.labelBackground;
    labelText = style.labelText;
    labelShadow = style.labelShadow;
    textScale = style.textScale;
}

void UiContext::PushClip(UiRect r) {
    clip = Placed(r);
    clipOn = true;
    drawList.SetClip(clip);
}

void UiContext::PopClip() {
    clipOn = false;
    drawList.ClearClip();
}

//-----------------------------------------------------------------------------
// [SECTION] DrawText
//-----------------------------------------------------------------------------

void UiContext::DrawText(UiFontmap* textFont, const char* text, UiColor background, UiColor color, UiColor shadow,
                         float boxX, float boxY, float boxWidth, float boxHeight, float size, int align) {
    if (textFont == nullptr || text == nullptr) return;

    // 1. The box, in the current layer. A transparent or empty fill would change no pixel: skipped.
    if (background.a > 0.0f && boxWidth > 0.0f && boxHeight > 0.0f)
        drawList.FillRect(UiRect{boxX + boxWidth / 2, boxY + boxHeight / 2, boxWidth / 2, boxHeight / 2}, background);

    // 2. Horizontal start by the alignment.
    float startX = boxX;
    switch (align) {
        case kAlignLeft: startX = boxX + 2.0f; break;
        case kAlignRight: startX = boxX - 2.0f + boxWidth - textFont->TextWidth(text) * size; break;
        case kAlignCentre: startX = boxX + (boxWidth - textFont->TextWidth(text) * size) / 2; break;
        default: break;
    }

    // 3. Baseline: the ascent-descent band centred in the box (the descent is negative).
    const float baseline = boxY + boxHeight / 2 - (textFont->Ascent() + textFont->Descent()) / 2 * size;

    // 4. One layer up, the shadow and then the text in one batch, so the text covers its shadow.
    //    A transparent shadow is not drawn.
    const int previousLayer = drawList.GetLayer();
    drawList.NextLayer();
    if (shadow.a > 0.0f) drawList.DrawText(UiPoint{startX + 1.0f, baseline - 1.0f}, shadow, textFont, size, text);
    drawList.DrawText(UiPoint{startX, baseline}, color, textFont, size, text);
    drawList.SetLayer(previousLayer);
}

//-----------------------------------------------------------------------------
// [SECTION] Key queue and outside input
//-----------------------------------------------------------------------------

bool UiContext::QueueKey(std::uint32_t value) {
    // More than 3 free bytes: room for one 32-bit value. A full queue drops the key.
    if (keyQueue.Capacity() - keyQueue.Queued() <= 3) return false;
    keyQueue.Write(&value, sizeof value);
    return true;
}

bool UiContext::ModifierHeld(int key) const { return (IsKeyDown(key) & 0xFF) != 0; }

void UiContext::QueueClipboardText() {
    ClipboardText* clipboard = ReadClipboardText(true);
    if (clipboard == nullptr) return;  // no text on the clipboard: nothing happens
    const auto* units = static_cast<const std::uint16_t*>(ClipboardData(clipboard));
    const std::size_t count = units != nullptr ? ClipboardSize(clipboard) / sizeof(std::uint16_t) : 0;
    for (std::size_t i = 0; i < count && units[i] != 0; ++i)
        if (!QueueKey(kCharacterTag | units[i])) break;
    ReleaseClipboardText(clipboard);
}

void UiContext::CopyToClipboard(const char* text) {
    std::vector<std::uint16_t> units;
    TextDecoder decoder(text, font != nullptr ? font->Encoding() : kEncodingByte,
                        font != nullptr ? font->Entities() : true);
    std::uint32_t codePoint = 0;
    std::size_t last = 0;
    while (decoder.Next(codePoint, last)) {
        if (codePoint >= 0x10000 && codePoint <= 0x10FFFF) {
            units.push_back(static_cast<std::uint16_t>(0xD800 + ((codePoint - 0x10000) >> 10)));
            units.push_back(static_cast<std::uint16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<std::uint16_t>(codePoint <= 0xFFFF ? codePoint : 0xFFFD));
        }
    }
    WriteClipboardText(units.data(), units.size());
}

void UiContext::CaptureMouse(bool on) {
    if (host != nullptr) host->SetCapture(on ? this : nullptr);
}

//-----------------------------------------------------------------------------
// [SECTION] Interaction protocol
//-----------------------------------------------------------------------------
// Every interactive widget follows the same steps, in this order:
//   1. id        full id = id | open group's id (-1 stays -1: disabled, never reacts)
//   2. layout    the rectangle moved by the group's offset
//   3. hit test  the pointer is inside this view, inside the rectangle and, while clipping,
//                inside the clip rectangle
//   4. behaviour hotId = full id when over; a press that nobody owns is taken (activeId, the
//                mouse captured, the drag anchor recorded); the active widget follows the drag,
//                also outside its rectangle; a changed value stores the widget's id as the
//                group's changedId
//   5. draw      palette entry: 6 disabled; otherwise style + 4 while pressed and under the
//                pointer, style + 2 while under the pointer and nobody owns the button, style
//
// Mouse ownership of the left button, frame by frame. "Button" is the state the view handlers
// recorded before the frame; a button-like widget A fires when the button is released over it
// after being pressed on it:
//
//   frame | button | pointer  | activeId | in the widget call                | EndFrame
//   ------+--------+----------+----------+-----------------------------------+------------------
//   1     | up     | over A   | 0        | hot = A, A looks hovered          | activeId 0
//   2     | down   | over A   | 0        | A takes it: activeId = A, capture | keeps A
//         |        |          |          | and anchor; A looks pressed       |
//   3     | down   | off A    | A        | A follows the drag; looks normal  | keeps A
//   4     | up     | over A   | A        | hot = active = A, button up:      | activeId 0,
//         |        |          |          | A fires                           | capture released
//   4'    | up     | off A    | A        | no click                          | activeId 0
//   Pressed on empty space:
//   2     | down   | no widget| 0        | nobody takes it                   | activeId -1
//   3     | down   | over B   | -1       | hot = B; B may not take it and    | keeps -1
//         |        |          |          | looks normal                      |
//   4     | up     | over B   | -1       | no click                          | activeId 0
//   Pressed and released between two frames (a test tool's click, a tap):
//   2     | down   | over A   | 0        | A takes it (the release is held)  | keeps A; the held
//         |        |          |          |                                   | release: button up
//   3     | up     | over A   | A        | A fires                           | activeId 0
//
// The right button has its own owner, rightActiveId, settled the same way (StepButton takes it).

int UiContext::FullId(int id) const {
    if (id == kDisabledId) return kDisabledId;
    return m_pActiveGroup != nullptr ? (id | m_pActiveGroup->id) : id;
}

UiRect UiContext::Placed(UiRect r) const {
    if (m_pActiveGroup != nullptr) {
        r.cx += m_pActiveGroup->offsetX;
        r.cy += m_pActiveGroup->offsetY;
    }
    return r;
}

bool UiContext::PointerOver(UiRect placed) const {
    if (!mouseInside) return false;
    if (!(std::fabs(mouseX - placed.cx) < placed.hw && std::fabs(mouseY - placed.cy) < placed.hh)) return false;
    if (clipOn && !(std::fabs(mouseX - clip.cx) < clip.hw && std::fabs(mouseY - clip.cy) < clip.hh)) return false;
    return true;
}

bool UiContext::TakeLeftButton(int fullId) {
    if (fullId == kDisabledId || activeId != 0 || !leftDown) return false;
    activeId = fullId;
    CaptureMouse(true);
    return true;
}

void UiContext::MarkChanged(int id) {
    if (m_pActiveGroup != nullptr) m_pActiveGroup->changedId = id;
}

int UiContext::PaletteEntry(int fullId, int style, bool over) const {
    if (fullId == kDisabledId) return kPaletteDisabled;
    const int base = style != 0 ? 1 : 0;
    if (over && activeId == fullId) return base + kPalettePressed;
    if (over && activeId == 0) return base + kPaletteHovered;
    return base + kPaletteNormal;
}

}  // namespace nevik
