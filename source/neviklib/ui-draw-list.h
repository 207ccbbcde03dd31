// ui-draw-list.h: UiVertex, the render state and UiDrawList, the batching draw list of the UI.
//
// Index of this file
//   [SECTION] UiVertex and vertex formats
//   [SECTION] Primitive codes and blend modes
//   [SECTION] UiRenderState
//   [SECTION] UiDrawList
//
// During a frame nothing goes to OpenGL directly: widgets append lines, triangles and quads to
// the draw list, which keeps one batch per (layer, primitive, render state, vertex format). At the
// end of the frame Flush sorts the batches and issues one glDrawArrays per batch that holds
// vertices. Batches and states are created once and reused in later frames; a flush only resets
// the used byte counts, so a steady frame allocates nothing.
//
// Coordinates: view pixels, origin at the view's bottom-left corner, y up (the window sets each
// view's viewport and projection before its Draw, editor-window.cpp).
//
// Thread safety: [window-thread]; Flush needs the window's context current.

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "neviklib/ui-types.h"

namespace nevik {

struct GlTexture;
class UiFontmap;

//-----------------------------------------------------------------------------
// [SECTION] UiVertex and vertex formats
//-----------------------------------------------------------------------------

struct UiVertex {
    float x;               // 0   view pixels
    float y;               // 4   view pixels, up
    std::uint8_t rgba[4];  // 8   colour R, G, B, A
    std::int16_t u;        // 12  texture coordinates in units of 1/32767 (32767 = 1.0);
    std::int16_t v;        // 14  0, 0 when untextured
};
static_assert(sizeof(UiVertex) == 16);
static_assert(offsetof(UiVertex, x) == 0 && offsetof(UiVertex, y) == 4);
static_assert(offsetof(UiVertex, rgba) == 8 && offsetof(UiVertex, u) == 12 && offsetof(UiVertex, v) == 14);

// Vertex format flags, stored with each batch. Attributes follow one another in this order
// inside a vertex; of the position bits the first set one wins.
enum UiVertexFormatBit : std::uint32_t {
    kFormatPosition2Short = 1u << 0,
    kFormatPosition4Short = 1u << 1,
    kFormatPosition2Float = 1u << 2,
    kFormatPosition3Float = 1u << 3,
    kFormatPosition4Float = 1u << 4,
    kFormatNormal3Byte = 1u << 8,     // 4 bytes used
    kFormatNormal3Short = 1u << 9,    // 8 bytes used
    kFormatNormal3Float = 1u << 10,   // 12 bytes
    kFormatColor4Byte = 1u << 12,
    kFormatSecondaryColor = 1u << 14, // 4 bytes; skipped, never enabled (see Flush)
    kFormatTexCoordMask = 3u << 16,   // texture coordinates as 2 shorts
};
constexpr int kUiVertexFormat = 0x11004;  // 2 float position, colour, 2 short texture coordinates
constexpr int kUiVertexSize = 16;
static_assert(kUiVertexFormat == (kFormatPosition2Float | kFormatColor4Byte | (1u << 16)));

constexpr float kTexCoordScale = 32767.0f;

// A float colour component as a vertex byte: trunc(clamp(c, 0, 1) x 255 + 0.5); NaN gives 0.
std::uint8_t ColorByte(float c);
// A texture coordinate (1.0 = 32767) as a vertex short: trunc(t x 32767 + round), clamped to the
// short's range; NaN gives 0. `round` is 0.5 for the rectangles, 0 for glyphs.
std::int16_t TexCoordShort(float t, float round);

//-----------------------------------------------------------------------------
// [SECTION] Primitive codes and blend modes
//-----------------------------------------------------------------------------

enum UiPrimitive : int {
    kPrimLines = 258,
    kPrimPoints = 259,  // never drawn: the batch is emptied
    kPrimTriangles = 260,
    kPrimTriangleStrip = 261,
    kPrimQuads = 262,
    kPrimQuadStrip = 263,
};

enum UiBlend : int {
    kBlendOff = 0,
    kBlendAlpha = 1,          // SRC_ALPHA, ONE_MINUS_SRC_ALPHA (the default)
    kBlendPremultiplied = 2,  // ONE, ONE_MINUS_SRC_ALPHA
    kBlendAdditive = 3,       // ONE, ONE
    kBlendAlphaAdd = 4,       // SRC_ALPHA, ONE
    kBlendScreen = 5,         // ONE_MINUS_DST_COLOR, ONE
    // other codes leave the blend state as it is
};

//-----------------------------------------------------------------------------
// [SECTION] UiRenderState
//-----------------------------------------------------------------------------

class UiRenderState {
public:
    UiRenderState(GlTexture* tex, bool clip, UiRect rect, int blendMode)
        : texture(tex), clipping(clip), clipRect(rect), blend(blendMode) {}
    virtual ~UiRenderState() = default;
    UiRenderState(const UiRenderState&) = delete;
    UiRenderState& operator=(const UiRenderState&) = delete;

