// monotonic_clock.h: the high-resolution monotonic clock behind the engine's load measurement.
//
// Windows: QueryPerformanceCounter / QueryPerformanceFrequency. Elsewhere: clock_gettime with
// CLOCK_MONOTONIC in nanoseconds.

#pragma once

#include <cstdint>

namespace nevik {

// [any-thread] Current clock value in ticks.
std::int64_t MonotonicTicks();
// [any-thread] Ticks per second (constant for the life of the process).
std::int64_t MonotonicTicksPerSecond();

}  // namespace nevik
