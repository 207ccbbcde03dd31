// ui-im-main.h: UiContext, the immediate-mode UI of the editor, and its widgets.
//
// Index of this file
//   [SECTION] Groups and text style
//   [SECTION] Widget arguments
//   [SECTION] UiContext
//
// How a frame goes. The platform delivers mouse, wheel and key events to the context's view
// handlers, which only record state. Once per frame the editor's Draw calls BeginFrame, runs the
// page code, which calls widget functions that both draw (into the context's draw list) and
// return what the user did, and calls EndFrame, which flushes the drawing and settles who owns
// the mouse buttons in the next frame. There is no retained widget tree: a widget is an integer
// id chosen by the page, and it exists in a frame when its function is called.
//
//   BeginFrame();
//   PushGroup(4096, offset);                    // groups nest, ids add up, offsets add up
//   if (Button(1, rect, "Load", 14, 0, kAlignCentre)) ...;
//   level = Fader(2, rect, 0, 1, level);
//   int changed = PopGroup();                   // 1, 2 or 0: which widget of the group changed
//   EndFrame();                                 // flush; settle mouse ownership
//
// Ids. A widget's full id is its id OR the id of the open group; group ids carry high bits (256,
// 4096, 8192, 0x10000 ...), widget ids small ones, so full ids are unique. The id -1 marks a
// disabled widget: it is drawn greyed out (palette entry 6) and never reacts.
//
// Coordinates: view pixels with y up from the bottom of the view; widget rectangles are UiRects
// (centre, half sizes) in the coordinates of the open group, which adds its offset.
//
// Thread safety: [window-thread] for everything.

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/byte_ring.h"
#include "base/value_mapping.h"
#include "neviklib/ui-draw-list.h"
#include "neviklib/ui-palette.h"
#include "neviklib/ui-types.h"
#include "neviklib/ui-view.h"

namespace nevik {

class UiFontmap;
struct GlTexture;
struct UiTextFieldLayout;

//-----------------------------------------------------------------------------
// [SECTION] Groups and text style
//-----------------------------------------------------------------------------

// One entry of the group stack. 16 bytes.
struct UiGroup {
    int id;          // 0   the sum of the ids of this and every enclosing group
    float offsetX;   // 4   the sum of the offsets
    float offsetY;   // 8
    int changedId;   // 12  0, or the id of the last widget inside whose value changed this frame
                     //     (for a nested group's widget: its id plus the nested group's id)
};
static_assert(sizeof(UiGroup) == 16);

// The text look of labels and widgets, set as a whole by SetTextStyle. 14 words on the 32-bit
// target (a pointer and 13 floats).
struct UiTextStyle {
    UiFontmap* font;            // font of labels and widgets
    UiColor labelBackground;    // Label: box fill
    UiColor labelText;          // Label: text
    UiColor labelShadow;        // Label: shadow, drawn one pixel right and down
    float textScale;            // multiplies every text size
};
static_assert(sizeof(UiTextStyle) == sizeof(UiFontmap*) + 13 * sizeof(float) +
                                         (sizeof(UiFontmap*) == 8 ? 4 : 0));

//-----------------------------------------------------------------------------
// [SECTION] Widget arguments
//-----------------------------------------------------------------------------

// Horizontal text alignment. TextField also justifies.
enum UiAlign : int {
    kAlignLeft = 0,     // 2 pixels in from the left edge
    kAlignRight = 1,    // 2 pixels in from the right edge
    kAlignCentre = 2,
    kAlignJustify = 3,  // TextField only: gaps widened to fill each line but the last
};

// XYPad modes: which area takes the press, how the point is held in range, what is drawn.
enum UiPadMode : int {
    kPadHandle = 0,      // handle square; the point stays on the disc of radius range; a square
    kPadArrow = 1,       // handle square; disc; a line from the centre and an arrowhead
    kPadAreaDisc = 2,    // whole rectangle; disc; nothing drawn (the page draws)
    kPadAreaClampX = 3,  // whole rectangle; x clamped to the range; nothing drawn
    kPadAreaClampY = 4,  // whole rectangle; y clamped to the range; nothing drawn
    kPadAreaClamp = 5,   // whole rectangle; both clamped; nothing drawn
};

// NumberDrag's unit output ('#' formats) holds this many bytes.
constexpr std::size_t kUnitOutSize = 32;

// The text a NumberDrag shows for `value`, by the format's first character:
//   '#'    FormatSI: the number without its leading pad space; the prefixed unit to unitOut
//          (kUnitOutSize bytes, or null)
//   '@'    FormatInline with SI prefix, '$' without; shown without the leading pad space
//   '~'    a choice list "~first\0second\0...\0~": the choice numbered by the value rounded
//          half up (0 below 0.5), or the closing "~" when the list is shorter
//   other  a printf format of one double
// Returns `text` (textSize bytes, always terminated), a position in it, or a choice inside
// `format`.
const char* NumberDragText(const char* format, float value, char* text, std::size_t textSize, char* unitOut);

//-----------------------------------------------------------------------------
// [SECTION] UiContext
//-----------------------------------------------------------------------------

class UiContext : public UiView {
public:
    static constexpr int kGroupDepth = 16;          // group stack entries
    static constexpr std::uint32_t kKeyQueueBytes = 4096;
    static constexpr int kDisabledId = -1;          // widget id of a disabled widget
    static constexpr int kPressedOnNothing = -1;    // activeId/rightActiveId: held, no widget has it
    static constexpr int kMaxTextFieldWords = 256;  // TextField lays out at most this many words

