// platform-services-x11.cpp: the clipboard of platform-services.h in Linux programs with the X11
// window system (the plug-in). The clipboard is the X11 CLIPBOARD selection, read as UTF-8 by the
// editor window when Ctrl+V is typed (editor-window-x11.cpp); ReadClipboardText hands out what
// that last read brought. Questions, file dialogs and the file browser are the same with or
// without a window system (platform-services-posix.cpp).

#include "neviklib/platform-services.h"

#include "base/spin_semaphore.h"
#include "neviklib/x11-window.h"

#include <X11/Xatom.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] Clipboard
//-----------------------------------------------------------------------------

struct ClipboardText {
    std::vector<std::uint16_t> units;  // UTF-16 with a terminating 0, as Windows' CF_UNICODETEXT
};

namespace {

SpinSemaphore clipboardLock;          // around the two below
std::vector<std::uint16_t> pasted;    // the text of the last Ctrl+V's read, with its 0; empty: none
int clipboardHandles = 0;

constexpr char kPasteProperty[] = "NEVIK_CLIPBOARD";

// UTF-8 (or Latin-1 when `latin1`) bytes as UTF-16 units, ill-formed sequences as U+FFFD.
std::vector<std::uint16_t> Utf16Of(const unsigned char* bytes, std::size_t count, bool latin1) {
    std::vector<std::uint16_t> units;
    for (std::size_t i = 0; i < count;) {
        unsigned value = bytes[i++];
        if (!latin1 && value >= 0x80) {
            const int extra = (value >> 5) == 0x6 ? 1 : (value >> 4) == 0xE ? 2 : (value >> 3) == 0x1E ? 3 : -1;
            if (extra < 0) {
                units.push_back(0xFFFD);
                continue;
            }
            value &= 0x3Fu >> extra;
            int k = 0;
            for (; k < extra && i < count && (bytes[i] & 0xC0) == 0x80; ++k) value = (value << 6) | (bytes[i++] & 0x3Fu);
            if (k < extra) value = 0xFFFD;
        }
        if (value >= 0x10000 && value <= 0x10FFFF) {
            value -= 0x10000;
            units.push_back(static_cast<std::uint16_t>(0xD800 + (value >> 10)));
            units.push_back(static_cast<std::uint16_t>(0xDC00 + (value & 0x3FF)));
        } else {
            units.push_back(static_cast<std::uint16_t>(value <= 0xFFFF ? value : 0xFFFD));
        }
    }
    units.push_back(0);
    return units;
}

}  // namespace

void RequestClipboardText(X11Window& window, Time time) {
    Display* display = window.display;
    XConvertSelection(display, XInternAtom(display, "CLIPBOARD", False), XInternAtom(display, "UTF8_STRING", False),
                      XInternAtom(display, kPasteProperty, False), window.window, time);
    XFlush(display);
}

void ReceiveClipboardText(X11Window& window, const XSelectionEvent* event) {
    std::vector<std::uint16_t> text;
    if (event != nullptr && event->property != None) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const Atom utf8 = XInternAtom(window.display, "UTF8_STRING", False);
        // Up to 1 MB in one piece; an owner that sends larger text incrementally (INCR) gives none.
        if (XGetWindowProperty(window.display, window.window, event->property, 0, 1 << 18, True, AnyPropertyType,
                               &type, &format, &items, &after, &data) == Success &&
            data != nullptr && format == 8 && (type == utf8 || type == XA_STRING))
            text = Utf16Of(data, items, type == XA_STRING);
        if (data) XFree(data);
    }
    SpinGuard guard(clipboardLock, kUnboundedAttempts);
    pasted = std::move(text);
}

ClipboardText* ReadClipboardText(bool unicode) {
    SpinGuard guard(clipboardLock, kUnboundedAttempts);
    if (!unicode || pasted.empty()) return nullptr;
    auto* handle = new (std::nothrow) ClipboardText;
    if (handle == nullptr) return nullptr;
    handle->units = pasted;
    ++clipboardHandles;
    return handle;
}

const void* ClipboardData(const ClipboardText* handle) { return handle ? handle->units.data() : nullptr; }
std::size_t ClipboardSize(const ClipboardText* handle) {
    return handle ? handle->units.size() * sizeof(std::uint16_t) : 0;
}

void ReleaseClipboardText(ClipboardText* handle) {
    if (handle == nullptr) return;
    SpinGuard guard(clipboardLock, kUnboundedAttempts);
    delete handle;
    --clipboardHandles;
}

int OpenClipboardHandles() {
    SpinGuard guard(clipboardLock, kUnboundedAttempts);
    return clipboardHandles;
}

}  // namespace nevik
