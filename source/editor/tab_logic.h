// tab_logic.h: the arithmetic of the algorithm, matrix and input/output tabs, kept apart from
// their drawing so that it can be checked on its own.
//
// Index of this file
//   [SECTION] Numbers and angles        FormatNumber, the 15-degree steps of AngleControl
//   [SECTION] Matrix vectors            the u and v buttons and their normalisation
//   [SECTION] Delay lines               tap ordering, the square-root fader's drift guard
//   [SECTION] Input and output vectors  a gain pair as a stereo direction and a length
//   [SECTION] Config layout             which switches the Config sub-page shows, and where
//   [SECTION] Structure diagram         the blocks, connectors and arrows of the signal flow
//
// Positions are in pixels of whatever frame the caller passes (the pages pass group
// coordinates); u is the layout unit in pixels, y grows upward.
//
// Thread safety: [any-thread] (pure functions of their arguments).

#pragma once

#include <cstddef>
#include <cstdint>

#include "neviklib/ui-types.h"
#include "program/program_record.h"

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] Numbers and angles
//-----------------------------------------------------------------------------

// `value` as text into `out` (outSize bytes, always terminated): a negative value as `minusText`
// and its magnitude; the integer digits, then at most maxDecimals decimals, the last kept digit
// rounded half up on the value's exact decimal expansion (a carry runs through the digits);
// trailing zeros of the decimals and a trailing point dropped. A value that rounds to zero is
// written without the minus ("0", never "-0"). NaN and infinities give "nan", "inf".
void FormatNumber(char* out, std::size_t outSize, float value, int maxDecimals, const char* minusText);

// The 24 grid angles -180, -165, ..., 165 of AngleControl's arrow buttons. A value within 0.05
// degrees of a grid angle counts as that angle, so repeated clicks walk the grid.
//   down: the largest grid angle at most value - 0.05; below -179.95 wraps to 165
//   up:   the smallest grid angle at least value + 0.05, 180 written as -180; above 179.95
//         wraps to -165
float AngleStepDown(float degrees);
float AngleStepUp(float degrees);

//-----------------------------------------------------------------------------
// [SECTION] Matrix vectors
//-----------------------------------------------------------------------------

int NonzeroCount(const float (&vector)[4]);

// A click on component j of vector `x`; `y` is the other vector; the counts are those of before
// any button of the frame. When y[j] is 0: x[j] > 0 becomes -1, 0 becomes 1, < 0 becomes 0 when
// x has two nonzero components or more, else 1. When y[j] is not 0: x takes the component (x[j]
// = 1, y[j] = 0) while y keeps another one, else nothing changes. So the two vectors never share
// a nonzero component and neither loses its last one.
void ClickVectorButton(float (&x)[4], float (&y)[4], int j, int nonzeroX, int nonzeroY);

// Every nonzero component becomes its sign times 1/sqrt(n), n the number of nonzero ones.
void NormaliseSignVector(float (&vector)[4]);

//-----------------------------------------------------------------------------
// [SECTION] Delay lines
//-----------------------------------------------------------------------------

// Puts a line's three tap positions back in order after tap `changed` (1, 2 or 3) was edited:
// the edited tap pushes the others along, so tap1 <= tap2 <= tap3 always holds afterwards.
void OrderTaps(float& tap1, float& tap2, float& tap3, int changed);

// The delay fader shows sqrt(length); the square L of its result replaces the stored length
// only when |L - stored| > L x 0.0001, so that redrawing never drifts a stored length.
bool FaderMovesLength(float faderLength, float storedLength);

//-----------------------------------------------------------------------------
// [SECTION] Input and output vectors
//-----------------------------------------------------------------------------
// A gain pair (l, r) is shown as the point x = (r - l)/sqrt2, y = (l + r)/sqrt2 (turned by 45
// degrees), its angle atan2(x, y) in degrees (0 both equal, +45 right only, -45 left only, +-90
// opposite signs, 180 both negative) and its length sqrt(l^2 + r^2).

