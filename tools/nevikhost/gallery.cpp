// gallery.cpp: `nevikhost render --all-factory DIR` and `nevikhost decode` (see gallery.h).
//
// Index of this file
//   [SECTION] Options
//   [SECTION] Helper programs     sox and espeak-ng, run without a shell
//   [SECTION] Files               Ogg Vorbis writing, PNG size, text files
//   [SECTION] Factory programs    the archive in the module, the library's scan
//   [SECTION] Sources             the three dry sources and the pink noise
//   [SECTION] One program         four renders, the pictures, the figures
//   [SECTION] Gallery
//   [SECTION] decode

#include "gallery.h"

#include "audio_file.h"
#include "gallery_measure.h"
#include "gallery_page.h"
#include "program_file.h"
#include "render.h"

#include "library/preset_library.h"
#include "program/program_file.h"
#include "program/program_record.h"
#include "vfs/vfs.h"
#include "vfs/vfs_file.h"
#include "vfs/zip_node.h"

#include <fcntl.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

extern char** environ;

namespace nevikhost {

//-----------------------------------------------------------------------------
// [SECTION] Options
//-----------------------------------------------------------------------------

const char* const kGalleryUsage =
    "render --all-factory (the preview gallery of every factory program; Linux):\n"
    "  --all-factory DIR           render every factory program into DIR with index.html\n"
    "                              (usage: nevikhost [options] render --all-factory DIR PLUGIN)\n"
    "  --presets FILE.zip          the programs of this archive instead of the module's own\n"
    "  --only TEXT                 only the programs whose name holds TEXT\n"
    "  --programs N                only N programs, spread evenly over the library's order\n"
    "  --max-seconds S             no render longer than S seconds (default: full lengths)\n"
    "decode (Linux):\n"
    "  nevikhost decode FILE...    read every file to its end with libsndfile\n";

// Returns true when `name` is one of the gallery options, so the caller can offer any other name
// to its other parsers; `ok` then reports whether the value was accepted. `--only` takes any
// value, even an empty one, and leaves `ok` as the caller set it.
bool ParseGalleryOption(const std::string& name, const std::string& value, GalleryOptions& gallery, bool& ok) {
    char* end = nullptr;
    if (name == "--all-factory") {
        ok = !value.empty();
        gallery.folder = value;
    } else if (name == "--only") {
        gallery.only = value;
    } else if (name == "--presets") {
        ok = !value.empty();
        gallery.archive = value;
    } else if (name == "--programs") {
        const long long n = std::strtoll(value.c_str(), &end, 10);
        // The empty check is needed because strtoll on "" leaves `end` at the terminating NUL and
        // returns 0. For example, "12" is accepted, "12x" stops at 'x' and is refused, and "0" is
        // below the range.
        ok = !value.empty() && *end == '\0' && n >= 1 && n <= 100000;
        // A refused value stores 0, which SpreadPositions reads as "every program".
        gallery.programs = ok ? static_cast<std::size_t>(n) : 0;
    } else if (name == "--max-seconds") {
        const double s = std::strtod(value.c_str(), &end);
        // strtod also parses "inf" and "nan", which isfinite turns away; the accepted range is
        // above 0 and up to 3600 seconds.
        ok = !value.empty() && *end == '\0' && std::isfinite(s) && s > 0 && s <= 3600;
        // A value of 0 means "no limit" to Limit.
        gallery.maxSeconds = ok ? s : 0;
    } else {
        return false;
    }
    return true;
}

namespace {

namespace fs = std::filesystem;

// Lengths of the full gallery, in seconds; --max-seconds shortens every render to its value.
constexpr double kImpulseSeconds = 8.0;   // the impulse response, long enough for a 8 s T60
constexpr double kSourceTailSeconds = 3.0;  // after the drums and the speech
constexpr double kPinkSeconds = 4.0;      // the level is measured over the second half
constexpr double kPinkDbfs = -20.0;
constexpr double kDecaySkipSeconds = 0.002;  // the dry impulse is not the program's decay
// The text espeak-ng speaks for the speech source.
constexpr const char* kSpokenPhrase = "Listen to the room: a single voice, sharp and soft, then silence.";

//-----------------------------------------------------------------------------
// [SECTION] Helper programs
//-----------------------------------------------------------------------------

// Runs `arguments` (arguments[0] found on PATH) with stdout to /dev/null; stderr stays ours.
// False, with a reason, when it cannot start or ends other than with exit code 0.
bool RunProgram(const std::vector<std::string>& arguments, std::string& error) {
    // The pointers point into `arguments`, which outlives the spawn because RunProgram waits for
    // the child before returning.
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    // The exec-style argument vector must end in a null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout goes to /dev/null so that helper output never mixes with the "program:"
    // lines the gallery prints on stdout.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    // posix_spawnp searches PATH for arguments[0] and returns an error number instead of setting
    // errno, hence strerror(started).
    const int started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    // The file actions are only needed during the spawn call, so they are released whether or not
    // it succeeded.
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        error = "cannot run " + arguments[0] + ": " + std::strerror(started) +
                " (tools/setup-debian.sh installs it)";
        return false;
    }
    int status = 0;
    // The wait is retried when a signal interrupts it, so the child is still reaped and its status
    // read.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            error = "lost " + arguments[0];
            return false;
        }
    }
    // Death by a signal counts as failure, just like a non-zero exit. The message names the last
    // argument, which in every call here is the output file or the spoken text.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = arguments[0] + " failed (" + arguments.back() + ")";
        return false;
    }
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Files
//-----------------------------------------------------------------------------

