// ui-entities.cpp: the entity table and the lookup of one entity name.

#include "neviklib/ui-entities.h"

#include <string_view>

namespace nevik {

// Sorted in byte order of the names (upper case before lower case): the lookup is a binary
// search. The test suite checks the order, the count and the rows that differ from HTML 4.01.
const HtmlEntity kHtmlEntities[kHtmlEntityCount] = {
    {"AElig", 198},        {"Aacute", 193},       {"Acirc", 194},        {"Agrave", 192},
    {"Alpha", 913},        {"Aring", 197},        {"Atilde", 195},       {"Auml", 196},
    {"Beta", 914},         {"Ccedil", 199},       {"Chi", 935},          {"Dagger", 8225},
    {"Delta", 916},        {"ETH", 208},          {"Eacute", 201},       {"Ecirc", 202},
    {"Egrave", 200},       {"Epsilon", 917},      {"Eta", 919},          {"Euml", 203},
    {"Gamma", 915},        {"Iacute", 205},       {"Icirc", 206},        {"Igrave", 204},
    {"Iota", 921},         {"Iuml", 207},         {"Kappa", 922},        {"Lambda", 923},
    {"Mu", 924},           {"Ntilde", 209},       {"Nu", 925},           {"OElig", 338},
    {"Oacute", 211},       {"Ocirc", 212},        {"Ograve", 210},       {"Omega", 937},
    {"Omicron", 927},      {"Oslash", 216},       {"Otilde", 213},       {"Ouml", 214},
    {"Phi", 934},          {"Pi", 928},           {"Prime", 8243},       {"Psi", 936},
    {"Rho", 929},          {"Scaron", 352},       {"Sigma", 931},        {"THORN", 222},
    {"Tau", 932},          {"Theta", 920},        {"Uacute", 218},       {"Ucirc", 219},
    {"Ugrave", 217},       {"Upsilon", 933},      {"Uuml", 220},         {"Xi", 926},
    {"Yacute", 221},       {"Yuml", 376},         {"Zcaron", 381},       {"Zeta", 918},
    {"aacute", 225},       {"acirc", 226},        {"acute", 180},        {"aelig", 230},
    {"agrave", 224},       {"alefsym", 8501},     {"alpha", 945},        {"amp", 38},
    {"and", 8743},         {"ang", 8736},         {"apos", 39},          {"aring", 229},
    {"ast", 42},           {"asymp", 8776},       {"atilde", 227},       {"auml", 228},
    {"bdquo", 8222},       {"beta", 946},         {"brvbar", 166},       {"bsol", 92},
    {"bull", 8226},        {"cap", 8745},         {"ccedil", 231},       {"cedil", 184},
    {"cent", 162},         {"chi", 967},          {"circ", 94},          {"clubs", 9827},
    {"colon", 58},         {"comma", 44},         {"commat", 64},        {"cong", 8773},
    {"copy", 169},         {"crarr", 8629},       {"cup", 8746},         {"curren", 164},
    {"dArr", 8659},        {"dagger", 8224},      {"darr", 8595},        {"deg", 176},
    {"delta", 948},        {"diams", 9830},       {"divide", 247},       {"dollar", 36},
    {"eacute", 233},       {"ecirc", 234},        {"egrave", 232},       {"empty", 8709},
    {"emsp", 8195},        {"ensp", 8194},        {"epsilon", 949},      {"equals", 61},
    {"equiv", 8801},       {"eta", 951},          {"eth", 240},          {"euml", 235},
    {"excl", 33},          {"exist", 8707},       {"fnof", 402},         {"forall", 8704},
    {"frac12", 189},       {"frac14", 188},       {"frac34", 190},       {"frasl", 8260},
    {"gamma", 947},        {"ge", 8805},          {"grave", 96},         {"gt", 62},
    {"hArr", 8660},        {"harr", 8596},        {"hearts", 9829},      {"hellip", 8230},
    {"hyphen", 45},        {"iacute", 237},       {"icirc", 238},        {"iexcl", 161},
    {"igrave", 236},       {"image", 8465},       {"infin", 8734},       {"int", 8747},
    {"iota", 953},         {"iquest", 191},       {"isin", 8712},        {"iuml", 239},
    {"kappa", 954},        {"lArr", 8656},        {"lambda", 955},       {"lang", 9001},
    {"laquo", 171},        {"larr", 8592},        {"lceil", 8968},       {"lcub", 123},
    {"ldquo", 8220},       {"ldquor", 8222},      {"le", 8804},          {"lfloor", 8970},
    {"lowast", 8727},      {"lowbar", 95},        {"loz", 9674},         {"lpar", 40},
    {"lsqb", 91},          {"lsquo", 8216},       {"lt", 60},            {"macr", 175},
    {"mdash", 8212},       {"micro", 181},        {"middot", 183},       {"minus", 8722},
    {"mu", 956},           {"nabla", 8711},       {"nbsp", 160},         {"ndash", 8211},
    {"ne", 8800},          {"ni", 8715},          {"not", 172},          {"notin", 8713},
    {"nsub", 8836},        {"ntilde", 241},       {"nu", 957},           {"num", 35},
    {"oacute", 243},       {"ocirc", 244},        {"oelig", 339},        {"ograve", 242},
    {"oline", 8254},       {"omega", 969},        {"omicron", 959},      {"oplus", 8853},
    {"or", 8744},          {"ordf", 170},         {"ordm", 186},         {"oslash", 248},
    {"otilde", 245},       {"otimes", 8855},      {"ouml", 246},         {"para", 182},
    {"part", 8706},        {"percnt", 37},        {"period", 46},        {"permil", 8240},
    {"perp", 8869},        {"phi", 966},          {"pi", 960},           {"piv", 982},
    {"plus", 43},          {"plusmn", 177},       {"pound", 163},        {"prime", 8242},
    {"prod", 8719},        {"prop", 8733},        {"psi", 968},          {"quest", 63},
    {"quot", 34},          {"rArr", 8658},        {"radic", 8730},       {"rang", 9002},
    {"raquo", 187},        {"rarr", 8594},        {"rceil", 8969},       {"rcub", 125},
    {"rdquo", 8221},       {"real", 8476},        {"reg", 174},          {"rfloor", 8971},
    {"rho", 961},          {"rpar", 41},          {"rsqb", 93},          {"rsquo", 8217},
    {"sbquo", 8218},       {"scaron", 353},       {"sdot", 8901},        {"sect", 167},
    {"semi", 59},          {"shy", 173},          {"sigma", 963},        {"sigmaf", 962},
    {"sim", 8764},         {"sol", 47},           {"sp", 32},            {"spades", 9824},
    {"sub", 8834},         {"sube", 8838},        {"sum", 8721},         {"sup", 8835},
    {"sup1", 185},         {"sup2", 178},         {"sup3", 179},         {"supe", 8839},
    {"szlig", 223},        {"tau", 964},          {"there4", 8756},      {"theta", 952},
    {"thetasym", 977},     {"thinsp", 8201},      {"thorn", 254},        {"tilde", 126},
    {"times", 215},        {"trade", 8482},       {"uArr", 8657},        {"uacute", 250},
    {"uarr", 8593},        {"ucirc", 251},        {"ugrave", 249},       {"uml", 168},
    {"upsih", 978},        {"upsilon", 965},      {"uuml", 252},         {"verbar", 124},
    {"weierp", 8472},      {"xi", 958},           {"yacute", 253},       {"yen", 165},
    {"yuml", 255},         {"zcaron", 382},       {"zeta", 950},         {"zwj", 8205},
    {"zwnj", 8204},
};

namespace {

// Numeric entities saturate here. Once a value reaches this cap it is held there, so a long run of
// digits can never wrap the result.
constexpr std::uint32_t kNumericLimit = 0x7FFFFFFFu;

// Returns the value of one digit character in `base`, or -1. Letters a to f and A to F give 10 to
// 15 before the base check.
int DigitValue(char c, int base) {
    // Starting at -1 means a character that is not a digit or a letter from a to f falls through
    // to the return. There it stays -1, because -1 is below any positive base.
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    // The base check rejects hex letters in decimal. For example, 'a' gives 10, which is not below
    // 10, so the result is -1.
    return v < base ? v : -1;
}

// Leading digits of `digits` in `base`, saturating at kNumericLimit.
std::uint32_t ParseNumber(std::string_view digits, int base) {
    // The 64-bit accumulator leaves room for one step past the cap: 0x7FFFFFFF x 16 + 15 fits
    // easily, and the clamp below then pulls the value back before the next digit.
    std::uint64_t value = 0;
    for (char c : digits) {
        const int d = DigitValue(c, base);
        // Parsing stops at the first character that is not a digit, and the rest is ignored. For
        // example, "12ab" in base 10 gives 12. An empty or digit-free string gives 0.
        if (d < 0) break;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        // Clamping after every digit keeps `value` at or below the cap. For example, hex
        // "80000000" reaches 0x80000000 on its eighth digit and is held at 0x7FFFFFFF; any further
        // digits leave it there.
        if (value > kNumericLimit) value = kNumericLimit;
    }
    // The value is never above 0x7FFFFFFF at this point, so the narrowing cast loses nothing.
    return static_cast<std::uint32_t>(value);
}

}  // namespace

// Numeric forms are decided by their first character and never fail. Names are found by binary
// search over the sorted table. `codePoint` is written only when the result is true.
bool LookupEntity(std::string_view name, std::uint32_t& codePoint) {
    // A leading '#' always counts as an entity, even with no valid digits. For example, "#" or
    // "#xyz" gives code point 0.
    if (!name.empty() && name[0] == '#') {
        // Only a lower-case 'x' selects hexadecimal. "#X41" takes the decimal path, stops at 'X'
        // and gives 0.
        if (name.size() >= 2 && name[1] == 'x')
            codePoint = ParseNumber(name.substr(2), 16);
        else
            codePoint = ParseNumber(name.substr(1), 10);
        // Numeric names return true whatever their digits were.
        return true;
    }
    // The candidates are the half-open range [low, high). Each step either returns or shrinks the
    // range, so the loop ends after at most nine probes over 277 rows.
    std::size_t low = 0, high = kHtmlEntityCount;
    while (low < high) {
        // The midpoint sum cannot overflow with a table this small.
        const std::size_t mid = (low + high) / 2;
        // Comparing as string_view uses byte order, the same order the table is sorted in. The
        // comparison needs the whole name to be equal, so "pi" matches only its own row and not
        // "piv", which sorts after it.
        const std::string_view entry = kHtmlEntities[mid].name;
        if (entry == name) {
            codePoint = kHtmlEntities[mid].codePoint;
            return true;
        }
        // If the entry sorts before the name, any match lies above `mid`; otherwise it lies below
        // `mid`, which is excluded by setting `high` to it.
        if (entry < name) low = mid + 1;
        else high = mid;
    }
    // The range is empty, so the name is not in the table. `codePoint` keeps whatever value the
    // caller passed in.
    return false;
}

}  // namespace nevik
