// ui_gallery_plugin.cpp: a VST 2.4 plug-in whose editor is the widget gallery (ui_gallery.h), for
// seeing the widgets in a host's window: the plug-in's EditorWindow (child window, WGL, timer
// frames, keyboard hook) with the gallery as its only view, drawn with the editor's text font
// (hum521n) from the module's own resources, as the plug-in's editor loads its fonts.
//
//   tools/run-wine.sh --display nevikhost.exe edit ui_gallery_plugin.dll OUT.png
//
// tests/neviklib/ui-gallery.sh drives it with the native gallery test's session.

#include <new>

#include "neviklib/ui-fontmap.h"
#include "neviklib/ui-text.h"
#include "support/neviklib/ui_gallery.h"
#include "plugin/editor_window_calls.h"
#include "plugin/effect_plugin.h"
#include "plugin/entry.h"
#include "vfs/resource_node.h"

namespace nevik::test {
namespace {

class GalleryView final : public UiContext {
public:
    GalleryView() : UiContext(kGalleryWidth, kGalleryHeight) {}

    void OnGlCreate(int) override {
        const Ref<ResourceNode> resources = MakeRef<ResourceNode>();
        const Ref<VfsFile> file = resources ? resources->OpenFile("hum521n.png", 0) : Ref<VfsFile>();
        if (file && font.Load(file.get(), -0.25f)) {
            font.SetEncoding(kEncodingByte);
            font.SetEntities(true);
            SetFont(&font);
        }
    }
    void OnGlDestroy(int) override {
        SetFont(nullptr);
        font.Unload();
    }
    void Draw() override {
        BeginFrame();
        DrawGallery(*this, state);
        EndFrame();
    }

private:
    UiFontmap font;
    GalleryState state;
};

class GalleryPlugin final : public EffectPlugin {
public:
    explicit GalleryPlugin(AudioMasterCallback callback) : EffectPlugin(callback, 1, 0) {
        effect.flags |= effFlagsHasEditor;
        effect.numInputs = 2;
        effect.numOutputs = 2;
        editorWindow = CreateEditorWindowFor(*this, new (std::nothrow) GalleryView);
    }
    ~GalleryPlugin() override {
        DeleteEditorWindow(editorWindow);
        editorWindow = nullptr;
    }
};

}  // namespace
}  // namespace nevik::test

extern "C" NEVIK_EXPORT AEffect* VST_CALL VSTPluginMain(AudioMasterCallback hostCallback) {
    return hostCallback ? nevik::CreateInstance<nevik::test::GalleryPlugin>(hostCallback) : nullptr;
}
