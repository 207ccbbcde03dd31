// effect_plugin.h: EffectPlugin, the host-facing base of a plug-in instance.
//
// One instance lives at the start of its own 64 KiB block (os_services.h). The host holds only the
// address of the embedded `effect` record and drives the instance through the record's function
// pointers (host_calls.cpp); those find the object again from the record (FromEffect).
//
// Index of this file
//   [SECTION] Host record and the mapping back to the object
//   [SECTION] Parameter table and program-lock guard slot
//   [SECTION] Requests kept while instanceLock is busy
//   [SECTION] EffectPlugin
//   [SECTION] Instances: creation, registry and destruction
//
// Every instance stands on the format-free instance core (`core`, instance/instance.h), which
// holds the engine, the program state, the sample rate, block size and tempo; this base adds what
// is VST: the record, the host's identity, the dispatcher's requests kept while the lock is busy,
// the editor message queue, the host's events and the editor window.
//
// Locks, in the order in which they may nest: `core.instanceLock` (bounded, 200 attempts, in host
// calls), then `core.programs.programLock` (unbounded). `registryLock` (process-wide) serialises
// destruction.

#pragma once

#include "base/byte_ring.h"
#include "base/os_services.h"
#include "base/spin_semaphore.h"
#include "program/host_params.h"
#include "instance/instance.h"
#include "library/program_sink.h"
#include "neviklib/editor-window.h"
#include "plugin/event_queue.h"
#include "plugin/vst_abi.h"
#include "program/param_info.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace nevik {

constexpr std::uint32_t kMessageQueueBytes = 4096;
constexpr int kHostTextSize = 64;              // hostVendor, hostProduct: at most 63 characters
constexpr int kHostStringBufferSize = 1024;    // the instance's buffer for the host's answers
constexpr int kMaxSliceChannels = 8;           // channel pointers handed to Process per slice
constexpr std::int32_t kPendingChunkBytes = 4096;  // a chunk load kept for later: at most this size
constexpr std::uint32_t kSortBufferEvents = 256;   // events merged through the sort buffer
constexpr unsigned kPatientLockMilliseconds = 100;  // effGetChunk's longer wait, away from the audio thread

//-----------------------------------------------------------------------------
// [SECTION] Host record and the mapping back to the object
//-----------------------------------------------------------------------------
// The record is held in a base of its own. The record's address is that of this base (standard
// layout, pointer-interconvertible), and the base sits at a fixed place in every EffectPlugin, so a
// static_cast from the base finds the object: no back pointer is needed and `object` and `user`
// stay 0 as the host found them.

struct HostRecord {
    AEffect effect;  // handed to the host
};

//-----------------------------------------------------------------------------
// [SECTION] Parameter table and program-lock guard slot
//-----------------------------------------------------------------------------

// Growable array of ParamInfo with a count and a capacity; its size is the record's numParams.
struct ParamTable {
    ParamInfo* items = nullptr;
    std::int32_t count = 0;
    std::int32_t capacity = 0;

    ParamTable() = default;
    ~ParamTable() { Free(); }
    ParamTable(const ParamTable&) = delete;
    ParamTable& operator=(const ParamTable&) = delete;

    bool Resize(std::int32_t newCount);  // keeps existing entries; false (unchanged) when memory ran out
    void Free();
};

// A programLock acquisition kept beyond one scope (SpinGuard is scoped). The instance returns it
// at destruction if it is still held.
struct HeldLock {
    SpinSemaphore* semaphore = nullptr;
    std::int32_t taken = 0;

    void Take(SpinSemaphore& lock) {  // unbounded
        if (taken) return;
        semaphore = &lock;
        taken = lock.Acquire(kUnboundedAttempts);
    }
    void Return() {
        if (taken && semaphore) semaphore->Release(taken);
        taken = 0;
    }
};

