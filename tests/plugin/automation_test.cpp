// automation_test.cpp: the main controls as host parameters, through the plug-in's record as a
// host drives it: the table (names, texts at 0, 0.5 and 1, the round trip through getParameter),
// switches that report exactly 0 and 1, writes that reach the program with their update requests,
// chunks that stay as they were, a chunk-only restore that keeps every value (freeze and bypass
// included), the host told about program loads, automation racing audio and chunk loads on three
// threads, and the largest sample-to-sample step of automated output against the same program held
// still.

#include "program/host_params.h"
#include "engine/modulation.h"
#include "plugin/effect_plugin.h"
#include "plugin/entry.h"
#include "plugin/fdn_plugin.h"
#include "support/plugin/plugin_test_support.h"
#include "program/instance_trailer.h"
#include "program/program_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace nevik::test {
namespace {

constexpr float kRate = 48000.0f;

// Chunk bytes of a record word (the chunk leaves out word 3, `spare`).
constexpr std::size_t ChunkOffset(std::size_t word) { return word < 3 ? word * 4 : (word - 1) * 4; }

void Put(std::vector<std::uint8_t>& chunk, std::size_t word, float value) {
    std::memcpy(chunk.data() + ChunkOffset(word), &value, 4);  // little-endian like the machine
}
float Take(const std::vector<std::uint8_t>& chunk, std::size_t word) {
    float value = 0.0f;
    std::memcpy(&value, chunk.data() + ChunkOffset(word), 4);
    return value;
}

// A NevikVerb instance opened and resumed at 48 kHz with a small plate-like program loaded
// through its chunk: seconds mode, feedback, filters on, LFOs slow, envelope off.
class Automation : public ::testing::Test {
protected:
    void SetUp() override {
        effect = VSTPluginMain(FakeHostCallback);
        ASSERT_NE(effect, nullptr);
        Dispatch(effect, effOpen);
        Dispatch(effect, effSetSampleRate, 0, 0, nullptr, kRate);
        Dispatch(effect, effMainsChanged, 0, 1);
        program = Chunk();
        ASSERT_EQ(program.size(), kInstanceChunkSize);
        MakeProgram(program);
        SetChunk(program);
        program = Chunk();
    }
    void TearDown() override {
        if (effect) Dispatch(effect, effClose);
    }

    static void MakeProgram(std::vector<std::uint8_t>& c) {
        const std::uint32_t header[2] = {kProgramMagic, kProgramVersion};
        std::memcpy(c.data(), header, sizeof header);
        const std::uint32_t flags = 0;  // seconds mode, no taps
        std::memcpy(c.data() + ChunkOffset(2), &flags, 4);
        std::memset(c.data() + ChunkOffset(4), 0, 28);
        std::memcpy(c.data() + ChunkOffset(4), "Plate", 5);
        Put(c, NEVIK_PROGRAM_WORD(dryLevel), 100.0f);
        Put(c, NEVIK_PROGRAM_WORD(wetLevel), 40.0f);
        Put(c, NEVIK_PROGRAM_WORD(timeBase), 0.01f);
        const float lengths[4] = {2.9f, 3.7f, 4.3f, 5.3f};
        for (int i = 0; i < 4; ++i) {
            Put(c, NEVIK_PROGRAM_WORD(delayLength) + static_cast<std::size_t>(i), lengths[i]);
            Put(c, NEVIK_PROGRAM_WORD(tap1Position) + static_cast<std::size_t>(i), 0.3f);
            Put(c, NEVIK_PROGRAM_WORD(tap2Position) + static_cast<std::size_t>(i), 0.5f);
            Put(c, NEVIK_PROGRAM_WORD(tap3Position) + static_cast<std::size_t>(i), 0.7f);
            Put(c, NEVIK_PROGRAM_WORD(lineHalfLife) + static_cast<std::size_t>(i), 1.0f);
            Put(c, NEVIK_PROGRAM_WORD(inputVector) + 2 * static_cast<std::size_t>(i), i % 2 ? 0.0f : 0.7f);
            Put(c, NEVIK_PROGRAM_WORD(inputVector) + 2 * static_cast<std::size_t>(i) + 1, i % 2 ? 0.7f : 0.0f);
            Put(c, NEVIK_PROGRAM_WORD(outputVector) + 2 * static_cast<std::size_t>(i), i % 2 ? 0.0f : 0.7f);
            Put(c, NEVIK_PROGRAM_WORD(outputVector) + 2 * static_cast<std::size_t>(i) + 1, i % 2 ? 0.7f : 0.0f);
        }
        Put(c, NEVIK_PROGRAM_WORD(halfLife), 40.0f);
        const float u[4] = {0.5f, 0.5f, 0.5f, 0.5f}, v[4] = {0.5f, -0.5f, 0.5f, -0.5f};
        for (int i = 0; i < 4; ++i) {
            Put(c, NEVIK_PROGRAM_WORD(matrixU) + static_cast<std::size_t>(i), u[i]);
            Put(c, NEVIK_PROGRAM_WORD(matrixV) + static_cast<std::size_t>(i), v[i]);
        }
        Put(c, NEVIK_PROGRAM_WORD(alpha), 45.0f);
        Put(c, NEVIK_PROGRAM_WORD(beta), 30.0f);
        Put(c, NEVIK_PROGRAM_WORD(lowcut), 40.0f);
        Put(c, NEVIK_PROGRAM_WORD(highcut), 8000.0f);
        Put(c, NEVIK_PROGRAM_WORD(inverterFreq), 50001.0f);
        Put(c, NEVIK_PROGRAM_WORD(drive), 0.0f);
        Put(c, NEVIK_PROGRAM_WORD(midCenter), 1000.0f);
        Put(c, NEVIK_PROGRAM_WORD(midQ), 1.0f);
        Put(c, NEVIK_PROGRAM_WORD(midStretch), 1.0f);
        for (int l = 0; l < 2; ++l) {
            const std::size_t lfo = NEVIK_PROGRAM_WORD(lfo) + 8 * static_cast<std::size_t>(l);
            Put(c, lfo + 0, l == 0 ? 1.0f : 2.0f);  // period
            Put(c, lfo + 1, 0.0f);                  // delay depth
        }
        Put(c, NEVIK_PROGRAM_WORD(attack), 0.01f);
        Put(c, NEVIK_PROGRAM_WORD(release), 0.1f);
        Put(c, NEVIK_PROGRAM_WORD(envDelayDepth), 0.0f);
        Put(c, NEVIK_PROGRAM_WORD(decayRatio), 1.0f);
        Put(c, NEVIK_PROGRAM_WORD(outputRatio), 1.0f);
        Put(c, NEVIK_PROGRAM_WORD(decayThreshold), -30.0f);
        Put(c, NEVIK_PROGRAM_WORD(outputThreshold), -30.0f);
        Put(c, NEVIK_PROGRAM_WORD(support), 0.2f);
        Put(c, NEVIK_PROGRAM_WORD(inputGain), 1.0f);
        Put(c, NEVIK_PROGRAM_WORD(outputGain), 1.0f);
    }

