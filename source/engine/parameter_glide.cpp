// parameter_glide.cpp: starting, settling and ending the glide of an update during playback.
//
// Index
//   [SECTION] Helpers
//   [SECTION] Update side
//   [SECTION] Loop side

#include "engine/parameter_glide.h"

#include <cmath>

#include "engine/sample_loop.h"

namespace nevik {

// ============================================================================================
// [SECTION] Helpers
// ============================================================================================

namespace {

// Samples the per-sample smoothing (FdnEngine::smoothingPerSample at the engine's rate) needs
// to come within kGlideResidual of its target.
std::uint32_t GlideSamples(float smoothingPerSample) {
    const double perSample = static_cast<double>(smoothingPerSample);
    return static_cast<std::uint32_t>(std::ceil(std::log(kGlideResidual) / std::log1p(-perSample)));
}

// The designed values of the glided coefficients become their targets.
void CopyDesignToTargets(FdnEngine& engine) {
    for (int s = 0; s < kReadPoints; ++s) {
        engine.lowpassTarget[s] = engine.lowpass[s].coefficient;
        engine.highpassTarget[s] = engine.highpass[s].coefficient;
        engine.midTarget[s] = MidCoefficientQuad{engine.mid[s].c1, engine.mid[s].c2, engine.mid[s].c3};
    }
    engine.driveTarget = engine.drive;
    engine.saturatorScaleTarget = engine.saturatorScale;
}

// drive times scale, lane by lane, as the loop's slope at 0.
LineQuad SlopeAtZero(const LineQuad& drive, const LineQuad& scale) {
    LineQuad slope;
    for (int k = 0; k < kLanes; ++k) slope.f[k] = drive.f[k] * scale.f[k];
    return slope;
}

LineQuad Filled(float value) {
    LineQuad quad;
    for (float& lane : quad.f) lane = value;
    return quad;
}

// States of sections whose coefficients are all zero are cleared: with a zero coefficient a
// state would hold its value for good.
void ClearIdleStates(FdnEngine& engine) {
    for (int s = 0; s < kReadPoints; ++s) {
        for (int k = 0; k < kLanes; ++k) {
            if (engine.highpass[s].coefficient.f[k] == 0.0f) engine.highpass[s].state.f[k] = 0.0f;
            MidQuad& mid = engine.mid[s];
            if (mid.c1.f[k] == 0.0f && mid.c2.f[k] == 0.0f && mid.c3.f[k] == 0.0f) {
                mid.s1.f[k] = mid.s2.f[k] = mid.previousInput.f[k] = 0.0f;
            }
        }
    }
}

}  // namespace

// ============================================================================================
// [SECTION] Update side
// ============================================================================================

bool UpdateGlides(const FdnEngine& engine) {
    return !engine.delayMemoryClear && engine.controlBlockLength != 0 && !LoadRequest(engine.requests.resetPending);
}

void TakeGlideStart(const FdnEngine& engine, GlideStart& start) {
    for (int s = 0; s < kReadPoints; ++s) {
        start.lowpass[s] = engine.lowpass[s];
        start.highpass[s] = engine.highpass[s];
        start.mid[s] = engine.mid[s];
    }
    start.drive = engine.drive;
    start.saturatorScale = engine.saturatorScale;
    start.saturatorGain = engine.saturatorGainNow;
    start.flags = engine.flags;
}

void KeepSaturator(FdnEngine& engine, const GlideStart& start) {
    engine.flags.Set(kSaturationOn, start.flags.Has(kSaturationOn));
    engine.drive = start.drive;
    engine.saturatorScale = start.saturatorScale;
}

void ClearSaturatorStates(FdnEngine& engine) {
    engine.emphasisStateA = engine.emphasisStateB = LineQuad{};
    engine.saturatorOversampler = SaturatorOversamplerQuad{};
}

void StartGlide(FdnEngine& engine, const GlideStart& start) {
    CopyDesignToTargets(engine);
    for (int s = 0; s < kReadPoints; ++s) {
        engine.lowpass[s] = start.lowpass[s];
        engine.highpass[s] = start.highpass[s];
        engine.mid[s] = start.mid[s];
    }

    // Feedback: switched off, the chains run on while everything glides to the "off" design.
    const bool feedbackWasOn = start.flags.Has(kFeedbackOn);
    const bool feedbackOn = engine.flags.Has(kFeedbackOn);
    engine.glideEnds = 0;
    if (feedbackWasOn && !feedbackOn) {
        engine.flags.Set(kFeedbackOn, true);
        engine.glideEnds |= kGlideEndsFeedback;
    }

    // Saturator: from or to the near-linear curve of slope 1 that stands for "off".
    const bool saturationWasOn = start.flags.Has(kSaturationOn);
    const bool saturationOn = engine.flags.Has(kSaturationOn);
    if (saturationWasOn) {
        engine.drive = start.drive;
        engine.saturatorScale = start.saturatorScale;
        engine.saturatorGainNow = start.saturatorGain;
    } else if (saturationOn) {
        engine.drive = Filled(kQuietDrive);
        engine.saturatorScale = Filled(1.0f / kQuietDrive);
        engine.saturatorGainNow = Filled(1.0f);
        ClearSaturatorStates(engine);
    }
    if (saturationWasOn && !saturationOn) {
        engine.flags.Set(kSaturationOn, true);
        engine.glideEnds |= kGlideEndsSaturation;
        engine.driveTarget = Filled(kQuietDrive);
        engine.saturatorScaleTarget = Filled(1.0f / kQuietDrive);
    }
    engine.saturatorGainTarget = SlopeAtZero(engine.driveTarget, engine.saturatorScaleTarget);
    for (int k = 0; k < kLanes; ++k) {
        const float target = engine.driveTarget.f[k];
        engine.driveTargetInverse.f[k] = target > 0.0f ? 1.0f / target : 0.0f;
    }
    engine.glideSamplesLeft = GlideSamples(engine.smoothingPerSample);
}

void SettleGlide(FdnEngine& engine) {
    CopyDesignToTargets(engine);
    engine.saturatorGainTarget = engine.saturatorGainNow = SlopeAtZero(engine.drive, engine.saturatorScale);
    engine.glideSamplesLeft = 0;
    engine.glideEnds = 0;
}

// ============================================================================================
// [SECTION] Loop side
// ============================================================================================

void AdvanceGlide(FdnEngine& engine, std::uint32_t samples) {
    if (engine.glideSamplesLeft == 0) return;
    engine.glideSamplesLeft -= std::min(samples, engine.glideSamplesLeft);
    if (engine.glideSamplesLeft == 0) FinishGlide(engine);
}

void FinishGlide(FdnEngine& engine) {
    for (int s = 0; s < kReadPoints; ++s) {
        if (s != kReadEnd) engine.lowpass[s].coefficient = engine.lowpassTarget[s];
        engine.highpass[s].coefficient = engine.highpassTarget[s];
        engine.mid[s].c1 = engine.midTarget[s].c1;
        engine.mid[s].c2 = engine.midTarget[s].c2;
        engine.mid[s].c3 = engine.midTarget[s].c3;
    }
    engine.drive = engine.driveTarget;
    engine.saturatorScale = engine.saturatorScaleTarget;
    engine.saturatorGainNow = engine.saturatorGainTarget;
    if (engine.glideEnds & kGlideEndsFeedback) {
        // As the design of "off" leaves them: every coefficient and state 0.
        engine.flags.Set(kFeedbackOn, false);
        for (int s = 0; s < kReadPoints; ++s) {
            engine.lowpass[s].coefficient = engine.lowpass[s].state = LineQuad{};
            engine.highpass[s].state = LineQuad{};
        }
    }
    if (engine.glideEnds & kGlideEndsSaturation) {
        // The saturator stays, at the near-linear curve it glided to: its filters' latency is part
        // of the loop's length, and taking it out would shift every line's signal at once.
        engine.saturationHeld = 1;
    }
    ClearIdleStates(engine);
    engine.glideEnds = 0;
    engine.glideSamplesLeft = 0;
}

}  // namespace nevik
