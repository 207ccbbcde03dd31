// fdn_plugin.cpp: FdnPlugin construction, destruction and capabilities.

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

FdnPlugin::FdnPlugin(AudioMasterCallback callback)
    : EffectPlugin(callback, kNumPrograms, 0),
      // 1. The engine state starts zeroed; it reads the instance's state through this binding.
      engine(EngineBinding{&sampleRate, &tempo, &currentProgram, &programLock, nullptr, &bankRecords,
                           LoopFormFor(cpuFeatures)}) {
    // 2.-3. What the host is told.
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

}  // namespace nevik
