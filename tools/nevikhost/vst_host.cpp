// vst_host.cpp: module loading, the audioMaster callback and the dispatcher helpers.
//
// Index of this file
//   [SECTION] Host settings
//   [SECTION] Module loading (dlopen / LoadLibraryA)
//   [SECTION] Instance creation and lifecycle
//   [SECTION] Dispatcher helpers
//   [SECTION] audioMaster callback

#include "vst_host.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace nevikhost {

namespace {

// The instance whose entry-point call is running on this thread. The plug-in calls back before
// we have its record (identity and version queries during construction), so the callback finds
// its instance here until Create() has stored the instance pointer in the record.
thread_local VstInstance* t_constructing = nullptr;

// String opcodes are documented with buffers of 8 to 256 bytes; some plug-ins write past the
// documented length, so every read goes through a buffer well above all of them.
constexpr std::size_t kStringBufferSize = 1024;

// Chunks larger than this are treated as a plug-in error rather than copied.
constexpr VstIntPtr kMaxChunkBytes = VstIntPtr{1} << 28;

void CopyBounded(void* dst, const std::string& text, std::size_t capacity) {
    // capacity includes the NUL
    auto* out = static_cast<char*>(dst);
    const std::size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Host settings
//-----------------------------------------------------------------------------

void HostSettings::SetCanDo(const std::string& text, VstInt32 answer) {
    for (auto& entry : canDo) {
        if (entry.first == text) {
            entry.second = answer;
            return;
        }
    }
    canDo.emplace_back(text, answer);
}

VstInt32 HostSettings::CanDo(const char* text) const {
    if (!text)
        return 0;
    for (const auto& entry : canDo) {
        if (entry.first == text)
            return entry.second;
    }
    return 0;
}

//-----------------------------------------------------------------------------
// [SECTION] Module loading (dlopen / LoadLibraryA)
//-----------------------------------------------------------------------------

// Three platform calls, then one loader for both platforms.
namespace {

#if defined(_WIN32)

std::string LastErrorText() {
    const DWORD code = GetLastError();
    char text[512] = {};
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                   text, sizeof(text), nullptr);
    std::string result = n ? std::string(text, n) : std::string();
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == ' '))
        result.pop_back();
    char number[32];
    std::snprintf(number, sizeof(number), "error %lu", static_cast<unsigned long>(code));
    return result.empty() ? std::string(number) : result + " (" + number + ")";
}

void* OpenLibrary(const std::string& path, std::string& reason) {
    HMODULE handle = LoadLibraryA(path.c_str());
    if (!handle)
        reason = LastErrorText();
    return handle;
}

VstPluginMainProc FindEntry(void* handle, const char* name) {
    FARPROC proc = GetProcAddress(static_cast<HMODULE>(handle), name);
    // void (*)(void) converts to and from every function pointer type without a warning.
    return reinterpret_cast<VstPluginMainProc>(reinterpret_cast<void (*)(void)>(proc));
}

void CloseLibrary(void* handle) {
    FreeLibrary(static_cast<HMODULE>(handle));
}

#else

void* OpenLibrary(const std::string& path, std::string& reason) {
    // dlopen searches the library path for names without a slash; a plug-in path is a file.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* text = dlerror();
        reason = text ? text : "unknown reason";
    }
    return handle;
}

VstPluginMainProc FindEntry(void* handle, const char* name) {
    return reinterpret_cast<VstPluginMainProc>(dlsym(handle, name));
}

void CloseLibrary(void* handle) {
    dlclose(handle);
}

#endif

}  // namespace

std::unique_ptr<VstModule> VstModule::Load(const std::string& path, std::string& error) {
    std::string reason;
    void* handle = OpenLibrary(path, reason);
    if (!handle) {
        error = "cannot load " + path + ": " + reason;
        return nullptr;
    }
    std::unique_ptr<VstModule> module(new VstModule());
    module->m_handle = handle;
    module->m_path = path;
    for (const char* name : {"VSTPluginMain", "main"}) {
        if (VstPluginMainProc entry = FindEntry(handle, name)) {
            module->m_entry = entry;
            module->m_entryName = name;
            return module;
        }
    }
    error = path + " exports neither VSTPluginMain nor main: not a VST 2 plug-in";
    return nullptr;
}

