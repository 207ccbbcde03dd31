// Every editor control that edits a host parameter against the parameter's row of the control
// table: dragged to the top of its travel it reaches the top of the row's range (the host reads 1,
// and the editor reports an automate of 1), dragged to the bottom the bottom (0; a ratio's box
// stops at its "off", 1 : 1); the switches click on and off. A box whose range, mapping or unit
// differs from its row fails here.

#include <gtest/gtest.h>

#include <string>

#include "support/editor/editor_harness.h"
#include "program/host_params.h"

namespace nevik::test {
namespace {

// Where a parameter's control stands: the page and sub-pages that show it, and its point, in
// header units (from the view's bottom-left) or page-area units.
struct ControlPlace {
    const char* name;
    std::int32_t param;
    bool header;
    std::int32_t tab;             // the Editor page's tab (page units only)
    std::int32_t view;            // filterView or modulationView, 0: none
    std::int32_t envelopeView;    // 0: none
    float x, y;
};

constexpr ControlPlace kPlaces[] = {
    {"dry", kHostParamDry, true, 0, 0, 0, 25.5f + 2.0f, 1.0f + 1.5f},
    {"wet", kHostParamWet, true, 0, 0, 0, 25.5f + 2.0f, 1.0f + 0.5f},
    {"time_base", kHostParamTimeBase, true, 0, 0, 0, 19.0f + 1.125f, 1.0f + 1.5f},
    {"half_life", kHostParamHalfLife, true, 0, 0, 0, 19.0f + 2.0f, 1.0f + 0.5f},
    {"freeze", kHostParamFreeze, true, 0, 0, 0, 25.5f + 5.0f, 1.0f + 0.5f},
    {"bypass", kHostParamBypass, true, 0, 0, 0, 25.5f + 5.0f, 1.0f + 1.5f},
    {"lowcut", kHostParamLowcut, false, kTabFilter, 1, 0, 9.5f, 8.5f},
    {"highcut", kHostParamHighcut, false, kTabFilter, 1, 0, 9.5f, 4.5f},
    {"inverter", kHostParamInverterFreq, false, kTabFilter, 1, 0, 9.5f, 3.5f},
    {"drive", kHostParamDrive, false, kTabFilter, 2, 0, 9.5f, 6.5f},
    {"mid_center", kHostParamMidCenter, false, kTabFilter, 1, 0, 9.5f, 7.5f},
    {"mid_stretch", kHostParamMidStretch, false, kTabFilter, 1, 0, 9.5f, 5.5f},
    {"lfo1_period", kHostParamLfo1Period, false, kTabModulation, 1, 0, 9.5f, 7.5f},
    {"lfo1_delay", kHostParamLfo1DelayDepth, false, kTabModulation, 1, 0, 25.5f, 7.5f},
    {"lfo2_period", kHostParamLfo2Period, false, kTabModulation, 2, 0, 9.5f, 7.5f},
    {"lfo2_delay", kHostParamLfo2DelayDepth, false, kTabModulation, 2, 0, 25.5f, 7.5f},
    {"env_delay", kHostParamEnvDelayDepth, false, kTabModulation, 3, 1, 25.5f, 6.5f},
    {"decay_ratio", kHostParamDecayRatio, false, kTabModulation, 3, 2, 25.5f, 8.0f},
    {"out_gain", kHostParamOutGain, false, kTabModulation, 3, 3, 25.5f, 9.0f},
};
static_assert(std::size(kPlaces) == kHostParamCount, "one place per host parameter");

class HostParamControls : public EditorHarness, public ::testing::WithParamInterface<ControlPlace> {
protected:
    void SetUp() override {
        EditorHarness::SetUp();
        // Every control of the table shown: feedback on, seconds mode, LFO2 with its own period, a
        // ducking decay slope, the envelope's depth in percent.
        ProgramRecord& r = instance.bank->currentRecord;
        r.flags &= ~static_cast<std::uint32_t>(kFlagTimeBaseModeMask);
        r.timeBase = 0.01f;
        r.halfLife = 2.0f;
        r.lfo[1].period = 0.5f;
        r.decayRatio = 2.0f;
        r.envDelayDepth = 50.0f;
        ++instance.editGeneration;
    }
    UiPoint PlaceOf(const ControlPlace& place) const {
        return place.header ? HeaderUnit(place.x, place.y) : Unit(place.x, place.y);
    }
    ParamInfo Now(std::int32_t param) const {
        return HostParamNow(param, Current(), instance.requests.freeze, instance.requests.bypass);
    }
    // The value of the last automate reported for `param`, -1 without one.
    float LastAutomate(std::int32_t param) const {
        float value = -1.0f;
        for (const EditorInstance::ParamCall& call : instance.paramCalls)
            if (call.kind == 'A' && call.index == param) value = call.value;
        return value;
    }
};

TEST_P(HostParamControls, TheControlSweepsItsRowsRange) {
    const ControlPlace& place = GetParam();
    const ProgramControl& row = HostParamControl(place.param);
    if (!place.header) {
        editor->pageState.page = kPageEditor;
        editor->pageState.editorTab = place.tab;
        if (place.tab == kTabFilter) editor->pageState.filterView = place.view;
        if (place.tab == kTabModulation) editor->pageState.modulationView = place.view;
        if (place.envelopeView) editor->pageState.envelopeView = place.envelopeView;
    }
    Frames(2);
    instance.paramCalls.clear();

    if (row.mapping == kMapInteger) {  // a switch
        Click(PlaceOf(place));
        EXPECT_EQ(Now(place.param).normalized, 1.0f);
        EXPECT_EQ(LastAutomate(place.param), 1.0f);
        Click(PlaceOf(place));
        EXPECT_EQ(Now(place.param).normalized, 0.0f);
        EXPECT_EQ(LastAutomate(place.param), 0.0f);
        return;
    }

    Drag(PlaceOf(place), 0.0f, 600.0f, 6);  // 256 pixels sweep a box's range
    const ParamInfo top = Now(place.param);
    EXPECT_EQ(top.normalized, 1.0f) << "the box's top is the row's: " << top.value << " of " << top.maximum;
    EXPECT_EQ(LastAutomate(place.param), 1.0f);

    Drag(PlaceOf(place), 0.0f, -600.0f, 6);
    const ParamInfo bottom = Now(place.param);
    if (row.unit == ShownUnit::kRatio) {
        EXPECT_TRUE(ShowsOff(row, bottom.value)) << bottom.value;  // the duck box stops at 1 : 1
    } else {
        EXPECT_EQ(bottom.normalized, 0.0f) << "the box's bottom is the row's: " << bottom.value;
        EXPECT_EQ(LastAutomate(place.param), 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryHostParameter, HostParamControls, ::testing::ValuesIn(kPlaces),
    [](const ::testing::TestParamInfo<ControlPlace>& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
}  // namespace nevik::test
