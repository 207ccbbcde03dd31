// allocation_count.cpp: the replaced allocators of allocation_count.h. Kept in a file of its own so
// that no allocation is inlined into its caller.

#include "support/base/allocation_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(_WIN32)
#include <malloc.h>
#endif

// The replaced operators are backed by malloc and free on purpose; GCC cannot see that the pairing
// is ours and warns where it inlines them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<bool> counting{false};
std::atomic<bool> countingMalloc{false};
std::atomic<bool> countingEveryThread{true};
thread_local bool countingThread = false;  // the thread that started a count of its own only
std::atomic<long> count{0};

void Count() {
    if (counting.load(std::memory_order_relaxed) &&
        (countingThread || countingEveryThread.load(std::memory_order_relaxed)))
        count.fetch_add(1, std::memory_order_relaxed);
}
[[maybe_unused]] void CountMallocCall() {
    if (countingMalloc.load(std::memory_order_relaxed)) count.fetch_add(1, std::memory_order_relaxed);
}

void* Allocate(std::size_t size) {
    Count();
    return std::malloc(size == 0 ? 1 : size);
}

// Over-aligned blocks: the C11 allocator where the C library has it, the CRT's own on Windows
// (whose aligned blocks must go back through _aligned_free).
#if defined(_WIN32)
void* AlignedAllocate(std::size_t size, std::size_t alignment) { return _aligned_malloc(size, alignment); }
void AlignedFree(void* p) { _aligned_free(p); }
#else
void* AlignedAllocate(std::size_t size, std::size_t alignment) {
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}
void AlignedFree(void* p) { std::free(p); }
#endif

}  // namespace

//-----------------------------------------------------------------------------
// Global operator new and delete
//-----------------------------------------------------------------------------

void* operator new(std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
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
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { AlignedFree(p); }
void operator delete[](void* p, std::align_val_t) noexcept { AlignedFree(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { AlignedFree(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { AlignedFree(p); }

//-----------------------------------------------------------------------------
// The C allocator
//-----------------------------------------------------------------------------

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define NEVIK_COUNTS_MALLOC 1
// The sanitizer runtime's allocation hooks (its own interface, declared here).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*));
namespace {
void CountMalloc(const volatile void*, std::size_t) { CountMallocCall(); }
void IgnoreFree(const volatile void*) {}
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(CountMalloc, IgnoreFree);
}  // namespace
#elif defined(__GLIBC__)
#define NEVIK_COUNTS_MALLOC 1
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);

void* malloc(std::size_t size) {
    CountMallocCall();
    return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size) {
    CountMallocCall();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size) {
    CountMallocCall();
    return __libc_realloc(p, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    CountMallocCall();
    return __libc_memalign(alignment, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
    CountMallocCall();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    CountMallocCall();
    *out = __libc_memalign(alignment, size);
    return *out != nullptr ? 0 : 12;  // ENOMEM
}
}
#endif

namespace nevik::test {

void StartCountingAllocations(Counted what) {
    count = 0;
    countingMalloc = what == Counted::kEverything;
    countingEveryThread = what != Counted::kOperatorNewHere;
    countingThread = what == Counted::kOperatorNewHere;
    counting = true;
}

long StopCountingAllocations() {
    counting = false;
    countingMalloc = false;
    countingThread = false;
    countingEveryThread = true;
    return count.load();
}

bool CountsMalloc() {
#if defined(NEVIK_COUNTS_MALLOC)
    return true;
#else
    return false;
#endif
}

}  // namespace nevik::test
