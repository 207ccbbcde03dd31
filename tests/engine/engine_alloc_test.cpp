// Process allocates no memory. This test binary counts every global operator new and, where the
// C library allows replacing it (glibc without AddressSanitizer, which owns malloc itself),
// every malloc family call, while `counting` is set.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "network_harness.h"

// The replaced operators below are backed by malloc and free on purpose; GCC cannot see that
// the pairing is ours and warns where it inlines them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void Count() {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

// ---- global operator new / delete -------------------------------------------------------------

void* operator new(std::size_t size) {
    Count();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    Count();
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
// Over-aligned blocks: the C11 allocator where the C library has it, the CRT's own on Windows
// (whose aligned blocks must go back through _aligned_free).
#if defined(_WIN32)
#include <malloc.h>
static void* AlignedAllocate(std::size_t size, std::size_t alignment) { return _aligned_malloc(size, alignment); }
static void AlignedFree(void* p) { _aligned_free(p); }
#else
static void* AlignedAllocate(std::size_t size, std::size_t alignment) {
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}
static void AlignedFree(void* p) { std::free(p); }
#endif

void* operator new(std::size_t size, std::align_val_t alignment) {
    Count();
    if (void* p = AlignedAllocate(size == 0 ? 1 : size, static_cast<std::size_t>(alignment))) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) { return ::operator new(size, alignment); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { AlignedFree(p); }
void operator delete[](void* p, std::align_val_t) noexcept { AlignedFree(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { AlignedFree(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { AlignedFree(p); }

// ---- the C allocator ----------------------------------------------------------------------------

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#define NEVIK_COUNTS_MALLOC 1
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);

void* malloc(std::size_t size) {
    Count();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    Count();
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
    Count();
    return __libc_realloc(p, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    Count();
    return __libc_memalign(alignment, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
    Count();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    Count();
    *out = __libc_memalign(alignment, size);
    return *out != nullptr ? 0 : 12;  // ENOMEM
}
}
#endif

namespace nevik::networktest {
namespace {

ProgramRecord BusyProgram() {
    ProgramRecord record = TestProgram();
    record.flags = kFlagMultitap | kFlagInnerFeedback | kFlagCrossMixing | kFlagTapOutputs | 0x200;
    record.halfLife = 8.0f;
    record.alpha = 30.0f;
    record.lowcut = 40.0f;
    record.highcut = 5000.0f;
    record.inverterFreq = 700.0f;
    record.drive = 3.0f;
    record.midStretch = 3.0f;
    record.lfo[0].period = 0.2f;
    record.lfo[0].delayDepth = 2.0f;
    record.lfo[0].shape = kShapeSampleHold;
    record.lfo[1].period = 0.5f;
    record.lfo[1].outputDepth = 40.0f;
    record.lfo[1].shape = kShapeNoise;
    record.decayRatio = 3.0f;
    record.outputRatio = 0.5f;
    return record;
}

TEST(Allocation, TheCountingHookSeesAllocations) {
    counting = true;
    void* p = ::operator new(32);
    counting = false;
    ::operator delete(p);
    EXPECT_GE(allocations.exchange(0), 1);  // operator new, and the malloc behind it where counted
#if NEVIK_COUNTS_MALLOC
    void* (*volatile allocate)(std::size_t) = std::malloc;
    counting = true;
    void* q = allocate(32);
    counting = false;
    std::free(q);
    EXPECT_EQ(allocations.exchange(0), 1);
#endif
}

TEST(Allocation, ProcessAllocatesNothing) {
    NetworkHarness harness(BusyProgram(), SampleLoopForm::kSse2, 44100.0f);
    const Stereo in = Noise(8192, 0.7f);
    Stereo out(in.size());
    const float* inputs[2] = {in.left.data(), in.right.data()};
    float* outputs[2] = {out.left.data(), out.right.data()};

    allocations = 0;
    counting = true;
    for (int call = 0; call < 64; ++call) {
        if (call % 16 == 5) RequestFullUpdate(harness.engine->requests);  // update, layout, reset
        if (call % 16 == 9) StoreRequest(harness.engine->requests.parametersDirty, 1);
        if (call == 40) harness.engine->Resume(true);
        harness.engine->Process(inputs, outputs, 128 + static_cast<std::uint32_t>(call) * 7);
    }
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
}

}  // namespace
}  // namespace nevik::networktest