struct VectorPolar {
    float angleDegrees;
    float length;
};

UiPoint DisplayPointOf(const float (&pair)[2]);
VectorPolar PolarOf(UiPoint point);
// Back from angle a and length m: x = m sin a, y = m cos a, l = (y - x)/sqrt2, r = (x + y)/sqrt2.
void PairOf(VectorPolar polar, float (&pair)[2]);
// Whether `edited` differs from `stored` by more than 3e-5 times the length of `stored` (the
// distance of the two points): below that, the round trip through angle and length is noise.
bool PairMoved(const float (&stored)[2], const float (&edited)[2]);

//-----------------------------------------------------------------------------
// [SECTION] Config layout
//-----------------------------------------------------------------------------

// What the Config sub-page shows for a record; positions in units.
struct ConfigLayout {
    bool crossMixingSwitch;    // multitap
    bool innerFeedbackSwitch;  // multitap and halfLife > 0
    bool tapOutputsSwitch;     // multitap
    bool gainBoxes;            // multitap and tap outputs
    float tapOutputsY;         // 9 with the "Inner feedback" row, else 10 (x 23.5)
    float gainBoxY;            // 4.625 with the "Inner feedback" row, else 5.625
    float diagramY;            // 5.5 for multitap without the "Inner feedback" row, else 4.5
};
ConfigLayout ConfigLayoutOf(const ProgramRecord& record);

//-----------------------------------------------------------------------------
// [SECTION] Structure diagram
//-----------------------------------------------------------------------------

// The switches the diagram shows.
struct DiagramSwitches {
    bool filtersBeforeOutput;  // flags bit 4
    bool multitap;             // bit 15
    bool tapFeeds;             // bit 13: the input fed into the tap gaps (drawn, not processed)
    bool tapOutputs;           // bit 14
    bool feedback;             // halfLife != 0
    bool crossMixing;          // bit 5
    bool innerFeedback;        // bit 12
};
DiagramSwitches DiagramSwitchesOf(const ProgramRecord& record);

enum DiagramColour : std::uint8_t {
    kDiagramArrow = 0,      // white: the stereo channels in and out
    kDiagramOrange = 1,     // vectors and delays
    kDiagramBlue = 2,       // matrices
    kDiagramViolet = 3,     // filters
    kDiagramConnector = 4,  // grey
};

struct DiagramBlock {
    UiRect rect;
    DiagramColour colour;
};
struct DiagramLabel {
    UiRect box;
    const char* text;  // "b", "c", "z", "A", "F"
};
struct DiagramArrowHead {
    UiPoint tip, corner1, corner2;
    DiagramColour colour;
};
struct DiagramLine {
    UiPoint from, to;
};

// The diagram as lists of parts, drawn in list order (connectors first, blocks over them).
struct StructureDiagram {
    static constexpr int kMaxBlocks = 48;
    static constexpr int kMaxLabels = 12;
    static constexpr int kMaxArrows = 16;
    static constexpr int kMaxLines = 4;
    DiagramBlock blocks[kMaxBlocks];
    DiagramLabel labels[kMaxLabels];
    DiagramArrowHead arrows[kMaxArrows];
    DiagramLine lines[kMaxLines];       // the white channel lines
    int blockCount = 0, labelCount = 0, arrowCount = 0, lineCount = 0;
    float throughCentreX[3] = {};       // multitap: the middle of each gap's through-connector

    int LabelsReading(const char* text) const;  // how many labels show `text`
};

// Lays the diagram out in `rect` (left L, right R, bottom B, top T): the main row at B + u, the
// feedback row at T - u; input block "b" and output block "c" at the ends; the delay section
// from L + 6u to R - 6u, split by three gaps of 1.5u (the tap points) with multitap; the matrix
// "A" and the filter "F" by the switches (tab_logic.cpp draws the picture).
void LayOutStructureDiagram(UiRect rect, float u, const DiagramSwitches& switches, StructureDiagram& out);

}  // namespace nevik
