// parameter_glide.h: what a parameter update during playback hands to the loop gradually.
//
// Index
//   [SECTION] What glides
//   [SECTION] Update side
//   [SECTION] Loop side
//
// ============================================================================================
// [SECTION] What glides
// ============================================================================================
//
// The parameter update designs every coefficient from the new record at once. While the network
// sounds, a coefficient taken at once is a step in the signal: a click for one edit, zipper noise
// under fast automation. So an update during playback (parametersDirty served with no reset
// pending and the lines sounding) keeps the values in use and hands the new ones to the loop as
// targets; the loop smooths them toward the targets sample by sample, with the same per-sample
// step as every other smoothed value (smoothingPerSample), for as many samples as that step
// needs to come within kGlideResidual of the target. Then they are set to the targets exactly.
//
//   what                          in use                      target
//   tap lowpass coefficients      lowpass[s].coefficient      lowpassTarget[s]
//   (the end's already glides toward endLowpassTarget, set at every control block)
//   highpass coefficients         highpass[s].coefficient     highpassTarget[s]
//   mid-band coefficients         mid[s].c1, c2, c3           midTarget[s]
//   saturator drive               drive                       driveTarget (a step of at most
//                                                             0.31 % of the drive: even in dB)
//   saturator slope at 0          saturatorGainNow            saturatorGainTarget
//   (the scale is the slope over the drive while gliding, saturatorScaleTarget when done)
//
// Switches glide too, instead of cutting:
//   feedback off (half-life 0)    the chains keep running while their gains and coefficients
//                                 glide to the "off" design (end gain 0); when the glide ends
//                                 kFeedbackOn is cleared and the chain states with it
//   feedback on                   the states start at 0 and the end gain glides up from 0
//   (an update during playback that switches the feedback does not start these glides: the
//   switch waits for the crossfade that keeps the lines and is taken at its quiet point, see
//   RunParameterUpdate; the rows above are what StartGlide does when asked)
//   freeze on                     the filters glide to transparent; a highpass whose target is 0
//                                 draws its state to 0 with it (a state held by a zero
//                                 coefficient would be a constant offset); when the glide ends the
//                                 states of transparent mid and highpass sections are cleared
//   saturation on (drive from 0)  at the quiet point of the crossfade that keeps the lines (its
//                                 filters' latency comes off the line reads there): the curve
//                                 starts nearly linear at kQuietDrive with slope 1, which is what
//                                 "off" passes, emphasis and oversampling states at 0
//   saturation off (drive to 0)   the curve glides to that near-linear one and stays in the loop
//                                 (saturationHeld), with its latency, until an update that does
//                                 not glide
//   modulation off                the reads stay interpolated (modulationHeld) and glide to the
//                                 unmodulated delay, until the next reset
// With glideSamplesLeft = 0 the loop does none of this: its cost at rest is as before.
//
// The inverter frequency does not glide here either: its control-block target moves in octaves
// (InverterFreqInUse in modulation.cpp).
// Delay lengths and delay modulation depths do not glide here: they wait for the crossfade that
// keeps the lines (ProgramFade in fdn_engine.h, RunParameterUpdate), except that modulated reads
// glide to lengths they reach within a sixteenth of a control block, and to longer ones.

#pragma once

#include <cstdint>

#include "engine/fdn_engine.h"

namespace nevik {

// Bits of FdnEngine::glideEnds.
enum GlideEnd : std::uint8_t {
    kGlideEndsFeedback = 1u << 0,     // clear kFeedbackOn and the chain states when the glide ends
    kGlideEndsSaturation = 1u << 1,   // hold the saturator near-linear when the glide ends (saturationHeld)
};

// Drive of the near-linear saturator a switch glides from or to: at full scale the curve is
// within 3e-7 of a straight line, at the line clamp (16) within 1e-4.
constexpr float kQuietDrive = 1.0e-3f;

// The glide lasts until (1 - smoothingPerSample)^n falls below this.
constexpr double kGlideResidual = 1.0e-6;

// ============================================================================================
// [SECTION] Update side
// ============================================================================================

// The values in use before an update, for the loop to glide from.
struct GlideStart {
    OnePoleQuad lowpass[kReadPoints];
    OnePoleQuad highpass[kReadPoints];
    MidQuad mid[kReadPoints];
    LineQuad drive, saturatorScale, saturatorGain;
    EngineFlags flags;
};

// [audio-thread] True when an update now should glide: the lines sound (not clear since Open or
// Resume, a control block set up) and no reset is pending.
bool UpdateGlides(const FdnEngine& engine);

// [audio-thread] Before the design: what is in use.
void TakeGlideStart(const FdnEngine& engine, GlideStart& start);

// [audio-thread] After the design, before the vectors: the saturator as it was at `start` (on or
// off, its drive and scale), for an update that leaves its switch to the crossfade's quiet point.
void KeepSaturator(FdnEngine& engine, const GlideStart& start);

// [audio-thread] The emphasis and oversampling states of the saturator, cleared.
void ClearSaturatorStates(FdnEngine& engine);

// [audio-thread] After the design: the designed values become the targets, the values in use
// come back from `start`, the switches that go off are held on until the glide ends, and the
// glide (re)starts.
void StartGlide(FdnEngine& engine, const GlideStart& start);

// [audio-thread] After a design that does not glide (the lines are clear or a reset follows):
// the targets are the designed values, nothing glides.
void SettleGlide(FdnEngine& engine);

// ============================================================================================
// [SECTION] Loop side
// ============================================================================================

// [audio-thread] `samples` samples were processed; at the glide's end every gliding value is
// set to its target and the held switches go off.
void AdvanceGlide(FdnEngine& engine, std::uint32_t samples);

// [audio-thread] Ends a glide at once (a reset).
void FinishGlide(FdnEngine& engine);

}  // namespace nevik
