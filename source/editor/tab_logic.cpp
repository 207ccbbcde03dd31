// tab_logic.cpp: the arithmetic of the algorithm, matrix and input/output tabs (see tab_logic.h).
//
// Index of this file
//   [SECTION] Numbers and angles
//   [SECTION] Matrix vectors
//   [SECTION] Delay lines
//   [SECTION] Input and output vectors
//   [SECTION] Config layout
//   [SECTION] Structure diagram

#include "editor/tab_logic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace nevik {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesPerRadian = 180.0 / kPi;
constexpr double kSqrtHalf = 0.70710678118654752440;

void CopyText(char* out, std::size_t outSize, const char* first, const char* second) {
    std::snprintf(out, outSize, "%s%s", first, second);
}

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Numbers and angles
//-----------------------------------------------------------------------------

namespace {

// The decimal digits of `value`, at least minDigits of them (leading zeros), into `out` (room for
// 21 digits and the terminator). Returns the number written.
int DecimalDigits(std::uint64_t value, int minDigits, char* out) {
    char reversed[24];
    int count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && count < 20);
    while (count < minDigits && count < 20) reversed[count++] = '0';
    for (int i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
    out[count] = '\0';
    return count;
}

}  // namespace

// The digits come from exact integer arithmetic rather than from printf, whose rounding of a tie
// is the platform's own (glibc rounds half to even): a float times 10^(d + 1), d <= 9, needs at
// most 24 + 24 bits, so the product is exact in a double, and below 2^24 (where a float still
// has fraction bits) it fits a 64-bit integer. Its last digit decides the rounding. From 2^24 on
// a float is an integer: nothing to round.
void FormatNumber(char* out, std::size_t outSize, float value, int maxDecimals, const char* minusText) {
    if (out == nullptr || outSize == 0) return;
    const char* minus = minusText != nullptr ? minusText : "-";
    if (std::isnan(value)) return CopyText(out, outSize, "nan", "");
    if (std::isinf(value)) return CopyText(out, outSize, value < 0.0f ? minus : "", "inf");

    const double magnitude = std::fabs(static_cast<double>(value));
    constexpr double kTwoTo24 = 16777216.0, kTwoTo64 = 18446744073709551616.0;
    char digits[64];
    if (magnitude >= kTwoTo64) {
        std::snprintf(digits, sizeof digits, "%.0f", magnitude);
        return CopyText(out, outSize, value < 0.0f ? minus : "", digits);
    }
    const int decimals = magnitude >= kTwoTo24 ? 0 : std::clamp(maxDecimals, 0, 9);
    std::uint64_t scale = 1;  // 10^decimals
    for (int i = 0; i < decimals; ++i) scale *= 10;
    std::uint64_t kept = static_cast<std::uint64_t>(magnitude);
    if (magnitude < kTwoTo24) {
        const auto scaled = static_cast<std::uint64_t>(std::floor(magnitude * static_cast<double>(scale * 10)));
        kept = scaled / 10 + (scaled % 10 >= 5 ? 1 : 0);  // half up
    }

    int length = DecimalDigits(kept / scale, 1, digits);
    std::uint64_t fraction = kept % scale;
    if (fraction != 0) {
        int shown = decimals;
        while (fraction % 10 == 0) {  // trailing zeros dropped
            fraction /= 10;
            --shown;
        }
        digits[length++] = '.';
        DecimalDigits(fraction, shown, digits + length);
    }
    CopyText(out, outSize, (value < 0.0f && kept != 0) ? minus : "", digits);
}

namespace {
constexpr double kGridDegrees = 15.0;
constexpr double kGridTolerance = 0.05;
}  // namespace

float AngleStepDown(float degrees) {
    const double value = static_cast<double>(degrees);
    if (value < -180.0 + kGridTolerance) return 165.0f;
    return static_cast<float>(std::floor((value - kGridTolerance) / kGridDegrees) * kGridDegrees);
}

float AngleStepUp(float degrees) {
    const double value = static_cast<double>(degrees);
    if (value > 180.0 - kGridTolerance) return -165.0f;
    const double step = std::ceil((value + kGridTolerance) / kGridDegrees) * kGridDegrees;
    return step >= 180.0 ? -180.0f : static_cast<float>(step);
}

//-----------------------------------------------------------------------------
// [SECTION] Matrix vectors
//-----------------------------------------------------------------------------

int NonzeroCount(const float (&vector)[4]) {
    int count = 0;
    for (const float component : vector) count += component != 0.0f ? 1 : 0;
    return count;
}

