// worker_thread_win32.cpp: WorkerThread over CreateThread.

#include "base/worker_thread.h"

#include <windows.h>

namespace nevik {

struct WorkerThreadPlatform {
    static DWORD WINAPI Entry(LPVOID argument) {
        // Entry adapts the Win32 thread signature: the argument is the `this` that Start passes,
        // and Trampoline's result becomes the exit code Join reads back.
        return static_cast<DWORD>(WorkerThread::Trampoline(static_cast<WorkerThread*>(argument)));
    }
};

std::uint32_t WorkerThread::Start() {
    SpinGuard guard(lock, kUnboundedAttempts);
    // A second Start while a handle is held starts nothing and returns 0, the same value as a
    // failed CreateThread.
    if (handle) return 0;
    DWORD id = 0;
    // STACK_SIZE_PARAM_IS_A_RESERVATION: the 64 KiB are the reserved stack, not just the commit.
    HANDLE thread = CreateThread(nullptr, StackSize(), &WorkerThreadPlatform::Entry, this,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, &id);
    if (!thread) return 0;
    handle = thread;
    return id;
}

std::uint32_t WorkerThread::Join() {
    SpinGuard guard(lock, kUnboundedAttempts);
    if (!handle) return 0;
    WaitForSingleObject(static_cast<HANDLE>(handle), INFINITE);
    DWORD code = 0;
    GetExitCodeThread(static_cast<HANDLE>(handle), &code);
    CloseHandle(static_cast<HANDLE>(handle));
    // Clearing the handle lets Start run again and makes a repeated Join return 0.
    handle = nullptr;
    return code;
}

WorkerThread::~WorkerThread() {
    if (!handle) return;
    // A thread that was never joined is ended here with exit code 0.
    TerminateThread(static_cast<HANDLE>(handle), 0);
    CloseHandle(static_cast<HANDLE>(handle));
    handle = nullptr;
}

}  // namespace nevik
