// program_ranges.cpp: the "Init" program's values, and the mending by the control table's field
// rows (program_controls.h).
//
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

constexpr int kFirstValueWord = NEVIK_PROGRAM_WORD(dryLevel);        // 11
constexpr int kLastValueWord = NEVIK_PROGRAM_WORD(tapOutputGain) + 2;  // 100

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

// A row's stored range.
struct StoredRange {
    float minimum, maximum;
};

// A finite value brought into the row's range.
float Bound(const ProgramControl& row, const StoredRange& range, float value, std::uint32_t timeBaseMode) {
    switch (row.bound) {
        case RangeKind::kClamp:
            return std::fmin(std::fmax(value, range.minimum), range.maximum);
        case RangeKind::kClampOrZero:
            return value <= 0.0f ? 0.0f : BoundMagnitude(value, range.minimum, range.maximum, true);
        case RangeKind::kSignedMagnitude:
        case RangeKind::kSignedOrZero: {
            const float magnitude = BoundMagnitude(std::fabs(value), range.minimum, range.maximum,
                                                   row.bound == RangeKind::kSignedOrZero);
            return value < 0.0f ? -magnitude : magnitude;
        }
        case RangeKind::kTimeBase:
            if (timeBaseMode == kTimeBaseTempo) {
                const ProgramControl& notes = Control(kControlTimeBaseNote);
                return std::fmin(std::fmax(value, notes.minimum), notes.maximum);
            }
            return std::fmin(std::fmax(value, range.minimum), range.maximum);
        case RangeKind::kInteger:
        case RangeKind::kNone:
            break;  // not a float: see MakeProgramPlayable
    }
    return value;
}

}  // namespace

std::uint32_t InitProgramWord(int word) {
    if (word < kFirstValueWord || word > kLastValueWord) return 0;
    return std::bit_cast<std::uint32_t>(kInitValues[word - kFirstValueWord]);
}

bool MakeProgramPlayable(ProgramRecord& record) {
    const std::uint32_t mode = TimeBaseModeOf(record);
    bool changed = false;
    for (const ProgramControl& row : kControls) {
        if (row.count == 0) continue;  // another form of a field, or no field
        const StoredRange range{StoredMinimum(row), StoredMaximum(row)};
        for (int word = row.word; word < row.word + row.count; ++word) {
            const std::uint32_t bits = GetWord(record, word);
            std::uint32_t mended = bits;
            if (row.bound == RangeKind::kInteger) {
                const auto low = std::int32_t(range.minimum), high = std::int32_t(range.maximum);
                mended = std::bit_cast<std::uint32_t>(std::clamp(std::bit_cast<std::int32_t>(bits), low, high));
            } else {
                const float value = std::bit_cast<float>(bits);
                const float bounded = std::isfinite(value)
                                          ? Bound(row, range, value, mode)
                                          : Bound(row, range, std::bit_cast<float>(InitProgramWord(word)), mode);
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
