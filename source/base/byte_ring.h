// byte_ring.h: ByteRing, a bounded byte queue with a reader lock and a writer lock.
//
// Carries the instance's EditorMessages (delivered on effEditIdle) and the library worker's
// commands. Transfers never time out: a writer waits for room, a reader for the bytes it asked for.
//
//   Write(source, n), with writeLock held without bound for the whole call:
//     1. piece = min(n, max(1, capacity / 2))
//     2. while free < piece: 16384 processor pauses, a 1 ms sleep, look again; if still short,
//        halve piece (when it is 2 or more) and look again, or (piece already 1) go back to the
//        full piece size and wait again
//     3. copy piece bytes at writePos, wrapping at the end; free -= piece; advance writePos
//     4. repeat from 1 while bytes are left
//   Read(destination, n): the same with the roles exchanged (waits for Queued() >= piece).
//
// Invariant: (readPos + Queued()) mod capacity == writePos. `free` is the only field both sides
// change, by one atomic addition or subtraction after the bytes concerned have been copied.
//
// Thread safety: Write and Read are [any-thread] (several writers and readers are serialised by
// their locks). Init, Resize and Release are [owner-only]: nobody may be reading or writing.

#pragma once

#include "base/spin_semaphore.h"

#include <atomic>
#include <cstdint>

namespace nevik {

constexpr std::uint32_t kByteRingMaxCapacity = 0x3FFFF;  // 262143; larger requests leave the ring unusable

class ByteRing {
public:
    ByteRing() = default;
    ~ByteRing() { Release(); }
    ByteRing(const ByteRing&) = delete;  // owns its storage
    ByteRing& operator=(const ByteRing&) = delete;

    void Init();                                // all fields zero, both locks free
    bool Resize(std::uint32_t newCapacity);     // 1..262143 allocates; anything else: unusable (false)
    void Release();                             // frees the storage, capacity 0

    std::uint32_t Capacity() const { return capacity; }
    std::uint32_t Queued() const { return capacity - free.load(std::memory_order_acquire); }

    void Write(const void* source, std::uint32_t n);  // blocks until all n bytes are in
    void Read(void* destination, std::uint32_t n);    // blocks until all n bytes are out

private:
    std::uint32_t PieceFor(std::uint32_t n) const;
    void WaitFor(std::uint32_t n, std::uint32_t& piece, bool writer) const;

    std::uint8_t* data = nullptr;           // storage, owned; null while unusable
    std::uint32_t capacity = 0;             // size of data; 0 = unusable
    std::atomic<std::uint32_t> free{0};     // bytes not filled; Queued() = capacity - free
    std::uint32_t readPos = 0;              // next byte to read (reader's side only)
    std::uint32_t writePos = 0;             // next byte to write (writer's side only)
    SpinSemaphore readLock;
    SpinSemaphore writeLock;
};

}  // namespace nevik
