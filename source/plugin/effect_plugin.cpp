// effect_plugin.cpp: EffectPlugin construction, host identification, default operations, the
// editor message queue and the instance registry.
//
// Index of this file
//   [SECTION] Construction and host identification
//   [SECTION] Default virtual operations
//   [SECTION] Editor window services
//   [SECTION] Editor message queue
//   [SECTION] Parameter table
//   [SECTION] Instance registry

#include "plugin/effect_plugin.h"

#include "plugin/editor_message.h"
#include "plugin/host_quirks.h"
#include "plugin/plugin_identity.h"
#include "base/text_copy.h"

#include <cstring>
#include <new>

static_assert(nevik::kMessageMaxChunk == nevik::kMaxSinkChunkBytes,
              "the library worker's sink limit is what one load message carries");

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] Construction and host identification
//-----------------------------------------------------------------------------

namespace {
// The host writes its vendor and product strings here; used only during construction, which the
// host performs on one thread.
char hostStringBuffer[kHostStringBufferSize];

void AskHostString(AudioMasterCallback callback, AEffect* effect, VstInt32 opcode, char* out) {
    std::memset(hostStringBuffer, 0, sizeof hostStringBuffer);
    callback(effect, opcode, 0, 0, hostStringBuffer, 0.0f);
    hostStringBuffer[kHostStringBufferSize - 1] = 0;  // a host that filled it all still ends here
    CopyHostText(out, hostStringBuffer, kHostTextSize - 1);
}
}  // namespace

EffectPlugin::EffectPlugin(AudioMasterCallback callback, std::int32_t numPrograms, std::int32_t numParams) {
    // 1. Members are zeroed by their initialisers (and the block arrives zero-filled).
    std::memset(&effect, 0, sizeof effect);
    messageQueue.Resize(kMessageQueueBytes);
    parameterTable.Resize(numParams > 0 ? numParams : 0);
    hostCallback = callback;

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

    // 4.-5. Who is the host?
    IdentifyHost();

    // 6.
    constructed = 1;
}

// Asks the host for its identity. Hosts that report VST version 1 or less are asked nothing more
// (older hosts are known to misbehave on the later opcodes): their strings stay empty,
// canSizeWindow stays 0 and sampleRate and blockSize stay 0 until the host sets them.
void EffectPlugin::IdentifyHost() {
    hostVstVersion = static_cast<std::int32_t>(hostCallback(&effect, audioMasterVersion, 0, 0, nullptr, 0.0f));
    hostCurrentId = static_cast<std::int32_t>(hostCallback(&effect, audioMasterCurrentId, 0, 0, nullptr, 0.0f));
    if (hostVstVersion <= 1) return;

    hostVendorVersion = static_cast<std::int32_t>(hostCallback(&effect, audioMasterGetVendorVersion, 0, 0, nullptr, 0.0f));
    AskHostString(hostCallback, &effect, audioMasterGetVendorString, hostVendor);
    AskHostString(hostCallback, &effect, audioMasterGetProductString, hostProduct);

    char sizeWindow[] = "sizeWindow";
    canSizeWindow = hostCallback(&effect, audioMasterCanDo, 0, 0, sizeWindow, 0.0f) == 1 ? 1 : 0;
    // Sony Vegas answers "sizeWindow" but mishandles the requests: never ask it.
    if (ContainsText(hostVendor, "Sony") && ContainsText(hostProduct, "Vegas")) canSizeWindow = 0;

    sampleRate = static_cast<float>(hostCallback(&effect, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f));
    blockSize = static_cast<std::int32_t>(hostCallback(&effect, audioMasterGetBlockSize, 0, 0, nullptr, 0.0f));
}

// The base frees what it owns in reverse order of the members: event queue nodes and map, any
// guard still held on programLock, messageQueue and parameterTable.
EffectPlugin::~EffectPlugin() { programLockGuard.Return(); }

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
void EffectPlugin::LoadChunk(const void*, std::int32_t, bool, std::int32_t) {}
std::int32_t EffectPlugin::GetChunk(void**, bool) { return 0; }
bool EffectPlugin::StringToParameter(std::int32_t, const char*) { return false; }
bool EffectPlugin::GetProgramName(char*, std::int32_t) { return false; }
bool EffectPlugin::GetPinProperties(bool, std::int32_t, void*) { return false; }
VstIntPtr EffectPlugin::CanDo(const char*) { return 0; }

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
        return Guarded([&] {  // a failed lock drops the chunk
            LoadChunk(buffer + kMessageChunkOffset, static_cast<std::int32_t>(size), true, header.wordC);
            return 0;
        });
    }

    case kMessageSetProgram:
        return Guarded([&] {
            SetProgram(header.wordC);
            return 0;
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
