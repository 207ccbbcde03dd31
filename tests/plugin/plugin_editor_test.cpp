// The plug-in's editor window through the host adapter: the editor opcodes reach the window, and
// a chunk the host loads (not silent) posts the refresh command to the window's ring.

#include "editor/plugin_editor.h"
#include "neviklib/editor-window.h"
#include "neviklib/gl-context.h"
#include "neviklib/ui-event.h"
#include "plugin/effect_plugin.h"
#include "plugin/entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nevik::test {
namespace {

// A host that answers nothing: version 0, so no identity questions and no size requests.
VstIntPtr VST_CALL SilentHost(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) { return 0; }

class HostEditorOpcodes : public ::testing::Test {
protected:
    void SetUp() override {
        effect = VSTPluginMain(SilentHost);
        ASSERT_NE(effect, nullptr);
        window = EffectPlugin::FromEffect(effect)->editorWindow;
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        if (effect) effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    }
    VstIntPtr Dispatch(VstInt32 opcode, VstIntPtr value = 0, void* ptr = nullptr) {
        return effect->dispatcher(effect, opcode, 0, value, ptr, 0.0f);
    }

    AEffect* effect = nullptr;
    EditorWindow* window = nullptr;
};

TEST_F(HostEditorOpcodes, GetRectBeforeOpenGivesTheEditorSize) {
    EXPECT_EQ(effect->flags & effFlagsHasEditor, effFlagsHasEditor);
    ERect* rect = nullptr;
    ASSERT_EQ(Dispatch(effEditGetRect, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 320);
    EXPECT_EQ(rect->right, 640);
    EXPECT_EQ(window->firstChild != nullptr, true);  // the editor view is attached
}

#ifndef _WIN32
TEST_F(HostEditorOpcodes, OpenOnLinuxAnswersZeroAndCloseOne) {
    EXPECT_EQ(Dispatch(effEditOpen, 0, nullptr), 0);
    EXPECT_EQ(Dispatch(effEditClose), 1);
    EXPECT_EQ(window->openCount, 0);
}
#endif

TEST_F(HostEditorOpcodes, HostChunkPostsOneRefreshCommand) {
    void* data = nullptr;
    const auto size = static_cast<VstIntPtr>(Dispatch(effGetChunk, 0, &data));
    ASSERT_GT(size, 0);
    const std::vector<unsigned char> chunk(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    EXPECT_EQ(window->QueuedCommandWords(), 0);
    Dispatch(effSetChunk, size, const_cast<unsigned char*>(chunk.data()));
    EXPECT_EQ(window->QueuedCommandWords(), 1);
    EXPECT_EQ(window->commands[window->readIndex.load()], static_cast<std::uint32_t>(kCommandRefresh));
}

// A host that can size its window: every editor resize is followed by audioMasterSizeWindow.
struct SizingHost {
    static inline int calls = 0;
    static inline VstInt32 width = 0;
    static inline VstIntPtr height = 0;
    static VstIntPtr VST_CALL Callback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float) {
        if (opcode == audioMasterVersion) return 2400;
        if (opcode == audioMasterCanDo && ptr && std::string(static_cast<const char*>(ptr)) == "sizeWindow") return 1;
        if (opcode == audioMasterSizeWindow) {
            ++calls;
            width = index;
            height = value;
        }
        return 0;
    }
};

TEST(HostEditorSizing, ResizeAsksTheHostForTheNewFrameSize) {
    AEffect* effect = VSTPluginMain(SizingHost::Callback);
    ASSERT_NE(effect, nullptr);
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);  // where the host is asked what it can do
    EditorWindow* window = EffectPlugin::FromEffect(effect)->editorWindow;
    ASSERT_NE(window, nullptr);
    window->PostResize(800, 400);
    window->RunCommands();
    EXPECT_EQ(SizingHost::calls, 1);
    EXPECT_EQ(SizingHost::width, 800);
    EXPECT_EQ(SizingHost::height, 400);
    ERect* rect = nullptr;
    effect->dispatcher(effect, effEditGetRect, 0, 0, &rect, 0.0f);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right, 800);
    EXPECT_EQ(rect->bottom, 400);
    EXPECT_EQ(window->firstChild->width, 800);  // the editor view follows
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

#ifndef _WIN32
// The whole path of a size change: a click on "large" on the settings page posts the rebuild, the
// window's tick runs it and the host is asked for the larger frame. The editor is drawn into an
// offscreen context of its own, as Linux has no child window to open.
TEST(HostEditorSizing, LargeOnTheSettingsPageAsksTheHostForTheLargerFrame) {
    AEffect* effect = VSTPluginMain(SizingHost::Callback);
    ASSERT_NE(effect, nullptr);
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    EditorWindow* window = EffectPlugin::FromEffect(effect)->editorWindow;
    ASSERT_NE(window, nullptr);
    auto* editor = static_cast<PluginEditor*>(window->firstChild);  // the plug-in's only view
    OffscreenSurface surface{static_cast<int>(editor->width), static_cast<int>(editor->height)};
    GlContext* context = GlContext::Create("OpenGL", &surface);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(context->Begin());

    editor->pageState.page = kPageSettings;
    const float u = editor->unit;
    const float largeX = 16.5f * u, largeY = editor->metrics.headerHeight + 7.5f * u;  // y up
    auto send = [&](std::int32_t type, std::uint8_t code) {
        UiEvent event;
        event.type = type;
        event.x = largeX - 0.5f;
        event.y = editor->height - largeY - 0.5f;  // events count y down
        event.code = code;
        DispatchEvent(nullptr, &event, window);
        editor->Draw();
    };
    editor->Draw();
    send(kEventMouseMove, 0);
    send(kEventButtonDown, kButtonLeft);
    send(kEventButtonUp, kButtonLeft);
    ASSERT_FLOAT_EQ(editor->displayScale, 1.2f);

    const int callsBefore = SizingHost::calls;
    window->RunCommands();
    EXPECT_EQ(SizingHost::calls, callsBefore + 1);
    EXPECT_EQ(SizingHost::width, 768);
    EXPECT_EQ(SizingHost::height, 384);
    EXPECT_EQ(editor->width, 768.0f);
    context->End();
    delete context;
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}
#endif

}  // namespace
}  // namespace nevik::test
