// make-lv2-bundle: writes the Turtle of the LV2 bundle NevikVerb.lv2.
//
//   make-lv2-bundle <bundle folder> <binary file name> <module programs folder> <collection folder>
//
//   manifest.ttl    the plug-in, its UI and every preset, each pointing at the file that
//                   describes it
//   NevikVerb.ttl   the plug-in: stereo audio in and out, one control input per host parameter
//                   (source/lv2/lv2_ports.h: symbol, name, range, unit), defaults from the program
//                   a new instance plays, the latency output, the time input, state; the X11 UI
//   presets.ttl     one pset:Preset per factory program, in a pset:Bank per category
//
// Nothing here is written by hand twice: the ports come from the host parameter table through
// lv2_ports.h, the programs from the build's program files (the module's two, "Init.fxp" and
// "Ruzure ru vez Irevorizu.fxp", and the collection's "<category>/<name>.fxp" that
// tools/make-presets writes), each read and mended by the product's bank as a new instance or the
// library would load it. The module's two form the bank "Factory"; "Ruzure ru vez Irevorizu" is
// the program of a new instance, so its port values are the ports' defaults.
//
// A preset carries the whole program as state (the program chunk, an atom:Chunk under
// kLv2StateChunkUri), since the 19 ports hold only a part of it, and the port values of the
// program's parameters, so that hosts that show the ports show the program's values. Freeze and
// Bypass are no part of a program and are left out: loading a preset leaves them as they are.
//
// Every file is replaced only when its bytes change (the build runs the tool every time, as it
// does make-presets). Exit code 1 with a reason on stderr when a program file is missing or
// refused, or a file cannot be written.
//
// [SECTION] Text
// [SECTION] Programs
// [SECTION] Turtle
// [SECTION] Main

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "collection_folders.h"
#include "library/file_name_encoding.h"
#include "lv2/lv2_ports.h"
#include "neviklib/ui-entities.h"
#include "program/program_state.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kModuleBank = "Factory";
constexpr const char* kModuleProgramFiles[] = {"Ruzure ru vez Irevorizu.fxp", "Init.fxp"};

// =====================================================================================
// [SECTION] Text
// =====================================================================================

void AppendUtf8(std::string& out, std::uint32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | ((codePoint >> 18) & 0x07));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// The editor's 8-bit text (Latin-1 bytes, HTML character entities) as UTF-8. An '&' that starts
// no entity stays as it is.
std::string TextToUtf8(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::uint32_t codePoint = 0;
        const std::size_t end = c == '&' ? text.find(';', i) : std::string_view::npos;
        if (end != std::string_view::npos && end - i <= 10 && nevik::LookupEntity(text.substr(i + 1, end - i - 1), codePoint) &&
            codePoint != 0 && codePoint < 0x110000) {
            AppendUtf8(out, codePoint);
            i = end;
            continue;
        }
        AppendUtf8(out, c);
    }
    return out;
}

// A category folder's name with the file-name references (file_name_encoding.h) taken back.
std::string DecodeFileName(std::string_view name) {
    static constexpr char kEncoded[] = "\"*/:<>?\\|";
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        bool replaced = false;
        for (const char c : std::string_view(kEncoded)) {
            const std::string_view reference = nevik::FileNameReference(c);
            if (name.substr(i, reference.size()) == reference) {
                out += c;
                i += reference.size() - 1;
                replaced = true;
                break;
            }
        }
        if (!replaced) out += name[i];
    }
    return out;
}

// A Turtle string literal's body: quotes, backslashes and control characters escaped.
std::string TurtleString(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out;
}

// A part of a URI: unreserved characters as they are, every other byte of the UTF-8 text as %XX.
std::string UriPart(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~' || c == '(' || c == ')') {
            out += c;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", u);
            out += escaped;
        }
    }
    return out;
}

// A float as a Turtle decimal or double literal that reads back as the same float.
std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    std::string out = text;
    if (out.find_first_of(".eEn") == std::string::npos) out += ".0";
    return out;
}