    FdnPlugin& Fdn() { return static_cast<FdnPlugin&>(*EffectPlugin::FromEffect(effect)); }

    // The chunk a host saves with a session (isPreset 0: the program and the instance trailer),
    // or with `isPreset` the program alone, as a host saving a preset asks for it.
    static std::vector<std::uint8_t> ChunkOf(AEffect* of, VstInt32 isPreset = 0) {
        void* data = nullptr;
        const VstIntPtr size = Dispatch(of, effGetChunk, isPreset, 0, &data);
        if (size <= 0 || !data) return {};
        return std::vector<std::uint8_t>(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    }
    std::vector<std::uint8_t> Chunk() { return ChunkOf(effect); }
    void SetChunk(std::vector<std::uint8_t> chunk) {
        Dispatch(effect, effSetChunk, 0, static_cast<VstIntPtr>(chunk.size()), chunk.data());
    }
    void Set(VstInt32 index, float value) { effect->setParameter(effect, index, value); }
    float Get(VstInt32 index) { return effect->getParameter(effect, index); }
    static std::string TextOf(AEffect* of, VstInt32 index) {
        char number[64] = {}, label[64] = {};
        Dispatch(of, effGetParamDisplay, index, 0, number);
        Dispatch(of, effGetParamLabel, index, 0, label);
        std::string text = std::string(number) + " " + label;
        text.erase(0, text.find_first_not_of(' '));
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }
    std::string Text(VstInt32 index) { return TextOf(effect, index); }
    std::string Name(VstInt32 index) {
        char name[64] = {};
        Dispatch(effect, effGetParamName, index, 0, name);
        return name;
    }
    bool IsSwitch(VstInt32 index) {
        VstParameterProperties properties{};
        Dispatch(effect, effGetParameterProperties, index, 0, &properties);
        return (properties.flags & kVstParameterIsSwitch) != 0;
    }
    // A second instance as a host makes one to restore a session into: opened and resumed, its
    // slots blank (this test module carries no factory programs).
    static AEffect* OpenInstance() {
        AEffect* other = VSTPluginMain(FakeHostCallback);
        if (!other) return nullptr;
        Dispatch(other, effOpen);
        Dispatch(other, effSetSampleRate, 0, 0, nullptr, kRate);
        Dispatch(other, effMainsChanged, 0, 1);
        return other;
    }

    FakeHost host;
    FakeHost::Scope scope{host};
    AEffect* effect = nullptr;
    std::vector<std::uint8_t> program;
};

// ---- The table --------------------------------------------------------------------------------

struct TableRow {
    const char* name;
    const char* now;      // the test program's value
    const char* atZero;   // after setParameter 0, 0.5 and 1
    const char* atHalf;
    const char* atOne;
};

// The editor's texts for these values (the boxes' formats; "off" where a box shows a dash, the
// ratio as the Slope box writes it), through the host's eight characters.
constexpr TableRow kTable[kHostParamCount] = {
    {"Dry", "100.00 %", "0.00 %", "50.00 %", "100.00 %"},
    {"Wet", "40.00 %", "0.00 %", "50.00 %", "100.00 %"},
    {"TimeBase", "10.00 ms", "1.000 \xB5s", "1.000 ms", "1.000 s"},
    {"HalfLife", "40.00 x", "off", "10.00 x", "1000.00 x"},
    {"Freeze", "off", "off", "on", "on"},
    {"Bypass", "off", "off", "on", "on"},
    {"Lowcut", "40 Hz", "off", "63 Hz", "2000 Hz"},
    {"Highcut", "8000 Hz", "50 Hz", "1581 Hz", "off"},
    {"InvFreq", "off", "0 Hz", "112 Hz", "off"},
    {"Drive", "0.0 x", "0.0 x", "25.0 x", "50.0 x"},
    {"MidCentr", "1000 Hz", "24 Hz", "620 Hz", "16000 Hz"},
    {"MidStrch", "1.00 x", "0.10 x", "1.26 x", "16.00 x"},
    {"L1Period", "1.000 s", "1.000 ms", "141.4 ms", "20.00 s"},
    {"L1Delay", "off", "off", "1.00 %", "100.00 %"},
    {"L2Period", "2.000 s", "1.000 ms", "141.4 ms", "20.00 s"},
    {"L2Delay", "off", "off", "1.00 %", "100.00 %"},
    {"EnvDelay", "off", "off", "10.00 %", "10000.00 %"},
    {"DecRatio", "off", "15.0:1", "1:1.4", "1:30.0"},
    {"OutGain", "0.0 dB", "-60.0 dB", "0.0 dB", "60.0 dB"},
};

TEST_F(Automation, EveryParameterShowsTheEditorsTextAndRoundTrips) {
    ASSERT_EQ(effect->numParams, kHostParamCount);
    for (VstInt32 i = 0; i < kHostParamCount; ++i) {
        const TableRow& row = kTable[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Name(i), row.name);
        EXPECT_EQ(Text(i), row.now);
        const ParamInfo& entry = Fdn().parameterTable.items[i];
        // One step of the field's resolution: an integer's step, else float rounding. A switch
        // reads 0.5 as on and reports on as exactly 1.
        const float step = entry.kind == kMapInteger ? 1.0f / entry.span : 1e-5f;
        const struct {
            float x;
            const char* text;
        } points[3] = {{0.0f, row.atZero}, {0.5f, row.atHalf}, {1.0f, row.atOne}};
        for (const auto& point : points) {
            Set(i, point.x);
            EXPECT_EQ(Text(i), point.text) << "at " << point.x;
            if (entry.IsSwitch()) {
                EXPECT_EQ(Get(i), point.x < 0.5f ? 0.0f : 1.0f) << "at " << point.x;
            } else {
                EXPECT_NEAR(Get(i), point.x, step) << "at " << point.x;
            }
        }
        SetChunk(program);
    }
}

// The time base in its other modes: the range and the texts follow the program's mode.
TEST_F(Automation, TheTimeBaseFollowsTheProgramsMode) {
    const struct {
        std::uint32_t mode;
        float timeBase;
        const char* now;
        const char* atZero;
        const char* atHalf;
        const char* atOne;
    } cases[] = {
        {kTimeBaseFrequency, 0.01f, "100.0 Hz", "1.000 Hz", "1.000 kHz", "1.000 MHz"},
        {kTimeBaseTempo, 4.0f, "1/4 note", "~1/1 note", "1/8 note", "1/64 note"},
        {3, 0.25f, "n/a", "n/a", "n/a", "n/a"},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> chunk = program;
        const std::uint32_t flags = c.mode << kTimeBaseModeShift;
        std::memcpy(chunk.data() + ChunkOffset(2), &flags, 4);
        Put(chunk, NEVIK_PROGRAM_WORD(timeBase), c.timeBase);
        SetChunk(chunk);
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(Text(kHostParamTimeBase), c.now);
        Set(kHostParamTimeBase, 0.0f);
        EXPECT_EQ(Text(kHostParamTimeBase), c.atZero);
        Set(kHostParamTimeBase, 0.5f);
        EXPECT_EQ(Text(kHostParamTimeBase), c.atHalf);
        Set(kHostParamTimeBase, 1.0f);
        EXPECT_EQ(Text(kHostParamTimeBase), c.atOne);
        if (c.mode == 3) {
            EXPECT_EQ(Take(Chunk(), NEVIK_PROGRAM_WORD(timeBase)), c.timeBase);  // nothing written
        }
    }
}

TEST_F(Automation, PropertiesNameSwitchesAndCategories) {
    VstParameterProperties properties{};
    ASSERT_EQ(Dispatch(effect, effGetParameterProperties, kHostParamFreeze, 0, &properties), 1);
    EXPECT_NE(properties.flags & kVstParameterIsSwitch, 0);
    EXPECT_STREQ(properties.categoryLabel, "Mix");
    ASSERT_EQ(Dispatch(effect, effGetParameterProperties, kHostParamMidCenter, 0, &properties), 1);
    EXPECT_EQ(properties.flags & kVstParameterIsSwitch, 0);
    EXPECT_STREQ(properties.label, "Mid Center");
    EXPECT_STREQ(properties.categoryLabel, "Filter");
    EXPECT_EQ(Dispatch(effect, effCanBeAutomated, kHostParamMidCenter), 1);
}

// ---- Switches ---------------------------------------------------------------------------------
// Hosts take any value of a switch but 0 as "on" and save what getParameter reports (Ardour does:
// a switch that reported 0.25 for off came back on from a saved session). Every parameter
// flagged kVstParameterIsSwitch reports exactly 0 or 1 and reads values from 0.5 on as on.

TEST_F(Automation, SwitchesReportExactlyZeroOrOne) {
    const struct {
        float sent;
        float reported;
        const char* text;
    } writes[] = {
        {0.75f, 1.0f, "on"}, {0.25f, 0.0f, "off"}, {0.5f, 1.0f, "on"}, {0.49f, 0.0f, "off"},
        {1.0f, 1.0f, "on"},  {0.0f, 0.0f, "off"},  {0.6f, 1.0f, "on"}, {NAN, 0.0f, "off"},
    };
    std::vector<VstInt32> switches;
    for (VstInt32 i = 0; i < kHostParamCount; ++i)
        if (IsSwitch(i)) switches.push_back(i);
    ASSERT_EQ(switches, (std::vector<VstInt32>{kHostParamFreeze, kHostParamBypass}));
    for (const VstInt32 i : switches) {
        SCOPED_TRACE(Name(i));
        EXPECT_EQ(Get(i), 0.0f) << "off as loaded";
        for (const auto& write : writes) {
            Set(i, write.sent);
            EXPECT_EQ(Get(i), write.reported) << "after setParameter(" << write.sent << ")";
            EXPECT_EQ(Text(i), write.text) << "after setParameter(" << write.sent << ")";
        }
    }
}

// Whole-number parameters that are not switches keep the middle of their step: the time base's
// note index in tempo mode (13 notes) reports (index + 0.5) / 13 as before.
TEST_F(Automation, OtherWholeNumberParametersKeepTheirSteps) {
    std::vector<std::uint8_t> chunk = program;
    const std::uint32_t flags = std::uint32_t(kTimeBaseTempo) << kTimeBaseModeShift;
    std::memcpy(chunk.data() + ChunkOffset(2), &flags, 4);
    Put(chunk, NEVIK_PROGRAM_WORD(timeBase), 4.0f);
    SetChunk(chunk);
    EXPECT_FALSE(IsSwitch(kHostParamTimeBase));
    Set(kHostParamTimeBase, 0.0f);
    EXPECT_FLOAT_EQ(Get(kHostParamTimeBase), 0.5f / 13.0f);
    Set(kHostParamTimeBase, 1.0f);
    EXPECT_FLOAT_EQ(Get(kHostParamTimeBase), 12.5f / 13.0f);
}

// ---- Writes through the program state ---------------------------------------------------------

TEST_F(Automation, WritesReachTheProgramWithTheEditorsRequests) {
    const struct {
        VstInt32 index;
        float value;
        std::size_t word;     // the field it writes, or 0 for a request toggle
        float stored;
        bool lengths, modulation;
    } cases[] = {
        {kHostParamDry, 0.25f, NEVIK_PROGRAM_WORD(dryLevel), 25.0f, false, false},
        {kHostParamTimeBase, 0.5f, NEVIK_PROGRAM_WORD(timeBase), 0.001f, true, false},
        {kHostParamHighcut, 1.0f, NEVIK_PROGRAM_WORD(highcut), 50001.0f, false, false},
        {kHostParamLfo1Period, 0.0f, NEVIK_PROGRAM_WORD(lfo[0].period), 0.001f, false, true},
        {kHostParamOutGain, 1.0f, NEVIK_PROGRAM_WORD(outputGain), 1000.0f, false, true},
        {kHostParamBypass, 1.0f, 0, 0.0f, false, false},
    };
    UpdateRequests& requests = Fdn().core.programs.requests;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        StoreRequest(requests.parametersDirty, 0);
        StoreRequest(requests.lengthsDirty, 0);
        StoreRequest(requests.modulationDirty, 0);
        const std::uint64_t generation = Fdn().core.programs.editGeneration;
        Set(c.index, c.value);
        EXPECT_EQ(Fdn().core.programs.editGeneration, generation + 1);
        EXPECT_EQ(LoadRequest(requests.parametersDirty), 1);
        EXPECT_EQ(LoadRequest(requests.lengthsDirty), c.lengths ? 1 : 0);
        EXPECT_EQ(LoadRequest(requests.modulationDirty), c.modulation ? 1 : 0);
        if (c.word != 0) {
            EXPECT_NEAR(Take(Chunk(), c.word), c.stored, c.stored * 1e-5f);
        } else {
            EXPECT_EQ(LoadRequest(requests.bypass), 1);
        }
        // The same value again changes nothing and tells nobody.
        Set(c.index, Get(c.index));
        EXPECT_EQ(Fdn().core.programs.editGeneration, generation + 1);
    }
}

// The envelope's depth keeps its sign; LFO2 following LFO1 sets LFO1's period, as its box does;
// freeze cannot hold a network without feedback.
TEST_F(Automation, FieldsTheEditorEditsTogether) {
    std::vector<std::uint8_t> chunk = program;
    Put(chunk, NEVIK_PROGRAM_WORD(envDelayDepth), -5.0f);
    Put(chunk, NEVIK_PROGRAM_WORD(lfo[1].period), -2.0f);
    SetChunk(chunk);
    Set(kHostParamEnvDelayDepth, 1.0f);
    EXPECT_NEAR(Take(Chunk(), NEVIK_PROGRAM_WORD(envDelayDepth)), -10000.0f, 0.01f);
    Set(kHostParamLfo2Period, 0.0f);
    EXPECT_NEAR(Take(Chunk(), NEVIK_PROGRAM_WORD(lfo[0].period)), 0.001f, 1e-7f);
    EXPECT_EQ(Take(Chunk(), NEVIK_PROGRAM_WORD(lfo[1].period)), -2.0f);

    Set(kHostParamHalfLife, 0.0f);
    Set(kHostParamFreeze, 1.0f);
    EXPECT_EQ(Text(kHostParamFreeze), "off");
    Set(kHostParamHalfLife, 0.5f);
    Set(kHostParamFreeze, 1.0f);
    EXPECT_EQ(Text(kHostParamFreeze), "on");
}

// ---- Chunks and program loads -----------------------------------------------------------------

TEST_F(Automation, ChunksStayAsTheyWereAndKeepEveryValue) {
    // Reading every parameter and writing the values back, as a host restoring a project does,
    // leaves the chunk byte for byte as it was; its size and version are unchanged.
    std::vector<float> values;
    for (VstInt32 i = 0; i < kHostParamCount; ++i) values.push_back(Get(i));
    for (VstInt32 i = 0; i < kHostParamCount; ++i) Set(i, values[static_cast<std::size_t>(i)]);
    const std::vector<std::uint8_t> after = Chunk();
    EXPECT_EQ(after, program);
    EXPECT_EQ(ChunkOf(effect, 1), std::vector<std::uint8_t>(program.begin(), program.begin() + kChunkSize))
        << "the program chunk is the program alone";
    std::uint32_t version = 0;
    std::memcpy(&version, after.data() + 4, 4);
    EXPECT_EQ(version, kProgramVersion);

    // Automate everything, save as a host does, change everything again, restore: every value
    // comes back.
    for (VstInt32 i = 0; i < kHostParamCount; ++i) Set(i, 0.3f);
    std::vector<float> automated;
    for (VstInt32 i = 0; i < kHostParamCount; ++i) automated.push_back(Get(i));
    const std::vector<std::uint8_t> saved = Chunk();
    ASSERT_EQ(saved.size(), kInstanceChunkSize);
    for (VstInt32 i = 0; i < kHostParamCount; ++i) Set(i, 0.9f);
    SetChunk(saved);
    for (VstInt32 i = 0; i < kHostParamCount; ++i) EXPECT_EQ(Get(i), automated[static_cast<std::size_t>(i)]) << Name(i);
}

// A host that restores only the chunk (Carla does): a new instance given the saved chunk shows
// every parameter as the saved one did, freeze and bypass included (they ride in the chunk's
// instance trailer). A program chunk (a preset) leaves them as they are.
TEST_F(Automation, AChunkOnlyRestoreKeepsEveryParameter) {
    Set(kHostParamFreeze, 1.0f);
    Set(kHostParamBypass, 1.0f);
    Set(kHostParamWet, 0.3f);
    Set(kHostParamLowcut, 0.6f);
    Set(kHostParamLfo1Period, 0.2f);
    ASSERT_EQ(Get(kHostParamFreeze), 1.0f);
    ASSERT_EQ(Get(kHostParamBypass), 1.0f);
    std::vector<std::uint8_t> saved = Chunk();
    ASSERT_EQ(saved.size(), kInstanceChunkSize);

    AEffect* restored = OpenInstance();
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->getParameter(restored, kHostParamBypass), 0.0f) << "a new instance starts with bypass off";
    Dispatch(restored, effSetChunk, 0, static_cast<VstIntPtr>(saved.size()), saved.data());
    for (VstInt32 i = 0; i < kHostParamCount; ++i) {
        SCOPED_TRACE(Name(i));
        EXPECT_EQ(restored->getParameter(restored, i), Get(i));
        EXPECT_EQ(TextOf(restored, i), Text(i));
    }
    EXPECT_EQ(ChunkOf(restored), saved) << "and it saves the same chunk again";
    Dispatch(restored, effClose);

