// Every edit tab and sub-page: after the first frame no frame allocates, no frame simulates more
// of the impulse preview than its share of the three-frame schedule, and an edit made through a
// tab's widgets changes the impulse response the engine renders until UNDO takes it back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/base/allocation_count.h"
#include "support/editor/editor_harness.h"
#include "editor/impulse_preview.h"
#include "support/editor/tab_edits.h"

namespace nevik::test {
namespace {

// A tab and its sub-page words (0 leaves a word as it is).
struct TabView {
    const char* name;
    std::int32_t tab;
    std::int32_t algorithmView, filterView, modulationView, envelopeView, vectorView;
};
constexpr TabView kTabViews[] = {
    {"algo_config", kTabAlgorithm, 1, 0, 0, 0, 0},     {"algo_delays", kTabAlgorithm, 2, 0, 0, 0, 0},
    {"matrix", kTabMatrix, 0, 0, 0, 0, 0},             {"filter_linear", kTabFilter, 0, 1, 0, 0, 0},
    {"filter_nonlinear", kTabFilter, 0, 2, 0, 0, 0},   {"mod_lfo1", kTabModulation, 0, 0, 1, 0, 0},
    {"mod_lfo2", kTabModulation, 0, 0, 2, 0, 0},       {"mod_env_general", kTabModulation, 0, 0, 3, 1, 0},
    {"mod_env_decay", kTabModulation, 0, 0, 3, 2, 0},  {"mod_env_output", kTabModulation, 0, 0, 3, 3, 0},
    {"io_inputs", kTabInputOutput, 0, 0, 0, 0, 1},     {"io_outputs", kTabInputOutput, 0, 0, 0, 0, 2},
};

class TabFrames : public EditorHarness, public ::testing::WithParamInterface<TabView> {
protected:
    // The Editor page on the case's tab and sub-page, over an engine that has played the current
    // program (a reverb with feedback: the preview's response fills its whole window), or, without
    // audio, over one that has not (the preview designs the program itself).
    void ShowCase(bool audio = true) {
        if (audio) instance.PlayCurrentProgram();
        const TabView& view = GetParam();
        EditorPageState& state = editor->pageState;
        state.page = kPageEditor;
        state.editorTab = view.tab;
        std::int32_t* const words[] = {&state.algorithmView, &state.filterView, &state.modulationView,
                                       &state.envelopeView, &state.vectorView};
        const std::int32_t values[] = {view.algorithmView, view.filterView, view.modulationView, view.envelopeView,
                                       view.vectorView};
        for (int i = 0; i < 5; ++i)
            if (values[i] != 0) *words[i] = values[i];
    }
};

TEST_P(TabFrames, AfterTheFirstFrameNoneAllocates) {
    ShowCase();
    Frame();
    for (int i = 0; i < 6; ++i) {  // two whole preview cycles
        StartCountingAllocations(Counted::kOperatorNewHere);  // the frame's thread; OpenGL mallocs as it likes
        Frame();
        EXPECT_EQ(StopCountingAllocations(), 0) << "frame " << i + 1 << " after the first";
    }
}

TEST_P(TabFrames, BeforeAnyAudioNoFrameAllocatesEither) {
    ShowCase(false);
    Frame();
    ASSERT_TRUE(editor->edit.impulsePreview.Snapshot().fromProgram);
    for (int i = 0; i < 6; ++i) {
        StartCountingAllocations(Counted::kOperatorNewHere);
        Frame();
        EXPECT_EQ(StopCountingAllocations(), 0) << "frame " << i + 1 << " after the first";
    }
}

// Each frame's output samples against the frame before, through two cycles with different test
// impulses (so that the simulated samples change): at most 8192 change in any frame, and samples
// of both halves of the 1 s window (16384) change within each cycle.
TEST_P(TabFrames, NoFrameSimulatesMoreThan8192PreviewSamples) {
    ShowCase();
    editor->edit.plotSpan = 4;  // "1 s": 16384 samples
    const ImpulsePreview& preview = editor->edit.impulsePreview;
    while (preview.Phase() != 0) Frame();
    const std::uint32_t window = kPreviewWindows[4].samples;
    ASSERT_EQ(window, 2 * ImpulsePreview::kSamplesPerFrame);
    std::vector<float> before(preview.Left(), preview.Left() + window);
    for (const int impulse : {1, 3}) {  // "C", then "S": the right pulse's sign differs
        editor->edit.plotCurve = impulse;
        std::vector<bool> changedInCycle(window, false);
        for (int frame = 0; frame < 3; ++frame) {
            Frame();
            std::uint32_t changed = 0;
            for (std::uint32_t n = 0; n < window; ++n) {
                if (preview.Left()[n] == before[n]) continue;
                ++changed;
                changedInCycle[n] = true;
                before[n] = preview.Left()[n];
            }
            EXPECT_LE(changed, ImpulsePreview::kSamplesPerFrame) << "impulse " << impulse << ", frame " << frame;
        }
        // Both halves were simulated within the cycle.
        bool early = false, late = false;
        for (std::uint32_t n = 0; n < window; ++n) {
            if (!changedInCycle[n]) continue;
            (n < ImpulsePreview::kSamplesPerFrame ? early : late) = true;
        }
        EXPECT_TRUE(early && late) << "impulse " << impulse;
    }
}

INSTANTIATE_TEST_SUITE_P(Tabs, TabFrames, ::testing::ValuesIn(kTabViews),
                         [](const ::testing::TestParamInfo<TabView>& caseInfo) { return std::string(caseInfo.param.name); });

// ---- Edits reach the engine ------------------------------------------------------------------

class TabEditsReachTheEngine : public EditorHarness, public ::testing::WithParamInterface<TabEdit> {
protected:
    // The engine's output (left, then right, 8192 frames) for an impulse of 1 on the left and 0.5
    // on the right, from silence, after a full update from the instance's current record.
    std::vector<float> RenderImpulse() {
        FdnEngine& engine = *instance.engine;
        if (!engine.Open()) return {};
        RequestFullUpdate(engine.requests);
        engine.requests.programIndex = instance.currentProgram;
        engine.Resume(true);
        constexpr std::uint32_t kFrames = 8192;
        std::vector<float> left(kFrames, 0.0f), right(kFrames, 0.0f), outLeft(kFrames), outRight(kFrames);
        left[0] = 1.0f;
        right[0] = 0.5f;
        const float* inputs[2] = {left.data(), right.data()};
        float* outputs[2] = {outLeft.data(), outRight.data()};
        engine.Process(inputs, outputs, kFrames);
        outLeft.insert(outLeft.end(), outRight.begin(), outRight.end());
        return outLeft;
    }
    static float LargestDifference(const std::vector<float>& a, const std::vector<float>& b) {
        float largest = a.size() == b.size() ? 0.0f : INFINITY;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) largest = std::max(largest, std::fabs(a[i] - b[i]));
        return largest;
    }
};

TEST_P(TabEditsReachTheEngine, ResponseChangesAndUndoBringsItBack) {
    const TabEdit& edit = GetParam();
    editor->pageState.page = kPageEditor;
    editor->pageState.editorTab = edit.tab;
    if (edit.view) editor->pageState.*edit.view = edit.viewValue;
    Frames(2);
    const std::vector<float> original = RenderImpulse();
    float peak = 0.0f;
    for (float v : original) peak = std::max(peak, std::fabs(v));
    ASSERT_GT(peak, 0.01f);
    // What the reset leaves of the last render (smoothed values still settling) stays far below
    // what an edit changes (the dry impulse is the peak; the edits change the reverberation).
    const float same = 2e-4f * peak;
    ASSERT_LT(LargestDifference(RenderImpulse(), original), same) << "a render from silence repeats itself";

    Drag(Unit(edit.x, edit.y), edit.dx, edit.dy, 4);  // no movement: a click
    EXPECT_GT(LargestDifference(RenderImpulse(), original), 10.0f * same) << edit.name;

    Click(Unit(1.5f, 11.0f));  // UNDO
    EXPECT_LT(LargestDifference(RenderImpulse(), original), same) << edit.name;
}

INSTANTIATE_TEST_SUITE_P(
    Tabs, TabEditsReachTheEngine,
    ::testing::ValuesIn(kTabEdits),
    [](const ::testing::TestParamInfo<TabEdit>& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
}  // namespace nevik::test
