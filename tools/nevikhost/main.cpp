// main.cpp: the nevikhost command line.
//
//   nevikhost [options] info PLUGIN
//   nevikhost [options] save-program PLUGIN OUT.fxp
//   nevikhost [options] render PLUGIN [IN.wav] OUT.wav
//   nevikhost [options] render --all-factory DIR PLUGIN   (gallery.cpp, Linux)
//   nevikhost decode FILE...                             (gallery.cpp, Linux)
//   nevikhost [options] edit PLUGIN OUT.png      (edit.cpp)
//   nevikhost [options] stress PLUGIN            (stress.cpp)
//
// Output is "key: value" lines on stdout; errors go to stderr with a non-zero exit code
// (1 a failure while running, 2 a usage error).
//
// Index of this file
//   [SECTION] Usage and option parsing
//   [SECTION] Session (load, create, open, program)
//   [SECTION] info
//   [SECTION] save-program
//   [SECTION] render
//   [SECTION] stress
//   [SECTION] main

#include "audio_file.h"
#include "edit.h"
#ifndef _WIN32
#include "gallery.h"
#endif
#include "program_file.h"
#include "render.h"
#include "stress.h"
#include "vst_host.h"

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace nevikhost {
namespace {

constexpr int kExitFailure = 1;
// Besides malformed options and wrong word counts, this code also answers with 2 a --rate that
// contradicts the input file's rate and automation that cannot be resolved against the opened
// plug-in.
constexpr int kExitUsage = 2;

//-----------------------------------------------------------------------------
// [SECTION] Usage and option parsing
//-----------------------------------------------------------------------------

const char* const kUsage =
    "usage: nevikhost [options] info PLUGIN\n"
    "       nevikhost [options] save-program PLUGIN OUT.fxp\n"
    "       nevikhost [options] render PLUGIN [IN.wav] OUT.wav\n"
    "       nevikhost [options] render --all-factory DIR PLUGIN   (Linux)\n"
    "       nevikhost [options] edit PLUGIN OUT.png\n"
    "       nevikhost [options] stress PLUGIN\n"
    "\n"
    "host identity (what the plug-in is told):\n"
    "  --host-vendor TEXT          audioMasterGetVendorString (default \"NevikCode\")\n"
    "  --host-product TEXT         audioMasterGetProductString (default \"nevikhost\")\n"
    "  --host-vendor-version N     audioMasterGetVendorVersion (default 770)\n"
    "  --host-vst-version N        audioMasterVersion (default 2400)\n"
    "  --host-current-id N         audioMasterCurrentId (default 0)\n"
    "  --host-can-do TEXT=N        answer N (1, 0, -1) to audioMasterCanDo TEXT; repeatable\n"
    "  --trace                     print every audioMaster callback to stderr\n"
    "  --strict-entry              answer every callback made inside the entry point with 0\n"
    "audio:\n"
    "  --rate HZ                   sample rate (default 44100; render takes a file's own rate)\n"
    "  --block FRAMES              block size (default 512)\n"
    "  --tempo BPM                 tempo in VstTimeInfo (default 120; 0 reports no tempo)\n"
    "program:\n"
    "  --program-slot N            effSetProgram N after opening\n"
    "  --program FILE.fxp          load a program file (effSetChunk, or parameters for 'FxCk')\n"
    "info:\n"
    "  --can-do TEXT               ask effCanDo TEXT as well; repeatable\n"
    "render:\n"
    "  --tail SECONDS              silence processed after the input (default 2)\n"
    "  --signal KIND               built-in input: impulse (default), sine, noise, silence\n"
    "  --length SECONDS            length of the built-in input (default 1)\n"
    "  --automate NAME=FROM:TO[:SECONDS]  ramp parameter NAME (its name or index) from FROM to TO\n"
    "                              (0..1) over SECONDS (default: the input); repeatable\n"
    "stress (audio at real-time pace, chunk and program requests from a second thread):\n"
    "  --seconds S                 how long the audio runs (default 180)\n"
    "  --request-interval US       microseconds between dispatcher requests (default 200)\n"
    "  --load-threads N            extra threads that only spin, to load the machine (default 0)\n";

// The effCanDo questions info always asks: the common VST 2.4 capabilities and one text no
// plug-in should know.
const char* const kCanDoQuestions[] = {
    "sendVstEvents",   "sendVstMidiEvent", "sendVstTimeInfo",     "receiveVstEvents",      "receiveVstMidiEvent",
    "receiveVstTimeInfo", "offline",       "plugAsChannelInsert", "plugAsSend",            "mixDryWet",
    "noRealTime",      "multipass",        "metapass",            "1in1out",               "1in2out",
    "2in1out",         "2in2out",          "2in4out",             "4in2out",               "4in4out",
    "4in8out",         "8in4out",          "8in8out",             "midiProgramNames",      "bypass",
    "conformsToWindowRules", "LiveWithoutToolbar", "hasCockosExtensions", "nevikhostUnknownQuestion",
};

// Filled entirely by ParseOptions before any command runs, then passed read-only to the command;
// only CommandRender copies it, so that an input file's sample rate can replace the host's.
struct Options {
    HostSettings host;
    // Tells an explicit --rate apart from the default 44100, so that render can refuse a rate that
    // conflicts with its input file instead of quietly replacing the default.
    bool rateGiven = false;
    // -1 means no effSetProgram; OpenSession applies any value of 0 or more after checking it
    // against the plug-in's program count.
    int programSlot = -1;
    std::string programFile;
    std::vector<std::string> extraCanDo;
    double tailSeconds = 2.0;
    TestSignal signal = TestSignal::Impulse;
    double signalSeconds = 1.0;
    std::vector<AutomationRamp> automation;
    // Run checks the length against the command table, and the words include the command itself,
    // so "info PLUGIN" is two words.
    std::vector<std::string> positional;  // command and its arguments
    EditOptions edit;
    StressOptions stress;
#ifndef _WIN32
    GalleryOptions gallery;
#endif
};

// strtoll gets base 0, so decimal, "0x" hexadecimal and leading-zero octal are all accepted: "16"
// and "0x10" both give 16, while "010" gives 8. Empty text, trailing characters ("12ms"), overflow
// (errno set) or a value outside [low, high] return false and leave out untouched.
bool ParseLong(const std::string& text, long long low, long long high, long long& out) {
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || value < low || value > high)
        return false;
    out = value;
    return true;
}

// Same contract as ParseLong for doubles, with inclusive bounds; strtod reads "inf" and "nan", but
// the finiteness test refuses them, and a trailing unit such as "2s" fails the end check.
bool ParseReal(const std::string& text, double low, double high, double& out) {
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(value) || value < low || value > high)
        return false;
    out = value;
    return true;
}

