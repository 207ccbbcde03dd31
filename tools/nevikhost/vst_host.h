// vst_host.h: the host side of the VST 2.4 boundary, as nevikhost uses it.
//
// A small, plug-in-neutral host: it loads a module, creates an instance through the module's
// entry point, answers the plug-in's audioMaster callback from a `HostSettings` record and wraps
// the dispatcher in typed helpers. Nothing here knows NevikVerb; the same code drives any VST 2.4
// effect (the tests use Debian's third-party plug-ins and a probe plug-in of our own).
//
//   VstModule::Load(path)          dlopen/LoadLibraryA, entry "VSTPluginMain", falling back to "main"
//   VstInstance::Create(module)    calls the entry point with our callback, checks the AEffect record
//   instance.Open()/Close()        effOpen, effClose (the plug-in may free itself inside effClose)
//   instance.GetString(op, index)  string opcodes through a zeroed, bounded buffer
//   instance.GetChunk/SetChunk     effGetChunk/effSetChunk with a copy of the plug-in's bytes
//   instance.Process(...)          processReplacing, with the time information advanced per block
//
// Index of this file
//   [SECTION] Host settings (the answers the callback gives)
//   [SECTION] Callback log
//   [SECTION] Module
//   [SECTION] Instance
//
// Threads: nevikhost drives every instance from one thread ([main-thread] below). The callback
// may still be entered from a plug-in's own threads; what it changes there is atomic.

#pragma once

#include "plugin/vst_abi.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace nevikhost {

//-----------------------------------------------------------------------------
// [SECTION] Host settings (the answers the callback gives)
//-----------------------------------------------------------------------------

struct HostSettings {
    VstInt32 vstVersion = 2400;                 // audioMasterVersion
    VstInt32 currentId = 0;                     // audioMasterCurrentId (shell plug-ins ask for it)
    std::string vendor = "NevikCode";           // audioMasterGetVendorString, at most 63 characters sent
    std::string product = "nevikhost";          // audioMasterGetProductString, at most 63 characters sent
    VstInt32 vendorVersion = 770;               // audioMasterGetVendorVersion
    double sampleRate = 44100.0;                // audioMasterGetSampleRate and effSetSampleRate
    VstInt32 blockSize = 512;                   // audioMasterGetBlockSize and effSetBlockSize
    double tempo = 120.0;                       // beats per minute in VstTimeInfo; 0 = no tempo reported
    // audioMasterCanDo: exact, case-sensitive text -> answer (1 yes, -1 no, 0 unknown). Texts not
    // listed answer 0. SetCanDo replaces an existing answer.
    std::vector<std::pair<std::string, VstInt32>> canDo = {
        {"sizeWindow", 1},      {"supplyIdle", 1},       {"sendVstTimeInfo", 1},
        {"startStopProcess", 1}, {"acceptIOChanges", 0}, {"sendVstEvents", 0},
        {"sendVstMidiEvent", 0}, {"receiveVstEvents", 0}, {"offline", 0},
    };
    bool traceCallbacks = false;                // print every callback to stderr
    // Answer every query made before the entry point has returned (the host has no record yet)
    // with 0, a failure, as hosts that cannot answer then do; some crash instead.
    bool strictEntry = false;

    void SetCanDo(const std::string& text, VstInt32 answer);
    VstInt32 CanDo(const char* text) const;
};

//-----------------------------------------------------------------------------
// [SECTION] Callback log
//-----------------------------------------------------------------------------

// What the plug-in asked for, per instance. Counters only; the trace goes to stderr.
struct CallbackLog {
    std::atomic<int> versionQueries{0};         // audioMasterVersion
    std::atomic<int> identityQueries{0};        // vendor, product and vendor-version queries
    std::atomic<int> timeQueries{0};            // audioMasterGetTime
    std::atomic<int> sizeWindowCalls{0};        // audioMasterSizeWindow
    std::atomic<int> updateDisplayCalls{0};     // audioMasterUpdateDisplay
    std::atomic<int> idleCalls{0};              // audioMasterIdle
    std::atomic<int> lastSizeWidth{0};          // index of the last audioMasterSizeWindow
    std::atomic<int> lastSizeHeight{0};         // value of the last audioMasterSizeWindow
    // Opcodes the plug-in asked before its entry point returned, in order (written only while
    // the entry point runs, on the thread that called it).
    std::vector<VstInt32> entryQueries;
};

