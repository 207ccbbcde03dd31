// program_state.cpp: ProgramState's bank and its program operations.
//
// [SECTION] The bank
// [SECTION] Program operations

#include "program/program_state.h"

#include "base/text_copy.h"

namespace nevik {
namespace {
// Length limit passed to CopyHostText for the empty name given when there is no bank; the header
// promises at most 24 characters and a NUL.
constexpr int kProgramNameChars = 24;  // what a host is given of a name
}  // namespace

//-------------------------------------------------------------------------------------------------
// [SECTION] The bank
//-------------------------------------------------------------------------------------------------

bool ProgramState::CreateBank() {
    // The bank is allocated before the lock is taken, so the spin lock is held only to publish the
    // pointer. An existing bank is kept: `made` stays null and the next line returns true.
    ProgramBank* made = bank != nullptr ? nullptr : ProgramBank::Create();
    // This covers both cases. With a bank already present the result is true. When
    // ProgramBank::Create returns null and there is no bank, the result is false.
    if (made == nullptr) return bank != nullptr;
    SpinGuard guard(programLock, kUnboundedAttempts);
    bank = made;
    return true;
}

void ProgramState::LoadFactoryPrograms() {
    // The factory programs are loaded only into a bank that exists or could be made; without
    // memory nothing is loaded.
    if (CreateBank()) bank->LoadFactoryPrograms(*this);
}

void ProgramState::FreeBank() {
    // Cleared under programLock so that a reader holding the lock never sees a deleted bank.
    // Deleting null does nothing, so a second FreeBank (for example from the destructor) is
    // harmless.
    SpinGuard guard(programLock, kUnboundedAttempts);
    delete bank;
    bank = nullptr;
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Program operations
//-------------------------------------------------------------------------------------------------

void ProgramState::SetProgram(std::int32_t slot, MixOnLoad mix) {
    if (bank != nullptr) bank->SetProgram(*this, slot, mix);
}

void ProgramState::SetProgramName(const char* text) {
    if (bank != nullptr && text != nullptr) bank->SetProgramName(*this, text);
}

bool ProgramState::GetProgramName(char* text, std::int32_t slot) const {
    // The bank's nonzero result becomes true. Slot checks are left to the bank.
    if (bank != nullptr) return bank->GetProgramName(*this, text, slot) != 0;
    // Without a bank, only slots 0..kProgramSlots-1 and a non-null buffer get a name.
    if (slot < 0 || slot >= kProgramSlots || text == nullptr) return false;
    CopyHostText(text, "", kProgramNameChars);
    return true;
}

void ProgramState::LoadChunk(const void* data, std::int32_t size, bool silent, std::int32_t slot, MixOnLoad mix) {
    // A size of zero or less is rejected here, before the cast to size_t. This stops a negative
    // size from becoming a huge length.
    if (bank == nullptr || data == nullptr || size <= 0) return;
    bank->LoadChunk(*this, static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(size), silent, slot,
                    mix);
}

std::int32_t ProgramState::GetChunk(void** out, ProgramBank::ChunkScope scope) {
    // Without a bank, `out` is left untouched.
    return bank != nullptr ? bank->GetChunk(*this, out, scope) : 0;
}

}  // namespace nevik
