// impulse_preview.h: ImpulsePreview, the editor's preview of how the network answers a short
// stereo impulse, and the colours it is shown in.
//
// Index of this file
//   [SECTION] Windows and test impulses
//   [SECTION] Snapshot of the engine
//   [SECTION] Colours
//   [SECTION] ImpulsePreview
//
// Under the edit tabs a strip of 256 bars shows the response of the network to a test impulse:
// brightness the energy of a time bin, hue where that energy sits in the stereo field. The
// editor simulates the network itself, with a copy of the engine's present coefficients at a
// reduced sample rate (the chosen window's N samples over its length in seconds), spread over
// three frames:
//
//   frame   phase   work
//   1       0       capture the engine (bounded wait for instanceLock), set the impulse,
//                   simulate samples 0 .. 8191
//   2       1       simulate samples 8192 .. 16383
//   3       2       analyse the N samples into 256 bins, convert them to colours
//   every           draw the strip from the last converted bins
//
// The simulation reproduces delays, taps, the three matrices, the vectors and the segment gains,
// but none of the filters, the inverter, the saturator, modulation or dynamics. The capture also
// copies line 0's end-segment filters for the filter tab's decay plot (decay_plot.h).
//
// Until the engine has processed a block since its program was set (a host that has not run
// audio yet, a program loaded with the transport stopped), its coefficients are not the
// program's: none at all before the first block, the last program's after a program change. The
// capture then designs the program itself, with the engine's own design functions, into an
// engine of its own that never plays (the design engine): the program's static network, without
// modulation, its lines read at their full lengths. Once a block has served the program the
// capture copies the playing engine again.
//
// Thread safety: [window-thread]. Capture is the only step that reads the engine, under its
// instance's lock; everything else runs on the preview's own buffers. No step allocates: the
// buffers and the design engine are allocated once, with the preview.

#pragma once

#include <cstdint>

#include "engine/fdn_engine.h"
#include "neviklib/ui-types.h"

namespace nevik {

class SpinSemaphore;
struct ProgramRecord;

//-----------------------------------------------------------------------------
// [SECTION] Windows and test impulses
//-----------------------------------------------------------------------------

// A time window of the preview: its length and the samples simulated over it.
struct PreviewWindow {
    const char* label;
    double seconds;
    std::uint32_t samples;
};
inline constexpr PreviewWindow kPreviewWindows[8] = {
    {"0.01 s", 0.01, 512},   {"0.03 s", 0.03, 1792},  {"0.1 s", 0.1, 6400},   {"0.3 s", 0.3, 16384},
    {"1 s", 1.0, 16384},     {"3 s", 3.0, 16384},     {"10 s", 10.0, 16384},  {"30 s", 30.0, 16384},
};

// A test impulse: the gains of the left (A) and right (B) pulse, and whether the right one is the
// quadrature pulse (then the two channels carry equal energy without correlation).
struct PreviewImpulse {
    const char* label;
    float gainA, gainB;
    bool quadrature;
};
inline constexpr PreviewImpulse kPreviewImpulses[5] = {
    {"U", 1.002f, 1.0f, true},     // uncorrelated
    {"C", -1.002f, -1.0f, false},  // centre
    {"R", 0.02f, -1.4142f, false}, // right
    {"S", 1.002f, -1.0f, false},   // side
    {"L", 1.4142f, 0.02f, false},  // left
};

//-----------------------------------------------------------------------------
// [SECTION] Snapshot of the engine
//-----------------------------------------------------------------------------

// Line 0's end segment as the decay plot reads it (decay_plot.h).
struct EndSegmentFilters {
    float lowpassCoef;    // a = 2e / (e + 1), e the engine's lowpassParam of the end
    float highpassCoef;   // h
    float gain;           // G, the static segment gain
    float midC1, midC2, midC3;
    float inverterCoef;   // c, the smoothed inverter coefficient; 1 = off
    float lengthSamples;  // Ls: the line's delay, less tap 3's offset with taps
    float sampleRate;     // fs, Hz
    bool freezeActive;
};

// What Capture copies from the engine. Delays and tap offsets are in preview samples (scaled by
// the window's time scale); the matrices keep the engine's layout (fdn_engine.h), and the matrix
// tab draws these copies.
struct PreviewSnapshot {
    float feedbackMatrix[4][4];                  // [source line m][destination line k]
    float tapMix[kReadPoints][4][kLanes];        // [read point i][output slot j][line k]
    float crossMatrix[4][4];                     // [m][k], at the tap write-back
    float inputVectorL[kLanes], inputVectorR[kLanes];
    float outputL[kLanes], outputR[kLanes];      // the smoothed output vectors
    float segmentGain[kReadPoints][kLanes];      // smoothed, per read point (end, taps 1..3)
    std::uint32_t endDelay[kLanes];              // integer part of the end delay, 1 .. 65534
    float endFraction[kLanes];                   // its fraction B (weight of the older slot)
    std::uint32_t tapOffset[3][kLanes];          // 1 .. 65535; 65535: out of reach, reads 0
    float tapOutputGain[3][kLanes];
    float dryGain;
    bool multitap;                               // the engine's, and every scaled offset non-zero
    bool filtersBeforeOutput;
    bool feedbackOn;
    bool freezeActive;
    std::uint32_t samples;                       // N of the window it was captured for
    double seconds;                              // its length
    EndSegmentFilters endSegment;
    bool fromProgram;                            // designed from the program, not copied from
                                                 //   the engine (no block since it was set)
};

//-----------------------------------------------------------------------------
// [SECTION] Colours
//-----------------------------------------------------------------------------

// One bin's energy (left², right², left x right, per sample) as the three channel amounts shown:
// uncorrelated energy grey, fully correlated energy the hue of its direction (blue the centre).
// The energy matrix's eigenvalues give the correlated share, its principal direction the hue.
void StereoEnergyColour(float powerLeft, float powerRight, float cross, float out[3]);

// The legend colour of test impulse `kind` (0..4 as kPreviewImpulses), in stored form: "U" grey,
// the others the hue StereoEnergyColour gives fully correlated energy in their direction.
UiColor PreviewLegendColour(int kind);

// A bar's colour channel over the backdrop channel `background` (stored form), for additive
// blending: the screen shows the background brightened in linear light by 1 - 2^(-64 amount).
float PreviewBarChannel(float background, float amount);

//-----------------------------------------------------------------------------
// [SECTION] ImpulsePreview
//-----------------------------------------------------------------------------

// Where a capture reads from: the engine, the lock that guards it and the sample rate (written
// under that lock); a null pointer among these makes every capture fail. While the engine has
// not served its program (EngineServedProgram), the capture designs `program` instead, at that
// rate and `tempo`, with the editor's freeze and bypass; without a program it copies the engine
// as it is.
struct PreviewSource {
    const FdnEngine* engine;
    SpinSemaphore* instanceLock;
    const float* sampleRate;
    const float* tempo = nullptr;               // BPM, 0 or null while the host has not said
    const ProgramRecord* program = nullptr;     // the current program (the editor's working copy)
    bool freeze = false;
    bool bypass = false;
};

// [under the engine's instance lock] Whether the engine has processed a block since its program
// was set: its ring is laid out (the first block lays it out) and no reset waits (a program
// change, a chunk load, a new rate or tempo ask for one; the next block serves it).
bool EngineServedProgram(const FdnEngine& engine);

// Designs `program` into `design` as a parameter update followed by a reset would, at
// `sampleRateHz` and `tempoBpm`: lengths and taps, matrices, segment filters, vectors, the ring
// laid out with every read at its line's full length, and the smoothed values at their static
// targets. Modulation and dynamics are left out (the preview shows neither). `design` must be an
// engine that never plays; it needs no delay memory.
void DesignProgramNetwork(FdnEngine& design, const ProgramRecord& program, double sampleRateHz, double tempoBpm,
                          bool freeze, bool bypass);

class ImpulsePreview {
public:
    static constexpr int kBins = 256;
    static constexpr std::uint32_t kBufferSamples = 65536;   // line and output buffers, 16-bit wrap
    static constexpr std::uint32_t kSamplesPerFrame = 8192;  // simulated by one frame at most
    static constexpr std::uint32_t kLongestWindow = 16384;
    static constexpr int kCaptureAttempts = 200;             // the bound of every host call
    static constexpr std::uint32_t kMaxTapOffset = 65535;

