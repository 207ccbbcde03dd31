// platform-services-offscreen.cpp: the clipboard and the screen of platform-services.h in Linux
// programs without a window system (the tests and the picture tools). The clipboard is the
// process's own, so that what a text field copies can be pasted back; it starts empty, and a paste
// before any copy brings nothing (platform-services-posix.cpp hands the text out). There is no
// screen, so its resolution is unknown.

#include "neviklib/platform-services.h"

#include "neviklib/clipboard-posix.h"

#include <cstdint>
#include <vector>

namespace nevik {

float ScreenDotsPerInch() { return 0.0f; }

bool WriteClipboardText(const std::uint16_t* units, std::size_t count) {
    HoldClipboardText(std::vector<std::uint16_t>(units, units + (units != nullptr ? count : 0)), true);
    return true;
}

}  // namespace nevik
