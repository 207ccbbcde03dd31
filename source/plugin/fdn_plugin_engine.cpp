// fdn_plugin_engine.cpp: FdnPlugin's engine operations, forwarded to the FDN engine.
//
// The engine lives inside the instance (FdnPlugin::engine) and reads sampleRate, tempo,
// currentProgram, programLock and the program records through the binding set at construction.

#include "plugin/fdn_plugin.h"

namespace nevik {

// [audio-thread], instanceLock held. The engine reads channels 0 and 1 and writes channels 0 and 1.
void FdnPlugin::Process(float** inputs, float** outputs, std::uint32_t frames) {
    engine.Process(inputs, outputs, frames);
}

// [main-thread], no lock. Allocates the 2 MiB delay memory and requests a full update and reset.
// Without the memory the engine leaves the host's buffers as they are.
void FdnPlugin::Open() {
    tempo = 0.0f;  // the engine starts without a tempo; the first block asks the host again
    engine.Open();
}

// [main-thread], instanceLock held. Releases the delay memory and the program storage; nothing
// but the instance's destruction follows.
void FdnPlugin::Close() {
    engine.Close();
    FreeProgramBank();
}

// [main-thread], instanceLock held.
void FdnPlugin::SampleRateChanged() { engine.SampleRateChanged(); }

// [audio-thread], instanceLock held.
void FdnPlugin::TempoChanged() { engine.TempoChanged(); }

// [main-thread], instanceLock held.
void FdnPlugin::Resume(bool on) { engine.Resume(on); }

}  // namespace nevik