    // The program chunk of the same instance: the program comes back, the settings do not.
    std::vector<std::uint8_t> preset = ChunkOf(effect, 1);
    ASSERT_EQ(preset.size(), kChunkSize);
    AEffect* fromPreset = OpenInstance();
    ASSERT_NE(fromPreset, nullptr);
    Dispatch(fromPreset, effSetChunk, 1, static_cast<VstIntPtr>(preset.size()), preset.data());
    EXPECT_EQ(fromPreset->getParameter(fromPreset, kHostParamWet), Get(kHostParamWet));
    EXPECT_EQ(fromPreset->getParameter(fromPreset, kHostParamFreeze), 0.0f);
    EXPECT_EQ(fromPreset->getParameter(fromPreset, kHostParamBypass), 0.0f);
    Dispatch(fromPreset, effClose);
}

// A session chunk whose trailer was damaged or cut: the program loads, the settings keep the
// new instance's defaults (off), nothing crashes.
TEST_F(Automation, ADamagedTrailerLoadsTheProgramAndLeavesTheSettingsOff) {
    Set(kHostParamFreeze, 1.0f);
    Set(kHostParamBypass, 1.0f);
    Set(kHostParamWet, 0.3f);
    const std::vector<std::uint8_t> saved = Chunk();
    ASSERT_EQ(saved.size(), kInstanceChunkSize);
    std::vector<std::uint8_t> damaged = saved;
    damaged[kInstanceTrailerOffset + 20] ^= 0x40;
    std::vector<std::uint8_t> cut(saved.begin(), saved.end() - 3);
    for (std::vector<std::uint8_t>* chunk : {&damaged, &cut}) {
        AEffect* restored = OpenInstance();
        ASSERT_NE(restored, nullptr);
        Dispatch(restored, effSetChunk, 0, static_cast<VstIntPtr>(chunk->size()), chunk->data());
        EXPECT_EQ(restored->getParameter(restored, kHostParamWet), Get(kHostParamWet)) << "the program loads";
        EXPECT_EQ(restored->getParameter(restored, kHostParamFreeze), 0.0f);
        EXPECT_EQ(restored->getParameter(restored, kHostParamBypass), 0.0f);
        Dispatch(restored, effClose);
    }
}

