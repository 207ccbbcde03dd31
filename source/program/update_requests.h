// update_requests.h: the engine's request bytes, written by other threads, served by Process.
//
// Writers (program changes, chunk loads, the editor, the engine's own Resume) set them while
// holding `programLock`; the engine's parameter update copies and clears the first three under the
// same lock, and the reset clears `resetPending` itself. A request set during a process call is
// served by the next one.
//
// Every access to a request byte, by a writer or by the engine, goes through LoadRequest and
// StoreRequest: atomic byte loads (acquire) and stores (release), so the engine may test a byte
// without the lock and a writer's record copy is visible once its request is.
// `programIndex` is read and written only under `programLock`.
//
// Thread safety: [any-thread] through the accessors.

#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace nevik {

//                                       offset
struct UpdateRequests {
    std::uint8_t parametersDirty;        // 0  recompute coefficients from slot programIndex
    std::uint8_t resetPending;           // 1  clear the delay memory and all filter states
    std::uint8_t lengthsDirty;           // 2  recompute line lengths and taps
    std::uint8_t modulationDirty;        // 3  recompute the LFO and envelope setup
    std::uint8_t spare;                  // 4
    std::uint8_t freeze;                 // 5  the editor's "F" toggle
    std::uint8_t bypass;                 // 6  the editor's "B" toggle
    std::int32_t programIndex;           // 8  slot whose record the next update copies (programLock)
};
static_assert(sizeof(UpdateRequests) == 12);
static_assert(offsetof(UpdateRequests, freeze) == 5 && offsetof(UpdateRequests, programIndex) == 8);

// [any-thread] The value of one request byte of an UpdateRequests.
inline std::uint8_t LoadRequest(const std::uint8_t& request) {
    return std::atomic_ref<const std::uint8_t>(request).load(std::memory_order_acquire);
}
// [any-thread] Sets one request byte of an UpdateRequests (1 asks, 0 clears).
inline void StoreRequest(std::uint8_t& request, std::uint8_t value) {
    std::atomic_ref<std::uint8_t>(request).store(value, std::memory_order_release);
}

// Sets the four requests a program change, chunk load, sample-rate or tempo change needs.
inline void RequestFullUpdate(UpdateRequests& requests) {
    StoreRequest(requests.parametersDirty, 1);
    StoreRequest(requests.resetPending, 1);
    StoreRequest(requests.lengthsDirty, 1);
    StoreRequest(requests.modulationDirty, 1);
}

}  // namespace nevik
