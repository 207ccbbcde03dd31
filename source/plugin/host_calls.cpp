// host_calls.cpp: the functions of the AEffect record and what they do.
//
// Index of this file
//   [SECTION] Trampolines (record check, forwarding, destruction at the end of effClose)
//   [SECTION] Dispatcher
//   [SECTION] Parameters
//   [SECTION] Audio and event processing
//
// Each trampoline checks the record first: a null record or a foreign uniqueID is answered with 0
// and nothing is touched.

#include "base/os_services.h"
#include "base/text_copy.h"
#include "plugin/editor_window_calls.h"
#include "plugin/effect_plugin.h"
#include "plugin/plugin_identity.h"

#include <cmath>
#include <cstring>

namespace nevik {

namespace {
bool IsOurRecord(const AEffect* effect) { return effect && effect->uniqueID == kPluginIdentity.uniqueId; }
}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Trampolines
//-----------------------------------------------------------------------------

namespace {

// [any-thread] The dispatcher. Once the call that set `closing` (effClose) has done its work, the
// instance is destroyed before the call returns; later calls with this record are the host's
// error. effSetProcessPrecision answers at once, without that check.
VstIntPtr VST_CALL DispatcherCall(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt) {
    if (!IsOurRecord(effect)) return 0;
    EffectPlugin* plugin = EffectPlugin::FromEffect(effect);
    const VstIntPtr result = plugin->Dispatch(opcode, index, value, ptr, opt);
    if (opcode == effSetProcessPrecision) return result;
    if (plugin->closing.load(std::memory_order_relaxed)) DestroyInstance(plugin);
    return result;
}

// [audio-thread]
void VST_CALL ProcessReplacingCall(AEffect* effect, float** inputs, float** outputs, VstInt32 sampleFrames) {
    if (!IsOurRecord(effect)) return;
    EffectPlugin::FromEffect(effect)->ProcessBlock(inputs, outputs, sampleFrames);
}

// [any-thread], no lock
void VST_CALL SetParameterCall(AEffect* effect, VstInt32 index, float value) {
    if (!IsOurRecord(effect)) return;
    EffectPlugin::FromEffect(effect)->SetParameterValue(index, value);
}

// [any-thread], no lock
float VST_CALL GetParameterCall(AEffect* effect, VstInt32 index) {
    if (!IsOurRecord(effect)) return 0.0f;
    return EffectPlugin::FromEffect(effect)->GetParameterValue(index);
}

}  // namespace

void InstallHostCalls(AEffect& effect) {
    effect.dispatcher = DispatcherCall;
    effect.setParameter = SetParameterCall;
    effect.getParameter = GetParameterCall;
    effect.processReplacing = ProcessReplacingCall;
}

//-----------------------------------------------------------------------------
// [SECTION] Dispatcher
//-----------------------------------------------------------------------------
// "Guarded" below: instanceLock tried 200 times. With the lock, requests kept earlier are applied
// first, then the call's own. Without it, the request is kept for the next holder of the lock (the
// next block at the latest) and lockFailed says so; nothing is refused while it is set. The wait
// for the lock is a count of yields whose length depends on the machine's load, so a busy machine
// or one long block (the first after a reset, say) is enough to miss it: state must not be lost
// over it.

// After a program load (SetProgram, LoadChunk: the core notes them, see Instance::TakeProgramLoaded)
// the host is asked to reread every parameter and name. The call is made here, with no lock held (a host may answer it
// with getParameter, which takes programLock), and only from the calls hosts make on their main
// thread after a load or regularly: a load applied on the audio thread (a kept request) is told
// at the next of these, never from the audio thread.
VstIntPtr EffectPlugin::Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    const VstIntPtr result = DispatchOpcode(opcode, index, value, ptr, opt);
    const bool tellsLoads = opcode == effSetProgram || opcode == effSetChunk || opcode == effEditIdle ||
                            opcode == effGetProgram;
    if (tellsLoads && core.TakeProgramLoaded()) UpdateHostDisplay();
    return result;
}

