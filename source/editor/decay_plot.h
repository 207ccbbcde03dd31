// decay_plot.h: the filter tab's two response displays, the decay surface of line 0's end
// segment and the saturator's transfer curve.
//
// Index of this file
//   [SECTION] Decay-time curve
//   [SECTION] Projection
//   [SECTION] Label places
//   [SECTION] Surface colour
//
// The decay surface shows, for 96 frequencies from 20 Hz to 20 kHz, how the end segment's
// circulation falls from 0 dB to -60 dB: each frequency is a straight line from 0 dB at 0 s to
// -60 dB at its decay time, the strips between neighbours are shaded quads coloured by the
// inverter's phase lag. The inputs are the engine's own coefficients as the impulse preview
// captured them (EndSegmentFilters), run through the engine's magnitude functions, so the plot
// shows what the engine plays. DrawDecayPlot and DrawSaturationCurve draw them
// (decay_plot.cpp).
//
// Model space: x frequency (+2 at 20 Hz to -2 at 20 kHz), y time (one unit per second, 0 s at
// -2), z level (0.5 + dB / 40: +20 dB at 1, -60 dB at -1). The view turns about z, tilts about
// x, and a camera at distance 7 looks along +y.
//
// Thread safety: [window-thread]; pure functions.

#pragma once

#include "editor/impulse_preview.h"

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] Decay-time curve
//-----------------------------------------------------------------------------

constexpr int kDecayFrequencies = 96;

struct DecayCurve {
    float seconds[kDecayFrequencies];   // T_i: time to fall by 60 dB; +inf: never (loop gain >= 1)
    float slope[kDecayFrequencies];     // S_i: (T_(i+1) - T_(i-1)) x 48, one-sided at the ends
    float position[kDecayFrequencies];  // X_i: +2 at 20 Hz to -2 at 20 kHz
    float phase[kDecayFrequencies];     // P_i: the inverter's phase lag in units of pi
};

// Frequency i of the curve in Hz: 10^(3i / 95 - 3) x 20000.
double DecayFrequencyHz(int i);

// The curve of line 0's end segment (the caller skips it while the engine is frozen).
void ComputeDecayCurve(const EndSegmentFilters& segment, DecayCurve& curve);

//-----------------------------------------------------------------------------
// [SECTION] Projection
//-----------------------------------------------------------------------------

struct PlotPoint3 {
    float x, y, z;
};

// turn and tilt in quarter turns (plotView), centre in the caller's coordinates, F pixels per
// unit at the distance of the box's centre.
class PlotProjection {
public:
    PlotProjection(float turn, float tilt, float centreX, float centreY, float pixelsPerUnit);
    // Turned and tilted: x1 across, y2 away from the camera, z2 up.
    PlotPoint3 View(PlotPoint3 model) const;
    // A model vector (a normal) turned and tilted the same way.
    PlotPoint3 ViewVector(PlotPoint3 model) const { return View(model); }
    // The screen point of a model point.
    UiPoint Screen(PlotPoint3 model) const;
    // The camera's position in model space: its signs tell the box's far faces.
    PlotPoint3 Camera() const;

    static constexpr float kCameraDistance = 7.0f;

private:
    float cosTurn, sinTurn, cosTilt, sinTilt, cx, cy, scale;
};

//-----------------------------------------------------------------------------
// [SECTION] Label places
//-----------------------------------------------------------------------------

// Where a label of an axis stands: its box (the projection's coordinates) and alignment.
struct PlotLabelPlace {
    UiRect box;
    int align;  // UiAlign
};

// The label of `level` (model z) beside the far side of the box, and the label of the frequency
// at `position` (model x) under or over it; `unit` the layout unit. Both stand off an edge of
// the box's outline, outside it, so that the surface never comes over them.
PlotLabelPlace LevelLabelPlace(const PlotProjection& projection, float level, float unit);
PlotLabelPlace FrequencyLabelPlace(const PlotProjection& projection, float position, float unit);

//-----------------------------------------------------------------------------
// [SECTION] Surface colour
//-----------------------------------------------------------------------------

// The colour of a surface corner of phase lag `phase` (0..1), unit normal `normal` and unit
// direction `toViewer`, both in view space; in stored form with alpha.
//   base: blue-violet (0.1, 0.15, 0.35) without lag to brown (0.25, 0.2, 0.1) at a lag of pi
//   lit side (normal faces viewer and light alike): diffuse and a specular highlight
//   back side: base^2 x the light through it, plus 0.1 base
//   fade: u = 1 - 2^(-2 / (0.75 |n.v| + 0.25)) multiplies the channels and is the alpha
UiColor DecaySurfaceColour(float phase, PlotPoint3 normal, PlotPoint3 toViewer);

// The surface's colour before shading (linear).
PlotPoint3 DecayBaseColour(float phase);

}  // namespace nevik
