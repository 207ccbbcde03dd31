// Frames of every edit tab and sub-page: after the first frame none allocates, and no frame
// simulates more of the impulse preview than its share of the three-frame schedule.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/allocation_count.h"
#include "editor/editor_harness.h"
#include "editor/impulse_preview.h"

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
    // program (a reverb with feedback: the preview's response fills its whole window).
    void ShowCase() {
        instance.PlayCurrentProgram();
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
        StartCountingAllocations(Counted::kOperatorNew);  // the OpenGL driver mallocs as it likes
        Frame();
        EXPECT_EQ(StopCountingAllocations(), 0) << "frame " << i + 1 << " after the first";
    }
}

// Each frame's output samples against the frame before, through two cycles with different test
// impulses (so that the simulated samples change): at most 8192 change in any frame, and samples
// of both halves of the 1 s window (16384) change within each cycle.
TEST_P(TabFrames, NoFrameSimulatesMoreThan8192PreviewSamples) {
    ShowCase();
    editor->plotSpan = 4;  // "1 s": 16384 samples
    const ImpulsePreview& preview = editor->impulsePreview;
    while (preview.Phase() != 0) Frame();
    const std::uint32_t window = kPreviewWindows[4].samples;
    ASSERT_EQ(window, 2 * ImpulsePreview::kSamplesPerFrame);
    std::vector<float> before(preview.Left(), preview.Left() + window);
    for (const int impulse : {1, 3}) {  // "C", then "S": the right pulse's sign differs
        editor->plotCurve = impulse;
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
                         [](const ::testing::TestParamInfo<TabView>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nevik::test