TEST_F(Automation, ProgramLoadsAskTheHostToRereadEverything) {
    host.ClearCalls();
    Dispatch(effect, effSetProgram, 0, 1);
    EXPECT_EQ(host.CountOf(audioMasterUpdateDisplay), 1);
    SetChunk(program);
    EXPECT_EQ(host.CountOf(audioMasterUpdateDisplay), 2);
    Set(kHostParamDry, 0.5f);  // the host's own writes are not echoed
    Dispatch(effect, effEditIdle);
    EXPECT_EQ(host.CountOf(audioMasterUpdateDisplay), 2);
    EXPECT_EQ(host.CountOf(audioMasterAutomate), 0);
}

// ---- Threads ----------------------------------------------------------------------------------

// The audio thread processes while a second thread automates every parameter and a third loads
// two chunks in turn and reads the chunk back: no race (TSan), every block written, every chunk
// read back whole (its name and its matrix angle, neither a parameter, from one load), and a
// write after the race is kept.
TEST_F(Automation, AutomationRacesAudioAndChunkLoads) {
    std::vector<std::uint8_t> a = program, b = program;
    std::memcpy(b.data() + ChunkOffset(4), "Other", 5);
    Put(b, NEVIK_PROGRAM_WORD(alpha), 10.0f);

    std::atomic<bool> stop{false};
    std::atomic<int> unwritten{0}, torn{0};
    std::thread audio([&] {
        StereoBuffers buffers(64, 0.1f);
        while (!stop.load()) {
            std::fill(buffers.out0.begin(), buffers.out0.end(), NAN);
            effect->processReplacing(effect, buffers.inputs, buffers.outputs, 64);
            if (!std::all_of(buffers.out0.begin(), buffers.out0.end(), [](float v) { return std::isfinite(v); }))
                ++unwritten;
        }
    });
    std::thread automation([&] {
        for (int round = 0; !stop.load(); ++round) {
            for (VstInt32 i = 0; i < kHostParamCount; ++i) {
                Set(i, static_cast<float>((round * 7 + i) % 11) / 10.0f);
                (void)Get(i);
                char text[64];
                Dispatch(effect, effGetParamDisplay, i, 0, text);
            }
        }
    });
    for (int load = 0; load < 200; ++load) {
        SetChunk(load % 2 ? b : a);
        const std::vector<std::uint8_t> back = Chunk();
        const bool whole = back.size() == kInstanceChunkSize;
        const bool isA = whole && std::memcmp(back.data() + ChunkOffset(4), "Plate", 5) == 0;
        const bool isB = whole && std::memcmp(back.data() + ChunkOffset(4), "Other", 5) == 0;
        const float alpha = whole ? Take(back, NEVIK_PROGRAM_WORD(alpha)) : 0.0f;
        if (!((isA && alpha == 45.0f) || (isB && alpha == 10.0f))) ++torn;
    }
    stop = true;
    automation.join();
    audio.join();
    EXPECT_EQ(unwritten.load(), 0);
    EXPECT_EQ(torn.load(), 0);
    Set(kHostParamWet, 0.25f);
    EXPECT_EQ(Get(kHostParamWet), 0.25f);
    EXPECT_EQ(Take(Chunk(), NEVIK_PROGRAM_WORD(wetLevel)), 25.0f);
}

