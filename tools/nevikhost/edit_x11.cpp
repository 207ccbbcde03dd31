// edit_x11.cpp: nevikhost's `edit` command on Linux (see edit.h): the editor embedded as Linux
// VST 2.4 hosts embed it, in a top-level X11 window of ours whose id goes to effEditOpen, with
// effEditIdle sent every 10 ms from our event loop.
//
// Index of this file
//   [SECTION] Options
//   [SECTION] Frame windows and event loop
//   [SECTION] Clipboard owner
//   [SECTION] Screenshot
//   [SECTION] Input
//   [SECTION] Threads and dialog programs
//   [SECTION] Command
//
// Input goes through XTest, so the editor sees what a user's mouse and keyboard give: the pointer
// moves over the editor's window, buttons and keys are pressed and released by the X server.

#include "edit.h"
#include "screenshot.h"

#ifndef _WIN32

#include <X11/Xatom.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

namespace nevikhost {

//-----------------------------------------------------------------------------
// [SECTION] Options
//-----------------------------------------------------------------------------

const char* const kEditX11Usage =
    "edit on Linux (X11), besides the options above:\n"
    "  --resize W,H                the host resizes its editor window to W x H (an input step)\n"
    "  --chord [ctrl+]KEY[*N]      press the key named KEY (an X keysym name: v, BackSpace, End)\n"
    "                              N times, with Control held when asked (an input step)\n"
    "  --clipboard TEXT            the host owns the CLIPBOARD selection with TEXT\n"
    "  --quick-click X,Y           press and release the left button at once, with no event loop\n"
    "                              between them (as xdotool's click; an input step)\n"
    "  --read-clipboard TARGET     the host asks the CLIPBOARD owner for its text as TARGET\n"
    "                              (UTF8_STRING or STRING; an input step): \"clipboard-read.N: TEXT\"\n"
    "                              (STRING's Latin-1 shown as UTF-8), or \"(none)\" after 2 seconds;\n"
    "                              TARGETS: the names of the targets offered\n"
    "  Linux also reports the threads of the process at load, after the editors closed and after\n"
    "  the instances were deleted, and the dialog programs still running at each close.\n"
    "  It reports the key presses each frame window received: \"host-keys.N\" from the X server\n"
    "  (what a toolkit host sees), \"host-keys-sent.N\" sent by a client (XSendEvent).\n"
    "  --idle 0                    never send effEditIdle\n"
    "  --placeholder W,H           open the editor in a frame of W x H, move the frame, then size it\n"
    "                              after effEditGetRect (as toolkit hosts lay out their widget)\n";

namespace {

struct Chord {
    bool control = false;
    KeySym key = NoSymbol;
    int times = 1;
};

// "[ctrl+]KEY[*N]"; false when KEY names no keysym or N is outside 1..100.
bool ParseChord(const std::string& text, Chord* out) {
    Chord chord;
    std::string name = text;
    if (name.compare(0, 5, "ctrl+") == 0) {
        chord.control = true;
        name.erase(0, 5);
    }
    if (const auto star = name.find('*'); star != std::string::npos) {
        chord.times = std::atoi(name.c_str() + star + 1);
        name.resize(star);
    }
    chord.key = XStringToKeysym(name.c_str());
    if (out) *out = chord;
    return chord.key != NoSymbol && chord.times >= 1 && chord.times <= 100;
}

}  // namespace

bool ParseX11EditOption(const std::string& name, const std::string& value, EditOptions& edit, bool& ok) {
    EditX11Step step;
    step.before = edit.inputs.size();
    if (name == "--resize") {
        const auto comma = value.find(',');
        const int width = std::atoi(value.c_str());
        const int height = comma == std::string::npos ? 0 : std::atoi(value.c_str() + comma + 1);
        ok = width > 0 && width <= 4096 && height > 0 && height <= 4096;
        step.kind = EditX11Step::kResize;
        step.size = EditPoint{width, height};
        edit.x11Steps.push_back(step);
    } else if (name == "--chord") {
        step.kind = EditX11Step::kChord;
        step.chord = value;
        ok = ParseChord(value, nullptr);
        edit.x11Steps.push_back(step);
    } else if (name == "--clipboard") {
        edit.clipboard = value;
    } else if (name == "--quick-click") {
        const auto comma = value.find(',');
        step.kind = EditX11Step::kQuickClick;
        step.size = EditPoint{std::atoi(value.c_str()), comma == std::string::npos ? -1 : std::atoi(value.c_str() + comma + 1)};
        ok = step.size.x >= 0 && step.size.y >= 0;
        edit.x11Steps.push_back(step);
    } else if (name == "--read-clipboard") {
        step.kind = EditX11Step::kReadClipboard;
        step.chord = value;
        ok = value == "UTF8_STRING" || value == "STRING" || value == "TARGETS";
        edit.x11Steps.push_back(step);
    } else if (name == "--placeholder") {
        const auto comma = value.find(',');
        edit.placeholder.x = std::atoi(value.c_str());
        edit.placeholder.y = comma == std::string::npos ? 0 : std::atoi(value.c_str() + comma + 1);
        ok = edit.placeholder.x > 0 && edit.placeholder.x <= 4096 && edit.placeholder.y > 0 && edit.placeholder.y <= 4096;
    } else if (name == "--idle") {
        ok = value == "0" || value == "1";
        edit.idle = value != "0";
    } else {
        return false;
    }
    return true;
}

namespace {

//-----------------------------------------------------------------------------
// [SECTION] Frame windows and event loop
//-----------------------------------------------------------------------------

constexpr unsigned long kFrameBackground = 0x102030;  // shows where the editor draws nothing

struct Editor {
    std::unique_ptr<VstInstance> instance;
    Window frame = 0;
    int sizeCalls = 0;  // audioMasterSizeWindow calls already applied to the frame
    // Key presses the frame received: from the X server (the keyboard's own, as a toolkit host
    // reading keys through the input extension gets them) and sent by another client (XSendEvent,
    // which such a host drops).
    int keysFromServer = 0;
    int keysSent = 0;
};

struct Host {
    Display* display = nullptr;
    std::vector<Editor> editors;
    bool idle = true;
    std::string clipboard;  // owned CLIPBOARD text; empty: not the owner
    bool clipboardAnswered = false;  // a SelectionNotify to our --read-clipboard request came
    std::string clipboardRead;       // its text; "(none)" when the owner refused
    int clipboardReads = 0;          // numbers the clipboard-read lines
};

Window CreateFrame(Display* display, int width, int height, int index) {
    const int screen = DefaultScreen(display);
    Window frame = XCreateSimpleWindow(display, RootWindow(display, screen), 20 + 40 * index, 20 + 40 * index,
                                       static_cast<unsigned>(width), static_cast<unsigned>(height), 0, 0,
                                       kFrameBackground);
    XStoreName(display, frame, "nevikhost edit");
    XSelectInput(display, frame, StructureNotifyMask | KeyPressMask);
    XMapWindow(display, frame);
    // Wait until it is on screen: the editor's window goes into a mapped frame, as in a host.
    for (XEvent event;;) {
        XWindowEvent(display, frame, StructureNotifyMask, &event);
        if (event.type == MapNotify) break;
    }
    return frame;
}

void AnswerSelectionRequest(Host& host, const XSelectionRequestEvent& request);
void ReceiveSelection(Host& host, const XSelectionEvent& notify);

// Our own events (the clipboard's requests), the plug-ins' window size requests, and effEditIdle
// every 10 ms, for `milliseconds`.
void Pump(Host& host, int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do {
        while (XPending(host.display) > 0) {
            XEvent event;
            XNextEvent(host.display, &event);
            if (event.type == SelectionRequest) AnswerSelectionRequest(host, event.xselectionrequest);
            if (event.type == SelectionClear) host.clipboard.clear();  // the editor copied: it owns it now
            if (event.type == SelectionNotify) ReceiveSelection(host, event.xselection);
            if (event.type == KeyPress)
                for (Editor& e : host.editors)
                    if (event.xkey.window == e.frame) ++(event.xkey.send_event ? e.keysSent : e.keysFromServer);
        }
        for (Editor& e : host.editors) {
            const CallbackLog& log = e.instance->log();
            if (log.sizeWindowCalls != e.sizeCalls && log.lastSizeWidth > 0 && log.lastSizeHeight > 0) {
                e.sizeCalls = log.sizeWindowCalls;
                XResizeWindow(host.display, e.frame, static_cast<unsigned>(log.lastSizeWidth),
                              static_cast<unsigned>(log.lastSizeHeight));
            }
            if (host.idle) e.instance->Dispatch(effEditIdle);
        }
        XFlush(host.display);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < end);
}

// The editor's window: the frame's first child, 0 when there is none.
Window EditorChild(Display* display, Window frame) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, frame, &root, &parent, &children, &count)) return 0;
    const Window first = count > 0 ? children[0] : 0;
    if (children) XFree(children);
    return first;
}

