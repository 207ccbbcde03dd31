// ui-text.cpp: decoding strings, and the string operations of UiFontmap and UiDrawList.
//
// Index of this file
//   [SECTION] Decoding
//   [SECTION] Measuring and hit-testing
//   [SECTION] Coverage
//   [SECTION] Building and drawing

#include "neviklib/ui-text.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "neviklib/ui-draw-list.h"
#include "neviklib/ui-entities.h"
#include "neviklib/ui-fontmap.h"

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] Decoding
//-----------------------------------------------------------------------------

bool TextDecoder::Next(std::uint32_t& codePoint, std::size_t& lastByte) {
    if (bytes == nullptr) return false;
    const auto byteAt = [this](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const std::size_t start = position;
    const unsigned char lead = byteAt(position);
    if (lead == 0) return false;
    if (encodingCode == kEncodingByte) {
        codePoint = lead;
        ++position;
    } else if (encodingCode == kEncodingUtf8) {
        int continuation = 0;
        std::uint32_t value = lead;
        if (lead >= 0xF0) continuation = 3, value = lead & 0x07u;
        else if (lead >= 0xE0) continuation = 2, value = lead & 0x0Fu;
        else if (lead >= 0xC0) continuation = 1, value = lead & 0x1Fu;
        ++position;
        for (; continuation > 0 && byteAt(position) != 0; --continuation, ++position)
            value = value << 6 | (byteAt(position) & 0x3Fu);
        codePoint = value;
    } else {
        return false;
    }
    lastByte = position - 1;
    if (codePoint != '&' || !decodeEntities) return true;

    // An entity: the name runs to the next ';' (or the end of the string).
    const char* name = bytes + start + 1;
    const char* semicolon = std::strchr(name, ';');
    std::uint32_t entity = 0;
    if (semicolon != nullptr &&
        LookupEntity(std::string_view(name, static_cast<std::size_t>(semicolon - name)), entity)) {
        codePoint = entity;
        position = static_cast<std::size_t>(semicolon - bytes) + 1;
        lastByte = position - 1;
    }
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Measuring and hit-testing
//-----------------------------------------------------------------------------
// Hit tests and carets walk only the characters that draw a glyph: characters without a record in
// the table and the special spaces are passed over without moving the pen (the text field asks
// these questions of single words).

namespace {

// The next character that draws a glyph, with its record; false at the end of the text.
bool NextDrawnGlyph(const UiFontmap& font, TextDecoder& decoder, const FmapGlyph*& glyph, std::size_t& lastByte) {
    std::uint32_t codePoint = 0;
    float ignored = 0.0f;
    while (decoder.Next(codePoint, lastByte)) {
        if (SpecialSpaceWidth(codePoint, 0.0f, ignored)) continue;
        glyph = font.FindGlyph(codePoint);
        if (glyph != nullptr) return true;
    }
    return false;
}

}  // namespace

float UiFontmap::TextWidth(const char* text) const {
    if (!IsLoaded() || text == nullptr) return 0.0f;
    TextDecoder decoder(text, Encoding(), Entities());
    std::uint32_t codePoint = 0;
    std::size_t lastByte = 0;
    float width = 0.0f;
    while (decoder.Next(codePoint, lastByte)) width += GlyphAdvance(codePoint);
    return width;
}

int UiFontmap::CharIndexAt(const char* text, float x) const {
    if (!IsLoaded() || text == nullptr) return -1;
    TextDecoder decoder(text, Encoding(), Entities());
    const FmapGlyph* glyph = nullptr;
    std::size_t lastByte = 0;
    float pen = 0.0f;
    while (NextDrawnGlyph(*this, decoder, glyph, lastByte)) {
        const FmapGlyph& box = DrawnBox(*glyph);
        const float left = pen + box.left;
        if (left <= x && x < left + box.width) return static_cast<int>(lastByte);
        pen += glyph->advance * AdvanceScale();
    }
    return -1;
}

float UiFontmap::CaretX(const char* text, int index) const {
    if (!IsLoaded() || text == nullptr) return 0.0f;
    TextDecoder decoder(text, Encoding(), Entities());
    const FmapGlyph* glyph = nullptr;
    std::size_t lastByte = 0;
    float pen = 0.0f;
    float result = 0.0f;
    while (NextDrawnGlyph(*this, decoder, glyph, lastByte)) {
        const FmapGlyph& box = DrawnBox(*glyph);
        if (static_cast<int>(lastByte) == index) return result != 0.0f ? result : pen + box.left;
        result = pen + box.left + box.width;
        pen += glyph->advance * AdvanceScale();
    }
    return result;
}

//-----------------------------------------------------------------------------
// [SECTION] Coverage
//-----------------------------------------------------------------------------

std::uint32_t FirstMissingGlyph(const UiFontmap& font, const char* text) {
    TextDecoder decoder(text, font.Encoding(), font.Entities());
    std::uint32_t codePoint = 0;
    std::size_t lastByte = 0;
    while (decoder.Next(codePoint, lastByte))
        if (codePoint != '\n' && !font.HasGlyph(codePoint)) return codePoint;
    return 0;
}

//-----------------------------------------------------------------------------
// [SECTION] Building and drawing
//-----------------------------------------------------------------------------

int UiFontmap::BuildVertices(const char* text) {
    std::vector<UiVertex>& buffer = TextVertexBuffer();
    buffer.clear();  // keeps its capacity
    if (!IsLoaded() || text == nullptr) return 0;
    TextDecoder decoder(text, Encoding(), Entities());
    const float lineStartX = penX;
    std::uint32_t codePoint = 0;
    std::size_t lastByte = 0;
    while (decoder.Next(codePoint, lastByte)) {
        if (codePoint == '\n') {
            penX = lineStartX;
            penY -= LineAdvance();
        } else {
            AddGlyph(codePoint);
        }
    }
    return static_cast<int>(buffer.size());
}

void UiDrawList::DrawText(UiPoint p, UiColor color, UiFontmap* font, float size, const char* text) {
    if (font == nullptr || !font->IsLoaded() || text == nullptr) return;
    // The pen is p / size: a size of 0 (or NaN) has no pen position, and nothing to draw.
    if (!(std::fabs(size) > 0.0f) || !std::isfinite(size)) return;
    font->color[0] = ColorByte(color.r);
    font->color[1] = ColorByte(color.g);
    font->color[2] = ColorByte(color.b);
    font->color[3] = ColorByte(color.a);
    font->transform[0] = size;
    font->transform[1] = 0.0f;
    font->transform[2] = 0.0f;
    font->transform[3] = size;
    font->penX = p.x / size;
    font->penY = p.y / size;
    const int count = font->BuildVertices(text);
    if (count > 0)
        Append(layer, StateFor(&font->Atlas()), kUiVertexFormat, kUiVertexSize, count, TextVertexBuffer().data(),
               kPrimTriangles);
}

}  // namespace nevik
