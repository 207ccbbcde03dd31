// instance.h: Instance, the format-free core of one NevikVerb instance.
//
// Index of this file
//   [SECTION] Constants
//   [SECTION] What the core tells its host
//   [SECTION] Instance
//
// Every host adapter (the VST 2.4 adapter in source/plugin, an LV2 adapter beside it) stands on
// one Instance and only translates its format's calls into the calls below. The core holds what
// an instance is whatever the format: the engine, the program state (programLock, editGeneration,
// the current program, the bank, the update requests: program/program_state.h), the editor's
// settings, the stand-in buffers for missing channels, the sample rate, block size and tempo the
// host gave, and the editor's binding. It knows no plug-in format: what it must tell a host goes
// through the small interfaces of InstanceHost, which the adapter implements.
//
//   audio        Open, Close, Process (with its guards: a usable sample rate, missing channels),
//                SampleRateChanged, TempoChanged, Resume
//   programs     SetProgram, SetProgramName, GetProgramName, LoadChunk, GetChunk (the program or
//                the whole instance: program and instance trailer with freeze and bypass), MixFor
//                (the mix lock: which loads keep the dry and wet levels that play)
//   parameters   DescribeParameter, WriteParameter, ReadParameter, ParameterText (the host
//                parameters of program/host_params.h: views of the current program and of the
//                freeze and bypass requests)
//   editor       EditorBindingFor, CreateEditor
//
// Locks, in the order in which they may nest: `instanceLock` (the adapter takes it around the
// calls that touch the engine or the settings: bounded in host calls), then `programs.programLock`
// (unbounded, taken inside the calls that read or write program state). Each call below says
// which it needs.

#pragma once

#include <atomic>
#include <cstdint>

#include "base/spin_semaphore.h"
#include "program/host_params.h"
#include "editor/plugin_editor.h"
#include "engine/fdn_engine.h"
#include "library/program_sink.h"
#include "neviklib/settings-store.h"
#include "program/param_info.h"
#include "program/program_state.h"

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] Constants
//-----------------------------------------------------------------------------

constexpr std::int32_t kNumPrograms = kProgramSlots;
constexpr std::int32_t kNumChannels = 2;  // stereo in, stereo out

// Sample rates the engine runs at. Below the lowest (and for rates that are no number, zero or
// negative) the engine cannot lay out its control blocks: the instance writes silence until the
// host sets a usable rate. Above the highest the engine runs at the highest.
constexpr float kLowestSampleRate = 8000.0f;
constexpr float kHighestSampleRate = 384000.0f;
// Samples per engine call when a host channel is missing and a stand-in buffer takes its place.
constexpr std::uint32_t kStandInFrames = 256;

//-----------------------------------------------------------------------------
// [SECTION] What the core tells its host
//-----------------------------------------------------------------------------
// Given by the adapter at construction; every pointer must outlive the instance.

struct InstanceHost {
    ProgramSink* sink = nullptr;                 // programs the library worker loaded; host display updates
    HostParamSink* params = nullptr;             // the editor's edits of host parameters; null: not told
    // What the host said of itself, for the information page (64-byte fields; null: unknown).
    const char* hostProduct = nullptr;
    const char* hostVendor = nullptr;
    const std::int32_t* hostVendorVersion = nullptr;
    const std::int32_t* hostVstVersion = nullptr;
    const std::int32_t* liveInstances = nullptr; // instances of the process (the editor's destructor reads it)
};

//-----------------------------------------------------------------------------
// [SECTION] Instance
//-----------------------------------------------------------------------------

class Instance {
public:
    // [main-thread] The engine (no delay memory until Open) and the program bank with the
    // factory programs, slot 0 current; the mix lock as the settings store has it. Without memory
    // for the bank the instance has no programs (names empty, chunks ignored) and the engine plays
    // silence.
    Instance(const InstanceHost& host, SampleLoopForm loopForm);
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // --- audio ------------------------------------------------------------------------------

    // [main-thread], no lock. Allocates and clears the 2 MiB delay memory and requests a full
    // update and reset; the tempo is forgotten until the host says it again. Without the memory
    // Process writes silence.
    void Open();
    // [main-thread], instanceLock held. Releases the delay memory and the program bank; nothing
    // but the instance's destruction follows.
    void Close();
    // [audio-thread], instanceLock held. Reads channels 0 and 1 of `inputs`, writes channels 0 and
    // 1 of `outputs` (both arrays of kNumChannels pointers; a null channel gets a stand-in).
    // Without a usable sample rate, or without delay memory, the outputs get silence.
    void Process(float** inputs, float** outputs, std::uint32_t frames);
    // instanceLock held. After `sampleRate` was stored: held to kHighestSampleRate, and the engine
    // asked for a full update.
    void SampleRateChanged();
    // instanceLock held. After `tempo` was stored.
    void TempoChanged();
    // instanceLock held. on: the next Process starts from silence.
    void Resume(bool on);

