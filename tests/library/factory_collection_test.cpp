// factory_collection_test.cpp: the factory program collection as the plug-in meets it.
//
// [SECTION] Collection     the sources, the archive, the tree the scan builds from the archive
// [SECTION] Archive tests  every program listed, read by the product's reader as designed
// [SECTION] Rendering      every program through the engine at 44.1 and 96 kHz; reverb T60s
//
// The archive is the presets.zip of this build (make-presets), mounted as "res" exactly as the
// plug-in mounts its resource; the sources are resources/presets.

#include "engine/fdn_engine.h"
#include "engine/network_harness.h"
#include "decay_measure.h"
#include "library/file_name_encoding.h"
#include "library/preset_library.h"
#include "preset_source.h"
#include "program/program_file.h"
#include "vfs/shared_vfs.h"
#include "vfs/vfs.h"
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
    const double t60 = MidBandT60(output.left, output.right, rate);
    RecordProperty("t60", std::to_string(t60));
    EXPECT_GE(t60, low) << p.stem << " at " << rate << " Hz";
    EXPECT_LE(t60, high) << p.stem << " at " << rate << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Factory, ReverbDecay, ::testing::ValuesIn(ReverbCases()), RenderTestName);

}  // namespace
}  // namespace nevik
