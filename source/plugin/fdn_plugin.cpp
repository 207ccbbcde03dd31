// fdn_plugin.cpp: FdnPlugin construction, destruction and the operations it forwards to the core.
//
// Index of this file
//   [SECTION] Construction and destruction
//   [SECTION] Operations

#include "plugin/fdn_plugin.h"

#include "plugin/capabilities.h"
#include "plugin/editor_window_calls.h"

namespace nevik {

static_assert(sizeof(FdnPlugin) <= kInstanceBlockSize, "FdnPlugin must fit in its 64 KiB block");

// Flags announced to the host: an editor, mono use, processReplacing, state in chunks.
constexpr VstInt32 kFdnEffectFlags = effFlagsHasEditor | effFlagsCanMono | effFlagsCanReplacing | effFlagsProgramChunks;
static_assert(kFdnEffectFlags == 0x39);

//-----------------------------------------------------------------------------
// [SECTION] Construction and destruction
//-----------------------------------------------------------------------------

// 1. and 4. (the engine state zeroed, the program bank with the factory programs) are the core's,
// built with the base.
FdnPlugin::FdnPlugin(AudioMasterCallback callback) : EffectPlugin(callback, kNumPrograms, kHostParamCount) {
    // 2.-3. What the host is told; the parameter table's entries are fixed from here on (the
    //    base sized it, and numParams, at kHostParamCount, or at 0 without memory for it).
    for (std::int32_t i = 0; i < parameterTable.count; ++i) Instance::DescribeParameter(i, parameterTable.items[i]);
    effect.flags |= kFdnEffectFlags;
    effect.numInputs = kNumChannels;
    effect.numOutputs = kNumChannels;
    // 5. The editor, bound to the core, then the window, closed, of the editor's size with the
    //    editor as its child. Without memory for either editorWindow stays null and the editor
    //    opcodes answer 0. A chunk load that is not silent posts the refresh command to the
    //    window's ring.
    PluginEditor* editor = core.CreateEditor();
    editorWindow = CreateEditorWindowFor(*this, editor);
    if (editorWindow != nullptr) editor->window = editorWindow;
    core.programs.editorRefresh = EditorWindowRefresh(editorWindow);
}

// The editor window (which destroys the editor) goes first, then the base with the core.
FdnPlugin::~FdnPlugin() {
    core.programs.editorRefresh = nullptr;
    DeleteEditorWindow(editorWindow);
    editorWindow = nullptr;
    // Normally Close released the bank; an effClose that could not take instanceLock skipped it.
    core.programs.FreeBank();
}

//-----------------------------------------------------------------------------
// [SECTION] Operations
//-----------------------------------------------------------------------------

void FdnPlugin::Process(float** inputs, float** outputs, std::uint32_t frames) { core.Process(inputs, outputs, frames); }
void FdnPlugin::Open() { core.Open(); }
void FdnPlugin::Close() { core.Close(); }
void FdnPlugin::SampleRateChanged() { core.SampleRateChanged(); }
void FdnPlugin::TempoChanged() { core.TempoChanged(); }
void FdnPlugin::Resume(bool on) { core.Resume(on); }

// instanceLock held (dispatcher) or the idle thread's bounded lock (set-program message).
void FdnPlugin::SetProgram(std::int32_t slot) { core.SetProgram(slot); }
// Not routed by the dispatcher (effSetProgramName does nothing).
void FdnPlugin::SetProgramName(const char* text) { core.SetProgramName(text); }
bool FdnPlugin::GetProgramName(char* text, std::int32_t slot) { return core.GetProgramName(text, slot); }
// instanceLock held: effSetChunk (slot -1, not silent) or a load-chunk message (silent, a slot,
// a program).
void FdnPlugin::LoadChunk(const void* data, std::int32_t size, bool silent, std::int32_t slot, bool isPreset) {
    core.LoadChunk(data, size, silent, slot, isPreset ? ProgramBank::ChunkScope::kProgram : ProgramBank::ChunkScope::kInstance);
}
// effGetChunk: isPreset 1 the current program, 0 the whole instance (a session).
std::int32_t FdnPlugin::GetChunk(void** out, bool isPreset) { return core.GetChunk(out, isPreset); }

VstIntPtr FdnPlugin::CanDo(const char* text) { return LookUpCapability(text); }

void FdnPlugin::WriteParameter(std::int32_t index, float normalized) { core.WriteParameter(index, normalized); }
float FdnPlugin::ReadParameter(std::int32_t index) { return core.ReadParameter(index); }
void FdnPlugin::ParameterText(std::int32_t index, char* number, char* label) {
    core.ParameterText(index, number, label);
}

}  // namespace nevik
