// os_services_posix.cpp: the OS services of os_services.h on Linux and other POSIX systems.

#include "base/os_services.h"
#include "base/spin_semaphore.h"

#include <sched.h>
#include <sys/mman.h>

#include <ctime>

namespace nevik {

void CpuPause() {
#if defined(__i386__) || defined(__x86_64__)
    __builtin_ia32_pause();
#endif
}

// sched_yield is the POSIX form of a zero-length sleep: the rest of the slice goes to others.
void YieldTimeSlice() { sched_yield(); }

void* AllocateInstanceBlock() {
    void* block = mmap(nullptr, kInstanceBlockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

void FreeInstanceBlock(void* block) {
    if (block) munmap(block, kInstanceBlockSize);
}

void SleepMilliseconds(unsigned milliseconds) {
    timespec duration{};
    duration.tv_sec = static_cast<time_t>(milliseconds / 1000u);
    duration.tv_nsec = static_cast<long>(milliseconds % 1000u) * 1000000L;
    nanosleep(&duration, nullptr);
}

// Nothing is shown outside Windows.
void ShowNotice(const char*) {}

}  // namespace nevik