    // Flags: buttons, mouse moves, hover and wheel; all state zero; Label colours from palette
    // entry 0 with a transparent black shadow; text scale 1; no clipping; an empty key queue.
    UiContext(float initialWidth = 0.0f, float initialHeight = 0.0f);
    ~UiContext() override;

    // View handlers: they only record state for the next frame. The button handlers also take
    // the pointer position of the press or release; a release that comes before any frame saw its
    // press waits for the EndFrame after that frame (so a quick click still clicks once).
    void OnLeftButton(bool down, float px, float py) override;
    void OnRightButton(bool down, float px, float py) override;
    void OnMouseMove(float px, float py) override;
    void OnHover(bool inside) override;
    void OnWheel(float dx, float dy) override;
    void OnFocus(bool gained) override;
    // Queues the key value for the text field that has the keyboard. True when queued: the root
    // wants the keyboard (a text field had it in the last frame), the key went down and the queue
    // has room; otherwise false and the key goes on to the host.
    bool OnKey(bool down, int code) override;

    // Frame. Every PushGroup of a frame needs its PopGroup before EndFrame.
    // BeginFrame: no widget is hot, no group is open, skipAll is cleared; a new press that no
    //   widget owns yet takes the keyboard from the text field that had it.
    // EndFrame: flushes the drawing; asserts "m_pActiveGroup == 0"; settles the owners of both
    //   buttons for the next frame (a press no widget took belongs to nobody, -1, until the
    //   release); keeps the mouse captured while either button is owned and releases it after;
    //   drops the wheel and the keys that nothing used.
    void BeginFrame();
    void EndFrame();

    // Groups: PushGroup opens a group inside the open one (ids and offsets add up); beyond 16
    // levels the rest of the frame is skipped (skipAll). PopGroup closes it and returns the id of
    // the widget in it that changed this frame (0: none; a nested group's widget: its id plus
    // the nested group's id). Without an open group PopGroup returns 0.
    void PushGroup(int id, const float offset[2]);
    int PopGroup();

    // Text and drawing state.
    void SetFont(UiFontmap* newFont) { font = newFont; }
    void SetTextStyle(const UiTextStyle& style);
    int SetLayer(int newLayer) { return drawList.SetLayer(newLayer); }  // returns the previous one
    void PushClip(UiRect r);  // in group coordinates; one level
    void PopClip();

