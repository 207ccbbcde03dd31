// byte_ring.cpp: ByteRing.

#include "base/byte_ring.h"

#include "base/os_services.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace nevik {

namespace {
// Each wait round spins this many processor pauses before sleeping, which keeps short waits off
// the scheduler.
constexpr int kPausesPerWait = 16384;
constexpr unsigned kWaitSleepMs = 1;
}  // namespace

void ByteRing::Init() {
    data = nullptr;
    capacity = 0;
    free.store(0, std::memory_order_relaxed);
    readPos = 0;
    writePos = 0;
    // A fresh SpinSemaphore is free; Init is only called on a ring nobody uses.
}

// Any previous storage and queued bytes are dropped first, so a refused size or a failed
// allocation leaves the ring unusable with capacity 0.
bool ByteRing::Resize(std::uint32_t newCapacity) {
    Release();
    if (newCapacity < 1 || newCapacity > kByteRingMaxCapacity) return false;
    data = new (std::nothrow) std::uint8_t[newCapacity];
    if (!data) return false;
    capacity = newCapacity;
    // `free` is published last, after data and capacity are set, so the full capacity counts as
    // room.
    free.store(newCapacity, std::memory_order_release);
    return true;
}

void ByteRing::Release() {
    delete[] data;
    // Init after delete[] nulls data, so a later Release or the destructor deletes only null.
    Init();
}

// A piece is at most half the ring (at least 1 for capacity 1); for example, capacity 1000 and n
// 700 give a piece of 500.
std::uint32_t ByteRing::PieceFor(std::uint32_t n) const { return std::min(n, std::max(1u, capacity / 2)); }

// Waits until `piece` bytes can move (room for a writer, queued bytes for a reader); may shrink
// `piece` on the way, as the header describes.
void ByteRing::WaitFor(std::uint32_t n, std::uint32_t& piece, bool writer) const {
    auto available = [&] { return writer ? free.load(std::memory_order_acquire) : Queued(); };
    while (available() < piece) {
        for (int i = 0; i < kPausesPerWait; ++i) CpuPause();
        SleepMilliseconds(kWaitSleepMs);
        if (available() >= piece) break;
        // For example, a writer wanting 500 with 300 free halves to 250 and then passes the loop
        // test.
        piece = piece >= 2 ? piece / 2 : PieceFor(n);
    }
}

void ByteRing::Write(const void* source, std::uint32_t n) {
    if (capacity == 0 || n == 0 || !source) return;
    SpinGuard guard(writeLock, kUnboundedAttempts);
    const auto* from = static_cast<const std::uint8_t*>(source);
    while (n > 0) {
        std::uint32_t piece = PieceFor(n);
        WaitFor(n, piece, true);
        // Splits a piece at the end of storage; for example, capacity 8, writePos 6 and piece 4
        // copy 2 bytes at the end and 2 at the start, and writePos becomes 2.
        const std::uint32_t first = std::min(piece, capacity - writePos);
        std::memcpy(data + writePos, from, first);
        std::memcpy(data, from + first, piece - first);
        // Subtracting only after both copies keeps the reader from seeing bytes not yet written.
        free.fetch_sub(piece, std::memory_order_acq_rel);
        writePos = (writePos + piece) % capacity;
        from += piece;
        n -= piece;
    }
}

void ByteRing::Read(void* destination, std::uint32_t n) {
    if (capacity == 0 || n == 0 || !destination) return;
    SpinGuard guard(readLock, kUnboundedAttempts);
    auto* to = static_cast<std::uint8_t*>(destination);
    while (n > 0) {
        std::uint32_t piece = PieceFor(n);
        WaitFor(n, piece, false);
        const std::uint32_t first = std::min(piece, capacity - readPos);
        std::memcpy(to, data + readPos, first);
        std::memcpy(to + first, data, piece - first);
        // Adding only after both copies keeps the writer from overwriting bytes not yet copied
        // out.
        free.fetch_add(piece, std::memory_order_acq_rel);
        readPos = (readPos + piece) % capacity;
        to += piece;
        n -= piece;
    }
}

}  // namespace nevik
