// parameter_update.cpp: the parameter update transaction and the control-block update.
//
// Index
//   [SECTION] Record copy under programLock
//   [SECTION] Parameter update
//   [SECTION] Control-block update

#include "engine/parameter_update.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "base/spin_semaphore.h"
#include "engine/delay_network.h"
#include "engine/dynamics.h"
#include "engine/feedback_matrix.h"
#include "engine/grain_splice.h"
#include "engine/modulation.h"
#include "engine/parameter_glide.h"
#include "engine/sample_loop.h"
#include "engine/segment_filters.h"
#include "program/program_record.h"
#include "program/program_state.h"

namespace nevik {

// ============================================================================================
// [SECTION] Record copy under programLock
// ============================================================================================

namespace {

// What one update works from: a private copy of the record and the requests it serves.
struct UpdateTransaction {
    ProgramRecord record;
    bool lengthsDirty;
    bool modulationDirty;
    bool freeze;
    bool bypass;
};

void TakeRecord(FdnEngine& engine, UpdateTransaction& transaction) {
    ProgramState& programs = engine.programs;
    UpdateRequests& requests = engine.requests;
    SpinGuard guard(programs.programLock, kUnboundedAttempts);

    const ProgramBank* bank = programs.bank;
    const std::int32_t slot = requests.programIndex;
    if (bank == nullptr) {
        transaction.record = BlankProgram();  // no programs (memory refused): silence
    } else if (slot != programs.currentProgram && slot >= 0 && slot < kProgramSlots) {
        transaction.record = bank->Slot(slot);  // another slot's record lives in the bank
    } else {
        // The current program; a slot outside 0..3 (never requested) falls back to it rather
        // than reading outside the bank.
        transaction.record = bank->currentRecord;
    }

    transaction.lengthsDirty = LoadRequest(requests.lengthsDirty) != 0;
    transaction.modulationDirty = LoadRequest(requests.modulationDirty) != 0;
    transaction.freeze = LoadRequest(requests.freeze) != 0;
    transaction.bypass = LoadRequest(requests.bypass) != 0;
    StoreRequest(requests.parametersDirty, 0);
    StoreRequest(requests.lengthsDirty, 0);
    StoreRequest(requests.modulationDirty, 0);
}

}  // namespace

// ============================================================================================
// [SECTION] Parameter update
// ============================================================================================

namespace {

// What decides where the lines are read and how much of the ring each needs.
struct LineGeometry {
    LineQuad intLength, lengthSamples, nearWeight, fracAllpassCoef;
    LineQuad tapOffset[3];
    LineQuad delayDepthLfo1, delayDepthLfo2, delayDepthEnv;
    bool multitap;
};

LineGeometry TakeGeometry(const FdnEngine& engine) {
    return LineGeometry{engine.intLength,      engine.lengthSamples,
                        engine.nearWeight,     engine.fracAllpassCoef,
                        {engine.tapOffset[0], engine.tapOffset[1], engine.tapOffset[2]},
                        engine.delayDepthLfo1, engine.delayDepthLfo2,
                        engine.delayDepthEnv,  engine.flags.Has(kMultitap)};
}

void RestoreGeometry(FdnEngine& engine, const LineGeometry& geometry) {
    engine.intLength = geometry.intLength;
    engine.lengthSamples = geometry.lengthSamples;
    engine.nearWeight = geometry.nearWeight;
    engine.fracAllpassCoef = geometry.fracAllpassCoef;
    for (int j = 0; j < 3; ++j) engine.tapOffset[j] = geometry.tapOffset[j];
    engine.delayDepthLfo1 = geometry.delayDepthLfo1;
    engine.delayDepthLfo2 = geometry.delayDepthLfo2;
    engine.delayDepthEnv = geometry.delayDepthEnv;
    engine.flags.Set(kMultitap, geometry.multitap);
}

// How the read points and lines mix: the inner feedback among a line's read points exists only
// with the loop on (half life above 0).
struct MixingMatrices {
    float feedbackMatrix[4][4];
    float tapMix[kReadPoints][4][kLanes];
    float crossMatrix[4][4];
};

void TakeMatrices(const FdnEngine& engine, MixingMatrices& matrices) {
    std::memcpy(matrices.feedbackMatrix, engine.feedbackMatrix, sizeof matrices.feedbackMatrix);
    std::memcpy(matrices.tapMix, engine.tapMix, sizeof matrices.tapMix);
    std::memcpy(matrices.crossMatrix, engine.crossMatrix, sizeof matrices.crossMatrix);
}

void RestoreMatrices(FdnEngine& engine, const MixingMatrices& matrices) {
    std::memcpy(engine.feedbackMatrix, matrices.feedbackMatrix, sizeof matrices.feedbackMatrix);
    std::memcpy(engine.tapMix, matrices.tapMix, sizeof matrices.tapMix);
    std::memcpy(engine.crossMatrix, matrices.crossMatrix, sizeof matrices.crossMatrix);
}

bool SameDepths(const LineGeometry& before, const FdnEngine& engine) {
    const LineGeometry now = TakeGeometry(engine);
    return std::memcmp(&before.delayDepthLfo1, &now.delayDepthLfo1, sizeof now.delayDepthLfo1) == 0 &&
           std::memcmp(&before.delayDepthLfo2, &now.delayDepthLfo2, sizeof now.delayDepthLfo2) == 0 &&
           std::memcmp(&before.delayDepthEnv, &now.delayDepthEnv, sizeof now.delayDepthEnv) == 0;
}

bool SameTaps(const LineGeometry& before, const FdnEngine& engine) {
    const LineGeometry now = TakeGeometry(engine);
    return std::memcmp(&before.tapOffset, &now.tapOffset, sizeof now.tapOffset) == 0 && before.multitap == now.multitap;
}

bool SameLengths(const LineGeometry& before, const FdnEngine& engine) {
    const LineGeometry now = TakeGeometry(engine);
    return std::memcmp(&before.intLength, &now.intLength, sizeof now.intLength) == 0 &&
           std::memcmp(&before.lengthSamples, &now.lengthSamples, sizeof now.lengthSamples) == 0 &&
           std::memcmp(&before.tapOffset, &now.tapOffset, sizeof now.tapOffset) == 0 &&
           before.multitap == now.multitap;
}

// Modulated reads glide to a new length within the next control block (kLongestLengthGlideBlocks
// in delay_network.h); a longer shortening (a time base cut by a few percent in one host block)
// would read the line at up to twice its speed, so the reads jump there at the crossfade's quiet
// point instead, as for new depths. A longer lengthening glides over several blocks.

bool FarMove(const LineGeometry& before, const FdnEngine& engine) {
    const double longestGlideSamples = kLongestLengthGlideBlocks * static_cast<double>(engine.controlBlockLength);
    for (int k = 0; k < kLanes; ++k) {
        const double moveSamples = static_cast<double>(engine.lengthSamples.f[k]) - static_cast<double>(before.lengthSamples.f[k]);
        if (!(moveSamples >= -longestGlideSamples)) return true;
    }
    return false;
}

// During playback a new layout, and new lengths where the reads are not interpolated, wait for
// the crossfade that keeps the lines (ProgramFade): until its fade-out has ended the old
// geometry stays, and the requests are raised again for the update at the fade's end.
void LeaveGeometryToCrossfade(FdnEngine& engine, const LineGeometry& before, const UpdateTransaction& transaction) {
    RestoreGeometry(engine, before);
    UpdateRequests& requests = engine.requests;
    if (transaction.lengthsDirty) StoreRequest(requests.lengthsDirty, 1);
    if (transaction.modulationDirty) StoreRequest(requests.modulationDirty, 1);
    StoreRequest(requests.parametersDirty, 1);
    engine.layoutPending = 1;
}

}  // namespace

float SmoothingPerSample(double sampleRateHz) {
    // The time constant of kSmoothingPerSample at kSmoothingRateHz, at this rate; that rate's own
    // value exactly, so that its renders stay as they were.
    if (!(sampleRateHz > 0.0) || sampleRateHz == kSmoothingRateHz) return kSmoothingPerSample;
    const double keptPerSample = 1.0 - static_cast<double>(kSmoothingPerSample);
    return static_cast<float>(1.0 - std::pow(keptPerSample, kSmoothingRateHz / sampleRateHz));
}

void RunParameterUpdate(FdnEngine& engine) {
    // During playback the new coefficients glide (parameter_glide.h).
    const bool glide = UpdateGlides(engine);
    GlideStart glideStart;
    if (glide) TakeGlideStart(engine, glideStart);
    const LineGeometry geometry = TakeGeometry(engine);
    MixingMatrices matrices;
    TakeMatrices(engine, matrices);
    const bool wasModulated = engine.flags.Has(kModulationActive);

    UpdateTransaction transaction;
    TakeRecord(engine, transaction);
    const ProgramRecord& record = transaction.record;
    const double sampleRateHz = static_cast<double>(*engine.binding.sampleRate);
    const double tempoBpm = static_cast<double>(*engine.binding.tempo);

    bool layOut = false;
    if (transaction.lengthsDirty) layOut |= ComputeLineLengths(engine, record, sampleRateHz, tempoBpm);
    const bool newLengths = !SameLengths(geometry, engine);
    ComputeMatrices(engine, record);
    ComputeSegmentFilters(engine, record, sampleRateHz, transaction.freeze);
    ComputeEnvelopeCoefficients(engine, record, sampleRateHz);
    if (transaction.modulationDirty) {
        layOut |= ComputeModulationSetup(engine, record, sampleRateHz);
        ComputeGrainSplice(engine, record, sampleRateHz);
    }
    if (transaction.lengthsDirty || transaction.modulationDirty) ComputeDelayDepths(engine, record);
    ComputeVectors(engine, record, transaction.bypass);

    engine.smoothingPerSample = SmoothingPerSample(sampleRateHz);

    if (!glide) {
        SettleGlide(engine);
        // At the quiet point of a program change during playback (FinishFadeOut) the lines keep
        // what they hold (ProgramFade); before audio, or after a reset, nothing is lost.
        if (layOut && engine.layoutNow) {
            LayOutRingKeepingContents(engine, !engine.flags.Has(kModulationActive), true);
        } else if (layOut) {
            LayOutRing(engine, !engine.flags.Has(kModulationActive));
        }
    } else {
        // The loop switched on or off (half life from or to 0): the chains then start from rest
        // or stop, and what the wet output carries changes from the raw line ends to the
        // weighted, filtered ones (or back). Gliding there is a step all the same, so the switch
        // waits for the crossfade that keeps the lines and is taken at its quiet point, at once.
        const bool feedbackSwitches = glideStart.flags.Has(kFeedbackOn) != engine.flags.Has(kFeedbackOn);
        // Switched off, the loop closes only after the quiet point has been held (FinishFadeOut,
        // kLoopCloseHoldSeconds): until then the update is served as before the quiet point.
        const bool holdFirst =
            feedbackSwitches && engine.layoutNow && !engine.quietHeld && glideStart.flags.Has(kFeedbackOn) &&
            LoadRequest(engine.requests.resetPending) == 0;
        if (holdFirst) {
            engine.layoutNow = 0;
            engine.quietHoldAsked = 1;
        }
        if (feedbackSwitches && engine.layoutNow) {
            SettleGlide(engine);
        } else {
            StartGlide(engine, glideStart);
        }
        // Modulation switched off: the interpolated reads glide to the unmodulated delay instead
        // of jumping to it, and stay until the next reset.
        if (transaction.modulationDirty) {
            engine.modulationHeld = wasModulated && !engine.flags.Has(kModulationActive) ? 1 : 0;
            if (engine.modulationHeld) engine.flags.Set(kModulationActive, true);
        }
        // Interpolated reads glide to new lengths where the lines keep their regions; every other
        // change of the geometry waits for the crossfade, at whose fade-out end it is laid out.
        // New modulation depths too: a depth moves the modulated delays by as much as it changes,
        // and gliding there within a control block would be a pitch sweep as large; at the
        // fade-out's end the reads jump to their new delays instead (readsJump).
        const bool modulated = engine.flags.Has(kModulationActive);
        const bool newDepths = modulated && !SameDepths(geometry, engine);
        const bool readsMoveFar = modulated && newLengths && FarMove(geometry, engine);
        const bool needsLayout =
            layOut && (!RingLayoutHolds(engine) || (newLengths && (!modulated || !SameTaps(geometry, engine))));
        // Modulated reads keep the fractional allpass they have: the delay target takes its delay
        // off (SteerDelayTargets), so the read itself supplies a new fraction. A coefficient
        // changed under a sounding line rings at half the sample rate (its pole lies near -1 for
        // small fractions), and a time base under automation changes it at every host block.
        if (modulated) engine.fracAllpassCoef = geometry.fracAllpassCoef;
        if ((needsLayout || newDepths || readsMoveFar) && engine.layoutNow) {
            if (needsLayout) LayOutRingKeepingContents(engine, !modulated, false);
            if (needsLayout && geometry.multitap) HoldSkippedTapSlots(engine, geometry.tapOffset);
            if (newDepths || readsMoveFar) engine.readsJump = 1;
        } else if (needsLayout || newDepths || readsMoveFar || feedbackSwitches) {
            LeaveGeometryToCrossfade(engine, geometry, transaction);
        }
        // Longer lines: the modulated reads fall back to them at least at half speed, over as
        // many control blocks as that takes (kLongestLengthenPerSample, SteerDelayTargets).
        if (modulated && newLengths && !readsMoveFar) engine.readsLengthen = 1;
        if (feedbackSwitches && !engine.layoutNow) {
            // Until then the loop stays as it is, and so do the matrices: the taps write their
            // mix back into the lines, and a mix switched at full level would leave a seam in
            // each line at each tap, heard one line length later.
            engine.flags.Set(kFeedbackOn, glideStart.flags.Has(kFeedbackOn));
            RestoreMatrices(engine, matrices);
            engine.glideEnds = static_cast<std::uint8_t>(engine.glideEnds & ~kGlideEndsFeedback);
        }
    }
    engine.flags.Set(kFiltersBeforeOutput, (record.flags & kFlagFiltersBeforeOutput) != 0);
}

// ============================================================================================
// [SECTION] Control-block update
// ============================================================================================

namespace {

// The first block after a reset: the lines are empty, so the smoothed values need not glide from
// the last program's (or from zero); they start where this block's targets are, and the program
// sounds as designed from its first sample.
void StartSmoothingAtTargets(FdnEngine& engine) {
    for (int s = 0; s < kReadPoints; ++s) engine.segmentGainNow[s] = engine.segmentGainTarget[s];
    engine.lowpass[kReadEnd].coefficient = engine.endLowpassTarget;
    engine.outputNowL = engine.outputTargetL;
    engine.outputNowR = engine.outputTargetR;
    engine.inverterCoefNow = engine.inverterTarget;
    engine.smoothingFromTargets = 0;
}

}  // namespace

void RunControlBlockUpdate(FdnEngine& engine, LfoWraps wraps) {
    if (!engine.flags.Has(kModulationActive)) {
        UpdateStaticStageTargets(engine);
        for (int k = 0; k < kLanes; ++k) engine.readStep.f[k] = 0.0f;
    } else {
        const ControlBlockModulation modulation = BeginModulatedControlBlock(engine, wraps);
        float endDelaySamples[kLanes];
        SteerDelayTargets(engine, modulation.lfo.lfo1, modulation.lfo.lfo2, static_cast<float>(modulation.rms),
                          endDelaySamples);
        UpdateModulatedStageTargets(engine, modulation, endDelaySamples);
        engine.readsJump = 0;
    }
    if (engine.smoothingFromTargets) StartSmoothingAtTargets(engine);
}

}  // namespace nevik