// Returns false and prints the reason on a usage error.
bool ParseOptions(int argc, char** argv, Options& o) {
    // Options and words may come in any order. Every argument that does not start with "--",
    // including a single-dash one such as "-x", becomes the next positional word, so "info --trace
    // PLUGIN" and "--trace info PLUGIN" parse alike. A bare "--" is also kept as a word and does
    // not end option parsing.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--", 0) != 0 || arg == "--") {
            o.positional.push_back(arg);
            continue;
        }
        std::string value;
        bool hasValue = false;
        // "--name=value" splits at the first '=', so "--host-can-do=offline=1" gives the option
        // --host-can-do with the value "offline=1".
        if (const auto eq = arg.find('='); eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            hasValue = true;
        }
        // The switches are tested before any value is demanded; written as "--trace=x", the text
        // after '=' is dropped and the switch is still set.
        if (arg == "--trace") {
            o.host.traceCallbacks = true;
            continue;
        }
        if (arg == "--strict-entry") {
            o.host.strictEntry = true;
            continue;
        }
        if (arg == "--reopen") {
            o.edit.reopen = true;
            continue;
        }
        // Prints every usage text and exits with 0 at once, so any words or options after --help
        // are never examined.
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            std::fputs(kEditUsage, stdout);
#ifndef _WIN32
            std::fputs(kEditX11Usage, stdout);
            std::fputs(kGalleryUsage, stdout);
