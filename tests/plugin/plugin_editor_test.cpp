// The plug-in's editor window through the host adapter: the editor opcodes reach the window, a
// chunk the host loads (not silent) posts the refresh command to the window's ring, and an edit
// made on any edit tab changes what the engine plays until UNDO takes it back.

#include "editor/plugin_editor.h"
#include "neviklib/editor-window.h"
#include "neviklib/gl-context.h"
#include "neviklib/ui-event.h"
#include "plugin/effect_plugin.h"
#include "plugin/entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// ---- Edits on every tab reach the engine -----------------------------------------------------

// One edit made through a tab's widgets: the tab and sub-page shown, then a click or a drag at a
// point in page-area units (x from the left, y up from the top of the header strip).
struct TabEdit {
    const char* name;
    std::int32_t tab;
    std::int32_t EditorPageState::*view;  // the sub-page word, or null
    std::int32_t viewValue;
    float x, y;    // units
    float dx, dy;  // pixels (y up); 0, 0: a click
};

// The plug-in with its editor drawn into an offscreen context of its own (Linux has no child
// window to open) and the engine running: an impulse is played through processReplacing after
// effMainsChanged off and on, so that every render starts from silence and the smoothed values'
// start.
class TabEditsReachTheEngine : public ::testing::TestWithParam<TabEdit> {
protected:
    static constexpr std::uint32_t kRenderFrames = 8192;
    static constexpr std::uint32_t kBlock = 512;

    void SetUp() override {
        effect = VSTPluginMain(SilentHost);
        ASSERT_NE(effect, nullptr);
        Dispatch(effSetSampleRate, 0, nullptr, 48000.0f);
        Dispatch(effSetBlockSize, kBlock);
        Dispatch(effOpen);
        Dispatch(effMainsChanged, 1);
        window = EffectPlugin::FromEffect(effect)->editorWindow;
        ASSERT_NE(window, nullptr);
        editor = static_cast<PluginEditor*>(window->firstChild);  // the plug-in's only view
        surface = new OffscreenSurface{static_cast<int>(editor->width), static_cast<int>(editor->height)};
        context = GlContext::Create("OpenGL", surface);
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(context->Begin());
    }
    void TearDown() override {
        if (context) {
            context->End();
            delete context;
        }
        delete surface;
        if (effect) effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    }
    VstIntPtr Dispatch(VstInt32 opcode, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, 0, value, ptr, opt);
    }

    // A mouse event at the point (view pixels, y up), then a frame.
    void Send(std::int32_t type, float x, float y, std::uint8_t code = 0) {
        UiEvent event;
        event.type = type;
        event.x = x - 0.5f;
        event.y = editor->height - y - 0.5f;  // events count y down
        event.code = code;
        DispatchEvent(nullptr, &event, window);
        editor->Draw();
    }
    UiPoint Unit(float ux, float uy) const {
        return UiPoint{ux * editor->unit, editor->metrics.headerHeight + uy * editor->unit};
    }
    // Press at `from`, move by (dx, dy) in four frames, release.
    void Drag(UiPoint from, float dx, float dy) {
        Send(kEventMouseMove, from.x, from.y);
        Send(kEventButtonDown, from.x, from.y, kButtonLeft);
        for (int i = 1; i <= 4; ++i)
            Send(kEventMouseMove, from.x + dx * static_cast<float>(i) / 4.0f, from.y + dy * static_cast<float>(i) / 4.0f);
        Send(kEventButtonUp, from.x + dx, from.y + dy, kButtonLeft);
        editor->Draw();
    }

    // Left then right output of an impulse (1 on the left, 0.5 on the right) from silence.
    std::vector<float> RenderImpulse() {
        Dispatch(effMainsChanged, 0);
        Dispatch(effMainsChanged, 1);
        std::vector<float> response;
        std::vector<float> left(kBlock), right(kBlock), outLeft(kBlock), outRight(kBlock);
        float* inputs[2] = {left.data(), right.data()};
        float* outputs[2] = {outLeft.data(), outRight.data()};
        for (std::uint32_t done = 0; done < kRenderFrames; done += kBlock) {
            left[0] = done == 0 ? 1.0f : 0.0f;
            right[0] = done == 0 ? 0.5f : 0.0f;
            effect->processReplacing(effect, inputs, outputs, static_cast<VstInt32>(kBlock));
            response.insert(response.end(), outLeft.begin(), outLeft.end());
            response.insert(response.end(), outRight.begin(), outRight.end());
        }
        return response;
    }
    static float LargestDifference(const std::vector<float>& a, const std::vector<float>& b) {
        float largest = 0.0f;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) largest = std::max(largest, std::fabs(a[i] - b[i]));
        return largest;
    }

    AEffect* effect = nullptr;
    EditorWindow* window = nullptr;
    PluginEditor* editor = nullptr;
    OffscreenSurface* surface = nullptr;
    GlContext* context = nullptr;
};

TEST_P(TabEditsReachTheEngine, ResponseChangesAndUndoBringsItBack) {
    const TabEdit& edit = GetParam();
    editor->pageState.page = kPageEditor;
    editor->pageState.editorTab = edit.tab;
    if (edit.view) editor->pageState.*edit.view = edit.viewValue;
    editor->Draw();
    const std::vector<float> original = RenderImpulse();
    ASSERT_EQ(LargestDifference(RenderImpulse(), original), 0.0f) << "a render from silence is repeatable";
    float peak = 0.0f;
    for (float v : original) peak = std::max(peak, std::fabs(v));
    ASSERT_GT(peak, 0.01f);

    Drag(Unit(edit.x, edit.y), edit.dx, edit.dy);  // no movement: a click
    EXPECT_GT(LargestDifference(RenderImpulse(), original), 0.01f * peak) << edit.name;

    const UiPoint undo = Unit(1.5f, 11.0f);
    Drag(undo, 0.0f, 0.0f);
    EXPECT_EQ(LargestDifference(RenderImpulse(), original), 0.0f) << edit.name;
}

INSTANTIATE_TEST_SUITE_P(
    Tabs, TabEditsReachTheEngine,
    ::testing::Values(
        // ALGO, Config: the "Multitap" switch
        TabEdit{"multitap", kTabAlgorithm, &EditorPageState::algorithmView, 1, 3.5f, 9.0f, 0.0f, 0.0f},
        // ALGO, Delays: line 1's length fader, 30 pixels to the right
        TabEdit{"delay", kTabAlgorithm, &EditorPageState::algorithmView, 2, 9.5f, 7.0f, 30.0f, 0.0f},
        // MATR: the angle phi one step up
        TabEdit{"matrix", kTabMatrix, nullptr, 0, 10.0f, 6.5f, 0.0f, 0.0f},
        // FILT, Linear: the lowcut box dragged up
        TabEdit{"lowcut", kTabFilter, &EditorPageState::filterView, 1, 9.5f, 8.5f, 0.0f, 40.0f},
        // MOD, LFO1: the delay length depth dragged up
        TabEdit{"lfo", kTabModulation, &EditorPageState::modulationView, 1, 25.5f, 7.5f, 0.0f, 60.0f},
        // I/O, input vectors: line 0's angle one step up
        TabEdit{"input", kTabInputOutput, &EditorPageState::vectorView, 1, 8.5f, 8.5f, 0.0f, 0.0f}),
    [](const ::testing::TestParamInfo<TabEdit>& info) { return std::string(info.param.name); });
#endif

}  // namespace
}  // namespace nevik::test
