// parameter_update.cpp: the parameter update transaction and the control-block update.
//
// Index
//   [SECTION] Record copy under programLock
//   [SECTION] Parameter update
//   [SECTION] Control-block update

#include "engine/parameter_update.h"

#include <atomic>
#include <cmath>

#include "base/spin_semaphore.h"
#include "engine/delay_network.h"
#include "engine/dynamics.h"
#include "engine/feedback_matrix.h"
#include "engine/grain_splice.h"
#include "engine/modulation.h"
#include "engine/sample_loop.h"
#include "engine/segment_filters.h"
#include "program/program_record.h"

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

constexpr std::int32_t kBankSlots = 4;

void TakeRecord(FdnEngine& engine, UpdateTransaction& transaction) {
    const EngineBinding& binding = engine.binding;
    UpdateRequests& requests = engine.requests;
    SpinGuard guard(*binding.programLock, kUnboundedAttempts);

    const std::int32_t slot = requests.programIndex;
    const ProgramRecord* source = binding.currentRecord;
    if (slot != *binding.currentProgram) {
        // Another slot's record lives in the bank. A slot outside 0..3 or a missing bank (never
        // requested by the plug-in) falls back to the current record rather than reading
        // outside the bank.
        ProgramRecord* const bank = binding.bank != nullptr ? *binding.bank : nullptr;
        if (bank != nullptr && slot >= 0 && slot < kBankSlots) source = &bank[slot];
    }
    transaction.record = *source;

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

float SmoothingPerSample(double sampleRateHz) {
    // The time constant of kSmoothingPerSample at kSmoothingRateHz, at this rate; that rate's own
    // value exactly, so that its renders stay as they were.
    if (!(sampleRateHz > 0.0) || sampleRateHz == kSmoothingRateHz) return kSmoothingPerSample;
    const double keptPerSample = 1.0 - static_cast<double>(kSmoothingPerSample);
    return static_cast<float>(1.0 - std::pow(keptPerSample, kSmoothingRateHz / sampleRateHz));
}

void RunParameterUpdate(FdnEngine& engine) {
    UpdateTransaction transaction;
    TakeRecord(engine, transaction);
    const ProgramRecord& record = transaction.record;
    const double sampleRateHz = static_cast<double>(*engine.binding.sampleRate);
    const double tempoBpm = static_cast<double>(*engine.binding.tempo);

    bool layOut = false;
    if (transaction.lengthsDirty) layOut |= ComputeLineLengths(engine, record, sampleRateHz, tempoBpm);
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

    if (layOut) LayOutRing(engine, !engine.flags.Has(kModulationActive));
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
    }
    if (engine.smoothingFromTargets) StartSmoothingAtTargets(engine);
}

}  // namespace nevik