//-----------------------------------------------------------------------------
// [SECTION] Clipboard owner
//-----------------------------------------------------------------------------
// The first frame owns CLIPBOARD with the --clipboard text and answers TARGETS, UTF8_STRING and
// STRING requests (the editor asks for UTF8_STRING).

void AnswerSelectionRequest(Host& host, const XSelectionRequestEvent& request) {
    Display* display = host.display;
    const Atom targets = XInternAtom(display, "TARGETS", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = request.property != None ? request.property : request.target;
    if (request.target == targets) {
        const Atom offered[] = {targets, utf8, XA_STRING};
        XChangeProperty(display, request.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), 3);
    } else if (request.target == utf8 || request.target == XA_STRING) {
        XChangeProperty(display, request.requestor, reply.property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(host.clipboard.data()),
                        static_cast<int>(host.clipboard.size()));
    } else {
        reply.property = None;
    }
    XEvent event;
    event.xselection = reply;
    XSendEvent(display, request.requestor, False, NoEventMask, &event);
}

// The answer to our own request (--read-clipboard): the text in the frame's property, taken and
// deleted. STRING is Latin-1 and shown as UTF-8; TARGETS, a list of atoms, as their names.
constexpr char kReadProperty[] = "NEVIKHOST_CLIPBOARD";

