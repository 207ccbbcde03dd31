// The impulse response preview, the filter tab's decay plot and the filter tab itself: what the
// preview shows of the network the engine plays, when its window and impulse take effect and
// what a busy instance does to it; the decay curve of the engine's own coefficients; the tab's
// value boxes, its emphasis buttons and the way its edits reach the instance.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/base/allocation_count.h"
#include "editor/decay_plot.h"
#include "support/editor/editor_harness.h"
#include "editor/impulse_preview.h"
#include "engine/delay_network.h"
#include "engine/segment_filters.h"

namespace nevik::test {
namespace {

constexpr int kWindow10ms = 0;   // 512 samples, bins of 2
constexpr int kWindow100ms = 2;  // 6400 samples, bins of 25
constexpr int kWindow1s = 4;     // 16384 samples
constexpr int kImpulseU = 0;
constexpr int kImpulseC = 1;

// ---- Fixture ---------------------------------------------------------------------------------

class PreviewHarness : public EditorHarness {
protected:
    ProgramRecord& Record() { return instance.bank->currentRecord; }
    PreviewSource Source() { return PreviewSource{instance.engine, &instance.instanceLock, &instance.sampleRate}; }

    // The engine plays the current record; then its outputs are silenced and the dry path opened,
    // so that the preview shows the test impulse alone.
    void PlayImpulseOnly() {
        instance.PlayCurrentProgram();
        for (int k = 0; k < kLanes; ++k) {
            instance.engine->outputNowL.f[k] = 0.0f;
            instance.engine->outputNowR.f[k] = 0.0f;
        }
        instance.engine->dryGain.f[0] = 1.0f;
    }

    void Cycle(ImpulsePreview& preview, int window, int impulse) {
        for (int i = 0; i < 3; ++i) preview.RunFrame(Source(), window, impulse);
    }

    void ShowFilterTab(std::int32_t view) {
        editor->pageState.page = kPageEditor;
        editor->pageState.editorTab = kTabFilter;
        editor->pageState.filterView = view;
    }

    // Rows of the view in the box (page units) holding a bright text pixel: the red channel of
    // every palette text colour is 1, the backdrop's is dark.
    int LitRows(float ux, float uy, float halfWidth, float halfHeight) {
        const UiPoint low = Unit(ux - halfWidth, uy - halfHeight);
        const UiPoint high = Unit(ux + halfWidth, uy + halfHeight);
        int rows = 0;
        for (int y = static_cast<int>(low.y); y < static_cast<int>(high.y); ++y) {
            bool lit = false;
            for (int x = static_cast<int>(low.x); x < static_cast<int>(high.x) && !lit; ++x)
                lit = gl->Pixel(x, y)[0] > 160;
            rows += lit ? 1 : 0;
        }
        return rows;
    }
    // "&mdash;" is one bar a pixel or two high; a number with its unit stands as tall as its digits.
    bool ShowsDash(float ux, float uy) { return LitRows(ux, uy, 1.4f, 0.45f) <= 3; }