#endif
            std::exit(0);
        }
        // Without '=', the next argument is taken as the value whatever it looks like: "--program
        // --trace" uses "--trace" as the file name.
        if (!hasValue) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "nevikhost: %s needs a value\n", arg.c_str());
                return false;
            }
            value = argv[++i];
        }
        long long n = 0;
        double x = 0.0;
        // Each typed branch assigns ok inside its own condition. On a bad value the condition
        // fails and the chain falls through. The last branch tests ok, so an option known by name
        // but given a bad value is reported as an invalid value rather than as an unknown option.
        bool ok = true;
        if (arg == "--host-vendor") {
            o.host.vendor = value;
        } else if (arg == "--host-product") {
            o.host.product = value;
        } else if (arg == "--host-vendor-version" && (ok = ParseLong(value, INT32_MIN, INT32_MAX, n))) {
            o.host.vendorVersion = static_cast<VstInt32>(n);
        } else if (arg == "--host-vst-version" && (ok = ParseLong(value, INT32_MIN, INT32_MAX, n))) {
            o.host.vstVersion = static_cast<VstInt32>(n);
        } else if (arg == "--host-current-id" && (ok = ParseLong(value, INT32_MIN, UINT32_MAX, n))) {
            o.host.currentId = static_cast<VstInt32>(static_cast<std::uint32_t>(n));
        } else if (arg == "--host-can-do") {
            // The last '=' separates TEXT from N, so TEXT may itself contain '=': "a=b=1" answers
            // 1 to "a=b". An empty TEXT, or a missing or non-numeric N, counts as an invalid
            // value.
            const auto eq = value.rfind('=');
            ok = eq != std::string::npos && eq > 0 && ParseLong(value.substr(eq + 1), INT32_MIN, INT32_MAX, n);
            if (ok)
                o.host.SetCanDo(value.substr(0, eq), static_cast<VstInt32>(n));
        } else if (arg == "--rate" && (ok = ParseReal(value, 1000.0, 1536000.0, x))) {
            o.host.sampleRate = x;
            o.rateGiven = true;
        } else if (arg == "--block" && (ok = ParseLong(value, 1, 1 << 20, n))) {
            o.host.blockSize = static_cast<VstInt32>(n);
        } else if (arg == "--tempo" && (ok = ParseReal(value, 0.0, 10000.0, x))) {
            o.host.tempo = x;
        } else if (arg == "--program-slot" && (ok = ParseLong(value, 0, INT32_MAX, n))) {
            o.programSlot = static_cast<int>(n);
        } else if (arg == "--program") {
            o.programFile = value;
        } else if (arg == "--can-do") {
            o.extraCanDo.push_back(value);
        } else if (arg == "--tail" && (ok = ParseReal(value, 0.0, 3600.0, x))) {
            o.tailSeconds = x;
        } else if (arg == "--signal") {
            ok = ParseTestSignal(value, o.signal);
        } else if (arg == "--automate") {
            AutomationRamp ramp;
            if ((ok = ParseAutomationRamp(value, ramp)))
                o.automation.push_back(ramp);
        } else if (arg == "--length" && (ok = ParseReal(value, 0.0, 3600.0, x))) {
            o.signalSeconds = x;
        } else if (arg == "--seconds" && (ok = ParseReal(value, 0.0, 86400.0, x))) {
            o.stress.seconds = x;
        } else if (arg == "--request-interval" && (ok = ParseReal(value, 1.0, 1e6, x))) {
            o.stress.requestIntervalUs = x;
        } else if (arg == "--load-threads" && (ok = ParseLong(value, 0, 64, n))) {
            o.stress.loadThreads = static_cast<int>(n);
        } else if (ParseEditOption(arg, value, o.edit, ok)) {
#ifndef _WIN32
        } else if (ParseX11EditOption(arg, value, o.edit, ok)) {
        } else if (ParseGalleryOption(arg, value, o.gallery, ok)) {
#endif
        } else if (ok) {
            std::fprintf(stderr, "nevikhost: unknown option %s\n%s", arg.c_str(), kUsage);
            return false;
        }
        if (!ok) {
            std::fprintf(stderr, "nevikhost: invalid value '%s' for %s\n", value.c_str(), arg.c_str());
            return false;
        }
    }
    return true;
}

// One line of "key: value" output; control characters in the value become '?', so that every
// key stays on its own line whatever a plug-in returns.
void PrintField(const std::string& key, const std::string& value) {
    // Only bytes below 0x20 and DEL are replaced. Bytes from 0x80 up pass unchanged, because the
    // cast to unsigned char stops them from counting as negative and so below 0x20.
    std::string clean = value;
    for (char& c : clean) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    }
    std::printf("%s: %s\n", key.c_str(), clean.c_str());
}

void PrintField(const std::string& key, long long value) {
    std::printf("%s: %lld\n", key.c_str(), value);
}

// Always eight upper-case hex digits, so a flag word of 5 prints as 0x00000005.
void PrintHex(const std::string& key, std::uint32_t value) {
    std::printf("%s: 0x%08" PRIX32 "\n", key.c_str(), value);
}

//-----------------------------------------------------------------------------
// [SECTION] Session (load, create, open, program)
//-----------------------------------------------------------------------------

