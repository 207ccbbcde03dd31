// tab_edits.h: one edit through the widgets of each edit tab, for the tests that check an edit
// reaches the engine (the stand-in instance's engine, tests/editor; the real plug-in as a host
// drives it, tests/plugin).

#pragma once

#include <cstdint>

#include "editor/program_history.h"

namespace nevik::test {

// The tab and sub-page shown, then a click (no movement) or a drag at a point in page-area units.
struct TabEdit {
    const char* name;
    std::int32_t tab;
    std::int32_t EditorPageState::*view;  // the sub-page word, or null
    std::int32_t viewValue;
    float x, y;    // units
    float dx, dy;  // pixels, y up
};

inline constexpr TabEdit kTabEdits[] = {
    // ALGO, Config: the "Multitap" switch
    {"algo_multitap", kTabAlgorithm, &EditorPageState::algorithmView, 1, 3.5f, 9.0f, 0.0f, 0.0f},
    // ALGO, Delays: line 1's length fader, 30 pixels to the right
    {"algo_delay_fader", kTabAlgorithm, &EditorPageState::algorithmView, 2, 9.5f, 7.0f, 30.0f, 0.0f},
    // MATR: the angle phi one step up
    {"matrix_phi", kTabMatrix, nullptr, 0, 10.0f, 6.5f, 0.0f, 0.0f},
    // FILT, Linear: the lowcut box dragged up
    {"filter_lowcut", kTabFilter, &EditorPageState::filterView, 1, 9.5f, 8.5f, 0.0f, 100.0f},
    // MOD, LFO1: the delay length depth dragged up from 0
    {"mod_lfo1_depth", kTabModulation, &EditorPageState::modulationView, 1, 25.5f, 7.5f, 0.0f, 60.0f},
    // I/O, input vectors: line 0's angle one step up
    {"io_input_angle", kTabInputOutput, &EditorPageState::vectorView, 1, 8.5f, 8.5f, 0.0f, 0.0f},
};

}  // namespace nevik::test