void ReceiveSelection(Host& host, const XSelectionEvent& notify) {
    host.clipboardAnswered = true;
    host.clipboardRead = "(none)";
    if (notify.property == None) return;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(host.display, notify.requestor, notify.property, 0, 1 << 16, True, AnyPropertyType, &type,
                           &format, &items, &after, &data) == Success &&
        data != nullptr && format == 8) {
        std::string text;
        for (unsigned long i = 0; i < items; ++i) {
            const unsigned char c = data[i];
            if (type == XA_STRING && c >= 0x80) {
                text += static_cast<char>(0xC0 | (c >> 6));
                text += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                text += static_cast<char>(c);
            }
        }
        host.clipboardRead = text;
    } else if (data != nullptr && format == 32 && type == XA_ATOM) {
        std::string names;  // TARGETS: the atoms' names
        for (unsigned long i = 0; i < items; ++i) {
            char* name = XGetAtomName(host.display, reinterpret_cast<const Atom*>(data)[i]);
            names.append(names.empty() ? "" : " ").append(name ? name : "?");
            if (name) XFree(name);
        }
        host.clipboardRead = names;
    }
    if (data) XFree(data);
}

//-----------------------------------------------------------------------------
// [SECTION] Screenshot
//-----------------------------------------------------------------------------

