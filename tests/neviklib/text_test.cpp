// Tests of string decoding and the entity table.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "neviklib/ui-entities.h"
#include "neviklib/ui-text.h"

namespace nevik {
namespace {

// Collects every code point the decoder yields until Next returns false. The byte index written to
// last is dropped here; LastByteOfEachCharacter checks it.
std::vector<std::uint32_t> Decode(const char* text, int encoding = kEncodingByte, bool entities = true) {
    TextDecoder decoder(text, encoding, entities);
    std::vector<std::uint32_t> out;
    std::uint32_t cp = 0;
    std::size_t last = 0;
    while (decoder.Next(cp, last)) out.push_back(cp);
    return out;
}

using Points = std::vector<std::uint32_t>;

// The table has 277 entries, each name at most 8 characters and each strictly greater than the one
// before in byte order, which also rules out repeated names.
TEST(EntityTable, HasAllNamesSortedInByteOrderWithinEightCharacters) {
    ASSERT_EQ(kHtmlEntityCount, 277u);
    for (std::size_t i = 0; i < kHtmlEntityCount; ++i) {
        EXPECT_LE(std::string_view(kHtmlEntities[i].name).size(), 8u) << kHtmlEntities[i].name;
        if (i > 0) {
            EXPECT_LT(std::string_view(kHtmlEntities[i - 1].name), std::string_view(kHtmlEntities[i].name));
        }
    }
}

TEST(EntityTable, RowsThatDifferFromHtmlAndSamplesOfTheRest) {
    struct Row {
        const char* name;
        std::uint32_t codePoint;
    };
    // "ldquor" and "bdquo" both map to 8222, so two names may share one code point.
    const Row rows[] = {
        {"circ", 94},      {"tilde", 126},   {"hyphen", 45},  {"sp", 32},       {"apos", 39},    {"excl", 33},
        {"sol", 47},       {"commat", 64},   {"lowbar", 95},  {"verbar", 124},  {"ldquor", 8222}, {"bdquo", 8222},
        {"Zcaron", 381},   {"zcaron", 382},  {"AElig", 198},  {"Agrave", 192},  {"minus", 8722},  {"pi", 960},
        {"piv", 982},      {"not", 172},     {"notin", 8713}, {"thetasym", 977}, {"zwnj", 8204},  {"Omega", 937},
        {"micro", 181},    {"mdash", 8212},  {"nbsp", 160},   {"emsp", 8195},   {"larr", 8592},  {"rArr", 8658},
    };
    for (const Row& row : rows) {
        std::uint32_t cp = 0;
        EXPECT_TRUE(LookupEntity(row.name, cp)) << row.name;
        EXPECT_EQ(cp, row.codePoint) << row.name;
    }
    // Lookup is by whole name and is case-sensitive: "p" and "pix" on either side of "pi" are not
    // found, nor are "PI" and the empty name.
    for (const char* absent : {"euro", "lrm", "rlm", "lsaquo", "rsaquo", "bogus", "", "p", "pix", "PI"}) {
        std::uint32_t cp = 0;
        EXPECT_FALSE(LookupEntity(absent, cp)) << absent;
    }
}

TEST(EntityLookup, NumericReferences) {
    struct Case {
        const char* name;
        std::uint32_t codePoint;
    };
    // Each lookup starts from 12345 to show the result is written. Digits are read up to the first
    // character that isn't one ("#65abc" gives 65). "#" and "#x" with no digits give 0 and still
    // succeed, and too large a number is clamped to 0x7FFFFFFF.
    const Case cases[] = {
        {"#58", 58},          {"#x3a", 58},          {"#xfdd6", 0xFDD6}, {"#x3A", 58},
        {"#65abc", 65},       {"#x41zz", 0x41},      {"#", 0},           {"#x", 0},
        {"#99999999999999", 0x7FFFFFFF}, {"#xffffffffffff", 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        std::uint32_t cp = 12345;
        EXPECT_TRUE(LookupEntity(c.name, cp)) << c.name;
        EXPECT_EQ(cp, c.codePoint) << c.name;
    }
}

// Without a closing ';', or with an unknown name, the '&' and all that follows pass through as
// plain characters. A decoded entity is not decoded again, so "&amp;amp;" yields one '&' and then
// "amp;".
TEST(TextDecoder, EntitiesInStrings) {
    EXPECT_EQ(Decode("&minus;5"), (Points{0x2212, '5'}));
    EXPECT_EQ(Decode("&minus 5"), (Points{'&', 'm', 'i', 'n', 'u', 's', ' ', '5'}));
    EXPECT_EQ(Decode("&pi;&piv;"), (Points{0x3C0, 0x3D6}));
    EXPECT_EQ(Decode("&not;&notin;"), (Points{0xAC, 0x2209}));
    EXPECT_EQ(Decode("&#58;&#x3a;&#xfdd6;"), (Points{':', ':', 0xFDD6}));
    EXPECT_EQ(Decode("&bogus;"), (Points{'&', 'b', 'o', 'g', 'u', 's', ';'}));
    EXPECT_EQ(Decode("a&"), (Points{'a', '&'}));
    EXPECT_EQ(Decode("&amp;amp;"), (Points{'&', 'a', 'm', 'p', ';'}));
    // The name runs to the first ';', so a stray '&' before a real entity stays literal.
    EXPECT_EQ(Decode("& &lt;"), (Points{'&', ' ', '<'}));
}

TEST(TextDecoder, EntitiesOffLeavesAmpersandsAlone) {
    EXPECT_EQ(Decode("&pi;", kEncodingByte, false), (Points{'&', 'p', 'i', ';'}));
}

// last is the index of each character's final byte: 'a' ends at 0, "&pi;" at 4 and 'b' at 5.
TEST(TextDecoder, LastByteOfEachCharacter) {
    TextDecoder decoder("a&pi;b", kEncodingByte, true);
    std::uint32_t cp = 0;
    std::size_t last = 0;
    std::vector<std::size_t> ends;
    while (decoder.Next(cp, last)) ends.push_back(last);
    EXPECT_EQ(ends, (std::vector<std::size_t>{0, 4, 5}));
}

// In the byte encoding, each byte above 127 becomes the code point of the same value.
TEST(TextDecoder, OneBytePerCharacterTakesHighBytesAsLatin1) {
    EXPECT_EQ(Decode("\xB5\xE9"), (Points{0xB5, 0xE9}));
}

TEST(TextDecoder, Utf8Sequences) {
    EXPECT_EQ(Decode("A\xC3\xA9\xE2\x88\x92\xF0\x9F\x98\x80", kEncodingUtf8), (Points{'A', 0xE9, 0x2212, 0x1F600}));
    // A 0 byte inside a sequence ends it with the bits so far and ends the string.
    EXPECT_EQ(Decode("\xE2\x88", kEncodingUtf8), (Points{(0x2u << 6) | 0x08u}));
    // A stray continuation byte stands for itself.
    EXPECT_EQ(Decode("\x80z", kEncodingUtf8), (Points{0x80, 'z'}));
    EXPECT_EQ(Decode("&minus;", kEncodingUtf8), (Points{0x2212}));
}

// Encoding 7 is not one the decoder handles, so it yields nothing, as does null text.
TEST(TextDecoder, UnknownEncodingOrNullTextIsEmpty) {
    EXPECT_TRUE(Decode("abc", 7).empty());
    EXPECT_TRUE(Decode(nullptr).empty());
}

}  // namespace
}  // namespace nevik
