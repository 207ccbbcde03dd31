// fdn_engine.cpp: FdnEngine's life cycle, requests and the process call.
//
// Index
//   [SECTION] Construction, Open, Close
//   [SECTION] Requests from the host adapter
//   [SECTION] Published values

#include "engine/fdn_engine.h"

#include <atomic>
#include <cstdlib>

#include "engine/monotonic_clock.h"

namespace nevik {

// ============================================================================================
// [SECTION] Construction, Open, Close
// ============================================================================================

FdnEngine::FdnEngine(const EngineBinding& engineBinding) : binding(engineBinding) {}

FdnEngine::~FdnEngine() {
    // Close() normally released the memory already; a plug-in destroyed without effClose must
    // not leak 2 MiB.
    Close();
}

bool FdnEngine::Open() {
    if (delayMemory == nullptr) {
        // Not cleared here: the reset served by the first Process call clears it.
        delayMemory = static_cast<float*>(std::malloc(std::size_t{kDelayMemoryFloats} * sizeof(float)));
    }
    for (int k = 0; k < kLanes; ++k) {
        intLength.u[k] = 0;
        ringMask.u[k] = 0;
        nearWeight.f[k] = 1.0f;
        delayDepthLfo1.f[k] = 0.0f;
        delayDepthLfo2.f[k] = 0.0f;
        delayDepthEnv.f[k] = 0.0f;
        inverterTarget.f[k] = 0.0f;
    }
    ringSize = 0;
    for (int j = 0; j < 2; ++j) {
        lfoDecayDepth[j] = lfoOutputDepth[j] = lfoInverterDepth[j] = 0.0f;
        lfoPhaseStep[j] = lfoSpread[j] = lfoShift[j] = 0.0f;
        lfoPhase[j] = 0.0f;
        lfoShape[j] = 0;
        sampleHold[j][0] = sampleHold[j][1] = 0.0f;
        noiseState[j] = 0.0f;
    }
    attackCoef = releaseCoef = 0.0f;
    decayKnee = outputKnee = 0.0f;
    decayExponent = outputExponent = 0.0f;
    support = envInverterDepth = 0.0f;
    inverterFreq = 0.0f;
    envelope = 0.0f;
    samplesToNextBlock = 0;
    controlBlockLength = 0;
    RequestFullUpdate(requests);
    counterFrequency = MonotonicTicksPerSecond();
    return delayMemory != nullptr;
}

void FdnEngine::Close() {
    std::free(delayMemory);
    delayMemory = nullptr;
    ringSize = 0;
}

// ============================================================================================
// [SECTION] Requests from the host adapter
// ============================================================================================

void FdnEngine::SampleRateChanged() { RequestFullUpdate(requests); }

void FdnEngine::TempoChanged() { RequestFullUpdate(requests); }

void FdnEngine::Resume(bool on) {
    if (on) requests.resetPending = 1;
}

// ============================================================================================
// [SECTION] Published values
// ============================================================================================

LoadMeterReading FdnEngine::ReadLoadMeter() const {
    LoadMeterReading reading{};
    reading.windowTicks = std::atomic_ref<const float>(windowTicks).load(std::memory_order_relaxed);
    reading.windowSamples = std::atomic_ref<const float>(windowSamples).load(std::memory_order_relaxed);
    reading.windowBlocks = std::atomic_ref<const float>(windowBlocks).load(std::memory_order_relaxed);
    reading.windowBusyTicks = std::atomic_ref<const float>(windowBusyTicks).load(std::memory_order_relaxed);
    reading.windowCalls = std::atomic_ref<const float>(windowCalls).load(std::memory_order_relaxed);
    reading.counterFrequency = counterFrequency;
    return reading;
}

EngineFlags FdnEngine::ReadFlags() const {
    return EngineFlags{std::atomic_ref<const std::uint16_t>(flags.bits).load(std::memory_order_relaxed)};
}

}  // namespace nevik
