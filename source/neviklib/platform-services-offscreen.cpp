// platform-services-offscreen.cpp: the clipboard of platform-services.h in Linux programs without a
// window system (the tests and the picture tools): there is none, so a paste brings no text.

#include "neviklib/platform-services.h"

namespace nevik {

struct ClipboardText {};

ClipboardText* ReadClipboardText(bool) { return nullptr; }
const void* ClipboardData(const ClipboardText*) { return nullptr; }
std::size_t ClipboardSize(const ClipboardText*) { return 0; }
void ReleaseClipboardText(ClipboardText*) {}
int OpenClipboardHandles() { return 0; }

}  // namespace nevik
