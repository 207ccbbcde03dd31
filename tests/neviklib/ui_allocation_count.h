// ui_allocation_count.h: counts the calls of operator new in this test program between Start and
// Stop (ui_allocation_count.cpp replaces the global operator new and delete).

#pragma once

namespace nevik::test {

void StartCountingAllocations();
long StopCountingAllocations();  // the allocations since Start

}  // namespace nevik::test
