// effect_plugin.cpp: EffectPlugin construction, host identification, default operations, the
// requests kept while instanceLock is busy, the editor message queue and the instance registry.
//
// Index of this file
//   [SECTION] Construction and host identification
//   [SECTION] Default virtual operations
//   [SECTION] Requests kept while instanceLock is busy
//   [SECTION] Editor window services
//   [SECTION] Editor message queue
//   [SECTION] Parameter table
//   [SECTION] Instance registry

#include "plugin/effect_plugin.h"

#include "base/text_copy.h"
#include "plugin/cpu_features.h"
#include "plugin/editor_message.h"
#include "plugin/host_quirks.h"
#include "plugin/plugin_identity.h"

#include <cstring>
#include <new>

static_assert(nevik::kMessageMaxChunk == nevik::kMaxSinkChunkBytes,
              "the library worker's sink limit is what one load message carries");

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] Construction and host identification
//-----------------------------------------------------------------------------

namespace {
// `buffer` is the instance's own: hosts that create instances on several threads at once each
// write into their instance's buffer.
void AskHostString(AudioMasterCallback callback, AEffect* effect, VstInt32 opcode, char (&buffer)[kHostStringBufferSize],
                   char* out) {
    std::memset(buffer, 0, sizeof buffer);
    callback(effect, opcode, 0, 0, buffer, 0.0f);
    buffer[kHostStringBufferSize - 1] = 0;  // a host that filled it all still ends here
    CopyHostText(out, buffer, kHostTextSize - 1);
}
}  // namespace

namespace {
// The sample loop's form follows the processor: SSE2 when present, else SSE (instances are never
// created without SSE).
SampleLoopForm LoopFormFor(const CpuFeatures& features) {
    if (features.features & kCpuSse2) return SampleLoopForm::kSse2;
    if (features.features & kCpuSse) return SampleLoopForm::kSse;
    return SampleLoopForm::kNone;
}

// What the core tells the host goes through this instance; the editor's information page reads
// the host's identity from its fields.
InstanceHost HostOf(EffectPlugin& plugin) {
    InstanceHost host;
    host.sink = &plugin;
    host.params = &plugin;
    host.hostProduct = plugin.hostProduct;
    host.hostVendor = plugin.hostVendor;
    host.hostVendorVersion = &plugin.hostVendorVersion;
    host.hostVstVersion = &plugin.hostVstVersion;
    host.liveInstances = &liveInstances;
    return host;
}
}  // namespace

EffectPlugin::EffectPlugin(AudioMasterCallback callback, std::int32_t numPrograms, std::int32_t numParams)
    : core(HostOf(*this), LoopFormFor(cpuFeatures)) {
    // 1. Members are zeroed by their initialisers (and the block arrives zero-filled). The
    //    buffers the audio thread uses are allocated here, never per block: the event sort's and
    //    one kept chunk per program slot. Without memory for them the sort merges in place and
    //    chunk loads that find the lock busy wait for it longer (see Dispatch).
    std::memset(&effect, 0, sizeof effect);
    messageQueue.Resize(kMessageQueueBytes);
    parameterTable.Resize(numParams > 0 ? numParams : 0);
    hostCallback = callback;
    sortBuffer = new (std::nothrow) VstEvent[kSortBufferEvents];
    if (numPrograms > 0) {
        pending.chunks = new (std::nothrow) PendingChunk[static_cast<std::size_t>(numPrograms)];
        if (pending.chunks) pending.slots = numPrograms;
    }

    // 2. Without a host there is nothing to fill in or ask.
    if (!callback) return;

    // 3. The record.
    effect.magic = kEffectMagic;
    InstallHostCalls(effect);
    effect.process = nullptr;  // the accumulating call is not offered
    effect.numPrograms = numPrograms;
    effect.numParams = parameterTable.count;
    effect.numInputs = 0;
    effect.numOutputs = 0;
    effect.flags = 0;
    effect.object = nullptr;
    effect.user = nullptr;
    effect.uniqueID = kPluginIdentity.uniqueId;
    effect.version = kPluginIdentity.vendorVersion;
    effect.processDoubleReplacing = nullptr;

    // 4.-5. The host is asked who it is at the first effOpen (IdentifyHost), not here: hosts'
    //    plug-in scanners (Audacity 3.2's among them) answer audioMasterCurrentId and the
    //    identity questions through the instance they have not received yet, and crash.

    // 6.
    constructed = 1;
}