std::string Base64(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t b0 = bytes[i];
        const std::uint32_t b1 = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        const std::uint32_t b2 = i + 2 < bytes.size() ? bytes[i + 2] : 0;
        const std::uint32_t group = (b0 << 16) | (b1 << 8) | b2;
        out += kDigits[(group >> 18) & 63];
        out += kDigits[(group >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(group >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[group & 63] : '=';
    }
    return out;
}

// =====================================================================================
// [SECTION] Programs
// =====================================================================================

struct Program {
    std::string bank;   // UTF-8
    std::string name;   // UTF-8
    nevik::ProgramRecord record{};
    std::vector<std::uint8_t> chunk;  // the program chunk, 880 bytes
};

// Loads the program file at `path` into the current slot as a host's program change would and
// returns the program as the bank holds it.
bool LoadProgram(nevik::ProgramState& state, const fs::path& path, const std::string& bank, Program& program) {
    std::string text;
    if (!nevik::ReadText(path, text)) {
        std::fprintf(stderr, "%s: cannot read\n", path.string().c_str());
        return false;
    }
    const auto* file = reinterpret_cast<const std::uint8_t*>(text.data());
    if (state.bank->LoadProgramFile(state, file, text.size(), 0) != nevik::ProgramFileResult::kOk) {
        std::fprintf(stderr, "%s: not a program file of ours\n", path.string().c_str());
        return false;
    }
    program.bank = bank;
    program.record = state.bank->currentRecord;
    program.name = TextToUtf8(std::string_view(program.record.name, strnlen(program.record.name, sizeof program.record.name)));
    void* chunk = nullptr;
    const std::int32_t size = state.GetChunk(&chunk, nevik::ProgramBank::ChunkScope::kProgram);
    const auto* bytes = static_cast<const std::uint8_t*>(chunk);
    program.chunk.assign(bytes, bytes + size);
    return true;
}

// =====================================================================================
// [SECTION] Turtle
// =====================================================================================

constexpr const char* kPrefixes =
    "@prefix atom:   <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix doap:   <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf:   <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2:    <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix pset:   <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf:    <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs:   <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state:  <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix time:   <http://lv2plug.in/ns/ext/time#> .\n"
    "@prefix ui:     <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units:  <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid:   <http://lv2plug.in/ns/ext/urid#> .\n"
    "@prefix xsd:    <http://www.w3.org/2001/XMLSchema#> .\n"
    "\n";

std::string Uri(const std::string& text) { return "<" + text + ">"; }
std::string PresetUri(const Program& p) { return Uri(nevik::kLv2PresetUriPrefix + UriPart(p.bank) + "/" + UriPart(p.name)); }
std::string BankUri(const std::string& bank) { return Uri(nevik::kLv2BankUriPrefix + UriPart(bank)); }

const char* UnitUri(nevik::Lv2Unit unit) {
    switch (unit) {
    case nevik::Lv2Unit::kPercent: return "units:pc";
    case nevik::Lv2Unit::kSeconds: return "units:s";
    case nevik::Lv2Unit::kHertz: return "units:hz";
    case nevik::Lv2Unit::kDecibels: return "units:db";
    case nevik::Lv2Unit::kNone: break;
    }
    return nullptr;
}

std::string Manifest(const std::string& binary, const std::vector<Program>& programs) {
    std::ostringstream out;
    out << "# Generated by tools/make-lv2-bundle. Do not edit.\n" << kPrefixes;
    out << Uri(nevik::kLv2PluginUri) << "\n\ta lv2:Plugin ;\n\tlv2:binary <" << binary
        << "> ;\n\trdfs:seeAlso <NevikVerb.ttl> .\n\n";
    out << Uri(nevik::kLv2UiUri) << "\n\ta ui:X11UI ;\n\tui:binary <" << binary << "> ;\n\trdfs:seeAlso <NevikVerb.ttl> .\n\n";
    for (const Program& p : programs)
        out << PresetUri(p) << "\n\ta pset:Preset ;\n\tlv2:appliesTo " << Uri(nevik::kLv2PluginUri)
            << " ;\n\trdfs:seeAlso <presets.ttl> .\n\n";
    return out.str();
}

std::string PluginDescription(const nevik::ProgramRecord& defaults) {
    std::ostringstream out;
    out << "# Generated by tools/make-lv2-bundle. Do not edit.\n" << kPrefixes;
    // The state property: what hosts save of an instance and what a preset carries.
    out << Uri(nevik::kLv2StateChunkUri) << "\n"
        << "\ta rdf:Property ;\n"
        << "\trdfs:label \"chunk\" ;\n"
        << "\trdfs:comment \"The program (a chunk of version 0xD000), followed by the instance's freeze and "
           "bypass when a whole instance is saved.\" ;\n"
        << "\trdfs:range xsd:base64Binary .\n\n";
    out << Uri(nevik::kLv2ProjectUri) << "\n"
        << "\ta doap:Project ;\n"
        << "\tdoap:name \"NevikVerb\" ;\n"
        << "\tdoap:maintainer [ foaf:name \"NevikCode\" ] .\n\n";
    // The editor, in the plug-in's binary, on the instance the host made (instance-access).
    out << Uri(nevik::kLv2UiUri) << "\n"
        << "\ta ui:X11UI ;\n"
        << "\tlv2:requiredFeature <http://lv2plug.in/ns/ext/instance-access> , ui:parent , ui:idleInterface ;\n"
        << "\tlv2:optionalFeature ui:resize ;\n"
        << "\tlv2:extensionData ui:idleInterface .\n\n";
    out << Uri(nevik::kLv2PluginUri) << "\n"
        << "\ta lv2:Plugin , lv2:ReverbPlugin ;\n"
        << "\tdoap:name \"NevikVerb\" ;\n"
        << "\tlv2:project " << Uri(nevik::kLv2ProjectUri) << " ;\n"
        << "\trdfs:comment \"A feedback delay network of four lines: reverbs, echoes, filters, modulation "
           "effects and dynamics.\" ;\n"
        << "\tlv2:minorVersion " << NEVIK_VERSION_MINOR << " ;\n"
        << "\tlv2:microVersion " << NEVIK_VERSION_PATCH << " ;\n"
        << "\tlv2:optionalFeature lv2:hardRTCapable , urid:map ;\n"
        << "\tlv2:extensionData state:interface ;\n"
        << "\tui:ui " << Uri(nevik::kLv2UiUri) << " ;\n";
    struct Audio {
        const char* kind;
        const char* symbol;
        const char* name;
    };
    const Audio audio[] = {{"lv2:InputPort", "in_l", "Left In"},
                           {"lv2:InputPort", "in_r", "Right In"},
                           {"lv2:OutputPort", "out_l", "Left Out"},
                           {"lv2:OutputPort", "out_r", "Right Out"}};
    out << "\tlv2:port";
    std::uint32_t index = 0;
    for (const Audio& a : audio) {
        out << (index ? " , " : " ") << "[\n\t\ta lv2:AudioPort , " << a.kind << " ;\n\t\tlv2:index " << index
            << " ;\n\t\tlv2:symbol \"" << a.symbol << "\" ;\n\t\tlv2:name \"" << a.name << "\" ;\n\t]";
        ++index;
    }
    for (std::int32_t p = 0; p < nevik::kHostParamCount; ++p, ++index) {
        const nevik::Lv2ControlPort port = nevik::DescribeLv2ControlPort(p);
        out << " , [\n\t\ta lv2:InputPort , lv2:ControlPort ;\n\t\tlv2:index " << index << " ;\n\t\tlv2:symbol \""
            << port.symbol << "\" ;\n\t\tlv2:name \"" << TurtleString(port.name) << "\" ;\n\t\trdfs:comment \""
            << TurtleString(p == nevik::kHostParamTimeBase
                                ? std::string(port.comment) + ": 0..1 over the range of the program's time base "
                                                              "(1 us..1 s, 1 Hz..1 MHz or the note values 1/1..1/64)"
                                : std::string(port.comment))
            << "\" ;\n\t\tlv2:default " << Number(nevik::Lv2PortValue(p, defaults, 0, 0)) << " ;\n\t\tlv2:minimum "
            << Number(port.minimum) << " ;\n\t\tlv2:maximum " << Number(port.maximum) << " ;\n";
        if (const char* unit = UnitUri(port.unit)) out << "\t\tunits:unit " << unit << " ;\n";
        if (port.logarithmic) out << "\t\tlv2:portProperty pprops:logarithmic ;\n";
        if (port.toggled) out << "\t\tlv2:portProperty lv2:toggled , lv2:integer ;\n";
        if (port.zeroIsOff) out << "\t\tlv2:scalePoint [ rdfs:label \"off\" ; rdf:value 0.0 ] ;\n";
        out << "\t]";
    }
    out << " , [\n\t\ta lv2:OutputPort , lv2:ControlPort ;\n\t\tlv2:index " << index
        << " ;\n\t\tlv2:symbol \"latency\" ;\n\t\tlv2:name \"Latency\" ;\n\t\tlv2:designation lv2:latency ;\n"
           "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer ;\n\t\tunits:unit units:frame ;\n"
           "\t\tlv2:minimum 0 ;\n\t\tlv2:maximum 0 ;\n\t]";
    ++index;
    // The tempo for programs whose time base is a note value; hosts without a transport leave it
    // unconnected (the plug-in then plays them at 120 BPM).
    out << " , [\n\t\ta lv2:InputPort , atom:AtomPort ;\n\t\tlv2:index " << index
        << " ;\n\t\tlv2:symbol \"time\" ;\n\t\tlv2:name \"Time\" ;\n\t\tatom:bufferType atom:Sequence ;\n"
           "\t\tatom:supports time:Position ;\n\t\tlv2:designation lv2:control ;\n"
           "\t\tlv2:portProperty lv2:connectionOptional ;\n\t] .\n";
    static_assert(nevik::kLv2PortLatency == 4 + nevik::kHostParamCount && nevik::kLv2PortTime == nevik::kLv2PortLatency + 1);
    return out.str();
}

std::string Presets(const std::vector<Program>& programs) {
    std::ostringstream out;
    out << "# Generated by tools/make-lv2-bundle. Do not edit.\n" << kPrefixes;
    std::string bank;
    for (const Program& p : programs) {
        if (p.bank != bank) {
            bank = p.bank;
            out << BankUri(bank) << "\n\ta pset:Bank ;\n\trdfs:label \"" << TurtleString(bank) << "\" .\n\n";
        }
        out << PresetUri(p) << "\n\ta pset:Preset ;\n\tlv2:appliesTo " << Uri(nevik::kLv2PluginUri)
            << " ;\n\trdfs:label \"" << TurtleString(p.bank + " / " + p.name) << "\" ;\n\tpset:bank "
            << BankUri(p.bank) << " ;\n\tlv2:port";
        bool first = true;
        for (std::int32_t i = 0; i < nevik::kHostParamCount; ++i) {
            if (i == nevik::kHostParamFreeze || i == nevik::kHostParamBypass) continue;  // no program fields
            out << (first ? " " : " , ") << "[\n\t\tlv2:symbol \"" << nevik::DescribeLv2ControlPort(i).symbol
                << "\" ;\n\t\tpset:value " << Number(nevik::Lv2PortValue(i, p.record, 0, 0)) << "\n\t]";
            first = false;
        }
        out << " ;\n\tstate:state [\n\t\t" << Uri(nevik::kLv2StateChunkUri) << " \"" << Base64(p.chunk)
            << "\"^^xsd:base64Binary\n\t] .\n\n";
    }
    return out.str();
}

// Writes `text` to `path` unless the file already holds it.
bool WriteIfChanged(const fs::path& path, const std::string& text) {
    std::string old;
    if (nevik::ReadText(path, old) && old == text) return true;
    const fs::path temporary = path.string() + ".partial";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) return false;
    }
    std::error_code code;
    fs::rename(temporary, path, code);
    return !code;
}

}  // namespace