// ---- Clicks and zipper noise ------------------------------------------------------------------
// A 110 Hz sine (its own largest step is small, so a jump shows) runs through the test program.
// For each parameter: the largest sample-to-sample step of the output with the parameter held at
// 0 and held at 1 (after the same warm-up), against the largest step while it is automated: a
// ramp from 0 to 1 in 10 ms, then a 20 Hz square wave between 0 and 1. The host writes before
// every block of 32 frames, as a host with sample-accurate automation slices its blocks.

constexpr VstInt32 kSlice = 32;
constexpr int kWarmUpSlices = 300;    // 0.2 s
constexpr int kRampSlices = 15;       // 10 ms
constexpr int kHoldSlices = 75;       // 50 ms
constexpr int kSquareSlices = 600;    // 0.4 s: eight periods of 20 Hz
constexpr int kHalfPeriodSlices = 38; // 25 ms, rounded up to whole slices

class AutomationSteps : public Automation {
protected:
    // Runs `slices` slices with the parameter at value(slice) and returns the largest step of
    // either output channel from the first slice on.
    template <class Value>
    float LargestStep(VstInt32 index, int slices, Value value) {
        StereoBuffers buffers(static_cast<std::size_t>(blockFrames), 0.0f);
        float largest = 0.0f;
        for (int slice = 0; slice < slices; ++slice) {
            if (index >= 0) Set(index, value(slice));
            for (VstInt32 i = 0; i < blockFrames; ++i) {
                const double t = static_cast<double>(phase++) / static_cast<double>(kRate);
                buffers.in0[static_cast<std::size_t>(i)] = static_cast<float>(0.25 * std::sin(2.0 * 3.14159265358979 * 110.0 * t));
                buffers.in1[static_cast<std::size_t>(i)] = buffers.in0[static_cast<std::size_t>(i)];
            }
            effect->processReplacing(effect, buffers.inputs, buffers.outputs, blockFrames);
            for (VstInt32 i = 0; i < blockFrames; ++i) {
                const auto at = static_cast<std::size_t>(i);
                const float l = buffers.out0[at], r = buffers.out1[at];
                largest = std::max({largest, std::fabs(l - lastLeft), std::fabs(r - lastRight)});
                lastLeft = l;
                lastRight = r;
            }
        }
        return largest;
    }
    // The program from its start with the parameter at `start`, warmed up for `warmUpFrames`.
    void Restart(VstInt32 index, float start, int warmUpFrames = kWarmUpSlices * kSlice) {
        Set(kHostParamFreeze, 0.0f);  // requests, not program fields: the chunk leaves them
        Set(kHostParamBypass, 0.0f);
        SetChunk(program);
        Dispatch(effect, effMainsChanged, 0, 0);
        Dispatch(effect, effMainsChanged, 0, 1);
        phase = 0;
        LargestStep(index, warmUpFrames / blockFrames, [start](int) { return start; });
    }
    float Held(VstInt32 index, float value) {
        Restart(index, value);
        return LargestStep(index, kRampSlices + kHoldSlices + kSquareSlices, [value](int) { return value; });
    }
    float Automated(VstInt32 index) {
        Restart(index, 0.0f);
        const float ramp = LargestStep(index, kRampSlices + kHoldSlices, [](int slice) {
            return std::min(1.0f, static_cast<float>(slice + 1) / static_cast<float>(kRampSlices));
        });
        const float square = LargestStep(index, kSquareSlices, [](int slice) {
            return (slice / kHalfPeriodSlices) % 2 ? 1.0f : 0.0f;
        });
        return std::max(ramp, square);
    }

