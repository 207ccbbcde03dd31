// clipboard-posix.h: the clipboard text a Linux process holds for ReadClipboardText
// (platform-services-posix.cpp), filled by the window-system layer: the X11 layer with what the
// CLIPBOARD owner sent for a Ctrl+V, the layer without a window system with what was copied.
// Internal to neviklib.
//
// Thread safety: [any-thread]; a lock guards the text and the count of handles.

#pragma once

#include <cstdint>
#include <vector>

namespace nevik {

// The text ReadClipboardText hands out from now on: UTF-16 units without a terminating 0 (one is
// added); `present` false: no text (a read that brought none).
void HoldClipboardText(std::vector<std::uint16_t> units, bool present);

}  // namespace nevik
