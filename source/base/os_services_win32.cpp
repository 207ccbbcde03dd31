// os_services_win32.cpp: the OS services of os_services.h on Windows.

#include "base/os_services.h"
#include "base/spin_semaphore.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace nevik {

// YieldProcessor emits the processor's spin-wait hint.
void CpuPause() { YieldProcessor(); }

// Sleep(0) gives the rest of the time slice to other ready threads.
void YieldTimeSlice() { Sleep(0); }

void* AllocateInstanceBlock() {
    return VirtualAlloc(nullptr, kInstanceBlockSize, MEM_COMMIT, PAGE_READWRITE);
}

void FreeInstanceBlock(void* block) {
    // MEM_RELEASE needs size 0 and frees the whole region of the block.
    if (block) VirtualFree(block, 0, MEM_RELEASE);
}

void SleepMilliseconds(unsigned milliseconds) { Sleep(milliseconds); }

void ShowNotice(const char* text) { MessageBoxA(nullptr, text, "", MB_OK); }

}  // namespace nevik
