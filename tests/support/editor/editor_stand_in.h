// editor_stand_in.h: a PluginEditor bound to a stand-in instance, under a real EditorWindow root,
// drawn into an offscreen OSMesa context and driven frame by frame with synthetic events as the
// platform delivers them. No test framework: the gtest fixture (editor_harness.h) and the screen
// renderer (editor_screens.cpp) both build on it.
//
//   EditorInstance        the instance state the editor binds to (editor_instance.h)
//   PrivateSettingsFolder $XDG_CONFIG_HOME pointed at a private folder in /tmp while it lives
//   EditorRig             the editor (real fonts and pictures from the module's resources, drawn
//                         into an offscreen OSMesa context), with
//                           MakeEditor / DropEditor   made after the settings are written
//                           Frame()               one frame, as the window's timer draws it
//                           MoveTo / Press / Release / Click(x, y) / Drag   view pixels, y up
//                           Type(text)            characters to the text field that has the keyboard
//                           Unit(x, y)            the view pixel of a point given in units of the
//                                                 page area (y from the top of the header strip)

#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/editor/editor_instance.h"
#include "editor/plugin_editor.h"
#include "neviklib/editor-window.h"
#include "support/neviklib/render_support.h"
#include "neviklib/ui-event.h"

namespace nevik::test {

// A private settings folder for the life of the test: $XDG_CONFIG_HOME points into /tmp.
class PrivateSettingsFolder {
public:
    PrivateSettingsFolder() {
        char pattern[] = "/tmp/nevik-editor-settings-XXXXXX";
        const char* made = mkdtemp(pattern);
        folder = made ? made : "/tmp";
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved = old, hadOld = true;
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    ~PrivateSettingsFolder() {
        if (hadOld) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
        const std::string command = "rm -rf '" + folder + "'";
        (void)std::system(command.c_str());
    }
    // Writes the editor's settings file with these lines ("key=value" as the store keeps them)
    // through a store of its own.
    void Write(const char* key, const char* value) const {
        SettingsStore store;
        store.Load(kEditorSettingsName);
        store.Set(key, value);
        store.Save(kEditorSettingsName);
    }

private:
    std::string folder, saved;
    bool hadOld = false;
};

// The editor and its offscreen context; nothing is made until MakeEditor.
class EditorRig {
public:
    EditorRig() = default;
    ~EditorRig() { DropEditor(); }
    EditorRig(const EditorRig&) = delete;
    EditorRig& operator=(const EditorRig&) = delete;

    void MakeEditor() {
        DropEditor();
        editor = new PluginEditor(instance.Binding());
        root = new EditorWindow(nullptr, editor->width, editor->height);
        gl = new OffscreenGl(static_cast<int>(editor->width), static_cast<int>(editor->height));
        editor->SetParent(root);
        editor->window = root;
        root->focused = editor;
        editor->OnGlCreate(1);
    }
    void DropEditor() {
        if (editor) editor->OnGlDestroy(1);
        delete root;  // deletes the editor with the tree
        root = nullptr;
        editor = nullptr;
        delete gl;
        gl = nullptr;
    }

    void Frame() {
        root->keyboardWanted = 0;
        gl->Clear();
        gl->SetViewPixels();
        editor->Draw();
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame();
    }

    void Send(std::int32_t type, float x, float y, std::uint8_t code = 0, std::uint16_t character = 0) {
        UiEvent event;
        event.type = type;
        event.x = x - 0.5f;
        event.y = editor->height - y - 0.5f;
        event.code = code;
        event.character = character;
        DispatchEvent(nullptr, &event, root);
    }
    void MoveTo(float x, float y) {
        px = x;
        py = y;
        Send(kEventMouseMove, x, y);
    }
    void Press(std::uint8_t button = kButtonLeft) { Send(kEventButtonDown, px, py, button); }
    void Release(std::uint8_t button = kButtonLeft) { Send(kEventButtonUp, px, py, button); }
    // Press and release in two frames, then one more frame so that the result is settled.
    void Click(float x, float y, std::uint8_t button = kButtonLeft) {
        MoveTo(x, y);
        Frame();
        Press(button);
        Frame();
        Release(button);
        Frame();
    }
    void Click(UiPoint p, std::uint8_t button = kButtonLeft) { Click(p.x, p.y, button); }
    // Press at `from`, move by `dy` pixels in `steps` frames, release, one more frame.
    void Drag(UiPoint from, float dx, float dy, int steps) {
        MoveTo(from.x, from.y);
        Frame();
        Press();
        Frame();
        for (int i = 1; i <= steps; ++i) {
            MoveTo(from.x + dx * static_cast<float>(i) / static_cast<float>(steps),
                   from.y + dy * static_cast<float>(i) / static_cast<float>(steps));
            Frame();
        }
        Release();
        Frame();
    }
    void Type(const char* text) {
        for (const char* c = text; *c; ++c) {
            UiEvent event;
            event.type = kEventKey;
            event.character = static_cast<std::uint16_t>(static_cast<unsigned char>(*c));
            DispatchEvent(nullptr, &event, root);
        }
        Frame();
    }
    // A point given in units inside the page area (x from the left, y up from the top of the
    // header strip), in view pixels.
    UiPoint Unit(float ux, float uy) const {
        return UiPoint{ux * editor->unit, editor->metrics.headerHeight + uy * editor->unit};
    }
    // A point of the header strip in units from its bottom-left corner.
    UiPoint HeaderUnit(float ux, float uy) const { return UiPoint{ux * editor->unit, uy * editor->unit}; }

    const ProgramRecord& Current() const { return instance.bank->currentRecord; }

    PrivateSettingsFolder settingsFolder;  // first: the editor reads its settings at construction
    EditorInstance instance;
    EditorWindow* root = nullptr;
    PluginEditor* editor = nullptr;
    OffscreenGl* gl = nullptr;
    float px = 0.0f, py = 0.0f;
};

}  // namespace nevik::test
