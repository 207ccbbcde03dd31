// lv2_plugin_test.cpp: the LV2 adapter without a host: control ports as host parameter writes,
// state save and restore, the tempo from the time port, and run() allocating nothing.

#include "lv2/lv2_plugin.h"

#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/time/time.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "program/instance_trailer.h"
#include "support/base/allocation_count.h"

namespace nevik::test {
namespace {

// urid:map over a list (URID n is element n - 1).
struct UridMap {
    std::vector<std::string> uris;
    // The map and the feature hold `this` as a handle, so a UridMap must stay where it was built;
    // a copy would still point its handle at the original.
    LV2_URID_Map map{this, &Map};
    LV2_Feature feature{LV2_URID__map, &map};
    // Null-terminated, as LV2 feature arrays are; this is what Connected hands to
    // Lv2Plugin::Create.
    const LV2_Feature* features[2] = {&feature, nullptr};

    // Linear search: a URI seen before gets its old URID, a new one is appended and gets the new
    // size. For example "a" gives 1, "b" gives 2, and "a" again gives 1, so 0 is never returned.
    static LV2_URID Map(LV2_URID_Map_Handle handle, const char* uri) {
        auto& uris = static_cast<UridMap*>(handle)->uris;
        for (std::size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri) return static_cast<LV2_URID>(i + 1);
        uris.emplace_back(uri);
        return static_cast<LV2_URID>(uris.size());
    }
    // Lets a test write urids(LV2_ATOM__Chunk) and get the same URID the plug-in got for that URI,
    // since both map through this one table.
    LV2_URID operator()(const char* uri) { return Map(this, uri); }
};

// Frames per Run and the length of each audio buffer.
constexpr std::uint32_t kFrames = 256;

// An instance with every port connected as a host connects them, control ports at `values`.
struct Connected {
    // Declared before `plugin` so it is built first: the plug-in's initializer passes
    // urids.features to Create.
    UridMap urids;
    std::unique_ptr<Lv2Plugin> plugin;
    // Connected in order from kLv2PortInputLeft, so [0] and [1] are the inputs and [2] and [3] the
    // outputs.
    float audio[4][kFrames] = {};
    float controls[kHostParamCount] = {};
    // Starts at -1 so that a block which writes the latency port shows up as a change; the run
    // test expects 0.
    float latency = -1.0f;
    // Room for one atom sequence with at most one event: header and TellTempo's event take 16 + 48
    // = 64 bytes. Atoms are 8-byte aligned, hence alignas(8).
    alignas(8) std::uint8_t time[256] = {};

    Connected() : plugin(Lv2Plugin::Create(48000.0, urids.features)) {
        for (std::uint32_t c = 0; c < 4; ++c) plugin->ConnectPort(kLv2PortInputLeft + c, audio[c]);
        for (std::int32_t i = 0; i < kHostParamCount; ++i) {
            // Each port starts at the value of its parameter as the core holds it. The first Run
            // then finds no port that means a change.
            controls[i] = Lv2PortFromNormalized(i, plugin->core.ReadParameter(i));
            plugin->ConnectPort(kLv2PortFirstControl + static_cast<std::uint32_t>(i), &controls[i]);
        }
        plugin->ConnectPort(kLv2PortLatency, &latency);
        plugin->ConnectPort(kLv2PortTime, time);
        // The time port holds a valid empty sequence before the first Run.
        EmptyTime();
        plugin->Activate();
    }
    ~Connected() { plugin->Deactivate(); }