// Asks the host for its identity, once. Hosts that report VST version 1 or less are asked nothing
// more (older hosts are known to misbehave on the later opcodes): their strings stay empty,
// canSizeWindow stays 0 and sampleRate and blockSize stay 0 until the host sets them. A rate or
// block size the host set before effOpen is kept: it is newer than what the host reports here.
void EffectPlugin::IdentifyHost() {
    if (identified || !hostCallback) return;
    identified = 1;
    hostVstVersion = static_cast<std::int32_t>(hostCallback(&effect, audioMasterVersion, 0, 0, nullptr, 0.0f));
    hostCurrentId = static_cast<std::int32_t>(hostCallback(&effect, audioMasterCurrentId, 0, 0, nullptr, 0.0f));
    if (hostVstVersion <= 1) return;

    hostVendorVersion = static_cast<std::int32_t>(hostCallback(&effect, audioMasterGetVendorVersion, 0, 0, nullptr, 0.0f));
    AskHostString(hostCallback, &effect, audioMasterGetVendorString, hostStringBuffer, hostVendor);
    AskHostString(hostCallback, &effect, audioMasterGetProductString, hostStringBuffer, hostProduct);

    char sizeWindow[] = "sizeWindow";
    canSizeWindow = hostCallback(&effect, audioMasterCanDo, 0, 0, sizeWindow, 0.0f) == 1 ? 1 : 0;
    // Sony Vegas answers "sizeWindow" but mishandles the requests: never ask it.
    if (ContainsText(hostVendor, "Sony") && ContainsText(hostProduct, "Vegas")) canSizeWindow = 0;

    const auto reportedRate = static_cast<float>(hostCallback(&effect, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f));
    const auto reportedBlock = static_cast<std::int32_t>(hostCallback(&effect, audioMasterGetBlockSize, 0, 0, nullptr, 0.0f));
    if (core.sampleRate == 0.0f) core.sampleRate = reportedRate;
    if (core.blockSize == 0) core.blockSize = reportedBlock;
}

// The base frees what it owns in reverse order of the members: the kept chunks and the sort
// buffer, event queue nodes and map, any guard still held on programLock, messageQueue and
// parameterTable.
EffectPlugin::~EffectPlugin() {
    delete[] sortBuffer;
    delete[] pending.chunks;
    programLockGuard.Return();
}

void* EffectPlugin::operator new(std::size_t size) noexcept {
    if (size > kInstanceBlockSize) return nullptr;
    return AllocateInstanceBlock();
}

void EffectPlugin::operator delete(void* block) noexcept { FreeInstanceBlock(block); }

//-----------------------------------------------------------------------------
// [SECTION] Default virtual operations
//-----------------------------------------------------------------------------

void EffectPlugin::ParameterChanged(std::int32_t) {}
void EffectPlugin::Process(float**, float**, std::uint32_t) {}
void EffectPlugin::HandleEvent(const VstEvent&) {}
void EffectPlugin::Open() {}
void EffectPlugin::Close() {}
void EffectPlugin::SetProgram(std::int32_t) {}
void EffectPlugin::SetProgramName(const char*) {}
void EffectPlugin::SampleRateChanged() {}
void EffectPlugin::TempoChanged() {}
void EffectPlugin::BlockSizeChanged() {}
void EffectPlugin::Resume(bool) {}
void EffectPlugin::LoadChunk(const void*, std::int32_t, bool, std::int32_t, bool) {}
std::int32_t EffectPlugin::GetChunk(void**, bool) { return 0; }
bool EffectPlugin::StringToParameter(std::int32_t, const char*) { return false; }
bool EffectPlugin::GetProgramName(char*, std::int32_t) { return false; }
bool EffectPlugin::GetPinProperties(bool, std::int32_t, void*) { return false; }
VstIntPtr EffectPlugin::CanDo(const char*) { return 0; }

