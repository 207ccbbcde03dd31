// bench_signal.h: test signals and block buffers shared by every benchmark.
//
// All benchmarks process 512-frame stereo blocks at 48 kHz. The input is a fixed stretch of
// white noise (deterministic, so every run and every contender hears the same samples), walked
// through block by block and wrapped at its end.

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nevik::bench {

constexpr int kSampleRate = 48000;
constexpr int kBlockFrames = 512;
constexpr int kNoiseBlocks = 94;    // about one second of input before it repeats

// Two channels of `frames` samples, with the channel pointers the process calls take.
class StereoBuffer {
public:
    explicit StereoBuffer(std::size_t frames) : left_(frames, 0.0f), right_(frames, 0.0f) {
        channels_[0] = left_.data();
        channels_[1] = right_.data();
    }
    StereoBuffer(const StereoBuffer&) = delete;               // the pointers refer to our own storage
    StereoBuffer& operator=(const StereoBuffer&) = delete;

    float* const* Channels() { return channels_; }
    std::size_t Frames() const { return left_.size(); }

    // Uniform white noise in [-amplitude, amplitude], independent in the two channels.
    void FillNoise(float amplitude, std::uint32_t seed) {
        std::uint32_t state = seed;
        const auto next = [&state, amplitude] {
            state = state * 1664525u + 1013904223u;                        // 32-bit LCG
            const float unit = static_cast<float>(state >> 8) * (1.0f / 8388608.0f);  // [0, 2)
            return (unit - 1.0f) * amplitude;
        };
        for (std::size_t i = 0; i < left_.size(); ++i) {
            left_[i] = next();
            right_[i] = next();
        }
    }

    // Channel pointers of block `index` (modulo the buffer), kBlockFrames long.
    const float* const* Block(std::size_t index) {
        const std::size_t blocks = left_.size() / kBlockFrames;
        const std::size_t offset = (index % blocks) * kBlockFrames;
        block_[0] = left_.data() + offset;
        block_[1] = right_.data() + offset;
        return block_;
    }

private:
    std::vector<float> left_, right_;
    float* channels_[2]{};
    const float* block_[2]{};
};

}  // namespace nevik::bench
