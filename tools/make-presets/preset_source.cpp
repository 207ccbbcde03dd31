// preset_source.cpp: parser of the readable program sources.
//
// [SECTION] Defaults
// [SECTION] Values       numbers, units and words
// [SECTION] Keys         the table of keys and what each one writes into the record
// [SECTION] Parser

#include "preset_source.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace nevik {

// ParseTimeBase stores the index of the matching name as the time base, so the order here is part
// of the stored format. For example, "1/8 note" is stored as 6.
const char* const kNoteValueNames[kNoteValueCount] = {"1/1",  "3/4",  "1/2",   "3/8",  "1/4", "3/16", "1/8",
                                                      "3/32", "1/16", "3/64",  "1/32", "3/128", "1/64"};

namespace {

// ParseFloatKey stores these values for "off", and DefaultPresetRecord starts from them. A source
// that leaves out lowcut, highcut or inverterFreq therefore gets those filters switched off.
constexpr float kLowcutOff = 2.0f;        // 2 Hz or less switches the highpass off
constexpr float kHighcutOff = 50001.0f;   // 50000 Hz or more switches the lowpass (and the inverter) off
// This is 1 / 0.9 as a float. For example, "lfo1.spread = 90" is stored as 100.
constexpr float kSpreadStoredPerShown = 1.1111112f;  // the editor shows 0.9 times the stored spread

// =====================================================================================
// [SECTION] Defaults
// =====================================================================================

void SetFour(float (&values)[4], float a, float b, float c, float d) {
    values[0] = a, values[1] = b, values[2] = c, values[3] = d;
}

}  // namespace

// The record starts value-initialised, so every field not set below stays zero, such as
// tapOutputGain, phi, theta, drive, overunity, support and the envelope and LFO depths.
// ParsePresetSource starts from this record, so a source only needs the keys that differ. With
// flags = 0 the emphasis bits are 0, which the "emphasis" key calls "L".
ProgramRecord DefaultPresetRecord() {
    ProgramRecord r{};
    r.magic = kProgramMagic;
    r.version = kProgramVersion;
    r.flags = 0;
    r.dryLevel = 100.0f;
    r.wetLevel = 50.0f;
    r.timeBase = 0.01f;
    SetFour(r.delayLength, 1, 1, 1, 1);
    SetFour(r.tap1Position, 0.25f, 0.25f, 0.25f, 0.25f);
    SetFour(r.tap2Position, 0.5f, 0.5f, 0.5f, 0.5f);
    SetFour(r.tap3Position, 0.75f, 0.75f, 0.75f, 0.75f);
    r.halfLife = 0.0f;
    // U = (h,0,0,-h) and V = (0,h,-h,0) both have length 1 and are orthogonal, as the kUnitVector
    // keys also require.
    const float h = std::sqrt(0.5f);
    SetFour(r.matrixU, h, 0, 0, -h);
    SetFour(r.matrixV, 0, h, -h, 0);
    r.alpha = 90.0f;  // with these vectors every entry of the feedback matrix is +-0.5: full diffusion
    r.beta = 0.0f;
    r.lowcut = kLowcutOff;
    r.highcut = kHighcutOff;
    r.inverterFreq = kHighcutOff;
    SetFour(r.lineHalfLife, 1, 1, 1, 1);
    r.midCenter = 1000.0f;
    r.midQ = 1.0f;
    r.midStretch = 1.0f;
    // Each LFO is reset before the two fields are set, so all its depths, spread and shift are
    // zero.
    for (LfoSettings& lfo : r.lfo) {
        lfo = LfoSettings{};
        lfo.period = 1.0f;
        lfo.shape = kShapeSine;
    }
    r.attack = 0.002f;
    r.release = 0.05f;
    r.decayRatio = 1.0f;
    r.decayThreshold = -20.0f;
    r.outputRatio = 1.0f;
    r.outputThreshold = -20.0f;
    // The eight values fill inputVector and outputVector in row order. The copy size assumes each
    // array holds exactly eight floats, matching the count of 8 in kFloatKeys.
    const float vectors[8] = {1, 0, 0, 1, -1, 0, 0, -1};
    std::memcpy(r.inputVector, vectors, sizeof vectors);
    std::memcpy(r.outputVector, vectors, sizeof vectors);
    r.inputGain = 1.0f;
    r.outputGain = 1.0f;
    return r;
}