    std::uint64_t phase = 0;
    float lastLeft = 0.0f, lastRight = 0.0f;
    VstInt32 blockFrames = kSlice;  // frames per processReplacing call: the host's block
};

struct StepBound {
    VstInt32 index;
    float ratio;  // largest automated step / largest held step may reach this
};

// 1 where the change reaches the loop smoothed: the output vectors and the dry gain (dry, wet,
// bypass, out gain), control-rate targets (mid centre, LFO periods, decay slope), and, during
// playback, every coefficient of the segment chains and the saturator, which glide from the
// values in use (half life, lowcut, highcut, mid stretch; freeze switches its chains off only
// once the gains have glided there, and the zero stop of the half life switches the loop at the
// quiet point of the crossfade that keeps the lines), and the inverter, whose
// frequency moves in octaves at a limited rate (between 0.25 Hz and off, through the low band,
// it would otherwise turn the phase of the whole wet signal within a few samples). Measured on
// this program (x86_64, SSE2): all of these at 0.77 to 1.00. The one stated bound above 1:
//   TimeBase    1.05  the delay lengths: the line reads fade out, the ring is laid out again with
//                     each line's history moved along, the reads fade back in at their new
//                     points (the crossfade that keeps the lines); measured 1.005, the room is
//                     for the fades' own slope on the wet signal
// The delay modulation depths (L1Delay, L2Delay, EnvDelay) are served under the same crossfade,
// the modulated reads put at their new delays at its quiet point; where the new depths need a
// ring of another size, the lines are cleared and the input into them fades in as after a
// reset, so its first pass round the lines comes without a step: measured 0.80 to 0.83.
// The drive glides evenly in decibels, slower than the output vectors smooth; the output's make-up
// for the drive follows the drive in use while it glides, so the level does not run ahead of the
// loop: measured 0.54 (1.43 when the make-up jumped to the new drive's at once).
constexpr StepBound kStepBounds[kHostParamCount] = {
    {kHostParamDry, 1.0f},          {kHostParamWet, 1.0f},           {kHostParamTimeBase, 1.05f},
    {kHostParamHalfLife, 1.0f},     {kHostParamFreeze, 1.0f},        {kHostParamBypass, 1.0f},
    {kHostParamLowcut, 1.0f},       {kHostParamHighcut, 1.0f},       {kHostParamInverterFreq, 1.0f},
    {kHostParamDrive, 1.0f},        {kHostParamMidCenter, 1.0f},     {kHostParamMidStretch, 1.0f},
    {kHostParamLfo1Period, 1.0f},   {kHostParamLfo1DelayDepth, 1.0f}, {kHostParamLfo2Period, 1.0f},
    {kHostParamLfo2DelayDepth, 1.0f}, {kHostParamEnvDelayDepth, 1.0f}, {kHostParamDecayRatio, 1.0f},
    {kHostParamOutGain, 1.0f},
};

