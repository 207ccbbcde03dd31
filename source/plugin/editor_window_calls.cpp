// editor_window_calls.cpp: the host adapter's connection to the editor window (EditorWindow,
// neviklib).
//
// The instance's window is a PluginEditorWindow: the EditorWindow plus the two things only the
// host adapter knows: the VST ERect handed to the host, and the program bank's refresh seam, which
// posts command 3 to the window's command ring from whatever thread loaded a chunk. Its only child
// is the editor view (PluginEditor for NevikVerb; the widget gallery in the gallery plug-in).

#include "plugin/editor_window_calls.h"

#include "neviklib/editor-window.h"
#include "plugin/effect_plugin.h"
#include "program/program_bank.h"

#include <new>

namespace nevik {

namespace {

class PluginEditorWindow final : public EditorWindow, public EditorRefresh {
public:
    PluginEditorWindow(EffectPlugin& plugin, float initialWidth, float initialHeight)
        : EditorWindow(&plugin, initialWidth, initialHeight) {}

    // [any thread] Dropped when the ring is full.
    void RequestRefresh() override { PostRefresh(); }

    ERect hostRect{};  // what effEditGetRect hands out; copied from `rect` at every call
};

}  // namespace

EditorWindow* CreateEditorWindowFor(EffectPlugin& plugin, UiView* editor) {
    if (editor == nullptr) return nullptr;
    const auto editorWidth = static_cast<float>(static_cast<int>(editor->width));
    const auto editorHeight = static_cast<float>(static_cast<int>(editor->height));
    auto* window = new (std::nothrow) PluginEditorWindow(plugin, editorWidth, editorHeight);
    if (window == nullptr) {
        delete editor;
        return nullptr;
    }
    editor->SetParent(window);
    return window;
}

bool EditorWindowGetRect(EditorWindow& window, ERect** out) {
    auto& own = static_cast<PluginEditorWindow&>(window);
    EditorRect* rect = nullptr;
    if (!window.GetRect(&rect) || rect == nullptr) return false;
    own.hostRect = ERect{rect->top, rect->left, rect->bottom, rect->right};
    if (out) *out = &own.hostRect;
    return true;
}

bool EditorWindowOpen(EditorWindow& window, void* parent) { return window.Open(parent); }

void EditorWindowClose(EditorWindow& window) { window.Close(); }
void EditorWindowIdle(EditorWindow& window) { window.Idle(); }

void DeleteEditorWindow(EditorWindow* window) { delete window; }

EditorRefresh* EditorWindowRefresh(EditorWindow* window) {
    return window ? static_cast<PluginEditorWindow*>(window) : nullptr;
}

}  // namespace nevik