VstIntPtr EffectPlugin::DispatchOpcode(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    auto* text = static_cast<char*>(ptr);
    const bool hasEditor = (effect.flags & effFlagsHasEditor) && editorWindow;
    const bool paramInRange = index >= 0 && index < parameterTable.count;

    switch (opcode) {
    case effOpen:
        if (!opened.load(std::memory_order_relaxed)) {
            // The host has the record now: the first moment every host can answer questions
            // about itself through it. The editor window asks for the key policy per key, so it
            // follows the host identified here.
            IdentifyHost();
            Open();
            opened.store(1, std::memory_order_release);
        }
        return 0;

    case effClose: {
        if (closing.load(std::memory_order_relaxed)) return 0;
        // The lock is waited for without bound here. Giving up (as every other opcode does) would
        // destroy the instance while the thread that holds the lock may still be running inside
        // it, and would skip Close, leaking the engine's memory. Whoever holds instanceLock
        // releases it within one audio block, so the wait is short.
        SpinGuard guard(core.instanceLock, kUnboundedAttempts);
        Close();
        closing.store(1, std::memory_order_relaxed);
        return 0;
    }

    case effSetProgram: {
        if (value < 0 || value >= effect.numPrograms || value == ProgramAfterPending()) return 0;
        const auto slot = static_cast<std::int32_t>(value);
        return Guarded(
            [&] {
                // The kept requests just applied may have made the slot current already.
                if (slot != core.programs.currentProgram) SetProgram(slot);
                return 0;
            },
            [&] { KeepProgram(slot); });
    }

    case effGetProgram:
        // A kept program change counts: hosts read the program back to show it.
        return ProgramAfterPending();

    case effGetProgramName:
        if (text) GetProgramName(text, core.programs.currentProgram);
        return 0;

    case effGetParamLabel:
    case effGetParamDisplay:
    {
        if (!paramInRange || !text) return 0;
        char number[kParamFieldSize] = {};
        char label[kParamFieldSize] = {};
        ParameterText(index, number, label);
        CopyHostText(text, opcode == effGetParamLabel ? label : number, kVstMaxParamStrLen);
        return 0;
    }

    case effGetParamName: {
        if (!paramInRange || !text) return 0;
        // The name is copied whole; the table keeps it to 31 characters.
        const ParamInfo& info = parameterTable.items[index];
        const std::size_t length = strnlen(info.name, sizeof info.name - 1);
        std::memcpy(text, info.name, length);
        text[length] = 0;
        return 0;
    }

    case effSetSampleRate:
        return Guarded(
            [&] {
                core.sampleRate = opt;
                SampleRateChanged();
                return 0;
            },
            [&] { KeepSampleRate(opt); });

    case effSetBlockSize:
        return Guarded(
            [&] {
                core.blockSize = static_cast<std::int32_t>(value);
                BlockSizeChanged();
                return 0;
            },
            [&] { KeepBlockSize(static_cast<std::int32_t>(value)); });

    case effMainsChanged:
        return Guarded(
            [&] {
                Resume(value != 0);
                return 0;
            },
            [&] { KeepResume(value != 0); });

    case effEditGetRect:
        if (!hasEditor || !ptr) return 0;
        return EditorWindowGetRect(*editorWindow, static_cast<ERect**>(ptr)) ? 1 : 0;

    case effEditOpen:
        if (!hasEditor) return 0;
        return EditorWindowOpen(*editorWindow, ptr) ? 1 : 0;

    case effEditClose:
        if (!hasEditor) return 0;
        EditorWindowClose(*editorWindow);
        return 1;

    case effEditIdle:
        // Linux hosts have no window timer to lend the editor: its events and frames come from
        // here (nothing on Windows, nor while the editor is closed).
        if (hasEditor) EditorWindowIdle(*editorWindow);
        return DeliverMessage();

    case effIdentify:
        return kEffectIdentify;

    case effGetChunk: {
        // The host saves what this answers (autosave, project save): it must be the state, never
        // nothing. GetChunk reads the program state under programLock and needs instanceLock only
        // to bring kept requests in first; for those it waits longer (this is the host's main
        // thread), and when even that fails it answers with the state as applied so far.
        if (!ptr) return 0;
        const bool held = lockFailed.load(std::memory_order_acquire)
                              ? AcquireInstanceLockPatiently()
                              : core.instanceLock.Acquire(kHostCallLockAttempts) != 0;
        if (held) ApplyPendingRequests();
        const std::int32_t size = GetChunk(static_cast<void**>(ptr), index != 0);
        if (held) core.instanceLock.Release(1);
        return size;
    }

    case effSetChunk: {
        // A byte size outside 0..2^31-1 cannot be a chunk of ours: nothing is loaded.
        if (!ptr || value < 0 || value > 0x7FFFFFFF) return 0;
        const auto size = static_cast<std::int32_t>(value);
        // isPreset (index) 1: a program, what a host's preset browser loads; 0: the whole
        // instance, a session the host restores.
        const bool isPreset = index != 0;
        const auto load = [&] {
            LoadChunk(ptr, size, false, -1, isPreset);
            return 0;
        };
        return Guarded(load, [&] {
            if (KeepChunk(ptr, size, false, -1, isPreset)) {
                ApplyPendingPatiently();  // read here, not on the audio thread, when the block ends
                return;
            }
            // Larger than any chunk of ours: not kept, but waited for longer rather than lost.
            if (!AcquireInstanceLockPatiently()) return;
            ApplyPendingRequests();
            load();
            core.instanceLock.Release(1);
        });
    }

    case effProcessEvents: {
        if (!ptr) return 0;
        SpinGuard guard(core.instanceLock, kHostCallLockAttempts);
        if (!guard.Held()) return 0;  // the events are lost; lockFailed stays as it is
        QueueEvents(static_cast<const VstEvents*>(ptr));
        return 1;
    }

    case effCanBeAutomated:
        return 1;

    case effString2Parameter:
        return StringToParameter(index, text) ? 1 : 0;

    case effGetProgramNameIndexed:
        if (!text) return 0;
        return GetProgramName(text, index) ? 1 : 0;

    case effGetInputProperties:
        return GetPinProperties(false, index, ptr) ? 1 : 0;

    case effGetOutputProperties:
        return GetPinProperties(true, index, ptr) ? 1 : 0;

    case effGetPlugCategory:
        return kPluginIdentity.category;

    case effGetEffectName:
        if (!text) return 0;
        CopyHostText(text, kPluginIdentity.effectName, kVstMaxEffectNameLen);
        return 1;

    case effGetVendorString:
        if (!text) return 0;
        CopyHostText(text, kPluginIdentity.vendorString, kVstMaxVendorStrLen);
        return 1;

    case effGetProductString:
        if (!text) return 0;
        CopyHostText(text, kPluginIdentity.productString, kVstMaxProductStrLen);
        return 1;

    case effGetVendorVersion:
        return kPluginIdentity.vendorVersion;

    case effCanDo:
        return CanDo(static_cast<const char*>(ptr));

    case effGetParameterProperties:
        if (!paramInRange || !ptr) return 0;
        return GetParameterProperties(index, ptr);

    case effKeysRequired:
        return 1;

    case effGetVstVersion:
        return kVstVersion;

    case effGetCurrentMidiProgram:
        return -1;

    case effStartProcess:
    case effStopProcess:
        // Nothing to clear: kept requests are applied by the next block or guarded call.
        return 0;

    case effSetProcessPrecision:
        return value == kVstProcessPrecision32 ? 1 : 0;

    default:  // effSetProgramName, effSetBypass, effVendorSpecific, effGetTailSize and the rest
        return 0;
    }
}