// Ogg Vorbis at quality 0.5 of libsndfile's scale (about 160 kbit/s for stereo), written in
// blocks: the encoder buffers every frame it is given at once.
bool WriteOggVorbis(const std::string& path, const AudioData& audio, std::string& error) {
    SF_INFO info{};
    // Rounds to the nearest whole rate, for example 44100.4 gives 44100.
    info.samplerate = static_cast<int>(audio.sampleRate + 0.5);
    info.channels = static_cast<int>(audio.channels.size());
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        error = "cannot create " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    double compression = 0.5;
    // The result of setting the quality is not checked; the file is written either way.
    sf_command(file, SFC_SET_COMPRESSION_LEVEL, &compression, sizeof compression);
    constexpr std::size_t kBlock = 4096;
    const std::size_t channels = audio.channels.size();
    // One interleave buffer of kBlock frames is reused for every block; a short last block uses
    // only its front.
    std::vector<float> interleaved(kBlock * channels);
    bool written = true;
    // Stops after the first short write. For example, 10000 frames are written as 4096, 4096 and
    // 1808.
    for (std::size_t at = 0; at < audio.frames() && written; at += kBlock) {
        const std::size_t n = std::min(kBlock, audio.frames() - at);
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t c = 0; c < channels; ++c)
                interleaved[i * channels + c] = std::clamp(audio.channels[c][at + i], -1.0f, 1.0f);
        written = sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(n)) == static_cast<sf_count_t>(n);
    }
    // The file is closed even after a failed write so the handle is released; a failing close also
    // counts as an error.
    if (sf_close(file) != 0 || !written) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// Width and height from a PNG's IHDR; false when the file is not a PNG.
bool PngSize(const std::string& path, int& width, int& height) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 24 bytes are the minimum: an 8-byte signature, a 4-byte chunk length, "IHDR" at offset 12,
    // then the width at 16 and the height at 20.
    if (!LoadFileBytes(path, bytes, error) || bytes.size() < 24 || std::memcmp(bytes.data(), kSignature, 8) != 0 ||
        std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
        return false;
    // Reads a big-endian 32-bit value. For example, the bytes 00 00 01 54 give 340.
    auto be32 = [&](std::size_t at) {
        return static_cast<int>((std::uint32_t(bytes[at]) << 24) | (std::uint32_t(bytes[at + 1]) << 16) |
                                (std::uint32_t(bytes[at + 2]) << 8) | std::uint32_t(bytes[at + 3]));
    };
    width = be32(16);
    height = be32(20);
    return true;
}