//-----------------------------------------------------------------------------
// [SECTION] Requests kept while instanceLock is busy
//-----------------------------------------------------------------------------
// Writers hold programLock while they file a request and set lockFailed; ApplyPendingRequests
// (instanceLock held) takes programLock only to copy a request out, then applies it with the lock
// released, since the operations take programLock themselves.

void EffectPlugin::KeepSampleRate(float rate) {
    SpinGuard guard(core.programs.programLock, kUnboundedAttempts);
    pending.sampleRate = rate;
    pending.hasSampleRate = 1;
    lockFailed.store(1, std::memory_order_release);
}

void EffectPlugin::KeepBlockSize(std::int32_t size) {
    SpinGuard guard(core.programs.programLock, kUnboundedAttempts);
    pending.blockSize = size;
    pending.hasBlockSize = 1;
    lockFailed.store(1, std::memory_order_release);
}

void EffectPlugin::KeepResume(bool on) {
    SpinGuard guard(core.programs.programLock, kUnboundedAttempts);
    pending.hasResume = 1;
    pending.resumeOn = on ? 1 : 0;
    if (on) pending.resumeOnSeen = 1;
    lockFailed.store(1, std::memory_order_release);
}

void EffectPlugin::KeepProgram(std::int32_t slot) {
    SpinGuard guard(core.programs.programLock, kUnboundedAttempts);
    pending.program = slot;
    lockFailed.store(1, std::memory_order_release);
}

bool EffectPlugin::KeepChunk(const void* data, std::int32_t size, bool silent, std::int32_t slot, bool isPreset) {
    if (size > kPendingChunkBytes || (size > 0 && !data)) return false;
    SpinGuard guard(core.programs.programLock, kUnboundedAttempts);
    const bool named = slot >= 0;
    const std::int32_t target = named ? slot : (pending.program >= 0 ? pending.program : core.programs.currentProgram);
    if (target < 0 || target >= pending.slots) return false;
    PendingChunk& kept = pending.chunks[target];
    if (kept.size < 0) ++pending.keptChunks;
    kept.silent = kept.size >= 0 ? static_cast<std::uint8_t>(kept.silent && silent) : static_cast<std::uint8_t>(silent);
    kept.named = kept.size >= 0 ? static_cast<std::uint8_t>(kept.named || named) : static_cast<std::uint8_t>(named);
    kept.preset = isPreset ? 1 : 0;
    kept.size = size > 0 ? size : 0;
    if (size > 0) std::memcpy(kept.bytes, data, static_cast<std::size_t>(size));
    lockFailed.store(1, std::memory_order_release);
    return true;
}

std::int32_t EffectPlugin::ProgramAfterPending() {
    if (!lockFailed.load(std::memory_order_acquire)) return core.programs.currentProgram;
    SpinGuard guard(core.programs.programLock, kUnboundedAttempts);
    return pending.program >= 0 ? pending.program : core.programs.currentProgram;
}