namespace {

// =====================================================================================
// [SECTION] Values
// =====================================================================================

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    // Stripping '\r' lets files with CRLF line ends parse like LF files.
    return s;
}

// Runs of spaces or tabs give no empty words, and an empty or blank string gives no words at all.
std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
        if (i > start) words.push_back(s.substr(start, i - start));
    }
    return words;
}

// std::from_chars does not accept a leading '+', so one is dropped first. The whole word must be
// consumed, so "3x" fails. Out-of-range input such as "1e400" fails through ec, and "inf" or "nan"
// fail through isfinite.
bool Number(std::string_view word, double& value) {
    if (!word.empty() && word.front() == '+') word.remove_prefix(1);
    const char* end = word.data() + word.size();
    const auto result = std::from_chars(word.data(), end, value);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

// At least one digit must follow "0x" or "0X". Values wider than 32 bits make from_chars report
// out of range, so they fail. For example, "0x5000" gives 20480.
bool HexWord(std::string_view word, std::uint32_t& value) {
    if (word.size() < 3 || word[0] != '0' || (word[1] != 'x' && word[1] != 'X')) return false;
    const char* end = word.data() + word.size();
    const auto result = std::from_chars(word.data() + 2, end, value, 16);
    return result.ec == std::errc() && result.ptr == end;
}

// Exactly `count` numbers.
bool Numbers(std::string_view value, double* out, int count) {
    // A wrong count fails: "1 2 3" for a four-value key is rejected, not padded. The out array
    // must hold count values.
    const std::vector<std::string_view> words = Words(value);
    if (static_cast<int>(words.size()) != count) return false;
    for (int i = 0; i < count; ++i)
        if (!Number(words[i], out[i])) return false;
    return true;
}

// Only the exact lowercase words are accepted; "On" or "yes" fail.
bool OnOff(std::string_view value, bool& on) {
    if (value == "on") return on = true, true;
    if (value == "off") return on = false, true;
    return false;
}

// =====================================================================================
// [SECTION] Keys
// =====================================================================================

enum class Kind {
    kPlain,         // numbers stored as written
    kPercentShown,  // percent in the editor, stored as a fraction (x 0.01)
    kSpread,        // degrees as shown, stored shown / 0.9
    kLowcut,        // Hz or "off" (stored 2)
    kHighcut,       // Hz or "off" (stored 50001)
    kDecibel,       // dB, stored as a linear factor
    kRatio,         // "off", "duck r" (stored r) or "gate r" (stored 1/r)
    kUnitVector,    // four components, normalised
};

// field returns the address of the first float, and count consecutive floats are written from
// there. Keys with count above 1 therefore rely on their fields being float arrays, and count may
// be at most 8, the size of the buffer in ParseFloatKey.
struct FloatKey {
    const char* key;
    Kind kind;
    int count;
    float* (*field)(ProgramRecord&);
};

// The lambda captures nothing, so it converts to the plain function pointer that FloatKey::field
// holds.
#define NEVIK_FIELD(expr) [](ProgramRecord& r) -> float* { return &(expr); }
// The parser takes the first entry whose key matches exactly. Keys are case-sensitive and must be
// unique here. "lfo2.period = follow" is diverted to ParseOtherKey by the parser loop.
const FloatKey kFloatKeys[] = {
    {"dryLevel", Kind::kPlain, 1, NEVIK_FIELD(r.dryLevel)},
    {"wetLevel", Kind::kPlain, 1, NEVIK_FIELD(r.wetLevel)},
    {"halfLife", Kind::kPlain, 1, NEVIK_FIELD(r.halfLife)},
    {"delayLength", Kind::kPlain, 4, NEVIK_FIELD(r.delayLength[0])},
    {"tap1Position", Kind::kPercentShown, 4, NEVIK_FIELD(r.tap1Position[0])},
    {"tap2Position", Kind::kPercentShown, 4, NEVIK_FIELD(r.tap2Position[0])},
    {"tap3Position", Kind::kPercentShown, 4, NEVIK_FIELD(r.tap3Position[0])},
    {"lineHalfLife", Kind::kPlain, 4, NEVIK_FIELD(r.lineHalfLife[0])},
    {"tapOutputGain", Kind::kPercentShown, 3, NEVIK_FIELD(r.tapOutputGain[0])},
    {"matrixU", Kind::kUnitVector, 4, NEVIK_FIELD(r.matrixU[0])},
    {"matrixV", Kind::kUnitVector, 4, NEVIK_FIELD(r.matrixV[0])},
    {"alpha", Kind::kPlain, 1, NEVIK_FIELD(r.alpha)},
    {"beta", Kind::kPlain, 1, NEVIK_FIELD(r.beta)},
    {"phi", Kind::kPlain, 1, NEVIK_FIELD(r.phi)},
    {"theta", Kind::kPlain, 1, NEVIK_FIELD(r.theta)},
    {"lowcut", Kind::kLowcut, 1, NEVIK_FIELD(r.lowcut)},
    {"highcut", Kind::kHighcut, 1, NEVIK_FIELD(r.highcut)},
    {"inverterFreq", Kind::kHighcut, 1, NEVIK_FIELD(r.inverterFreq)},
    {"midCenter", Kind::kPlain, 1, NEVIK_FIELD(r.midCenter)},
    {"midQ", Kind::kPlain, 1, NEVIK_FIELD(r.midQ)},
    {"midStretch", Kind::kPlain, 1, NEVIK_FIELD(r.midStretch)},
    {"drive", Kind::kPlain, 1, NEVIK_FIELD(r.drive)},
    {"overunity", Kind::kPlain, 1, NEVIK_FIELD(r.overunity)},
    {"attack", Kind::kPlain, 1, NEVIK_FIELD(r.attack)},
    {"release", Kind::kPlain, 1, NEVIK_FIELD(r.release)},
    {"envDelayDepth", Kind::kPlain, 1, NEVIK_FIELD(r.envDelayDepth)},
    {"envInverterDepth", Kind::kPlain, 1, NEVIK_FIELD(r.envInverterDepth)},
    {"decayRatio", Kind::kRatio, 1, NEVIK_FIELD(r.decayRatio)},
    {"decayThreshold", Kind::kPlain, 1, NEVIK_FIELD(r.decayThreshold)},
    {"support", Kind::kPercentShown, 1, NEVIK_FIELD(r.support)},
    {"outputRatio", Kind::kRatio, 1, NEVIK_FIELD(r.outputRatio)},
    {"outputThreshold", Kind::kPlain, 1, NEVIK_FIELD(r.outputThreshold)},
    {"inputVector", Kind::kPlain, 8, NEVIK_FIELD(r.inputVector[0][0])},
    {"outputVector", Kind::kPlain, 8, NEVIK_FIELD(r.outputVector[0][0])},
    {"inputGain", Kind::kPlain, 1, NEVIK_FIELD(r.inputGain)},
    {"outputGain", Kind::kDecibel, 1, NEVIK_FIELD(r.outputGain)},
    {"lfo1.period", Kind::kPlain, 1, NEVIK_FIELD(r.lfo[0].period)},
    {"lfo1.spread", Kind::kSpread, 1, NEVIK_FIELD(r.lfo[0].spread)},
    {"lfo1.shift", Kind::kPlain, 1, NEVIK_FIELD(r.lfo[0].shift)},
    {"lfo1.delayDepth", Kind::kPlain, 1, NEVIK_FIELD(r.lfo[0].delayDepth)},
    {"lfo1.decayDepth", Kind::kPlain, 1, NEVIK_FIELD(r.lfo[0].decayDepth)},
    {"lfo1.outputDepth", Kind::kPlain, 1, NEVIK_FIELD(r.lfo[0].outputDepth)},
    {"lfo1.inverterDepth", Kind::kPlain, 1, NEVIK_FIELD(r.lfo[0].inverterDepth)},
    {"lfo2.period", Kind::kPlain, 1, NEVIK_FIELD(r.lfo[1].period)},
    {"lfo2.spread", Kind::kSpread, 1, NEVIK_FIELD(r.lfo[1].spread)},
    {"lfo2.shift", Kind::kPlain, 1, NEVIK_FIELD(r.lfo[1].shift)},
    {"lfo2.delayDepth", Kind::kPlain, 1, NEVIK_FIELD(r.lfo[1].delayDepth)},
    {"lfo2.decayDepth", Kind::kPlain, 1, NEVIK_FIELD(r.lfo[1].decayDepth)},
    {"lfo2.outputDepth", Kind::kPlain, 1, NEVIK_FIELD(r.lfo[1].outputDepth)},
    {"lfo2.inverterDepth", Kind::kPlain, 1, NEVIK_FIELD(r.lfo[1].inverterDepth)},
};
#undef NEVIK_FIELD

// Each key sets or clears its one bit through OnOff and leaves every other flag bit as it was.
struct FlagKey {
    const char* key;
    std::uint32_t bit;
};
const FlagKey kFlagKeys[] = {
    {"filtersBeforeOutput", kFlagFiltersBeforeOutput}, {"crossMixing", kFlagCrossMixing},
    {"swapRowsColumns", kFlagSwapRowsColumns},         {"innerFeedback", kFlagInnerFeedback},
    {"tapOutputs", kFlagTapOutputs},                   {"multitap", kFlagMultitap},
};

// The index of the matching name is stored as the LFO shape. ParseOtherKey loops over exactly
// these seven entries.
const char* const kShapeNames[] = {"Sine", "Triangle", "RampUp", "RampDown", "Square", "S&H", "Noise"};

// The filter and ratio kinds have their own syntax and return early. Every other kind needs
// exactly key.count numbers. For example, "outputGain = -6" is stored as 10^(-0.3), about 0.501.
bool ParseFloatKey(const FloatKey& key, std::string_view value, ProgramRecord& r) {
    float* target = key.field(r);
    const std::vector<std::string_view> words = Words(value);
    double v[8] = {};
    switch (key.kind) {
        case Kind::kLowcut:
        case Kind::kHighcut:
            // The comparison is against the whole trimmed value, so "off Hz" is not read as off.
            if (value == "off") {
                *target = key.kind == Kind::kLowcut ? kLowcutOff : kHighcutOff;
                return true;
            }
            // The "Hz" unit is optional, but any other second word such as "kHz" is rejected. Zero
            // and negative frequencies are refused. For example, "8000 Hz" is stored as 8000.
            if (words.size() == 2 && words[1] != "Hz") return false;
            if (words.empty() || words.size() > 2 || !Number(words[0], v[0]) || v[0] <= 0) return false;
            *target = static_cast<float>(v[0]);
            return true;
        // "duck 4" stores 4 and "gate 4" stores 0.25. Because r must be at least 1, duck values
        // are at least 1 and gate values at most 1. "duck 1", "gate 1" and "off" all store 1.
        case Kind::kRatio:
            if (value == "off") {
                *target = 1.0f;
                return true;
            }
            if (words.size() != 2 || !Number(words[1], v[0]) || v[0] < 1) return false;
            if (words[0] == "duck") *target = static_cast<float>(v[0]);
            else if (words[0] == "gate") *target = static_cast<float>(1.0 / v[0]);
            else return false;
            return true;
        default: break;
    }
    // The squared norm is summed for every kind but used only by kUnitVector. An all-zero vector
    // is refused because it has no direction to normalise.
    if (!Numbers(value, v, key.count)) return false;
    double norm = 0;
    for (int i = 0; i < key.count; ++i) norm += v[i] * v[i];
    if (key.kind == Kind::kUnitVector && norm <= 0) return false;
    for (int i = 0; i < key.count; ++i) {
        switch (key.kind) {
            // For example, "tap1Position = 25 25 25 25" stores 0.25 in each line.
            case Kind::kPercentShown: target[i] = static_cast<float>(v[i] * 0.01); break;
            case Kind::kSpread: target[i] = static_cast<float>(v[i]) * kSpreadStoredPerShown; break;
            case Kind::kDecibel: target[i] = static_cast<float>(std::pow(10.0, v[i] * 0.05)); break;
            // For example, "1 1 0 0" becomes about 0.7071, 0.7071, 0, 0.
            case Kind::kUnitVector: target[i] = static_cast<float>(v[i] / std::sqrt(norm)); break;
            default: target[i] = static_cast<float>(v[i]); break;
        }
    }
    return true;
}

// "<n> s|ms|us" (seconds), "<n> Hz|kHz" (frequency), "<a>/<b> note" (tempo).
bool ParseTimeBase(std::string_view value, ProgramRecord& r) {
    const std::vector<std::string_view> words = Words(value);
    if (words.size() != 2) return false;
    std::uint32_t mode = kTimeBaseSeconds;
    if (words[1] == "note") {
        std::string_view fraction = words[0];
        // A leading '~' is accepted and ignored, so "~1/8 note" and "1/8 note" both store 6.
        if (!fraction.empty() && fraction.front() == '~') fraction.remove_prefix(1);
        int index = -1;
        for (int i = 0; i < kNoteValueCount; ++i)
            if (fraction == kNoteValueNames[i]) index = i;
        if (index < 0) return false;
        r.timeBase = static_cast<float>(index);
        mode = kTimeBaseTempo;
    } else {
        double v = 0;
        if (!Number(words[0], v) || v <= 0) return false;
        if (words[1] == "s") r.timeBase = static_cast<float>(v);
        else if (words[1] == "ms") r.timeBase = static_cast<float>(v * 1e-3);
        else if (words[1] == "us") r.timeBase = static_cast<float>(v * 1e-6);
        else if (words[1] == "Hz") r.timeBase = static_cast<float>(1.0 / v), mode = kTimeBaseFrequency;
        else if (words[1] == "kHz") r.timeBase = static_cast<float>(1.0 / (v * 1e3)), mode = kTimeBaseFrequency;
        else return false;
    }
    // Only the time-base mode bits are replaced. Flag keys given before or after this key keep
    // their bits.
    r.flags = (r.flags & ~std::uint32_t(kFlagTimeBaseModeMask)) | (mode << kTimeBaseModeShift);
    return true;
}

// The value must be non-empty and shorter than capacity, so at least one terminating zero fits.
// Clearing the whole buffer zeroes every trailing byte, so the record bytes depend only on the
// text; SameRecord in make-presets compares records byte by byte.
bool ParseText(std::string_view value, char* out, std::size_t capacity) {
    if (value.empty() || value.size() >= capacity) return false;
    std::memset(out, 0, capacity);
    std::memcpy(out, value.data(), value.size());
    return true;
}

// Keys that are not plain floats. Returns false for a malformed value; `known` tells whether the
// key exists at all.
bool ParseOtherKey(std::string_view key, std::string_view value, PresetSource& out, bool& known) {
    ProgramRecord& r = out.record;
    known = true;
    if (key == "name") return ParseText(value, r.name, kProgramNameSize);
    if (key == "description") return ParseText(value, r.description, kProgramDescriptionSize);
    if (key == "timeBase") return ParseTimeBase(value, r);
    if (key == "emphasis") {
        std::uint32_t bits = 0;
        // The three letters map to fixed values inside the emphasis mask. The other flag bits are
        // kept.
        if (value == "L") bits = 0;
        else if (value == "N") bits = 0x100;
        else if (value == "H") bits = 0x200;
        else return false;
        r.flags = (r.flags & ~std::uint32_t(kFlagEmphasisMask)) | bits;
        return true;
    }
    for (const FlagKey& flag : kFlagKeys) {
        if (key != flag.key) continue;
        bool on = false;
        if (!OnOff(value, on)) return false;
        r.flags = on ? (r.flags | flag.bit) : (r.flags & ~flag.bit);
        return true;
    }
    if (key == "lfo1.shape" || key == "lfo2.shape") {
        for (int i = 0; i < 7; ++i) {
            if (value != kShapeNames[i]) continue;
            // key[3] is the digit in "lfo1" or "lfo2", so '1' selects lfo[0] and '2' selects
            // lfo[1].
            r.lfo[key[3] - '1'].shape = i;
            return true;
        }
        return false;
    }
    if (key == "lfo2.period" && value == "follow") {
        // A negative period makes LFO2 run on LFO1's phase; the magnitude is kept for the editor.
        r.lfo[1].period = -1.0f;
        return true;
    }
    // The accepted range runs from 0x4000 up to kProgramVersion, in whole steps of 0x1000. For
    // example, 0x5000 passes and 0x4100 fails. A failure here stops the whole parse.
    if (key == "chunkVersion") {
        if (!HexWord(value, out.chunkVersion)) return false;
        return out.chunkVersion >= 0x4000 && out.chunkVersion <= kProgramVersion && (out.chunkVersion & 0xFFF) == 0;
    }
    // Either of the two magic values is accepted; any other hex word is a bad value.
    if (key == "magic") {
        if (!HexWord(value, r.magic)) return false;
        return r.magic == kProgramMagic || r.magic == kProgramMagicAlt;
    }
    if (key == "headerStyle") {
        if (value == "early") out.headerStyle = FileHeaderStyle::kEarly;
        else if (value == "current") out.headerStyle = FileHeaderStyle::kCurrent;
        else return false;
        return true;
    }
    known = false;
    return false;
}

}  // namespace