// The window's pixels as the X server shows them (a TrueColor visual's masks give the channels).
bool TakeScreenshot(Display* display, Window window, Screenshot& shot) {
    XWindowAttributes attributes;
    if (window == 0 || !XGetWindowAttributes(display, window, &attributes)) return false;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    shot.width = attributes.width;
    shot.height = attributes.height;
    shot.rgba.assign(static_cast<std::size_t>(shot.width) * shot.height * 4, 255);
    auto channel = [](unsigned long pixel, unsigned long mask) -> unsigned char {
        if (mask == 0) return 0;
        int shift = 0;
        while (((mask >> shift) & 1u) == 0) ++shift;
        const unsigned long top = mask >> shift;
        return static_cast<unsigned char>(((pixel & mask) >> shift) * 255u / top);
    };
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            unsigned char* out = &shot.rgba[(static_cast<std::size_t>(y) * shot.width + x) * 4];
            out[0] = channel(pixel, image->red_mask);
            out[1] = channel(pixel, image->green_mask);
            out[2] = channel(pixel, image->blue_mask);
        }
    XDestroyImage(image);
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Input
//-----------------------------------------------------------------------------
// Every step is followed by kStepMs of the event loop, so that a press and its release reach the
// editor in different frames.

constexpr int kStepMs = 100;

void MovePointer(Display* display, Window child, EditPoint at) {
    int rootX = 0, rootY = 0;
    Window ignored = 0;
    XTranslateCoordinates(display, child, DefaultRootWindow(display), at.x, at.y, &rootX, &rootY, &ignored);
    XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
}

void Button(Display* display, unsigned button, bool down) { XTestFakeButtonEvent(display, button, down, CurrentTime); }

// The key that types `keysym` and whether it needs Shift; false when the keyboard has none.
bool KeyFor(Display* display, KeySym keysym, KeyCode& code, bool& shift) {
    code = XKeysymToKeycode(display, keysym);
    if (code == 0) return false;
    shift = XkbKeycodeToKeysym(display, code, 0, 0) != keysym && XkbKeycodeToKeysym(display, code, 0, 1) == keysym;
    return true;
}

