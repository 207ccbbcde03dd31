// decay_plot.cpp: the decay surface and the saturation curve of the filter tab (see decay_plot.h).
//
// Index of this file
//   [SECTION] Decay-time curve
//   [SECTION] Projection
//   [SECTION] Label places
//   [SECTION] Surface colour
//   [SECTION] DrawDecayPlot
//   [SECTION] DrawSaturationCurve

#include "editor/decay_plot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "editor/editor_pages.h"
#include "editor/plugin_editor.h"
#include "engine/segment_filters.h"
#include "neviklib/ui-palette.h"

namespace nevik {

namespace {

constexpr float kPiF = 3.14159265f;
constexpr float kLog2Of1000 = 9.965784f;          // -60 dB in halvings
constexpr float kPositionStep = 0.042105265f;     // 4 / 95
constexpr float kTimeAxisSeconds = 4.0f;          // the time axis: 0 s at -2 to 4 s at +2
constexpr int kDecaySteps = 7;                    // quads along each strip
constexpr float kLevelTop = 0.5f;                 // 0 dB
constexpr float kLevelDrop = 1.5f;                // 60 dB down to -1
constexpr float kBoxLevelLow = -1.0f;             // -60 dB
constexpr float kBoxLevelHigh = 1.0f;             // +20 dB

constexpr UiColor kGridColour{0.6f, 0.6f, 0.6f, 1.0f};
constexpr PlotPoint3 kLight{0.40824828f, -0.40824828f, 0.81649655f};

float Dot(PlotPoint3 a, PlotPoint3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
PlotPoint3 Normalised(PlotPoint3 a) {
    const float length = std::sqrt(Dot(a, a));
    return length > 0.0f ? PlotPoint3{a.x / length, a.y / length, a.z / length} : PlotPoint3{0.0f, 0.0f, 0.0f};
}

// The axes' ticks in model units.
constexpr float kDecadePositions[4] = {2.0f, 0.667f, -0.667f, -2.0f};
constexpr const char* kDecayFrequencyLabels[4] = {"20", "200", "2k", "20k"};
constexpr const char* kTimeLabels[5] = {"0", "1", "2", "3", "4"};
constexpr float kLevelPositions[5] = {1.0f, 0.5f, 0.0f, -0.5f, -1.0f};
constexpr const char* kLevelLabels[5] = {"20", "0", "&minus; 20", "&minus; 40", "&minus; 60"};

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Decay-time curve
//-----------------------------------------------------------------------------

double DecayFrequencyHz(int i) { return std::pow(10.0, 3.0 * i / 95.0 - 3.0) * 20000.0; }

void ComputeDecayCurve(const EndSegmentFilters& segment, DecayCurve& curve) {
    const float fs = segment.sampleRate;
    const float segmentSeconds = fs > 0.0f ? segment.lengthSamples / fs : 0.0f;
    const float c = segment.inverterCoef;
    for (int i = 0; i < kDecayFrequencies; ++i) {
        const float nu = fs > 0.0f ? static_cast<float>(DecayFrequencyHz(i) / static_cast<double>(fs)) : 0.0f;
        // 2. The loop gain of one pass through the segment.
        const float gain = segment.gain * LowpassMagnitude(nu, segment.lowpassCoef) *
                           HighpassMagnitude(nu, segment.highpassCoef) *
                           std::sqrt(std::max(MidMagnitudeSquared(nu, segment.midC1, segment.midC2, segment.midC3), 0.0f));
        // 3. -60 dB after log2(1000) halvings; a gain of 0 gives 0 s, a gain of 1 or more never
        //    falls.
        const float halvings = std::log2(gain);
        curve.seconds[i] = halvings < 0.0f ? -segmentSeconds * kLog2Of1000 / halvings
                                           : (gain > 0.0f ? std::numeric_limits<float>::infinity() : 0.0f);
        // 4.
        curve.position[i] = 2.0f - static_cast<float>(i) * kPositionStep;
        // 5. The phase lag of (c + z^-1) / (1 + c z^-1), in units of pi.
        const float w = 2.0f * kPiF * nu;
        curve.phase[i] = std::atan2(std::sin(w) * (1.0f - c * c), 2.0f * c + (1.0f + c * c) * std::cos(w)) / kPiF;
    }
    // 6.
    constexpr int last = kDecayFrequencies - 1;
    curve.slope[0] = (curve.seconds[1] - curve.seconds[0]) * 96.0f;
    curve.slope[last] = (curve.seconds[last] - curve.seconds[last - 1]) * 96.0f;
    for (int i = 1; i < last; ++i) curve.slope[i] = (curve.seconds[i + 1] - curve.seconds[i - 1]) * 48.0f;
}

//-----------------------------------------------------------------------------
// [SECTION] Projection
//-----------------------------------------------------------------------------

PlotProjection::PlotProjection(float turn, float tilt, float centreX, float centreY, float pixelsPerUnit)
    : cosTurn(std::cos(0.5f * kPiF * turn)),
      sinTurn(std::sin(0.5f * kPiF * turn)),
      cosTilt(std::cos(0.5f * kPiF * tilt)),
      sinTilt(std::sin(0.5f * kPiF * tilt)),
      cx(centreX),
      cy(centreY),
      scale(pixelsPerUnit) {}

PlotPoint3 PlotProjection::View(PlotPoint3 p) const {
    const float x1 = p.x * cosTurn - p.y * sinTurn;
    const float y1 = p.x * sinTurn + p.y * cosTurn;
    return PlotPoint3{x1, y1 * cosTilt + p.z * sinTilt, p.z * cosTilt - y1 * sinTilt};
}

UiPoint PlotProjection::Screen(PlotPoint3 model) const {
    const PlotPoint3 v = View(model);
    const float depth = v.y + kCameraDistance;
    return UiPoint{cx + scale * v.x / depth, cy + scale * v.z / depth};
}

// The inverse of View applied to the camera at (0, -7, 0).
PlotPoint3 PlotProjection::Camera() const {
    const float y1 = -kCameraDistance * cosTilt;
    return PlotPoint3{y1 * sinTurn, y1 * cosTurn, -kCameraDistance * sinTilt};
}

//-----------------------------------------------------------------------------
// [SECTION] Label places
//-----------------------------------------------------------------------------
// The level labels stand beside the edge where the far side face meets the near time face, the
// frequency labels beside the edge where the floor (seen from below: the ceiling) meets the near
// time face. Seen from outside the box both edges are part of its outline, and whatever the box
// holds (the surface) projects to their inner side; so each label is set off its edge away from
// the box, a quarter unit clear of it, and no surface comes over it. The frequency labels'
// quarter unit also keeps them clear of the level labels at the edges' common corner.

PlotLabelPlace LevelLabelPlace(const PlotProjection& projection, float level, float unit) {
    const PlotPoint3 camera = projection.Camera();
    const float xFar = camera.x > 0.0f ? -2.0f : 2.0f;
    const float yFar = camera.y > 0.0f ? -2.0f : 2.0f;
    const UiPoint edge = projection.Screen({xFar, -yFar, level});
    const UiPoint across = projection.Screen({-xFar, -yFar, level});
    const float gap = 0.25f * unit;
    if (edge.x <= across.x) return PlotLabelPlace{UiRect{edge.x - gap - unit, edge.y, unit, 0.5f * unit}, kAlignRight};
    return PlotLabelPlace{UiRect{edge.x + gap + unit, edge.y, unit, 0.5f * unit}, kAlignLeft};
}

PlotLabelPlace FrequencyLabelPlace(const PlotProjection& projection, float position, float unit) {
    const PlotPoint3 camera = projection.Camera();
    const float yFar = camera.y > 0.0f ? -2.0f : 2.0f;
    const float zFar = camera.z > 0.0f ? kBoxLevelLow : kBoxLevelHigh;
    const UiPoint edge = projection.Screen({position, -yFar, zFar});
    const UiPoint across = projection.Screen({position, -yFar, -zFar});
    const float offset = 0.25f * unit + 0.5f * unit;  // the gap and half the label's height
    return PlotLabelPlace{UiRect{edge.x, edge.y <= across.y ? edge.y - offset : edge.y + offset, unit, 0.5f * unit},
                          kAlignCentre};
}

//-----------------------------------------------------------------------------
// [SECTION] Surface colour
//-----------------------------------------------------------------------------

PlotPoint3 DecayBaseColour(float phase) {
    const float p = phase;
    return PlotPoint3{0.1f * (1.0f - p) + 0.25f * p, 0.15f * (1.0f - p) + 0.2f * p, 0.35f * (1.0f - p) + 0.1f * p};
}

UiColor DecaySurfaceColour(float phase, PlotPoint3 normal, PlotPoint3 toViewer) {
    const PlotPoint3 base = DecayBaseColour(phase);
    // Seen from the viewer's side.
    float nv = Dot(normal, toViewer);
    if (nv < 0.0f) {
        normal = PlotPoint3{-normal.x, -normal.y, -normal.z};
        nv = -nv;
    }
    const float nl = Dot(normal, kLight);
    float channel[3] = {base.x, base.y, base.z};
    if (nl >= 0.0f) {
        // Lit side: diffuse and a normalised Blinn-Phong highlight.
        const PlotPoint3 half = Normalised(PlotPoint3{kLight.x + toViewer.x, kLight.y + toViewer.y, kLight.z + toViewer.z});
        const float nh = std::max(Dot(normal, half), 0.0f);
        const float hl = std::max(Dot(half, kLight), 1e-3f);
        const float specular = std::pow(nh, 32.0f) * 33.0f / (8.0f * hl * hl * hl) * 0.05f * nl;
        for (float& x : channel) x = x * (nl + 0.1f) + specular;
    } else {
        // Back side: the light through the surface.
        const float through = -nl;
        for (float& x : channel) x = x * x * through + 0.1f * x;
    }
    const float fade = 1.0f - std::exp2(std::max(-2.0f / (0.75f * nv + 0.25f), -100.0f));
    return UiColor{std::pow(channel[0] * fade, 0.4545f), std::pow(channel[1] * fade, 0.4545f),
                   std::pow(channel[2] * fade, 0.4545f), fade};
}

//-----------------------------------------------------------------------------
// [SECTION] DrawDecayPlot
//-----------------------------------------------------------------------------
// The rectangle is also an XY pad over plotView: across its half width the view turns by a
// quarter turn, up and down it tilts, held to +-90 degrees. The grid lies on the three faces of
// the box on the far side of the camera, the labels on the edges nearer to it; the surface is
// drawn strip by strip from the far side, so that its translucent quads blend in order.

namespace {

// The box's far sides from the camera: the grid lies on them, the labels on the near edges.
struct PlotSides {
    float xFar, yFar, zFar;
};

PlotSides FarSides(const PlotProjection& projection) {
    const PlotPoint3 camera = projection.Camera();
    return PlotSides{camera.x > 0.0f ? -2.0f : 2.0f, camera.y > 0.0f ? -2.0f : 2.0f,
                     camera.z > 0.0f ? kBoxLevelLow : kBoxLevelHigh};
}

// A point of the plot in view pixels: projected, then moved by the open group's offset.
UiPoint ScreenPoint(const PlotProjection& projection, UiPoint offset, PlotPoint3 p) {
    const UiPoint s = projection.Screen(p);
    return UiPoint{s.x + offset.x, s.y + offset.y};
}

// Grid: seconds and decades on the floor (or ceiling), decades and 20 dB steps on the back wall,
// seconds and 20 dB steps on the side wall.
void DrawPlotGrid(PluginEditor& e, const PlotProjection& projection, UiPoint offset, const PlotSides& far) {
    auto line = [&](PlotPoint3 a, PlotPoint3 b) {
        e.drawList.Line(ScreenPoint(projection, offset, a), ScreenPoint(projection, offset, b), kGridColour);
    };
    for (int second = 0; second <= 4; ++second) {
        const float time = static_cast<float>(second) - 2.0f;
        line({-2.0f, time, far.zFar}, {2.0f, time, far.zFar});
        line({far.xFar, time, kBoxLevelLow}, {far.xFar, time, kBoxLevelHigh});
    }
    for (const float decade : kDecadePositions) {
        line({decade, -2.0f, far.zFar}, {decade, 2.0f, far.zFar});
        line({decade, far.yFar, kBoxLevelLow}, {decade, far.yFar, kBoxLevelHigh});
    }
    for (const float level : kLevelPositions) {
        line({-2.0f, far.yFar, level}, {2.0f, far.yFar, level});
        line({far.xFar, -2.0f, level}, {far.xFar, 2.0f, level});
    }
}

// Labels, centred on their projected points a little outside the box.
void DrawPlotLabels(PluginEditor& e, const PlotProjection& projection, const PlotSides& far) {
    const float u = e.unit;
    for (int i = 0; i < 4; ++i) {
        const PlotLabelPlace place = FrequencyLabelPlace(projection, kDecadePositions[i], u);
        e.Label(0, place.box, kDecayFrequencyLabels[i], 12.0f, place.align);
    }
    // The time axis runs away from the camera, so its far labels crowd each other: from the far
    // end ("4", which says how long the axis is) towards 0, a label closer than 0.75u to the last
    // one drawn is left out.
    UiPoint lastTime{};
    for (int second = 4; second >= 0; --second) {
        const PlotPoint3 at{-1.15f * far.xFar, static_cast<float>(second) - 2.0f, far.zFar};
        const UiPoint s = projection.Screen(at);
        if (second < 4 && std::hypot(s.x - lastTime.x, s.y - lastTime.y) < 0.75f * u) continue;
        e.Label(0, UiRect{s.x, s.y, u, 0.5f * u}, kTimeLabels[second], 12.0f, kAlignCentre);
        lastTime = s;
    }
    for (int i = 0; i < 5; ++i) {
        const PlotLabelPlace place = LevelLabelPlace(projection, kLevelPositions[i], u);
        e.Label(0, place.box, kLevelLabels[i], 12.0f, place.align);
    }
}

// Corners of frequency i: decay step k at time min(T, 4 s) k / 7 on the straight line from 0 dB
// at 0 s to -60 dB at T; a line that leaves the box at 4 s is cut there.
PlotPoint3 SurfaceCorner(const DecayCurve& curve, int i, int k) {
    const float t = curve.seconds[i];
    const float shown = std::min(t, kTimeAxisSeconds) * static_cast<float>(k) / kDecaySteps;
    const float fraction = t > 0.0f ? (std::isinf(t) ? 0.0f : shown / t) : static_cast<float>(k) / kDecaySteps;
    return PlotPoint3{curve.position[i], shown - 2.0f, kLevelTop - kLevelDrop * fraction};
}

// The surface normal at a corner: across the frequencies (dX, dT x fraction, 0) crossed with along
// the decay (0, T, -1.5).
PlotPoint3 SurfaceNormal(const DecayCurve& curve, int i, int k) {
    const float t = curve.seconds[i];
    const bool endless = std::isinf(t);
    const float fraction = static_cast<float>(k) / kDecaySteps;
    const float dT = endless || !std::isfinite(curve.slope[i]) ? 0.0f : curve.slope[i] / 96.0f;
    const PlotPoint3 across{-kPositionStep, dT * fraction, 0.0f};
    const PlotPoint3 along = endless ? PlotPoint3{0.0f, 1.0f, 0.0f} : PlotPoint3{0.0f, t, -kLevelDrop};
    return Normalised(PlotPoint3{across.y * along.z - across.z * along.y, across.z * along.x - across.x * along.z,
                                 across.x * along.y - across.y * along.x});
}

// The surface strip by strip from the far side, so that its translucent quads blend in order.
void DrawDecaySurface(PluginEditor& e, const PlotProjection& projection, UiPoint offset, const DecayCurve& curve) {
    const PlotPoint3 camera = projection.Camera();
    const bool iDescending = camera.x > 0.0f;  // large i (20 kHz, x = -2) lies far from the camera
    const bool kDescending = camera.y < 0.0f;  // late steps (large y) lie far from the camera
    for (int n = 0; n < kDecayFrequencies - 1; ++n) {
        const int i = iDescending ? kDecayFrequencies - 2 - n : n;
        float points[kDecaySteps * 8];
        float colours[kDecaySteps * 16];
        for (int m = 0; m < kDecaySteps; ++m) {
            const int k = kDescending ? kDecaySteps - 1 - m : m;
            const int cornerI[4] = {i, i + 1, i + 1, i};
            const int cornerK[4] = {k, k, k + 1, k + 1};
            for (int c = 0; c < 4; ++c) {
                const PlotPoint3 p = SurfaceCorner(curve, cornerI[c], cornerK[c]);
                const UiPoint s = ScreenPoint(projection, offset, p);
                points[8 * m + 2 * c] = s.x;
                points[8 * m + 2 * c + 1] = s.y;
                const PlotPoint3 v = projection.View(p);
                const PlotPoint3 toViewer = Normalised(PlotPoint3{-v.x, -PlotProjection::kCameraDistance - v.y, -v.z});
                const UiColor colour = DecaySurfaceColour(
                    curve.phase[i], projection.ViewVector(SurfaceNormal(curve, cornerI[c], cornerK[c])), toViewer);
                float* out = colours + 16 * m + 4 * c;
                out[0] = colour.r;
                out[1] = colour.g;
                out[2] = colour.b;
                out[3] = colour.a;
            }
        }
        e.drawList.Quads(4 * kDecaySteps, points, colours);
    }
}

}  // namespace

void DrawDecayPlot(PluginEditor& e, int id, UiRect r, float projectionScale) {
    float (&view)[2] = e.edit.plotView;
    const UiPoint turned = e.XYPad(id, r, UiPoint{view[0], view[1]}, 5.0f, 1.0f, kPadAreaClampY);
    view[0] = turned.x - 4.0f * std::floor((turned.x + 2.0f) / 4.0f);  // a whole turn is 4
    view[1] = turned.y;

    const UiPoint offset{e.m_pActiveGroup ? e.m_pActiveGroup->offsetX : 0.0f,
                         e.m_pActiveGroup ? e.m_pActiveGroup->offsetY : 0.0f};
    const PlotProjection projection(view[0], view[1], r.cx, r.cy, projectionScale);

    // Views that swing the box's corners beyond the rectangle are cut at it (a unit to each side
    // for the labels).
    const float u = e.unit;
    e.PushClip(UiRect{r.cx, r.cy, r.hw + u, r.hh + 0.5f * u});
    const PlotSides far = FarSides(projection);
    DrawPlotGrid(e, projection, offset, far);
    DrawPlotLabels(e, projection, far);

    const EndSegmentFilters& segment = e.edit.impulsePreview.Snapshot().endSegment;
    if (!segment.freezeActive) {
        DecayCurve curve;
        ComputeDecayCurve(segment, curve);
        DrawDecaySurface(e, projection, offset, curve);
    }
    e.PopClip();
}

//-----------------------------------------------------------------------------
// [SECTION] DrawSaturationCurve
//-----------------------------------------------------------------------------
// S(x) = u (u^2 + 27) / (9 u^2 + 27) / drive x (overunity + 1), u = drive x held to +-3, for x
// in +-1.414, drawn at 0.707 of the rectangle's half sizes: the curve the saturator applies to a
// signal of the segment's level, flat beyond u = 3.

void DrawSaturationCurve(PluginEditor& e, UiRect r, float drive, float overunity) {
    if (drive == 0.0f) return;
    const float cx = r.cx + (e.m_pActiveGroup ? e.m_pActiveGroup->offsetX : 0.0f);
    const float cy = r.cy + (e.m_pActiveGroup ? e.m_pActiveGroup->offsetY : 0.0f);
    e.drawList.Line(UiPoint{cx - r.hw, cy}, UiPoint{cx + r.hw, cy}, kGridColour);
    e.drawList.Line(UiPoint{cx, cy - r.hh}, UiPoint{cx, cy + r.hh}, kGridColour);

    constexpr int kPoints = 64;
    const UiColor white{1.0f, 1.0f, 1.0f, 1.0f};
    UiPoint previous{};
    for (int i = 0; i < kPoints; ++i) {
        const float in = static_cast<float>(i) / (kPoints - 1) * 2.828f - 1.414f;
        const float driven = std::clamp(in * drive, -3.0f, 3.0f);
        const float out = driven * (driven * driven + 27.0f) / ((9.0f * driven * driven + 27.0f) * drive) *
                          (overunity + 1.0f);
        const UiPoint p{cx + in * 0.707f * r.hw, cy + out * 0.707f * r.hh};
        if (i > 0) e.drawList.Line(previous, p, white);
        previous = p;
    }
}

}  // namespace nevik
