// lv2_plugin.h: Lv2Plugin, one NevikVerb instance as an LV2 plug-in: ports, run, state, and what
// the UI reaches through instance-access.
//
// Index
//   [SECTION] URIDs
//   [SECTION] Lv2Plugin
//
// The adapter only translates: everything an instance is lives in the format-free core (Instance,
// source/instance), as under the VST adapter. The LV2 calls and where they go:
//
//   instantiate        a new Lv2Plugin: the core, its sample rate, Open (delay memory)
//   connect_port       the port pointers (lv2_ports.h: audio, 19 controls, latency, time)
//   activate           Resume(true): the next block starts from silence
//   run                tempo from the time port; control ports that changed become host
//                      parameter writes; Process; latency 0
//   deactivate         Resume(false)
//   cleanup            Close, then the instance is deleted
//   state:interface    save: the whole instance's chunk (program and instance trailer, as the VST
//                      adapter hands a host saving a session); restore: any chunk of ours, through
//                      LoadChunk
//
// Control ports. A control port is read at the start of each block. When its value differs from
// the one seen last, and does not stand for the parameter's current value (lv2_ports.h,
// "Equality"), it is written as a host parameter write (Instance::WriteParameter: programLock,
// the update requests). So a host that sets every port after a preset or a state restore (with
// the values the preset carries) changes nothing, and a port the host leaves alone never undoes
// an edit made in the editor or a program loaded from the library.
//
// Tempo. The time port carries time:Position objects; their time:beatsPerMinute becomes the
// core's tempo (programs whose time base is a note value). Until a host tells one, and for hosts
// that leave the port unconnected (lv2apply), the tempo is kDefaultTempo, the tempo VST hosts
// report by default, so that both formats play such programs alike.
//
// Locks: instanceLock around the calls that touch the engine (run: bounded, silence for a block
// that misses it; restore and the UI's loads: unbounded, on the main thread), programLock inside
// the core's program and parameter calls. Nothing in run allocates.

#pragma once

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <cstdint>

#include "base/byte_ring.h"
#include "program/host_params.h"
#include "instance/instance.h"
#include "library/program_sink.h"
#include "lv2/lv2_ports.h"

namespace nevik {

constexpr float kDefaultTempo = 120.0f;     // BPM until the host tells one
constexpr double kHighestTempo = 100000.0;  // BPM; a host's larger (or non-positive) tempo is ignored
constexpr std::uint32_t kLoadQueueBytes = 16384;  // library loads waiting for the UI's idle

//-----------------------------------------------------------------------------
// [SECTION] URIDs
//-----------------------------------------------------------------------------

struct Lv2Urids {
    LV2_URID atomChunk = 0;
    LV2_URID atomBlank = 0;
    LV2_URID atomObject = 0;
    LV2_URID atomFloat = 0;
    LV2_URID atomDouble = 0;
    LV2_URID timePosition = 0;
    LV2_URID timeBeatsPerMinute = 0;
    LV2_URID stateChunk = 0;  // kLv2StateChunkUri
};

//-----------------------------------------------------------------------------
// [SECTION] Lv2Plugin
//-----------------------------------------------------------------------------

class Lv2Plugin final : public ProgramSink, public HostParamSink {
public:
    // [instantiation] Null when memory runs out. `features` may lack urid:map: the instance then
    // plays, but has no state and ignores the time port.
    static Lv2Plugin* Create(double sampleRate, const LV2_Feature* const* features);
    ~Lv2Plugin();  // [instantiation] after Close
    Lv2Plugin(const Lv2Plugin&) = delete;
    Lv2Plugin& operator=(const Lv2Plugin&) = delete;

    void ConnectPort(std::uint32_t port, void* data);  // [audio-class]
    void Activate();                                   // [instantiation]
    void Deactivate();                                 // [instantiation]
    void Run(std::uint32_t frames);                    // [audio-thread]

    // state:interface. [main-thread] (restore may come while run runs: some hosts load presets
    // so; it waits for instanceLock).
    LV2_State_Status Save(LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status Restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    // ProgramSink: programs the library worker loaded wait in `loadQueue` for DeliverLoads.
    bool PostLoadChunk(const void* data, std::uint32_t size, std::int32_t slot) override;
    void UpdateHostDisplay() override {}  // LV2 hosts have no program names to reread
    // [ui-thread] Loads the queued programs (instanceLock, unbounded). True when one was loaded.
    bool DeliverLoads();

    // HostParamSink: the editor's edits, forwarded to the UI that is open (it writes the ports).
    void BeginParamEdit(std::int32_t index) override;
    void AutomateParam(std::int32_t index, float normalized) override;
    void EndParamEdit(std::int32_t index) override;
    // [ui-thread] The UI that gets the editor's edits, and its leave when it closes (a UI opened
    // after it keeps the edits).
    void SetParamListener(HostParamSink* listener) { paramListener.store(listener, std::memory_order_release); }
    void DropParamListener(HostParamSink* listener) {
        paramListener.compare_exchange_strong(listener, nullptr, std::memory_order_acq_rel);
    }

    Instance core;

private:
    Lv2Plugin();
    void ReadTime();
    double TempoOf(const std::uint8_t* bytes, std::uint32_t begin, std::uint32_t end) const;
    void ReadControls();

    Lv2Urids urids;
    bool hasMap = false;
    const float* audioIn[2] = {};
    float* audioOut[2] = {};
    const float* controls[kHostParamCount] = {};
    float lastSeen[kHostParamCount] = {};  // the value of each port at the last block; NaN before
    float* latency = nullptr;
    const void* timeIn = nullptr;  // LV2_Atom_Sequence
    float hostTempo = kDefaultTempo;
    ByteRing loadQueue;
    std::atomic<HostParamSink*> paramListener{nullptr};
};

}  // namespace nevik
