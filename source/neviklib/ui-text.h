// ui-text.h: decoding the editor's byte strings into code points.
//
// A string is read one character at a time by a TextDecoder with the font's encoding and entity
// flag (every editor font: one byte per character, entities on):
//   encoding 1  the next byte is the code point; 0 ends the string
//   encoding 0  UTF-8: a lead byte below 0x80 is the code point (so is a stray continuation byte
//               0x80..0xBF); 0xC0..0xDF starts two bytes, 0xE0..0xEF three, 0xF0 and above four
//               (3 payload bits); continuation bytes give 6 bits each (not checked further); a 0
//               byte inside a sequence ends it early with the bits so far and is not consumed
//   other       the string is empty
// Entities (flag on): at '&', the bytes up to the next ';' (or the end) are the name. When a ';'
// was found and the name is an entity (ui-entities.h) its code point replaces the '&' and reading
// goes on after the ';'; otherwise the '&' stands for itself and reading goes on right after it.
//
// The string operations of a font (TextWidth, CharIndexAt, CaretX, BuildVertices) are members of
// UiFontmap (ui-fontmap.h) and live in ui-text.cpp.
//
// Thread safety: a decoder belongs to its caller.

#pragma once

#include <cstddef>
#include <cstdint>

namespace nevik {

enum UiTextEncoding : int {
    kEncodingUtf8 = 0,
    kEncodingByte = 1,
};

class TextDecoder {
public:
    TextDecoder(const char* text, int encoding, bool entities)
        : bytes(text), encodingCode(encoding), decodeEntities(entities) {}

    // The next character: its code point and the index of its last byte (for an entity, the
    // index of its ';'). False at the end of the string.
    bool Next(std::uint32_t& codePoint, std::size_t& lastByte);

private:
    const char* bytes;
    std::size_t position = 0;
    int encodingCode;
    bool decodeEntities;
};

}  // namespace nevik
