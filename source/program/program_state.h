// program_state.h: ProgramState, the program state of one instance in one place.
//
// Index of this file
//   [SECTION] ProgramState
//
// What it holds, and who takes it by reference:
//
//   programLock      guards everything below but the request bytes' own atomic accesses
//   editGeneration   64-bit counter of program-state writes, starts at 1 (the editor's frame
//                    compares it to know whether anyone else wrote meanwhile)
//   currentProgram   slot 0..3 of the current program
//   bank             the four programs with the current program's record (ProgramBank, a heap
//                    block of its own); null when memory ran out or after FreeBank
//   requests         the engine's update request bytes and programIndex (update_requests.h)
//   editorRefresh    the seam to the editor window's command ring; null while there is none
//   keepMixOnLoad    the editor setting "keep dry and wet when loading programs" (the mix lock)
//
//   the engine           copies the record of slot programIndex and serves the requests
//   the editor's frame   copies the current record, writes it back, raises the requests
//   the program operations and the host parameters   (Instance, below the host adapters)
//
// Locks. `instanceLock` is not here: it guards the engine and the instance's settings (sample
// rate, tempo) against the host's calls and comes first in the nesting order (instanceLock, then
// programLock); program state is read and written under programLock alone, by threads that hold
// no instanceLock (the editor's frame, the host's parameter calls). It belongs to the instance
// core that owns the engine (instance/instance.h). Every operation here that writes program state
// takes programLock (without bound) and increments editGeneration; the chunk reader inside takes
// conversionLock.
//
// Thread safety: [any-thread] for the operations (each takes programLock as it says);
// GetProgramName takes no lock.

#pragma once

#include <atomic>
#include <cstdint>

#include "base/spin_semaphore.h"
#include "program/program_bank.h"
#include "program/update_requests.h"

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] ProgramState
//-----------------------------------------------------------------------------

class ProgramState {
public:
    // No bank yet: CreateBank or LoadFactoryPrograms makes one. Allocates nothing.
    ProgramState() = default;
    ~ProgramState() { FreeBank(); }
    ProgramState(const ProgramState&) = delete;
    ProgramState& operator=(const ProgramState&) = delete;

    // [main-thread] A bank of blank programs (BlankProgram); false when memory ran out.
    bool CreateBank();
    // [main-thread] A bank with the factory programs of the module's resources in it, slot 0
    // current. Without memory for a bank there are no programs: names are empty, selections and
    // chunks are ignored.
    void LoadFactoryPrograms();
    // [any-thread] Frees the bank under programLock.
    void FreeBank();

    // The program operations (program_bank.h); each does nothing without a bank. `mix` says what
    // a load does with the dry and wet levels; the instance core decides it (Instance::MixFor).
    void SetProgram(std::int32_t slot, MixOnLoad mix = MixOnLoad::kFromProgram);
    void SetProgramName(const char* text);
    // Slot 0..3: the name, at most 24 characters and a NUL (an empty one without a bank); false
    // for another slot. [any-thread], no lock
    bool GetProgramName(char* text, std::int32_t slot) const;
    void LoadChunk(const void* data, std::int32_t size, bool silent, std::int32_t slot,
                   MixOnLoad mix = MixOnLoad::kFromProgram);
    // 0 without a bank.
    std::int32_t GetChunk(void** out, ProgramBank::ChunkScope scope);

    // Members.
    SpinSemaphore programLock;               // the bank, currentProgram, editGeneration, programIndex
    std::uint64_t editGeneration = 1;        // +1 by every writer of the program state (programLock)
    std::int32_t currentProgram = 0;         // slot 0..kProgramSlots-1
    ProgramBank* bank = nullptr;             // owned; written under programLock
    UpdateRequests requests{};               // written by other threads, see update_requests.h
    EditorRefresh* editorRefresh = nullptr;  // a chunk load that is not silent posts a refresh here
    // The mix lock, 1 on: program loads keep the dry and wet levels that play. An editor setting
    // of the settings store ("Editor:KeepMixOnLoad"); it reaches the instance twice: the instance
    // core reads the store at construction (Instance::Instance, so that it holds without an
    // editor), and the editor stores it here when it reads its settings and when the settings
    // page switches it. Read by the load paths (the instance core, the editor's library page),
    // on any thread, lock-free.
    std::atomic<std::uint8_t> keepMixOnLoad{0};
};

}  // namespace nevik
