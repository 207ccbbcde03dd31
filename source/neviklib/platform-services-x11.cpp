// platform-services-x11.cpp: platform-services.h in Linux programs with the X11 window system.
//
// Index of this file
//   [SECTION] Desktop dialog program
//   [SECTION] Message box
//   [SECTION] File dialog
//   [SECTION] Clipboard
//
// Questions and file choices go to the desktop's dialog program, zenity or else kdialog, started
// without a shell (the texts are arguments, never parsed). Without either nothing is confirmed
// and no file is chosen: the answer is never a silent yes. The clipboard is the X11 CLIPBOARD
// selection, read as UTF-8 by the editor window when Ctrl+V is typed (editor-window-x11.cpp);
// ReadClipboardText hands out what that last read brought.

#include "neviklib/platform-services.h"

#include "base/spin_semaphore.h"
#include "neviklib/x11-window.h"

#include <X11/Xatom.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

extern char** environ;

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] Desktop dialog program
//-----------------------------------------------------------------------------

namespace {

// Runs `argv` (argv[0] looked up on PATH) and waits for it; its standard output goes to `output`
// when given. The exit status, or -1 when it could not be started or did not exit normally.
// `started` receives the process id while it runs.
int RunProgram(const std::vector<const char*>& argv, std::string* output, std::atomic<void*>* started) {
    int pipeEnds[2] = {-1, -1};
    if (output != nullptr && pipe(pipeEnds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output != nullptr) {
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    }
    std::vector<char*> arguments;
    for (const char* a : argv) arguments.push_back(const_cast<char*>(a));
    arguments.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output != nullptr) close(pipeEnds[1]);
    if (spawned != 0) {
        if (output != nullptr) close(pipeEnds[0]);
        return -1;
    }
    if (started) started->store(reinterpret_cast<void*>(static_cast<std::intptr_t>(child)));
    if (output != nullptr) {
        char buffer[512];
        for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            output->append(buffer, static_cast<std::size_t>(n));
        }
        close(pipeEnds[0]);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (started) started->store(nullptr);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// zenity's and kdialog's exit status for "could not be run here" (no display, bad arguments).
bool Refused(int status) { return status < 0 || status == 255 || status == 127; }

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Message box
//-----------------------------------------------------------------------------

bool Confirm(const char* caption, const char* format, ...) {
    static char text[kConfirmTextSize];  // window thread only; too large for a host's stack
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format ? format : "", arguments);
    va_end(arguments);
    const char* title = caption ? caption : "";
    const int zenity = RunProgram({"zenity", "--question", "--no-markup", "--icon-name=dialog-warning",
                                   "--ok-label=OK", "--cancel-label=Cancel", "--title", title, "--text", text},
                                  nullptr, nullptr);
    if (!Refused(zenity)) return zenity == 0;
    return RunProgram({"kdialog", "--title", title, "--warningcontinuecancel", text}, nullptr, nullptr) == 0;
}

//-----------------------------------------------------------------------------
// [SECTION] File dialog
//-----------------------------------------------------------------------------
// `dialogWindow` holds the dialog program's process id while it runs; CloseFileDialog ends it.

bool ChooseFile(FileDialogRequest& request) {
    std::string start = request.initialFolder;
    if (!start.empty() && start.back() != '/') start += '/';
    start += request.fileName;
    std::string chosen;
    std::vector<const char*> zenity = {"zenity", "--file-selection", "--title", request.title, "--filename",
                                       start.c_str()};
    if (request.save) {
        zenity.push_back("--save");
        zenity.push_back("--confirm-overwrite");
    }
    int status = RunProgram(zenity, &chosen, &request.dialogWindow);
    if (Refused(status)) {
        chosen.clear();
        status = RunProgram({"kdialog", "--title", request.title, request.save ? "--getsavefilename" : "--getopenfilename",
                             start.c_str()},
                            &chosen, &request.dialogWindow);
    }
    while (!chosen.empty() && (chosen.back() == '\n' || chosen.back() == '\r')) chosen.pop_back();
    const bool ok = status == 0 && !chosen.empty() && chosen.size() < sizeof request.resultPath;
    std::snprintf(request.resultPath, sizeof request.resultPath, "%s", ok ? chosen.c_str() : "");
    request.dialogWindow.store(nullptr);
    request.finished.store(true);
    return ok;
}

void CloseFileDialog(FileDialogRequest& request) {
    if (void* running = request.dialogWindow.load())
        kill(static_cast<pid_t>(reinterpret_cast<std::intptr_t>(running)), SIGTERM);
}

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
