// ui-draw-list.cpp: the render state and the batching draw list.
//
// Index of this file
//   [SECTION] Conversions
//   [SECTION] UiRenderState
//   [SECTION] Hash maps of states and batches
//   [SECTION] Flush
//   [SECTION] Primitive builders

#include "neviklib/ui-draw-list.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/byte_hash.h"
#include "neviklib/gl-api.h"
#include "neviklib/gl-texture.h"

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] Conversions
//-----------------------------------------------------------------------------

std::uint8_t ColorByte(float c) {
    const float clamped = std::fmin(std::fmax(c, 0.0f), 1.0f);  // NaN becomes 0
    return static_cast<std::uint8_t>(clamped * 255.0f + 0.5f);
}

std::int16_t TexCoordShort(float t, float round) {
    const float scaled = t * kTexCoordScale + round;
    if (!(scaled > -32768.0f)) return scaled < 0.0f ? std::int16_t{-32768} : std::int16_t{0};  // NaN: 0
    if (scaled >= 32767.0f) return 32767;
    return static_cast<std::int16_t>(scaled);
}

//-----------------------------------------------------------------------------
// [SECTION] UiRenderState
//-----------------------------------------------------------------------------

namespace {

void SetBlendMode(int mode) {
    switch (mode) {
        case kBlendOff: glDisable(GL_BLEND); return;
        case kBlendAlpha: glEnable(GL_BLEND); glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); return;
        case kBlendPremultiplied: glEnable(GL_BLEND); glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); return;
        case kBlendAdditive: glEnable(GL_BLEND); glBlendFunc(GL_ONE, GL_ONE); return;
        case kBlendAlphaAdd: glEnable(GL_BLEND); glBlendFunc(GL_SRC_ALPHA, GL_ONE); return;
        case kBlendScreen: glEnable(GL_BLEND); glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE); return;
        default: return;  // unknown modes leave the blend state as it is
    }
}

GLint TruncToInt(float v) {
    if (!(v > -2.0e9f)) return v < 0.0f ? -2000000000 : 0;
    if (v > 2.0e9f) return 2000000000;
    return static_cast<GLint>(v);
}

}  // namespace