    // Text in the box whose bottom-left corner is (boxX, boxY): the box filled with `background`,
    // the text aligned (kAlignLeft, kAlignRight, kAlignCentre; other values start at boxX) and
    // centred vertically on its ascent-descent band, over its shadow (one pixel right and down),
    // one layer up. `size` already includes textScale. Nothing without a font.
    void DrawText(UiFontmap* textFont, const char* text, UiColor background, UiColor color, UiColor shadow, float boxX,
                  float boxY, float boxWidth, float boxHeight, float size, int align);

    // Widgets (ui-widgets.cpp, ui-text-field.cpp). Each takes an id and a rectangle in the
    // coordinates of the open group; while skipAll is set each returns at once without drawing
    // (a value widget returns its input, the others 0 or false).

    // A gradient rectangle (bottom colour, top colour). The id is not used.
    void Rect(int id, UiRect r, UiColor bottom, UiColor top);
    // The whole texture in the rectangle, tinted bottom to top. Nothing without a texture.
    void Image(int id, UiRect r, GlTexture* texture, UiColor bottom, UiColor top);
    // Text with the Label colours of the text style.
    void Label(int id, UiRect r, const char* text, float size, int align);
    // True in the frame in which the left button is released over it after being pressed on it.
    // style 1 shows the caller's selected state.
    bool Button(int id, UiRect r, const char* text, float size, int style, int align);
    // +1 for a left click or the wheel up, -1 for a right click or the wheel down, 0 otherwise
    // (also for a left and a right click released in the same frame).
    int StepButton(int id, UiRect r, const char* text, float size, int style, int align);
    // A horizontal track with a marker; dragging moves the marker pixel by pixel, 1/256 of a
    // pixel with Control held, 1/65536 with Alt held.
    float Fader(int id, UiRect r, float minimum, float maximum, float value);
    // A value box dragged up and down (256 pixels sweep the range; Control 1/256, Alt 1/65536)
    // and turned by the wheel. The format's first character selects the text: '#' number with
    // SI prefix, the prefixed unit going to unitOut (kUnitOutSize bytes, or null); '@' number
    // and prefixed unit; '$' number and unit; '~' a choice list "~first\0second\0...\0~"; any
    // other: a printf format of the value.
    float NumberDrag(int id, UiRect r, const char* format, float size, float minimum, float maximum, float value,
                     int mapping, int align, char* unitOut);
    // A point in -range..range on both axes over the rectangle, dragged by its handle (square
    // of half size |handleSize|) or by the whole rectangle (UiPadMode).
    UiPoint XYPad(int id, UiRect r, UiPoint point, float handleSize, float range, int mode);
    // A vertical scroll bar whose thumb stands for a window of 2 halfWindow value units, never
    // shorter than 2 minThumbHalf pixels; the thumb is dragged, a press on the bar beside it
    // pages by the window, and the wheel over wheelRect (group coordinates) moves it by
    // wheelStep per notch.
    float ScrollBar(int id, UiRect r, float minimum, float maximum, float value, float halfWindow, UiRect wheelRect,
                    float wheelStep, float minThumbHalf = 0.0f);
    // A word-wrapped editor of the NUL-terminated text in `text` (at least maxLength + 1
    // bytes); `caret` is a byte index the caller keeps. True when the text changed this frame.
    bool TextField(int id, UiRect r, char* text, float size, int align, int& caret, int maxLength);