void TapKey(Display* display, KeySym keysym, KeySym modifier) {
    KeyCode code = 0;
    bool shift = false;
    if (!KeyFor(display, keysym, code, shift)) return;
    const KeyCode held = modifier != NoSymbol ? XKeysymToKeycode(display, modifier)
                         : shift              ? XKeysymToKeycode(display, XK_Shift_L)
                                              : 0;
    if (held) XTestFakeKeyEvent(display, held, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (held) XTestFakeKeyEvent(display, held, False, CurrentTime);
    XFlush(display);
}

void TypeKeys(Display* display, const std::string& text) {
    for (unsigned char c : text) {
        // Latin-1 characters are their own keysyms; line ends are Return.
        const KeySym keysym = c == '\n' || c == '\r' ? XK_Return : static_cast<KeySym>(c);
        TapKey(display, keysym, NoSymbol);
    }
}

void Inject(Host& host, Editor& editor, const EditInput& input, std::vector<KeptPart>& kept) {
    Display* display = host.display;
    const Window child = EditorChild(display, editor.frame);
    auto step = [&] {
        XFlush(display);
        Pump(host, kStepMs);
    };
    switch (input.kind) {
    case EditInput::kClick:
        MovePointer(display, child, input.at);
        Button(display, 1, true);
        step();
        Button(display, 1, false);
        break;
    case EditInput::kDrag:
        MovePointer(display, child, input.at);
        Button(display, 1, true);
        step();
        MovePointer(display, child, input.to);
        step();
        Button(display, 1, false);
        break;
    case EditInput::kWheel:
        MovePointer(display, child, input.at);
        Button(display, 4, true);
        Button(display, 4, false);
        break;
    case EditInput::kMove: MovePointer(display, child, input.at); break;
    case EditInput::kPress:
        MovePointer(display, child, input.at);
        Button(display, 1, true);
        break;
    case EditInput::kRelease:
        MovePointer(display, child, input.at);
        Button(display, 1, false);
        break;
    case EditInput::kKeys: TypeKeys(display, input.text); break;
    case EditInput::kKeep: {
        KeptPart k{Screenshot{}, input.at, input.to};
        if (!TakeScreenshot(display, child, k.shot)) std::fprintf(stderr, "nevikhost: no screenshot to keep a part of\n");
        else kept.push_back(std::move(k));
        return;  // the picture is of the moment: no pumping before it
    }
    case EditInput::kKey:
    case EditInput::kDialogKeys:
    case EditInput::kProgramCheck:
        // Windows steps (the common file dialog, SendInput); --chord is the X11 way to a key.
        std::fprintf(stderr, "nevikhost: --key, --dialog-keys and --program-check are Windows options\n");
        break;
    }
    step();
}

void InjectX11Step(Host& host, Editor& editor, const EditX11Step& x11Step) {
    Display* display = host.display;
    switch (x11Step.kind) {
    case EditX11Step::kResize:
        XResizeWindow(display, editor.frame, static_cast<unsigned>(x11Step.size.x), static_cast<unsigned>(x11Step.size.y));
        break;
    case EditX11Step::kChord: {
        Chord chord;
        ParseChord(x11Step.chord, &chord);
        for (int i = 0; i < chord.times; ++i) TapKey(display, chord.key, chord.control ? XK_Control_L : NoSymbol);
        break;
    }
    case EditX11Step::kQuickClick:
        // Both button events reach the editor's connection before its next idle call.
        MovePointer(display, EditorChild(display, editor.frame), x11Step.size);
        Button(display, 1, true);
        Button(display, 1, false);
        break;
    case EditX11Step::kReadClipboard: {
        host.clipboardAnswered = false;
        XConvertSelection(display, XInternAtom(display, "CLIPBOARD", False),
                          XInternAtom(display, x11Step.chord.c_str(), False), XInternAtom(display, kReadProperty, False),
                          editor.frame, CurrentTime);
        XFlush(display);
        // The owner (the editor) answers from its idle calls, which the pump sends.
        for (int waited = 0; waited < 2000 && !host.clipboardAnswered; waited += 20) Pump(host, 20);
        std::printf("clipboard-read.%d: %s\n", host.clipboardReads++,
                    host.clipboardAnswered ? host.clipboardRead.c_str() : "(none)");
        break;
    }
    }
    XFlush(display);
    Pump(host, kStepMs);
}

//-----------------------------------------------------------------------------
// [SECTION] Threads and dialog programs
//-----------------------------------------------------------------------------
// What the plug-in leaves running: the threads of this process (/proc/self/task) and the
// processes whose parent we are (the dialog programs the plug-in starts, zenity or kdialog).

std::set<long> ThreadIds() {
    std::set<long> ids;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks))
            if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9') ids.insert(std::atol(entry->d_name));
        closedir(tasks);
    }
    return ids;
}

// Threads now that were not there in `before`, with their names.
std::string NewThreads(const std::set<long>& before, int& count) {
    std::string names;
    count = 0;
    for (long id : ThreadIds()) {
        if (before.count(id)) continue;
        ++count;
        std::ifstream comm("/proc/self/task/" + std::to_string(id) + "/comm");
        std::string name;
        std::getline(comm, name);
        names += (names.empty() ? "" : ", ") + std::to_string(id) + " " + name;
    }
    return names;
}

int ChildProcesses() {
    int children = 0;
    const long self = static_cast<long>(getpid());
    if (DIR* processes = opendir("/proc")) {
        while (const dirent* entry = readdir(processes)) {
            if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
            std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
            std::string line;
            std::getline(stat, line);
            // "pid (name) state ppid ...": the name may hold spaces and parentheses.
            const auto close = line.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(line.substr(close + 1));
            std::string state;
            long parent = 0;
            if (rest >> state >> parent && parent == self && state != "Z") ++children;
        }
        closedir(processes);
    }
    return children;
}

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Command
//-----------------------------------------------------------------------------

