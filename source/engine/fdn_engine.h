// fdn_engine.h: FdnEngine, the state of the feedback delay network and its operations.
//
// Index
//   [SECTION] Lane layout and LineQuad
//   [SECTION] EngineFlags
//   [SECTION] Binding to the instance
//   [SECTION] Program crossfade
//   [SECTION] FdnEngine
//
// The engine turns a stereo input into a stereo output through four delay lines that share one
// ring buffer. Every per-line quantity is a LineQuad (one 32-bit lane per line) so that each
// arithmetic step of the sample loop is one 4-wide SSE operation. Fields are declared in the
// order the engine's documentation lists them; design functions (parameter update, filter,
// modulation and dynamics design) write them directly, so FdnEngine is a plain struct of state
// with member operations.
//
// Threads and locks
//   Process, Open, Close, SampleRateChanged, TempoChanged, Resume: called by the host adapter
//   while it holds `instanceLock` (Process on the audio thread, the others on the dispatcher
//   thread). Process takes `programLock` (unbounded) only for the copy of the program record.
//   `requests` (the program state's, program_state.h) is written by other threads under
//   `programLock` and served by Process.
//   The load measurement and `flags` are published for the information page: read them with
//   ReadLoadMeter() / ReadFlags() [any-thread], no lock.

#pragma once

#include <cstddef>
#include <cstdint>

#include "program/program_state.h"
#include "program/update_requests.h"

namespace nevik {


// ============================================================================================
// [SECTION] Lane layout and LineQuad
// ============================================================================================
//
// Lane layout, used by every LineQuad of the engine:
//
//     lane 0 = delay line 0,  lane 1 = delay line 1,  lane 2 = delay line 2,  lane 3 = delay line 3
//
// A LineQuad loads into one __m128 (_mm_load_ps(q.f)) or __m128i (integer view q.u) with lane k
// in element k. Arrays indexed by read point are ordered end, tap 1, tap 2, tap 3 (ReadPoint).

constexpr int kLanes = 4;
constexpr int kReadPoints = 4;

enum ReadPoint : int { kReadEnd = 0, kReadTap1 = 1, kReadTap2 = 2, kReadTap3 = 3 };

union alignas(16) LineQuad {
    float f[kLanes];             // float view: lane k = line k
    std::uint32_t u[kLanes];     // uint32 view (ring indices, lengths, masks)
};
static_assert(sizeof(LineQuad) == 16 && alignof(LineQuad) == 16);

// One-pole filter of one read point: coefficient and state, per line.
struct OnePoleQuad {
    LineQuad coefficient;
    LineQuad state;
};

// Second-order mid-band section of one read point, per line.
struct MidQuad {
    LineQuad c1, c2, c3;         // coefficients
    LineQuad s1, s2;             // states
    LineQuad previousInput;      // p, the previous input sample
};

// The three coefficients of a mid-band section, per line (the targets of a glide).
struct MidCoefficientQuad {
    LineQuad c1, c2, c3;
};

// ============================================================================================
// [SECTION] EngineFlags
// ============================================================================================

enum EngineFlagBits : std::uint16_t {
    kModulationActive = 1u << 0,      // an LFO or the envelope modulates: interpolated reads, modulated block update
    kSaturationOn = 1u << 1,          // drive > 0
    kFeedbackOn = 1u << 6,            // half-life is not zero: feedback matrix and segment filters run
    kMultitap = 1u << 7,              // taps are in use
    kFiltersBeforeOutput = 1u << 8,   // inverter, segment chains and saturator run before the output tap
    kFreezeActive = 1u << 9,          // copy of the `freeze` request
};

struct EngineFlags {
    std::uint16_t bits;

