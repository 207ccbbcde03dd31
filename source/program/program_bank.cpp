// program_bank.cpp: the bank of four programs and the program operations.
//
// [SECTION] Construction and factory programs
// [SECTION] Program selection and names
// [SECTION] Chunks
// [SECTION] Program files

#include "program/program_bank.h"

#include <cstring>
#include <new>

#include "base/byte_cursor.h"
#include "program/instance_trailer.h"
#include "program/program_chunk.h"
#include "program/program_ranges.h"
#include "program/program_state.h"
#include "vfs/resource_node.h"

namespace nevik {
namespace {

constexpr const char* kFactoryProgramFile = "Ruzure ru vez Irevorizu.fxp";  // slot 0
constexpr const char* kInitProgramFile = "Init.fxp";                        // slots 1 to 3
constexpr std::size_t kHostNameLength = 24;        // the host is given at most 24 characters
constexpr std::size_t kSmallestChunk = 17;         // LoadChunk ignores 16 bytes or less

bool IsSlot(std::int32_t slot) { return slot >= 0 && slot < kProgramSlots; }

// Length of `text` up to `limit` characters.
std::size_t BoundedLength(const char* text, std::size_t limit) {
    std::size_t length = 0;
    while (length < limit && text[length]) ++length;
    return length;
}

// The current program changed: the engine must start it afresh, and a program without feedback
// cannot be frozen.
void RequestProgramRestart(ProgramState& state, const ProgramRecord& current) {
    if (current.halfLife == 0.0f) StoreRequest(state.requests.freeze, 0);
    RequestFullUpdate(state.requests);
}

}  // namespace

//-------------------------------------------------------------------------------------------------
// [SECTION] Construction and factory programs
//-------------------------------------------------------------------------------------------------

ProgramRecord BlankProgram() {
    ProgramRecord record;
    std::memset(&record, 0, sizeof record);
    record.magic = kProgramMagic;
    record.version = kProgramVersion;
    return record;
}

ProgramBank::ProgramBank() : currentRecord(BlankProgram()) {
    for (ProgramRecord& slot : bank) slot = BlankProgram();
    std::memset(chunkBuffer, 0, sizeof chunkBuffer);
}

ProgramBank* ProgramBank::Create() { return new (std::nothrow) ProgramBank(); }

void ProgramBank::LoadFactoryPrograms(ProgramState& state) {
    state.currentProgram = 0;
    // Each file is opened for its slot and dropped after it (the holder's temporary).
    const Ref<ResourceNode> resources = MakeRef<ResourceNode>();
    if (resources) {
        LoadProgramFile(state, resources->OpenFile(kFactoryProgramFile, kOpenRead).get(), 0);
        for (std::int32_t slot = 1; slot < kProgramSlots; ++slot)
            LoadProgramFile(state, resources->OpenFile(kInitProgramFile, kOpenRead).get(), slot);
    }
    SpinGuard guard(state.programLock, kUnboundedAttempts);
    currentRecord = bank[0];
}

void ProgramBank::LoadFactoryPrograms(ProgramState& state, const std::uint8_t* ruzureFile,
                                      std::size_t ruzureSize, const std::uint8_t* initFile, std::size_t initSize) {
    state.currentProgram = 0;
    LoadProgramFile(state, ruzureFile, ruzureSize, 0);
    for (std::int32_t slot = 1; slot < kProgramSlots; ++slot) LoadProgramFile(state, initFile, initSize, slot);
    SpinGuard guard(state.programLock, kUnboundedAttempts);
    currentRecord = bank[0];
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Program selection and names
//-------------------------------------------------------------------------------------------------

void ProgramBank::SetProgram(ProgramState& state, std::int32_t slot, MixOnLoad mix) {
    if (!IsSlot(slot)) return;
    SpinGuard guard(state.programLock, kUnboundedAttempts);
    ++state.editGeneration;
    if (slot != state.currentProgram) {
        const ProgramMix playing = MixOf(currentRecord);
        if (IsSlot(state.currentProgram)) bank[state.currentProgram] = currentRecord;
        state.currentProgram = slot;
        currentRecord = bank[slot];
        MakeProgramPlayable(currentRecord);
        if (mix == MixOnLoad::kKeepCurrent) SetMix(currentRecord, playing);
    }
    // The engine may still run another slot (after a chunk load into a named slot, say).
    if (slot != state.requests.programIndex) {
        RequestProgramRestart(state, currentRecord);
        state.requests.programIndex = slot;
    }
}

void ProgramBank::SetProgramName(ProgramState& state, const char* text) {
    if (!text) return;
    SpinGuard guard(state.programLock, kUnboundedAttempts);
    ++state.editGeneration;
    // The rest of the field is cleared, so no piece of an older, longer name stays behind the
    // NUL (chunks written later would carry it).
    char name[kProgramNameSize] = {};
    std::memcpy(name, text, BoundedLength(text, kHostNameLength));
    std::memcpy(currentRecord.name, name, sizeof name);
    if (IsSlot(state.currentProgram)) std::memcpy(bank[state.currentProgram].name, name, sizeof name);
}

std::int32_t ProgramBank::GetProgramName(const ProgramState& state, char* text, std::int32_t slot) const {
    if (!IsSlot(slot) || !text) return 0;
    // No lock: callers may hold programLock already. A name read while the editor writes the
    // record back can at worst show a mix of the old and the new name once.
    const ProgramRecord& record = slot == state.currentProgram ? currentRecord : bank[slot];
    const std::size_t length = BoundedLength(record.name, kHostNameLength);
    std::memcpy(text, record.name, length);
    text[length] = '\0';
    return 1;
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Chunks
//-------------------------------------------------------------------------------------------------

void ProgramBank::StoreProgramLocked(ProgramState& state, const std::uint8_t* chunk, std::size_t size,
                                     std::int32_t slot) {
    ++state.editGeneration;
    ReadProgramChunk(bank[slot], chunk, size);
    MakeProgramPlayable(bank[slot]);  // whatever the chunk held, the engine gets a program it can play
    if (slot == state.currentProgram) {
        currentRecord = bank[slot];
        RequestProgramRestart(state, currentRecord);
    }
}

void ProgramBank::StoreProgram(ProgramState& state, const std::uint8_t* chunk, std::size_t size,
                               std::int32_t slot) {
    if (!IsSlot(slot)) return;
    SpinGuard guard(state.programLock, kUnboundedAttempts);
    StoreProgramLocked(state, chunk, size, slot);
}

void ProgramBank::LoadChunk(ProgramState& state, const std::uint8_t* data, std::size_t size, bool silent,
                            std::int32_t slot, MixOnLoad mix) {
    if (!data || size < kSmallestChunk) return;

    std::uint32_t magic = 0;
    ByteReader(data, size).ReadU32LE(magic);
    // A slot other than the current one or 0..3 (from a damaged load message) stores nothing.
    const std::int32_t target = slot == kCurrentSlot ? state.currentProgram : slot;
    if ((magic == kProgramMagic || magic == kProgramMagicAlt) && IsSlot(target)) {
        SpinGuard guard(state.programLock, kUnboundedAttempts);
        const ProgramMix playing = MixOf(currentRecord);
        StoreProgramLocked(state, data, size, target);
        // The loaded program is the one that plays from here on (the current slot, or a named
        // slot the engine is switched to below): kept, it plays at the mix of before.
        if (mix == MixOnLoad::kKeepCurrent) {
            SetMix(bank[target], playing);
            if (target == state.currentProgram) SetMix(currentRecord, playing);
        }
        // The settings of a whole instance, after the program (whose restart asked the engine
        // for a full update, and may have cleared freeze): only a host restores an instance, and
        // only into the program that plays.
        InstanceSettings settings;
        if (!silent && target == state.currentProgram &&
            ReadInstanceTrailer(data, size, settings) == TrailerReadResult::kRead) {
            StoreRequest(state.requests.freeze, settings.freeze && currentRecord.halfLife != 0.0f ? 1 : 0);
            StoreRequest(state.requests.bypass, settings.bypass);
        }
        // A named slot also becomes the one the engine runs. Set in the same hold of the lock as
        // the store, as every writer of the requests does.
        if (slot != kCurrentSlot) {
            RequestFullUpdate(state.requests);
            state.requests.programIndex = slot;
        }
    }
    if (!silent && state.editorRefresh) state.editorRefresh->RequestRefresh();
}

std::int32_t ProgramBank::GetChunk(ProgramState& state, void** out, ChunkScope scope) {
    if (!out) return 0;
    SpinGuard guard(state.programLock, kUnboundedAttempts);
    std::size_t size = WriteProgramChunk(chunkBuffer, sizeof chunkBuffer, currentRecord);
    if (scope == ChunkScope::kInstance && size == kInstanceTrailerOffset) {
        InstanceSettings settings;
        settings.freeze = LoadRequest(state.requests.freeze);
        settings.bypass = LoadRequest(state.requests.bypass);
        size += WriteInstanceTrailer(chunkBuffer + size, sizeof chunkBuffer - size, settings);
    }
    *out = chunkBuffer;
    return std::int32_t(size);
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Program files
//-------------------------------------------------------------------------------------------------

ProgramFileResult ProgramBank::LoadProgramFile(ProgramState& state, VfsFile* file, std::int32_t slot) {
    ProgramFileChunk chunk;  // 4 KiB on the caller's stack
    const ProgramFileResult result = ReadProgramFileChunk(file, chunk);
    if (result == ProgramFileResult::kOk) StoreProgram(state, chunk.bytes, chunk.size, slot);
    return result;
}

ProgramFileResult ProgramBank::LoadProgramFile(ProgramState& state, const std::uint8_t* file,
                                               std::size_t size, std::int32_t slot) {
    ProgramFileChunk chunk;
    const ProgramFileResult result = DecodeProgramFile(file, size, chunk);
    if (result == ProgramFileResult::kOk) StoreProgram(state, chunk.bytes, chunk.size, slot);
    return result;
}

}  // namespace nevik