// A module and one opened instance, prepared as every command needs it: opened, sample rate and
// block size set, then the program slot and the program file applied. The instance goes before
// the module.
struct Session {
    std::unique_ptr<VstModule> module;
    std::unique_ptr<VstInstance> instance;

    // The explicit resets release the instance before the module whatever order the members are
    // declared in. A Session left partly filled by a failed OpenSession is torn down the same way.
    ~Session() {
        instance.reset();
        module.reset();
    }
};

// The checks run in order: the file loads and parses, its plug-in id equals this uniqueID, and
// then either the chunk form applies (only if the plug-in declares effFlagsProgramChunks) or the
// parameter form (only if the value count equals numParams). Every check comes before the first
// change, so a failure leaves the instance untouched and error prefixed with the path.
bool ApplyProgramFile(VstInstance& instance, const std::string& path, std::string& error) {
    std::vector<std::uint8_t> bytes;
    ProgramFile file;
    if (!LoadFileBytes(path, bytes, error))
        return false;
    if (!ParseProgramFileBytes(bytes, file, error)) {
        error = path + ": " + error;
        return false;
    }
    const AEffect* effect = instance.effect();
    const auto ownId = static_cast<std::uint32_t>(effect->uniqueID);
    // Both ids are compared and printed as unsigned 32-bit values, so a negative uniqueID appears
    // in the same hex form as info's unique-id line.
    if (file.pluginId != ownId) {
        char text[160];
        std::snprintf(text, sizeof(text), ": the program is for plug-in 0x%08" PRIX32 ", this is 0x%08" PRIX32, file.pluginId,
                      ownId);
        error = path + text;
        return false;
    }
    if (file.formatMagic == kFourCcOpaqueChunk) {
        if (!instance.hasFlag(effFlagsProgramChunks)) {
            error = path + ": the program is a chunk but the plug-in does not take chunks";
            return false;
        }
        // The chunk path returns here, so the name stored in the file is not sent on this path.
        instance.SetChunk(file.chunk, true);
        return true;
    }
    if (file.parameters.size() != static_cast<std::size_t>(effect->numParams)) {
        error = path + ": the program has " + std::to_string(file.parameters.size()) +
                " parameter values, the plug-in " + std::to_string(effect->numParams);
        return false;
    }
    // Without a setParameter entry the values are skipped without a message, but the program name
    // below is still sent.
    if (effect->setParameter) {
        for (std::size_t i = 0; i < file.parameters.size(); ++i)
            instance.effect()->setParameter(instance.effect(), static_cast<VstInt32>(i), file.parameters[i]);
    }
    // The name is copied into a writable, NUL-terminated buffer because the dispatcher takes a
    // non-const pointer; an empty name sends only the terminator.
    std::vector<char> name(file.name.begin(), file.name.end());
    name.push_back('\0');
    instance.Dispatch(effSetProgramName, 0, 0, name.data());
    return true;
}

// The instance is opened and given its rate and block size before any program change, and the slot
// is set before the file, so --program overrides what --program-slot chose. On failure the message
// is printed here, and the partly filled Session is left for the caller's destructor.
bool OpenSession(const Options& o, const std::string& path, Session& s) {
    std::string error;
    s.module = VstModule::Load(path, error);
    // Create runs only when the module loaded; either failure leaves instance empty and error
    // holding the message of the step that failed.
    if (s.module)
        s.instance = VstInstance::Create(*s.module, o.host, error);
    if (!s.instance) {
        std::fprintf(stderr, "nevikhost: %s\n", error.c_str());
        return false;
    }
    VstInstance& instance = *s.instance;
    instance.Open();
    instance.ApplyAudioSettings();
    if (o.programSlot >= 0) {
        // Slots are 0-based: with 16 programs, 15 is the last valid slot, and 16 is refused before
        // anything is dispatched.
        if (o.programSlot >= instance.effect()->numPrograms) {
            std::fprintf(stderr, "nevikhost: program slot %d is out of range (the plug-in has %d programs)\n",
                         o.programSlot, instance.effect()->numPrograms);
            return false;
        }
        instance.Dispatch(effSetProgram, 0, o.programSlot);
    }
    if (!o.programFile.empty() && !ApplyProgramFile(instance, o.programFile, error)) {
        std::fprintf(stderr, "nevikhost: %s\n", error.c_str());
        return false;
    }
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] info
//-----------------------------------------------------------------------------