    // --- programs (each takes programLock itself) -------------------------------------------

    // The mix lock (ProgramState::keepMixOnLoad), the same for every format: a program load (a
    // program change, a program chunk: what a host's preset browser loads, a program from the
    // library) keeps the dry and wet levels that play while the lock is on; a whole instance (a
    // host restoring its session) always brings back the mix it was saved with.
    MixOnLoad MixFor(ProgramBank::ChunkScope scope) const;

    // instanceLock held. Slot 0..3 becomes current, as a program load (MixFor); every parameter
    // may have changed.
    void SetProgram(std::int32_t slot);
    // Renames the current program (at most 24 characters).
    void SetProgramName(const char* text);
    // [any-thread], no lock. At most 24 characters and a NUL; false for a slot outside 0..3.
    bool GetProgramName(char* text, std::int32_t slot) const;
    // instanceLock held. A chunk of ours into `slot`, or the current slot for kCurrentSlot (-1);
    // unless `silent` the editor is asked to refresh (program_bank.h). `scope` is what the chunk
    // is to the host: a program (VST isPreset 1, an LV2 preset, a library load) or a whole
    // instance (VST isPreset 0, an LV2 state restore); it decides the mix (MixFor).
    void LoadChunk(const void* data, std::int32_t size, bool silent, std::int32_t slot, ProgramBank::ChunkScope scope);
    // The current program as a chunk, valid until the next GetChunk of this instance: the
    // program alone (`isPreset`), or the whole instance with freeze and bypass in the trailer
    // behind it (a host saving a session), so that a host restoring only the chunk brings back
    // what the host parameters showed. Reads the program state under programLock only.
    std::int32_t GetChunk(void** out, bool isPreset);
    // [any-thread] True once after a program was loaded (program change, chunk load): the host
    // should reread every parameter and name. Adapters tell it from a thread where that is safe.
    bool TakeProgramLoaded() { return programLoaded.exchange(0, std::memory_order_acq_rel) != 0; }

    // --- host parameters ([any-thread], no lock held; each takes programLock) ------------------

    // kHostParamCount parameters; `index` must be below it, `normalized` within 0..1.
    static void DescribeParameter(std::int32_t index, ParamInfo& info) { DescribeHostParam(index, info); }
    // A write goes through the program state as the editor's frame does: under programLock,
    // editGeneration raised, the update requests raised. Nothing here allocates.
    void WriteParameter(std::int32_t index, float normalized);
    float ReadParameter(std::int32_t index);
    // Both fields kParamFieldSize bytes.
    void ParameterText(std::int32_t index, char* number, char* label);

    // --- editor ---------------------------------------------------------------------------------

    // The editor's pointers into this instance.
    EditorBinding EditorBindingFor();
    // [main-thread] A PluginEditor bound to this instance; null when memory ran out.
    PluginEditor* CreateEditor();

    // --- members --------------------------------------------------------------------------------

    SpinSemaphore instanceLock;           // the engine and the settings below, against the host's calls
    float sampleRate = 0.0f;              // Hz, as the host set it (held to kHighestSampleRate)
    std::int32_t blockSize = 0;           // the host's largest block
    float tempo = 0.0f;                   // last tempo the host reported, BPM; 0 until then
    ProgramState programs;                // program state: its own lock, the bank, the requests
    FdnEngine engine;                     // the engine state; its requests are `programs.requests`
    // The editor's settings (display size, font style, start page, the mix lock), read at
    // construction for the mix lock, then read and saved by the editor on the window thread.
    SettingsStore editorSettings;
    InstanceHost host;
    // A program was loaded (program change, chunk load): see TakeProgramLoaded.
    std::atomic<std::uint8_t> programLoaded{0};

    // Stand-ins for host channels passed as null: a missing input reads as this silence, a
    // missing output is written here and dropped.
    alignas(16) float silentInput[kStandInFrames] = {};
    alignas(16) float droppedOutput[kStandInFrames] = {};

private:
    void HoldSampleRate();
};

}  // namespace nevik
