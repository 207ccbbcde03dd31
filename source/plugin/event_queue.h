// event_queue.h: EventQueue, the instance's queue of 32-byte host events.
//
// A double-ended queue stored in nodes of 16 events (512 bytes) reached through a map of node
// pointers. A new queue has a map of 8 slots and one node; nodes are added at the back as events
// arrive and freed at the front as they are consumed (the last node is kept); the map is recentred
// when nodes run into its end and doubled only when it is more than half full. Events are stored
// by value; pointers inside an event (a SysEx dump) are copied as they are.
//
// Thread safety: [owner-only]. The instance touches it only while holding `instanceLock`
// (effProcessEvents appends, processReplacing sorts and consumes).

#pragma once

#include "plugin/vst_abi.h"

#include <cstdint>

namespace nevik {

constexpr std::uint32_t kEventsPerNode = 16;
constexpr std::uint32_t kInitialMapSlots = 8;

class EventQueue {
public:
    EventQueue();
    ~EventQueue();
    EventQueue(const EventQueue&) = delete;  // owns its nodes
    EventQueue& operator=(const EventQueue&) = delete;

    bool Usable() const { return map != nullptr; }  // false when the first node could not be allocated
    std::uint32_t Size() const { return count; }
    std::uint32_t MapSlots() const { return mapSlots; }
    std::uint32_t NodeCount() const { return usedNodes; }

    VstEvent& At(std::uint32_t i);  // i < Size(), 0 = front
    const VstEvent& At(std::uint32_t i) const;

    bool PushBack(const VstEvent& event);  // false (event dropped) when memory ran out
    void PopFront(std::uint32_t n);        // removes the first min(n, Size()) events

    // Stable sort by deltaFrames ascending (signed), with a buffer supplied by the caller (any
    // size, may be null): a merge whose left run fits the buffer goes through it, a longer one
    // is done in place. Allocates nothing, so it may run on the audio thread.
    void SortByTime(VstEvent* buffer, std::uint32_t bufferCount);

private:
    bool AddBackNode();

    VstEvent** map = nullptr;       // node pointers; slots [firstNode, firstNode + usedNodes) are in use
    std::uint32_t mapSlots = 0;
    std::uint32_t firstNode = 0;
    std::uint32_t usedNodes = 0;
    std::uint32_t head = 0;         // index of the front event within the first node
    std::uint32_t count = 0;
};

}  // namespace nevik
