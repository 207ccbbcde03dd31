// event_queue.cpp: EventQueue storage and its stable merge sort.
//
// Index of this file
//   [SECTION] Storage
//   [SECTION] Stable merge sort

#include "plugin/event_queue.h"

#include <cstring>
#include <new>
#include <utility>

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] Storage
//-----------------------------------------------------------------------------

EventQueue::EventQueue() {
    map = new (std::nothrow) VstEvent*[kInitialMapSlots]();
    if (!map) return;
    mapSlots = kInitialMapSlots;
    map[0] = new (std::nothrow) VstEvent[kEventsPerNode];
    if (!map[0]) {
        delete[] map;
        map = nullptr;
        mapSlots = 0;
        return;
    }
    usedNodes = 1;
}

EventQueue::~EventQueue() {
    for (std::uint32_t i = 0; i < usedNodes; ++i) delete[] map[firstNode + i];
    delete[] map;
}

VstEvent& EventQueue::At(std::uint32_t i) {
    const std::uint32_t position = head + i;
    return map[firstNode + position / kEventsPerNode][position % kEventsPerNode];
}

const VstEvent& EventQueue::At(std::uint32_t i) const {
    const std::uint32_t position = head + i;
    return map[firstNode + position / kEventsPerNode][position % kEventsPerNode];
}

bool EventQueue::AddBackNode() {
    if (firstNode + usedNodes == mapSlots) {
        if (usedNodes * 2 <= mapSlots) {
            // Nodes freed at the front left room: move the used slots back to the start.
            std::memmove(map, map + firstNode, usedNodes * sizeof(VstEvent*));
            firstNode = 0;
        } else {
            const std::uint32_t grown = mapSlots * 2;
            VstEvent** bigger = new (std::nothrow) VstEvent*[grown]();
            if (!bigger) return false;
            std::memcpy(bigger, map + firstNode, usedNodes * sizeof(VstEvent*));
            delete[] map;
            map = bigger;
            mapSlots = grown;
            firstNode = 0;
        }
    }
    VstEvent* node = new (std::nothrow) VstEvent[kEventsPerNode];
    if (!node) return false;
    map[firstNode + usedNodes] = node;
    ++usedNodes;
    return true;
}

bool EventQueue::PushBack(const VstEvent& event) {
    if (!map) return false;
    if (head + count == usedNodes * kEventsPerNode && !AddBackNode()) return false;
    At(count) = event;
    ++count;
    return true;
}

void EventQueue::PopFront(std::uint32_t n) {
    if (n > count) n = count;
    count -= n;
    head += n;
    // Free the nodes the front has left, always keeping the last one.
    while (head >= kEventsPerNode && usedNodes > 1) {
        delete[] map[firstNode];
        map[firstNode] = nullptr;
        ++firstNode;
        --usedNodes;
        head -= kEventsPerNode;
    }
    if (count == 0) head = 0;
}

//-----------------------------------------------------------------------------
// [SECTION] Stable merge sort
//-----------------------------------------------------------------------------
// Top-down merge sort over queue positions. Each merge goes through the buffer when the left run
// fits in it; otherwise it splits the runs around a binary-searched cut, rotates the middle into
// place and recurses (no extra memory). Equal times never swap, so host order is kept.

namespace {

struct SortContext {
    EventQueue& queue;
    VstEvent* buffer;
    std::uint32_t bufferCount;

    std::int32_t Time(std::uint32_t i) const { return queue.At(i).deltaFrames; }

    void Reverse(std::uint32_t first, std::uint32_t last) {
        while (first + 1 < last) {
            std::swap(queue.At(first), queue.At(last - 1));
            ++first;
            --last;
        }
    }
    // Rotates [first, last) so that `middle` comes first; returns the new position of `first`'s element.
    std::uint32_t Rotate(std::uint32_t first, std::uint32_t middle, std::uint32_t last) {
        Reverse(first, middle);
        Reverse(middle, last);
        Reverse(first, last);
        return first + (last - middle);
    }
    // First position in [first, last) whose time is not less than `time`.
    std::uint32_t LowerBound(std::uint32_t first, std::uint32_t last, std::int32_t time) const {
        while (first < last) {
            const std::uint32_t mid = first + (last - first) / 2;
            if (Time(mid) < time) first = mid + 1; else last = mid;
        }
        return first;
    }
    // First position in [first, last) whose time is greater than `time`.
    std::uint32_t UpperBound(std::uint32_t first, std::uint32_t last, std::int32_t time) const {
        while (first < last) {
            const std::uint32_t mid = first + (last - first) / 2;
            if (time < Time(mid)) last = mid; else first = mid + 1;
        }
        return first;
    }

    void MergeWithBuffer(std::uint32_t first, std::uint32_t middle, std::uint32_t last) {
        const std::uint32_t leftCount = middle - first;
        for (std::uint32_t i = 0; i < leftCount; ++i) buffer[i] = queue.At(first + i);
        std::uint32_t left = 0, right = middle, out = first;
        while (left < leftCount && right < last) {
            if (Time(right) < buffer[left].deltaFrames) queue.At(out++) = queue.At(right++);
            else queue.At(out++) = buffer[left++];
        }
        while (left < leftCount) queue.At(out++) = buffer[left++];
    }

    void Merge(std::uint32_t first, std::uint32_t middle, std::uint32_t last) {
        const std::uint32_t leftCount = middle - first, rightCount = last - middle;
        if (leftCount == 0 || rightCount == 0) return;
        if (Time(middle - 1) <= Time(middle)) return;  // already in order
        if (leftCount <= bufferCount) {
            MergeWithBuffer(first, middle, last);
            return;
        }
        if (leftCount + rightCount == 2) {
            std::swap(queue.At(first), queue.At(middle));
            return;
        }
        std::uint32_t leftCut, rightCut;
        if (leftCount > rightCount) {
            leftCut = first + leftCount / 2;
            rightCut = LowerBound(middle, last, Time(leftCut));
        } else {
            rightCut = middle + rightCount / 2;
            leftCut = UpperBound(first, middle, Time(rightCut));
        }
        const std::uint32_t newMiddle = Rotate(leftCut, middle, rightCut);
        Merge(first, leftCut, newMiddle);
        Merge(newMiddle, rightCut, last);
    }

    void Sort(std::uint32_t first, std::uint32_t last) {
        if (last - first < 2) return;
        const std::uint32_t middle = first + (last - first) / 2;
        Sort(first, middle);
        Sort(middle, last);
        Merge(first, middle, last);
    }
};

}  // namespace

void EventQueue::SortByTime(VstEvent* buffer, std::uint32_t bufferCount) {
    SortContext context{*this, buffer, buffer ? bufferCount : 0};
    context.Sort(0, count);
}

}  // namespace nevik