// effProcessEvents: every event of the list, in list order, copied by value (32 bytes, the
// generic VstEvent) to the back of the queue. Null entries are skipped; an event that finds no
// memory is dropped.
void EffectPlugin::QueueEvents(const VstEvents* events) {
    for (VstInt32 i = 0; i < events->numEvents; ++i) {
        const VstEvent* event = events->events[i];
        if (!event) continue;
        VstEvent copy;
        std::memcpy(&copy, event, sizeof copy);
        eventQueue.PushBack(copy);
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Parameters
//-----------------------------------------------------------------------------

void EffectPlugin::SetParameterValue(VstInt32 index, float value) {
    if (static_cast<std::uint32_t>(index) >= static_cast<std::uint32_t>(parameterTable.count)) return;
    if (!(value > 0.0f)) value = 0.0f;  // NaN included
    if (value > 1.0f) value = 1.0f;
    WriteParameter(index, value);
}

float EffectPlugin::GetParameterValue(VstInt32 index) {
    if (static_cast<std::uint32_t>(index) >= static_cast<std::uint32_t>(parameterTable.count)) return 0.0f;
    return ReadParameter(index);
}

void EffectPlugin::WriteParameter(std::int32_t index, float normalized) {
    parameterTable.items[index].SetNormalized(normalized);
    ParameterChanged(index);
}

float EffectPlugin::ReadParameter(std::int32_t index) { return parameterTable.items[index].normalized; }

void EffectPlugin::ParameterText(std::int32_t index, char* number, char* label) {
    ParamInfo& info = parameterTable.items[index];
    info.RefreshDisplay();
    SetParamText(number, static_cast<int>(kParamFieldSize), info.displayText);
    SetParamText(label, static_cast<int>(kParamFieldSize), info.labelText);
}

// effGetParameterProperties. Every text field is cut to leave room for its NUL, so hosts that read
// them as C strings stop inside the field.
VstIntPtr EffectPlugin::GetParameterProperties(VstInt32 index, void* properties) {
    const ParamInfo& info = parameterTable.items[index];
    VstParameterProperties out;
    std::memset(&out, 0, sizeof out);
    out.flags = kVstParameterSupportsDisplayIndex | kVstParameterSupportsDisplayCategory;
    if (info.kind == kMapInteger) {
        out.flags |= kVstParameterUsesIntegerMinMax;
        out.minInteger = TruncateToInt32(info.minimum);
        out.maxInteger = TruncateToInt32(info.maximum);
        if (info.IsSwitch()) out.flags |= kVstParameterIsSwitch;  // reported as exactly 0 and 1 (param_info.h)
    }
    CopyHostText(out.shortLabel, info.name, sizeof out.shortLabel - 1);
    CopyHostText(out.label, info.longLabel, sizeof out.label - 1);
    out.displayIndex = static_cast<std::int16_t>(info.displayIndex);
    out.category = static_cast<std::int16_t>(info.category);
    out.numParametersInCategory = static_cast<std::int16_t>(info.numInCategory);
    CopyHostText(out.categoryLabel, info.categoryLabel, sizeof out.categoryLabel - 1);
    std::memcpy(properties, &out, sizeof out);
    return 1;
}

//-----------------------------------------------------------------------------
// [SECTION] Audio and event processing
//-----------------------------------------------------------------------------
// Per block: tempo from the host, queued events sorted by time (stable), then the block is cut at
// the event times. Each event goes to HandleEvent at its position, the audio between to Process.
//
// Events with a negative deltaFrames (the host contract forbids them) would never be reached by
// the position arithmetic and would block the queue for good. They are handed to HandleEvent at
// the current position, i.e. at the start of the block they are sorted into: the host meant them
// for a moment already past, and a late note-off is better than a lost one.

void EffectPlugin::QueryTempo() {
    if (!hostCallback) return;
    const VstIntPtr answer = hostCallback(&effect, audioMasterGetTime, 0, kVstTempoValid, nullptr, 0.0f);
    const auto* info = reinterpret_cast<const VstTimeInfo*>(answer);
    if (!info || !(info->flags & kVstTempoValid)) return;
    const float reported = static_cast<float>(info->tempo);
    if (!std::isfinite(reported)) return;  // a NaN would differ every block and reset the engine each time
    if (reported != core.tempo) {
        core.tempo = reported;
        TempoChanged();
    }
}

// A block that cannot run is written with silence: the host would otherwise play whatever its
// buffers held (stale audio, or the input for hosts that process in place).
void EffectPlugin::WriteSilence(float** outputs, VstInt32 sampleFrames) {
    if (!outputs || sampleFrames <= 0) return;
    for (std::int32_t i = 0; i < effect.numOutputs && i < kMaxSliceChannels; ++i)
        if (outputs[i]) std::memset(outputs[i], 0, static_cast<std::size_t>(sampleFrames) * sizeof(float));
}

bool EffectPlugin::AcquireInstanceLockPatiently() {
    if (core.instanceLock.Acquire(kHostCallLockAttempts)) return true;
    for (unsigned waited = 0; waited < kPatientLockMilliseconds; ++waited) {
        SleepMilliseconds(1);
        if (core.instanceLock.TryAcquire()) return true;
    }
    return false;
}

void EffectPlugin::ProcessBlock(float** inputs, float** outputs, VstInt32 sampleFrames) {
    // Before effOpen (a host's error) or while a dispatcher call holds the lock longer than our
    // attempts last: silence for this block; requests kept meanwhile wait for the next one.
    if (!opened.load(std::memory_order_acquire)) return WriteSilence(outputs, sampleFrames);
    SpinGuard guard(core.instanceLock, kHostCallLockAttempts);
    if (!guard.Held() || closing.load(std::memory_order_relaxed))  // after Close the engine is gone
        return WriteSilence(outputs, sampleFrames);

    ApplyPendingRequests(true);
    QueryTempo();
    // The buffer is the instance's: nothing here allocates. Queues longer than twice the buffer
    // merge their longest runs in place (slower, still stable).
    eventQueue.SortByTime(sortBuffer, sortBuffer ? kSortBufferEvents : 0);

    // A negative block length is treated as an empty block: nothing runs, no event is consumed.
    const std::uint32_t frames = sampleFrames > 0 ? static_cast<std::uint32_t>(sampleFrames) : 0;
    const std::uint32_t queued = eventQueue.Size();
    std::uint32_t done = 0;
    std::uint32_t next = 0;

    std::int32_t channels = effect.numInputs > effect.numOutputs ? effect.numInputs : effect.numOutputs;
    if (channels > kMaxSliceChannels) channels = kMaxSliceChannels;
    if (channels < 0) channels = 0;
    float* sliceInputs[kMaxSliceChannels] = {};
    float* sliceOutputs[kMaxSliceChannels] = {};

    while (done < frames) {
        std::uint32_t length = frames - done;
        if (next < queued) {
            const VstEvent& event = eventQueue.At(next);
            const std::uint32_t gap =
                event.deltaFrames < 0 ? 0 : static_cast<std::uint32_t>(event.deltaFrames) - done;
            if (gap < length) length = gap;
            if (length == 0) {
                HandleEvent(event);
                ++next;
                continue;
            }
        }
        for (std::int32_t i = 0; i < channels; ++i) {
            sliceInputs[i] = i < effect.numInputs && inputs && inputs[i] ? inputs[i] + done : nullptr;
            sliceOutputs[i] = i < effect.numOutputs && outputs && outputs[i] ? outputs[i] + done : nullptr;
        }
        Process(sliceInputs, sliceOutputs, length);
        done += length;
    }

    eventQueue.PopFront(next);
}

}  // namespace nevik