    bool Has(std::uint16_t mask) const { return (bits & mask) != 0; }
    void Set(std::uint16_t mask, bool on) {
        bits = static_cast<std::uint16_t>(on ? (bits | mask) : (bits & ~mask));
    }
};
static_assert(sizeof(EngineFlags) == 2);

// ============================================================================================
// [SECTION] Binding to the instance
// ============================================================================================

// Which form of the sample loop Process runs; the caller decides from the CPU features
// (SSE2 bit -> kSse2, else SSE bit -> kSse, else kNone).
enum class SampleLoopForm : std::uint8_t {
    kNone = 0,   // no SSE: Process returns without touching the outputs
    kSse = 1,    // SSE only: integer lanes one by one
    kSse2 = 2,   // packed integer arithmetic and packed conversions
};

// What the engine reads of the instance besides its program state. Set once at construction;
// every pointer must outlive the engine. The program state (the records, programLock,
// currentProgram and the update requests) comes as a ProgramState (program/program_state.h),
// which the instance core owns beside the engine:
//
//     engine(programs, EngineBinding{&sampleRate, &tempo, cpuHasSse2 ? SampleLoopForm::kSse2
//                                                                       : SampleLoopForm::kSse})
//
// The instance then forwards Open, Close, Process, SampleRateChanged, TempoChanged and Resume to
// it, and writes the program state's requests (under programLock) for program changes and edits.
struct EngineBinding {
    const float* sampleRate = nullptr;             // Hz; written under instanceLock, read by Process
    const float* tempo = nullptr;                  // BPM, 0 while unknown; written under instanceLock
    SampleLoopForm loopForm = SampleLoopForm::kNone;
};

// ============================================================================================
// [SECTION] Program crossfade
// ============================================================================================
//
// A reset clears the lines. When it comes while the network sounds (a program change, a chunk
// load, an edit that asks for a reset, a tempo change: all during playback), serving it at once
// would cut the wet signal to zero in one sample and jump the dry level. Process serves it
// between two short linear fades instead, as many samples each as kProgramFadeSeconds lasts,
// and keeps what the lines hold:
//
//   phase     samples   line reads      input into the lines   dry gain
//   kFadeOut  F         1 -> 0          1 -> 0                 as it was
//   (the parameter update and the reset run here, between two samples; the lines are kept)
//   kFadeIn   F         0 -> 1          0 -> 1                 old -> new
//
// The old network runs on while its reads and input fade out, so that what is written into the
// lines meets 0 at the quiet point from both sides. The new program then starts on the old tail
// (each line's history moved with its region and halved, read at the new points; the samples
// before each old tap, which it had not weighed yet, and those behind each new tap, faded toward
// the tap) and decays it in its own room while its reads and input fade in. So the wet signal,
// all there is on a reverb bus, does not fall silent until the new program's first echo, as it
// would on cleared lines (silent for as long as the new program's shortest read point lies
// behind its input). Part of a line longer than its old history starts silent, and the oldest
// few milliseconds of each history are faded toward that silence, so that a read that comes out
// of it finds no step. A new ring size keeps the histories too while both rings fit the delay
// memory together. Requests that come during the fade-out are served with it at its end; a reset
// asked for during the fade-in starts a new fade-out from where the gains are. A reset while
// nothing sounds (the delay memory still clear from Open or Resume: a program loaded before audio
// starts, an offline bounce) is served at once, unfaded, on cleared lines. After every reset the
// smoothed gains start at their targets (the first control-block update sets them), so the new
// program's room is there from its first sample.
//
// Each gain is used, then stepped, once per sample; the end of a phase sets the exact values.
//
// New delay lengths during playback, a ring that must be laid out again for them, and new
// delay modulation depths use the same fades without the reset (keepsLines), on the line reads
// (the end and tap reads, before the output and the feedback) instead of the wet output: the
// reads fade out, the lines are laid out again between two samples with their contents
// (LayOutRing) or the modulated reads put at their new delays, and the reads fade back in at
// the new points, the input running throughout. Without it an unmodulated read point would jump
// to its new distance, and the lines after a grown one would skip in time: a click, and one
// that the feedback would carry round. Faded on the reads, what circulates has a short soft
// gap instead.
//
//   phase     samples   line reads      input into the lines   dry gain
//   kFadeOut  F         1 -> 0          as it was              as it was
//   (the parameter update and the new layout run here)
//   kFadeIn   F         0 -> 1          as it was              old -> new
//
// The loop switched on or off (half life from or to 0) is taken at the same quiet point, and its
// matrices with it; switched off, the quiet point is held kLoopCloseHoldSeconds longer first (a
// second kFadeOut, its gains standing), while the segment chains give out what they still hold.

constexpr double kProgramFadeSeconds = 0.004;
// The loop switched off (half life to 0) at the quiet point: the segment chains stop there, and
// what they still give out after the fade-out (their filters lag their input by a few samples)
// would end in a step in what the taps write back and what the feedback writes into the lines,
// heard one line length later. The reads stay at 0 this much longer, the chains running on,
// before the loop closes.
constexpr double kLoopCloseHoldSeconds = 0.002;

enum class FadePhase : std::uint8_t { kNone = 0, kFadeOut = 1, kFadeIn = 2 };

struct ProgramFade {
    float inputGain = 1.0f;         // multiplies the injection into the lines (not the dry, not the envelope)
    float inputStep = 0.0f;         //   per sample
    float dryNow = 0.0f;            // the dry gain used while fading, in place of dryGain
    float dryStep = 0.0f;           //   per sample
    float lineGain = 1.0f;          // multiplies the end and tap reads
    float lineStep = 0.0f;          //   per sample
    std::uint32_t samplesLeft = 0;  // in the present phase
    FadePhase phase = FadePhase::kNone;
    bool keepsLines = false;        // a new layout, not a reset: the lines keep their contents
};

// ============================================================================================
// [SECTION] FdnEngine
// ============================================================================================

constexpr std::uint32_t kDelayMemoryFloats = 524288;   // 2 MiB, four lines of at most 131072 slots
constexpr std::uint32_t kMaxIntLength = 131071;        // longest line in samples
constexpr int kAntiDenormalTableSize = 32;
constexpr std::uint32_t kLongestBatch = 32;            // samples the loop's stages run across at most
constexpr int kBatchGeometryWords = 21;                // ring mask, switches, line starts, taps, end distances

// The load measurement as published for display.
struct LoadMeterReading {
    float windowTicks;
    float windowSamples;
    float windowBlocks;
    float windowBusyTicks;
    float windowCalls;
    std::int64_t counterFrequency;
};

struct FdnEngine {
    // `programs` must outlive the engine.
    FdnEngine(ProgramState& programs, const EngineBinding& binding);
    // A design engine, one that only computes coefficients (for display, in tests): its program
    // state is its own, without a bank (a Process would play silence).
    explicit FdnEngine(const EngineBinding& designBinding) : FdnEngine(ownPrograms, designBinding) {}
    ~FdnEngine();
    FdnEngine(const FdnEngine&) = delete;              // owns the delay memory: never copy it by accident
    FdnEngine& operator=(const FdnEngine&) = delete;