// Binary mode writes "\n" unchanged. The stream state is checked after close(), so a failure while
// flushing is reported as well.
bool WriteText(const fs::path& path, const std::string& text, std::string& error) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (!out) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Factory programs
//-----------------------------------------------------------------------------

struct FactoryProgram {
    std::string category;                 // decoded folder name
    std::string name;                     // the record's name
    // Like `name`, taken from the record's fixed-size field, so it is cut at that field's length.
    std::string description;
    std::vector<std::uint8_t> fileBytes;  // the program file (.fxp) as stored
};

// The MemoryFile under `root` holds a pointer into `bytes`, so `bytes` must not be resized or
// replaced while `root` is in use. Moving the vector keeps its buffer.
struct FactoryArchive {
    std::vector<std::uint8_t> bytes;      // the ZIP; the node reads it in place
    nevik::Ref<nevik::VfsDirectory> root; // "/res" is the archive
};

// The bytes are stored in the archive first and the ZIP node is opened over that stored buffer.
// The mount counts as a success when "presets" exists or can be listed; either check is enough.
bool MountArchive(std::vector<std::uint8_t> bytes, FactoryArchive& archive) {
    archive.bytes = std::move(bytes);
    archive.root = nevik::MakeRef<nevik::VfsDirectory>();
    auto file = nevik::MakeRef<nevik::MemoryFile>(static_cast<const void*>(archive.bytes.data()), archive.bytes.size());
    auto node = nevik::MakeRef<nevik::ZipNode>(std::move(file));
    // If a construction fails or the ZIP does not open, the result is false with `root` left
    // unmounted.
    if (!archive.root || !node || !node->IsOpen())
        return false;
    archive.root->Mount("res", node);
    return node->Exists("presets") || node->OpenListing("presets");
}

// The module carries "presets.zip" as a byte array (Linux: in its read-only data; Windows: as a
// resource), stored as is. Every ZIP ends in an end record ("PK\5\6") that gives the size and
// offset of its central directory, which points back to the archive's first byte; the first such
// archive (from the end) that lists "presets/" is the factory collection.
bool FindModuleArchive(const std::vector<std::uint8_t>& module, FactoryArchive& archive) {
    // The fixed part of the end record is 22 bytes: the central directory's size is at offset 12,
    // its offset at 16, and the comment length at 20.
    constexpr std::size_t kEndRecord = 22;
    // Reads 2 or 4 little-endian bytes. For example, 10 00 00 00 gives 16.
    auto le = [&](std::size_t at, int bytes) {
        std::uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = (v << 8) | module[at + static_cast<std::size_t>(i)];
        return v;
    };
    // Walks backwards from the last position where a whole end record fits, down to 0; `at-- > 0`
    // tests before decrementing, so 0 is checked too. A module shorter than 22 bytes gives no
    // iterations.
    for (std::size_t at = module.size() >= kEndRecord ? module.size() - kEndRecord + 1 : 0; at-- > 0;) {
        if (std::memcmp(module.data() + at, "PK\5\6", 4) != 0)
            continue;
        const std::size_t directorySize = le(at + 12, 4), directoryOffset = le(at + 16, 4);
        const std::size_t commentSize = le(at + 20, 2);
        // The directory ends where the end record starts. Example: an archive starting at module
        // offset 1000 with directory offset 500 and size 100 has its end record at 1600, so start
        // = 1600 - 100 - 500 = 1000. The comment must also fit inside the module.
        if (directorySize + directoryOffset > at || at + kEndRecord + commentSize > module.size())
            continue;
        const std::size_t start = at - directorySize - directoryOffset;
        // A true archive starts with a local header and its directory starts with a central
        // header. This turns away stray "PK\5\6" bytes elsewhere in the module.
        if (std::memcmp(module.data() + start, "PK\3\4", 4) != 0 ||
            (directorySize > 0 && std::memcmp(module.data() + start + directoryOffset, "PK\1\2", 4) != 0))
            continue;
        const auto first = module.begin() + static_cast<std::ptrdiff_t>(start);
        const auto last = module.begin() + static_cast<std::ptrdiff_t>(at + kEndRecord + commentSize);
        // Only the archive's own bytes are copied. If they do not mount, the search goes on to
        // earlier end records.
        if (MountArchive(std::vector<std::uint8_t>(first, last), archive))
            return true;
    }
    return false;
}

