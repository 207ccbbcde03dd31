// worker_thread.h: WorkerThread, one background thread owned by an object.
//
// The base of LibraryWorker. One small interface over the two platforms:
//   Windows  CreateThread with the requested stack size; the identifier is the thread id
//   POSIX    pthread_create with the requested stack size; the identifier is a process-unique
//            number (never 0)
//
//   Start()      creates the thread running Run() when none is held; returns its identifier, or
//                0 when a thread is already held (that is how the editor learns whether it was
//                the first to start the worker) or the thread could not be created
//   Join()       waits for the thread to end, takes its exit code and lets go of the handle
//   IsRunning()  whether a handle is held (a thread was started and not joined yet)
//
// Start, Join and IsRunning take the object's own SpinSemaphore; they are [any-thread] but Join
// must not be called from the worker thread itself.
//
// Destruction while a thread is still held kills that thread (the platform's forced termination)
// and lets go of the handle. Owners stop and join their thread first; killing is the last resort
// of an object that is destroyed without that, because a thread that outlives its object would
// run on freed memory.

#pragma once

#include <cstdint>

#include "base/spin_semaphore.h"

namespace nevik {

constexpr std::uint32_t kWorkerStackSize = 65536;

class WorkerThread {
public:
    WorkerThread() = default;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Virtual operations.
    virtual ~WorkerThread();                                    // kills a still-held thread
    virtual std::uint32_t StackSize() { return kWorkerStackSize; }
    virtual std::uint32_t Run() { return 0; }                   // [worker-thread] the thread's body

    std::uint32_t Start();
    std::uint32_t Join();  // the exit code of Run, or 0 when no thread was held
    bool IsRunning() {
        SpinGuard guard(lock, kUnboundedAttempts);
        return handle != nullptr;
    }

private:
    static std::uint32_t Trampoline(WorkerThread* self) { return self->Run(); }
    friend struct WorkerThreadPlatform;

    void* handle = nullptr;  // platform thread handle, null when none is held
    SpinSemaphore lock;
};

}  // namespace nevik
