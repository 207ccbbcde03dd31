// fdn_plugin_programs.cpp: FdnPlugin's program operations, forwarded to the program bank.
//
// The bank takes programLock and bumps editGeneration itself; the dispatcher holds instanceLock
// around the state-changing calls. Without a bank (memory refused at construction, or after
// Close) there are no programs: selections and chunks are ignored and names are empty.

#include "plugin/fdn_plugin.h"

#include "base/text_copy.h"
#include "plugin/editor_window_calls.h"

namespace nevik {

ProgramContext FdnPlugin::Programs() {
    // A chunk load that is not silent posts the refresh command to the editor window's ring.
    return ProgramContext{programLock, editGeneration, currentProgram, engine.requests,
                          EditorWindowRefresh(editorWindow)};
}

void FdnPlugin::FreeProgramBank() {
    SpinGuard guard(programLock, kUnboundedAttempts);
    engine.binding.currentRecord = nullptr;
    bankRecords = nullptr;
    delete programBank;
    programBank = nullptr;
}

// instanceLock held (dispatcher) or the idle thread's bounded lock (set-program message).
void FdnPlugin::SetProgram(std::int32_t slot) {
    if (programBank == nullptr) return;
    ProgramContext context = Programs();
    programBank->SetProgram(context, slot);
    hostDisplayStale.store(1, std::memory_order_release);  // every parameter may have changed
}

// [main-thread] or the editor. Not routed by the dispatcher (effSetProgramName does nothing).
void FdnPlugin::SetProgramName(const char* text) {
    if (programBank == nullptr || text == nullptr) return;
    ProgramContext context = Programs();
    programBank->SetProgramName(context, text);
}

// [any-thread], no lock: at most 24 characters and a NUL.
bool FdnPlugin::GetProgramName(char* text, std::int32_t slot) {
    if (programBank == nullptr) {
        if (static_cast<std::uint32_t>(slot) >= static_cast<std::uint32_t>(kNumPrograms)) return false;
        CopyHostText(text, "", kVstMaxProgNameLen);
        return true;
    }
    return programBank->GetProgramName(Programs(), text, slot) != 0;
}

// instanceLock held: effSetChunk (slot -1, not silent) or a load-chunk message (silent, a slot).
void FdnPlugin::LoadChunk(const void* data, std::int32_t size, bool silent, std::int32_t slot) {
    if (programBank == nullptr || data == nullptr || size <= 0) return;
    ProgramContext context = Programs();
    programBank->LoadChunk(context, static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(size), silent,
                           slot);
    hostDisplayStale.store(1, std::memory_order_release);  // every parameter may have changed
}

// instanceLock held: effGetChunk. The data stays valid until the next GetChunk of this instance.
// A host saving a preset (isPreset 1) gets the current program; one saving the whole instance (a
// session: isPreset 0) gets it with the freeze and bypass requests in the trailer behind it, so
// that a host restoring only the chunk brings back what the host parameters showed.
std::int32_t FdnPlugin::GetChunk(void** out, bool isPreset) {
    if (programBank == nullptr) return 0;
    ProgramContext context = Programs();
    return programBank->GetChunk(context, out,
                                 isPreset ? ProgramBank::ChunkScope::kProgram : ProgramBank::ChunkScope::kInstance);
}

}  // namespace nevik