// Measures the size by seeking to the end, then rewinds so the read starts at byte 0 even after an
// earlier reader moved the position. A size of 0 or a failed seek gives false.
bool ReadWhole(nevik::VfsFile& file, std::vector<std::uint8_t>& bytes) {
    const std::int64_t size = file.Seek(0, nevik::kSeekEnd);
    file.Seek(0, nevik::kSeekStart);
    if (size <= 0)
        return false;
    bytes.resize(static_cast<std::size_t>(size));
    return file.Read(bytes.data(), 1, bytes.size()) == bytes.size();
}

// Every program of the archive in the library's order (the plug-in's own scan and sort).
bool ListFactoryPrograms(FactoryArchive& archive, std::vector<FactoryProgram>& programs, std::string& error) {
    nevik::PresetLibrary tree;
    nevik::Scan(archive.root.get(), "/res/presets", tree);
    // The library is read under its read lock. The paths are copied out, so the lock is released
    // before any file is opened and parsed.
    tree.LockRead();
    std::vector<std::pair<std::string, std::string>> paths;  // category, path
    for (std::int32_t c = 0; c < tree.CategoryCount(); ++c) {
        nevik::LibraryCategory category{};
        tree.GetCategory(c, category);
        for (std::int32_t p = 0; p < category.programCount; ++p) {
            nevik::LibraryProgram program{};
            tree.GetProgram(category.firstProgram + p, program);
            // Categories come in library order, and each category's programs are the consecutive
            // indices from firstProgram.
            paths.emplace_back(DecodeLibraryName(category.name), program.path);
        }
    }
    tree.Unlock();
    for (const auto& [category, path] : paths) {
        FactoryProgram program;
        program.category = category;
        nevik::Ref<nevik::VfsFile> file = archive.root->OpenFile(path, nevik::kOpenRead);
        nevik::ProgramRecord record{};
        // ReadProgramFile validates the program first; ReadWhole then rewinds the same file and
        // keeps its complete bytes for later renders.
        if (!file || nevik::ReadProgramFile(file.get(), record) != nevik::ProgramFileResult::kOk ||
            !ReadWhole(*file, program.fileBytes)) {
            error = "cannot read the factory program " + path;
            return false;
        }
        // Forces a terminator into each fixed-size field, so a name that fills the field cannot
        // run past it; the last character is then lost.
        record.name[sizeof record.name - 1] = '\0';
        record.description[sizeof record.description - 1] = '\0';
        program.name = record.name;
        program.description = record.description;
        programs.push_back(std::move(program));
    }
    // A scan that succeeds but finds nothing is still an error.
    if (programs.empty()) {
        error = "the archive holds no programs under presets/";
        return false;
    }
    return true;
}

// `count` positions spread evenly over `total` (first and last included).
std::vector<std::size_t> SpreadPositions(std::size_t total, std::size_t count) {
    std::vector<std::size_t> positions;
    if (count == 0 || count >= total) {
        for (std::size_t i = 0; i < total; ++i)
            positions.push_back(i);
        return positions;
    }
    for (std::size_t i = 0; i < count; ++i) {
        // Rounds i·(total-1)/(count-1) to the nearest index. Example with total 10 and count 4: i
        // = 0..3 gives 0, (9+1)/3 = 3, (18+1)/3 = 6 and (27+1)/3 = 9. A count of 1 picks only the
        // first.
        const std::size_t at = count == 1 ? 0 : (i * (total - 1) + (count - 1) / 2) / (count - 1);
        if (positions.empty() || positions.back() != at)
            positions.push_back(at);
    }
    return positions;
}

//-----------------------------------------------------------------------------
// [SECTION] Sources
//-----------------------------------------------------------------------------

struct DrySource {
    const char* label;      // shown on the page
    const char* file;       // base name of the files
    AudioData input;
    // The seconds rendered after the input has ended.
    double tailSeconds;
};

