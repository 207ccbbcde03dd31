// view_recorder.h: a UiView that records every call it receives, for the routing tests.

#pragma once

#include "neviklib/ui-view.h"

#include <cstdio>
#include <string>
#include <vector>

namespace nevik::test {

// Every received call becomes one "name: event" line in a log several views can share, so a test
// sees the order in which calls reached the views of a tree.
class RecordingView : public UiView {
public:
    // Size, position and flags are stored straight into the UiView fields, so constructing the
    // view adds nothing to the log.
    RecordingView(std::string viewName, std::vector<std::string>* sharedLog, float w = 0.0f, float h = 0.0f,
                  float px = 0.0f, float py = 0.0f, std::uint32_t viewFlags = 0)
        : name(std::move(viewName)), log(sharedLog) {
        width = w;
        height = h;
        x = px;
        y = py;
        flags = viewFlags;
    }

    void OnGlCreate(int open) override { Note("glcreate " + std::to_string(open)); }
    void OnGlDestroy(int open) override { Note("gldestroy " + std::to_string(open)); }
    void OnResize(float w, float h) override { Note("resize " + Num(w) + " " + Num(h)); }
    void OnLeftButton(bool down, float px, float py) override { Note(Button("left", down, px, py)); }
    void OnMiddleButton(bool down, float px, float py) override { Note(Button("middle", down, px, py)); }
    void OnRightButton(bool down, float px, float py) override { Note(Button("right", down, px, py)); }
    void OnMouseMove(float px, float py) override { Note("move " + Num(px) + " " + Num(py)); }
    void OnHover(bool inside) override { Note(inside ? "enter" : "leave"); }
    void OnWheel(float dx, float dy) override { Note("wheel " + Num(dx) + " " + Num(dy)); }
    // The code is logged as eight hex digits (0x41 as "00000041"); the return value is keyAnswer,
    // so a test decides whether the key counts as handled.
    bool OnKey(bool down, int code) override {
        char text[32];
        std::snprintf(text, sizeof text, "key %s %08X", down ? "down" : "up", static_cast<unsigned>(code));
        Note(text);
        return keyAnswer;
    }
    void OnChildrenChanged() override { Note("children"); }
    void OnCommand(int command) override { Note("command " + std::to_string(command)); }
    void OnFocus(bool gained) override { Note(gained ? "focus" : "blur"); }
    // Returns allowResize whatever size is asked, so a test can refuse every resize.
    bool CanResize(float, float) override { return allowResize; }

    std::string name;
    std::vector<std::string>* log;
    bool keyAnswer = true;
    bool allowResize = true;

private:
    // %g keeps numbers short: 12.0f prints "12" and 0.5f prints "0.5".
    static std::string Num(float v) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
        return text;
    }
    static std::string Button(const char* which, bool down, float px, float py) {
        return std::string(which) + (down ? " down " : " up ") + Num(px) + " " + Num(py);
    }
    void Note(const std::string& what) {
        // A view with a null log records nothing.
        if (log) log->push_back(name + ": " + what);
    }
};

// Children of `view` in attachment order (firstChild, then prev links), by name.
inline std::vector<std::string> ChildNames(UiView& view) {
    std::vector<std::string> names;
    // Every child must be a RecordingView; the cast is not checked.
    ForEachChild(view, [&](UiView& child) { names.push_back(static_cast<RecordingView&>(child).name); });
    return names;
}

}  // namespace nevik::test