bool UiRenderState::Apply() {
    if (texture != nullptr) {
        glEnable(GL_TEXTURE_2D);
        texture->Bind();
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    if (clipping) {
        glEnable(GL_SCISSOR_TEST);
        const GLint width = TruncToInt(2.0f * clipRect.hw), height = TruncToInt(2.0f * clipRect.hh);
        glScissor(TruncToInt(clipRect.cx - clipRect.hw), TruncToInt(clipRect.cy - clipRect.hh),
                  width > 0 ? width : 0, height > 0 ? height : 0);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    SetBlendMode(blend);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Hash maps of states and batches
//-----------------------------------------------------------------------------
// Both maps chain their entries per bucket, hash keys with the program's byte hash and grow from
// 5 buckets along the prime list when an insertion would exceed 2.5 entries per bucket
// (vfs/byte_hash.h). Entries stay for the life of the list.
//
// A state is found by its whole key (texture, clipping, clip rectangle, blend), not by the hash
// alone: two keys whose hashes collide must not share a texture or a scissor box.

struct UiDrawList::StateEntry {
    StateEntry* next;
    std::uint32_t hash;
    UiRenderState* state;
};

struct UiDrawList::Batch {
    Batch* next;
    std::uint32_t hash;
    int layer;
    UiRenderState* state;
    int format;
    int vertexSize;
    int primitive;
    unsigned char* bytes;  // std::malloc'd, capacity kept across frames
    std::size_t used;
    std::size_t capacity;
};

namespace {

constexpr std::uint32_t kInitialBuckets = 5;

std::uint32_t HashBytes(std::uint32_t h, const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) h = h * 7u + p[i];
    return h;
}

// Rehashes `buckets` (chains linked through `next`) when one more entry would exceed the load
// limit.
template <class Entry>
void GrowIfNeeded(std::vector<Entry*>& buckets, std::size_t entries) {
    if (buckets.empty()) {
        buckets.assign(kInitialBuckets, nullptr);
        return;
    }
    if (!NeedsGrowBeforeInsert(entries, buckets.size())) return;
    std::vector<Entry*> grown(BucketCountAtLeast(2u * (entries + 1u)), nullptr);
    for (Entry* head : buckets) {
        while (head != nullptr) {
            Entry* following = head->next;
            Entry*& slot = grown[head->hash % grown.size()];
            head->next = slot;
            slot = head;
            head = following;
        }
    }
    buckets.swap(grown);
}

}  // namespace

UiDrawList::~UiDrawList() {
    for (Batch* head : batchBuckets) {
        while (head != nullptr) {
            Batch* following = head->next;
            std::free(head->bytes);
            delete head;
            head = following;
        }
    }
    for (StateEntry* head : stateBuckets) {
        while (head != nullptr) {
            StateEntry* following = head->next;
            delete head->state;
            delete head;
            head = following;
        }
    }
}

int UiDrawList::SetLayer(int newLayer) {
    const int previous = layer;
    layer = newLayer;
    return previous;
}

void UiDrawList::SetClip(UiRect r) {
    clipping = true;
    clipRect = r;
}

void UiDrawList::ClearClip() {
    clipping = false;
    clipRect = UiRect{0.0f, 0.0f, 0.0f, 0.0f};
}

UiRenderState* UiDrawList::StateFor(GlTexture* texture) {
    // Key bytes: the texture pointer, the clip rectangle, the blend mode (and the clipping flag,
    // which only matters for a clip rectangle of all zeros).
    std::uint32_t hash = HashBytes(1u, &texture, sizeof texture);
    hash = HashBytes(hash, &clipRect, sizeof clipRect);
    hash = HashBytes(hash, &blend, sizeof blend);
    hash = HashBytes(hash, &clipping, sizeof clipping);
    if (!stateBuckets.empty()) {
        for (StateEntry* e = stateBuckets[hash % stateBuckets.size()]; e != nullptr; e = e->next) {
            const UiRenderState& s = *e->state;
            if (e->hash == hash && s.texture == texture && s.clipping == clipping && s.blend == blend &&
                std::memcmp(&s.clipRect, &clipRect, sizeof clipRect) == 0)
                return e->state;
        }
    }
    GrowIfNeeded(stateBuckets, stateCount);
    auto* state = new (std::nothrow) UiRenderState(texture, clipping, clipRect, blend);
    auto* entry = state ? new (std::nothrow) StateEntry{nullptr, hash, state} : nullptr;
    if (entry == nullptr) {
        delete state;
        return nullptr;
    }
    StateEntry*& slot = stateBuckets[hash % stateBuckets.size()];
    entry->next = slot;
    slot = entry;
    ++stateCount;
    return state;
}

UiDrawList::Batch* UiDrawList::FindOrAddBatch(int batchLayer, UiRenderState* state, int format, int vertexSize,
                                             int primitive) {
    std::uint32_t hash = HashBytes(1u, &batchLayer, sizeof batchLayer);
    hash = HashBytes(hash, &state, sizeof state);
    hash = HashBytes(hash, &format, sizeof format);
    hash = HashBytes(hash, &vertexSize, sizeof vertexSize);
    hash = HashBytes(hash, &primitive, sizeof primitive);
    if (!batchBuckets.empty()) {
        for (Batch* b = batchBuckets[hash % batchBuckets.size()]; b != nullptr; b = b->next)
            if (b->hash == hash && b->layer == batchLayer && b->primitive == primitive && b->state == state &&
                b->format == format && b->vertexSize == vertexSize)
                return b;
    }
    GrowIfNeeded(batchBuckets, batchCount);
    auto* batch = new (std::nothrow) Batch{nullptr, hash, batchLayer, state, format, vertexSize, primitive, nullptr, 0, 0};
    if (batch == nullptr) return nullptr;
    Batch*& slot = batchBuckets[hash % batchBuckets.size()];
    batch->next = slot;
    slot = batch;
    ++batchCount;
    return batch;
}

bool UiDrawList::Append(int batchLayer, UiRenderState* state, int format, int vertexSize, int count,
                        const void* vertices, int primitive) {
    if (state == nullptr || vertexSize <= 0 || count <= 0 || vertices == nullptr) return false;
    const std::size_t bytes = static_cast<std::size_t>(count) * static_cast<std::size_t>(vertexSize);
    Batch* batch = FindOrAddBatch(batchLayer, state, format, vertexSize, primitive);
    if (batch == nullptr) return false;
    if (bytes > kMaxBatchBytes || batch->used + bytes > kMaxBatchBytes) return false;
    if (batch->used + bytes > batch->capacity) {
        std::size_t capacity = batch->capacity ? batch->capacity : 1024;
        while (capacity < batch->used + bytes) capacity *= 2;
        auto* grown = static_cast<unsigned char*>(std::realloc(batch->bytes, capacity));
        if (grown == nullptr) return false;
        batch->bytes = grown;
        batch->capacity = capacity;
    }
    std::memcpy(batch->bytes + batch->used, vertices, bytes);
    batch->used += bytes;
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Flush
//-----------------------------------------------------------------------------

namespace {

// The OpenGL mode of a primitive code; 0 for codes that are never drawn (points, unknown).
GLenum ModeOf(int primitive, bool& drawable) {
    drawable = true;
    switch (primitive) {
        case kPrimLines: return GL_LINES;
        case kPrimTriangles: return GL_TRIANGLES;
        case kPrimTriangleStrip: return GL_TRIANGLE_STRIP;
        case kPrimQuads: return GL_QUADS;
        case kPrimQuadStrip: return GL_QUAD_STRIP;
        default: drawable = false; return 0;
    }
}

// Points the vertex arrays at `bytes` according to the format bits, with the vertex size as
// stride. Returns true when the vertices carry texture coordinates.
bool SetArrays(const unsigned char* bytes, std::uint32_t format, GLsizei stride) {
    std::size_t offset = 0;
    if (format & kFormatPosition2Short) { glVertexPointer(2, GL_SHORT, stride, bytes + offset); offset += 4; }
    else if (format & kFormatPosition4Short) { glVertexPointer(4, GL_SHORT, stride, bytes + offset); offset += 8; }
    else if (format & kFormatPosition2Float) { glVertexPointer(2, GL_FLOAT, stride, bytes + offset); offset += 8; }
    else if (format & kFormatPosition3Float) { glVertexPointer(3, GL_FLOAT, stride, bytes + offset); offset += 12; }
    else if (format & kFormatPosition4Float) { glVertexPointer(4, GL_FLOAT, stride, bytes + offset); offset += 16; }

    const GLenum normalType = (format & kFormatNormal3Byte) ? GL_BYTE : (format & kFormatNormal3Short) ? GL_SHORT : GL_FLOAT;
    if (format & (kFormatNormal3Byte | kFormatNormal3Short | kFormatNormal3Float)) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(normalType, stride, bytes + offset);
        offset += (format & kFormatNormal3Byte) ? 4 : (format & kFormatNormal3Short) ? 8 : 12;
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
    }
    if (format & kFormatColor4Byte) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_UNSIGNED_BYTE, stride, bytes + offset);
        offset += 4;
    } else {
        glDisableClientState(GL_COLOR_ARRAY);
    }
    // A secondary colour array would be enabled without a pointer, so OpenGL would read from
    // address 0: its 4 bytes are stepped over and the array stays off.
    if (format & kFormatSecondaryColor) offset += 4;
    if (format & kFormatTexCoordMask) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_SHORT, stride, bytes + offset);
        return true;
    }
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    return false;
}

}  // namespace

