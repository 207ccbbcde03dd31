// worker_thread_posix.cpp: WorkerThread over pthreads.

#include "base/worker_thread.h"

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <new>

namespace nevik {

// One heap record per started thread; the owner's handle points to it, and the thread writes
// exitCode into it.
struct WorkerThreadPlatform {
    pthread_t thread;
    std::uint32_t exitCode = 0;
    WorkerThread* owner = nullptr;

    // Stores Run's result for Join, which reads it only after pthread_join, so the write is
    // visible.
    static void* Entry(void* argument) {
        auto* platform = static_cast<WorkerThreadPlatform*>(argument);
        platform->exitCode = WorkerThread::Trampoline(platform->owner);
        return nullptr;
    }
};

namespace {
// Starts at 1 so that the first identifier handed out is never 0.
std::atomic<std::uint32_t> nextThreadId{1};
}

std::uint32_t WorkerThread::Start() {
    SpinGuard guard(lock, kUnboundedAttempts);
    if (handle) return 0;
    // An allocation failure is reported like any other start failure, as 0.
    auto* platform = new (std::nothrow) WorkerThreadPlatform;
    if (!platform) return 0;
    platform->owner = this;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        delete platform;
        return 0;
    }
    // A stack below the system minimum is refused by pthreads; fall back to the default then.
    if (pthread_attr_setstacksize(&attributes, StackSize()) != 0) pthread_attr_setstacksize(&attributes, 0);
    const int created = pthread_create(&platform->thread, &attributes, &WorkerThreadPlatform::Entry, platform);
    pthread_attr_destroy(&attributes);
    if (created != 0) {
        delete platform;
        return 0;
    }
    // The handle is set only after pthread_create succeeded, so IsRunning and Join never see a
    // thread that does not exist.
    handle = platform;
    std::uint32_t id = nextThreadId.fetch_add(1, std::memory_order_relaxed);
    // Skips 0 after the counter wraps, since 0 means no thread was started.
    if (id == 0) id = nextThreadId.fetch_add(1, std::memory_order_relaxed);
    return id;
}

std::uint32_t WorkerThread::Join() {
    SpinGuard guard(lock, kUnboundedAttempts);
    auto* platform = static_cast<WorkerThreadPlatform*>(handle);
    if (!platform) return 0;
    // Waiting for the thread before reading exitCode and freeing the record it writes to.
    pthread_join(platform->thread, nullptr);
    const std::uint32_t code = platform->exitCode;
    delete platform;
    handle = nullptr;
    return code;
}

// Takes no lock, unlike Start and Join.
WorkerThread::~WorkerThread() {
    auto* platform = static_cast<WorkerThreadPlatform*>(handle);
    if (!platform) return;
    pthread_cancel(platform->thread);  // acts at the thread's next sleep
    pthread_join(platform->thread, nullptr);
    delete platform;
    handle = nullptr;
}

}  // namespace nevik
