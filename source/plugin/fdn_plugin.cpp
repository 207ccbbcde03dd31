// fdn_plugin.cpp: FdnPlugin construction, destruction and capabilities.

#include "plugin/fdn_plugin.h"

#include "plugin/capabilities.h"
#include "plugin/editor_window_calls.h"

namespace nevik {

static_assert(sizeof(FdnPlugin) <= kInstanceBlockSize, "FdnPlugin must fit in its 64 KiB block");

// Flags announced to the host: an editor, mono use, processReplacing, state in chunks.
constexpr VstInt32 kFdnEffectFlags = effFlagsHasEditor | effFlagsCanMono | effFlagsCanReplacing | effFlagsProgramChunks;
static_assert(kFdnEffectFlags == 0x39);

FdnPlugin::FdnPlugin(AudioMasterCallback callback) : EffectPlugin(callback, kNumPrograms, 0) {
    // 1. The engine state starts zeroed (member initialisers).
    // 2.-3. What the host is told.
    effect.flags |= kFdnEffectFlags;
    effect.numInputs = kNumChannels;
    effect.numOutputs = kNumChannels;
    // 4. CONNECTION POINT: build the program bank and load the factory programs.
    // 5. CONNECTION POINT: create the PluginEditor and its EditorWindow (sized from the editor),
    //    store the window in editorWindow and make the editor the window's child view.
}

// The editor window (which destroys the editor) goes first, then the settings store, then the base.
FdnPlugin::~FdnPlugin() {
    DeleteEditorWindow(editorWindow);
    editorWindow = nullptr;
}

VstIntPtr FdnPlugin::CanDo(const char* text) { return LookUpCapability(text); }

}  // namespace nevik