// A parameter's display and label as one text, bytes above 0x7F written as "\xHH" (an SI micro
// sign is one such byte), so that the lines compare alike on every system.
std::string ParameterText(VstInstance& instance, VstInt32 index) {
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on "literal" + string&&.
    std::string text = "[";
    // Display comes first, then label, each in brackets, for example "[-6.0] [dB]"; the escape
    // pass below then works on the joined text.
    text += instance.GetString(effGetParamDisplay, index);
    text += "] [";
    text += instance.GetString(effGetParamLabel, index);
    text += "]";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Each byte from 0x80 up becomes four characters, so a byte 0xC3 reads "\xC3". ASCII
        // bytes, control characters included, are copied as they are and left to PrintField.
        if (byte < 0x80) {
            out += c;
            continue;
        }
        char escaped[8];
        std::snprintf(escaped, sizeof(escaped), "\\x%02X", byte);
        out += escaped;
    }
    return out;
}

// Per parameter: its current value and text, its properties' label and category, and its text and
// the value read back after setting it to 0, 0.5 and 1 ("param.N.at"). The program is restored
// through its chunk afterwards, so the lines that follow see the program as it was.
void PrintParameters(VstInstance& instance) {
    // With either getParameter or setParameter missing, nothing is printed, because the sweep must
    // write values and read them back.
    AEffect* effect = instance.effect();
    if (effect->numParams <= 0 || !effect->getParameter || !effect->setParameter)
        return;
    const bool chunks = instance.hasFlag(effFlagsProgramChunks);
    // The chunk is taken once, before any parameter is touched, so every restore returns to the
    // program as it was on entry.
    const std::vector<std::uint8_t> saved = chunks ? instance.GetChunk(true) : std::vector<std::uint8_t>{};
    std::vector<float> values;
    for (VstInt32 i = 0; i < effect->numParams; ++i) {
        const std::string key = "param." + std::to_string(i);
        char value[32];
        // Kept for the non-chunk restore at the end of this iteration; values grows by one entry
        // per parameter.
        values.push_back(effect->getParameter(effect, i));
        std::snprintf(value, sizeof(value), "%.4f", static_cast<double>(values.back()));
        PrintField(key + ".value", value);
        PrintField(key + ".text", ParameterText(instance, i));
        VstParameterProperties properties{};
        // Only a dispatcher result of exactly 1 counts as supported; any other result prints no
        // properties line.
        if (instance.Dispatch(effGetParameterProperties, i, 0, &properties) == 1) {
            // The plug-in may fill the fixed-size fields to their end, so the last byte is forced
            // to 0 to end the text inside the struct.
            properties.label[sizeof properties.label - 1] = 0;
            properties.categoryLabel[sizeof properties.categoryLabel - 1] = 0;
            PrintField(key + ".properties", std::string(properties.label) + " / " + properties.categoryLabel +
                                                " / flags " + std::to_string(properties.flags));
        }
        std::string sweep;
        for (const float x : {0.0f, 0.5f, 1.0f}) {
            effect->setParameter(effect, i, x);
            char readBack[48];
            // Each step reads "X -> V " followed by the bracketed text, and the steps are joined
            // by " / ". A parameter that snaps 0.5 to 0.25 shows "0.5 -> 0.2500 [...] [...]".
            std::snprintf(readBack, sizeof(readBack), "%g -> %.4f ", static_cast<double>(x),
                          static_cast<double>(effect->getParameter(effect, i)));
            sweep += (sweep.empty() ? "" : " / ") + std::string(readBack) + ParameterText(instance, i);
        }
        PrintField(key + ".at", sweep);
        // Restoring after each parameter rather than once at the end means the next parameter's
        // value line is read from the untouched program. For chunk plug-ins the whole program is
        // reloaded every time.
        if (chunks)
            instance.SetChunk(saved, true);
        else
            effect->setParameter(effect, i, values.back());
    }
}

