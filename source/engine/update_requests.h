// update_requests.h: the engine's request bytes, written by other threads, served by Process.
//
// Writers (program changes, chunk loads, the editor) set them while holding `programLock`;
// the engine's parameter update copies and clears the first three under the same lock, and the
// reset clears `resetPending` itself. Plain bytes: a request set during a process call is served
// by the next one.

#pragma once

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
    std::int32_t programIndex;           // 8  slot whose record the next update copies
};
static_assert(sizeof(UpdateRequests) == 12);

// Sets the four requests a program change, chunk load, sample-rate or tempo change needs.
inline void RequestFullUpdate(UpdateRequests& requests) {
    requests.parametersDirty = 1;
    requests.resetPending = 1;
    requests.lengthsDirty = 1;
    requests.modulationDirty = 1;
}

}  // namespace nevik