void UiDrawList::Flush() {
    glEnableClientState(GL_VERTEX_ARRAY);
    sortScratch.clear();  // keeps its capacity
    for (Batch* head : batchBuckets)
        for (Batch* b = head; b != nullptr; b = b->next)
            sortScratch.push_back(SortEntry{b->layer, b->primitive, reinterpret_cast<std::uintptr_t>(b->state),
                                            b->format, b->vertexSize, b});
    // Sort key, most significant first:
    //   1. layer          lower layers are drawn first (under higher ones)
    //   2. primitive code within a layer all lines (258) before triangles (260) before quads (262),
    //                     whatever the order of the calls: a line over a filled rectangle needs a
    //                     higher layer
    //   3. state pointer  as an unsigned number: groups batches of one texture/clip/blend
    //   4. format         vertex format bits
    std::sort(sortScratch.begin(), sortScratch.end(), [](const SortEntry& a, const SortEntry& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.primitive != b.primitive) return a.primitive < b.primitive;
        if (a.state != b.state) return a.state < b.state;
        return a.format < b.format;
    });
    lastDrawCalls = 0;
    for (const SortEntry& entry : sortScratch) {
        Batch& batch = *entry.batch;
        if (batch.used == 0) continue;
        bool drawable = false;
        const GLenum mode = ModeOf(batch.primitive, drawable);
        if (!drawable || !batch.state->Apply()) {
            batch.used = 0;
            continue;
        }
        const bool textured = SetArrays(batch.bytes, static_cast<std::uint32_t>(batch.format), batch.vertexSize);
        if (textured) {
            // Texture coordinates are shorts in units of 1/32767; the matrix mode stays GL_TEXTURE.
            glMatrixMode(GL_TEXTURE);
            glLoadIdentity();
            glScalef(1.0f / kTexCoordScale, 1.0f / kTexCoordScale, 1.0f / kTexCoordScale);
        }
        glDrawArrays(mode, 0, static_cast<GLsizei>(batch.used / static_cast<std::size_t>(batch.vertexSize)));
        ++lastDrawCalls;
        batch.used = 0;
    }
    sortScratch.clear();
    glDisableClientState(GL_VERTEX_ARRAY);
    layer = 0;
}