int CommandInfo(const Options& o) {
    Session s;
    // Run has already checked that positional holds exactly the command and the plug-in path.
    if (!OpenSession(o, o.positional[1], s))
        return kExitFailure;
    VstInstance& instance = *s.instance;
    const AEffect* effect = instance.effect();

    PrintField("path", o.positional[1]);
    PrintField("entry", s.module->entryName());
    // What the plug-in asked before the entry point returned; a host cannot always answer then.
    std::string entryQueries;
    // The opcodes are joined by single spaces, so two queries print as "1 2"; with none the field
    // reads "none".
    for (VstInt32 opcode : instance.log().entryQueries)
        entryQueries.append(entryQueries.empty() ? "" : " ").append(std::to_string(opcode));
    PrintField("entry-queries", entryQueries.empty() ? "none" : entryQueries);
    PrintField("name", instance.GetString(effGetEffectName));
    PrintField("vendor", instance.GetString(effGetVendorString));
    PrintField("product", instance.GetString(effGetProductString));
    PrintField("vendor-version", static_cast<long long>(instance.Dispatch(effGetVendorVersion)));
    PrintHex("unique-id", static_cast<std::uint32_t>(effect->uniqueID));
    PrintField("version", effect->version);
    PrintField("inputs", effect->numInputs);
    PrintField("outputs", effect->numOutputs);
    PrintField("initial-delay", effect->initialDelay);
    PrintField("programs", effect->numPrograms);
    for (VstInt32 i = 0; i < effect->numPrograms; ++i)
        PrintField("program." + std::to_string(i), instance.GetString(effGetProgramNameIndexed, i));
    PrintField("current-program", static_cast<long long>(instance.Dispatch(effGetProgram)));
    PrintField("params", effect->numParams);
    for (VstInt32 i = 0; i < effect->numParams; ++i)
        PrintField("param." + std::to_string(i), instance.GetString(effGetParamName, i));
    // Comes after the program list and the parameter names, and it restores the program, so the
    // lines that follow, the chunk size included, describe the program as opened.
    PrintParameters(instance);
    PrintHex("flags", static_cast<std::uint32_t>(effect->flags));
    PrintField("category", static_cast<long long>(instance.Dispatch(effGetPlugCategory)));
    PrintHex("identify", static_cast<std::uint32_t>(instance.Dispatch(effIdentify)));
    PrintField("vst-version", static_cast<long long>(instance.Dispatch(effGetVstVersion)));
    if (instance.hasFlag(effFlagsProgramChunks))
        PrintField("program-chunk-size", static_cast<long long>(instance.GetChunk(true).size()));
    // The fixed questions come first and the --can-do ones follow in the order given, so a
    // repeated question is asked and printed twice.
    std::vector<std::string> questions(std::begin(kCanDoQuestions), std::end(kCanDoQuestions));
    questions.insert(questions.end(), o.extraCanDo.begin(), o.extraCanDo.end());
    for (const std::string& question : questions) {
        // Copied into a writable NUL-terminated buffer, since effCanDo's pointer argument is not
        // const.
        std::vector<char> text(question.begin(), question.end());
        text.push_back('\0');
        PrintField("can-do." + question, static_cast<long long>(instance.Dispatch(effCanDo, 0, 0, text.data())));
    }
    std::fflush(stdout);
    return 0;
}

//-----------------------------------------------------------------------------
// [SECTION] save-program
//-----------------------------------------------------------------------------

int CommandSaveProgram(const Options& o) {
    Session s;
    if (!OpenSession(o, o.positional[1], s))
        return kExitFailure;
    VstInstance& instance = *s.instance;
    const AEffect* effect = instance.effect();

    ProgramFile file;
    file.formatVersion = 1;
    file.pluginId = static_cast<std::uint32_t>(effect->uniqueID);
    file.pluginVersion = static_cast<std::uint32_t>(effect->version);
    // A negative numParams is stored as 0 instead of wrapping to a huge unsigned count.
    file.parameterCount = static_cast<std::uint32_t>(std::max(effect->numParams, 0));
    file.name = instance.GetString(effGetProgramName);
    // The form follows the plug-in's flag, as ApplyProgramFile expects when it reads the file
    // back: a chunk for chunk plug-ins, a parameter list otherwise.
    if (instance.hasFlag(effFlagsProgramChunks)) {
        file.formatMagic = kFourCcOpaqueChunk;
        file.chunk = instance.GetChunk(true);
        // An empty chunk is refused before anything is written, so no output file is created.
        if (file.chunk.empty()) {
            std::fprintf(stderr, "nevikhost: the plug-in returned no program chunk\n");
            return kExitFailure;
        }
    } else {
        file.formatMagic = kFourCcParameters;
        for (VstInt32 i = 0; i < effect->numParams; ++i)
            file.parameters.push_back(effect->getParameter ? effect->getParameter(instance.effect(), i) : 0.0f);
    }
    const std::vector<std::uint8_t> bytes = ProgramFileBytes(file);
    std::string error;
    if (!SaveFileBytes(o.positional[2], bytes, error)) {
        std::fprintf(stderr, "nevikhost: %s\n", error.c_str());
        return kExitFailure;
    }
    PrintField("program-file", o.positional[2]);
    PrintField("program-name", file.name);
    PrintField("bytes", static_cast<long long>(bytes.size()));
    // 0 for a parameter-list file, because chunk stays empty on that path.
    PrintField("chunk-bytes", static_cast<long long>(file.chunk.size()));
    return 0;
}