// Cuts `source` so that input and tail together last at most `maxSeconds` (0: no limit).
void Limit(DrySource& source, double maxSeconds) {
    // Example at 48000 Hz with a limit of 4 s: an 8 s impulse with no tail is cut to 192000 frames
    // and keeps 0 s of tail. A 2 s drum phrase with a 3 s tail keeps its input and gets clamp(2,
    // 0, 3) = 2 s of tail. The tail never grows past its original length.
    if (maxSeconds <= 0)
        return;
    const auto frames = static_cast<std::size_t>(maxSeconds * source.input.sampleRate);
    for (std::vector<float>& channel : source.input.channels)
        channel.resize(std::min(channel.size(), frames));
    source.tailSeconds = std::clamp(maxSeconds - double(source.input.frames()) / source.input.sampleRate, 0.0,
                                    source.tailSeconds);
}

bool MakeSpeech(const fs::path& work, double sampleRate, AudioData& speech, std::string& error) {
    // espeak-ng writes at its own rate; sox converts that file to the host rate, mono, 16 bits.
    // Both intermediates are removed only after a successful read.
    const std::string spoken = (work / "espeak.wav").string(), resampled = (work / "speech.wav").string();
    char rate[32];
    // Formats the rate as a whole number, for example 48000.0 gives "48000".
    std::snprintf(rate, sizeof rate, "%.0f", sampleRate);
    if (!RunProgram({"espeak-ng", "-v", "en-gb", "-s", "150", "-w", spoken, kSpokenPhrase}, error) ||
        !RunProgram({"sox", "-V1", spoken, "-r", rate, "-c", "1", "-b", "16", resampled}, error))
        return false;
    if (!ReadAudioFile(resampled, speech, error))
        return false;
    fs::remove(spoken);
    fs::remove(resampled);
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] One program
//-----------------------------------------------------------------------------

struct Renderer {
    // Holds references only, so the module and the settings must outlive every Renderer.
    const VstModule& module;
    const HostSettings& host;
};

// A fresh instance with the program applied, the render, the render's counts.
bool RenderProgram(const Renderer& r, const FactoryProgram& program, const AudioData& input, double tailSeconds,
                   AudioData& output, GalleryFigures& figures, std::string& error) {
    ProgramFile file;
    if (!ParseProgramFileBytes(program.fileBytes, file, error))
        return false;
    std::unique_ptr<VstInstance> instance = VstInstance::Create(r.module, r.host, error);
    if (!instance)
        return false;
    instance->Open();
    instance->ApplyAudioSettings();
    // Only program files holding an opaque chunk are accepted, and only when the plug-in reports
    // that it takes program chunks. On refusal the instance is destroyed on return.
    if (file.formatMagic != kFourCcOpaqueChunk || !instance->hasFlag(effFlagsProgramChunks)) {
        error = program.name + ": the program is not a chunk the plug-in takes";
        return false;
    }
    instance->SetChunk(file.chunk, true);
    RenderStats stats;
    Render(*instance, input, tailSeconds, output, stats);
    figures.nonFinite += stats.nonFinite;
    for (float peak : stats.peak)
        figures.peak = std::max(figures.peak, double(peak));
    return true;
}

