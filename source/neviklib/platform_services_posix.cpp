// platform_services_posix.cpp: platform_services.h on Linux.
//
// The editor has no window system layer on Linux yet, so nothing can be shown or asked: Confirm
// answers false (nothing is confirmed, nothing gets overwritten), ChooseFile reports that no file
// was chosen, and the clipboard has no text. Threads, the clock, pages and file queries work.

#include "neviklib/platform_services.h"

#include "engine/monotonic_clock.h"
#include "plugin/os_services.h"

#ifndef _GNU_SOURCE
#define _GNU_SOURCE 1  // dladdr
#endif
#include <dlfcn.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <new>

namespace nevik {

bool Confirm(const char*, const char*, ...) { return false; }

bool ChooseFile(FileDialogRequest& request) {
    request.resultPath[0] = '\0';
    request.dialogWindow.store(nullptr);
    request.finished.store(true);
    return false;
}

void CloseFileDialog(FileDialogRequest&) {}

namespace {

struct ThreadStart {
    ThreadFunction function;
    void* argument;
    std::uint32_t result;
};

void* ThreadMain(void* record) {
    auto* start = static_cast<ThreadStart*>(record);
    start->result = start->function(start->argument);
    return start;  // JoinThread reads the result and frees the record
}

struct PosixThread {
    pthread_t thread;
    ThreadStart* start;
};

}  // namespace

ThreadHandle StartThread(std::size_t stackSize, ThreadFunction function, void* argument, std::uint32_t* threadId) {
    if (function == nullptr) return nullptr;
    auto* start = new (std::nothrow) ThreadStart{function, argument, 0};
    auto* handle = new (std::nothrow) PosixThread{};
    if (start == nullptr || handle == nullptr) {
        delete start;
        delete handle;
        return nullptr;
    }
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (stackSize) {
        const auto minimum = static_cast<std::size_t>(PTHREAD_STACK_MIN);
        pthread_attr_setstacksize(&attributes, stackSize < minimum ? minimum : stackSize);
    }
    handle->start = start;
    const int failed = pthread_create(&handle->thread, &attributes, ThreadMain, start);
    pthread_attr_destroy(&attributes);
    if (failed) {
        delete start;
        delete handle;
        return nullptr;
    }
    static std::atomic<std::uint32_t> nextId{1};
    if (threadId) *threadId = nextId.fetch_add(1);
    return handle;
}

std::uint32_t JoinThread(ThreadHandle thread) {
    auto* handle = static_cast<PosixThread*>(thread);
    if (handle == nullptr) return 0;
    pthread_join(handle->thread, nullptr);
    const std::uint32_t result = handle->start->result;
    delete handle->start;
    delete handle;
    return result;
}

void KillThread(ThreadHandle thread) {
    auto* handle = static_cast<PosixThread*>(thread);
    if (handle == nullptr) return;
    pthread_cancel(handle->thread);
    pthread_join(handle->thread, nullptr);
    delete handle->start;
    delete handle;
}

void SleepFor(std::uint32_t milliseconds) { SleepMilliseconds(milliseconds); }

// The engine's load measurement already has the monotonic clock.
std::int64_t Ticks() { return MonotonicTicks(); }
std::int64_t TickFrequency() { return MonotonicTicksPerSecond(); }

struct ClipboardText {};

ClipboardText* ReadClipboardText(bool) { return nullptr; }
const void* ClipboardData(const ClipboardText*) { return nullptr; }
std::size_t ClipboardSize(const ClipboardText*) { return 0; }
void ReleaseClipboardText(ClipboardText*) {}
int OpenClipboardHandles() { return 0; }

void FreePages(void* address, std::size_t size) {
    if (address) munmap(address, size);
}

bool CanOpenFile(const char* path, FileAccess wanted) {
    if (path == nullptr) return false;
    int mode = F_OK;
    if (wanted == FileAccess::Write) mode = W_OK;
    if (wanted == FileAccess::ReadWrite) mode = R_OK | W_OK;
    return access(path, mode) == 0;
}

std::string ModulePath(const void* address) {
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
    return info.dli_fname;
}

}  // namespace nevik
