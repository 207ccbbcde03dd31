// program_bank.h: the four programs of an instance and the program operations of the plug-in.
//
// One program is current: `currentRecord` is its authoritative copy (the editor works on it, the
// engine applies it); the bank slot `currentProgram` may be stale until another program is
// selected, when it is brought up to date.
//
// The bank knows nothing of the instance: every operation takes the ProgramState that holds it
// (program_state.h), with the lock, the generation, the current slot and the requests it touches.
// The instance core forwards its operations through ProgramState:
//
//   effSetProgram                  SetProgram
//   (editor, host rename)          SetProgramName
//   effGetProgramName(Indexed)     GetProgramName
//   effGetChunk                    GetChunk
//   effSetChunk, load message      LoadChunk
//   construction                   ProgramBank::Create, then LoadFactoryPrograms
//
// Locks: instanceLock is the caller's; operations that write program state take `programLock`
// (without bound) and increment `editGeneration`; the chunk reader inside takes conversionLock.
//
// The bank (with its chunk buffer) lives in a heap block of its own, not inside the instance.

#pragma once

#include <cstddef>
#include <cstdint>

#include "base/spin_semaphore.h"
#include "program/program_file.h"
#include "program/program_record.h"
#include "program/update_requests.h"

namespace nevik {

constexpr std::int32_t kProgramSlots = 4;  // the four programs announced to the host (numPrograms)
constexpr std::int32_t kCurrentSlot = -1;  // LoadChunk: the current program's slot

// What a program load does with the dry and wet levels (the mix) of the program that plays.
enum class MixOnLoad {
    kFromProgram,  // the loaded program brings its own (a session restore, or the mix lock off)
    kKeepCurrent,  // the levels that play stay (the mix lock on, a program load)
};

// A program's mix: its dryLevel and wetLevel, in %.
struct ProgramMix {
    float dryLevel;
    float wetLevel;
};
inline ProgramMix MixOf(const ProgramRecord& record) { return ProgramMix{record.dryLevel, record.wetLevel}; }
inline void SetMix(ProgramRecord& record, ProgramMix mix) {
    record.dryLevel = mix.dryLevel;
    record.wetLevel = mix.wetLevel;
}

// The chunk returned to the host. One per instance, so that two instances answering effGetChunk
// on two threads never share it. 4096 bytes rather than the historical 256 KiB: the writer puts
// 880 bytes in it, and 4096 is the largest chunk any of our paths carries.
constexpr std::size_t kChunkBufferSize = 4096;

// The seam to the editor window's command ring.
class EditorRefresh {
public:
    // [any thread] Posts the refresh command to the editor window; the window drops it when its
    // command ring is full.
    virtual void RequestRefresh() = 0;

protected:
    ~EditorRefresh() = default;
};

class ProgramState;

class ProgramBank {
public:
    // A bank whose four slots hold the blank program (see BlankProgram); null when memory runs
    // out. Free it with `delete`. [main thread]
    static ProgramBank* Create();

    ProgramBank(const ProgramBank&) = delete;
    ProgramBank& operator=(const ProgramBank&) = delete;

    // Construction of the bank: "Ruzure ru vez Irevorizu.fxp" into slot 0 and "Init.fxp" into
    // slots 1 to 3, from the module's resources; then slot 0 becomes current. A slot whose file is
    // missing or refused keeps the blank program. [main thread, no lock held]
    void LoadFactoryPrograms(ProgramState& state);
    // The same from the two files' bytes (tests, tools).
    void LoadFactoryPrograms(ProgramState& state, const std::uint8_t* ruzureFile, std::size_t ruzureSize,
                             const std::uint8_t* initFile, std::size_t initSize);

    // Selects slot 0..3 (anything else is ignored). With kKeepCurrent a newly selected program
    // plays at the mix of the one it replaces (its slot in the bank keeps its own).
    // [dispatcher or idle thread; takes programLock]
    void SetProgram(ProgramState& state, std::int32_t slot, MixOnLoad mix = MixOnLoad::kFromProgram);