// For each dry source: render, write an Ogg file and list it. The first source also yields the
// analyses, the spectrogram and the decay plot. The pink noise is rendered last, only for the
// level, and is not written; figures.txt then gets the finished figures.
bool BuildProgram(const Renderer& r, const FactoryProgram& program, const std::vector<DrySource>& sources,
                  const DrySource& pink, const fs::path& dir, GalleryProgram& page, std::string& error) {
    const fs::path folder = dir / page.folder;
    fs::create_directories(folder);
    GalleryFigures& figures = page.figures;
    for (const DrySource& source : sources) {
        AudioData output;
        if (!RenderProgram(r, program, source.input, source.tailSeconds, output, figures, error))
            return false;
        const std::string name = std::string(source.file) + ".ogg";
        if (!WriteOggVorbis((folder / name).string(), output, error))
            return false;
        page.recordings.push_back({source.label, page.folder + "/" + name});
        // Compares addresses: the sources are passed by reference, so the front element is the
        // impulse set up in RunGallery.
        if (&source != &sources.front())
            continue;
        // The first source is the impulse: its response gives the pictures and most figures.
        figures.decay = AnalyseDecay(output, kDecaySkipSeconds, 400);
        figures.midBand = MidBandFigure(output, kDecaySkipSeconds);
        // The DC gain is the sum of the impulse response's samples; a mono output uses channel 0
        // for both sides.
        figures.dcGain[0] = SampleSum(output.channels[0]);
        figures.dcGain[1] = SampleSum(output.channels.size() > 1 ? output.channels[1] : output.channels[0]);
        figures.ringMeasured = LateTailRingDb(output, figures.ringDb);
        figures.densityMeasured = EchoDensityTime(output, kDecaySkipSeconds, figures.densitySeconds);
        // The spectrogram's colours span -120 to -40 dBFS: a reverb's tail begins near -70 dB
        // per bin; loud programs still have 40 dB of headroom.
        const std::string wav = (folder / "impulse.wav").string(), png = (folder / "spectrogram.png").string();
        // The picture length comes from the decay analysis and the render's length. It is passed
        // to sox's trim as text with three decimals, for example 2.5 gives "2.500".
        const double shown = PictureSeconds(figures.decay, double(output.frames()) / output.sampleRate);
        char length[32];
        std::snprintf(length, sizeof length, "%.3f", shown);
        // "remix -" mixes every channel into one. -Z -40 with -z 80 gives the -120 to -40 dB span
        // noted above, and -o names the PNG. The temporary WAV is kept when sox fails.
        if (!WriteAudioFile(wav, output, error) ||
            !RunProgram({"sox", "-V1", wav, "-n", "trim", "0", length, "remix", "-", "spectrogram", "-x", "340", "-y",
                         "161", "-Z", "-40", "-z", "80", "-c", " ", "-t", page.name + " (impulse response)", "-o", png},
                        error))
            return false;
        fs::remove(wav);
        // The size is read back from the PNG rather than taken from -x and -y, and the decay plot
        // is drawn to that same size.
        if (!PngSize(png, page.spectrogramWidth, page.spectrogramHeight)) {
            error = png + ": sox wrote no PNG";
            return false;
        }
        page.spectrogramPath = page.folder + "/spectrogram.png";
        page.decayPlotPath = page.folder + "/decay.svg";
        if (!WriteText(folder / "decay.svg",
                       DecayPlotSvg(figures.decay, page.name, page.spectrogramWidth, page.spectrogramHeight, shown),
                       error))
            return false;
    }
    AudioData output;
    if (!RenderProgram(r, program, pink.input, pink.tailSeconds, output, figures, error))
        return false;
    // Starts at half the output, so only the second half is measured. Example: 4 s at 48000 Hz
    // with no tail gives 192000 frames, and the measurement starts at frame 96000.
    figures.levelDbfs = RmsDbfs(output, output.frames() / 2);
    return WriteText(folder / "figures.txt", FiguresText(page), error);
}

// Control characters (tabs, line ends) as '?', so that a text stays one field of one line.
std::string OneLine(std::string text) {
    // Bytes of multi-byte UTF-8 characters are 0x80 or above, so they pass unchanged.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return text;
}

// Fields follow the header built in RunGallery: category, name, folder, one T60 per band of the
// decay, mid-band, level, DC gain left and right, ring, echo density, peak and non-finite count.
// The header's band columns must equal decay.bands in number.
std::string TsvLine(const GalleryProgram& p) {
    const GalleryFigures& f = p.figures;
    std::vector<std::string> fields = {OneLine(p.category), OneLine(p.name), p.folder};
    for (const BandDecay& band : f.decay.bands)
        fields.push_back(FormatT60(band));
    fields.push_back(FormatT60(f.midBand));
    // One decimal format per field; "–" for a figure not measured.
    auto number = [&](int decimals, double value, bool measured = true) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
        fields.emplace_back(measured ? text : "\u2013");
    };
    number(1, f.levelDbfs);
    number(3, f.dcGain[0]);
    number(3, f.dcGain[1]);
    number(1, f.ringDb, f.ringMeasured);
    // Echo density is written in milliseconds with no decimals, for example 0.0234 s gives "23".
    number(0, f.densitySeconds * 1000, f.densityMeasured);
    number(3, f.peak);
    number(0, double(f.nonFinite));
    std::string line;
    for (const std::string& field : fields) {
        line += field;
        line += '\t';
    }
    // The list always holds the three fixed fields, so there is a last tab to turn into the line
    // end.
    line.back() = '\n';
    return line;
}

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Gallery
//-----------------------------------------------------------------------------

