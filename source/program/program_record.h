// program_record.h: ProgramRecord, the complete state of one program.
//
// 221 little-endian 32-bit words (884 bytes), no pointers. Copied by value between the bank,
// the current program, the editor's working copy, the undo history and the engine; the chunk
// and the program file store it (word 3, `spare`, excepted). Words 11 to 100 are floats except
// the two LFO `shape` words, which are 32-bit integers.
//
// The record is plain memory in host byte order; every reader and writer of outside data goes
// field by field through explicit little-endian helpers (see program_chunk.h), never by laying
// this struct over bytes.

#pragma once

#include <cstddef>
#include <cstdint>

namespace nevik {

constexpr std::uint32_t kProgramMagic = 0x3C9B5001;     // the plug-in's identifier
constexpr std::uint32_t kProgramMagicAlt = 0x3C9B507C;  // also accepted; written back as loaded
constexpr std::uint32_t kProgramVersion = 0xD000;       // current chunk version

// `flags` bits
enum ProgramFlags : std::uint32_t {
    kFlagLegacyLowBits = 0x0F,          // always 0 in the current version
    kFlagFiltersBeforeOutput = 0x10,    // "Filters before output"
    kFlagCrossMixing = 0x20,            // "Cross mixing"
    kFlagTimeBaseModeMask = 0xC0,       // 0 seconds, 1 frequency (1/f seconds), 2 tempo (note index 0..12)
    kFlagEmphasisMask = 0x300,          // 0 "L", 0x100 "N", 0x200 "H"
    kFlagSwapRowsColumns = 0x800,       // "Swap every 2nd" / "row and column"
    kFlagInnerFeedback = 0x1000,        // "Inner feedback"
    kFlagDiagramOnly = 0x2000,          // carried along, drawn by the structure diagram only
    kFlagTapOutputs = 0x4000,           // "Tap outputs"
    kFlagMultitap = 0x8000,             // "Multitap"
};

constexpr int kTimeBaseModeShift = 6;
enum TimeBaseMode : std::uint32_t { kTimeBaseSeconds = 0, kTimeBaseFrequency = 1, kTimeBaseTempo = 2 };

enum LfoShape : std::int32_t {
    kShapeSine = 0,
    kShapeTriangle = 1,
    kShapeRampUp = 2,
    kShapeRampDown = 3,
    kShapeSquare = 4,
    kShapeSampleHold = 5,
    kShapeNoise = 6,
};

// One LFO's settings: 8 words.
struct LfoSettings {                 // word  meaning
    float period;                    //  0    seconds ("Period"); LFO2: negative = use LFO1's period
    float delayDepth;                //  1    %, modulation of "Delay length"
    float spread;                    //  2    the editor shows 0.9 times the value ("Spread")
    std::int32_t shape;              //  3    LfoShape, stored as an integer
    float decayDepth;                //  4    %, modulation of "Decay time"
    float outputDepth;               //  5    %, modulation of "Output level"
    float shift;                     //  6    degrees ("Shift")
    float inverterDepth;             //  7    times, modulation of "Inverter freq"
};
static_assert(sizeof(LfoSettings) == 32);

constexpr int kNumLines = 4;
constexpr int kNumTaps = 3;
constexpr int kProgramNameSize = 28;
constexpr int kProgramDescriptionSize = 480;
constexpr int kProgramWords = 221;

// The range, unit and display of every value field: its row of the control table
// (program_controls.h).
//                                            word     meaning
struct ProgramRecord {
    std::uint32_t magic;                      //   0     kProgramMagic or kProgramMagicAlt
    std::uint32_t version;                    //   1     kProgramVersion after every load of a known version
    std::uint32_t flags;                      //   2     ProgramFlags
    std::uint32_t spare;                      //   3     kept in memory only, never stored or read
    char name[kProgramNameSize];              //   4-10  NUL-terminated; editor allows 27, the host is given 24
    float dryLevel;                           //  11     % ("dry")
    float wetLevel;                           //  12     % ("wet")
    float timeBase;                           //  13     unit of all delay lengths ("time base"), see timeBaseMode
    float delayLength[kNumLines];             //  14-17  times timeBase ("Outer")
    float tap1Position[kNumLines];            //  18-21  fraction of the line ("Inner")
    float tap2Position[kNumLines];            //  22-25
    float tap3Position[kNumLines];            //  26-29
    float halfLife;                           //  30     times timeBase; 0 = no feedback
    float matrixU[4];                         //  31-34  first vector of the rotation plane
    float matrixV[4];                         //  35-38  second vector of that plane
    float alpha;                              //  39     degrees
    float beta;                               //  40     degrees
    float lowcut;                             //  41     Hz, with an "off" end
    float highcut;                            //  42     Hz, with an "off" end
    float inverterFreq;                       //  43     Hz, with an "off" end
    float drive;                              //  44     times
    float overunity;                          //  45     times
    float lineHalfLife[kNumLines];            //  46-49  per-line half-life factor
    float midCenter;                          //  50     Hz
    float midQ;                               //  51     "Mid Q"
    float midStretch;                         //  52     times
    float phi;                                //  53     degrees
    float theta;                              //  54     degrees
    LfoSettings lfo[2];                       //  55-70  "LFO1", "LFO2"
    float attack;                             //  71     seconds
    float release;                            //  72     seconds
    float envDelayDepth;                      //  73     %, signed: envelope to "Delay length"
    float decayRatio;                         //  74     1 = off; above 1 ducks, below 1 gates ("Slope")
    float decayThreshold;                     //  75     dB(FS)
    float outputRatio;                        //  76     as decayRatio ("Ratio")
    float outputThreshold;                    //  77     dB(FS)
    float support;                            //  78     floor of the decay-time factor
    float envInverterDepth;                   //  79     signed factor: envelope to "Inverter freq"
    float inputVector[kNumLines][2];          //  80-87  per line (left, right) input gains
    float outputVector[kNumLines][2];         //  88-95  per line (left, right) output gains
    float inputGain;                          //  96     linear, normally 1; multiplies all input vectors
    float outputGain;                         //  97     linear ("Out Gain", shown in dB)
    float tapOutputGain[kNumTaps];            //  98-100 taps 1..3 into the output sum (tapOutputs)
    char description[kProgramDescriptionSize];  // 101-220 NUL-terminated free text
};

// Word index of a field, for tables and tests that speak in words.
#define NEVIK_PROGRAM_WORD(field) (offsetof(::nevik::ProgramRecord, field) / 4)

static_assert(sizeof(ProgramRecord) == kProgramWords * 4, "ProgramRecord must be 884 bytes");
static_assert(NEVIK_PROGRAM_WORD(name) == 4 && NEVIK_PROGRAM_WORD(dryLevel) == 11);
static_assert(NEVIK_PROGRAM_WORD(delayLength) == 14 && NEVIK_PROGRAM_WORD(halfLife) == 30);
static_assert(NEVIK_PROGRAM_WORD(alpha) == 39 && NEVIK_PROGRAM_WORD(lineHalfLife) == 46);
static_assert(NEVIK_PROGRAM_WORD(theta) == 54 && NEVIK_PROGRAM_WORD(lfo) == 55);
static_assert(NEVIK_PROGRAM_WORD(lfo[1]) == 63 && NEVIK_PROGRAM_WORD(attack) == 71);
static_assert(NEVIK_PROGRAM_WORD(support) == 78 && NEVIK_PROGRAM_WORD(envInverterDepth) == 79);
static_assert(NEVIK_PROGRAM_WORD(inputVector) == 80 && NEVIK_PROGRAM_WORD(outputVector) == 88);
static_assert(NEVIK_PROGRAM_WORD(inputGain) == 96 && NEVIK_PROGRAM_WORD(tapOutputGain) == 98);
static_assert(NEVIK_PROGRAM_WORD(description) == 101);

inline std::uint32_t TimeBaseModeOf(const ProgramRecord& record) {
    return (record.flags & kFlagTimeBaseModeMask) >> kTimeBaseModeShift;
}

}  // namespace nevik
