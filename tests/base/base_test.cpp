// base_test.cpp: the primitives every layer shares: the byte ring, the worker thread, the clock.

#include "base/byte_ring.h"
#include "base/monotonic_clock.h"
#include "base/os_services.h"
#include "base/worker_thread.h"
#include "support/base/allocation_count.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

namespace nevik::test {
namespace {

//-----------------------------------------------------------------------------
// Byte ring
//-----------------------------------------------------------------------------

std::vector<std::uint8_t> Pattern(std::size_t n, std::uint8_t seed) {
    // The i >> 8 term shifts each block of 256 bytes. For example, i = 0 and i = 256 give seed and
    // seed + 1, not the same byte, so patterns longer than 256 do not repeat.
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
    return bytes;
}

// Each case sizes the ring to 4096 first. A refused size must then show capacity 0, not the
// earlier 4096.
TEST(ByteRing, ResizeAcceptsOneTo262143Bytes) {
    struct Case {
        std::uint32_t capacity;
        bool usable;
    };
    // 0 and anything from 262144 upward are refused; 1 and 262143 are the bounds that are
    // accepted.
    for (const Case c : {Case{0, false}, Case{1, true}, Case{262143, true}, Case{262144, false}, Case{0xFFFFFFFF, false}}) {
        ByteRing ring;
        ring.Resize(4096);
        EXPECT_EQ(ring.Resize(c.capacity), c.usable) << c.capacity;
        EXPECT_EQ(ring.Capacity(), c.usable ? c.capacity : 0u) << c.capacity;
        EXPECT_EQ(ring.Queued(), 0u);
        const std::uint8_t bytes[4] = {1, 2, 3, 4};
        ring.Write(bytes, 1);  // an unusable ring returns at once
        EXPECT_EQ(ring.Queued(), c.usable ? 1u : 0u) << c.capacity;
    }
}

// With capacity 10: writing 7 and reading 5 leaves bytes 5 and 6 queued. The next 6 fill slots 7
// to 9 and wrap to slots 0 to 2, so 8 are queued.
TEST(ByteRing, WrapsAroundAndKeepsTheOrder) {
    ByteRing ring;
    ASSERT_TRUE(ring.Resize(10));
    const auto data = Pattern(13, 1);
    std::vector<std::uint8_t> out(13);
    ring.Write(data.data(), 7);
    ring.Read(out.data(), 5);
    ring.Write(data.data() + 7, 6);  // crosses the end of the storage
    EXPECT_EQ(ring.Queued(), 8u);
    ring.Read(out.data() + 5, 8);
    EXPECT_EQ(out, data);
    EXPECT_EQ(ring.Queued(), 0u);
}

// The writer's Write blocks once the ring is full. The main thread's single Read then drains the
// ring while the writer adds the last 904 bytes.
TEST(ByteRing, WriteLargerThanTheRingCompletesThroughAConcurrentReader) {
    ByteRing ring;
    ASSERT_TRUE(ring.Resize(4096));
    const auto data = Pattern(5000, 3);
    std::atomic<bool> written{false};
    std::thread writer([&] {
        ring.Write(data.data(), 5000);
        written = true;
    });
    // Two pieces of 2048 fill the ring; the rest waits for the reader.
    while (ring.Queued() < 4096) std::this_thread::yield();
    // The pause gives a writer that wrongly returned early time to set `written`.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(written);
    EXPECT_EQ(ring.Queued(), 4096u);

    std::vector<std::uint8_t> out(5000);
    // This Read returns only after all 5000 bytes, 904 of them written after it started.
    ring.Read(out.data(), 5000);
    writer.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(out, data);
    EXPECT_EQ(ring.Queued(), 0u);
}

//-----------------------------------------------------------------------------
// Worker thread
//-----------------------------------------------------------------------------

class CountingThread final : public WorkerThread {
public:
    // Join returns this value, so the first run gives 41 and the second gives 42.
    std::uint32_t Run() override {
        ++runs;
        return 40 + runs.load();
    }
    std::atomic<int> runs{0};
};

TEST(WorkerThread, StartReportsOnlyTheFirstStartUntilJoined) {
    CountingThread thread;
    EXPECT_FALSE(thread.IsRunning());
    // Join with no thread started returns 0.
    EXPECT_EQ(thread.Join(), 0u) << "nothing to join";
    const std::uint32_t first = thread.Start();
    EXPECT_NE(first, 0u);
    EXPECT_TRUE(thread.IsRunning()) << "a handle is held until the join, even after Run returned";
    // A second Start while a handle is held returns 0 and starts nothing.
    EXPECT_EQ(thread.Start(), 0u);
    EXPECT_EQ(thread.Join(), 41u);
    EXPECT_FALSE(thread.IsRunning());
    // After the join a new Start is accepted again.
    EXPECT_NE(thread.Start(), 0u);
    EXPECT_EQ(thread.Join(), 42u);
    EXPECT_EQ(thread.runs, 2);
}

//-----------------------------------------------------------------------------
// Allocation counting (the tool of the real-time tests)
//-----------------------------------------------------------------------------

TEST(AllocationCount, SeesOperatorNewAndTheCAllocatorWhereCounted) {
    // Only allocations between Start and Stop are counted; Stop returns the count.
    StartCountingAllocations();
    void* p = ::operator new(32);
    const long afterNew = StopCountingAllocations();
    ::operator delete(p);
    EXPECT_GE(afterNew, 1);  // operator new, and the malloc behind it where counted
    if (CountsMalloc()) {
        // Calling malloc through a volatile pointer keeps the allocation from being removed, so it
        // is really counted.
        void* (*volatile allocate)(std::size_t) = std::malloc;
        StartCountingAllocations();
        void* q = allocate(32);
        const long afterMalloc = StopCountingAllocations();
        std::free(q);
        EXPECT_EQ(afterMalloc, 1);
    }
    StartCountingAllocations();
    // An empty window counts 0, showing that each Start begins from zero.
    EXPECT_EQ(StopCountingAllocations(), 0);
}

//-----------------------------------------------------------------------------
// Clock
//-----------------------------------------------------------------------------

TEST(MonotonicClock, TicksAdvanceAtTheirFrequency) {
    ASSERT_GT(MonotonicTicksPerSecond(), 0);
    const std::int64_t before = MonotonicTicks();
    SleepMilliseconds(20);
    // The tick difference divided by ticks per second gives seconds. For example, 200000 ticks at
    // 10^7 per second is 0.02 s.
    const double seconds =
        static_cast<double>(MonotonicTicks() - before) / static_cast<double>(MonotonicTicksPerSecond());
    EXPECT_GE(seconds, 0.015);  // a lower bound only: a loaded machine may sleep longer
}

}  // namespace
}  // namespace nevik::test
