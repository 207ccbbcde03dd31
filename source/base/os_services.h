// os_services.h: the few operating-system services every layer shares, one file per platform.
//
//   os_services_win32.cpp  Windows (VirtualAlloc, Sleep, MessageBoxA)
//   os_services_posix.cpp  Linux and other POSIX systems (mmap, sched_yield, nanosleep)
//
// `CpuPause` and `YieldTimeSlice` (declared in spin_semaphore.h) are defined in the same files,
// so that every library using SpinSemaphore links against the target `nevik_base` only.
//
// Thread safety: every function is [any-thread] and takes no lock.

#pragma once

#include <cstddef>

namespace nevik {

constexpr std::size_t kInstanceBlockSize = 65536;  // one plug-in instance lives in one such block

// Reserves and commits kInstanceBlockSize bytes of zero-filled read/write memory; null on failure.
void* AllocateInstanceBlock();
// Returns a block obtained from AllocateInstanceBlock. Null is ignored.
void FreeInstanceBlock(void* block);

// Sleeps for about `milliseconds` (used by ByteRing's waiting writer and reader).
void SleepMilliseconds(unsigned milliseconds);

// Tells the user `text`. Windows: a message box with no owner, an empty caption and an OK button.
// Elsewhere nothing is shown (a plug-in host has no console to speak to).
void ShowNotice(const char* text);

}  // namespace nevik