//-----------------------------------------------------------------------------
// [SECTION] Requests kept while instanceLock is busy
//-----------------------------------------------------------------------------
// A host call that changes state and cannot get instanceLock within its 200 attempts (the audio
// thread is inside a long block, or the machine is loaded) does not drop its request: it keeps it
// here, under programLock, and sets `lockFailed`. The next holder of instanceLock applies what is
// kept before anything else: the audio thread at the start of its next block, or the next host
// call that gets the lock, whichever comes first.
//
// Chunk loads are the exception on the audio thread: reading a chunk takes the chunk reader's
// process-wide lock and may post to the editor window's ring, neither of which the audio thread
// should wait for. The host call that kept a chunk load waits for the lock a while longer (it is
// not the audio thread) and applies it itself as soon as the block in progress ends; the audio
// thread reads a kept chunk only when it has waited through a whole block, and leaves the kept
// program change with it until then, since the two are applied in order.
//
// Later requests of one kind replace earlier ones, which gives the state the calls in order
// would have given:
//   sample rate, block size    the last value
//   resume                     the last on/off; a kept "on" still resets the engine
//   chunk loads                one per program slot, the last one for that slot. A load for the
//                              current slot is filed under the slot that is current once the
//                              kept program change is applied, so the order of loads and
//                              program changes does not matter; applied before the change.
//   program change             the last slot; applied after the chunk loads.
// A kept chunk load keeps what the last one was (a program or a whole instance) with its bytes.
// Two chunk loads for one slot keep only the later one, even where a chunk reader would have
// left fields of the earlier one in place (a chunk shorter than its version's layout).

struct PendingChunk {
    std::int32_t size = -1;    // bytes kept; -1: nothing kept for this slot
    std::uint8_t silent = 1;   // 0 when any of the merged loads asks the editor to refresh
    std::uint8_t named = 0;    // came with a slot (load message) rather than for the current slot
    std::uint8_t preset = 1;   // the kept (last) load's isPreset: a program, or a whole instance
    std::uint8_t bytes[kPendingChunkBytes];
};

struct PendingRequests {
    PendingChunk* chunks = nullptr;  // numPrograms entries, allocated at construction
    std::int32_t slots = 0;          // entries in `chunks`
    std::int32_t program = -1;       // slot of the last kept program change, -1 none
    float sampleRate = 0.0f;
    std::int32_t blockSize = 0;
    std::uint8_t hasSampleRate = 0;
    std::uint8_t hasBlockSize = 0;
    std::uint8_t hasResume = 0;
    std::uint8_t resumeOn = 0;       // the last resume's on/off
    std::uint8_t resumeOnSeen = 0;   // some kept resume was "on"
    std::int32_t keptChunks = 0;     // slots with a chunk kept
    std::uint8_t chunksWaitedABlock = 0;  // a block began with chunks kept (audio thread, instanceLock)
};

//-----------------------------------------------------------------------------
// [SECTION] EffectPlugin
//-----------------------------------------------------------------------------

// Besides the host's record, an instance is what the layers below know of it: the library worker's
// sink for loaded programs, the editor window's owner and where the editor tells its edits of host
// parameters.
class EffectPlugin : public HostRecord, public ProgramSink, public EditorWindowOwner, public HostParamSink {
public:
    // [main-thread] Base construction: record, queues, the instance core (with the factory
    // programs). Asks the host nothing: some hosts cannot answer before the entry point has
    // returned the record (IdentifyHost runs at effOpen).
    EffectPlugin(AudioMasterCallback callback, std::int32_t numPrograms, std::int32_t numParams);

    EffectPlugin(const EffectPlugin&) = delete;
    EffectPlugin& operator=(const EffectPlugin&) = delete;

    // Instances live in 64 KiB blocks: `new` takes a block (null when none is available or the
    // class does not fit), `delete` (the deleting destructor) returns it.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    // `record` must be the non-null record of a live instance (the trampolines check it first).
    static EffectPlugin* FromEffect(AEffect* record) {
        return &static_cast<EffectPlugin&>(reinterpret_cast<HostRecord&>(*record));
    }