void ClickVectorButton(float (&x)[4], float (&y)[4], int j, int nonzeroX, int nonzeroY) {
    if (j < 0 || j > 3) return;
    if (y[j] == 0.0f) {
        if (x[j] > 0.0f) x[j] = -1.0f;
        else if (x[j] == 0.0f) x[j] = 1.0f;
        else x[j] = nonzeroX >= 2 ? 0.0f : 1.0f;  // the last nonzero component stays, turned to +1
    } else if (nonzeroY > 1) {
        x[j] = 1.0f;  // taken over from y, which keeps another component
        y[j] = 0.0f;
    }
}

void NormaliseSignVector(float (&vector)[4]) {
    const int count = NonzeroCount(vector);
    if (count == 0) return;
    const auto gain = static_cast<float>(1.0 / std::sqrt(static_cast<double>(count)));
    for (float& component : vector)
        if (component != 0.0f) component = component > 0.0f ? gain : -gain;
}

//-----------------------------------------------------------------------------
// [SECTION] Delay lines
//-----------------------------------------------------------------------------

void OrderTaps(float& tap1, float& tap2, float& tap3, int changed) {
    switch (changed) {
        case 1:
            tap2 = std::max(tap1, tap2);
            tap3 = std::max(tap2, tap3);
            break;
        case 2:
            tap3 = std::max(tap3, tap2);
            tap1 = std::min(tap1, tap2);
            break;
        case 3:
            tap2 = std::min(tap2, tap3);
            tap1 = std::min(tap1, tap2);
            break;
        default: break;
    }
}

bool FaderMovesLength(float faderLength, float storedLength) {
    return std::fabs(faderLength - storedLength) > faderLength * 0.0001f;
}

//-----------------------------------------------------------------------------
// [SECTION] Input and output vectors
//-----------------------------------------------------------------------------

UiPoint DisplayPointOf(const float (&pair)[2]) {
    const double l = static_cast<double>(pair[0]), r = static_cast<double>(pair[1]);
    return UiPoint{static_cast<float>((r - l) * kSqrtHalf), static_cast<float>((l + r) * kSqrtHalf)};
}

VectorPolar PolarOf(UiPoint point) {
    const double x = static_cast<double>(point.x), y = static_cast<double>(point.y);
    return VectorPolar{static_cast<float>(std::atan2(x, y) * kDegreesPerRadian), static_cast<float>(std::hypot(x, y))};
}

void PairOf(VectorPolar polar, float (&pair)[2]) {
    const double a = static_cast<double>(polar.angleDegrees) / kDegreesPerRadian;
    const double m = static_cast<double>(polar.length);
    const double x = m * std::sin(a), y = m * std::cos(a);
    pair[0] = static_cast<float>((y - x) * kSqrtHalf);
    pair[1] = static_cast<float>((x + y) * kSqrtHalf);
}

bool PairMoved(const float (&stored)[2], const float (&edited)[2]) {
    const double distance = std::hypot(static_cast<double>(edited[0]) - static_cast<double>(stored[0]),
                                       static_cast<double>(edited[1]) - static_cast<double>(stored[1]));
    return distance > 3e-5 * std::hypot(static_cast<double>(stored[0]), static_cast<double>(stored[1]));
}

//-----------------------------------------------------------------------------
// [SECTION] Config layout
//-----------------------------------------------------------------------------

ConfigLayout ConfigLayoutOf(const ProgramRecord& record) {
    const bool multitap = (record.flags & kFlagMultitap) != 0;
    const bool innerRow = multitap && record.halfLife > 0.0f;
    ConfigLayout layout{};
    layout.crossMixingSwitch = multitap;
    layout.innerFeedbackSwitch = innerRow;
    layout.tapOutputsSwitch = multitap;
    layout.gainBoxes = multitap && (record.flags & kFlagTapOutputs) != 0;
    layout.tapOutputsY = innerRow ? 9.0f : 10.0f;
    layout.gainBoxY = innerRow ? 4.625f : 5.625f;
    layout.diagramY = (multitap && !innerRow) ? 5.5f : 4.5f;
    return layout;
}

//-----------------------------------------------------------------------------
// [SECTION] Structure diagram
//-----------------------------------------------------------------------------

