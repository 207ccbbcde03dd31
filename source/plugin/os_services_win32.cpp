// os_services_win32.cpp: the OS services of os_services.h on Windows.

#include "plugin/os_services.h"
#include "plugin/spin_semaphore.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace nevik {

// Only a spin-wait hint to the processor; unlike YieldTimeSlice, the thread keeps its time slice.
void CpuPause() { YieldProcessor(); }

void YieldTimeSlice() { Sleep(0); }

void* AllocateInstanceBlock() {
    return VirtualAlloc(nullptr, kInstanceBlockSize, MEM_COMMIT, PAGE_READWRITE);
}

void FreeInstanceBlock(void* block) {
    // MEM_RELEASE needs size 0 and the base address VirtualAlloc returned; a null block is
    // skipped.
    if (block) VirtualFree(block, 0, MEM_RELEASE);
}

void SleepMilliseconds(unsigned milliseconds) { Sleep(milliseconds); }

void ShowProcessorRefusal() { MessageBoxA(nullptr, kProcessorRefusalText, "", MB_OK); }

}  // namespace nevik