TEST_F(AutomationSteps, FastAutomationStaysWithinTheHeldProgramsLargestStep) {
    for (const StepBound& bound : kStepBounds) {
        const float held = std::max(Held(bound.index, 0.0f), Held(bound.index, 1.0f));
        const float automated = Automated(bound.index);
        const float ratio = automated / held;
        std::printf("step %-9s held %.5f automated %.5f ratio %.3f\n", Name(bound.index).c_str(),
                    static_cast<double>(held), static_cast<double>(automated), static_cast<double>(ratio));
        EXPECT_LE(ratio, bound.ratio) << Name(bound.index);
    }
}

// ---- Delay lengths and the feedback switch on factory programs -----------------------------
// Halls and an echo as they ship, under the same sine: the time base ramped down and up, slowly
// (over 2 s, 12 %) and fast (over 0.5 s, 24 %), and half life switched on from 0 on the default
// program, and back to 0, at the blocks of hosts with sample-accurate automation (32 frames) and
// of the usual block (512), each after 2 s of the sine, so that the reverb has filled (after a
// fifth of a second the figures were a matter of where the move fell in the build-up). The
// largest step while the value moves (and 0.3 s after) against the largest step of the program
// held at either end for as long: shortening lines must be as smooth as lengthening them, and
// the loop must come in and go as smoothly as it goes.

// The program file of a factory program, as the collection ships it (`file` under the build's
// loose folder of program files, or the generated default program), as a chunk.
std::vector<std::uint8_t> FactoryChunk(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ProgramFileChunk chunk{};
    if (DecodeProgramFile(file.data(), file.size(), chunk) != ProgramFileResult::kOk) return {};
    return std::vector<std::uint8_t>(chunk.bytes, chunk.bytes + chunk.size);
}

struct MoveCase {
    const char* program;   // under the loose factory folder, or "" for the default program
    VstInt32 index;        // kHostParamTimeBase: `factor` times the program's; kHostParamHalfLife: 0 -> the program's
    double factor;
    double seconds;        // of the ramp (0: switched at once)
    std::uint32_t draws;   // starting state of the random modulation (lfoRandomState)
};

// Largest automated step / largest held step, either way: the bound asked of these moves.
constexpr float kMoveBound = 1.5f;

