// fdn_plugin_engine.cpp: CONNECTION POINT for the FDN engine (FdnEngine, source/engine).
//
// These are FdnPlugin's engine operations. Until the engine is connected they keep the host
// contract without producing sound: Process writes silence, and the other operations raise the
// same update requests the engine will serve.

#include "plugin/fdn_plugin.h"

#include <cstring>

namespace nevik {

// [audio-thread], instanceLock held. Engine: block processing. For now: silent outputs.
void FdnPlugin::Process(float** /*inputs*/, float** outputs, std::uint32_t frames) {
    for (int channel = 0; channel < kNumChannels; ++channel)
        if (outputs[channel]) std::memset(outputs[channel], 0, frames * sizeof(float));
}

// [main-thread], no lock. Engine: allocate the delay memory and request a full update and reset.
void FdnPlugin::Open() { RequestFullUpdate(requests); }

// [main-thread], instanceLock held. Engine: release the delay memory (and the program bank).
void FdnPlugin::Close() {}

// [main-thread], instanceLock held.
void FdnPlugin::SampleRateChanged() { RequestFullUpdate(requests); }

// [audio-thread], instanceLock held.
void FdnPlugin::TempoChanged() { RequestFullUpdate(requests); }

// [main-thread], instanceLock held.
void FdnPlugin::Resume(bool on) {
    if (on) requests.resetPending = 1;
}

}  // namespace nevik
