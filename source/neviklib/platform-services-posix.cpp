// platform-services-posix.cpp: platform-services.h on Linux.
//
// Index of this file
//   [SECTION] Dialog program
//   [SECTION] Message box
//   [SECTION] File dialog
//   [SECTION] File browser
//   [SECTION] Clipboard text held
//
// A plug-in on Linux has no toolkit of its own to ask with, so questions and file dialogs go to
// the desktop's dialog program: zenity (GNOME and most others) or kdialog (KDE), whichever is
// installed, kdialog first inside a KDE session. The program is started with posix_spawnp and an
// argument vector (never through a shell, so names and paths are passed as they are), its answer
// read from its standard output and its exit status. Without a dialog program nothing can be
// asked: Confirm answers false (nothing is confirmed, nothing gets overwritten) and ChooseFile
// reports that no file was chosen. The clipboard is the window system's
// (platform-services-x11.cpp; the process's own in programs without one,
// platform-services-offscreen.cpp); both hand out the text they hold through the handles here.

#include "neviklib/platform-services.h"

#include "base/spin_semaphore.h"
#include "neviklib/clipboard-posix.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] Dialog program
//-----------------------------------------------------------------------------

namespace {

enum class DialogProgram { kNone, kZenity, kKdialog };

// True when `name` is an executable file in a folder of PATH.
bool OnPath(const char* name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr || *path == '\0') return false;
    const std::string folders = path;
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = end > start ? folders.substr(start, end - start) : std::string(".");
        const std::string candidate = folder + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

bool HasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// Looked up at every call: PATH and the session can change while the host runs, and a look-up
// costs a few access() calls next to a dialog a person answers.
DialogProgram FindDialogProgram() {
    const bool zenity = OnPath("zenity");
    const bool kdialog = OnPath("kdialog");
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    const bool kde = desktop && std::strstr(desktop, "KDE") != nullptr;
    if (kdialog && (kde || !zenity)) return DialogProgram::kKdialog;
    return zenity ? DialogProgram::kZenity : DialogProgram::kNone;
}

// Starts `argv` (argv[0] found on PATH) with standard input from /dev/null, standard error
// dropped and standard output read into `output` (NUL-terminated, cut to outputSize - 1 bytes).
// While it runs its process id is in `process` (when given) so that another thread can end it.
// Returns its exit status, or -1 when it could not be started or ended by a signal.
int RunDialogProgram(const std::vector<std::string>& arguments, char* output, std::size_t outputSize,
                     std::atomic<int>* process) {
    if (outputSize > 0) output[0] = '\0';
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int started = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (started != 0) {
        ::close(pipeEnds[0]);
        return -1;
    }
    if (process) process->store(child);

    std::size_t length = 0;
    char discard[256];
    for (;;) {
        const bool room = length + 1 < outputSize;
        const ssize_t got = room ? ::read(pipeEnds[0], output + length, outputSize - 1 - length)
                                 : ::read(pipeEnds[0], discard, sizeof discard);
        if (got > 0) {
            if (room) length += static_cast<std::size_t>(got);
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        break;  // end of output (the program ended or closed it) or an error
    }
    if (outputSize > 0) output[length] = '\0';
    ::close(pipeEnds[0]);
    // The child is not reaped yet, so its id cannot have been reused by the time another thread
    // reads it here and signals it.
    if (process) process->store(0);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Message box
//-----------------------------------------------------------------------------

bool ConfirmAvailable() { return HasDisplay() && FindDialogProgram() != DialogProgram::kNone; }

bool Confirm(const char* caption, const char* format, ...) {
    static char text[kConfirmTextSize];  // window thread only; too large for a host's stack
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format ? format : "", arguments);
    va_end(arguments);
    if (!HasDisplay()) return false;
    const std::string title = caption ? caption : "";
    std::vector<std::string> argv;
    switch (FindDialogProgram()) {
        case DialogProgram::kZenity:
            // Without markup, so that "&#58;" in a file name is shown as it is.
            argv = {"zenity", "--question", "--no-markup", "--title=" + title, std::string("--text=") + text,
                    "--ok-label=OK", "--cancel-label=Cancel"};
            break;
        case DialogProgram::kKdialog:
            argv = {"kdialog", "--title", title, "--warningcontinuecancel", text};
            break;
        case DialogProgram::kNone: return false;
    }
    char answer[16];
    return RunDialogProgram(argv, answer, sizeof answer, nullptr) == 0;
}

//-----------------------------------------------------------------------------
// [SECTION] File dialog
//-----------------------------------------------------------------------------

namespace {

// The filter pairs of the common dialogs ("Name\0*.a;*.b\0...\0\0").
struct FilterPair {
    std::string name, patterns;  // patterns separated by ';'
};
std::vector<FilterPair> FilterPairs(const char* filter) {
    std::vector<FilterPair> pairs;
    for (const char* p = filter; p && *p;) {
        FilterPair pair;
        pair.name = p;
        p += pair.name.size() + 1;
        if (*p == '\0') break;
        pair.patterns = p;
        p += pair.patterns.size() + 1;
        pairs.push_back(pair);
    }
    return pairs;
}

std::string Replaced(std::string text, char from, char to) {
    for (char& c : text)
        if (c == from) c = to;
    return text;
}

// The name of the last component of `path` has no '.'.
bool LacksExtension(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return std::strchr(slash ? slash + 1 : path, '.') == nullptr;
}

}  // namespace

const char* FileDialogUnavailableReason() {
    if (FindDialogProgram() == DialogProgram::kNone) return "IMPORT and EXPORT need zenity or kdialog installed";
    if (!HasDisplay()) return "IMPORT and EXPORT need a desktop display";
    return nullptr;
}

bool ChooseFile(FileDialogRequest& request) {
    request.resultPath[0] = '\0';
    request.dialogWindow.store(nullptr);
    request.fileName[kDialogPathSize - 1] = '\0';
    request.initialFolder[kDialogPathSize - 1] = '\0';
    request.title[kDialogTitleSize - 1] = '\0';

    // Where the dialog starts: the initial folder, and in it the initial file name.
    std::string start = request.initialFolder;
    if (!start.empty() && start.back() != '/') start += '/';
    if (request.fileName[0] == '/') start = request.fileName;
    else start += request.fileName;

    std::vector<std::string> argv;
    const std::vector<FilterPair> filters = FilterPairs(request.filter);
    switch (HasDisplay() ? FindDialogProgram() : DialogProgram::kNone) {
        case DialogProgram::kZenity:
            argv = {"zenity", "--file-selection", std::string("--title=") + request.title, "--filename=" + start};
            if (request.save) {
                argv.emplace_back("--save");
                argv.emplace_back("--confirm-overwrite");
            }
            for (const FilterPair& pair : filters)
                argv.push_back("--file-filter=" + pair.name + " | " + Replaced(pair.patterns, ';', ' '));
            break;
        case DialogProgram::kKdialog: {
            std::string lines;
            for (const FilterPair& pair : filters) {
                if (!lines.empty()) lines += '\n';
                lines += Replaced(pair.patterns, ';', ' ') + "|" + pair.name;
            }
            argv = {"kdialog", "--title", request.title, request.save ? "--getsavefilename" : "--getopenfilename",
                    start.empty() ? std::string(".") : start};
            if (!lines.empty()) argv.push_back(lines);
            break;
        }
        case DialogProgram::kNone: break;
    }

    bool chosen = false;
    if (!argv.empty()) {
        char answer[kDialogPathSize + 2];
        const int status = RunDialogProgram(argv, answer, sizeof answer, &request.dialogProcess);
        std::size_t length = std::strlen(answer);
        while (length > 0 && (answer[length - 1] == '\n' || answer[length - 1] == '\r')) answer[--length] = '\0';
        std::string path = answer;
        if (request.save && !path.empty() && request.defaultExtension && *request.defaultExtension &&
            LacksExtension(answer))
            path = path + "." + request.defaultExtension;
        if (status == 0 && !path.empty() && path.size() < kDialogPathSize) {
            std::memcpy(request.resultPath, path.c_str(), path.size() + 1);
            std::memcpy(request.fileName, path.c_str(), path.size() + 1);
            chosen = true;
        }
    }
    request.finished.store(true);
    return chosen;
}

void CloseFileDialog(FileDialogRequest& request) {
    if (const int process = request.dialogProcess.load()) ::kill(process, SIGTERM);
}

//-----------------------------------------------------------------------------
// [SECTION] File browser
//-----------------------------------------------------------------------------

void RevealFolder(const char* hostPath) {
    if (hostPath == nullptr || *hostPath == '\0') return;
    char program[] = "xdg-open";
    std::string path = hostPath;
    char* argv[] = {program, path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int started = ::posix_spawnp(&child, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return;
    // The opener may stay until the file browser it started ends; a thread of its own reaps it,
    // so the window thread does not wait and no zombie is left.
    std::thread([child] {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

//-----------------------------------------------------------------------------
// [SECTION] Clipboard text held
//-----------------------------------------------------------------------------

struct ClipboardText {
    std::vector<std::uint16_t> units;  // UTF-16 with a terminating 0, as Windows' CF_UNICODETEXT
};

namespace {

SpinSemaphore clipboardLock;          // around the two below
std::vector<std::uint16_t> heldText;  // with its 0; empty: no text
int clipboardHandles = 0;

}  // namespace

void HoldClipboardText(std::vector<std::uint16_t> units, bool present) {
    if (present) units.push_back(0);
    else units.clear();
    SpinGuard guard(clipboardLock, kUnboundedAttempts);
    heldText = std::move(units);
}

ClipboardText* ReadClipboardText(bool unicode) {
    SpinGuard guard(clipboardLock, kUnboundedAttempts);
    if (!unicode || heldText.empty()) return nullptr;
    auto* handle = new (std::nothrow) ClipboardText{heldText};
    if (handle == nullptr) return nullptr;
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