int RunEditX11(const HostSettings& settings, const std::string& pluginPath, const std::string& pngPath,
               const EditOptions& edit) {
    Host host;
    host.display = XOpenDisplay(nullptr);
    if (host.display == nullptr) {
        std::fprintf(stderr, "nevikhost: edit needs an X display (DISPLAY is not set or cannot be opened)\n");
        return 1;
    }
    int xtestEvent = 0, xtestError = 0, xtestMajor = 0, xtestMinor = 0;
    const bool xtest = XTestQueryExtension(host.display, &xtestEvent, &xtestError, &xtestMajor, &xtestMinor);
    host.idle = edit.idle;
    std::string error;
    std::unique_ptr<VstModule> module = VstModule::Load(pluginPath, error);
    if (!module) {
        std::fprintf(stderr, "nevikhost: %s\n", error.c_str());
        return 1;
    }
    const std::set<long> threadsAtLoad = ThreadIds();
    host.editors.resize(static_cast<std::size_t>(edit.instances));
    int failures = 0;
    for (std::size_t i = 0; i < host.editors.size(); ++i) {
        Editor& e = host.editors[i];
        e.instance = VstInstance::Create(*module, settings, error);
        if (!e.instance) {
            std::fprintf(stderr, "nevikhost: %s\n", error.c_str());
            return 1;
        }
        e.instance->Open();
        e.instance->ApplyAudioSettings();
        if (!e.instance->hasFlag(effFlagsHasEditor)) {
            std::fprintf(stderr, "nevikhost: the plug-in has no editor\n");
            return 1;
        }
        ERect* rect = nullptr;
        const VstIntPtr gotRect = e.instance->Dispatch(effEditGetRect, 0, 0, &rect);
        const int width = rect ? rect->right - rect->left : 0;
        const int height = rect ? rect->bottom - rect->top : 0;
        std::printf("editor-rect.%zu: %lld %d %d %d %d\n", i, static_cast<long long>(gotRect), rect ? rect->top : 0,
                    rect ? rect->left : 0, rect ? rect->bottom : 0, rect ? rect->right : 0);
        const bool placeholder = edit.placeholder.x > 0;
        e.frame = CreateFrame(host.display, placeholder ? edit.placeholder.x : width > 0 ? width : 640,
                              placeholder ? edit.placeholder.y : height > 0 ? height : 320, static_cast<int>(i));
        e.sizeCalls = e.instance->log().sizeWindowCalls;
        const VstIntPtr opened =
            e.instance->Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<std::uintptr_t>(e.frame)));
        std::printf("open.%zu: %lld\n", i, static_cast<long long>(opened));
        if (!opened) ++failures;
        if (placeholder) {
            // A toolkit host (Audacity): its widget moves into place at the placeholder size while
            // the editor already idles, then takes the size the editor gives after opening.
            XMoveWindow(host.display, e.frame, 60 + 40 * static_cast<int>(i), 60 + 40 * static_cast<int>(i));
            XSync(host.display, False);
            for (int n = 0; n < 10; ++n) {
                e.instance->Dispatch(effEditIdle);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            rect = nullptr;
            const VstIntPtr gotOpenRect = e.instance->Dispatch(effEditGetRect, 0, 0, &rect);
            std::printf("editor-rect-after-open.%zu: %lld %d %d %d %d\n", i, static_cast<long long>(gotOpenRect),
                        rect ? rect->top : 0, rect ? rect->left : 0, rect ? rect->bottom : 0, rect ? rect->right : 0);
            if (rect && rect->right > rect->left && rect->bottom > rect->top)
                XResizeWindow(host.display, e.frame, static_cast<unsigned>(rect->right - rect->left),
                              static_cast<unsigned>(rect->bottom - rect->top));
        }
    }
    Editor& first = host.editors[0];
    if (!edit.clipboard.empty()) {
        host.clipboard = edit.clipboard;
        XSetSelectionOwner(host.display, XInternAtom(host.display, "CLIPBOARD", False), first.frame, CurrentTime);
    }
    XSync(host.display, False);
    std::printf("child-window.0: %d\n", EditorChild(host.display, first.frame) ? 1 : 0);

    const int totalMs = static_cast<int>(edit.seconds * 1000.0);
    Pump(host, totalMs / 4);
    if (edit.reopen) {
        first.instance->Dispatch(effEditClose);
        XSync(host.display, False);
        std::printf("child-after-close: %d\n", EditorChild(host.display, first.frame) ? 1 : 0);
        const VstIntPtr reopened =
            first.instance->Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<std::uintptr_t>(first.frame)));
        std::printf("reopen: %lld\n", static_cast<long long>(reopened));
        Pump(host, 100);
    }
    if (!xtest && !edit.inputs.empty()) std::fprintf(stderr, "nevikhost: the X server has no XTest: no input\n");
    // The input goes to the screen at the first editor's place: its frame on top of the others.
    XRaiseWindow(host.display, first.frame);
    Pump(host, 50);
    std::vector<KeptPart> kept;
    std::size_t nextStep = 0;
    auto stepsBefore = [&](std::size_t index) {
        for (; nextStep < edit.x11Steps.size() && edit.x11Steps[nextStep].before <= index; ++nextStep)
            InjectX11Step(host, first, edit.x11Steps[nextStep]);
    };
    for (std::size_t i = 0; i < edit.inputs.size(); ++i) {
        stepsBefore(i);
        if (xtest) Inject(host, first, edit.inputs[i], kept);
    }
    stepsBefore(edit.inputs.size());
    Pump(host, totalMs - totalMs / 4);

    Screenshot shot;
    XSync(host.display, False);
    const bool shotTaken = TakeScreenshot(host.display, EditorChild(host.display, first.frame), shot);
    if (shotTaken) PasteKept(kept, shot);
    if (!shotTaken) {
        std::fprintf(stderr, "nevikhost: no screenshot of the editor window\n");
        ++failures;
    } else {
        if (!ReportScreenshot(pngPath, shot, kept.size(), edit.probes)) ++failures;
    }
    for (std::size_t i = 0; i < host.editors.size(); ++i) {
        Editor& e = host.editors[i];
        const CallbackLog& log = e.instance->log();
        if (log.sizeWindowCalls > 0) std::printf("size-window.%zu: %d %d\n", i, log.lastSizeWidth.load(), log.lastSizeHeight.load());
        std::printf("program-name.%zu: %s\n", i, e.instance->GetString(effGetProgramName).c_str());
        std::printf("host-keys.%zu: %d\n", i, e.keysFromServer);
        std::printf("host-keys-sent.%zu: %d\n", i, e.keysSent);
    }

    std::printf("dialog-programs-before-close: %d\n", ChildProcesses());
    for (std::size_t i = 0; i < host.editors.size(); ++i) {
        Editor& e = host.editors[i];
        std::printf("close.%zu: %lld\n", i, static_cast<long long>(e.instance->Dispatch(effEditClose)));
        XSync(host.display, False);
        std::printf("child-after-close.%zu: %d\n", i, EditorChild(host.display, e.frame) ? 1 : 0);
        std::printf("dialog-programs-after-close.%zu: %d\n", i, ChildProcesses());
    }
    // The first editor started the library's worker thread, which serves every editor of the
    // process until the last instance goes; nothing else of the plug-in's may be left after that.
    int added = 0;
    const std::string whileClosed = NewThreads(threadsAtLoad, added);
    std::printf("threads-added-while-closed: %d\n", added);
    if (added > 0) std::fprintf(stderr, "nevikhost: threads beyond load while closed: %s\n", whileClosed.c_str());
    for (Editor& e : host.editors) {
        e.instance.reset();
        XDestroyWindow(host.display, e.frame);
    }
    int left = 0;
    const std::string leftNames = NewThreads(threadsAtLoad, left);
    std::printf("threads-left-after-unload: %d\n", left);
    if (left > 0) std::fprintf(stderr, "nevikhost: threads left after the instances: %s\n", leftNames.c_str());
    XCloseDisplay(host.display);
    std::fflush(stdout);
    return failures ? 1 : 0;
}

}  // namespace nevikhost

#endif