//-----------------------------------------------------------------------------
// [SECTION] Primitive builders
//-----------------------------------------------------------------------------

namespace {

UiVertex MakeVertex(float x, float y, UiColor c) {
    return UiVertex{x, y, {ColorByte(c.r), ColorByte(c.g), ColorByte(c.b), ColorByte(c.a)}, 0, 0};
}

}  // namespace

void UiDrawList::AppendUi(const UiVertex* vertices, int count, int primitive, GlTexture* texture) {
    UiRenderState* state = StateFor(texture);
    Append(layer, state, kUiVertexFormat, kUiVertexSize, count, vertices, primitive);
}

void UiDrawList::Line(UiPoint p0, UiPoint p1, UiColor color) { GradientLine(p0, p1, color, color); }

void UiDrawList::GradientLine(UiPoint p0, UiPoint p1, UiColor c0, UiColor c1) {
    const UiVertex v[2] = {MakeVertex(p0.x, p0.y, c0), MakeVertex(p1.x, p1.y, c1)};
    AppendUi(v, 2, kPrimLines, nullptr);
}

void UiDrawList::Triangle(UiPoint p0, UiPoint p1, UiPoint p2, UiColor color) {
    const UiVertex v[3] = {MakeVertex(p0.x, p0.y, color), MakeVertex(p1.x, p1.y, color), MakeVertex(p2.x, p2.y, color)};
    AppendUi(v, 3, kPrimTriangles, nullptr);
}

void UiDrawList::FillRect(UiRect r, UiColor color) { GradientRect(r, color, color); }

void UiDrawList::GradientRect(UiRect r, UiColor bottom, UiColor top) {
    TexturedRect(r, bottom, top, nullptr, UiRect{0.0f, 0.0f, 0.0f, 0.0f});
}

void UiDrawList::TexturedRect(UiRect r, UiColor bottom, UiColor top, GlTexture* texture, UiRect uv) {
    const float x0 = r.cx - r.hw, x1 = r.cx + r.hw, y0 = r.cy - r.hh, y1 = r.cy + r.hh;
    UiVertex v00 = MakeVertex(x0, y0, bottom), v10 = MakeVertex(x1, y0, bottom);
    UiVertex v11 = MakeVertex(x1, y1, top), v01 = MakeVertex(x0, y1, top);
    if (texture != nullptr) {
        const std::int16_t u0 = TexCoordShort(uv.cx - uv.hw, 0.5f), u1 = TexCoordShort(uv.cx + uv.hw, 0.5f);
        const std::int16_t t0 = TexCoordShort(uv.cy - uv.hh, 0.5f), t1 = TexCoordShort(uv.cy + uv.hh, 0.5f);
        v00.u = u0, v00.v = t0;
        v10.u = u1, v10.v = t0;
        v11.u = u1, v11.v = t1;
        v01.u = u0, v01.v = t1;
    }
    const UiVertex v[6] = {v00, v10, v11, v00, v11, v01};
    AppendUi(v, 6, kPrimTriangles, texture);
}

void UiDrawList::Quads(int count, const float* points, const float* colors) {
    if (count <= 0 || points == nullptr || colors == nullptr) return;
    count -= count % 4;
    UiVertex chunk[kQuadChunk];
    for (int start = 0; start < count; start += kQuadChunk) {
        const int n = std::min(kQuadChunk, count - start);
        for (int i = 0; i < n; ++i) {
            const float* p = points + 2 * (start + i);
            const float* c = colors + 4 * (start + i);
            chunk[i] = MakeVertex(p[0], p[1], UiColor{c[0], c[1], c[2], c[3]});
        }
        AppendUi(chunk, n, kPrimQuads, nullptr);
    }
}

}  // namespace nevik