// =====================================================================================
// [SECTION] Main
// =====================================================================================

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: make-lv2-bundle <bundle folder> <binary file name> <module programs folder> "
                             "<collection folder>\n");
        return 2;
    }
    const fs::path bundle = argv[1];
    const std::string binary = argv[2];
    const fs::path moduleFolder = argv[3];
    const fs::path collection = argv[4];

    nevik::ProgramState state;  // as a new instance holds it, with blank programs to load into
    if (!state.CreateBank()) return 1;
    std::vector<Program> programs;
    for (const char* file : kModuleProgramFiles) {
        Program program;
        if (!LoadProgram(state, moduleFolder / file, kModuleBank, program)) return 1;
        programs.push_back(program);
    }
    const nevik::ProgramRecord defaults = programs.front().record;  // the program of slot 0
    for (const fs::path& category : nevik::SortedEntries(collection, true, ".fxp"))
        for (const fs::path& file : nevik::SortedEntries(category, false, ".fxp")) {
            Program program;
            if (!LoadProgram(state, file, DecodeFileName(category.filename().string()), program)) return 1;
            programs.push_back(program);
        }
    if (programs.size() == std::size(kModuleProgramFiles)) {
        std::fprintf(stderr, "%s: no program files\n", collection.string().c_str());
        return 1;
    }

    std::error_code code;
    fs::create_directories(bundle, code);
    const bool ok = WriteIfChanged(bundle / "manifest.ttl", Manifest(binary, programs)) &&
                    WriteIfChanged(bundle / "NevikVerb.ttl", PluginDescription(defaults)) &&
                    WriteIfChanged(bundle / "presets.ttl", Presets(programs));
    if (!ok) {
        std::fprintf(stderr, "%s: cannot write the bundle's files\n", bundle.string().c_str());
        return 1;
    }
    return 0;
}
