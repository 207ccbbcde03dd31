// fdn_plugin_programs.cpp: CONNECTION POINT for the program bank and the chunk reader and writer
// (source/program).
//
// Until the bank is connected there are no programs to select, name or store: SetProgram only
// records the slot, names are empty, chunks are neither read nor written.

#include "plugin/fdn_plugin.h"

namespace nevik {

// instanceLock held. Bank: select a program. For now: only the slot is recorded.
void FdnPlugin::SetProgram(std::int32_t slot) {
    if (static_cast<std::uint32_t>(slot) >= static_cast<std::uint32_t>(kNumPrograms)) return;
    SpinGuard guard(programLock, kUnboundedAttempts);
    ++editGeneration;
    currentProgram = slot;
}

// Bank: rename the current program. Not routed by the dispatcher.
void FdnPlugin::SetProgramName(const char*) {}

// [any-thread], no lock. Bank: the program's name, 24 characters and a NUL. For now: "".
bool FdnPlugin::GetProgramName(char* text, std::int32_t slot) {
    if (static_cast<std::uint32_t>(slot) >= static_cast<std::uint32_t>(kNumPrograms)) return false;
    text[0] = 0;
    return true;
}

// instanceLock held. Chunk reader: store the chunk into a slot. For now: nothing is loaded.
void FdnPlugin::LoadChunk(const void*, std::int32_t, bool, std::int32_t) {}

// instanceLock held. Chunk writer: the current program as a chunk. For now: no chunk (0 bytes).
std::int32_t FdnPlugin::GetChunk(void**, bool) { return 0; }

}  // namespace nevik