    // The buffers (about 1.5 MiB) are allocated here and cleared; without memory the preview
    // stays dark (Ready() false) and the snapshot zero.
    ImpulsePreview();
    ~ImpulsePreview();
    ImpulsePreview(const ImpulsePreview&) = delete;  // owns its buffers: never copy it by accident
    ImpulsePreview& operator=(const ImpulsePreview&) = delete;

    bool Ready() const { return lines != nullptr; }

    // Clears the line buffers, then copies the engine under source.instanceLock (at most 200
    // attempts), or, while the engine has not served its program, designs source.program into
    // the design engine and copies that, after the lock is released. When the lock cannot be had the previous snapshot, with
    // its window, stays in use and false is returned.
    bool Capture(const PreviewSource& source, double seconds, std::uint32_t samples);
    // The test impulse's two gains (each x 1.0526316) and whether B is the quadrature pulse.
    void SetImpulse(float gainA, float gainB, bool quadrature);
    // Simulates samples first .. end - 1 (held to the snapshot's N) into the output buffers.
    void Simulate(std::uint32_t first, std::uint32_t end);
    // The first N output samples as `binCount` bins of N / binCount samples: per bin the sums of left²,
    // right² and left x right over its samples, each divided by the bin width. The last 4 samples
    // are left out; every bin is 0 when N < 5.
    void Analyse(float* powerLeft, float* powerRight, float* cross, int binCount) const;

    // One frame's share of the schedule above, with the window and impulse chosen now.
    void RunFrame(const PreviewSource& source, int windowIndex, int impulseKind);

    const PreviewSnapshot& Snapshot() const { return snapshot; }
    int Phase() const { return phase; }
    const float* Left() const { return outputLeft; }    // kBufferSamples, or null
    const float* Right() const { return outputRight; }
    // The converted bins (StereoEnergyColour) of the last completed cycle: [channel][bin].
    const float (&Bins() const)[3][kBins] { return bins; }

private:
    // Copies `engine` (the playing one, or the design engine) into the snapshot.
    void CopyEngine(const FdnEngine& engine, float sampleRate, double seconds, std::uint32_t samples);

    float* block = nullptr;        // the one allocation: lines, then outputs
    float* lines = nullptr;        // 4 x kBufferSamples, line k at k x kBufferSamples
    float* outputLeft = nullptr;
    float* outputRight = nullptr;
    FdnEngine* design = nullptr;   // the design engine (see the top of this file); null without memory
    PreviewSnapshot snapshot{};
    float impulseA = 0.0f, impulseB = 0.0f;
    bool impulseQuadrature = false;
    int phase = 0;
    float energy[3][kBins] = {};   // analysis of the cycle in progress
    float bins[3][kBins] = {};     // the last converted result
};

}  // namespace nevik
