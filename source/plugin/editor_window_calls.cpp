// editor_window_calls.cpp: the host adapter's connection to the editor window (EditorWindow,
// neviklib).
//
// The instance's window is a PluginEditorWindow: the EditorWindow plus the two things only the
// host adapter knows: the VST ERect handed to the host, and the program bank's refresh seam, which
// posts command 3 to the window's command ring from whatever thread loaded a chunk.
//
// The editor view proper (PluginEditor) does not exist yet. Until it does, the window's only
// child is a PlaceholderView (neviklib/placeholder_view.h), which fills the window with a known
// colour and draws one rectangle, so that opening, drawing, input and closing can be checked.

#include "plugin/editor_window_calls.h"

#include "neviklib/editor_window.h"
#include "neviklib/placeholder_view.h"
#include "plugin/effect_plugin.h"
#include "plugin/host_quirks.h"
#include "program/program_bank.h"

#include <new>

namespace nevik {

namespace {

class PluginEditorWindow final : public EditorWindow, public EditorRefresh {
public:
    PluginEditorWindow(EffectPlugin& owner, float initialWidth, float initialHeight)
        : EditorWindow(&owner, initialWidth, initialHeight) {}

    // [any thread] Dropped when the ring is full.
    void RequestRefresh() override { PostRefresh(); }

    ERect hostRect{};  // what effEditGetRect hands out; copied from `rect` at every call
};

}  // namespace

EditorWindow* CreateEditorWindow(EffectPlugin& plugin) {
    // TEMPORARY: the placeholder stands where PluginEditor will be; its size is the editor's size
    // at display scale 1.
    return CreateEditorWindowFor(plugin, new (std::nothrow) PlaceholderView);
}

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

void DeleteEditorWindow(EditorWindow* window) { delete window; }

void EditorWindowIdentifyHost(EditorWindow& window, const char* hostVendor, const char* hostProduct) {
    window.hostQuirk = HostQuirkFor(hostVendor, hostProduct);
}

EditorRefresh* EditorWindowRefresh(EditorWindow* window) {
    return window ? static_cast<PluginEditorWindow*>(window) : nullptr;
}

}  // namespace nevik