//-----------------------------------------------------------------------------
// [SECTION] render
//-----------------------------------------------------------------------------

int CommandRender(const Options& options) {
#ifndef _WIN32
    // --all-factory sets a non-empty gallery folder. The only word allowed after "render" is then
    // the plug-in, and the gallery code takes over completely.
    if (!options.gallery.folder.empty()) {
        if (options.positional.size() != 2) {
            std::fprintf(stderr, "nevikhost: render --all-factory DIR takes the plug-in alone\n");
            return kExitUsage;
        }
        return RunGallery(options.host, options.positional[1], options.gallery);
    }
#endif
    // Run lets "render PLUGIN" through because the gallery form also has two words; without a
    // gallery folder it is refused here.
    if (options.positional.size() < 3) {
        std::fprintf(stderr, "nevikhost: wrong number of arguments for render\n%s", kUsage);
        return kExitUsage;
    }
    Options o = options;  // the input file may set the sample rate
    // Four words mean render PLUGIN IN OUT and three mean a built-in signal; in both cases the
    // output is the last word.
    const bool fromFile = o.positional.size() == 4;
    const std::string& outPath = o.positional.back();
    std::string error;
    AudioData input;
    if (fromFile) {
        // Writing the output would destroy the input before anyone heard it: refused, however the
        // two paths are spelled.
        if (SameFile(o.positional[2], outPath)) {
            std::fprintf(stderr, "nevikhost: the output %s names the input file %s: choose another output\n",
                         outPath.c_str(), o.positional[2].c_str());
            return kExitFailure;
        }
        // The file is read before the session opens, so the plug-in is opened at the file's rate.
        if (!ReadAudioFile(o.positional[2], input, error)) {
            std::fprintf(stderr, "nevikhost: %s\n", error.c_str());
            return kExitFailure;
        }
        if (input.truncated())
            std::fprintf(stderr,
                         "nevikhost: warning: %s is shorter than its header says (%llu of %llu frames): rendering the "
                         "frames it holds\n",
                         o.positional[2].c_str(), static_cast<unsigned long long>(input.frames()),
                         static_cast<unsigned long long>(input.announcedFrames));
        // No resampling: the file's rate is the processing rate.
        if (o.rateGiven && std::fabs(o.host.sampleRate - input.sampleRate) > 0.5) {
            // The tolerance is 0.5 Hz: with a 44100 Hz file, --rate 44100.3 is accepted and --rate
            // 48000 is refused as a usage error.
            std::fprintf(stderr, "nevikhost: %s is at %.0f Hz but --rate asks for %.0f Hz (nevikhost does not resample)\n",
                         o.positional[2].c_str(), input.sampleRate, o.host.sampleRate);
            return kExitUsage;
        }
        o.host.sampleRate = input.sampleRate;
    }
    Session s;
    if (!OpenSession(o, o.positional[1], s))
        return kExitFailure;
    VstInstance& instance = *s.instance;
    // Checked after the program is applied; no output file is written in this case.
    if (instance.effect()->numOutputs <= 0) {
        std::fprintf(stderr, "nevikhost: the plug-in has no outputs\n");
        return kExitFailure;
    }
    if (!fromFile) {
        // A plug-in that reports no inputs still gets one channel of test signal.
        const auto channels = static_cast<std::size_t>(std::max(instance.effect()->numInputs, 1));
        input = MakeTestSignal(o.signal, o.host.sampleRate, o.signalSeconds, channels);
    }
    std::vector<AutomationRamp> ramps = o.automation;
    // Resolved only now, after opening, because the ramps name this instance's parameters; any
    // failure is treated as a usage error.
    if (!ResolveAutomation(instance, ramps, error)) {
        std::fprintf(stderr, "nevikhost: %s\n", error.c_str());
        return kExitUsage;
    }
    AudioData output;
    RenderStats stats;
    Render(instance, input, o.tailSeconds, output, stats, ramps);
    if (!WriteAudioFile(outPath, output, error)) {
        std::fprintf(stderr, "nevikhost: %s\n", error.c_str());
        return kExitFailure;
    }
    PrintField("output", outPath);
    // The rate is rounded to the nearest hertz: 44100.4 prints 44100.
    PrintField("rate", static_cast<long long>(output.sampleRate + 0.5));
    PrintField("channels", static_cast<long long>(output.channels.size()));
    PrintField("frames", static_cast<long long>(output.frames()));
    PrintField("blocks", static_cast<long long>(stats.blocks));
    PrintField("time-queries", instance.log().timeQueries.load());
    PrintField("non-finite", static_cast<long long>(stats.nonFinite));
    // One line per entry of stats.peak, each with six significant digits.
    for (std::size_t c = 0; c < stats.peak.size(); ++c) {
        char text[32];
        std::snprintf(text, sizeof(text), "%.6g", static_cast<double>(stats.peak[c]));
        PrintField("peak." + std::to_string(c), text);
    }
    return 0;
}

