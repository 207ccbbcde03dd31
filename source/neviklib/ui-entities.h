// ui-entities.h: the HTML character entities of the editor's text.
//
// Text of the editor is 8-bit; characters outside ASCII are written as entities: named
// ("&minus;"), decimal ("&#58;") or hexadecimal ("&#x3a;", "&#xfdd6;"). This file holds the table
// of named entities and the lookup of one entity name (the part between '&' and ';').
//
// The table: 277 names of at most 8 characters, sorted in byte order. The code points are those of
// the HTML 4.01 entity set, except circ (94) and tilde (126), which are the ASCII characters, and
// with ASCII punctuation names (sp, excl, num, ... verbar, rcub), ldquor (= bdquo) and
// Zcaron/zcaron added; euro, lrm, rlm, lsaquo and rsaquo are not in it.
//
// Icon code points: the icon font holds glyphs at U+FDD0, U+FDD1, U+FDD3, U+FDD4, U+FDD5 and
// U+FDD6 (Unicode noncharacters, so they never collide with text); pages write "&#xfdd0;" etc.
//
// No dependencies beyond the C++ library: the font-map tool compiles this file on the build
// machine to learn which code points the fonts must cover.
//
// Thread safety: [any-thread] (constant table, pure functions).

#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nevik {

struct HtmlEntity {
    const char* name;         // without '&' and ';'
    std::uint32_t codePoint;
};

constexpr std::size_t kHtmlEntityCount = 277;
extern const HtmlEntity kHtmlEntities[kHtmlEntityCount];

// Icon code points of the "symbols" font.
enum UiIcon : std::uint32_t {
    kIconCalculator = 0xFDD0,
    kIconInformation = 0xFDD1,
    kIconSpare = 0xFDD3,
    kIconSettings = 0xFDD4,
    kIconLibrary = 0xFDD5,
    kIconEditor = 0xFDD6,
};

// The code point of an entity name, the part between '&' and ';':
//   "#x" + hex digits   their value; "#" + decimal digits   their value (digits after the first
//   character that is not one are ignored; no digits give 0; values saturate at 0x7FFFFFFF,
//   where the C library's conversions would overflow)
//   otherwise           exact match in the table (a prefix such as "pi" of "piv" finds only its
//                       own entry)
// False when the name is not an entity.
bool LookupEntity(std::string_view name, std::uint32_t& codePoint);

}  // namespace nevik
