// factory_collection_test.cpp: the factory program collection as the plug-in meets it.
//
// [SECTION] Collection     the sources, the archive, the tree the scan builds from the archive
// [SECTION] Archive tests  every program listed, read by the product's reader as designed
// [SECTION] Rendering      every program through the engine at 44.1 and 96 kHz; reverb T60s
// [SECTION] Measures       every program at 48 kHz as a listener meets it: level on pink noise,
//                          DC gain, sustain under steady input, ringing modes of rooms, echo
//                          density of halls, tuning of the tuned programs, dynamics at the
//                          levels of music
//
// The archive is the presets.zip of this build (make-presets), mounted as "res" exactly as the
// plug-in mounts its resource; the sources are resources/presets.

#include "engine/fdn_engine.h"
#include "support/engine/network_harness.h"
#include "library/file_name_encoding.h"
#include "library/preset_library.h"
#include "preset_source.h"
#include "response_measures.h"
#include "program/program_chunk.h"
#include "program/program_file.h"
#include "program/program_ranges.h"
#include "vfs/shared_vfs.h"
#include "vfs/vfs.h"
#include "vfs/resource_node.h"
#include "vfs/vfs_file.h"
#include "vfs/zip_node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace nevik {
namespace {

namespace fs = std::filesystem;

// =====================================================================================
// [SECTION] Collection
// =====================================================================================

const char* const kCategories[] = {"Dynamics", "Echoes", "FX", "Filter", "Init", "Modulation", "Pitch",
                                   "Reverb (natural)", "Reverb (synthetic)", "Transforms", "[Legacy Presets]"};

struct Program {
    std::string category;
    std::string stem;  // encoded name, the file name without extension
    PresetSource source;
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const std::vector<Program>& Programs() {
    static const std::vector<Program> programs = [] {
        std::vector<Program> list;
        for (const char* category : kCategories) {
            const fs::path folder = fs::path(NEVIK_PRESETS_SOURCE_DIR) / category;
            std::vector<fs::path> files;
            if (fs::is_directory(folder))
                for (const auto& entry : fs::directory_iterator(folder))
                    if (entry.path().extension() == ".preset") files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            for (const fs::path& file : files) {
                Program program;
                program.category = category;
                program.stem = file.stem().string();
                std::string error;
                EXPECT_TRUE(ParsePresetSource(ReadFile(file), program.source, error)) << file << ": " << error;
                list.push_back(std::move(program));
            }
        }
        return list;
    }();
    return programs;
}

// The archive mounted as "res" under a root of its own, as the plug-in mounts its resource.
Vfs* Archive() {
    static const Ref<VfsDirectory> root = [] {
        const std::string bytes = ReadFile(NEVIK_PRESETS_ARCHIVE);
        void* block = std::malloc(bytes.size());
        std::memcpy(block, bytes.data(), bytes.size());
        Ref<VfsDirectory> directory = MakeRef<VfsDirectory>();
        directory->Mount("res", MakeRef<ZipNode>(MemoryFile::AdoptMalloced(block, bytes.size())));
        return directory;
    }();
    return root.get();
}

struct TreeView {
    std::vector<std::string> categories;
    std::vector<std::vector<LibraryProgram>> programs;
};

const TreeView& FactoryTree() {
    static const TreeView view = [] {
        static PresetLibrary tree;
        Scan(Archive(), "/res/presets", tree);
        TreeView v;
        tree.LockRead();
        for (std::int32_t c = 0; c < tree.CategoryCount(); ++c) {
            LibraryCategory category{};
            tree.GetCategory(c, category);
            v.categories.emplace_back(category.name);
            v.programs.emplace_back();
            for (std::int32_t p = 0; p < category.programCount; ++p) {
                LibraryProgram program{};
                tree.GetProgram(category.firstProgram + p, program);
                v.programs.back().push_back(program);
            }
        }
        tree.Unlock();
        return v;
    }();
    return view;
}

bool ReadFromArchive(const std::string& path, ProgramRecord& record) {
    const Ref<VfsFile> file = Archive()->OpenFile(path, kOpenRead);
    std::memset(&record, 0, sizeof record);
    return file && ReadProgramFile(file.get(), record) == ProgramFileResult::kOk;
}

std::string PathOf(const Program& program) {
    return "/res/presets/" + program.category + "/" + program.stem + ".fxp";
}

bool SameRecord(ProgramRecord a, ProgramRecord b) {
    a.spare = b.spare = 0;  // never stored
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// =====================================================================================
// [SECTION] Archive tests
// =====================================================================================

TEST(FactoryCollection, CategoriesAppearInTheLibraryOrder) {
    EXPECT_EQ(FactoryTree().categories, std::vector<std::string>(std::begin(kCategories), std::end(kCategories)));
}

TEST(FactoryCollection, TheArchiveListsEveryProgramOfEveryCategory) {
    const TreeView& tree = FactoryTree();
    ASSERT_EQ(tree.categories.size(), std::size(kCategories));
    std::size_t total = 0;
    for (std::size_t c = 0; c < tree.categories.size(); ++c) {
        std::vector<std::string> expected, listed;
        for (const Program& program : Programs())
            if (program.category == tree.categories[c]) expected.push_back(program.stem);
        for (const LibraryProgram& program : tree.programs[c]) listed.emplace_back(program.name);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(listed, expected) << tree.categories[c];
        EXPECT_FALSE(listed.empty()) << tree.categories[c];
        total += listed.size();
    }
    EXPECT_EQ(tree.programs[4].size(), 1u) << "\"Init\" holds one program";
    EXPECT_EQ(total, Programs().size());
    EXPECT_GE(total, 64u);
}

// This binary carries the plug-in module's own resources, so the shared root mounts the
// "presets.zip" the plug-in ships, as the editor will.
TEST(FactoryCollection, ThePluginsOwnArchiveListsEveryProgramUnderResPresets) {
    SetUpSharedVfs();
    const Ref<VfsDirectory> root = SharedVfs();
    ASSERT_TRUE(root);
    PresetLibrary tree;
    Scan(root.get(), "/res/presets", tree);
    tree.LockRead();
    std::vector<std::string> categories;
    std::size_t total = 0;
    for (std::int32_t c = 0; c < tree.CategoryCount(); ++c) {
        LibraryCategory category{};
        tree.GetCategory(c, category);
        categories.emplace_back(category.name);
        total += static_cast<std::size_t>(category.programCount);
        for (std::int32_t p = 0; p < category.programCount; ++p) {
            LibraryProgram program{};
            tree.GetProgram(category.firstProgram + p, program);
            const std::string path = program.path;
            EXPECT_EQ(path.rfind("/res/presets/", 0), 0u) << path;
            const Ref<VfsFile> file = root->OpenFile(path.c_str(), kOpenRead);
            ProgramRecord record{};
            EXPECT_TRUE(file && ReadProgramFile(file.get(), record) == ProgramFileResult::kOk) << path;
        }
    }
    tree.Unlock();
    TearDownSharedVfs();
    EXPECT_EQ(categories, FactoryTree().categories);
    EXPECT_EQ(total, Programs().size());
}

TEST(FactoryCollection, LegacyProgramsCoverEveryOlderChunkVersion) {
    std::set<std::uint32_t> versions;
    for (const Program& program : Programs()) {
        if (program.category == "[Legacy Presets]") versions.insert(program.source.chunkVersion);
        else EXPECT_EQ(program.source.chunkVersion, kProgramVersion) << program.stem;
    }
    for (std::uint32_t version = 0x4000; version <= 0xC000; version += 0x1000)
        EXPECT_EQ(versions.count(version), 1u) << std::hex << version;
}

TEST(FactoryCollection, NoTwoProgramsAreTheSame) {
    std::vector<ProgramRecord> records;
    for (const Program& program : Programs()) {
        ProgramRecord record;
        ASSERT_TRUE(ReadFromArchive(PathOf(program), record)) << program.stem;
        for (std::size_t i = 0; i < records.size(); ++i)
            EXPECT_FALSE(SameRecord(records[i], record)) << program.stem << " repeats " << Programs()[i].stem;
        records.push_back(record);
    }
}

class EveryProgram : public ::testing::TestWithParam<std::size_t> {
protected:
    const Program& program() const { return Programs()[GetParam()]; }
};

std::string ProgramTestName(const ::testing::TestParamInfo<std::size_t>& info) {
    std::string name = Programs()[info.param].category + "_" + Programs()[info.param].stem;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// The file in the archive, read by the product's reader (with the migration of older chunk
// versions), gives exactly the record the source describes; the name fits what hosts show.
TEST_P(EveryProgram, LoadsThroughTheProductsReaderAsDesigned) {
    const Program& p = program();
    ProgramRecord record;
    ASSERT_TRUE(ReadFromArchive(PathOf(p), record)) << PathOf(p);
    EXPECT_TRUE(SameRecord(record, p.source.record)) << p.stem;
    EXPECT_EQ(record.version, kProgramVersion);
    char encoded[128];
    EncodeFileName(p.source.record.name, encoded, sizeof encoded);
    EXPECT_EQ(p.stem, encoded) << "the file is named after the encoded program name";
    EXPECT_LE(std::strlen(record.name), 24u) << "hosts show 24 characters";
    EXPECT_GT(std::strlen(record.description), 40u);
}

// Every value lies in the range a loaded program is held to (program_ranges.h): the factory
// programs load bit for bit as they were designed.
TEST_P(EveryProgram, NeedsNoMendingWhenLoaded) {
    ProgramRecord record;
    ASSERT_TRUE(ReadFromArchive(PathOf(program()), record)) << PathOf(program());
    const ProgramRecord loaded = record;
    EXPECT_FALSE(MakeProgramPlayable(record)) << program().stem;
    EXPECT_TRUE(SameRecord(record, loaded)) << program().stem;
}

INSTANTIATE_TEST_SUITE_P(Factory, EveryProgram, ::testing::Range<std::size_t>(0, Programs().size()), ProgramTestName);

// =====================================================================================
// [SECTION] Rendering
// =====================================================================================

constexpr float kTestTempo = 120.0f;  // the tempo NetworkHarness gives the engine
constexpr std::uint32_t kSlice = 512;

using networktest::NetworkHarness;
using networktest::Stereo;

const double kNoteWholes[13] = {1, 0.75, 0.5, 0.375, 0.25, 0.1875, 0.125, 0.09375, 0.0625, 0.046875, 0.03125, 0.0234375, 0.015625};

// The decay the half life alone sets (60 dB = log2(1000) halvings), before any filter.
double NominalT60(const ProgramRecord& r) {
    double timeBase = r.timeBase;
    if (TimeBaseModeOf(r) == kTimeBaseTempo) timeBase = kNoteWholes[static_cast<int>(r.timeBase + 0.5f)] * 240.0 / double(kTestTempo);
    return std::log2(1000.0) * double(r.halfLife) * timeBase;
}

// "T60 <a> to <b> s" (or ms) in the description; false when it states none.
bool StatedT60(const char* description, double& low, double& high) {
    for (const char* at = std::strstr(description, "T60 "); at != nullptr; at = std::strstr(at + 1, "T60 ")) {
        char unit[3] = {};
        int consumed = 0;
        if (std::sscanf(at, "T60 %lf to %lf %2[ms]%n", &low, &high, unit, &consumed) != 3) continue;
        const char next = at[consumed];
        if (std::isalnum(static_cast<unsigned char>(next))) continue;  // "s" or "ms" must end a word
        if (std::strcmp(unit, "s") == 0) return true;
        if (std::strcmp(unit, "ms") == 0) {
            low *= 0.001;
            high *= 0.001;
            return true;
        }
    }
    return false;
}

bool IsReverb(const Program& p) { return p.category.rfind("Reverb", 0) == 0; }

struct RenderCase {
    std::size_t program;
    float rate;
};

class RenderEveryProgram : public ::testing::TestWithParam<RenderCase> {};

std::vector<RenderCase> RenderCases() {
    std::vector<RenderCase> cases;
    for (std::size_t i = 0; i < Programs().size(); ++i)
        for (float rate : {44100.0f, 96000.0f}) cases.push_back({i, rate});
    return cases;
}

std::string RenderTestName(const ::testing::TestParamInfo<RenderCase>& info) {
    return ProgramTestName({info.param.program, info.index}) + "_" + std::to_string(static_cast<int>(info.param.rate));
}

double WindowEnergy(const std::vector<float>& l, const std::vector<float>& r, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += double(l[i]) * double(l[i]) + double(r[i]) * double(r[i]);
    return sum;
}

// Three seconds: a 50 ms burst of noise at half scale, then silence. The output stays finite and
// within +-4, is not silent, and does not run away: it decays from its loudest tenth, or, for
// programs made to sustain (a nominal decay beyond 30 s), holds within twice its early level.
TEST_P(RenderEveryProgram, StaysBoundedAudibleAndDecaysOrHolds) {
    const Program& p = Programs()[GetParam().program];
    const float rate = GetParam().rate;
    NetworkHarness harness(p.source.record, SampleLoopForm::kSse2, rate);
    ASSERT_TRUE(harness.opened);
    ASSERT_EQ(harness.tempo, kTestTempo);
    const auto frames = static_cast<std::size_t>(3.0f * rate);
    Stereo input(frames);
    const Stereo burst = networktest::Noise(static_cast<std::size_t>(0.05f * rate), 0.5f, 2024);
    std::copy(burst.left.begin(), burst.left.end(), input.left.begin());
    std::copy(burst.right.begin(), burst.right.end(), input.right.begin());
    const Stereo output = harness.Render(input, kSlice);
    const std::vector<float>& outL = output.left;
    const std::vector<float>& outR = output.right;

    float peak = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        ASSERT_TRUE(std::isfinite(outL[i]) && std::isfinite(outR[i])) << "sample " << i;
        peak = std::max({peak, std::fabs(outL[i]), std::fabs(outR[i])});
    }
    RecordProperty("peak", std::to_string(peak));
    EXPECT_LE(peak, 4.0f);
    const std::size_t window = frames / 10;
    double loudest = 0, loudestEarly = 0;
    for (std::size_t w = 0; w < 10; ++w) {
        const double e = WindowEnergy(outL, outR, w * window, (w + 1) * window);
        loudest = std::max(loudest, e);
        if (w < 5) loudestEarly = std::max(loudestEarly, e);
    }
    const double last = WindowEnergy(outL, outR, 9 * window, 10 * window);
    EXPECT_GT(loudest, 1e-3) << "silent";
    if (NominalT60(p.source.record) > 30.0) EXPECT_LE(last, 2.0 * loudestEarly) << "a sustaining program grows";
    else EXPECT_LT(last, loudest) << "the tail does not decay";
}

INSTANTIATE_TEST_SUITE_P(Factory, RenderEveryProgram, ::testing::ValuesIn(RenderCases()), RenderTestName);

// ---- Reverb decay time ----------------------------------------------------------------------

class ReverbDecay : public ::testing::TestWithParam<RenderCase> {};

std::vector<RenderCase> ReverbCases() {
    std::vector<RenderCase> cases;
    for (const RenderCase& c : RenderCases())
        if (IsReverb(Programs()[c.program])) cases.push_back(c);
    return cases;
}

// Every reverb states its mid-band T60 as a range, except those made to sustain (a nominal decay
// beyond a minute), which the test above covers; the impulse response must decay within it.
TEST_P(ReverbDecay, MeasuredT60LiesInTheStatedRange) {
    const Program& p = Programs()[GetParam().program];
    double low = 0, high = 0;
    if (!StatedT60(p.source.record.description, low, high)) {
        EXPECT_GT(NominalT60(p.source.record), 60.0) << "a reverb description states its T60 range";
        return;
    }
    const float rate = GetParam().rate;
    ProgramRecord wetOnly = p.source.record;
    wetOnly.dryLevel = 0;
    NetworkHarness harness(wetOnly, SampleLoopForm::kSse2, rate);
    ASSERT_TRUE(harness.opened);
    const auto frames = static_cast<std::size_t>((0.6 * high + 0.3) * double(rate));
    const auto at = static_cast<std::size_t>(0.02 * double(rate));  // 20 ms in
    const Stereo output = harness.Render(networktest::Impulse(frames, at, 0.5f), kSlice);
    const double t60 = measures::MidBandT60(output.left, output.right, rate);
    RecordProperty("t60", std::to_string(t60));
    EXPECT_GE(t60, low) << p.stem << " at " << rate << " Hz";
    EXPECT_LE(t60, high) << p.stem << " at " << rate << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Factory, ReverbDecay, ::testing::ValuesIn(ReverbCases()), RenderTestName);


// =====================================================================================
// [SECTION] Measures
// =====================================================================================
//
// One rate (48 kHz) and short renders keep these quick; each test renders only the programs it
// judges. Inputs start 50 ms after the engine opens.

constexpr float kMeasureRate = 48000.0f;
constexpr std::size_t kLead = 2400;  // 50 ms

std::size_t Frames(double seconds) { return static_cast<std::size_t>(seconds * double(kMeasureRate)); }

// Programs made to sustain: a nominal decay beyond a minute.
bool Sustains(const Program& p) { return NominalT60(p.source.record) > 60.0; }

bool Named(const Program& p, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (p.stem == name) return true;
    return false;
}

const Program& ProgramNamed(const char* stem) {
    const auto found = std::find_if(Programs().begin(), Programs().end(), [&](const Program& p) { return p.stem == stem; });
    EXPECT_NE(found, Programs().end()) << stem;
    return found == Programs().end() ? Programs().front() : *found;
}

Stereo Render(const ProgramRecord& record, const Stereo& input) {
    NetworkHarness harness(record, SampleLoopForm::kSse2, kMeasureRate);
    EXPECT_TRUE(harness.opened);
    return harness.Render(input, kSlice);
}

// The wet impulse response, `seconds` long from the impulse (of 0.5) at kLead.
Stereo WetImpulseResponse(const Program& p, double seconds) {
    ProgramRecord wetOnly = p.source.record;
    wetOnly.dryLevel = 0;
    const Stereo output = Render(wetOnly, networktest::Impulse(kLead + Frames(seconds), kLead, 0.5f));
    Stereo response(Frames(seconds));
    std::copy(output.left.begin() + kLead, output.left.end(), response.left.begin());
    std::copy(output.right.begin() + kLead, output.right.end(), response.right.begin());
    return response;
}

double Rms(const Stereo& s, std::size_t from, std::size_t to) {
    return std::sqrt(WindowEnergy(s.left, s.right, from, to) / (2.0 * double(to - from)));
}

// ---- Level ------------------------------------------------------------------------------

// -20 dBFS pink noise (RMS, independent on the two channels) for `seconds`.
Stereo PinkInput(double seconds) {
    Stereo input(kLead + Frames(seconds));
    const std::vector<float> left = measures::PinkNoise(Frames(seconds), 0.1, 7), right = measures::PinkNoise(Frames(seconds), 0.1, 11);
    std::copy(left.begin(), left.end(), input.left.begin() + kLead);
    std::copy(right.begin(), right.end(), input.right.begin() + kLead);
    return input;
}

struct LevelFigures {
    double gainDb;   // RMS out over RMS in, seconds 1 to 3 of the noise
    double peak;     // largest output sample
    double growthDb; // programs that sustain: the level of the sixth second over that of seconds 2 to 3
};

LevelFigures MeasureLevel(const Program& p) {
    const double seconds = Sustains(p) ? 6.0 : 3.0;
    const Stereo input = PinkInput(seconds);
    const Stereo output = Render(p.source.record, input);
    LevelFigures f{};
    const std::size_t from = kLead + Frames(1), to = kLead + Frames(3);
    f.gainDb = 20 * std::log10(Rms(output, from, to) / Rms(input, from, to) + 1e-30);
    for (std::size_t i = 0; i < output.size(); ++i) f.peak = std::max({f.peak, double(std::fabs(output.left[i])), double(std::fabs(output.right[i]))});
    if (Sustains(p))
        f.growthDb = 20 * std::log10(Rms(output, kLead + Frames(5), kLead + Frames(6)) / (Rms(output, kLead + Frames(2), kLead + Frames(3)) + 1e-30));
    return f;
}

// On -20 dBFS pink noise every program plays within 3 dB of the collection's median level and
// never reaches full scale, so that stepping through the programs does not jump in loudness; a
// program made to sustain settles under steady input instead of piling it up.
//
// The collection is the library's programs. The bank's default program in slot 0 ("Ruzure ru vez
// Irevorizu", read from its own program file at construction) is not among them: every one of
// its values is fixed as the product has always defined it, and hosts and users know it as the
// plug-in's sound on first insertion, so it keeps its level (about 5 dB under this median, its dry
// level at 40 %) rather than being remixed to the collection's.
TEST(FactoryMeasures, LevelsOnPinkNoiseStayNearTheMedianBelowFullScaleAndBounded) {
    std::vector<LevelFigures> figures;
    for (const Program& p : Programs()) figures.push_back(MeasureLevel(p));
    std::vector<double> gains;
    for (const LevelFigures& f : figures) gains.push_back(f.gainDb);
    std::nth_element(gains.begin(), gains.begin() + static_cast<std::ptrdiff_t>(gains.size() / 2), gains.end());
    const double median = gains[gains.size() / 2];
    RecordProperty("median_db", std::to_string(median));
    for (std::size_t i = 0; i < figures.size(); ++i) {
        const Program& p = Programs()[i];
        EXPECT_NEAR(figures[i].gainDb, median, 3.0) << p.stem << " (median " << median << " dB)";
        EXPECT_LT(figures[i].peak, 1.0) << p.stem << " reaches full scale";
        if (Sustains(p)) {
            EXPECT_LT(figures[i].growthDb, 1.0) << p.stem << " grows under steady input";
        }
    }
}

// ---- DC ---------------------------------------------------------------------------------

// A constant -40 dBFS on both channels; the output's mean over its last half second, dry and wet
// together, over the input. A reverb's wet path passes a little DC; a comb must not multiply it.
TEST(FactoryMeasures, NoProgramAmplifiesDcByMoreThanSixDecibels) {
    for (const Program& p : Programs()) {
        Stereo input(Frames(1.5));
        std::fill(input.left.begin(), input.left.end(), 0.01f);
        std::fill(input.right.begin(), input.right.end(), 0.01f);
        const Stereo output = Render(p.source.record, input);
        double sum = 0;
        for (std::size_t i = Frames(1.0); i < output.size(); ++i) sum += double(output.left[i]) + double(output.right[i]);
        const double mean = sum / (2.0 * double(output.size() - Frames(1.0)));
        const double gainDb = 20 * std::log10(std::fabs(mean) / 0.01 + 1e-30);
        EXPECT_LE(gainDb, 6.0) << p.stem;
    }
}

// ---- Rooms and halls --------------------------------------------------------------------

// Natural rooms: the natural reverbs and the rooms among the other categories.
bool IsNaturalRoom(const Program& p) {
    return p.category == "Reverb (natural)" || Named(p, {"Ambience Squeeze 4&#58;1", "Archive Room", "Archive Tremolo Room"});
}

// A room's late tail sounds like noise, not like a chord of a few modes: no part of its spectrum
// stands more than 7 dB over the spectrum around it (Gaussian noise: 2.5 to 4 dB).
TEST(FactoryMeasures, NaturalRoomsDoNotRingAsAChordOfModes) {
    for (const Program& p : Programs()) {
        if (!IsNaturalRoom(p)) continue;
        const Stereo response = WetImpulseResponse(p, 1.0);
        const double ring = measures::LateTailRingDb(response.left, response.right, kMeasureRate, Frames(0.05));
        EXPECT_LE(ring, 7.0) << p.stem;
    }
}

bool IsHall(const Program& p) {
    return Named(p, {"Large Hall", "Concert Hall", "Church", "Cathedral", "Dark Matter", "Endless Space", "Breathing Hall"});
}

// The echoes of a hall merge into a noise-like tail within 150 ms, as in real halls, on both channels.
TEST(FactoryMeasures, HallsAreDenseWithin150Milliseconds) {
    for (const Program& p : Programs()) {
        if (!IsHall(p)) continue;
        const Stereo response = WetImpulseResponse(p, 0.5);
        for (const std::vector<float>* channel : {&response.left, &response.right})
            EXPECT_LE(measures::EchoDensityTime(*channel, kMeasureRate, 0, 0.5), 0.15) << p.stem;
    }
}

// ---- Tuning -----------------------------------------------------------------------------

struct Tuning {
    const char* stem;
    std::vector<double> hz;  // the notes (or formants) the program names
    double cents;            // allowed deviation
};

// The named tuned programs: both channels carry every note (none more than 12 dB under the
// channel's strongest), each within its tolerance of the named frequency.
TEST(FactoryMeasures, TunedProgramsSoundTheirNotesInTuneOnBothChannels) {
    const Tuning tunings[] = {
        {"Bass Drone 55 Hz", {55, 110}, 5},
        {"Chord Resonator A", {110, 138.591, 164.814, 220}, 5},
        {"Comb 220 Hz", {220, 440}, 5},
        {"Resonant Band 900 Hz", {900}, 5},
        {"Vowel A Resonator", {730, 1090, 2440}, 5},
        {"Robot Voice", {150}, 5},
    };
    for (const Tuning& t : tunings) {
        const Stereo response = WetImpulseResponse(ProgramNamed(t.stem), 1.0);
        for (const std::vector<float>* channel : {&response.left, &response.right}) {
            const std::vector<double> power = measures::PowerSpectrum(*channel, 0, channel->size(), 1u << 18);
            std::vector<measures::Peak> peaks;
            double strongest = -300;
            for (double hz : t.hz) {
                peaks.push_back(measures::PeakNear(power, kMeasureRate, hz, 150));
                strongest = std::max(strongest, peaks.back().levelDb);
            }
            for (std::size_t n = 0; n < peaks.size(); ++n) {
                const char* side = channel == &response.left ? "left" : "right";
                EXPECT_GE(peaks[n].levelDb, strongest - 12) << t.stem << " " << t.hz[n] << " Hz missing on the " << side;
                EXPECT_NEAR(measures::Cents(peaks[n].frequency, t.hz[n]), 0, t.cents) << t.stem << " " << t.hz[n] << " Hz on the " << side;
            }
        }
    }
}


// ---- Input no source produces --------------------------------------------------------------

// The bank's default program, as the plug-in reads it from its own program file.
ProgramRecord DefaultProgram() {
    ProgramRecord record{};
    ModuleResource resource;
    ProgramFileChunk chunk;
    EXPECT_TRUE(FindModuleResource("Ruzure ru vez Irevorizu", "FXP", &resource));
    EXPECT_EQ(DecodeProgramFile(resource.data, resource.size, chunk), ProgramFileResult::kOk);
    ReadProgramChunk(record, chunk.bytes, chunk.size);
    return record;
}

// How long after the input's end the output last sits at its +-4 clamp (0: never).
double LastClampAfter(const Stereo& output, std::size_t end) {
    std::size_t last = end;
    for (std::size_t i = end; i < output.size(); ++i)
        if (std::fabs(output.left[i]) >= 4.0f || std::fabs(output.right[i]) >= 4.0f) last = i;
    return double(last - end) / double(kMeasureRate);
}

// 512 samples that no source produces, after 100 ms of silence, into a long-decaying program:
// infinities and magnitudes beyond +60 dBFS count as silence, and a burst just below that level
// floods the lines only until the engine notices the output held at its clamp and empties them.
TEST(FactoryMeasures, BurstsNoSourceProducesLeaveTheOutputClampWithinMilliseconds) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* program;  // null: the bank's default program
        float value;
        double seconds;       // the output leaves the clamp within this time of the burst's end
    };
    const Case cases[] = {
        {nullptr, kInf, 0.05},          {nullptr, -kInf, 0.05},          {nullptr, 1e30f, 0.05},
        {"Large Hall", kInf, 0.05},     {"Large Hall", -kInf, 0.05},     {"Large Hall", 1e30f, 0.05},
        // Finite and within the limit: the flood guard, a control block after the flood shows.
        {nullptr, 999.0f, 0.1},         {"Large Hall", 999.0f, 0.1},     {"Endless Space", 999.0f, 0.1},
    };
    // Wet only: after the burst the dry signal is silence in any case, and the impulse that
    // follows two seconds later shows that the network still plays.
    const std::size_t start = Frames(0.1), end = start + 512, impulse = end + Frames(2.0);
    for (const Case& c : cases) {
        ProgramRecord record = c.program != nullptr ? ProgramNamed(c.program).source.record : DefaultProgram();
        record.dryLevel = 0;
        Stereo input(impulse + Frames(0.5));
        std::fill(input.left.begin() + start, input.left.begin() + end, c.value);
        std::fill(input.right.begin() + start, input.right.begin() + end, c.value);
        input.left[impulse] = input.right[impulse] = 0.5f;
        Stereo output = Render(record, input);
        const char* name = c.program != nullptr ? c.program : "default program";
        EXPECT_GT(WindowEnergy(output.left, output.right, impulse, output.size()), 1e-3) << name << " silent after " << c.value;
        output.left.resize(impulse);
        output.right.resize(impulse);
        EXPECT_LE(LastClampAfter(output, end), c.seconds) << name << " after 512 samples of " << c.value;
    }
}

// ---- Saturation in the loop -------------------------------------------------------------

// Crunch Box with its half life turned up from 0 (the feedback and the saturator's make-up both
// on) stays below full scale on full-scale noise and on a full-scale 110 Hz sine, at every half
// life, once its first half second has passed.
TEST(FactoryMeasures, CrunchBoxStaysBelowFullScaleAtAnyHalfLife) {
    const std::size_t frames = Frames(1.5), settled = Frames(0.5);
    const Stereo noise = networktest::Noise(frames, 1.0f, 99);
    const Stereo sine = [frames] {
        Stereo s(frames);
        for (std::size_t i = 0; i < frames; ++i)
            s.left[i] = s.right[i] = static_cast<float>(std::sin(2 * std::numbers::pi * 110.0 * double(i) / double(kMeasureRate)));
        return s;
    }();
    const ProgramRecord own = ProgramNamed("Crunch Box").source.record;
    for (const float halfLife : {own.halfLife, 0.02f, 0.05f, 0.08f, 0.1f, 0.15f, 0.2f, 0.3f, 0.5f, 1.0f}) {
        ProgramRecord record = own;
        record.halfLife = halfLife;
        for (const Stereo* input : {&noise, &sine}) {
            const Stereo output = Render(record, *input);
            float peak = 0;
            for (std::size_t i = settled; i < frames; ++i) peak = std::max({peak, std::fabs(output.left[i]), std::fabs(output.right[i])});
            EXPECT_LT(peak, 1.0f) << "half life " << halfLife << (input == &noise ? " on noise" : " on a sine");
        }
    }
}

// ---- Dynamics ---------------------------------------------------------------------------

// The wet output of `seconds` of pink noise at `dbfs` (RMS) followed by `pause` seconds of
// silence; returns the output from the moment the input stops.
Stereo WetAfterPassage(const Program& p, double dbfs, double seconds, double pause) {
    ProgramRecord wetOnly = p.source.record;
    wetOnly.dryLevel = 0;
    const double rms = std::pow(10.0, dbfs / 20);
    Stereo input(kLead + Frames(seconds + pause));
    const std::vector<float> left = measures::PinkNoise(Frames(seconds), rms, 7), right = measures::PinkNoise(Frames(seconds), rms, 11);
    std::copy(left.begin(), left.end(), input.left.begin() + kLead);
    std::copy(right.begin(), right.end(), input.right.begin() + kLead);
    const Stereo output = Render(wetOnly, input);
    Stereo after(Frames(pause));
    const std::size_t stop = kLead + Frames(seconds);
    std::copy(output.left.begin() + static_cast<std::ptrdiff_t>(stop), output.left.end(), after.left.begin());
    std::copy(output.right.begin() + static_cast<std::ptrdiff_t>(stop), output.right.end(), after.right.begin());
    return after;
}

// The time after which the output's level in 10 ms windows stays 40 dB under its first window.
double FortyDecibelTime(const Stereo& s) {
    const std::size_t window = Frames(0.01);
    const double first = WindowEnergy(s.left, s.right, 0, window);
    double time = 0;
    for (std::size_t at = 0; at + window <= s.size(); at += window)
        if (WindowEnergy(s.left, s.right, at, at + window) > first * 1e-4) time = double(at + window) / double(kMeasureRate);
    return time;
}

// What the dynamics programs promise, at the levels music has (-10 to -30 dBFS): Breathing Hall
// lets its full three-second decay out in the pauses after a loud passage; the gated rooms cut
// their tail as soon as the drums stop, where their normal decay would take about a second to
// fall by 40 dB.
TEST(FactoryMeasures, DynamicsProgramsKeepTheirPromisesAtRealLevels) {
    for (double dbfs : {-10.0, -20.0}) {
        const Stereo pause = WetAfterPassage(ProgramNamed("Breathing Hall"), dbfs, 2.0, 3.0);
        const double t60 = measures::MidBandT60(pause.left, pause.right, kMeasureRate);
        EXPECT_GE(t60, 2.6) << "Breathing Hall after a passage at " << dbfs << " dBFS";
    }
    for (const char* stem : {"Gated Drum Room", "Archive Gated Room"})
        for (double dbfs : {-10.0, -20.0}) {
            const double cut = FortyDecibelTime(WetAfterPassage(ProgramNamed(stem), dbfs, 0.5, 1.0));
            EXPECT_LE(cut, 0.25) << stem << " after a passage at " << dbfs << " dBFS";
        }
}

}  // namespace
}  // namespace nevik