DiagramSwitches DiagramSwitchesOf(const ProgramRecord& record) {
    const std::uint32_t f = record.flags;
    return DiagramSwitches{(f & kFlagFiltersBeforeOutput) != 0, (f & kFlagMultitap) != 0,
                           (f & kFlagDiagramOnly) != 0,         (f & kFlagTapOutputs) != 0,
                           record.halfLife != 0.0f,             (f & kFlagCrossMixing) != 0,
                           (f & kFlagInnerFeedback) != 0};
}

int StructureDiagram::LabelsReading(const char* text) const {
    int count = 0;
    for (int i = 0; i < labelCount; ++i) count += std::strcmp(labels[i].text, text) == 0 ? 1 : 0;
    return count;
}

namespace {

// Appends parts to a diagram; a full list drops the rest (the layout never fills one).
struct DiagramBuilder {
    StructureDiagram& d;

    void Block(UiRect r, DiagramColour colour) {
        if (d.blockCount < StructureDiagram::kMaxBlocks) d.blocks[d.blockCount++] = DiagramBlock{r, colour};
    }
    void Label(UiRect box, const char* text) {
        if (d.labelCount < StructureDiagram::kMaxLabels) d.labels[d.labelCount++] = DiagramLabel{box, text};
    }
    void LabelledBlock(UiRect r, DiagramColour colour, const char* text) {
        Block(r, colour);
        Label(r, text);
    }
    // Connectors of half thickness h between two x (or two y), in the connector grey.
    void Across(float x0, float x1, float y, float h) {
        Block(UiRect{(x0 + x1) / 2, y, std::fabs(x1 - x0) / 2, h}, kDiagramConnector);
    }
    void Upright(float x, float y0, float y1, float h) {
        Block(UiRect{x, (y0 + y1) / 2, h, std::fabs(y1 - y0) / 2}, kDiagramConnector);
    }
    // Arrow heads by their tip, length along the direction and half width across it.
    void Head(UiPoint tip, UiPoint c1, UiPoint c2, DiagramColour colour) {
        if (d.arrowCount < StructureDiagram::kMaxArrows) d.arrows[d.arrowCount++] = DiagramArrowHead{tip, c1, c2, colour};
    }
    void HeadRight(UiPoint t, float length, float half, DiagramColour c) {
        Head(t, UiPoint{t.x - length, t.y - half}, UiPoint{t.x - length, t.y + half}, c);
    }
    void HeadDown(UiPoint t, float length, float half, DiagramColour c) {
        Head(t, UiPoint{t.x - half, t.y + length}, UiPoint{t.x + half, t.y + length}, c);
    }
    void HeadUp(UiPoint t, float length, float half, DiagramColour c) {
        Head(t, UiPoint{t.x - half, t.y - length}, UiPoint{t.x + half, t.y - length}, c);
    }
    void Line(UiPoint from, UiPoint to) {
        if (d.lineCount < StructureDiagram::kMaxLines) d.lines[d.lineCount++] = DiagramLine{from, to};
    }
};

constexpr float kConnectorHalf = 3.0f;  // pixels: connectors are 6 pixels thick
constexpr float kThinHalf = 1.5f;       // the tap connectors, 3 pixels

}  // namespace

// The picture (filters after the delays; with filters before the output "F" stands on the main
// row after the delay section instead):
//
//   feedback row       +----------------------[A]
//                      |                       |
//                      v                      [F]
//   main row   ==>[b]--+--->[ z | z | z | z ]--+------>[c]==>
//                               the gaps between the segments are the tap points (multitap)
namespace {

// The diagram's measures for one rectangle and set of switches.
struct DiagramGeometry {
    float u;
    float left, right;
    float ym, yf, yc, yBus;     // main row, feedback row, the tap feeds' row, the tap outputs' bus
    float headLength, headHalf, channelHalf;
    // The delay section and, with multitap, its gaps: segment j starts at sectionStart + j (s + G).
    float sectionStart, sectionEnd, gap, segment;
    bool filterFirst, filterAfter, gapMatrix;
    float square, through;      // a gap's small blocks, and the through-connector left between them
    float returnX;              // the feedback's return into the main row