// =====================================================================================
// [SECTION] Parser
// =====================================================================================

bool ParsePresetSource(std::string_view text, PresetSource& out, std::string& error) {
    // Resetting out first means nothing from an earlier parse or a failed line survives into this
    // result.
    out = PresetSource{};
    out.record = DefaultPresetRecord();
    // Keys are compared after trimming, so "name" and " name " count as the same key and the
    // second is rejected.
    std::vector<std::string> seen;
    int lineNumber = 0;
    // lineNumber counts every physical line, including blank and comment lines, starting at 1, so
    // messages point at the line in the file.
    auto fail = [&](const std::string& reason) {
        error = "line " + std::to_string(lineNumber) + ": " + reason;
        return false;
    };
    while (!text.empty()) {
        ++lineNumber;
        // A last line without '\n' is still parsed: end is npos, so the whole rest is taken and
        // then removed.
        const std::size_t end = text.find('\n');
        std::string_view line = Trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // A line is a comment only if '#' is its first non-blank character; a '#' after a value
        // belongs to the value.
        if (line.empty() || line.front() == '#') continue;
        // Only the first '=' splits the line, so a value such as a description may itself contain
        // '='.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) return fail("expected key = value");
        const std::string_view key = Trim(line.substr(0, equals));
        const std::string_view value = Trim(line.substr(equals + 1));
        for (const std::string& k : seen)
            if (k == key) return fail("repeated key '" + std::string(key) + "'");
        seen.emplace_back(key);

        bool known = false, ok = false;
        for (const FloatKey& floatKey : kFloatKeys) {
            if (key != floatKey.key) continue;
            known = true;
            // "lfo2.period = follow" is marked unknown here so that ParseOtherKey handles it.
            // Every other matching float key ends the search at this entry.
            ok = !(key == "lfo2.period" && value == "follow") && ParseFloatKey(floatKey, value, out.record);
            if (key == "lfo2.period" && value == "follow") known = false;  // handled below
            break;
        }
        // ParseOtherKey returns false both for an unknown key and for a bad value; known tells the
        // two apart.
        if (!known) ok = ParseOtherKey(key, value, out, known);
        if (!known) return fail("unknown key '" + std::string(key) + "'");
        if (!ok) return fail("bad value for '" + std::string(key) + "': " + std::string(value));
    }
    // ParseText refuses empty values, so an empty name or description here means the key was never
    // given. On success the error is left empty.
    error = out.record.name[0] == '\0' ? "no name" : out.record.description[0] == '\0' ? "no description" : "";
    return error.empty();
}

}  // namespace nevik
