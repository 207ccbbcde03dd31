// ui_harness.h: a UiContext under a real EditorWindow root, driven frame by frame with synthetic
// events that go through the window's dispatcher, as the platform delivers them.
//
//   MoveTo(x, y)      the pointer to view pixel (x, y), y up
//   Press / Release   left or right button at the pointer
//   Wheel(notches)    vertical wheel
//   Type(character)   a key with a character (queued only while a text field has the keyboard)
//   Frame(body)       BeginFrame, body(), EndFrame, as the window's timer tick does
//
// Natively an offscreen OSMesa context is current, so EndFrame draws for real; the Windows
// build draws with no context current, which OpenGL ignores.

#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "neviklib/editor-window.h"
#include "neviklib/ui-event.h"
#include "neviklib/ui-im-main.h"
#ifndef _WIN32
#include "support/neviklib/render_support.h"
#endif

namespace nevik::test {

constexpr float kViewWidth = 320.0f;
constexpr float kViewHeight = 240.0f;

// The context with its outside input under the test's control.
class TestContext final : public UiContext {
public:
    TestContext(float viewWidth, float viewHeight) : UiContext(viewWidth, viewHeight) {}
    bool controlHeld = false;
    bool altHeld = false;
    std::u16string clipboard;  // Control+V pastes this; empty: nothing on the clipboard
    bool platformClipboard = false;  // Control+C and Control+V use the platform's clipboard instead

protected:
    bool ModifierHeld(int key) const override {
        return (key == kKeyControl && controlHeld) || (key == kKeyAlt && altHeld);
    }
    void QueueClipboardText() override {
        if (platformClipboard) return UiContext::QueueClipboardText();
        for (char16_t unit : clipboard)
            if (!QueueKey(kCharacterTag | unit)) break;
    }
    void CopyToClipboard(const char* text) override {
        if (platformClipboard) return UiContext::CopyToClipboard(text);
        clipboard.clear();
        for (const char* c = text; *c != '\0'; ++c) clipboard += static_cast<char16_t>(static_cast<unsigned char>(*c));
    }
};

class UiHarness : public ::testing::Test {
protected:
    explicit UiHarness(float viewWidth = kViewWidth, float viewHeight = kViewHeight)
        : root(nullptr, viewWidth, viewHeight),
          heightPixels(viewHeight)
#ifndef _WIN32
          , gl(static_cast<int>(viewWidth), static_cast<int>(viewHeight))
#endif
    {
        ui = new TestContext(viewWidth, viewHeight);  // owned by the root's tree
        ui->SetParent(&root);
        root.focused = ui;     // as after the first click into the editor: wheel and keys go here
    }

    void Send(std::int32_t type, float x, float y, std::uint8_t code = 0, std::uint16_t character = 0) {
        UiEvent event;
        event.type = type;
        // Window client coordinates (y from the top) of the view pixel centre (x, y).
        event.x = x - 0.5f;
        event.y = heightPixels - y - 0.5f;
        event.code = code;
        event.character = character;
        DispatchEvent(nullptr, &event, &root);
    }
    void MoveTo(float x, float y) {
        px = x;
        py = y;
        Send(kEventMouseMove, x, y);
    }
    void MoveBy(float dx, float dy) { MoveTo(px + dx, py + dy); }
    void Press(std::uint8_t button = kButtonLeft) { Send(kEventButtonDown, px, py, button); }
    void Release(std::uint8_t button = kButtonLeft) { Send(kEventButtonUp, px, py, button); }
    void Wheel(int notches) {
        UiEvent event;
        event.type = kEventWheelY;
        event.SetWheelNotches(notches);
        DispatchEvent(nullptr, &event, &root);
    }
    bool Type(std::uint16_t character) {
        UiEvent event;
        event.type = kEventKey;
        event.character = character;
        return DispatchEvent(nullptr, &event, &root);
    }
    bool PressKey(int code) {
        UiEvent event;
        event.type = kEventKey;
        event.code = static_cast<std::uint8_t>(code);
        return DispatchEvent(nullptr, &event, &root);
    }
    template <class Body>
    void Frame(Body&& body) {
        root.keyboardWanted = 0;  // the tick clears it before every frame
#ifndef _WIN32
        gl.Clear();
#endif
        ui->BeginFrame();
        body();
        ui->EndFrame();
    }

    EditorWindow root;
    float heightPixels;  // the view's height: window y = height - view y
    TestContext* ui = nullptr;
#ifndef _WIN32
    OffscreenGl gl;
#endif
    float px = 0.0f, py = 0.0f;
};

}  // namespace nevik::test