void EffectPlugin::ApplyPendingRequests(bool audioThread) {
    if (!lockFailed.load(std::memory_order_acquire)) return;

    // 1. Settings.
    PendingRequests settings;
    {
        SpinGuard guard(core.programs.programLock, kUnboundedAttempts);
        settings = pending;
        pending.hasSampleRate = pending.hasBlockSize = pending.hasResume = 0;
        pending.resumeOnSeen = 0;
    }
    // Chunk loads (and the program change ordered after them) seen for the first time on the
    // audio thread: left to the host call that kept them for one block (see the section above).
    const bool deferChunks = audioThread && settings.keptChunks > 0 && !pending.chunksWaitedABlock;
    if (settings.hasSampleRate) {
        core.sampleRate = settings.sampleRate;
        SampleRateChanged();
    }
    if (settings.hasBlockSize) {
        core.blockSize = settings.blockSize;
        BlockSizeChanged();
    }
    if (settings.resumeOnSeen) Resume(true);
    if (settings.hasResume && !settings.resumeOn) Resume(false);

    // 2. Chunk loads, one slot at a time (one chunk's bytes on the stack). A load filed under the
    //    current slot that did not name it goes in as the host sent it, for the current slot.
    if (deferChunks) {
        pending.chunksWaitedABlock = 1;
        return;
    }
    pending.chunksWaitedABlock = 0;
    for (std::int32_t slot = 0; slot < pending.slots; ++slot) {
        std::uint8_t bytes[kPendingChunkBytes];
        std::int32_t size = -1;
        bool silent = true, named = false, preset = true;
        {
            SpinGuard guard(core.programs.programLock, kUnboundedAttempts);
            PendingChunk& kept = pending.chunks[slot];
            if (kept.size < 0) continue;
            size = kept.size;
            silent = kept.silent != 0;
            named = kept.named != 0;
            preset = kept.preset != 0;
            std::memcpy(bytes, kept.bytes, static_cast<std::size_t>(size));
            kept.size = -1;
            --pending.keptChunks;
        }
        LoadChunk(bytes, size, silent, named || slot != core.programs.currentProgram ? slot : -1, preset);
    }

    // 3. The program change, after the loads it may have directed.
    std::int32_t program = -1;
    {
        SpinGuard guard(core.programs.programLock, kUnboundedAttempts);
        program = pending.program;
        pending.program = -1;
    }
    if (program >= 0) SetProgram(program);

    // 4. Requests filed meanwhile stay for the next holder of the lock.
    SpinGuard guard(core.programs.programLock, kUnboundedAttempts);
    bool left = pending.hasSampleRate || pending.hasBlockSize || pending.hasResume || pending.program >= 0;
    for (std::int32_t slot = 0; slot < pending.slots && !left; ++slot) left = pending.chunks[slot].size >= 0;
    if (!left) lockFailed.store(0, std::memory_order_relaxed);
}

void EffectPlugin::ApplyPendingPatiently() {
    if (!AcquireInstanceLockPatiently()) return;  // the next block will
    ApplyPendingRequests();
    core.instanceLock.Release(1);
}

//-----------------------------------------------------------------------------
// [SECTION] Editor window services
//-----------------------------------------------------------------------------

void EffectPlugin::RequestEditorSize(std::int32_t width, std::int32_t height) {
    if (!canSizeWindow || !hostCallback) return;
    hostCallback(&effect, audioMasterSizeWindow, width, height, nullptr, 0.0f);
}

HostKeyPolicy EffectPlugin::KeyPolicy() const {
    switch (HostQuirkFor(hostVendor, hostProduct)) {
        case kHostQuirkTracktion:
        case kHostQuirkSamplitude:
            return HostKeyPolicy::kPassDownHookChain;
        case kHostQuirkNone:
            break;
    }
    return HostKeyPolicy::kRepostToHost;
}

void EffectPlugin::UpdateHostDisplay() {
    if (hostCallback) hostCallback(&effect, audioMasterUpdateDisplay, 0, 0, nullptr, 0.0f);
}

void EffectPlugin::BeginParamEdit(std::int32_t index) {
    if (hostCallback) hostCallback(&effect, audioMasterBeginEdit, index, 0, nullptr, 0.0f);
}

void EffectPlugin::AutomateParam(std::int32_t index, float normalized) {
    if (hostCallback) hostCallback(&effect, audioMasterAutomate, index, 0, nullptr, normalized);
}

void EffectPlugin::EndParamEdit(std::int32_t index) {
    if (hostCallback) hostCallback(&effect, audioMasterEndEdit, index, 0, nullptr, 0.0f);
}

//-----------------------------------------------------------------------------
// [SECTION] Editor message queue
//-----------------------------------------------------------------------------
// Messages are built and read as whole headers (editor_message.h); they never leave the process.

bool EffectPlugin::PostLoadChunk(const void* data, std::uint32_t size, std::int32_t slot) {
    if (size > kMessageMaxChunk || (size > 0 && !data) || messageQueue.Capacity() == 0) return false;
    alignas(EditorMessage) std::uint8_t buffer[kMessageBufferSize] = {};
    EditorMessage header{};
    header.kind = kMessageLoadChunk;
    header.wordB = size;
    header.wordC = slot;
    std::memcpy(buffer, &header, kMessageChunkOffset);  // the fields before the chunk
    if (size > 0) std::memcpy(buffer + kMessageChunkOffset, data, size);
    messageQueue.Write(buffer, LoadChunkMessageSize(size));
    return true;
}

