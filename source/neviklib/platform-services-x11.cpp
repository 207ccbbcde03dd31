// platform-services-x11.cpp: the clipboard of platform-services.h in Linux programs with the X11
// window system (the plug-in). The clipboard is the X11 CLIPBOARD selection (ICCCM), both ways:
//
//   paste  Ctrl+V makes the editor window ask the selection's owner for UTF8_STRING
//          (editor-window-x11.cpp); ReadClipboardText hands out what that last read brought
//          (platform-services-posix.cpp holds it)
//   copy   WriteClipboardText keeps the text as UTF-8; the editor window whose frame wrote it
//          claims CLIPBOARD at its next idle call (with the time of its last input event, never
//          CurrentTime) and answers the requests of other clients from its idle calls: TARGETS,
//          TIMESTAMP, UTF8_STRING, and STRING (Latin-1; characters beyond it become '?'); any other
//          target is refused. No INCR: the editor's texts are short.
//
// The screen's resolution comes from a display connection of its own, opened once and closed.
//
// Questions, file dialogs and the file browser are the same with or without a window system
// (platform-services-posix.cpp).

#include "neviklib/platform-services.h"

#include "base/spin_semaphore.h"
#include "neviklib/clipboard-posix.h"
#include "neviklib/x11-window.h"

#include <X11/Xatom.h>
#include <X11/Xresource.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] Screen
//-----------------------------------------------------------------------------

namespace {

// Xft.dpi of the resources the desktop loaded into the server (xrdb), 0 when it has none.
float ResourceDotsPerInch(Display* display) {
    const char* resources = XResourceManagerString(display);
    if (resources == nullptr) return 0.0f;
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (database == nullptr) return 0.0f;
    float dotsPerInch = 0.0f;
    char* type = nullptr;
    XrmValue value{};
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr)
        dotsPerInch = std::strtof(value.addr, nullptr);
    XrmDestroyDatabase(database);
    return dotsPerInch > 0.0f ? dotsPerInch : 0.0f;
}

}  // namespace

float ScreenDotsPerInch() {
    static const float dotsPerInch = [] {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) return 0.0f;
        float dots = ResourceDotsPerInch(display);
        const int screen = DefaultScreen(display);
        if (dots <= 0.0f && DisplayWidthMM(display, screen) > 0)
            dots = static_cast<float>(DisplayWidth(display, screen)) * 25.4f / static_cast<float>(DisplayWidthMM(display, screen));
        XCloseDisplay(display);
        return dots;
    }();
    return dotsPerInch;
}

//-----------------------------------------------------------------------------
// [SECTION] Clipboard
//-----------------------------------------------------------------------------

namespace {

SpinSemaphore clipboardLock;          // around the two below
std::string copied;                   // UTF-8: the text last written, offered while we own CLIPBOARD
bool claimWanted = false;             // written since an editor window last claimed CLIPBOARD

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
    bool present = false;
    if (event != nullptr && event->property != None) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const Atom utf8 = XInternAtom(window.display, "UTF8_STRING", False);
        // Up to 1 MB in one piece; an owner that sends larger text incrementally (INCR) gives none.
        if (XGetWindowProperty(window.display, window.window, event->property, 0, 1 << 18, True, AnyPropertyType,
                               &type, &format, &items, &after, &data) == Success &&
            data != nullptr && format == 8 && (type == utf8 || type == XA_STRING)) {
            text = Utf16Of(data, items, type == XA_STRING);
            present = true;
        }
        if (data) XFree(data);
    }
    HoldClipboardText(std::move(text), present);
}

bool WriteClipboardText(const std::uint16_t* units, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; units != nullptr && i < count; ++i) {
        std::uint32_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00u);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;  // a lone surrogate
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            text += static_cast<char>(0xE0 | (c >> 12));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | (c >> 18));
            text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    SpinGuard guard(clipboardLock, kUnboundedAttempts);
    copied = std::move(text);
    claimWanted = true;
    return true;
}

void ClaimClipboardIfWritten(X11Window& window, Time time) {
    {
        SpinGuard guard(clipboardLock, kUnboundedAttempts);
        if (!claimWanted) return;
        claimWanted = false;
    }
    XSetSelectionOwner(window.display, XInternAtom(window.display, "CLIPBOARD", False), window.window, time);
    window.clipboardSince = time;
    XFlush(window.display);
}

void AnswerClipboardRequest(X11Window& window, const XSelectionRequestEvent& request) {
    Display* display = window.display;
    const Atom targets = XInternAtom(display, "TARGETS", False);
    const Atom timestamp = XInternAtom(display, "TIMESTAMP", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    // An obsolete client names no property: the target's name is used (ICCCM 2.2).
    reply.property = request.property != None ? request.property : request.target;
    std::string text;
    {
        SpinGuard guard(clipboardLock, kUnboundedAttempts);
        text = copied;
    }
    if (request.selection != XInternAtom(display, "CLIPBOARD", False) || request.owner != window.window) {
        reply.property = None;
    } else if (request.target == targets) {
        const Atom offered[] = {targets, timestamp, utf8, XA_STRING};
        XChangeProperty(display, request.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), 4);
    } else if (request.target == timestamp) {
        const long since = static_cast<long>(window.clipboardSince);  // format 32 is a long in Xlib
        XChangeProperty(display, request.requestor, reply.property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&since), 1);
    } else if (request.target == utf8 || request.target == XA_STRING) {
        if (request.target == XA_STRING) {
            const std::vector<std::uint16_t> units = Utf16Of(reinterpret_cast<const unsigned char*>(text.data()),
                                                             text.size(), false);
            std::string latin1;
            for (std::size_t i = 0; i < units.size(); ++i) latin1 += units[i] <= 0xFF ? static_cast<char>(units[i]) : '?';
            text = std::move(latin1);
        }
        XChangeProperty(display, request.requestor, reply.property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    } else {
        reply.property = None;
    }
    XEvent event{};
    event.xselection = reply;
    XSendEvent(display, request.requestor, False, NoEventMask, &event);
    XFlush(display);
}

}  // namespace nevik