int RunGallery(const HostSettings& host, const std::string& pluginPath, const GalleryOptions& gallery) {
    // Start time for the "seconds:" line printed at the end.
    const auto began = std::chrono::steady_clock::now();
    // Prints the reason on stderr and gives the exit status 1.
    auto fail = [](const std::string& reason) {
        std::fprintf(stderr, "nevikhost: %s\n", reason.c_str());
        return 1;
    };
    std::string error;
    FactoryArchive archive;
    std::vector<std::uint8_t> bytes;
    // The programs come either from the --presets archive or from the archive found inside the
    // plug-in's own module file.
    if (!gallery.archive.empty()) {
        if (!LoadFileBytes(gallery.archive, bytes, error))
            return fail(error);
        if (!MountArchive(std::move(bytes), archive))
            return fail(gallery.archive + ": not a ZIP archive with a presets/ folder");
    } else {
        if (!LoadFileBytes(pluginPath, bytes, error))
            return fail(error);
        if (!FindModuleArchive(bytes, archive))
            return fail(pluginPath + " carries no archive of programs under presets/ (try --presets FILE.zip)");
    }
    std::vector<FactoryProgram> programs;
    if (!ListFactoryPrograms(archive, programs, error))
        return fail(error);
    // The size before --only filters, used for "N of M programs" on the page.
    const std::size_t collection = programs.size();
    if (!gallery.only.empty()) {
        // A case-sensitive substring match on the name only.
        std::erase_if(programs, [&](const FactoryProgram& p) { return p.name.find(gallery.only) == std::string::npos; });
        if (programs.empty())
            return fail("no factory program's name holds \"" + gallery.only + "\"");
    }

    std::unique_ptr<VstModule> module = VstModule::Load(pluginPath, error);
    if (!module)
        return fail(error);
    const fs::path dir = gallery.folder;
    std::error_code made;
    // Also creates `dir`; the error_code form reports failure instead of throwing.
    fs::create_directories(dir / "sources", made);
    if (made)
        return fail("cannot create " + (dir / "sources").string() + ": " + made.message());

    // The dry sources, their files and the pink noise.
    const double rate = host.sampleRate;
    // The order matters: BuildProgram analyses the first source as the impulse, and MakeSpeech
    // fills the third. The impulse is 8 s and two channels with no tail, so the whole response
    // must fit within its length.
    std::vector<DrySource> sources = {
        {"Impulse", "impulse", MakeTestSignal(TestSignal::Impulse, rate, kImpulseSeconds, 2), 0.0},
        {"Drums", "drums", MakeDrumPhrase(rate), kSourceTailSeconds},
        {"Speech", "speech", {}, kSourceTailSeconds},
    };
    if (!MakeSpeech(dir / "sources", rate, sources[2].input, error))
        return fail(error);
    DrySource pink = {"Pink noise", "pink", MakePinkNoise(rate, kPinkSeconds, kPinkDbfs), 0.0};
    GalleryPage page;
    // Runs after the speech has been made, so all four sources are cut to the same limit.
    for (DrySource* source : {&sources[0], &sources[1], &sources[2], &pink})
        Limit(*source, gallery.maxSeconds);
    // The dry sources are written once and shared by every program's page.
    for (const DrySource& source : sources) {
        const std::string name = std::string("sources/") + source.file + ".ogg";
        if (!WriteOggVorbis((dir / name).string(), source.input, error))
            return fail(error);
        page.sources.push_back({source.label, name});
    }

    // Every chosen program.
    const Renderer renderer{*module, host};
    // The positions index the list after --only, and 0 programs means all of them.
    const std::vector<std::size_t> chosen = SpreadPositions(programs.size(), gallery.programs);
    std::string tsv = "category\tname\tfolder";
    // A band gets a column only while its upper edge (centre × √2) stays below 0.45 × rate. At
    // 44100 Hz that limit is 19845, so a 16000 Hz centre (22627) would be left out.
    for (double centre : kOctaveCentresHz)
        if (centre * 1.4142 < 0.45 * rate)
            tsv += "\tt60." + std::to_string(static_cast<int>(centre));
    tsv += "\tt60.mid-band\tlevel-dbfs\tdc-gain-left\tdc-gain-right\ttail-ring-db\techo-density-ms\tpeak\tnon-finite\n";
    for (std::size_t position : chosen) {
        const FactoryProgram& program = programs[position];
        GalleryProgram entry;
        entry.category = program.category;
        entry.name = program.name;
        entry.description = program.description;
        // The folder name uses the position in the filtered list, so the same program may get
        // another folder under a different --only.
        entry.folder = ProgramFolderName(position, program.name);
        if (!BuildProgram(renderer, program, sources, pink, dir, entry, error))
            return fail(program.category + "/" + program.name + ": " + error);
        // One line per finished program, flushed so a watching process sees progress; the names go
        // through OneLine to keep the line tab-separated.
        std::printf("program: %s\t%s\t%s\n", entry.folder.c_str(), OneLine(entry.category).c_str(), OneLine(entry.name).c_str());
        std::fflush(stdout);
        // Only consecutive repeats are merged, so a category is listed once when the library keeps
        // its programs together.
        if (page.categories.empty() || page.categories.back() != entry.category)
            page.categories.push_back(entry.category);
        tsv += TsvLine(entry);
        page.programs.push_back(std::move(entry));
    }

    page.title = "NevikVerb factory programs";
    char settings[256];
    std::snprintf(settings, sizeof settings,
                  "%zu of %zu programs, rendered by nevikhost through %s at %.0f Hz in blocks of %d; "
                  "T60 from the energy decay between -5 and -25 dB (\u2265: the render ended first)",
                  page.programs.size(), collection, fs::path(pluginPath).filename().c_str(), rate, host.blockSize);
    page.settings = settings;
    // index.html and figures.tsv are written only after every chosen program succeeded; an earlier
    // failure leaves the program folders without them.
    if (!WriteText(dir / "index.html", IndexHtml(page), error) || !WriteText(dir / "figures.tsv", tsv, error))
        return fail(error);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("programs: %zu\nindex: %s\nseconds: %.1f\n", page.programs.size(), (dir / "index.html").c_str(), seconds);
    return 0;
}