    // Virtual operations. Defaults do nothing and return 0.
    virtual ~EffectPlugin();
    virtual void ParameterChanged(std::int32_t index);                           // [any-thread], no lock
    virtual void Process(float** inputs, float** outputs, std::uint32_t frames); // [audio-thread], instanceLock held
    virtual void HandleEvent(const VstEvent& event);                             // [audio-thread], instanceLock held
    virtual void Open();                                                         // [main-thread], no lock
    virtual void Close();                                                        // [main-thread], instanceLock held
    virtual void SetProgram(std::int32_t slot);                                  // [main-thread], instanceLock held
    virtual void SetProgramName(const char* text);                               // not routed by the dispatcher
    virtual void SampleRateChanged();                                            // [main-thread], instanceLock held
    virtual void TempoChanged();                                                 // [audio-thread], instanceLock held
    virtual void BlockSizeChanged();                                             // [main-thread], instanceLock held
    virtual void Resume(bool on);                                                // [main-thread], instanceLock held
    // A chunk into `slot` (-1: the current one); `isPreset` as effSetChunk's: a program (1) or the
    // whole instance of a session (0).
    virtual void LoadChunk(const void* data, std::int32_t size, bool silent, std::int32_t slot,
                           bool isPreset);                                       // instanceLock held
    virtual std::int32_t GetChunk(void** out, bool isPreset);                    // [main-thread], see below
    virtual bool StringToParameter(std::int32_t index, const char* text);       // [main-thread], no lock
    virtual bool GetProgramName(char* text, std::int32_t slot);                  // [any-thread], no lock; 24 chars + NUL
    virtual bool GetPinProperties(bool isOutput, std::int32_t pin, void* properties);  // [main-thread], no lock
    virtual VstIntPtr CanDo(const char* text);                                   // [main-thread], no lock
    // The parameter calls, `index` checked against the table and `normalized` clamped to 0..1.
    // Defaults keep the value in the table entry (SetNormalized, then ParameterChanged) and answer
    // from it; a plug-in whose parameters are views of other state overrides all three.
    virtual void WriteParameter(std::int32_t index, float normalized);          // [any-thread], no lock
    virtual float ReadParameter(std::int32_t index);                            // [any-thread], no lock
    // effGetParamDisplay and effGetParamLabel: both fields kParamFieldSize bytes.
    virtual void ParameterText(std::int32_t index, char* number, char* label);  // [any-thread], no lock
    // GetChunk runs with instanceLock held when the lock could be had, and without it when the
    // audio thread keeps it busy: it must read the program state under programLock only.