void EffectPlugin::PostSetProgram(std::int32_t slot) {
    EditorMessage message{};
    message.kind = kMessageSetProgram;
    message.wordC = slot;
    messageQueue.Write(&message, kMessageHeaderSize);
}

void EffectPlugin::PostHostCall(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    EditorMessage message{};
    message.kind = kMessageHostCall;
    message.wordB = static_cast<std::uint32_t>(opcode);
    message.wordC = index;
    message.value = value;
    message.ptr = reinterpret_cast<std::intptr_t>(ptr);
    message.opt = opt;
    messageQueue.Write(&message, kMessageHeaderSize);
}

// effEditIdle: one message per call.
VstIntPtr EffectPlugin::DeliverMessage() {
    if (messageQueue.Queued() < kMessageHeaderSize) return 0;  // nothing, or a message still being written

    alignas(EditorMessage) std::uint8_t buffer[kMessageBufferSize];
    messageQueue.Read(buffer, kMessageHeaderSize);
    EditorMessage header;
    std::memcpy(&header, buffer, sizeof header);

    switch (header.kind) {
    case kMessageHostCall:
        if (!hostCallback) return 0;
        return hostCallback(&effect, static_cast<VstInt32>(header.wordB), header.wordC, header.value,
                            reinterpret_cast<void*>(header.ptr), header.opt);

    case kMessageLoadChunk: {
        const std::uint32_t size = header.wordB;
        if (size > kMessageMaxChunk) {
            // Only PostLoadChunk writes this kind and it refuses such sizes; should one arrive
            // anyway, its bytes are drained so that the next message starts where it should,
            // and nothing is loaded.
            std::uint32_t rest = LoadChunkMessageSize(size) - kMessageHeaderSize;
            while (rest > 0) {
                const std::uint32_t piece = rest < kMessageBufferSize ? rest : kMessageBufferSize;
                messageQueue.Read(buffer, piece);
                rest -= piece;
            }
            return 0;
        }
        messageQueue.Read(buffer + kMessageHeaderSize, LoadChunkMessageSize(size) - kMessageHeaderSize);
        const void* chunk = buffer + kMessageChunkOffset;
        return Guarded(
            [&] {
                LoadChunk(chunk, static_cast<std::int32_t>(size), true, header.wordC, true);
                return 0;
            },
            // At most 4080 bytes: always kept, unless the slot is not one of ours (a damaged
            // message, which LoadChunk would ignore as well).
            [&] {
                if (KeepChunk(chunk, static_cast<std::int32_t>(size), true, header.wordC, true)) ApplyPendingPatiently();
            });
    }

    case kMessageSetProgram:
        return Guarded(
            [&] {
                SetProgram(header.wordC);
                return 0;
            },
            [&] {
                if (header.wordC >= 0 && header.wordC < effect.numPrograms) KeepProgram(header.wordC);
            });

    default:
        return 0;
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Parameter table
//-----------------------------------------------------------------------------

bool ParamTable::Resize(std::int32_t newCount) {
    if (newCount < 0) return false;
    if (newCount > capacity) {
        ParamInfo* grown = new (std::nothrow) ParamInfo[newCount];
        if (!grown) return false;
        for (std::int32_t i = 0; i < count; ++i) grown[i] = items[i];
        delete[] items;
        items = grown;
        capacity = newCount;
    }
    count = newCount;
    return true;
}

void ParamTable::Free() {
    delete[] items;
    items = nullptr;
    count = 0;
    capacity = 0;
}

//-----------------------------------------------------------------------------
// [SECTION] Instance registry
//-----------------------------------------------------------------------------

std::int32_t liveInstances = 0;
SpinSemaphore registryLock;

std::int32_t LiveInstanceCount() {
    SpinGuard guard(registryLock, kUnboundedAttempts);
    return liveInstances;
}

AEffect* RegisterInstance(EffectPlugin* plugin) {
    SpinGuard guard(registryLock, kUnboundedAttempts);
    ++liveInstances;
    return &plugin->effect;
}

void DestroyInstance(EffectPlugin* plugin) {
    SpinGuard guard(registryLock, kUnboundedAttempts);
    delete plugin;  // the virtual destructor, then the block is returned
    --liveInstances;
}

}  // namespace nevik