//-----------------------------------------------------------------------------
// [SECTION] decode
//-----------------------------------------------------------------------------

int RunDecode(const std::vector<std::string>& paths) {
    // Stops at the first file that fails, with status 1.
    for (const std::string& path : paths) {
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        if (!file) {
            std::fprintf(stderr, "nevikhost: cannot decode %s: %s\n", path.c_str(), sf_strerror(nullptr));
            return 1;
        }
        // Sized for at least one channel, even when the header reports none.
        std::vector<float> block(4096 * static_cast<std::size_t>(std::max(info.channels, 1)));
        sf_count_t frames = 0;
        for (sf_count_t got; (got = sf_readf_float(file, block.data(), 4096)) > 0;)
            frames += got;
        const int failed = sf_error(file);
        sf_close(file);
        // Counts as failure: an error from libsndfile, no frames at all, or a count other than the
        // header's when the header gives a positive frame count.
        if (failed != SF_ERR_NO_ERROR || frames == 0 || (info.frames > 0 && frames != info.frames)) {
            std::fprintf(stderr, "nevikhost: %s: %lld of %lld frames decoded\n", path.c_str(), static_cast<long long>(frames),
                         static_cast<long long>(info.frames));
            return 1;
        }
        // On success, prints the path, sample rate, channel count and decoded frames.
        std::printf("decoded: %s %d %d %lld\n", path.c_str(), info.samplerate, info.channels, static_cast<long long>(frames));
    }
    return 0;
}

}  // namespace nevikhost