    // Fields after the UiView fields, in order.
    bool mouseInside = false;          // the pointer is over this view
    bool leftDown = false;             // button states as the next frame sees them (a release
    bool rightDown = false;            //   may wait for a frame, see releaseHeld)
    float mouseX = 0.0f;               // pointer, view pixels, y up
    float mouseY = 0.0f;
    float wheelX = 0.0f;               // notches since the last EndFrame; a widget that uses
    float wheelY = 0.0f;               //   them sets them to 0, EndFrame drops the rest
    // Mouse ownership (see the table in ui-im-main.cpp):
    int hotId = 0;                     // widget under the pointer this frame; 0 = none
    int activeId = 0;                  // widget that owns the left button from its press to the
                                       //   EndFrame after the release; -1 = held, pressed on no
                                       //   widget, so none may take it before the release
    int rightActiveId = 0;             // the same for the right button (StepButton)
    int keyFocusId = 0;                // text field that has the keyboard; 0 = none
    float dragX = 0.0f;                // drag anchor of the active widget (ScrollBar: 1 while a
    float dragY = 0.0f;                //   press that paged holds the button, else 0)
    UiGroup groups[kGroupDepth] = {};  // group stack
    UiGroup* m_pActiveGroup = nullptr; // innermost open group; null outside any group
    bool skipAll = false;              // the group stack overflowed: widgets do nothing this frame
    UiFontmap* font = nullptr;         // font of labels and widgets
    UiColor labelBackground;           // Label colours
    UiColor labelText;
    UiColor labelShadow;
    float textScale = 1.0f;            // multiplies every text size
    UiRect clip{0.0f, 0.0f, 0.0f, 0.0f};  // clip rectangle, view coordinates
    bool clipOn = false;
    ByteRing keyQueue;                 // 32-bit key values for the text field with the keyboard
    UiDrawList drawList;

protected:
    // Input from outside the view's events, one place each so that a derived view can supply it.
    // Whether a modifier (kKeyControl, kKeyAlt) is held now: IsKeyDown's low byte.
    virtual bool ModifierHeld(int key) const;
    // Queues the clipboard's text as characters, one UTF-16 code unit each, while the queue has
    // room (Control+V in a text field).
    virtual void QueueClipboardText();
    // Puts a text field's byte string on the clipboard as UTF-16 (Control+C in a text field): the
    // bytes decoded as the context's font reads them, so a character reference goes as the
    // character it stands for, and a paste gives back the same text.
    virtual void CopyToClipboard(const char* text);

    // Queues one key value when the queue has room for it; false when full.
    bool QueueKey(std::uint32_t value);

private:
    void CaptureMouse(bool on);
    // TextField's Control+V: the clipboard's text queued ahead of the keys typed after it.
    void PasteAheadOfQueuedKeys();

    // Interaction steps shared by the widgets (ui-im-main.cpp).
    int FullId(int id) const;
    UiRect Placed(UiRect r) const;
    bool PointerOver(UiRect placed) const;
    bool TakeLeftButton(int fullId);
    void MarkChanged(int id);
    int PaletteEntry(int fullId, int style, bool over) const;
    void DrawWidgetText(const char* text, UiRect placed, float size, int align, int entry);

    // Clicks quicker than a frame. A frame sees only the button states, so a press and its
    // release that both arrive between two frames would never be seen. Until a frame has seen a
    // press, its release waits here with its pointer position, and EndFrame applies it: the next
    // frame sees the release where it happened, and the one after that the pointer's moves since.
    // (See the table in ui-im-main.cpp.)
    struct HeldRelease {
        bool pressUnseen = false;      // pressed since the last EndFrame
        bool releaseHeld = false;      // released before a frame saw the press
    };
    HeldRelease leftHeld, rightHeld;
    UiPoint heldReleaseAt{};           // where the held release happened
    UiPoint movedTo{};                 // the pointer after it: applied one frame later
    bool movedAfterRelease = false;
    bool moveWaits = false;            // movedTo waits for the next EndFrame
    void ButtonEvent(bool& buttonDown, HeldRelease& held, bool down, float px, float py);

    // The text field's layout (ui-text-field.cpp), reused from frame to frame.
    UiTextFieldLayout* textLayout = nullptr;  // created with the context
    bool keyboardTakenThisFrame = false;
    std::vector<std::uint32_t> keysAfterPaste;  // TextField's Control+V: keys typed after it
    char shownText[64] = {};           // NumberDrag's text, reused every frame
};

}  // namespace nevik