    // --- operations ----------------------------------------------------------------------

    // [main-thread, under instanceLock] Allocates the delay memory, clears it (its pages are
    // touched here, not by the first block) and requests a full update and reset. False when the
    // memory is not available; Process then does nothing.
    bool Open();
    // [main-thread, under instanceLock] Frees the delay memory. No call may follow.
    void Close();
    // [audio-thread, under instanceLock; takes programLock for the record copy]
    // Reads channels 0 and 1 of `inputs`, writes channels 0 and 1 of `outputs`.
    void Process(const float* const* inputs, float* const* outputs, std::uint32_t frames);
    // [main-thread, under instanceLock] After the plug-in stored a new sampleRate / tempo.
    void SampleRateChanged();
    void TempoChanged();
    // [main-thread, under instanceLock] on = true: the next Process starts from silence. The
    // delay memory is cleared here, so that the reset of the next Process need not.
    void Resume(bool on);
    // [main-thread, or inside Process] Writes zeros over the whole delay memory (if any) and
    // notes that it is clear.
    void ClearDelayMemory();
    // [audio-thread, inside Process] Clears the delay memory (unless it is still clear from Open
    // or Resume) and every state, lays the ring out with exact read distances and clears
    // `resetPending`; the next control-block update starts the smoothed gains at their targets.
    // keepLines (a program change at the crossfade's quiet point): the lines keep what they hold,
    // each history moved with its line's region; every other state is cleared all the same.
    // Needs the delay memory.
    void Reset(bool keepLines = false);
    // [audio-thread, at the start of Process] Serves the requests: at once while nothing sounds
    // or when no reset is asked for, else by starting the program crossfade (see ProgramFade).
    void ServeRequests();
    // [audio-thread, inside ServeRequests] Starts the crossfade's fade-out, from where a fade-in
    // under way has its gains; keepsLines: for a new layout (see ProgramFade), not a reset.
    void StartFadeOut(bool keepsLines);
    // [audio-thread, inside Process] `samples` samples of the crossfade's present phase were
    // processed. True when the fade-out has ended: the caller then runs FinishFadeOut, under the
    // floating-point setting of the caller of Process (the design code's rounding).
    bool AdvanceFade(std::uint32_t samples);
    // [audio-thread, inside Process] Serves the requests and starts the fade-in.
    void FinishFadeOut();
    // [audio-thread, inside Process] Empties the network without touching its settings: the
    // lines of the ring in use, the filter, allpass and emphasis states and the envelope.
    // Positions, smoothed gains, glides and the crossfade go on as they were.
    void ClearNetwork();

    // [any-thread, no lock] Published values for the information and filter pages; a stale or
    // torn value only affects one display frame.
    LoadMeterReading ReadLoadMeter() const;
    EngineFlags ReadFlags() const;