//-----------------------------------------------------------------------------
// [SECTION] stress
//-----------------------------------------------------------------------------

// Exits with 1 when a block was left unwritten or a chunk request answered with nothing.
int CommandStress(const Options& o) {
    Session s;
    if (!OpenSession(o, o.positional[1], s))
        return kExitFailure;
    StressStats stats;
    RunStress(*s.instance, o.stress, stats);
    // Rounded to whole seconds: 2.5 prints 3 and 0.4 prints 0.
    PrintField("seconds", static_cast<long long>(o.stress.seconds + 0.5));
    PrintField("blocks", static_cast<long long>(stats.blocks));
    PrintField("unwritten-blocks", static_cast<long long>(stats.unwrittenBlocks));
    PrintField("late-blocks", static_cast<long long>(stats.lateBlocks));
    char text[32];
    std::snprintf(text, sizeof(text), "%.3f", stats.longestBlockMs);
    PrintField("longest-block-ms", text);
    PrintField("chunk-requests", static_cast<long long>(stats.chunkRequests));
    PrintField("empty-chunks", static_cast<long long>(stats.emptyChunks));
    PrintField("chunk-loads", static_cast<long long>(stats.chunkLoads));
    PrintField("program-changes", static_cast<long long>(stats.programChanges));
    std::fflush(stdout);
    // Late blocks and the longest block time are reported but do not change the exit code.
    return stats.unwrittenBlocks == 0 && stats.emptyChunks == 0 ? 0 : kExitFailure;
}

//-----------------------------------------------------------------------------
// [SECTION] main
//-----------------------------------------------------------------------------

int Run(int argc, char** argv) {
    Options o;
    // ParseOptions has already printed the reason, so this only maps a usage error to exit code 2.
    if (!ParseOptions(argc, argv, o))
        return kExitUsage;
    if (o.positional.empty()) {
        std::fprintf(stderr, "%s", kUsage);
        return kExitUsage;
    }
    // Command, and the number of words it takes with its own name.
    static const struct {
        const char* name;
        // The word counts include the command name; SIZE_MAX leaves decode with no upper bound,
        // but it still needs at least one file.
        std::size_t minWords, maxWords;
        int (*run)(const Options&);
    } kCommands[] = {
        {"info", 2, 2, CommandInfo},
        {"save-program", 3, 3, CommandSaveProgram},
        {"render", 2, 4, CommandRender},  // 2: render --all-factory DIR PLUGIN
        {"stress", 2, 2, CommandStress},
        {"edit", 3, 3, [](const Options& given) {
             // A lambda without captures converts to the plain function pointer that the table
             // holds.
             return RunEdit(given.host, given.positional[1], given.positional[2], given.edit);
         }},
#ifndef _WIN32
        {"decode", 2, SIZE_MAX, [](const Options& given) {
             return RunDecode(std::vector<std::string>(given.positional.begin() + 1, given.positional.end()));
         }},
#endif
    };
    const std::string& command = o.positional[0];
    for (const auto& entry : kCommands) {
        if (command != entry.name)
            continue;
        if (o.positional.size() < entry.minWords || o.positional.size() > entry.maxWords) {
            std::fprintf(stderr, "nevikhost: wrong number of arguments for %s\n%s", entry.name, kUsage);
            return kExitUsage;
        }
        // The first entry with a matching name wins, and the command receives the whole Options,
        // positional words included.
        return entry.run(o);
    }
    std::fprintf(stderr, "nevikhost: unknown command '%s'\n%s", command.c_str(), kUsage);
    return kExitUsage;
}

}  // namespace
}  // namespace nevikhost

int main(int argc, char** argv) {
#if defined(_WIN32)
    // The same bytes on every platform: lines end in "\n", not "\r\n", so that one parser reads
    // the output of the native and the Windows host alike.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    return nevikhost::Run(argc, argv);
}
