// engine_test_support.cpp: what the engine tests need from the plug-in core library.
//
// spin_semaphore.h declares CpuPause and YieldTimeSlice; the plug-in core defines them in
// nevik_plugin. The engine tests do not link that library, so they get these definitions.

#include <thread>

#include "plugin/spin_semaphore.h"

namespace nevik {

void CpuPause() {
#if defined(__i386__) || defined(__x86_64__)
    __builtin_ia32_pause();
#endif
}

void YieldTimeSlice() { std::this_thread::yield(); }

}  // namespace nevik