    void SavePicture(const char* name) {
        if (const char* folder = std::getenv("NEVIK_EDITOR_PICTURES"))
            gl->SavePng(std::string(folder) + "/" + name + ".png");
    }
};

float Spread(const float (&bins)[3][ImpulsePreview::kBins], int bin) {
    const float high = std::max({bins[0][bin], bins[1][bin], bins[2][bin]});
    const float low = std::min({bins[0][bin], bins[1][bin], bins[2][bin]});
    return (high - low) / high;
}

// ---- Preview ---------------------------------------------------------------------------------

// Without taps a direct pass ends with the longest line (taps may route the impulse through
// several lines' segments, which the bound below does not cover).
TEST_F(PreviewHarness, WithoutFeedbackOnlyTheDirectPassesReachTheOutput) {
    Record().halfLife = 0.0f;
    Record().flags &= ~static_cast<std::uint32_t>(kFlagMultitap);
    instance.PlayCurrentProgram();
    ImpulsePreview preview;
    Cycle(preview, kWindow1s, kImpulseC);
    const PreviewSnapshot& s = preview.Snapshot();
    ASSERT_FALSE(s.feedbackOn);
    const std::uint32_t longest = *std::max_element(s.endDelay, s.endDelay + kLanes);
    ASSERT_LT(longest + 16, s.samples);
    float direct = 0.0f;
    for (std::uint32_t n = 8; n <= longest + 9; ++n) direct += std::fabs(preview.Left()[n]) + std::fabs(preview.Right()[n]);
    EXPECT_GT(direct, 0.0f);
    for (std::uint32_t n = longest + 10; n < s.samples; ++n) {
        ASSERT_EQ(preview.Left()[n], 0.0f) << n;
        ASSERT_EQ(preview.Right()[n], 0.0f) << n;
    }

    // The same program with its feedback goes on sounding.
    Record().halfLife = 1.0f;
    instance.PlayCurrentProgram();
    Cycle(preview, kWindow1s, kImpulseC);
    ASSERT_TRUE(preview.Snapshot().feedbackOn);
    float later = 0.0f;
    for (std::uint32_t n = longest + 10; n < s.samples; ++n) later += std::fabs(preview.Left()[n]);
    EXPECT_GT(later, 0.0f);
}

TEST_F(PreviewHarness, SilentOutputsAndFullDryShowTheImpulseInTheFirstBinsOnly) {
    PlayImpulseOnly();
    ImpulsePreview preview;
    Cycle(preview, kWindow10ms, kImpulseC);
    const auto& bins = preview.Bins();
    for (int bin = 0; bin < ImpulsePreview::kBins; ++bin) {
        const float amount = bins[0][bin] + bins[1][bin] + bins[2][bin];
        if (bin < 4) EXPECT_GT(amount, 0.01f) << bin;  // 8 pulse samples, 2 per bin
        else ASSERT_LT(amount, 1e-12f) << bin;
    }
}

TEST_F(PreviewHarness, UncorrelatedImpulseIsGreyAndCentredImpulseBlue) {
    PlayImpulseOnly();
    ImpulsePreview preview;
    Cycle(preview, kWindow100ms, kImpulseU);  // the first bin holds the whole pulse
    EXPECT_LT(Spread(preview.Bins(), 0), 0.01f);
    Cycle(preview, kWindow100ms, kImpulseC);
    const auto& bins = preview.Bins();
    EXPECT_GT(bins[2][0], 10.0f * bins[0][0]);
    EXPECT_GT(bins[2][0], 10.0f * bins[1][0]);
}

// The legend swatch of each correlated impulse has the hue its bins are shown in.
TEST_F(PreviewHarness, LegendColoursAreTheHuesOfTheirImpulses) {
    PlayImpulseOnly();
    ImpulsePreview preview;
    for (int kind = 1; kind < 5; ++kind) {
        Cycle(preview, kWindow100ms, kind);
        const auto& bins = preview.Bins();
        const UiColor legend = PreviewLegendColour(kind);
        const float swatch[3] = {legend.r, legend.g, legend.b};
        float shown[3], expected[3];
        for (int c = 0; c < 3; ++c) {
            shown[c] = bins[c][0];
            expected[c] = std::pow(swatch[c], 1.0f / 0.4545f);
        }
        const float shownMax = std::max({shown[0], shown[1], shown[2]});
        const float expectedMax = std::max({expected[0], expected[1], expected[2]});
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(shown[c] / shownMax, expected[c] / expectedMax, 0.03f) << kPreviewImpulses[kind].label << c;
    }
}

TEST_F(PreviewHarness, WindowAndImpulseChangesWaitForTheNextCapture) {
    PlayImpulseOnly();
    editor->pageState.page = kPageEditor;
    editor->edit.plotSpan = kWindow1s;
    editor->edit.plotCurve = kImpulseU;
    Frames(3);
    const ImpulsePreview& preview = editor->edit.impulsePreview;
    ASSERT_EQ(preview.Phase(), 0);
    Frame();  // captures for 1 s with "U"
    editor->edit.plotSpan = kWindow10ms;
    editor->edit.plotCurve = kImpulseC;
    const float quadratureStart = preview.Right()[0];
    Frames(2);  // the cycle ends with what it began with
    EXPECT_EQ(preview.Snapshot().samples, 16384u);
    EXPECT_EQ(preview.Right()[0], quadratureStart);
    Frame();  // the next capture
    EXPECT_EQ(preview.Snapshot().samples, 512u);
    EXPECT_FLOAT_EQ(preview.Right()[0], preview.Left()[0] / 1.002f);  // "C": the same pulse on both
}

TEST_F(PreviewHarness, BusyInstanceKeepsThePreviousSnapshot) {
    PlayImpulseOnly();
    ImpulsePreview preview;
    Cycle(preview, kWindow10ms, kImpulseC);
    const float before = preview.Bins()[2][0];
    ASSERT_GT(before, 0.0f);

    instance.engine->dryGain.f[0] = 0.0f;
    {
        SpinGuard audioCall(instance.instanceLock, kUnboundedAttempts);
        EXPECT_FALSE(preview.Capture(Source(), kPreviewWindows[kWindow1s].seconds, kPreviewWindows[kWindow1s].samples));
        Cycle(preview, kWindow1s, kImpulseC);
    }
    EXPECT_EQ(preview.Snapshot().dryGain, 1.0f);
    EXPECT_EQ(preview.Snapshot().samples, 512u);  // with its window
    EXPECT_EQ(preview.Bins()[2][0], before);

    Cycle(preview, kWindow10ms, kImpulseC);
    EXPECT_EQ(preview.Snapshot().dryGain, 0.0f);
    EXPECT_LT(preview.Bins()[2][0], 1e-12f);
}

// ---- Before the engine has served the program ----------------------------------------------

// Everything that moves the network switched off: the design engine leaves modulation out.
void Unmodulated(ProgramRecord& r) {
    for (LfoSettings& lfo : r.lfo) lfo.delayDepth = lfo.decayDepth = lfo.outputDepth = lfo.inverterDepth = 0.0f;
    r.envDelayDepth = r.envInverterDepth = 0.0f;
    r.decayRatio = r.outputRatio = 1.0f;
}

struct ServedCase {
    const char* name;
    bool played;        // the engine has processed a block
    bool resetWaits;    // and a program set since waits for the next one
    bool fromProgram;
};

class PreviewReads : public PreviewHarness, public ::testing::WithParamInterface<ServedCase> {};

TEST_P(PreviewReads, TheProgramUntilABlockHasServedIt) {
    const ServedCase& c = GetParam();
    if (c.played) instance.PlayCurrentProgram();
    if (c.resetWaits) StoreRequest(instance.engine->requests.resetPending, 1);
    PreviewSource source = Source();
    source.program = &Record();
    ImpulsePreview preview;
    ASSERT_TRUE(preview.Capture(source, 1.0, 16384));
    EXPECT_EQ(preview.Snapshot().fromProgram, c.fromProgram) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, PreviewReads,
                         ::testing::Values(ServedCase{"no block yet", false, false, true},
                                           ServedCase{"served", true, false, false},
                                           ServedCase{"a program set since", true, true, true}));

// The network the preview designs from the program is the one the engine builds from it: the
// same lengths, matrices, vectors, gains and end-segment filters, copied alike.
TEST_F(PreviewHarness, TheProgramsNetworkIsTheOneTheEngineBuildsFromIt) {
    Unmodulated(Record());
    Record().halfLife = 1.0f;
    Record().highcut = 4000.0f;
    Record().lowcut = 100.0f;
    Record().midStretch = 2.0f;
    Record().inverterFreq = 1000.0f;
    PreviewSource source = Source();
    source.program = &Record();
    ImpulsePreview designed, played;
    ASSERT_TRUE(designed.Capture(source, 1.0, 16384));
    instance.PlayCurrentProgram();
    ASSERT_TRUE(played.Capture(source, 1.0, 16384));
    const PreviewSnapshot& d = designed.Snapshot();
    const PreviewSnapshot& p = played.Snapshot();
    ASSERT_TRUE(d.fromProgram);
    ASSERT_FALSE(p.fromProgram);
    EXPECT_EQ(std::memcmp(d.feedbackMatrix, p.feedbackMatrix, sizeof d.feedbackMatrix), 0);
    EXPECT_EQ(std::memcmp(d.tapMix, p.tapMix, sizeof d.tapMix), 0);
    for (int k = 0; k < kLanes; ++k) {
        EXPECT_EQ(d.endDelay[k], p.endDelay[k]) << k;
        EXPECT_NEAR(d.endFraction[k], p.endFraction[k], 1e-3f) << k;
        EXPECT_FLOAT_EQ(d.inputVectorL[k], p.inputVectorL[k]) << k;
        EXPECT_FLOAT_EQ(d.outputL[k], p.outputL[k]) << k;
        EXPECT_FLOAT_EQ(d.outputR[k], p.outputR[k]) << k;
        for (int point = 0; point < kReadPoints; ++point)
            EXPECT_FLOAT_EQ(d.segmentGain[point][k], p.segmentGain[point][k]) << point << " " << k;
        for (int j = 0; j < 3; ++j) EXPECT_EQ(d.tapOffset[j][k], p.tapOffset[j][k]) << j << " " << k;
    }
    EXPECT_FLOAT_EQ(d.dryGain, p.dryGain);
    EXPECT_EQ(d.multitap, p.multitap);
    EXPECT_EQ(d.feedbackOn, p.feedbackOn);
    EXPECT_EQ(d.filtersBeforeOutput, p.filtersBeforeOutput);
    const EndSegmentFilters& de = d.endSegment;
    const EndSegmentFilters& pe = p.endSegment;
    EXPECT_GT(de.gain, 0.0f);
    EXPECT_FLOAT_EQ(de.gain, pe.gain);
    EXPECT_FLOAT_EQ(de.lowpassCoef, pe.lowpassCoef);
    EXPECT_FLOAT_EQ(de.highpassCoef, pe.highpassCoef);
    EXPECT_FLOAT_EQ(de.midC1, pe.midC1);
    EXPECT_FLOAT_EQ(de.midC3, pe.midC3);
    EXPECT_FLOAT_EQ(de.inverterCoef, pe.inverterCoef);
    EXPECT_FLOAT_EQ(de.lengthSamples, pe.lengthSamples);
}

// An editor opened before the host has run audio: the strip under the edit tabs shows the
// program's response at once (columns of different brightness along the 256 bars), and the
// filter tab's plot decays.
TEST_F(PreviewHarness, BeforeAnyAudioTheStripShowsTheProgramsResponse) {
    ASSERT_EQ(instance.engine->ringSize, 0u);
    Record().halfLife = 1.0f;
    editor->pageState.page = kPageEditor;
    editor->edit.plotSpan = kWindow1s;
    Frames(4);
    ASSERT_TRUE(editor->edit.impulsePreview.Snapshot().fromProgram);
    const float s = editor->displayScale;
    const int y = static_cast<int>(Unit(0.0f, 1.0f).y);
    int darkest = 255 * 3, brightest = 0;
    for (int bar = 0; bar < ImpulsePreview::kBins; ++bar) {
        const int x = static_cast<int>((65.0f + 2.0f * static_cast<float>(bar)) * s);
        const auto* pixel = gl->Pixel(x, y);
        const int sum = pixel[0] + pixel[1] + pixel[2];
        darkest = std::min(darkest, sum);
        brightest = std::max(brightest, sum);
    }
    EXPECT_GT(brightest - darkest, 60) << "the strip's bars are alike";

    DecayCurve curve;
    ComputeDecayCurve(editor->edit.impulsePreview.Snapshot().endSegment, curve);
    EXPECT_GT(curve.seconds[48], 0.1f);
    EXPECT_TRUE(std::isfinite(curve.seconds[48]));
}

// ---- Decay plot ------------------------------------------------------------------------------

class DecayHarness : public PreviewHarness {
protected:
    // The curve of line 0's end segment as the engine plays the current record.
    DecayCurve EngineCurve() {
        instance.PlayCurrentProgram();
        ImpulsePreview preview;
        EXPECT_TRUE(preview.Capture(Source(), 1.0, 16384));
        DecayCurve curve;
        ComputeDecayCurve(preview.Snapshot().endSegment, curve);
        return curve;
    }
    // Everything but the half-life's own decay switched off.
    void PlainDecay() {
        ProgramRecord& r = Record();
        r.halfLife = 0.5f;
        r.lowcut = 2.0f;
        r.highcut = 50001.0f;
        r.midStretch = 1.0f;
        r.inverterFreq = 50001.0f;
        r.flags &= ~static_cast<std::uint32_t>(kFlagTimeBaseModeMask);  // seconds
        r.timeBase = 1.0f;
    }
};

// ---- Axis labels -----------------------------------------------------------------------------

// Whether the text of a label (1.4 units wide and half a unit high, as "&minus; 60" at text size
// 12, set in its box by its alignment) keeps clear of the convex outline of the projected box,
// inside which all of the surface lies: no axis of the outline's edges or of the text's
// rectangle may separate them.
bool ClearOfTheBox(const PlotProjection& projection, const PlotLabelPlace& place, float u) {
    const float width = 1.4f * u, halfHeight = 0.25f * u;
    const float right = place.align == kAlignRight  ? place.box.cx + place.box.hw
                        : place.align == kAlignLeft ? place.box.cx - place.box.hw + width
                                                    : place.box.cx + 0.5f * width;
    const UiPoint text[4] = {{right - width, place.box.cy - halfHeight}, {right, place.box.cy - halfHeight},
                             {right, place.box.cy + halfHeight}, {right - width, place.box.cy + halfHeight}};
    UiPoint corners[8];
    for (int c = 0; c < 8; ++c)
        corners[c] = projection.Screen({c & 1 ? 2.0f : -2.0f, c & 2 ? 2.0f : -2.0f, c & 4 ? 1.0f : -1.0f});
    auto separates = [&](float ax, float ay) {
        float lowBox = 1e30f, highBox = -1e30f, lowText = 1e30f, highText = -1e30f;
        for (const UiPoint& p : corners) {
            lowBox = std::min(lowBox, p.x * ax + p.y * ay);
            highBox = std::max(highBox, p.x * ax + p.y * ay);
        }
        for (const UiPoint& p : text) {
            lowText = std::min(lowText, p.x * ax + p.y * ay);
            highText = std::max(highText, p.x * ax + p.y * ay);
        }
        return highText <= lowBox || highBox <= lowText;
    };
    if (separates(1.0f, 0.0f) || separates(0.0f, 1.0f)) return true;
    for (int a = 0; a < 8; ++a)
        for (int b = a + 1; b < 8; ++b)
            if (separates(corners[b].y - corners[a].y, corners[a].x - corners[b].x)) return true;
    return false;
}

struct LabelViewCase {
    float turn, tilt;  // plotView
};

class DecayPlotLabels : public ::testing::TestWithParam<LabelViewCase> {};

// From the view the plot opens with and from others around it (turned up to half a quarter turn
// each way, from behind, tilted down and seen from below), every level and frequency label stands
// outside the box, so the surface never covers one; at display scales 1 and 1.2.
TEST_P(DecayPlotLabels, StandOutsideTheBox) {
    const LabelViewCase& c = GetParam();
    constexpr float kLevels[5] = {1.0f, 0.5f, 0.0f, -0.5f, -1.0f};
    constexpr float kDecades[4] = {2.0f, 0.667f, -0.667f, -2.0f};
    for (const float scale : {1.0f, 1.2f}) {
        const float u = 20.0f * scale;
        const PlotProjection projection(c.turn, c.tilt, 21.5f * u, 6.5f * u, 300.0f * scale);
        for (const float level : kLevels)
            EXPECT_TRUE(ClearOfTheBox(projection, LevelLabelPlace(projection, level, u), u)) << "level " << level;
        for (const float decade : kDecades)
            EXPECT_TRUE(ClearOfTheBox(projection, FrequencyLabelPlace(projection, decade, u), u)) << "frequency " << decade;
    }
}

INSTANTIATE_TEST_SUITE_P(Views, DecayPlotLabels,
                         ::testing::Values(LabelViewCase{-0.25f, -0.1f}, LabelViewCase{0.25f, -0.1f},
                                           LabelViewCase{-0.5f, -0.2f}, LabelViewCase{0.5f, -0.2f}, LabelViewCase{1.75f, -0.1f},
                                           LabelViewCase{-0.25f, -0.4f}, LabelViewCase{-0.25f, 0.2f}));

TEST_F(DecayHarness, HalfLifeOffCollapsesTheSurfaceOntoTheStart) {
    Record().halfLife = 0.0f;
    const DecayCurve curve = EngineCurve();
    for (int i = 0; i < kDecayFrequencies; ++i) ASSERT_EQ(curve.seconds[i], 0.0f) << i;
}

// Without filters every frequency falls by 60 dB in log2(1000) half-lives: a flat slope.
TEST_F(DecayHarness, UnfilteredDecayIsTheSameAtEveryFrequency) {
    PlainDecay();
    const float expected = 9.965784f * Record().halfLife * Record().lineHalfLife[0];
    const DecayCurve curve = EngineCurve();
    for (int i = 0; i < kDecayFrequencies; ++i) {
        ASSERT_NEAR(curve.seconds[i], expected, 0.01f * expected) << i;
        ASSERT_NEAR(curve.slope[i], 0.0f, 1e-3f * expected) << i;
    }
    EXPECT_FLOAT_EQ(curve.position[0], 2.0f);
    EXPECT_NEAR(curve.position[kDecayFrequencies - 1], -2.0f, 1e-5f);
}

TEST_F(DecayHarness, HighcutShortensTheDecayOfTheHighs) {
    PlainDecay();
    Record().highcut = 2000.0f;
    const DecayCurve curve = EngineCurve();
    EXPECT_GT(curve.seconds[0], 3.0f * curve.seconds[kDecayFrequencies - 1]);
    for (int i = 1; i < kDecayFrequencies; ++i) ASSERT_LE(curve.seconds[i], curve.seconds[i - 1] * 1.0001f) << i;
}

// The inverter lags by a quarter turn at its frequency; off, it lags nowhere and the surface
// keeps its base colour.
TEST_F(DecayHarness, InverterPhaseLagIsHalfPiAtItsFrequencyAndZeroWhenOff) {
    PlainDecay();
    DecayCurve curve = EngineCurve();
    for (int i = 0; i < kDecayFrequencies; ++i) ASSERT_NEAR(curve.phase[i], 0.0f, 1e-4f) << i;

    constexpr int kNear1k = 54;  // 10^(162/95 - 3) x 20000 = 1010 Hz
    Record().inverterFreq = static_cast<float>(DecayFrequencyHz(kNear1k));
    curve = EngineCurve();
    EXPECT_NEAR(curve.phase[kNear1k], 0.5f, 0.01f);
    EXPECT_LT(curve.phase[0], 0.1f);
    EXPECT_GT(curve.phase[kDecayFrequencies - 1], 0.9f);
}

TEST(DecaySurfaceColour, WithoutLagIsTheBaseColourLit) {
    // Facing viewer and light alike, away from the highlight: base x (diffuse + 0.1), faded.
    const PlotPoint3 toViewer{0.0f, -1.0f, 0.0f};
    const PlotPoint3 normal{0.0f, -1.0f, 0.0f};
    const UiColor colour = DecaySurfaceColour(0.0f, normal, toViewer);
    const PlotPoint3 base = DecayBaseColour(0.0f);
    const float fade = 1.0f - std::exp2(-2.0f);
    const float diffuse = 0.40824828f;
    EXPECT_NEAR(colour.a, fade, 1e-6f);
    EXPECT_NEAR(colour.r, std::pow(base.x * (diffuse + 0.1f) * fade, 0.4545f), 2e-3f);
    EXPECT_NEAR(colour.g, std::pow(base.y * (diffuse + 0.1f) * fade, 0.4545f), 2e-3f);
    EXPECT_NEAR(colour.b, std::pow(base.z * (diffuse + 0.1f) * fade, 0.4545f), 2e-3f);
    EXPECT_FLOAT_EQ(base.x, 0.1f);
    EXPECT_FLOAT_EQ(base.y, 0.15f);
    EXPECT_FLOAT_EQ(base.z, 0.35f);
}

// ---- Filter tab ------------------------------------------------------------------------------

struct DashCase {
    const char* name;
    float ProgramRecord::*field;
    float value;
    float rowY;  // the row's value box centre, page units
    bool dash;
};

class FilterDash : public PreviewHarness, public ::testing::WithParamInterface<DashCase> {};

TEST_P(FilterDash, OffValuesShowADash) {
    const DashCase& c = GetParam();
    Record().halfLife = 1.0f;
    Record().*c.field = c.value;
    ShowFilterTab(1);
    Frame();
    EXPECT_EQ(ShowsDash(9.5f, c.rowY), c.dash) << c.name << " " << c.value;
}

INSTANTIATE_TEST_SUITE_P(Cases, FilterDash,
                         ::testing::Values(DashCase{"lowcut", &ProgramRecord::lowcut, 2.0f, 8.5f, true},
                                           DashCase{"lowcut", &ProgramRecord::lowcut, 40.0f, 8.5f, false},
                                           DashCase{"highcut", &ProgramRecord::highcut, 50000.0f, 4.5f, true},
                                           DashCase{"highcut", &ProgramRecord::highcut, 50001.0f, 4.5f, true},
                                           DashCase{"highcut", &ProgramRecord::highcut, 49999.0f, 4.5f, false},
                                           DashCase{"inverter", &ProgramRecord::inverterFreq, 50001.0f, 3.5f, true},
                                           DashCase{"inverter", &ProgramRecord::inverterFreq, 1000.0f, 3.5f, false}));

TEST_F(PreviewHarness, LowcutDraggedOnFromOffShowsItsNumberFromTheNextFrame) {
    Record().halfLife = 1.0f;
    Record().lowcut = 2.0f;
    ShowFilterTab(1);
    const UiPoint box = Unit(9.5f, 8.5f);
    MoveTo(box.x, box.y);
    Frame();
    Press();
    Frame();
    EXPECT_TRUE(ShowsDash(9.5f, 8.5f));
    MoveTo(box.x, box.y + 40.0f);
    Frame();  // the value moves on; its text was chosen before
    EXPECT_GT(Current().lowcut, 2.0f);
    EXPECT_TRUE(ShowsDash(9.5f, 8.5f));
    Frame();
    EXPECT_FALSE(ShowsDash(9.5f, 8.5f));
    Release();
    Frame();
}

struct PeakCase {
    float midStretch;
    bool shown;   // "(... Hz)" beside Mid Center
};

class MidPeakShown : public PreviewHarness, public ::testing::WithParamInterface<PeakCase> {};

// The mid band's peak is measured only with the stretch above 1; at or below 1 nothing is shown
// beside Mid Center (no "(0 Hz)"), even before anything was measured.
TEST_P(MidPeakShown, OnlyWhenMeasured) {
    const PeakCase& c = GetParam();
    midPeakFrequency.store(0.0f);
    Record().halfLife = 1.0f;
    Record().midStretch = c.midStretch;
    ShowFilterTab(1);
    Frames(3);  // the preview designs the program, which measures the peak
    EXPECT_EQ(LitRows(12.0f, 7.5f, 0.7f, 0.4f) > 0, c.shown) << c.midStretch;
}

INSTANTIATE_TEST_SUITE_P(Cases, MidPeakShown,
                         ::testing::Values(PeakCase{0.5f, false}, PeakCase{1.0f, false}, PeakCase{2.0f, true}));

struct ShownRowsCase {
    float halfLife;
    bool filtersBeforeOutput;
    float inverterRowY;  // where a drag moves the inverter; 0: nowhere
};

class FilterRowsShown : public PreviewHarness, public ::testing::WithParamInterface<ShownRowsCase> {};

// With feedback the inverter is the last row; with only the filters before the output it stands
// alone at the top; with neither nothing acts and only the sub-page buttons are shown.
TEST_P(FilterRowsShown, InverterRowFollowsWhatActs) {
    const ShownRowsCase& c = GetParam();
    Record().halfLife = c.halfLife;
    Record().inverterFreq = 1000.0f;
    if (c.filtersBeforeOutput) Record().flags |= kFlagFiltersBeforeOutput;
    else Record().flags &= ~static_cast<std::uint32_t>(kFlagFiltersBeforeOutput);
    ShowFilterTab(1);
    Frame();
    for (const float rowY : {3.5f, 7.5f}) {
        Drag(Unit(9.5f, rowY), 0.0f, 30.0f, 3);
        const bool moves = rowY == c.inverterRowY;
        EXPECT_EQ(Current().inverterFreq != 1000.0f, moves) << rowY;
        Record().inverterFreq = 1000.0f;
        Frame();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FilterRowsShown,
                         ::testing::Values(ShownRowsCase{1.0f, false, 3.5f}, ShownRowsCase{1.0f, true, 3.5f},
                                           ShownRowsCase{0.0f, true, 7.5f}, ShownRowsCase{0.0f, false, 0.0f}));

struct EmphasisCase {
    std::uint32_t before;
    float buttonX;  // page units
    std::uint32_t after;
};

class EmphasisButtons : public PreviewHarness, public ::testing::WithParamInterface<EmphasisCase> {};

TEST_P(EmphasisButtons, AreARadioGroup) {
    const EmphasisCase& c = GetParam();
    Record().flags = (Record().flags & ~static_cast<std::uint32_t>(kFlagEmphasisMask)) | c.before;
    const std::uint32_t otherBits = Record().flags & ~static_cast<std::uint32_t>(kFlagEmphasisMask);
    ShowFilterTab(2);
    Frame();
    Click(Unit(c.buttonX, 8.0f));
    EXPECT_EQ(Current().flags & kFlagEmphasisMask, c.after);
    EXPECT_EQ(Current().flags & ~static_cast<std::uint32_t>(kFlagEmphasisMask), otherBits);
}

INSTANTIATE_TEST_SUITE_P(Cases, EmphasisButtons,
                         ::testing::Values(EmphasisCase{0x200, 8.5f, 0x000},   // "L" clears both bits
                                           EmphasisCase{0x000, 9.5f, 0x100},   // "N"
                                           EmphasisCase{0x100, 10.5f, 0x200},  // "H"
                                           EmphasisCase{0x200, 10.5f, 0x200}));

TEST_F(PreviewHarness, FilterEditReachesTheInstanceAndUndoRestoresIt) {
    Record().halfLife = 1.0f;
    const float before = Record().midQ;
    ShowFilterTab(1);
    Frame();
    Drag(Unit(9.5f, 6.5f), 0.0f, 40.0f, 4);
    EXPECT_GT(Current().midQ, before);
    EXPECT_EQ(instance.requests.parametersDirty, 1);
    Frames(2);  // the snapshot settles
    instance.requests.parametersDirty = 0;
    Click(Unit(1.5f, 11.0f));  // UNDO
    EXPECT_EQ(Current().midQ, before);
    EXPECT_EQ(instance.requests.parametersDirty, 1);
    EXPECT_EQ(editor->pageState.editorTab, kTabFilter);
}

TEST_F(PreviewHarness, TurningTheDecayPlotKeepsItsTiltWithinAQuarterTurn) {
    Record().halfLife = 1.0f;
    ShowFilterTab(1);
    Frame();
    const float turn = editor->edit.plotView[0];
    Drag(Unit(21.5f, 6.5f), 7.5f * editor->unit, 20.0f * editor->unit, 5);
    EXPECT_NEAR(editor->edit.plotView[0], turn + 1.0f, 1e-4f);  // half the width: a quarter turn
    EXPECT_FLOAT_EQ(editor->edit.plotView[1], 1.0f);
    EXPECT_EQ(Current().halfLife, 1.0f);
}

// ---- Frames ----------------------------------------------------------------------------------

TEST_F(PreviewHarness, SteadyFramesOfTheFilterTabAllocateNothing) {
    instance.PlayCurrentProgram();
    Record().halfLife = 1.0f;
    Record().drive = 2.0f;
    for (const std::int32_t view : {1, 2}) {
        ShowFilterTab(view);
        Frames(4);
        for (int i = 0; i < 3; ++i) {  // a whole preview cycle
            StartCountingAllocations(Counted::kOperatorNewHere);  // the frame's thread; OpenGL mallocs as it likes
            Frame();
            EXPECT_EQ(StopCountingAllocations(), 0) << view << " " << i;
        }
    }
}

// Pictures for a look at the layout: NEVIK_EDITOR_PICTURES=folder.
TEST_F(PreviewHarness, Pictures) {
    if (!std::getenv("NEVIK_EDITOR_PICTURES")) GTEST_SKIP() << "NEVIK_EDITOR_PICTURES not set";
    for (const char* scale : {"1", "1.2"}) {
        settingsFolder.Write(kSettingDisplayScale, scale);
        MakeEditor();
        Record().halfLife = 1.0f;
        Record().drive = 2.0f;
        Record().overunity = 1.0f;
        Record().inverterFreq = 1000.0f;
        Record().highcut = 5000.0f;
        instance.PlayCurrentProgram();
        for (const std::int32_t view : {1, 2}) {
            ShowFilterTab(view);
            Frames(6);
            SavePicture((std::string("filter-") + (view == 1 ? "linear-" : "nonlinear-") + scale).c_str());
        }
        // A short, coloured decay seen from the other side.
        Record().halfLife = 0.2f;
        Record().lowcut = 150.0f;
        Record().highcut = 3000.0f;
        Record().midStretch = 3.0f;
        instance.PlayCurrentProgram();
        ShowFilterTab(1);
        Frames(6);
        SavePicture((std::string("filter-short-") + scale).c_str());
        editor->edit.plotView[0] = 0.6f;
        editor->edit.plotView[1] = -0.3f;
        Frames(1);
        SavePicture((std::string("filter-turned-") + scale).c_str());
    }
}

}  // namespace
}  // namespace nevik::test
