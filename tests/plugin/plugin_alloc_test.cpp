// plugin_alloc_test.cpp: processReplacing allocates nothing: not with host events queued (their
// sort and delivery), not while applying requests kept from a busy lock. This test program counts
// every global operator new and, where it can, every malloc family call while `counting` is set:
// replaced outright with glibc, through the sanitizer's allocation hooks in sanitizer builds
// (which own malloc). Elsewhere (Windows) only operator new is counted.

#include "plugin/effect_plugin.h"
#include "plugin/entry.h"
#include "plugin/plugin_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

// The replaced operators are backed by malloc and free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
void Count() {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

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
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define NEVIK_COUNTS_MALLOC 1
// The sanitizer runtime's allocation hooks (its own interface, declared here).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*));
namespace {
void CountMalloc(const volatile void*, std::size_t) { Count(); }
void IgnoreFree(const volatile void*) {}
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(CountMalloc, IgnoreFree);
}  // namespace
#elif defined(__GLIBC__)
#define NEVIK_COUNTS_MALLOC 1
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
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
}
#endif

namespace nevik::test {
namespace {

// A host that answers without allocating (FakeHost logs every call into a vector).
VstTimeInfo timeInfo{};
VstIntPtr VST_CALL QuietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    switch (opcode) {
    case audioMasterVersion: return 2400;
    case audioMasterGetSampleRate: return 48000;
    case audioMasterGetBlockSize: return 512;
    case audioMasterGetTime: return reinterpret_cast<VstIntPtr>(&timeInfo);
    default: return 0;
    }
}

TEST(PluginAllocation, TheCountingSeesAllocations) {
    counting = true;
    void* p = ::operator new(32);
    counting = false;
    ::operator delete(p);
    EXPECT_GE(allocations.exchange(0), 1);
#if NEVIK_COUNTS_MALLOC
    void* (*volatile allocate)(std::size_t) = std::malloc;
    counting = true;
    void* q = allocate(32);
    counting = false;
    std::free(q);
    EXPECT_EQ(allocations.exchange(0), 1);
#endif
}

// Blocks with a few events, with more than the sort buffer holds, and with requests kept while
// the lock was busy; the events are queued on the host's thread (which may allocate nodes).
TEST(PluginAllocation, ProcessReplacingWithEventsAndKeptRequestsAllocatesNothing) {
    timeInfo.tempo = 120.0;
    timeInfo.flags = kVstTempoValid;
    AEffect* effect = VSTPluginMain(QuietHost);
    ASSERT_NE(effect, nullptr);
    Dispatch(effect, effOpen);
    Dispatch(effect, effMainsChanged, 0, 1);
    EffectPlugin& plugin = *EffectPlugin::FromEffect(effect);
    void* data = nullptr;
    const VstIntPtr chunkSize = Dispatch(effect, effGetChunk, 0, 0, &data);
    ASSERT_GT(chunkSize, 0);
    const std::vector<std::uint8_t> chunk(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + chunkSize);

    struct Case {
        const char* name;
        int events;      // queued before the block, at times spread over it
        bool keptRequests;
    };
    const Case cases[] = {
        {"two events", 2, false},
        {"a hundred events", 100, false},
        {"more events than the sort buffer holds twice", 3 * static_cast<int>(kSortBufferEvents), false},
        {"kept program change, chunk and rate", 5, true},
    };
    StereoBuffers buffers(512, 0.25f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int sent = 0; sent < c.events;) {
            std::vector<TimedTag> batch;
            for (; sent < c.events && batch.size() < 60; ++sent)
                batch.push_back({(sent * 7919) % 512, static_cast<std::int8_t>(sent)});
            ASSERT_EQ(SendEvents(effect, batch), 1);
        }
        if (c.keptRequests) {
            SpinGuard busy(plugin.instanceLock, kUnboundedAttempts);
            Dispatch(effect, effSetProgram, 0, 2);
            Dispatch(effect, effSetChunk, 0, chunkSize, const_cast<std::uint8_t*>(chunk.data()));
            Dispatch(effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
            ASSERT_EQ(plugin.lockFailed, 1);
        }
        allocations = 0;
        counting = true;
        for (int block = 0; block < 3; ++block) effect->processReplacing(effect, buffers.inputs, buffers.outputs, 512);
        counting = false;
        EXPECT_EQ(allocations.load(), 0);
        EXPECT_EQ(plugin.eventQueue.Size(), 0u);
        EXPECT_EQ(plugin.lockFailed, 0);
    }
    Dispatch(effect, effClose);
}

}  // namespace
}  // namespace nevik::test