//-----------------------------------------------------------------------------
// [SECTION] Module
//-----------------------------------------------------------------------------

// A loaded plug-in module. Unloaded by the destructor; every instance made from it must be gone
// before then.
class VstModule {
public:
    // [main-thread] Loads the module and finds its entry point. Returns null and sets `error` when
    // the file cannot be loaded or exports neither "VSTPluginMain" nor "main".
    static std::unique_ptr<VstModule> Load(const std::string& path, std::string& error);
    ~VstModule();
    VstModule(const VstModule&) = delete;
    VstModule& operator=(const VstModule&) = delete;

    VstPluginMainProc entry() const { return m_entry; }
    const char* entryName() const { return m_entryName; }
    const std::string& path() const { return m_path; }

private:
    VstModule() = default;
    void* m_handle = nullptr;                   // dlopen handle or HMODULE
    VstPluginMainProc m_entry = nullptr;
    const char* m_entryName = "";               // the export that was found
    std::string m_path;
};

//-----------------------------------------------------------------------------
// [SECTION] Instance
//-----------------------------------------------------------------------------

class VstInstance {
public:
    // [main-thread] Calls the module's entry point with our callback. Returns null and sets `error`
    // when the entry point returns null or a record without the 'VstP' magic or a dispatcher.
    static std::unique_ptr<VstInstance> Create(const VstModule& module, const HostSettings& settings,
                                               std::string& error);
    // Closes the instance (effClose) unless Close() already did.
    ~VstInstance();
    VstInstance(const VstInstance&) = delete;
    VstInstance& operator=(const VstInstance&) = delete;

    // The plug-in's record. Null after Close(): the plug-in may have freed it.
    AEffect* effect() const { return m_effect; }
    const HostSettings& settings() const { return m_settings; }
    CallbackLog& log() { return m_log; }
    VstTimeInfo& timeInfo() { return m_timeInfo; }

    // [main-thread] The dispatcher. Returns 0 once the instance is closed.
    VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f);

    // [main-thread] A string opcode into a zeroed buffer several times larger than any VST limit,
    // so that a plug-in writing past the documented length cannot overrun it; the result stops at
    // the first NUL or at the buffer end.
    std::string GetString(VstInt32 opcode, VstInt32 index = 0);

    // [main-thread] Lifecycle helpers in the order hosts use them.
    void Open();                                // effOpen
    void ApplyAudioSettings();                  // effSetSampleRate, effSetBlockSize from the settings
    void Resume(bool on);                       // effMainsChanged
    void StartProcess(bool on);                 // effStartProcess / effStopProcess
    void Close();                               // effClose; afterwards effect() is null

    // [main-thread] effGetChunk with is-preset set or clear. Copies the plug-in's bytes; empty when
    // the plug-in has no chunks or answers with a null pointer or size 0 or below.
    std::vector<std::uint8_t> GetChunk(bool isPreset);
    // [main-thread] effSetChunk (bracketed by effBeginSetProgram/effEndSetProgram for a program).
    // The data is copied into a buffer that outlives the call.
    void SetChunk(const std::vector<std::uint8_t>& data, bool isPreset);

    // [main-thread, audio in nevikhost] processReplacing for one block. Advances samplePos and
    // ppqPos of the time information by `frames` afterwards.
    void Process(float** inputs, float** outputs, VstInt32 frames);

    bool hasFlag(VstInt32 flag) const { return m_effect && (m_effect->flags & flag) != 0; }

    // [any-thread] The audioMaster callback (static trampoline, forwards to the instance).
    static VstIntPtr VST_CALL HostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                           void* ptr, float opt);

private:
    explicit VstInstance(const HostSettings& settings);
    VstIntPtr Answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    HostSettings m_settings;
    AEffect* m_effect = nullptr;
    CallbackLog m_log;
    VstTimeInfo m_timeInfo{};                   // handed out by audioMasterGetTime
    std::vector<std::uint8_t> m_chunkBuffer;    // data given to effSetChunk; the plug-in may keep a pointer
};

}  // namespace nevikhost
