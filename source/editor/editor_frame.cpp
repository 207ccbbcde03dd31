// editor_frame.cpp: one frame of the editor, an optimistic transaction on the instance's program
// state (the steps are numbered in plugin_editor.h): the copy phase, the header and the page area
// drawn on the copy, the undo or redo jump, the write-back with the update requests and the undo
// snapshot, and the edits told to the host afterwards.
//
// Index of this file
//   [SECTION] Step 1: the copy
//   [SECTION] The frame
//   [SECTION] Steps 3 and 4: the write-back and the snapshot
//   [SECTION] Step 5: the edits told to the host
//
// Thread safety: [window-thread]; programLock is held only inside the copy and the write-back.

#include <cstring>

#include "editor/editor_pages.h"
#include "editor/plugin_editor.h"
#include "library/library_worker.h"
#include "neviklib/gl-api.h"

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] Step 1: the copy
//-----------------------------------------------------------------------------

// Step 1: the copy phase. False when there is nothing to edit (no lock, no bank, generation 0).
bool ReadProgramState(PluginEditor& e, std::uint64_t& generation) {
    if (e.binding.programs == nullptr) return false;
    const ProgramState& programs = *e.binding.programs;
    SpinGuard guard(e.binding.programs->programLock, kUnboundedAttempts);
    if (!guard.Held()) return false;
    generation = programs.editGeneration;
    const ProgramBank* bank = programs.bank;
    if (generation == 0 || bank == nullptr) return false;
    e.workingRecord = bank->currentRecord;
    e.updateFlags = EditorUpdateFlags{};
    const UpdateRequests& requests = programs.requests;
    e.freezeToggle = LoadRequest(requests.freeze);
    e.bypassToggle = LoadRequest(requests.bypass);
    e.engineProgram = requests.programIndex;
    e.currentProgram = programs.currentProgram & 3;
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] The frame
//-----------------------------------------------------------------------------

void PluginEditor::Draw() {
    std::uint64_t generation = 0;
    if (!ReadProgramState(*this, generation)) return;

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    BeginFrame();
    historyJump = 0;
    CollectFileDialog(*this);
    DrawHeader(*this);
    DrawPageArea(*this);
    EndFrame();

    if (historyJump) {
        const ProgramHistory& history = CurrentHistory();
        const HistoryEntry* state = history.At(history.Position());
        const HistoryEntry* page = history.At(history.Applied());
        if (state) workingRecord = state->record;
        if (page) pageState = page->pageState;
        updateFlags = EditorUpdateFlags{1, 1, 1, 1};
        engineProgram = currentProgram;
    }
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();

    if (beforeWriteBack) beforeWriteBack(beforeWriteBackContext);
    HostParamEdits edits{};
    WriteProgramState(*this, generation, edits);
    TellHostAboutEdits(*this, edits);
}

//-----------------------------------------------------------------------------
// [SECTION] Steps 3 and 4: the write-back and the snapshot
//-----------------------------------------------------------------------------

// Steps 3 and 4: write back when nobody else wrote since the copy, then settle a snapshot.
void WriteProgramState(PluginEditor& e, std::uint64_t generation, HostParamEdits& edits) {
    ProgramState& programs = *e.binding.programs;
    SpinGuard guard(programs.programLock, kUnboundedAttempts);
    if (!guard.Held()) return;
    const std::uint64_t now = ++programs.editGeneration;
    if (now != generation + 1) return;  // a concurrent writer won: this frame's edits are dropped
    ProgramBank* bank = programs.bank;
    if (bank == nullptr) return;
    UpdateRequests& requests = programs.requests;
    auto raiseRequests = [&] {
        requests.programIndex = e.engineProgram;
        const std::uint8_t raised[4] = {e.updateFlags.parametersDirty, e.updateFlags.resetPending,
                                        e.updateFlags.lengthsDirty, e.updateFlags.modulationDirty};
        std::uint8_t* targets[4] = {&requests.parametersDirty, &requests.resetPending, &requests.lengthsDirty,
                                    &requests.modulationDirty};
        for (int i = 0; i < 4; ++i)
            if (raised[i]) StoreRequest(*targets[i], 1);
    };

    // The host parameters before and after this write-back, for step 5.
    const ProgramRecord& before = bank->currentRecord;
    const std::uint8_t freezeBefore = LoadRequest(requests.freeze);
    const std::uint8_t bypassBefore = LoadRequest(requests.bypass);
    if (e.binding.params && (e.freezeToggle != freezeBefore || e.bypassToggle != bypassBefore ||
                             std::memcmp(&e.workingRecord, &before, sizeof e.workingRecord) != 0)) {
        for (std::int32_t i = 0; i < kHostParamCount; ++i) {
            const float was = HostParamNormalized(i, before, freezeBefore, bypassBefore);
            const float will = HostParamNormalized(i, e.workingRecord, e.freezeToggle, e.bypassToggle);
            if (will == was) continue;
            edits.changed |= 1u << i;
            edits.normalized[i] = will;
        }
    }

    bool written = false;
    if (std::memcmp(&e.workingRecord, &bank->currentRecord, sizeof e.workingRecord) != 0) {
        if (!e.historyJump) e.snapshotPending = 1;
        const bool renamed =
            std::memcmp(e.workingRecord.name, bank->currentRecord.name, sizeof e.workingRecord.name) != 0;
        bank->currentRecord = e.workingRecord;
        raiseRequests();
        written = true;
        edits.renamed = renamed ? 1 : 0;
        // An export dialog would now write another program than the one it was opened for.
        if (e.library.dialogOpen) libraryWorker.RequestDialogClose();
    } else if (e.engineProgram != requests.programIndex) {
        raiseRequests();
    }
    if (e.freezeToggle != LoadRequest(requests.freeze) || e.bypassToggle != LoadRequest(requests.bypass)) {
        StoreRequest(requests.freeze, e.freezeToggle);
        StoreRequest(requests.bypass, e.bypassToggle);
        StoreRequest(requests.parametersDirty, 1);
    }
    if (e.snapshotPending && !e.leftDown && !e.rightDown && !written) {
        e.CurrentHistory().Append(e.workingRecord, e.pageState);
        e.snapshotPending = 0;
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Step 5: the edits told to the host
//-----------------------------------------------------------------------------

// Step 5. A change while a button is held belongs to a drag: begin once, automate per change; the
// first frame with the buttons up ends every open gesture. Other changes are automated alone.
void TellHostAboutEdits(PluginEditor& e, const HostParamEdits& edits) {
    if (edits.renamed && e.binding.sink) e.binding.sink->UpdateHostDisplay();
    HostParamSink* sinkOfEdits = e.binding.params;
    if (sinkOfEdits == nullptr) return;
    const bool held = e.leftDown || e.rightDown;
    for (std::int32_t i = 0; i < kHostParamCount; ++i) {
        const std::uint32_t bit = 1u << i;
        if (edits.changed & bit) {
            if (held && !(e.paramGestures & bit)) {
                sinkOfEdits->BeginParamEdit(i);
                e.paramGestures |= bit;
            }
            sinkOfEdits->AutomateParam(i, edits.normalized[i]);
        }
        if (!held && (e.paramGestures & bit)) {
            sinkOfEdits->EndParamEdit(i);
            e.paramGestures &= ~bit;
        }
    }
}

}  // namespace nevik
