// monotonic_clock.cpp: the platform clock of the load measurement.

#include "base/monotonic_clock.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <time.h>
#endif

namespace nevik {

#if defined(_WIN32)

std::int64_t MonotonicTicks() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // Counter units, not time; divide differences by MonotonicTicksPerSecond.
    return now.QuadPart;
}

std::int64_t MonotonicTicksPerSecond() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

#else

// Also serves as the tick rate below, since ticks are nanoseconds here.
constexpr std::int64_t kNanosecondsPerSecond = 1000000000;

std::int64_t MonotonicTicks() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds and nanoseconds are combined into one nanosecond count; the 64-bit product does not
    // overflow for realistic uptimes.
    return static_cast<std::int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

std::int64_t MonotonicTicksPerSecond() { return kNanosecondsPerSecond; }

#endif

}  // namespace nevik