    // Host calls, reached from the record's function pointers once the record has been checked.
    VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);  // [any-thread]
    void ProcessBlock(float** inputs, float** outputs, VstInt32 sampleFrames);  // [audio-thread]
    void SetParameterValue(VstInt32 index, float value);                        // [any-thread], no lock
    float GetParameterValue(VstInt32 index);                                    // [any-thread], no lock

    // EditorWindowOwner. [window-thread] Ask the host to resize its frame (only when
    // canSizeWindow); the key policy follows the host's quirk code (host_quirks.h).
    void RequestEditorSize(std::int32_t width, std::int32_t height) override;
    HostKeyPolicy KeyPolicy() const override;

    // [any-thread] Editor message queue (delivered one per effEditIdle). PostLoadChunk is also the
    // library worker's ProgramSink.
    bool PostLoadChunk(const void* data, std::uint32_t size, std::int32_t slot) override;  // false: size > 4080 or no queue
    void PostSetProgram(std::int32_t slot);
    void PostHostCall(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    VstIntPtr DeliverMessage();  // [main-thread] or whichever thread sends effEditIdle

    // [any-thread] audioMasterUpdateDisplay; the answer is ignored.
    void UpdateHostDisplay() override;

    // HostParamSink: the editor's edits told to the host (audioMasterBeginEdit, audioMasterAutomate,
    // audioMasterEndEdit). [window-thread], no lock
    void BeginParamEdit(std::int32_t index) override;
    void AutomateParam(std::int32_t index, float normalized) override;
    void EndParamEdit(std::int32_t index) override;

    // The guarded pattern of the host calls: with instanceLock (200 attempts) the kept requests
    // are applied, then `action` runs and its result is returned. When the lock is not obtained,
    // `keep` files the request for the next holder of the lock and 0 is returned.
    template <class Action, class Keep>
    VstIntPtr Guarded(Action&& action, Keep&& keep) {
        SpinGuard guard(core.instanceLock, kHostCallLockAttempts);
        if (!guard.Held()) {
            keep();
            return 0;
        }
        ApplyPendingRequests();
        return action();
    }

    // Requests kept while instanceLock is busy (see the section above). [any-thread], each takes
    // programLock; they set lockFailed.
    void KeepSampleRate(float rate);
    void KeepBlockSize(std::int32_t size);
    void KeepResume(bool on);
    void KeepProgram(std::int32_t slot);
    // False when the chunk cannot be kept: larger than kPendingChunkBytes, or no such slot.
    bool KeepChunk(const void* data, std::int32_t size, bool silent, std::int32_t slot, bool isPreset);
    // [instanceLock held] Applies and forgets what is kept; clears lockFailed once nothing is.
    // Allocates nothing. On the audio thread (`audioThread`) kept chunk loads, and the program
    // change after them, wait for the next block unless a whole block has passed since they were
    // first seen.
    void ApplyPendingRequests(bool audioThread = false);
    // [not the audio thread] After keeping a chunk load: waits for instanceLock a while longer
    // and applies what is kept if it gets it.
    void ApplyPendingPatiently();
    // [any-thread] The current slot once the kept program change is applied.
    std::int32_t ProgramAfterPending();

    // [main-thread] Asks the host who it is, at the first effOpen; the answers hold for the rest
    // of the instance's life.
    void IdentifyHost();

    // Members, in this order (`effect` comes first, from HostRecord).
    AudioMasterCallback hostCallback = nullptr;
    char hostVendor[kHostTextSize] = {};
    char hostProduct[kHostTextSize] = {};
    std::int32_t hostVstVersion = 0;
    std::int32_t hostVendorVersion = 0;
    std::int32_t hostCurrentId = 0;
    std::uint8_t canSizeWindow = 0;           // the host resizes the editor frame on request
    std::uint8_t constructed = 0;             // construction finished
    std::atomic<std::uint8_t> opened{0};      // effOpen done (read by the audio thread)
    std::atomic<std::uint8_t> closing{0};     // effClose done; destroyed at the end of that call
    // A host call gave up on instanceLock and kept its request for the next holder of the lock
    // (`pending`). Set with the request, cleared when the kept requests have been applied. It
    // refuses nothing: it only tells the next holder of the lock (the next block, or a guarded
    // call) that there is something to apply, and effGetChunk that waiting longer is worth it.
    std::atomic<std::uint8_t> lockFailed{0};
    ParamTable parameterTable;
    ByteRing messageQueue;                    // EditorMessages
    HeldLock programLockGuard;                // the guard slot for core.programs.programLock
    EventQueue eventQueue;                    // host events waiting for their block
    EditorWindow* editorWindow = nullptr;     // owned; null until the editor is connected
    std::uint8_t identified = 0;              // IdentifyHost has run (first effOpen)
    PendingRequests pending;                  // requests kept while instanceLock was busy (programLock)
    VstEvent* sortBuffer = nullptr;           // kSortBufferEvents, for the per-block event sort; owned
    char hostStringBuffer[kHostStringBufferSize] = {};  // the host writes its vendor and product here
    // The instance core: engine, program state (core.programs), sample rate, block size, tempo,
    // editor settings; `core.instanceLock` is taken by every host call that touches its state.
    // A program load it reports (TakeProgramLoaded) is told to the host at the next dispatcher
    // call that tells it (see Dispatch), so that it rereads the parameters.
    Instance core;

private:
    VstIntPtr DispatchOpcode(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    bool AcquireInstanceLockPatiently();
    void WriteSilence(float** outputs, VstInt32 sampleFrames);
    VstIntPtr GetParameterProperties(VstInt32 index, void* properties);
    void QueueEvents(const VstEvents* events);
    void QueryTempo();
};

//-----------------------------------------------------------------------------
// [SECTION] Instances: creation, registry and destruction
//-----------------------------------------------------------------------------

extern std::int32_t liveInstances;  // guarded by registryLock
extern SpinSemaphore registryLock;

// [any-thread] liveInstances read under registryLock.
std::int32_t LiveInstanceCount();

// Adds a constructed instance to the registry and returns its record.
AEffect* RegisterInstance(EffectPlugin* plugin);

// [main-thread] Creates one instance of `Plugin` in its own block (steps 4 and 5 of the entry).
template <class Plugin>
AEffect* CreateInstance(AudioMasterCallback hostCallback) {
    static_assert(sizeof(Plugin) <= kInstanceBlockSize, "an instance must fit in its 64 KiB block");
    Plugin* plugin = new Plugin(hostCallback);
    if (!plugin) return nullptr;
    return RegisterInstance(plugin);
}

// With registryLock held without bound: deleting destructor (which returns the block), then
// liveInstances decremented. Called at the end of the dispatcher call that closed the instance.
// The destructors therefore run while registryLock is held and liveInstances still counts the
// instance (1 for the last one): they read liveInstances directly and must not take registryLock
// (LiveInstanceCount would wait for ever).
void DestroyInstance(EffectPlugin* plugin);

// Installs the host-call functions in a record (used by the base constructor).
void InstallHostCalls(AEffect& effect);

}  // namespace nevik
