// fdn_plugin.cpp: FdnPlugin construction, destruction, capabilities and host parameters.
//
// Index of this file
//   [SECTION] Construction and destruction
//   [SECTION] Host parameters

#include "plugin/fdn_plugin.h"

#include "plugin/capabilities.h"
#include "plugin/cpu_features.h"
#include "editor/plugin_editor.h"
#include "plugin/editor_window_calls.h"

#include <new>

namespace nevik {

static_assert(sizeof(FdnPlugin) <= kInstanceBlockSize, "FdnPlugin must fit in its 64 KiB block");

// Flags announced to the host: an editor, mono use, processReplacing, state in chunks.
constexpr VstInt32 kFdnEffectFlags = effFlagsHasEditor | effFlagsCanMono | effFlagsCanReplacing | effFlagsProgramChunks;
static_assert(kFdnEffectFlags == 0x39);

namespace {

// The sample loop's form follows the processor: SSE2 when present, else SSE (instances are never
// created without SSE).
SampleLoopForm LoopFormFor(const CpuFeatures& features) {
    if (features.features & kCpuSse2) return SampleLoopForm::kSse2;
    if (features.features & kCpuSse) return SampleLoopForm::kSse;
    return SampleLoopForm::kNone;
}

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Construction and destruction
//-----------------------------------------------------------------------------

FdnPlugin::FdnPlugin(AudioMasterCallback callback)
    : EffectPlugin(callback, kNumPrograms, kHostParamCount),
      // 1. The engine state starts zeroed; it reads the instance's state through this binding.
      engine(EngineBinding{&sampleRate, &tempo, &currentProgram, &programLock, nullptr, &bankRecords,
                           LoopFormFor(cpuFeatures)}) {
    // 2.-3. What the host is told; the parameter table's entries are fixed from here on (the
    //    base sized it, and numParams, at kHostParamCount, or at 0 without memory for it).
    for (std::int32_t i = 0; i < parameterTable.count; ++i) DescribeHostParam(i, parameterTable.items[i]);
    effect.flags |= kFdnEffectFlags;
    effect.numInputs = kNumChannels;
    effect.numOutputs = kNumChannels;
    // 4. The program bank, filled from the two factory program resources. Without memory for it
    //    the instance has no programs (names empty, chunks ignored) and the engine stays silent.
    programBank = ProgramBank::Create();
    if (programBank != nullptr) {
        bankRecords = programBank->Records();
        engine.binding.currentRecord = &programBank->currentRecord;
        ProgramContext context = Programs();
        programBank->LoadFactoryPrograms(context);
    }
    // 5. The editor, bound to this instance, then the window, closed, of the editor's size with
    //    the editor as its child. Without memory for either editorWindow stays null and the
    //    editor opcodes answer 0.
    auto* editor = new (std::nothrow) PluginEditor(EditorBindingFor());
    editorWindow = CreateEditorWindowFor(*this, editor);
    if (editorWindow != nullptr) editor->window = editorWindow;
}

EditorBinding FdnPlugin::EditorBindingFor() {
    EditorBinding binding;
    binding.programLock = &programLock;
    binding.instanceLock = &instanceLock;
    binding.editGeneration = &editGeneration;
    binding.bank = &programBank;
    binding.currentProgram = &currentProgram;
    binding.requests = &engine.requests;
    binding.sink = this;
    binding.params = this;
    binding.settings = &editorSettings;
    binding.engine = &engine;
    binding.hostProduct = hostProduct;
    binding.hostVendor = hostVendor;
    binding.hostVendorVersion = &hostVendorVersion;
    binding.hostVstVersion = &hostVstVersion;
    binding.sampleRate = &sampleRate;
    binding.tempo = &tempo;
    binding.liveInstances = &liveInstances;
    return binding;
}

// The editor window (which destroys the editor) goes first, then the settings store, then the base.
FdnPlugin::~FdnPlugin() {
    DeleteEditorWindow(editorWindow);
    editorWindow = nullptr;
    // Normally Close released the bank; an effClose that could not take instanceLock skipped it.
    FreeProgramBank();
}

VstIntPtr FdnPlugin::CanDo(const char* text) { return LookUpCapability(text); }

//-----------------------------------------------------------------------------
// [SECTION] Host parameters
//-----------------------------------------------------------------------------
// The table entries hold the names, labels and properties only; values are read from the current
// program each time, under programLock (a few float operations), so the audio thread's update and
// the editor's frame never see a write half done. Nothing here allocates.

void FdnPlugin::WriteParameter(std::int32_t index, float normalized) {
    SpinGuard guard(programLock, kUnboundedAttempts);
    if (programBank == nullptr) return;
    UpdateRequests& requests = engine.requests;
    HostParamState state{&programBank->currentRecord, LoadRequest(requests.freeze), LoadRequest(requests.bypass)};
    const HostParamRequests raised = WriteHostParam(index, normalized, state);
    if (!raised.parametersDirty) return;  // the value it has already: nothing changes, nobody is told
    // As the editor's write-back: a frame that copied the state before this write drops its edits.
    ++editGeneration;
    StoreRequest(requests.freeze, state.freeze);
    StoreRequest(requests.bypass, state.bypass);
    if (raised.lengthsDirty) StoreRequest(requests.lengthsDirty, 1);
    if (raised.modulationDirty) StoreRequest(requests.modulationDirty, 1);
    StoreRequest(requests.parametersDirty, 1);
}

float FdnPlugin::ReadParameter(std::int32_t index) {
    SpinGuard guard(programLock, kUnboundedAttempts);
    if (programBank == nullptr) return 0.0f;
    const UpdateRequests& requests = engine.requests;
    return HostParamNormalized(index, programBank->currentRecord, LoadRequest(requests.freeze),
                               LoadRequest(requests.bypass));
}

void FdnPlugin::ParameterText(std::int32_t index, char* number, char* label) {
    ParamInfo now;
    {
        SpinGuard guard(programLock, kUnboundedAttempts);
        if (programBank == nullptr) {
            number[0] = 0;
            label[0] = 0;
            return;
        }
        const UpdateRequests& requests = engine.requests;
        now = HostParamNow(index, programBank->currentRecord, LoadRequest(requests.freeze),
                           LoadRequest(requests.bypass));
    }
    HostParamText(index, now, number, label);
}

void FdnPlugin::BeginParamEdit(std::int32_t index) {
    if (hostCallback) hostCallback(&effect, audioMasterBeginEdit, index, 0, nullptr, 0.0f);
}

void FdnPlugin::AutomateParam(std::int32_t index, float normalized) {
    if (hostCallback) hostCallback(&effect, audioMasterAutomate, index, 0, nullptr, normalized);
}

void FdnPlugin::EndParamEdit(std::int32_t index) {
    if (hostCallback) hostCallback(&effect, audioMasterEndEdit, index, 0, nullptr, 0.0f);
}

}  // namespace nevik