    // --- delay lines (ring buffer geometry) ----------------------------------------------
    LineQuad intLength{};                    // uint32: integer part of each line's delay, samples
    LineQuad ringMask{};                     // uint32: ringSize - 1 in every lane
    LineQuad lengthSamples{};                // delay of each line in samples, with fraction

    // --- matrices (row-major, last index fastest) ----------------------------------------
    alignas(16) float feedbackMatrix[4][4]{};              // [source line m][destination line k]
    alignas(16) float tapMix[kReadPoints][4][kLanes]{};    // [read point i][output slot j][line k]
    alignas(16) float crossMatrix[4][4]{};                 // [m][k], applied at the tap write-back

    // --- vectors and gains ---------------------------------------------------------------
    LineQuad inputVectorL{}, inputVectorR{};
    LineQuad tapOutputGain[3]{};             // taps 1..3 into the output sum
    LineQuad outputVectorL{}, outputVectorR{}; // static output vectors
    LineQuad outputTargetL{}, outputTargetR{}; // after modulation and dynamics, per control block
    LineQuad dryGain{};                      // lane 0 used; the target of dryGainNow

    // --- segment gains and filter design -------------------------------------------------
    LineQuad segmentGain[kReadPoints]{};        // static, per read point
    LineQuad segmentGainTarget[kReadPoints]{};  // after modulation and dynamics
    LineQuad endLowpassTarget{};                // end lowpass coefficient after the modulation correction
    LineQuad lowpassParam[kReadPoints]{};       // lowpass design value e
    LineQuad nearWeight{};                      // crossfade weight for delays below one sample
    LineQuad drive{}, saturatorScale{};
    LineQuad delayDepthLfo1{}, delayDepthLfo2{}, delayDepthEnv{};
    LineQuad tapOffset[3]{};                    // uint32: taps 1..3, distance behind the write position
    LineQuad inverterTarget{};                  // inverter allpass coefficient target

    // --- read and write positions --------------------------------------------------------
    LineQuad writePos{}, readPos{};            // uint32 ring indices
    LineQuad readFrac{}, readStep{};           // interpolated read: fraction in [0, 1), glide per sample

    // --- smoothed values and filter states used by the loop ------------------------------
    LineQuad segmentGainNow[kReadPoints]{};
    LineQuad outputNowL{}, outputNowR{};
    // The dry gain as the loop applies it, smoothed toward dryGain like the output vectors (all
    // lanes alike, lane 0 used), so that automating dry or bypass does not click; a reset sets
    // it to dryGain at once.
    LineQuad dryGainNow{};
    OnePoleQuad lowpass[kReadPoints]{};
    OnePoleQuad highpass[kReadPoints]{};
    MidQuad mid[kReadPoints]{};
    LineQuad fracAllpassCoef{}, fracAllpassState{};
    LineQuad inverterCoefNow{}, inverterState{};
    LineQuad emphasisStateA{}, emphasisStateB{};

    // --- parameter glide (parameter_glide.h) ----------------------------------------------
    // While glideSamplesLeft > 0 the loop smooths the segment chains' filter coefficients and the
    // saturator's settings toward these targets; the update that started the glide keeps the
    // values in use. The end segment's lowpass glides toward endLowpassTarget instead.
    LineQuad lowpassTarget[kReadPoints]{};     // taps only: the end segment's is endLowpassTarget
    LineQuad highpassTarget[kReadPoints]{};
    MidCoefficientQuad midTarget[kReadPoints]{};
    LineQuad driveTarget{}, driveTargetInverse{}, saturatorScaleTarget{};
    LineQuad saturatorGainNow{}, saturatorGainTarget{};  // drive times scale: the curve's slope at 0
    std::uint32_t glideSamplesLeft{};        // 0: nothing glides
    std::uint8_t glideEnds{};                // GlideEnd bits: switches that go off when the glide ends
    std::uint8_t modulationHeld{};           // modulation switched off during playback: the reads stay interpolated until a reset
    std::uint8_t layoutPending{};            // new lengths or layout wait for a crossfade (set by the parameter update)
    std::uint8_t layoutNow{};                // inside FinishFadeOut: the parameter update lays the ring out
    std::uint8_t quietHoldAsked{};           // the loop closes: hold the quiet point first (FinishFadeOut)
    std::uint8_t quietHeld{};                //   held: the update at its end closes the loop
    std::uint8_t readsJump{};                // the next control block puts the modulated reads at their delays (new depths)
    std::uint8_t readsLengthen{};            // modulated reads fall back to longer lines, at least at half speed