    // Sets OpenGL up for the state's batches; always true.
    //   1. texture: GL_TEXTURE_2D on and Bind (with its LOD bias); none: GL_TEXTURE_2D off
    //   2. clipping: GL_SCISSOR_TEST on, glScissor(cx - hw, cy - hh, 2 hw, 2 hh) truncated;
    //      otherwise scissor off
    //   3. the blend mode
    //   4. alpha test and depth test off, depth writes off
    virtual bool Apply();

    GlTexture* texture;  // null: untextured
    bool clipping;
    UiRect clipRect;     // window pixels; all zero while clipping is off
    int blend;           // UiBlend
};

//-----------------------------------------------------------------------------
// [SECTION] UiDrawList
//-----------------------------------------------------------------------------

class UiDrawList {
public:
    // Appends that would make one batch hold more than this many bytes are dropped whole.
    static constexpr std::size_t kMaxBatchBytes = 2097151;
    // Quads are appended in chunks of this many vertices.
    static constexpr int kQuadChunk = 256;

    UiDrawList() = default;
    virtual ~UiDrawList();
    UiDrawList(const UiDrawList&) = delete;
    UiDrawList& operator=(const UiDrawList&) = delete;

    // The state of (texture, current clipping and clip rectangle, current blend), created on
    // first use and kept for the life of the list. Null only when memory ran out.
    UiRenderState* StateFor(GlTexture* texture);
    // Appends count x vertexSize bytes to the batch of (layer, state, format, vertexSize,
    // primitive), creating it on first use. Dropped whole when the batch would exceed
    // kMaxBatchBytes (or memory ran out); false then.
    virtual bool Append(int layer, UiRenderState* state, int format, int vertexSize, int count, const void* vertices,
                int primitive);

    int SetLayer(int newLayer);  // returns the previous layer
    int GetLayer() const { return layer; }
    void NextLayer() { ++layer; }
    void SetBlend(int mode) { blend = mode; }
    void SetClip(UiRect r);  // clipping on, clipRect = r (window pixels)
    void ClearClip();        // clipping off, clipRect zeroed

    // Draws every batch in the order layer, primitive code, state, format (see the comment at
    // the sort in ui-draw-list.cpp), empties them and returns the layer to 0.
    void Flush();

    // Primitive builders: current layer, state of `texture` (null unless stated), format
    // kUiVertexFormat, vertex size 16.
    void Line(UiPoint p0, UiPoint p1, UiColor color);
    void GradientLine(UiPoint p0, UiPoint p1, UiColor c0, UiColor c1);
    void Triangle(UiPoint p0, UiPoint p1, UiPoint p2, UiColor color);
    void FillRect(UiRect r, UiColor color);
    void GradientRect(UiRect r, UiColor bottom, UiColor top);
    // `uv` in 0..1 (centre and half sizes) maps to the rectangle's corners.
    void TexturedRect(UiRect r, UiColor bottom, UiColor top, GlTexture* texture, UiRect uv);
    // `count` vertices (4 per quad; a remainder of 1 to 3 is dropped so the batch stays whole
    // quads), points as x, y pairs, colours as R, G, B, A.
    void Quads(int count, const float* points, const float* colors);
    // A string whose baseline starts at p (view pixels), em scaled to `size` pixels (ui-text.cpp).
    void DrawText(UiPoint p, UiColor color, UiFontmap* font, float size, const char* text);

    // Observers for tests and diagnostics.
    int DrawCallsOfLastFlush() const { return lastDrawCalls; }
    std::size_t BatchCount() const { return batchCount; }
    std::size_t StateCount() const { return stateCount; }

private:
    struct Batch;
    struct StateEntry;
    struct SortEntry {
        int layer;
        int primitive;
        std::uintptr_t state;
        int format;
        int vertexSize;
        Batch* batch;
    };

    Batch* FindOrAddBatch(int layer, UiRenderState* state, int format, int vertexSize, int primitive);
    void AppendUi(const UiVertex* vertices, int count, int primitive, GlTexture* texture);

    // Fields, in order.
    std::vector<Batch*> batchBuckets;      // batches: chained hash map, key -> batch
    std::size_t batchCount = 0;
    std::vector<SortEntry> sortScratch;    // reused by Flush
    std::vector<StateEntry*> stateBuckets; // states: chained hash map, key -> state
    std::size_t stateCount = 0;
    int blend = kBlendAlpha;
    int layer = 0;
    bool clipping = false;
    UiRect clipRect{0.0f, 0.0f, 0.0f, 0.0f};
    int lastDrawCalls = 0;
};

}  // namespace nevik
