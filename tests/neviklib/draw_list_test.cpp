// Tests of the draw list: batching, sort order, clipping, size limits and the builders, shown by
// pixels of an offscreen context and by counted draw calls.

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "neviklib/gl-api.h"
#include "neviklib/gl-texture.h"
#include "support/neviklib/render_support.h"
#include "neviklib/ui-draw-list.h"

namespace nevik {
namespace {

// Pure primaries, so Is can compare each channel exactly against ColorByte of 0 or 1, that is 0 or
// 255.
constexpr UiColor kRed{1, 0, 0, 1};
constexpr UiColor kGreen{0, 1, 0, 1};
constexpr UiColor kBlue{0, 0, 1, 1};

// Records every append (the builders' calls go through the virtual Append).
class RecordingDrawList : public UiDrawList {
public:
    // One recorded Append: the arguments a builder passed and whether the base list took the
    // vertices; tests read count and primitive to see how builders split their input.
    struct Call {
        int layer, format, vertexSize, count, primitive;
        bool accepted;
    };
    std::vector<Call> calls;
    bool Append(int batchLayer, UiRenderState* state, int format, int vertexSize, int count, const void* vertices,
                int primitive) override {
        // The base runs first, so accepted is its real answer, and that answer is returned
        // unchanged, so builders behave as they would without recording.
        const bool accepted = UiDrawList::Append(batchLayer, state, format, vertexSize, count, vertices, primitive);
        calls.push_back(Call{batchLayer, format, vertexSize, count, primitive, accepted});
        return accepted;
    }
};

class DrawListGl : public ::testing::Test {
protected:
    // A 64 by 64 target that SetUp clears and switches to a pixel view, so the coordinates below
    // are its pixels.
    test::OffscreenGl gl{64, 64};
    RecordingDrawList list;
    void SetUp() override {
        ASSERT_TRUE(gl.Ok());
        gl.Clear();
        gl.SetViewPixels();
    }
    // Only red, green and blue of the read pixel are compared with the byte form of the colour;
    // alpha is ignored.
    bool Is(int x, int y, UiColor c) const {
        const unsigned char* p = gl.Pixel(x, y);
        return p[0] == ColorByte(c.r) && p[1] == ColorByte(c.g) && p[2] == ColorByte(c.b);
    }
};

TEST(VertexConversions, ColourAndTextureCoordinateBytes) {
    EXPECT_EQ(ColorByte(0.0f), 0);
    EXPECT_EQ(ColorByte(1.0f), 255);
    // 0.5 gives 128, not 127, so the conversion rounds instead of truncating.
    EXPECT_EQ(ColorByte(0.5f), 128);
    EXPECT_EQ(ColorByte(-3.0f), 0);
    EXPECT_EQ(ColorByte(7.0f), 255);
    // NaN gives 0, as a negative value does, so every input lands in 0 to 255.
    EXPECT_EQ(ColorByte(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(TexCoordShort(1.0f, 0.0f), 32767);
    EXPECT_EQ(TexCoordShort(0.5f, 0.5f), 16384);
    // Results clamp to the signed 16-bit range, -32768 to 32767, and NaN gives 0.
    EXPECT_EQ(TexCoordShort(5.0f, 0.0f), 32767);
    EXPECT_EQ(TexCoordShort(-5.0f, 0.0f), -32768);
    EXPECT_EQ(TexCoordShort(std::numeric_limits<float>::quiet_NaN(), 0.0f), 0);
}

TEST_F(DrawListGl, LinesSortBeforeTrianglesWithinALayer) {
    // UiRect is a centre and half extents, as the clip further on shows: {32,32,20,20} covers
    // pixels 12 to 52, so (32,32) is inside it.
    list.FillRect(UiRect{32, 32, 20, 20}, kRed);
    list.Line(UiPoint{0, 32.5f}, UiPoint{64, 32.5f}, kGreen);  // appended later, drawn first
    list.Flush();
    EXPECT_TRUE(Is(32, 32, kRed));
    EXPECT_EQ(list.DrawCallsOfLastFlush(), 2);

    gl.Clear();
    list.FillRect(UiRect{32, 32, 20, 20}, kRed);
    // The line now sits in a higher layer and draws over the fill, while (32,40), off the line,
    // stays red; GetLayer is 0 after Flush, so a flush resets the layer.
    list.NextLayer();
    list.Line(UiPoint{0, 32.5f}, UiPoint{64, 32.5f}, kGreen);
    list.Flush();
    EXPECT_TRUE(Is(32, 32, kGreen));
    EXPECT_TRUE(Is(32, 40, kRed));
    EXPECT_EQ(list.GetLayer(), 0);
}

TEST_F(DrawListGl, TrianglesSortBeforeQuads) {
    const float points[8] = {12, 12, 52, 12, 52, 52, 12, 52};
    const float colours[16] = {0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1};
    // Blue quads over 12 to 52 are appended before the red rect, yet draw last.
    list.Quads(4, points, colours);
    list.FillRect(UiRect{32, 32, 20, 20}, kRed);
    list.Flush();
    EXPECT_TRUE(Is(32, 32, kBlue));  // quads last, over the triangles
}

TEST_F(DrawListGl, LowerLayersDrawFirstWhateverTheCallOrder) {
    // Layer 2 is set first and layer -1 second; negative layers are taken and still sort below.
    list.SetLayer(2);
    list.FillRect(UiRect{32, 32, 10, 10}, kGreen);
    list.SetLayer(-1);
    list.FillRect(UiRect{32, 32, 20, 20}, kRed);
    list.Flush();
    EXPECT_TRUE(Is(32, 32, kGreen));
    EXPECT_TRUE(Is(16, 16, kRed));
}

TEST_F(DrawListGl, GradientRectTakesBottomThenTopColour) {
    list.GradientRect(UiRect{32, 32, 32, 32}, kRed, kBlue);
    list.Flush();
    // The rect covers the whole target: row 1 takes the first colour and row 62 the second, so the
    // first colour is the bottom one, with y counting up.
    EXPECT_GT(gl.Pixel(32, 1)[0], 240);
    EXPECT_GT(gl.Pixel(32, 62)[2], 240);
}

TEST_F(DrawListGl, ClipSetAndCleared) {
    // Setting a clip gives a new state and clearing it gives back the very same pointer, so states
    // are looked up by their contents, the clip among them.
    UiRenderState* plain = list.StateFor(nullptr);
    list.SetClip(UiRect{16, 16, 16, 16});  // lower-left quarter
    UiRenderState* clipped = list.StateFor(nullptr);
    EXPECT_NE(clipped, plain);
    list.FillRect(UiRect{32, 32, 32, 32}, kRed);
    list.ClearClip();
    EXPECT_EQ(list.StateFor(nullptr), plain);  // the cleared rectangle is all zero again
    list.Flush();
    EXPECT_TRUE(Is(10, 10, kRed));
    EXPECT_TRUE(Is(40, 40, UiColor{0, 0, 0, 0}));

    gl.Clear();
    list.FillRect(UiRect{32, 32, 32, 32}, kRed);
    list.Flush();
    EXPECT_TRUE(Is(40, 40, kRed));
}

TEST_F(DrawListGl, ZeroClipRectangleClipsEverything) {
    // Though ClearClip leaves an all-zero rectangle, the state after it differs from this set zero
    // clip, so the key holds more than the rectangle, and a zero clip draws nothing.
    list.SetClip(UiRect{0, 0, 0, 0});
    UiRenderState* clipped = list.StateFor(nullptr);
    list.FillRect(UiRect{32, 32, 32, 32}, kRed);
    list.ClearClip();
    EXPECT_NE(list.StateFor(nullptr), clipped);
    list.Flush();
    EXPECT_TRUE(Is(32, 32, UiColor{0, 0, 0, 0}));
}

TEST_F(DrawListGl, TwoStringsOfOneStateShareOneDrawCall) {
    // Text batches are keyed like any other: same layer, state and primitive join one batch.
    GlTexture texture;
    // A single white texel leaves the vertex colour as it is, so both textured rects show red;
    // they join one batch and the green fill makes the second draw call.
    const std::uint8_t white[4] = {255, 255, 255, 255};
    texture.Upload(kTexRgba, 1, 1, white);
    list.TexturedRect(UiRect{10, 10, 5, 5}, kRed, kRed, &texture, UiRect{0.5f, 0.5f, 0.5f, 0.5f});
    list.TexturedRect(UiRect{40, 40, 5, 5}, kRed, kRed, &texture, UiRect{0.5f, 0.5f, 0.5f, 0.5f});
    list.FillRect(UiRect{40, 10, 5, 5}, kGreen);
    list.Flush();
    EXPECT_EQ(list.DrawCallsOfLastFlush(), 2);
    EXPECT_TRUE(Is(10, 10, kRed));
    EXPECT_TRUE(Is(40, 40, kRed));
    texture.Delete();
}

TEST_F(DrawListGl, OversizedAppendIsDroppedWhileOthersGoOn) {
    UiRenderState* state = list.StateFor(nullptr);
    std::vector<UiVertex> big(UiDrawList::kMaxBatchBytes / sizeof(UiVertex) + 1, UiVertex{});
    EXPECT_FALSE(list.Append(0, state, kUiVertexFormat, 16, static_cast<int>(big.size()), big.data(), kPrimTriangles));
    // Fill one batch to just below the limit; the next append to it would exceed it.
    const int fits = static_cast<int>(UiDrawList::kMaxBatchBytes / sizeof(UiVertex));  // 131071 vertices
    EXPECT_TRUE(list.Append(0, state, kUiVertexFormat, 16, fits - 1, big.data(), kPrimTriangles));
    // fits - 1 plus 3 is past the limit, and the whole append is refused, not cut to what fits.
    EXPECT_FALSE(list.Append(0, state, kUiVertexFormat, 16, 3, big.data(), kPrimTriangles));
    list.FillRect(UiRect{32, 32, 8, 8}, kRed);  // another layer's batch still takes vertices
    list.calls.clear();
    // A new layer means a new batch, which takes vertices though layer 0's batch is full.
    list.SetLayer(1);
    list.FillRect(UiRect{32, 32, 8, 8}, kRed);
    EXPECT_TRUE(list.calls.back().accepted);
    list.Flush();
    // The same three vertices that were refused before the flush now fit.
    EXPECT_TRUE(list.Append(0, state, kUiVertexFormat, 16, 3, big.data(), kPrimTriangles));  // emptied by the flush
}

TEST_F(DrawListGl, SixHundredQuadVerticesGoInChunksIntoOneBatch) {
    // 150 white quads of 3 by 3 pixels, 15 to a row, 4 pixels apart: 600 vertices.
    std::vector<float> points(600 * 2), colours(600 * 4, 1.0f);
    for (int q = 0; q < 150; ++q) {
        const float x = static_cast<float>(q % 15) * 4.0f, y = static_cast<float>(q / 15) * 4.0f;
        const float corners[8] = {x, y, x + 3, y, x + 3, y + 3, x, y + 3};
        std::copy(corners, corners + 8, points.begin() + q * 8);
    }
    list.Quads(600, points.data(), colours.data());
    // Quads hands over at most 256 vertices per Append: 256 + 256 + 88 = 600, all into one batch,
    // so one draw call.
    ASSERT_EQ(list.calls.size(), 3u);
    EXPECT_EQ(list.calls[0].count, 256);
    EXPECT_EQ(list.calls[1].count, 256);
    EXPECT_EQ(list.calls[2].count, 88);
    for (const auto& c : list.calls) EXPECT_EQ(c.primitive, kPrimQuads);
    list.Flush();
    EXPECT_EQ(list.DrawCallsOfLastFlush(), 1);
    EXPECT_EQ(list.BatchCount(), 1u);
}

TEST_F(DrawListGl, QuadsDropAnIncompleteLastQuad) {
    // Six vertices: the last two make no whole quad, so only 4 are appended.
    const float points[12] = {0, 0, 4, 0, 4, 4, 0, 4, 9, 9, 9, 9};
    const float colours[24] = {};
    list.Quads(6, points, colours);
    ASSERT_EQ(list.calls.size(), 1u);
    EXPECT_EQ(list.calls[0].count, 4);
}

TEST_F(DrawListGl, PointsAndUnknownPrimitivesAreEmptiedNotDrawn) {
    UiVertex v{};
    UiRenderState* state = list.StateFor(nullptr);
    list.Append(0, state, kUiVertexFormat, 16, 1, &v, kPrimPoints);
    list.Append(0, state, kUiVertexFormat, 16, 1, &v, 999);
    // Both appends are taken into batches, yet Flush issues no draw call for either.
    list.Flush();
    EXPECT_EQ(list.DrawCallsOfLastFlush(), 0);
}

TEST_F(DrawListGl, SteadyFramesReuseStatesAndBatches) {
    // Each frame makes three batches (triangles, lines, additive triangles) over two states; later
    // frames leave both counts unchanged, so flushed batches and states are reused rather than
    // added.
    auto frame = [&] {
        list.FillRect(UiRect{10, 10, 5, 5}, kRed);
        list.Line(UiPoint{0, 0}, UiPoint{5, 5}, kGreen);
        list.SetBlend(kBlendAdditive);
        list.FillRect(UiRect{20, 20, 5, 5}, kRed);
        list.SetBlend(kBlendAlpha);
        list.Flush();
    };
    frame();
    const std::size_t batches = list.BatchCount(), states = list.StateCount();
    EXPECT_EQ(batches, 3u);
    EXPECT_EQ(states, 2u);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(list.BatchCount(), batches);
    EXPECT_EQ(list.StateCount(), states);
}

TEST_F(DrawListGl, ManyStatesGrowTheMapsAndStayDistinct) {
    std::vector<UiRenderState*> states;
    // 200 distinct clips give 200 states, and looking each up again returns the same pointer, so
    // growth keeps earlier pointers valid and keys apart.
    for (int i = 0; i < 200; ++i) {
        list.SetClip(UiRect{static_cast<float>(i), 0, 1, 1});
        states.push_back(list.StateFor(nullptr));
    }
    for (int i = 0; i < 200; ++i) {
        list.SetClip(UiRect{static_cast<float>(i), 0, 1, 1});
        EXPECT_EQ(list.StateFor(nullptr), states[i]);
    }
    EXPECT_EQ(list.StateCount(), 200u);
}

}  // namespace
}  // namespace nevik
