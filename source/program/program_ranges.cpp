// program_ranges.cpp: the table of value ranges, the "Init" program's values, and the mending.
//
// [SECTION] Ranges
// [SECTION] The "Init" program
// [SECTION] Mending

#include "program/program_ranges.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>

namespace nevik {
namespace {

//-------------------------------------------------------------------------------------------------
// [SECTION] Ranges
//-------------------------------------------------------------------------------------------------
// Where a range comes from: "box" is the editor's value box or fader of the field, "host" the host
// parameter (editor/host_params.h), "angle" the editor's angle controls (-180..180 degrees, shown
// as they are stored, spread shown as 0.9 times the stored value). Fields without a control of
// their own are bounded where every program of ours lies and no sound runs away:
//   - vectors (matrix planes, input and output gains): each component within -1..1, the reach of
//     the editor's unit pad and of a vector at most 1 long;
//   - `inputGain`: 0..1; no control shows it, every migration writes 1, and a louder input than
//     the input itself has no use in a network whose level the output gain sets.

// The widest spread: the angle control's 180 degrees stored back as the editor stores it.
constexpr float kSpreadLimit = 180.0f * 1.1111112f;  // 200.000015

constexpr RangeKind kClamp = RangeKind::kClamp;
constexpr RangeKind kOrZero = RangeKind::kClampOrZero;
constexpr RangeKind kSigned = RangeKind::kSignedMagnitude;
constexpr RangeKind kSignedOrZero = RangeKind::kSignedOrZero;
constexpr RangeKind kTimeBase = RangeKind::kTimeBase;
constexpr RangeKind kInteger = RangeKind::kInteger;

#define NEVIK_RANGE(field, count, kind, minimum, maximum) \
    ProgramRange { #field, std::uint8_t(NEVIK_PROGRAM_WORD(field)), count, kind, minimum, maximum }

//                   field                count  kind              min         max         from
constexpr ProgramRange kRanges[] = {
    NEVIK_RANGE(dryLevel,              1, kClamp,          0.0f,       100.0f),    // box, host: %
    NEVIK_RANGE(wetLevel,              1, kClamp,          0.0f,       100.0f),    // box, host: %
    NEVIK_RANGE(timeBase,              1, kTimeBase,       0.000001f,  1.0f),      // host: 1 us..1 s; notes 0..12
    NEVIK_RANGE(delayLength,           4, kClamp,          0.0f,       16.0f),     // box: times timeBase
    NEVIK_RANGE(tap1Position,          4, kClamp,          0.005f,     0.995f),    // box: 0.5..99.5 % of the line
    NEVIK_RANGE(tap2Position,          4, kClamp,          0.005f,     0.995f),
    NEVIK_RANGE(tap3Position,          4, kClamp,          0.005f,     0.995f),
    NEVIK_RANGE(halfLife,              1, kOrZero,         0.1f,       1000.0f),   // box, host: 0 = no feedback
    NEVIK_RANGE(matrixU,               4, kClamp,          -1.0f,      1.0f),      // vector
    NEVIK_RANGE(matrixV,               4, kClamp,          -1.0f,      1.0f),      // vector
    NEVIK_RANGE(alpha,                 1, kClamp,          -180.0f,    180.0f),    // angle
    NEVIK_RANGE(beta,                  1, kClamp,          -180.0f,    180.0f),    // angle
    NEVIK_RANGE(lowcut,                1, kClamp,          2.0f,       2000.0f),   // box, host: Hz, 2 = off
    NEVIK_RANGE(highcut,               1, kClamp,          50.0f,      50001.0f),  // box, host: Hz, 50000 up = off
    NEVIK_RANGE(inverterFreq,          1, kClamp,          0.25f,      50001.0f),  // box, host: Hz, 50000 up = off
    NEVIK_RANGE(drive,                 1, kClamp,          0.0f,       50.0f),     // box, host: times
    NEVIK_RANGE(overunity,             1, kClamp,          0.0f,       15.0f),     // box: times
    NEVIK_RANGE(lineHalfLife,          4, kClamp,          0.25f,      4.0f),      // box: times halfLife
    NEVIK_RANGE(midCenter,             1, kClamp,          24.0f,      16000.0f),  // box, host: Hz
    NEVIK_RANGE(midQ,                  1, kClamp,          0.2f,       3.0f),      // box
    NEVIK_RANGE(midStretch,            1, kClamp,          0.1f,       16.0f),     // box, host: times
    NEVIK_RANGE(phi,                   1, kClamp,          -180.0f,    180.0f),    // angle
    NEVIK_RANGE(theta,                 1, kClamp,          -180.0f,    180.0f),    // angle
    NEVIK_RANGE(lfo[0].period,         1, kClamp,          0.001f,     20.0f),     // box, host: seconds
    NEVIK_RANGE(lfo[0].delayDepth,     1, kOrZero,         0.01f,      100.0f),    // box, host: %
    NEVIK_RANGE(lfo[0].spread,         1, kClamp,  -kSpreadLimit, kSpreadLimit),   // angle / 0.9
    NEVIK_RANGE(lfo[0].shape,          1, kInteger,        0.0f,       6.0f),      // Sine .. Noise
    NEVIK_RANGE(lfo[0].decayDepth,     1, kOrZero,         0.01f,      100.0f),    // box: %
    NEVIK_RANGE(lfo[0].outputDepth,    1, kOrZero,         0.01f,      100.0f),    // box: %
    NEVIK_RANGE(lfo[0].shift,          1, kClamp,          -180.0f,    180.0f),    // angle
    NEVIK_RANGE(lfo[0].inverterDepth,  1, kOrZero,         0.1f,       1000.0f),   // box: times
    NEVIK_RANGE(lfo[1].period,         1, kSigned,         0.001f,     20.0f),     // box, host: negative = LFO1's
    NEVIK_RANGE(lfo[1].delayDepth,     1, kOrZero,         0.01f,      100.0f),
    NEVIK_RANGE(lfo[1].spread,         1, kClamp,  -kSpreadLimit, kSpreadLimit),
    NEVIK_RANGE(lfo[1].shape,          1, kInteger,        0.0f,       6.0f),
    NEVIK_RANGE(lfo[1].decayDepth,     1, kOrZero,         0.01f,      100.0f),
    NEVIK_RANGE(lfo[1].outputDepth,    1, kOrZero,         0.01f,      100.0f),
    NEVIK_RANGE(lfo[1].shift,          1, kClamp,          -180.0f,    180.0f),
    NEVIK_RANGE(lfo[1].inverterDepth,  1, kOrZero,         0.1f,       1000.0f),
    NEVIK_RANGE(attack,                1, kClamp,          0.0002f,    5.0f),      // box: seconds
    NEVIK_RANGE(release,               1, kClamp,          0.0002f,    5.0f),      // box: seconds
    NEVIK_RANGE(envDelayDepth,         1, kSignedOrZero,   0.01f,      10000.0f),  // box, host: %, sign "neg"
    NEVIK_RANGE(decayRatio,            1, kClamp,          1.0f / 15.0f, 30.0f),   // box, host: 15:1 .. 1:30
    NEVIK_RANGE(decayThreshold,        1, kClamp,          -60.0f,     0.0f),      // box: dB(FS)
    NEVIK_RANGE(outputRatio,           1, kClamp,          1.0f / 15.0f, 30.0f),   // box: 15:1 .. 1:30
    NEVIK_RANGE(outputThreshold,       1, kClamp,          -60.0f,     0.0f),      // box: dB(FS)
    NEVIK_RANGE(support,               1, kOrZero,         0.001f,     1.0f),      // box: 0.1..100 %
    NEVIK_RANGE(envInverterDepth,      1, kSignedOrZero,   0.1f,       1000.0f),   // box: times, sign "neg"
    NEVIK_RANGE(inputVector,           8, kClamp,          -1.0f,      1.0f),      // vector
    NEVIK_RANGE(outputVector,          8, kClamp,          -1.0f,      1.0f),      // vector
    NEVIK_RANGE(inputGain,             1, kClamp,          0.0f,       1.0f),      // no control
    NEVIK_RANGE(outputGain,            1, kClamp,          0.001f,     1000.0f),   // box, host: -60..60 dB
    NEVIK_RANGE(tapOutputGain,         3, kClamp,          0.0f,       1.0f),      // box: 0..100 %
};

#undef NEVIK_RANGE

constexpr int kFirstValueWord = NEVIK_PROGRAM_WORD(dryLevel);        // 11
constexpr int kLastValueWord = NEVIK_PROGRAM_WORD(tapOutputGain) + 2;  // 100
constexpr float kTempoNoteLast = 12.0f;  // tempo mode: note index 0 (1/1) .. 12 (1/64)

constexpr bool RowsCoverEveryValueWordOnce() {
    int next = kFirstValueWord;
    for (const ProgramRange& row : kRanges) {
        if (row.word != next || row.count == 0) return false;
        next += row.count;
    }
    return next == kLastValueWord + 1;
}
static_assert(RowsCoverEveryValueWordOnce(), "one row per field, in record order, words 11 to 100");

//-------------------------------------------------------------------------------------------------
// [SECTION] The "Init" program
//-------------------------------------------------------------------------------------------------
// Words 11 to 100 of "Init.fxp" after its migration (a 0x4000 chunk): the identity program, dry
// only. The LFO shapes are the integer 0, whose bits are those of 0.0f.

constexpr float kInitValues[] = {
    100.0f, 0.0f,                                                // dryLevel, wetLevel
    0.00100000005f,                                              // timeBase (1 ms)
    1.0f, 1.0f, 1.0f, 1.0f,                                      // delayLength
    0.714116991f, 0.711404979f, 0.708537996f, 0.692564011f,      // tap1Position
    0.798430979f, 0.796913028f, 0.795306027f, 0.78628999f,       // tap2Position
    0.894400001f, 0.892700016f, 0.890900016f, 0.880800009f,      // tap3Position
    0.0f,                                                        // halfLife
    0.707106769f, 0.0f, 0.0f, -0.707106769f,                     // matrixU
    0.0f, 0.707106769f, -0.707106769f, 0.0f,                     // matrixV
    0.0f, 0.0f,                                                  // alpha, beta
    500.0f, 50001.0f, 50001.0f,                                  // lowcut, highcut, inverterFreq
    0.0f, 0.0f,                                                  // drive, overunity
    1.0f, 1.0f, 1.0f, 1.0f,                                      // lineHalfLife
    100.0f, 1.0f, 1.0f,                                          // midCenter, midQ, midStretch
    0.0f, -0.0f,                                                 // phi, theta
    1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,              // lfo[0]: period, all else 0
    1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,              // lfo[1]: period, all else 0
    0.00200000009f, 0.0500000007f,                               // attack, release
    0.0f,                                                        // envDelayDepth
    1.0f, 0.0f, 1.0f, 0.0f,                                      // decayRatio, -Threshold, outputRatio, -Threshold
    0.0f, 0.0f,                                                  // support, envInverterDepth
    1.0f, 0.0f, 0.0f, 1.0f, -1.0f, 0.0f, 0.0f, -1.0f,            // inputVector
    1.0f, 0.0f, 0.0f, 1.0f, -1.0f, 0.0f, 0.0f, -1.0f,            // outputVector
    1.0f, 1.0f,                                                  // inputGain, outputGain
    0.0f, 0.0f, 0.0f,                                            // tapOutputGain
};
static_assert(std::size(kInitValues) == kLastValueWord - kFirstValueWord + 1);

//-------------------------------------------------------------------------------------------------
// [SECTION] Mending
//-------------------------------------------------------------------------------------------------

std::uint32_t GetWord(const ProgramRecord& record, int word) {
    std::uint32_t bits;
    std::memcpy(&bits, reinterpret_cast<const unsigned char*>(&record) + std::size_t(word) * 4, 4);
    return bits;
}

void SetWord(ProgramRecord& record, int word, std::uint32_t bits) {
    std::memcpy(reinterpret_cast<unsigned char*>(&record) + std::size_t(word) * 4, &bits, 4);
}

// |value| within minimum..maximum, or 0 where `zero` allows it; a magnitude below the minimum
// goes to the nearer of 0 and the minimum.
float BoundMagnitude(float magnitude, float minimum, float maximum, bool zero) {
    if (magnitude > maximum) return maximum;
    if (magnitude >= minimum || (zero && magnitude == 0.0f)) return magnitude;
    return zero && magnitude < 0.5f * minimum ? 0.0f : minimum;
}

// A finite value brought into the row's range.
float Bound(const ProgramRange& row, float value, std::uint32_t timeBaseMode) {
    switch (row.kind) {
        case RangeKind::kClamp:
            return std::fmin(std::fmax(value, row.minimum), row.maximum);
        case RangeKind::kClampOrZero:
            return value <= 0.0f ? 0.0f : BoundMagnitude(value, row.minimum, row.maximum, true);
        case RangeKind::kSignedMagnitude:
        case RangeKind::kSignedOrZero: {
            const float magnitude =
                BoundMagnitude(std::fabs(value), row.minimum, row.maximum, row.kind == RangeKind::kSignedOrZero);
            return value < 0.0f ? -magnitude : magnitude;
        }
        case RangeKind::kTimeBase:
            if (timeBaseMode == kTimeBaseTempo) return std::fmin(std::fmax(value, 0.0f), kTempoNoteLast);
            return std::fmin(std::fmax(value, row.minimum), row.maximum);
        case RangeKind::kInteger:
            break;  // not a float: see MakeProgramPlayable
    }
    return value;
}

}  // namespace

const ProgramRange* ProgramRanges(int* count) {
    if (count) *count = int(std::size(kRanges));
    return kRanges;
}

std::uint32_t InitProgramWord(int word) {
    if (word < kFirstValueWord || word > kLastValueWord) return 0;
    return std::bit_cast<std::uint32_t>(kInitValues[word - kFirstValueWord]);
}

bool MakeProgramPlayable(ProgramRecord& record) {
    const std::uint32_t mode = TimeBaseModeOf(record);
    bool changed = false;
    for (const ProgramRange& row : kRanges) {
        for (int word = row.word; word < row.word + row.count; ++word) {
            const std::uint32_t bits = GetWord(record, word);
            std::uint32_t mended = bits;
            if (row.kind == RangeKind::kInteger) {
                const auto low = std::int32_t(row.minimum), high = std::int32_t(row.maximum);
                mended = std::bit_cast<std::uint32_t>(std::clamp(std::bit_cast<std::int32_t>(bits), low, high));
            } else {
                const float value = std::bit_cast<float>(bits);
                const float bounded = std::isfinite(value) ? Bound(row, value, mode)
                                                           : Bound(row, std::bit_cast<float>(InitProgramWord(word)), mode);
                // A value in range keeps its bits: -0 stays -0, as "Init" stores it.
                if (!std::isfinite(value) || bounded != value) mended = std::bit_cast<std::uint32_t>(bounded);
            }
            if (mended != bits) {
                SetWord(record, word, mended);
                changed = true;
            }
        }
    }
    return changed;
}

}  // namespace nevik