    float GapEnd(int j) const { return sectionStart + static_cast<float>(j) * (segment + gap); }  // P_j
    float ThroughStart(int j) const { return GapEnd(j) - gap + (filterFirst ? square : 0.0f); }
};

DiagramGeometry MeasureDiagram(UiRect rect, float u, const DiagramSwitches& sw) {
    DiagramGeometry g{};
    g.u = u;
    g.left = rect.cx - rect.hw;
    g.right = rect.cx + rect.hw;
    g.ym = rect.cy - rect.hh + u;
    g.yf = rect.cy + rect.hh - u;
    g.yc = (g.ym + g.yf) / 2;
    g.yBus = g.ym - (g.yf - g.ym) / 2;
    g.headLength = 0.3f * u;
    g.headHalf = 0.225f * u;
    g.channelHalf = 0.15f * u;
    g.sectionStart = g.left + 6.0f * u;
    g.sectionEnd = g.right - 6.0f * u;
    g.gap = sw.multitap ? 1.5f * u : 0.0f;
    g.segment = (g.sectionEnd - g.sectionStart - 3.0f * g.gap) / 4.0f;
    g.filterFirst = sw.multitap && sw.feedback && sw.filtersBeforeOutput;
    g.filterAfter = sw.multitap && sw.feedback && !sw.filtersBeforeOutput;
    g.gapMatrix = sw.multitap && (sw.crossMixing || sw.innerFeedback);
    g.square = 0.5f * u;
    g.through = g.gap - g.square * static_cast<float>((g.filterFirst ? 1 : 0) + (g.filterAfter ? 1 : 0) +
                                                      (g.gapMatrix ? 1 : 0));
    g.returnX = g.left + 4.5f * u;
    return g;
}

// 1. Connectors, under the blocks: the main row, the feedback loop.
void LayOutMainConnectors(DiagramBuilder& b, const DiagramGeometry& g, const DiagramSwitches& sw) {
    const float u = g.u;
    b.Across(g.left + 1.5f * u, g.sectionStart - g.headLength, g.ym, kConnectorHalf);
    b.HeadRight(UiPoint{g.sectionStart, g.ym}, g.headLength, g.headHalf, kDiagramConnector);
    const float outputStart = sw.filtersBeforeOutput ? g.right - 5.0f * u : g.sectionEnd;
    b.Across(outputStart, g.right - 1.8f * u, g.ym, kConnectorHalf);
    b.HeadRight(UiPoint{g.right - 1.5f * u, g.ym}, g.headLength, g.headHalf, kDiagramConnector);
    if (sw.feedback) {
        const float matrixX = g.right - 4.5f * u;
        b.Upright(matrixX, g.ym + kConnectorHalf, sw.filtersBeforeOutput ? g.yf - 0.5f * u : g.yf - 1.5f * u,
                  kConnectorHalf);
        b.Across(g.returnX - kConnectorHalf, matrixX - 0.5f * u, g.yf, kConnectorHalf);
        b.Upright(g.returnX, g.yf - kConnectorHalf, g.ym + kConnectorHalf + g.headLength, kConnectorHalf);
        b.HeadDown(UiPoint{g.returnX, g.ym + kConnectorHalf}, g.headLength, g.headHalf, kDiagramConnector);
    }
}

// 1. Connectors of the taps (multitap): the through-connectors of the gaps, the tap feeds and the
// tap outputs.
void LayOutTapConnectors(DiagramBuilder& b, const DiagramGeometry& g, const DiagramSwitches& sw,
                         StructureDiagram& out) {
    const float u = g.u;
    for (int j = 1; j <= 3; ++j) {
        const float x0 = g.ThroughStart(j);
        b.Across(x0, x0 + g.through, g.ym, kThinHalf);
        out.throughCentreX[j - 1] = x0 + g.through / 2;
    }
    if (sw.tapFeeds) {
        const float riseX = g.left + 3.0f * u;
        b.Upright(riseX, g.ym + kConnectorHalf, g.yc + kThinHalf, kThinHalf);
        const float dropOffset = sw.filtersBeforeOutput ? 0.75f * u : 1.25f * u;
        const float lastDrop = g.GapEnd(3) - dropOffset;
        if (sw.feedback) {  // a bridge over the return connector
            constexpr float kBridge = 6.0f;
            b.Across(riseX - kThinHalf, g.returnX - kBridge, g.yc, kThinHalf);
            b.Across(g.returnX + kBridge, lastDrop + kThinHalf, g.yc, kThinHalf);
        } else {
            b.Across(riseX - kThinHalf, lastDrop + kThinHalf, g.yc, kThinHalf);
        }
        for (int j = 1; j <= 3; ++j) {
            const UiPoint tip{g.GapEnd(j) - dropOffset, g.ym + kThinHalf};
            b.Upright(tip.x, g.yc - kThinHalf, tip.y + g.headHalf, kThinHalf);
            b.HeadDown(tip, g.headHalf, g.headHalf, kDiagramConnector);
        }
    }
    if (sw.tapOutputs) {
        const float riseX = g.right - 3.0f * u;
        for (int j = 0; j < 3; ++j) b.Upright(out.throughCentreX[j], g.ym - kThinHalf, g.yBus + kThinHalf, kThinHalf);
        b.Across(out.throughCentreX[0] - kThinHalf, riseX + kThinHalf, g.yBus, kThinHalf);
        const UiPoint tip{riseX, g.ym - kConnectorHalf};
        b.Upright(riseX, g.yBus + kThinHalf, tip.y - g.headHalf, kThinHalf);
        b.HeadUp(tip, g.headHalf, g.headHalf, kDiagramConnector);
    }
}

// 2. Blocks and their labels.
void LayOutBlocks(DiagramBuilder& b, const DiagramGeometry& g, const DiagramSwitches& sw) {
    const float u = g.u;
    const float ym = g.ym, square = g.square;
    b.LabelledBlock(UiRect{g.left + 1.25f * u, ym, 0.25f * u, 0.75f * u}, kDiagramOrange, "b");
    for (int j = 0; j < 4; ++j) {
        const UiRect r{g.GapEnd(j) + g.segment / 2, ym, g.segment / 2, 0.5f * u};
        b.Block(r, kDiagramOrange);
        if (sw.multitap) b.Label(r, "z");
    }
    if (!sw.multitap)
        b.Label(UiRect{(g.sectionStart + g.sectionEnd) / 2, ym, (g.sectionEnd - g.sectionStart) / 2, 0.5f * u}, "z");
    if (sw.multitap) {
        for (int j = 1; j <= 3; ++j) {
            const float start = g.GapEnd(j) - g.gap;
            if (g.filterFirst) b.Block(UiRect{start + square / 2, ym, square / 2, square / 2}, kDiagramViolet);
            if (g.filterAfter) {
                const float x = g.ThroughStart(j) + g.through;
                b.Block(UiRect{x + square / 2, ym, square / 2, square / 2}, kDiagramViolet);
            }
            if (g.gapMatrix) b.Block(UiRect{g.GapEnd(j) - square / 2, ym, square / 2, square / 2}, kDiagramBlue);
        }
    }
    if (sw.filtersBeforeOutput)
        b.LabelledBlock(UiRect{g.right - 5.5f * u, ym, 0.5f * u, 0.5f * u}, kDiagramViolet, "F");
    if (sw.feedback) {
        b.LabelledBlock(UiRect{g.right - 4.5f * u, g.yf, 0.5f * u, 0.5f * u}, kDiagramBlue, "A");
        if (!sw.filtersBeforeOutput)
            b.LabelledBlock(UiRect{g.right - 4.5f * u, g.yf - u, 0.5f * u, 0.5f * u}, kDiagramViolet, "F");
    }
    b.LabelledBlock(UiRect{g.right - 1.25f * u, ym, 0.25f * u, 0.75f * u}, kDiagramOrange, "c");
}

// 3. The stereo channels in and out, white lines with heads at the blocks' edges.
void LayOutChannels(DiagramBuilder& b, const DiagramGeometry& g) {
    const float u = g.u;
    for (const float y : {g.ym - 0.5f * u, g.ym + 0.5f * u}) {
        b.Line(UiPoint{g.left, y}, UiPoint{g.left + u - 3.0f, y});
        b.HeadRight(UiPoint{g.left + u, y}, g.headLength, g.channelHalf, kDiagramArrow);
        b.Line(UiPoint{g.right - u, y}, UiPoint{g.right - 3.0f, y});
        b.HeadRight(UiPoint{g.right, y}, g.headLength, g.channelHalf, kDiagramArrow);
    }
}

}  // namespace

void LayOutStructureDiagram(UiRect rect, float u, const DiagramSwitches& sw, StructureDiagram& out) {
    out.blockCount = out.labelCount = out.arrowCount = out.lineCount = 0;
    out.throughCentreX[0] = out.throughCentreX[1] = out.throughCentreX[2] = 0.0f;
    DiagramBuilder b{out};
    const DiagramGeometry g = MeasureDiagram(rect, u, sw);
    LayOutMainConnectors(b, g, sw);
    if (sw.multitap) LayOutTapConnectors(b, g, sw, out);
    LayOutBlocks(b, g, sw);
    LayOutChannels(b, g);
}

}  // namespace nevik