    // Renames the current program: at most 24 characters. [dispatcher or editor thread; takes
    // programLock]
    void SetProgramName(ProgramState& state, const char* text);

    // Copies the name of slot 0..3 into `text` (room for 25 bytes): at most 24 characters and a
    // NUL. Returns 1, or 0 for another slot. [dispatcher or editor thread; takes no lock]
    std::int32_t GetProgramName(const ProgramState& state, char* text, std::int32_t slot) const;

    // Reads a chunk into slot 0..3 (anything else is ignored), its values made playable
    // (program_ranges.h); when it is the current slot, also into currentRecord, with the engine
    // asked for a full update. [takes programLock]
    void StoreProgram(ProgramState& state, const std::uint8_t* chunk, std::size_t size, std::int32_t slot);

    // effSetChunk and the editor's load-chunk message: a chunk of ours (by its magic) is stored
    // into `slot`, or the current slot for kCurrentSlot; for a named slot the engine is switched
    // to it. Unless `silent`, the editor is asked to refresh. Chunks of 16 bytes or less are
    // ignored whole. A host's load (not `silent`) into the current program also takes the freeze
    // and bypass requests from the chunk's instance trailer when it has a sound one
    // (instance_trailer.h; freeze stays off for a program without feedback); without one they
    // stay as they are. The editor's loads (program files) never touch them. With kKeepCurrent the
    // loaded program (which is the one that plays afterwards, in either case) keeps the mix of
    // the current program.
    // [dispatcher or idle thread, instanceLock held; takes programLock]
    void LoadChunk(ProgramState& state, const std::uint8_t* data, std::size_t size, bool silent,
                   std::int32_t slot, MixOnLoad mix = MixOnLoad::kFromProgram);

    // What a chunk holds: what effGetChunk hands out, and what a loaded chunk is to the host
    // (the instance core's LoadChunk decides the mix by it).
    enum class ChunkScope {
        kProgram,   // isPreset 1: the current program alone, 880 bytes
        kInstance,  // isPreset 0: the program and the instance trailer behind it, 904 bytes
    };

    // effGetChunk: the current program as a version 0xD000 chunk in this bank's chunk buffer,
    // for kInstance followed by the instance trailer with the freeze and bypass requests; valid
    // until the next GetChunk of this instance. Returns its size (880 or 904), 0 without `out`.
    // [dispatcher thread; takes programLock]
    std::int32_t GetChunk(ProgramState& state, void** out, ChunkScope scope);

    // Reads a program file and stores its chunk into slot 0..3. Nothing happens when the file
    // is absent or its header refused; the result says why. [takes programLock]
    ProgramFileResult LoadProgramFile(ProgramState& state, VfsFile* file, std::int32_t slot);
    ProgramFileResult LoadProgramFile(ProgramState& state, const std::uint8_t* file, std::size_t size,
                                      std::int32_t slot);

    // A slot's record as stored (the current slot may be stale: see above). [programLock]
    const ProgramRecord& Slot(std::int32_t slot) const { return bank[slot]; }
    // The four records, for the engine's update and the editor's undo histories, which read the
    // slot `programIndex` or seed from every slot. [read under programLock]
    const ProgramRecord* Records() const { return bank; }
    // The four slots as one array, for the engine, which copies a slot's record under
    // programLock when it switches to another program.
    ProgramRecord* Records() { return bank; }

    ProgramRecord currentRecord;  // the current program; written under programLock

private:
    ProgramBank();
    void StoreProgramLocked(ProgramState& state, const std::uint8_t* chunk, std::size_t size, std::int32_t slot);

    ProgramRecord bank[kProgramSlots];
    alignas(16) std::uint8_t chunkBuffer[kChunkBufferSize];
};

// What a slot holds when its factory program could not be read: all values zero (silence: dry
// and wet at 0), an empty name and description, our identifier and the current version, so that
// it still makes a valid chunk.
ProgramRecord BlankProgram();

}  // namespace nevik