VstModule::~VstModule() {
    if (m_handle)
        CloseLibrary(m_handle);
}

//-----------------------------------------------------------------------------
// [SECTION] Instance creation and lifecycle
//-----------------------------------------------------------------------------

VstInstance::VstInstance(const HostSettings& settings) : m_settings(settings) {
    m_timeInfo.sampleRate = m_settings.sampleRate;
    m_timeInfo.timeSigNumerator = 4;
    m_timeInfo.timeSigDenominator = 4;
}

std::unique_ptr<VstInstance> VstInstance::Create(const VstModule& module, const HostSettings& settings,
                                                 std::string& error) {
    std::unique_ptr<VstInstance> instance(new VstInstance(settings));
    t_constructing = instance.get();
    AEffect* effect = module.entry()(&VstInstance::HostCallback);
    t_constructing = nullptr;
    if (!effect) {
        error = module.path() + ": the entry point " + module.entryName() + " returned no instance";
        return nullptr;
    }
    if (effect->magic != kEffectMagic || !effect->dispatcher) {
        // Not a record we can talk to (or no way to close it): leave it alone.
        char text[64];
        std::snprintf(text, sizeof(text), "0x%08" PRIX32, static_cast<std::uint32_t>(effect->magic));
        error = module.path() + ": the entry point returned a record with magic " + text +
                (effect->dispatcher ? "" : " and no dispatcher") + ", not an AEffect";
        return nullptr;
    }
    // resvd1 is the host's own field of the record: it leads the callback back to the instance.
    effect->resvd1 = reinterpret_cast<VstIntPtr>(instance.get());
    instance->m_effect = effect;
    return instance;
}

VstInstance::~VstInstance() {
    Close();
}

void VstInstance::Open() {
    Dispatch(effOpen);
}

void VstInstance::ApplyAudioSettings() {
    Dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(m_settings.sampleRate));
    Dispatch(effSetBlockSize, 0, m_settings.blockSize);
}

void VstInstance::Resume(bool on) {
    Dispatch(effMainsChanged, 0, on ? 1 : 0);
}

void VstInstance::StartProcess(bool on) {
    Dispatch(on ? effStartProcess : effStopProcess);
}

void VstInstance::Close() {
    if (!m_effect)
        return;
    // The plug-in may free its record inside this call: forget it first.
    AEffect* effect = m_effect;
    m_effect = nullptr;
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

//-----------------------------------------------------------------------------
// [SECTION] Dispatcher helpers
//-----------------------------------------------------------------------------

VstIntPtr VstInstance::Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    if (!m_effect)
        return 0;
    return m_effect->dispatcher(m_effect, opcode, index, value, ptr, opt);
}

std::string VstInstance::GetString(VstInt32 opcode, VstInt32 index) {
    std::vector<char> buffer(kStringBufferSize, '\0');
    Dispatch(opcode, index, 0, buffer.data());
    const auto end = std::find(buffer.begin(), buffer.end(), '\0');
    return std::string(buffer.begin(), end);
}

