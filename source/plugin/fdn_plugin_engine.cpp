// fdn_plugin_engine.cpp: FdnPlugin's engine operations, forwarded to the FDN engine.
//
// The engine lives inside the instance (FdnPlugin::engine) and reads sampleRate, tempo,
// currentProgram, programLock and the program records through the binding set at construction.

#include "plugin/fdn_plugin.h"

#include <cmath>
#include <cstring>

namespace nevik {

namespace {
bool IsUsableSampleRate(float rate) { return std::isfinite(rate) && rate >= kLowestSampleRate; }
}  // namespace

// [audio-thread], instanceLock held. The engine reads channels 0 and 1 and writes channels 0 and 1.
//
// Hosts pass null for an unconnected input (and sloppy ones for an output, or for the whole
// array; the host adapter turns all of these into null channel pointers). The engine reads and
// writes every channel, so a missing one gets a stand-in: the block then runs in pieces of
// kStandInFrames, a multiple of 32, which gives the same output as one call.
void FdnPlugin::Process(float** inputs, float** outputs, std::uint32_t frames) {
    // No usable rate yet, or no delay memory (Open found none): silence rather than nothing.
    if (!IsUsableSampleRate(sampleRate) || engine.delayMemory == nullptr) {
        for (int c = 0; c < kNumChannels; ++c)
            if (outputs[c]) std::memset(outputs[c], 0, std::size_t{frames} * sizeof(float));
        return;
    }
    if (inputs[0] && inputs[1] && outputs[0] && outputs[1]) {
        engine.Process(inputs, outputs, frames);
        return;
    }
    for (std::uint32_t done = 0; done < frames;) {
        const std::uint32_t piece = frames - done < kStandInFrames ? frames - done : kStandInFrames;
        float* in[kNumChannels];
        float* out[kNumChannels];
        for (int c = 0; c < kNumChannels; ++c) {
            in[c] = inputs[c] ? inputs[c] + done : silentInput;
            out[c] = outputs[c] ? outputs[c] + done : droppedOutput;  // both may land here: never read
        }
        engine.Process(in, out, piece);
        done += piece;
    }
}

// The rate the engine runs at is held to kHighestSampleRate (an unusable low one is left as it is:
// Process writes silence for it).
void FdnPlugin::HoldSampleRate() {
    if (sampleRate > kHighestSampleRate) sampleRate = kHighestSampleRate;
}

// [main-thread], no lock. Allocates and clears the 2 MiB delay memory and requests a full update
// and reset. Without the memory Process writes silence.
void FdnPlugin::Open() {
    tempo = 0.0f;  // the engine starts without a tempo; the first block asks the host again
    HoldSampleRate();
    engine.Open();
}

// [main-thread], instanceLock held. Releases the delay memory and the program storage; nothing
// but the instance's destruction follows.
void FdnPlugin::Close() {
    engine.Close();
    FreeProgramBank();
}

// [main-thread], instanceLock held.
void FdnPlugin::SampleRateChanged() {
    HoldSampleRate();
    engine.SampleRateChanged();
}

// [audio-thread], instanceLock held.
void FdnPlugin::TempoChanged() { engine.TempoChanged(); }

// [main-thread], instanceLock held.
void FdnPlugin::Resume(bool on) { engine.Resume(on); }

}  // namespace nevik
