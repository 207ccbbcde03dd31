// spin_semaphore.h: SpinSemaphore and its scoped guard, the spin lock of every layer.
//
// A signed 32-bit count: 1 free, 0 held. Acquiring decrements it by compare-and-swap only while
// it is positive; releasing adds back what was taken. Two modes:
//   bounded (attempts > 0):  up to `attempts` failed tries, a zero-length sleep after each;
//                            then the guard gives up with taken() == 0.
//   unbounded (attempts 0):  spins with a processor pause, yields with a zero-length sleep once
//                            every 16384 failed tries (the first after the 16383rd), never gives up.
//
// Thread safety: [any-thread]. A guard belongs to the thread that made it.

#pragma once

#include <atomic>
#include <cstdint>

namespace nevik {

constexpr int kHostCallLockAttempts = 200;  // bound used by every host call
constexpr int kUnboundedAttempts = 0;

void CpuPause();          // one processor pause instruction (or nothing on other processors)
void YieldTimeSlice();    // a zero-length sleep: give the rest of the time slice away

class SpinSemaphore {
public:
    SpinSemaphore() = default;
    SpinSemaphore(const SpinSemaphore&) = delete;
    SpinSemaphore& operator=(const SpinSemaphore&) = delete;

    // One attempt: decrement while positive. True when taken.
    bool TryAcquire() {
        std::int32_t seen = count.load(std::memory_order_relaxed);
        while (seen > 0) {
            if (count.compare_exchange_weak(seen, seen - 1, std::memory_order_acquire, std::memory_order_relaxed))
                return true;
        }
        return false;
    }
    // Tries as described above; returns 1 when taken, 0 when a bounded acquisition gave up.
    std::int32_t Acquire(int attempts) {
        if (attempts > 0) {
            for (int i = 0; i < attempts; ++i) {
                if (TryAcquire()) return 1;
                YieldTimeSlice();
            }
            return 0;
        }
        for (std::uint32_t failures = 1;; ++failures) {
            if (TryAcquire()) return 1;
            CpuPause();
            if ((failures & 16383u) == 16383u) YieldTimeSlice();
        }
    }
    void Release(std::int32_t taken) { count.fetch_add(taken, std::memory_order_release); }

    std::int32_t Value() const { return count.load(std::memory_order_relaxed); }  // 1 free, 0 held

private:
    std::atomic<std::int32_t> count{1};
};
static_assert(sizeof(SpinSemaphore) == 4);

// Scoped guard: tries in its constructor, gives back in its destructor what it took.
class SpinGuard {
public:
    SpinGuard(SpinSemaphore& semaphore, int attempts) : sem(&semaphore), taken(semaphore.Acquire(attempts)) {}
    ~SpinGuard() {
        if (taken) sem->Release(taken);
    }
    SpinGuard(const SpinGuard&) = delete;
    SpinGuard& operator=(const SpinGuard&) = delete;

    bool Held() const { return taken != 0; }

private:
    SpinSemaphore* sem;
    std::int32_t taken;
};

}  // namespace nevik
