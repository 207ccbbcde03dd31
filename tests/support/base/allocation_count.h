// allocation_count.h: counts the allocations a test program makes between Start and Stop, for the
// tests that show a real-time path allocates nothing (the engine's Process, processReplacing, a
// steady UI frame).
//
// allocation_count.cpp replaces the global operator new and delete (every form) and, where it can,
// counts the C allocator too:
//   glibc without a sanitizer   malloc, calloc, realloc and the aligned forms replaced outright
//   AddressSanitizer, TSan      through the sanitizer runtime's allocation hooks (it owns malloc)
//   elsewhere (Windows)         operator new only
// Linking the file is enough: the replaced operators come with the object that defines Start.
// Allocations on every thread count while counting is on, unless the count is of this thread only.

#pragma once

namespace nevik::test {

// What a count includes. kOperatorNew leaves out the C allocator, for paths that run code which is
// not ours and allocates with malloc (the OpenGL driver behind a UI frame). kOperatorNewHere counts
// operator new on the thread that started counting only: an editor frame runs on one thread while
// threads of the process that are not the frame's (the library worker scanning) allocate as they
// must.
enum class Counted { kEverything, kOperatorNew, kOperatorNewHere };

void StartCountingAllocations(Counted what = Counted::kEverything);
long StopCountingAllocations();  // the allocations since Start

// Whether the C allocator (malloc and its family) is counted in this build.
bool CountsMalloc();

}  // namespace nevik::test
