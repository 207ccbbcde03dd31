// program_sink.h: ProgramSink, where the library worker hands a loaded program.
//
// The worker's load command (code 2) reads a program file and gives its chunk to a sink, which
// delivers it into a program slot on a thread of its own choosing. The host adapter implements the
// sink (the plug-in instance queues the chunk for its next effEditIdle); the library never sees
// the plug-in, as it never sees the platform's file dialogs (FileDialogHooks).
//
// Thread safety: both operations are [worker-thread] calls into an object that must outlive every
// load command posted with it.

#pragma once

#include <cstdint>

namespace nevik {

// The largest chunk a sink takes: what one load message of the plug-in's queue carries.
constexpr std::uint32_t kMaxSinkChunkBytes = 4080;

class ProgramSink {
public:
    // [worker-thread] Queues `size` bytes of chunk for program `slot`; false when refused (a size
    // above kMaxSinkChunkBytes, or no queue).
    virtual bool PostLoadChunk(const void* data, std::uint32_t size, std::int32_t slot) = 0;
    // [worker-thread] Tells the host that the names of the programs may have changed.
    virtual void UpdateHostDisplay() = 0;

protected:
    ProgramSink() = default;
    ~ProgramSink() = default;  // not deleted through the interface
    ProgramSink(const ProgramSink&) = default;
    ProgramSink& operator=(const ProgramSink&) = default;
};

}  // namespace nevik
