// peer_reverb.h: reverbs generated at build time from Faust's standard library, measured beside
// the engine in the same benchmark run.
//
//   MakeZitaRev1Peer(rate)   re.zita_rev1_stereo   (peers/zita_rev1.dsp)
//   MakeFreeverbPeer(rate)   re.stereo_freeverb    (peers/freeverb.dsp)
//
// Both take two input and two output channels, like the engine. The generated classes are kept
// out of this header (each lives in its own translation unit, compiled from the same source,
// faust_peer.cpp, with the generated header chosen at build time).

#pragma once

#include <memory>

namespace nevik::bench {

class PeerReverb {
public:
    virtual ~PeerReverb() = default;
    // Processes `frames` samples of channels 0 and 1.
    virtual void Process(const float* const* inputs, float* const* outputs, int frames) = 0;
};

std::unique_ptr<PeerReverb> MakeZitaRev1Peer(int sampleRate);
std::unique_ptr<PeerReverb> MakeFreeverbPeer(int sampleRate);

}  // namespace nevik::bench