std::vector<std::uint8_t> VstInstance::GetChunk(bool isPreset) {
    void* data = nullptr;
    const VstIntPtr size = Dispatch(effGetChunk, isPreset ? 1 : 0, 0, &data);
    if (!data || size <= 0 || size > kMaxChunkBytes)
        return {};
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

void VstInstance::SetChunk(const std::vector<std::uint8_t>& data, bool isPreset) {
    m_chunkBuffer = data;
    if (isPreset)
        Dispatch(effBeginSetProgram);
    Dispatch(effSetChunk, isPreset ? 1 : 0, static_cast<VstIntPtr>(m_chunkBuffer.size()), m_chunkBuffer.data());
    if (isPreset)
        Dispatch(effEndSetProgram);
}

void VstInstance::Process(float** inputs, float** outputs, VstInt32 frames) {
    if (!m_effect)
        return;
    if (m_effect->processReplacing) {
        m_effect->processReplacing(m_effect, inputs, outputs, frames);
    } else if (m_effect->process) {
        // Only the accumulating call: the caller clears the outputs, so adding equals replacing.
        m_effect->process(m_effect, inputs, outputs, frames);
    }
    m_timeInfo.samplePos += frames;
    if (m_settings.sampleRate > 0.0)
        m_timeInfo.ppqPos = m_timeInfo.samplePos / m_settings.sampleRate * m_settings.tempo / 60.0;
}

//-----------------------------------------------------------------------------
// [SECTION] audioMaster callback
//-----------------------------------------------------------------------------

VstIntPtr VST_CALL VstInstance::HostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                             void* ptr, float opt) {
    VstInstance* self = nullptr;
    bool inEntry = false;
    if (effect && effect->resvd1) {
        self = reinterpret_cast<VstInstance*>(effect->resvd1);
    } else {
        self = t_constructing;  // still inside the entry point (or a plug-in passing no record)
        inEntry = self != nullptr;
    }
    if (!self) {
        // A call from a plug-in we did not create on this thread: only the version is safe to give.
        return opcode == audioMasterVersion ? 2400 : 0;
    }
    if (inEntry)
        self->m_log.entryQueries.push_back(opcode);
    const bool refused = inEntry && self->m_settings.strictEntry;
    const VstIntPtr answer = refused ? 0 : self->Answer(opcode, index, value, ptr, opt);
    if (self->m_settings.traceCallbacks) {
        std::fprintf(stderr, "callback: opcode %d index %d value %lld ptr %s opt %g -> %lld%s\n", opcode, index,
                     static_cast<long long>(value),
                     opcode == audioMasterCanDo && ptr ? static_cast<const char*>(ptr) : (ptr ? "set" : "null"),
                     static_cast<double>(opt), static_cast<long long>(answer),
                     refused ? " (refused: inside the entry point)" : "");
    }
    return answer;
}

VstIntPtr VstInstance::Answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float) {
    switch (opcode) {
    case audioMasterVersion:
        ++m_log.versionQueries;
        return m_settings.vstVersion;
    case audioMasterCurrentId:
        return m_settings.currentId;
    case audioMasterIdle:
        ++m_log.idleCalls;
        return 0;
    case audioMasterGetTime: {
        ++m_log.timeQueries;
        // Everything we know is filled whatever the request mask asks for; the flags say what holds.
        VstInt32 flags = kVstTransportPlaying | kVstTimeSigValid;
        if (m_settings.tempo > 0.0) {
            m_timeInfo.tempo = m_settings.tempo;
            flags |= kVstTempoValid | kVstPpqPosValid;
        }
        m_timeInfo.sampleRate = m_settings.sampleRate;
        m_timeInfo.flags = flags;
        return reinterpret_cast<VstIntPtr>(&m_timeInfo);
    }
    case audioMasterSizeWindow:
        ++m_log.sizeWindowCalls;
        m_log.lastSizeWidth = index;
        m_log.lastSizeHeight = static_cast<int>(value);
        return 1;  // accepted: nevikhost has no frame window to resize
    case audioMasterGetSampleRate:
        return static_cast<VstIntPtr>(m_settings.sampleRate);
    case audioMasterGetBlockSize:
        return m_settings.blockSize;
    case audioMasterGetVendorString:
        ++m_log.identityQueries;
        if (!ptr)
            return 0;
        CopyBounded(ptr, m_settings.vendor, kVstMaxVendorStrLen);
        return 1;
    case audioMasterGetProductString:
        ++m_log.identityQueries;
        if (!ptr)
            return 0;
        CopyBounded(ptr, m_settings.product, kVstMaxProductStrLen);
        return 1;
    case audioMasterGetVendorVersion:
        ++m_log.identityQueries;
        return m_settings.vendorVersion;
    case audioMasterCanDo:
        return m_settings.CanDo(static_cast<const char*>(ptr));
    case audioMasterUpdateDisplay:
        ++m_log.updateDisplayCalls;
        return 1;
    default:
        return 0;
    }
}

}  // namespace nevikhost