    void EmptyTime() {
        // The atom's size covers only the sequence body (unit 0, pad 0), so the sequence carries
        // no events.
        LV2_Atom_Sequence sequence{{sizeof(LV2_Atom_Sequence_Body), urids(LV2_ATOM__Sequence)}, {0, 0}};
        std::memcpy(time, &sequence, sizeof sequence);
    }
    // One time:Position event with time:beatsPerMinute as a float.
    void TellTempo(float bpm) {
        // Laid out as the atom stream is read: event header (time and atom header), object body,
        // one property body, the float, and 4 bytes of padding to the next 8-byte boundary.
        struct Event {
            LV2_Atom_Event event;
            LV2_Atom_Object_Body object;
            LV2_Atom_Property_Body property;
            float value;
            float pad;
        } e{};
        e.event.body.type = urids(LV2_ATOM__Object);
        // The object atom's size counts its body, the property and the float, not the event header
        // or the pad. With 16 + 8 + 16 + 4 + 4 = 48 bytes in e, that is 48 - 16 - 4 = 28.
        e.event.body.size = sizeof e - sizeof e.event - sizeof e.pad;
        e.object.otype = urids(LV2_TIME__Position);
        e.property.key = urids(LV2_TIME__beatsPerMinute);
        e.property.value = {sizeof(float), urids(LV2_ATOM__Float)};
        e.value = bpm;
        // The sequence size is its 8-byte body plus the whole padded event: 8 + 48 = 56.
        LV2_Atom_Sequence sequence{{sizeof(LV2_Atom_Sequence_Body) + sizeof e, urids(LV2_ATOM__Sequence)}, {0, 0}};
        std::memcpy(time, &sequence, sizeof sequence);
        std::memcpy(time + sizeof sequence, &e, sizeof e);
    }
    void Run() { plugin->Run(kFrames); }
    // The tests compare this before and after a block to tell whether the block wrote a parameter.
    std::uint64_t Generation() { return plugin->core.programs.editGeneration; }
};

TEST(Lv2Ports, EveryControlPortIsItsHostParameter) {
    for (std::int32_t i = 0; i < kHostParamCount; ++i) {
        SCOPED_TRACE(i);
        ParamInfo info;
        DescribeHostParam(i, info);
        const Lv2ControlPort port = DescribeLv2ControlPort(i);
        EXPECT_STREQ(port.name, info.name);
        EXPECT_LE(port.minimum, port.maximum);
        EXPECT_EQ(port.toggled, info.IsSwitch());
        // A port value maps to the host value it came from, at both ends and in the middle.
        for (const float x : {0.0f, 0.37f, 1.0f}) {
            // A toggled port holds only 0 or 1, so 0.37 is not tried there.
            if (port.toggled && x != 0.0f && x != 1.0f) continue;
            // Normalized to port value and back must land within kLv2PortTolerance of where it
            // started.
            EXPECT_NEAR(Lv2PortNormalized(i, Lv2PortFromNormalized(i, x)), x, kLv2PortTolerance);
        }
    }
}

// What a block does with a control port, by what the host wrote there.
TEST(Lv2Run, ControlPortsBecomeHostParameterWritesOnlyWhenTheyMeanAChange) {
    struct Case {
        const char* name;
        std::int32_t param;
        float portValue;  // NaN: the port's current value, as the host read it back (decimal text)
        bool written;
    };
    const Case cases[] = {
        {"Lowcut to 200 Hz", kHostParamLowcut, 200.0f, true},
        {"OutGain to -6 dB", kHostParamOutGain, -6.0f, true},
        {"Freeze on", kHostParamFreeze, 1.0f, true},
        {"the current Dry, as 8 decimals give it back", kHostParamDry, std::nanf(""), false},
        {"the current TimeBase, as 8 decimals give it back", kHostParamTimeBase, std::nanf(""), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Connected host;
        host.Run();
        const std::uint64_t before = host.Generation();
        // The port gets the same value as a host reading it back as "%.8f" text would get. If the
        // text parses back bit-identical, nextafter moves it one ulp. Either way the float differs
        // from the current one only in its last bits, which must not count as a change.
        if (std::isnan(c.portValue)) {
            char text[32];
            std::snprintf(text, sizeof text, "%.8f", static_cast<double>(host.controls[c.param]));
            const float read = std::strtof(text, nullptr);
            host.controls[c.param] = read != host.controls[c.param] ? read : std::nextafter(read, 1e9f);
        } else {
            host.controls[c.param] = c.portValue;
        }
        host.Run();
        // Whether editGeneration moved is whether the block wrote the parameter.
        EXPECT_EQ(host.Generation() != before, c.written);
        if (c.written) {
            EXPECT_NEAR(host.plugin->core.ReadParameter(c.param), Lv2PortNormalized(c.param, c.portValue),
                        kLv2PortTolerance);
        }
        // Every block reports zero latency, over the -1 the port started with.
        EXPECT_EQ(host.latency, 0.0f);
    }
}

// A port the host leaves alone never undoes what changed the program elsewhere (the editor, a
// library load): only a port that changed is written.
TEST(Lv2Run, UnchangedPortsKeepEditsMadeElsewhere) {
    Connected host;
    host.Run();
    host.plugin->core.WriteParameter(kHostParamWet, 0.1f);  // as the editor's write-back would
    const std::uint64_t edited = host.Generation();
    // Three blocks with no port touched must leave the editor's value and the generation alone.
    for (int block = 0; block < 3; ++block) host.Run();
    EXPECT_EQ(host.Generation(), edited);
    EXPECT_FLOAT_EQ(host.plugin->core.ReadParameter(kHostParamWet), 0.1f);
}

TEST(Lv2State, SaveAndRestoreCarryTheWholeInstance) {
    Connected a;
    a.controls[kHostParamLowcut] = 333.0f;
    a.controls[kHostParamFreeze] = 1.0f;
    a.controls[kHostParamBypass] = 1.0f;
    a.Run();
    std::vector<std::uint8_t> saved;
    std::uint32_t savedType = 0;
    // Keeps only the last Put, whatever its key; the handle is a pair of pointers to the bytes and
    // the type.
    struct Store {
        static LV2_State_Status Put(LV2_State_Handle handle, std::uint32_t, const void* value, std::size_t size,
                                    std::uint32_t type, std::uint32_t) {
            auto* self = static_cast<std::pair<std::vector<std::uint8_t>*, std::uint32_t*>*>(handle);
            self->first->assign(static_cast<const std::uint8_t*>(value), static_cast<const std::uint8_t*>(value) + size);
            *self->second = type;
            return LV2_STATE_SUCCESS;
        }
    };
    std::pair<std::vector<std::uint8_t>*, std::uint32_t*> sink{&saved, &savedType};
    ASSERT_EQ(a.plugin->Save(&Store::Put, &sink), LV2_STATE_SUCCESS);
    EXPECT_EQ(saved.size(), kInstanceChunkSize);  // program and instance trailer
    EXPECT_EQ(savedType, a.urids(LV2_ATOM__Chunk));

    // Hands back the stored bytes and type for any key, through the same pair, so changing
    // savedType later changes what Get reports.
    struct Retrieve {
        static const void* Get(LV2_State_Handle handle, std::uint32_t, std::size_t* size, std::uint32_t* type,
                               std::uint32_t* flags) {
            auto* self = static_cast<std::pair<std::vector<std::uint8_t>*, std::uint32_t*>*>(handle);
            *size = self->first->size();
            *type = *self->second;
            *flags = 0;
            return self->first->data();
        }
    };
    Connected b;
    ASSERT_EQ(b.plugin->Restore(&Retrieve::Get, &sink), LV2_STATE_SUCCESS);
    // Parameters must match exactly, not within a tolerance, since the chunk carries the whole
    // instance.
    for (std::int32_t i = 0; i < kHostParamCount; ++i)
        EXPECT_EQ(b.plugin->core.ReadParameter(i), a.plugin->core.ReadParameter(i)) << i;

    // A value of another type is refused and changes nothing.
    Connected c;
    const std::uint64_t before = c.Generation();
    // Same bytes, now reported as an atom:String, which Restore must refuse before touching the
    // program.
    savedType = c.urids(LV2_ATOM__String);
    EXPECT_EQ(c.plugin->Restore(&Retrieve::Get, &sink), LV2_STATE_ERR_BAD_TYPE);
    EXPECT_EQ(c.Generation(), before);
}

// A host's preset holds a program alone and is a program load, which the mix lock keeps the
// playing mix for; a saved session holds the whole instance and always brings back its mix.
TEST(Lv2State, TheMixLockKeepsTheMixForAPresetAndNeverForASession) {
    Connected source;
    source.controls[kHostParamDry] = 10.0f;
    source.controls[kHostParamWet] = 90.0f;
    source.Run();
    const ProgramRecord& saved = source.plugin->core.programs.bank->currentRecord;
    ASSERT_EQ(saved.dryLevel, 10.0f);
    void* chunk = nullptr;
    // The flag chooses the program alone (true) or the whole instance (false). Each result is
    // copied into its own vector before the next call, so the two sets of bytes do not depend on
    // where `chunk` points.
    const std::int32_t programSize = source.plugin->core.GetChunk(&chunk, true);
    const auto* bytes = static_cast<const std::uint8_t*>(chunk);
    const std::vector<std::uint8_t> program(bytes, bytes + programSize);
    const std::int32_t sessionSize = source.plugin->core.GetChunk(&chunk, false);
    bytes = static_cast<const std::uint8_t*>(chunk);
    const std::vector<std::uint8_t> session(bytes, bytes + sessionSize);
    ASSERT_EQ(session.size(), kInstanceChunkSize);

    struct Case {
        bool lock;
        const std::vector<std::uint8_t>* state;
        float dry, wet;  // what plays after the restore
    } const cases[] = {
        {false, &program, 10.0f, 90.0f},
        {true, &program, 50.0f, 50.0f},
        {false, &session, 10.0f, 90.0f},
        {true, &session, 10.0f, 90.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.lock ? "lock on, " : "lock off, ") << c.state->size() << " bytes");
        Connected target;
        target.plugin->core.programs.keepMixOnLoad.store(c.lock ? 1 : 0);
        target.controls[kHostParamDry] = 50.0f;
        target.controls[kHostParamWet] = 50.0f;
        // This block turns the 50/50 ports into the target's playing mix before the restore.
        target.Run();
        struct Retrieve {
            static const void* Get(LV2_State_Handle handle, std::uint32_t, std::size_t* size, std::uint32_t* type,
                                   std::uint32_t* flags) {
                // Unlike the Retrieve above, the type is held by value and fixed to atom:Chunk for
                // every case.
                auto* self = static_cast<std::pair<const std::vector<std::uint8_t>*, std::uint32_t>*>(handle);
                *size = self->first->size();
                *type = self->second;
                *flags = 0;
                return self->first->data();
            }
        };
        std::pair<const std::vector<std::uint8_t>*, std::uint32_t> state{c.state, target.urids(LV2_ATOM__Chunk)};
        ASSERT_EQ(target.plugin->Restore(&Retrieve::Get, &state), LV2_STATE_SUCCESS);
        const ProgramRecord& now = target.plugin->core.programs.bank->currentRecord;
        EXPECT_EQ(now.dryLevel, c.dry);
        EXPECT_EQ(now.wetLevel, c.wet);
    }
}

TEST(Lv2Run, TempoComesFromTheTimePortAndStaysWithoutOne) {
    Connected host;
    host.Run();
    // Before any time event the core keeps kDefaultTempo.
    EXPECT_EQ(host.plugin->core.tempo, kDefaultTempo);
    host.TellTempo(93.5f);
    host.Run();
    EXPECT_EQ(host.plugin->core.tempo, 93.5f);
    host.EmptyTime();
    host.Run();
    // An empty sequence leaves the last tempo in place, not the default.
    EXPECT_EQ(host.plugin->core.tempo, 93.5f);
}

// The editor's edits go to the UI that opened last, also after an earlier one closed.
TEST(Lv2Ui, EditsReachTheUiOpenedLastAfterAnEarlierOneCloses) {
    struct Recorder final : HostParamSink {
        std::vector<std::int32_t> automated;
        void BeginParamEdit(std::int32_t) override {}
        void AutomateParam(std::int32_t index, float) override { automated.push_back(index); }
        void EndParamEdit(std::int32_t) override {}
    };
    Connected host;
    Recorder first, second;
    host.plugin->SetParamListener(&first);
    host.plugin->SetParamListener(&second);
    // Dropping `first`, which is no longer the current listener, must leave `second` receiving
    // edits.
    host.plugin->DropParamListener(&first);
    host.plugin->AutomateParam(kHostParamWet, 0.5f);
    EXPECT_TRUE(first.automated.empty());
    EXPECT_EQ(second.automated, std::vector<std::int32_t>{kHostParamWet});
    host.plugin->DropParamListener(&second);
    host.plugin->AutomateParam(kHostParamDry, 0.5f);
    // With both dropped, the Dry edit reaches no one, so `second` still holds its single entry.
    EXPECT_EQ(second.automated.size(), 1u);
}

TEST(Lv2Allocation, RunAllocatesNothing) {
    Connected host;
    host.Run();
    // The first block runs before counting starts, so only the eight blocks below are counted.
    StartCountingAllocations();
    for (int block = 0; block < 8; ++block) {
        // Every counted block changes two ports, so each one writes parameters; block 4 also
        // carries a tempo event.
        host.controls[kHostParamLowcut] = 100.0f + 50.0f * static_cast<float>(block);
        host.controls[kHostParamTimeBase] = 0.5f + 0.01f * static_cast<float>(block);
        if (block == 4) host.TellTempo(140.0f);
        host.Run();
    }
    EXPECT_EQ(StopCountingAllocations(), 0);
}

}  // namespace
}  // namespace nevik::test
