// peer_bench.cpp: the two faust-generated peers, timed exactly like the engine.

#include <memory>

#include "bench_common.h"
#include "peers/peer_reverb.h"

namespace nevik::bench {
namespace {

using PeerFactory = std::unique_ptr<PeerReverb> (*)(int sampleRate);

void RunPeer(benchmark::State& state, PeerFactory make) {
    std::unique_ptr<PeerReverb> peer = make(kSampleRate);
    StereoBuffer input(static_cast<std::size_t>(kNoiseBlocks) * kBlockFrames);
    input.FillNoise(0.25f, 12345u);
    StereoBuffer output(kBlockFrames);

    // One second untimed, so the delay lines are full when timing starts.
    std::size_t block = 0;
    for (; block < kNoiseBlocks; ++block) peer->Process(input.Block(block), output.Channels(), kBlockFrames);

    for (auto _ : state) {
        peer->Process(input.Block(block++), output.Channels(), kBlockFrames);
        benchmark::ClobberMemory();
    }
    PublishPerSample(state);
}

}  // namespace

void RegisterPeerBenchmarks() {
    RegisterBlockBenchmark(kZitaRev1Name, RunPeer, &MakeZitaRev1Peer);
    RegisterBlockBenchmark(kFreeverbName, RunPeer, &MakeFreeverbPeer);
}

}  // namespace nevik::bench