    // --- control rate --------------------------------------------------------------------
    std::uint32_t controlBlockLength{};      // samples per control block; 0 = nothing is processed
    float lfoDecayDepth[2]{};
    float lfoOutputDepth[2]{};
    float lfoInverterDepth[2]{};             // octaves at full swing
    float lfoPhaseStep[2]{};                 // radians per sample; <= 0: runs on LFO1's phase
    float lfoSpread[2]{};
    float lfoShift[2]{};                     // radians
    float attackCoef{}, releaseCoef{};
    float decayKnee{}, outputKnee{};
    float decayExponent{}, outputExponent{};
    float support{};
    float envInverterDepth{};
    std::uint32_t emphasisType{};            // 0, 0x100 or 0x200
    float sampleHold[2][2]{};                // two random values per LFO
    float noiseState[2]{};
    float inverterFreq{};                    // inverter frequency / sample rate, 0 = off
    float inverterFreqNow{};                 // the frequency in use, gliding to inverterFreq (off: 0.5)
    std::uint32_t samplesToNextBlock{};
    std::uint32_t blockSamples{};            // length of the control block in progress
    std::uint32_t floodSamples{};            // samples of this block at the output clamp from the network alone (Process)
    float floodGuardLargestOutput{};         // output vector magnitude above which the flood guard stands aside (ComputeVectors)
    float lfoPhase[2]{};                     // radians
    std::int32_t lfoShape[2]{};
    float envelope{};                        // mean square of the input
    std::uint8_t smoothingFromTargets{};     // set by Reset: the next block update sets the smoothed values to their targets
    float smoothingPerSample = 0.0031f;      // x += (target - x) * this, every sample: a 6.7 ms time constant at any rate

    // --- grain splices (grain_splice.h) -----------------------------------------------------
    std::uint8_t spliceRamp{};               // 0: none; 1 / 2: LFO1's / LFO2's ramp jumps are spliced
    std::uint8_t spliceArmed{};              // rampPrevious holds the last block's values
    std::uint32_t spliceSpan{};              // offsets searched: 0 .. spliceSpan samples
    std::uint32_t splicePoints{};            // correlation points per window
    std::uint32_t spliceStride{1};           // slots between two correlation points
    std::uint32_t spliceCoarseStep{1};       // offsets between two tried first
    std::uint32_t spliceReserve{};           // extra slots every line reserves in the ring
    LineQuad spliceOffset{};                 // samples added to each line's delay since its last jump
    LineQuad rampPrevious{};                 // the spliced ramp's value per line at the last block
    LineQuad readAverage{};                  // 0 or 0.5: weight of the end read half a slot further back

    // --- memory ----------------------------------------------------------------------------
    float* delayMemory{};                    // kDelayMemoryFloats, owned (Open/Close)
    std::uint32_t ringSize{};                // power of two in use
    std::uint8_t delayMemoryClear{};         // all zeros since Open or Resume cleared it; no Process since

    // --- load meter --------------------------------------------------------------------------
    std::int64_t counterFrequency{};         // clock ticks per second
    std::int64_t busyTicks{};
    std::int64_t windowStart{};
    float samplesAcc{}, blocksAcc{}, callsAcc{};
    float windowSamples{}, windowBlocks{}, windowTicks{}, windowBusyTicks{}, windowCalls{};  // published

    EngineFlags flags{};                   // published
    UpdateRequests& requests;              // programs.requests: written by other threads, see update_requests.h
    ProgramFade fade{};                    // a reset served during playback (Program crossfade)

    // --- sample loop ----------------------------------------------------------------------
    // Longest batch of samples the loop's stages run across (1 .. kLongestBatch). Any value
    // gives the same output; 1 runs sample by sample, the reference the tests compare with.
    std::uint32_t longestBatch = kLongestBatch;
    // What HazardFreeBatchLength found for the points that keep their distances (write
    // positions, taps, unmodulated ends), and the geometry it found it for (see there).
    std::uint32_t batchGeometry[kBatchGeometryWords]{};
    std::uint32_t batchLimitFixed = 0;        // 0: nothing found yet
    std::uint32_t batchWriteDepth[kLanes * 4]{};  // write points behind line 0's write position, ascending
    std::uint32_t batchWriteCount = 0;

    // --- binding (not engine state proper) -------------------------------------------------
    ProgramState& programs;                // the records, programLock, currentProgram, requests
    ProgramState ownPrograms;              // a design engine's `programs`; unused by an instance's engine
    EngineBinding binding;
};

static_assert(sizeof(FdnEngine) < 48 * 1024, "FdnEngine lives inside the plug-in's 64 KiB instance block");

}  // namespace nevik