// Measured (x86_64, SSE2), the largest of both block sizes, to the program's value / from it:
//   Concert Hall  12 % in 2 s 1.16 / 1.06, 24 % in 0.5 s 1.12 / 1.15
//   Large Hall    12 % in 2 s 0.80 / 1.03, 24 % 1.31 / 1.00
//   Tape Echo     12 % in 2 s 1.17 / 1.17, 24 % 1.19 / 1.22
//   half life     0 -> on 1.08, on -> 0 1.12
// The tap mix of the default program has the inner feedback among its read points only with the
// loop on; switched with the loop at the crossfade's quiet point instead of at once, half life
// 0 -> on went from 4.5 to 1.08. Switched off, the loop closes once the quiet point has been held
// for 2 ms, the chains running on, so that their filters' lag leaves no step in what the taps and
// the feedback write: on -> 0 went from 6.9 to 2.49 to 1.12. The same lag left the slots that a
// tap moved nearer the write position skips next to write-backs not quite at 0: held at the
// tap's last write-back instead of cleared, the halls' shortening went from 1.23, 1.39, 1.48 and
// 1.87 to the figures above. Tape Echo's modulated reads glided to each new length within a
// control block, and a lengthening of about a block's worth of samples per update (its 0.5 s
// ramp in blocks of 512) had them stand still or step back for a few samples: 1.2 to 3.1 over
// sixteen starting states of the random draws of its modulation. They now fall back to longer
// lines at least at half speed, over as many blocks as that takes: 1.18 to 1.19 for seven of
// those states (3.1 before); the table plays the echo with state 10 too, the worst of them.
const MoveCase kMoves[] = {
    {"Reverb (natural)/Concert Hall.fxp", kHostParamTimeBase, 0.88, 2.0, 1},
    {"Reverb (natural)/Concert Hall.fxp", kHostParamTimeBase, 0.76, 0.5, 1},
    {"Reverb (natural)/Large Hall.fxp", kHostParamTimeBase, 0.88, 2.0, 1},
    {"Reverb (natural)/Large Hall.fxp", kHostParamTimeBase, 0.76, 0.5, 1},
    {"Echoes/Tape Echo 330 ms.fxp", kHostParamTimeBase, 0.88, 2.0, 1},
    {"Echoes/Tape Echo 330 ms.fxp", kHostParamTimeBase, 0.76, 0.5, 1},
    {"Echoes/Tape Echo 330 ms.fxp", kHostParamTimeBase, 0.76, 0.5, 10},
    {"", kHostParamHalfLife, 0.0, 0.0, 1},
};

TEST_F(AutomationSteps, DelayLengthsAndFeedbackMoveWithinTheHeldProgramsLargestStep) {
    constexpr VstInt32 kBlocks[] = {32, 512};
    constexpr double kAfterSeconds = 0.3;
    constexpr int kFilledFrames = static_cast<int>(2.0 * static_cast<double>(kRate));  // the warm-up: the reverb filled
    for (const MoveCase& move : kMoves) {
        program = FactoryChunk(*move.program ? std::string(NEVIK_PRESETS_FOLDER) + "/" + move.program
                                             : std::string(NEVIK_GENERATED_DIR) + "/factory/Ruzure ru vez Irevorizu.fxp");
        ASSERT_EQ(program.size(), 880u) << move.program;
        SetChunk(program);
        // The two ends in the host's 0..1: the time base is logarithmic over six decades.
        const float shipped = Get(move.index);
        const float other = move.index == kHostParamTimeBase
                                ? static_cast<float>(static_cast<double>(shipped) + std::log10(move.factor) / 6.0)
                                : 0.0f;
        for (const VstInt32 block : kBlocks) {
            blockFrames = block;
            const int rampBlocks = static_cast<int>(move.seconds * static_cast<double>(kRate) / block);
            const int blocks = rampBlocks + static_cast<int>(kAfterSeconds * static_cast<double>(kRate) / block);
            // Every run of a row draws the same random modulation (Tape Echo's wow and flutter):
            // the draws are shared by every instance of the process, so the figures would
            // otherwise hang on what ran before.
            float held = 0.0f;
            for (const float end : {shipped, other}) {
                lfoRandomState.store(move.draws);
                Restart(move.index, end, kFilledFrames);
                held = std::max(held, LargestStep(move.index, blocks, [end](int) { return end; }));
            }
            // From the other end to the shipped value and back: lines lengthened and shortened,
            // or the loop opened and closed.
            const struct {
                float from, to;
            } directions[2] = {{other, shipped}, {shipped, other}};
            for (const auto& d : directions) {
                lfoRandomState.store(move.draws);
                Restart(move.index, d.from, kFilledFrames);
                const float automated = LargestStep(move.index, blocks, [&](int at) {
                    if (at >= rampBlocks) return d.to;
                    return d.from + (d.to - d.from) * static_cast<float>(at + 1) / static_cast<float>(rampBlocks);
                });
                const float ratio = automated / held;
                std::printf("move %-34s %-8s %.3f -> %.3f %4d frames: held %.5f automated %.5f ratio %.3f\n",
                            *move.program ? move.program : "(default)", Name(move.index).c_str(),
                            static_cast<double>(d.from), static_cast<double>(d.to), block,
                            static_cast<double>(held), static_cast<double>(automated), static_cast<double>(ratio));
                EXPECT_LE(ratio, kMoveBound) << move.program << " " << Name(move.index) << " " << d.from << " -> "
                                             << d.to << " in blocks of " << block;
            }
        }
    }
    blockFrames = kSlice;
}

}  // namespace
}  // namespace nevik::test
