// Edits on every edit tab reach what the host hears: the real plug-in, with its factory programs,
// driven through the dispatcher and processReplacing as a host drives it; its editor drawn into an
// offscreen context (Linux has no child window to open here) and clicked through the window's
// event dispatcher. An impulse rendered after an edit differs from the one before, and after UNDO
// it is the one before again.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "editor/plugin_editor.h"
#include "support/editor/tab_edits.h"
#include "neviklib/editor-window.h"
#include "neviklib/gl-context.h"
#include "neviklib/ui-event.h"
#include "plugin/effect_plugin.h"
#include "plugin/entry.h"

// OSMesa keeps a few blocks of its current-context state until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }

namespace nevik::test {
namespace {

VstIntPtr VST_CALL QuietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

constexpr float kRate = 48000.0f;
constexpr VstInt32 kBlock = 512;
constexpr int kBlocks = 16;  // 8192 frames

class EditsReachTheHost : public ::testing::TestWithParam<TabEdit> {
protected:
    void SetUp() override {
        effect = VSTPluginMain(QuietHost);
        ASSERT_NE(effect, nullptr);
        Dispatch(effOpen);
        effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, kRate);
        Dispatch(effSetBlockSize, kBlock);
        Dispatch(effMainsChanged, 1);
        window = EffectPlugin::FromEffect(effect)->editorWindow;
        ASSERT_NE(window, nullptr);
        editor = static_cast<PluginEditor*>(window->firstChild);  // the plug-in's only view
        surface = OffscreenSurface{static_cast<int>(editor->width), static_cast<int>(editor->height)};
        context = GlContext::Create("OpenGL", &surface);
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(context->Begin());  // drawn without fonts: the widgets react all the same
    }
    void TearDown() override {
        if (context) {
            context->End();
            delete context;
        }
        if (effect) Dispatch(effClose);
    }
    VstIntPtr Dispatch(VstInt32 opcode, VstIntPtr value = 0) {
        return effect->dispatcher(effect, opcode, 0, value, nullptr, 0.0f);
    }

    // The output (left, then right) for an impulse of 1 on the left and 0.5 on the right, from
    // silence: the host switches the plug-in off and on (which clears it), then plays blocks.
    std::vector<float> RenderImpulse() {
        Dispatch(effMainsChanged, 0);
        Dispatch(effMainsChanged, 1);
        std::vector<float> left(kBlock), right(kBlock), outLeft(kBlock), outRight(kBlock), result;
        std::vector<float> rightHalf;
        for (int b = 0; b < kBlocks; ++b) {
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            if (b == 0) left[0] = 1.0f, right[0] = 0.5f;
            float* inputs[2] = {left.data(), right.data()};
            float* outputs[2] = {outLeft.data(), outRight.data()};
            effect->processReplacing(effect, inputs, outputs, kBlock);
            result.insert(result.end(), outLeft.begin(), outLeft.end());
            rightHalf.insert(rightHalf.end(), outRight.begin(), outRight.end());
        }
        result.insert(result.end(), rightHalf.begin(), rightHalf.end());
        return result;
    }
    static float LargestDifference(const std::vector<float>& a, const std::vector<float>& b) {
        float largest = 0.0f;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) largest = std::max(largest, std::fabs(a[i] - b[i]));
        return largest;
    }

    // Input as the window delivers it, each event followed by a frame.
    void Send(std::int32_t type, UiPoint p, std::uint8_t code = 0) {
        UiEvent event;
        event.type = type;
        event.x = p.x - 0.5f;
        event.y = editor->height - p.y - 0.5f;  // events count y down
        event.code = code;
        DispatchEvent(nullptr, &event, window);
        editor->Draw();
    }
    UiPoint Unit(float ux, float uy) const {
        return UiPoint{ux * editor->unit, editor->metrics.headerHeight + uy * editor->unit};
    }
    void Drag(UiPoint from, float dx, float dy) {
        Send(kEventMouseMove, from);
        Send(kEventButtonDown, from, kButtonLeft);
        UiPoint at = from;
        for (int i = 1; i <= 4; ++i) {
            at = UiPoint{from.x + dx * static_cast<float>(i) / 4.0f, from.y + dy * static_cast<float>(i) / 4.0f};
            Send(kEventMouseMove, at);
        }
        Send(kEventButtonUp, at, kButtonLeft);
        editor->Draw();  // the settled edit's snapshot
        editor->Draw();
    }

    AEffect* effect = nullptr;
    EditorWindow* window = nullptr;
    PluginEditor* editor = nullptr;
    OffscreenSurface surface{};
    GlContext* context = nullptr;
};

TEST_P(EditsReachTheHost, ResponseChangesAndUndoBringsItBack) {
    const TabEdit& edit = GetParam();
    editor->pageState.page = kPageEditor;
    editor->pageState.editorTab = edit.tab;
    if (edit.view) editor->pageState.*edit.view = edit.viewValue;
    editor->Draw();
    editor->Draw();
    const std::vector<float> original = RenderImpulse();
    float peak = 0.0f;
    for (float v : original) peak = std::max(peak, std::fabs(v));
    ASSERT_GT(peak, 0.01f) << "the factory program plays";
    const float same = 2e-4f * peak;  // smoothed values still settling after the reset
    ASSERT_LT(LargestDifference(RenderImpulse(), original), same) << "a render from silence repeats itself";

    Drag(Unit(edit.x, edit.y), edit.dx, edit.dy);  // no movement: a click
    EXPECT_GT(LargestDifference(RenderImpulse(), original), 10.0f * same) << edit.name;

    const UiPoint undo = Unit(1.5f, 11.0f);
    Drag(undo, 0.0f, 0.0f);
    EXPECT_LT(LargestDifference(RenderImpulse(), original), same) << edit.name;
}

INSTANTIATE_TEST_SUITE_P(
    Tabs, EditsReachTheHost,
    ::testing::ValuesIn(kTabEdits),
    [](const ::testing::TestParamInfo<TabEdit>& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
}  // namespace nevik::test
