// edit.cpp: nevikhost's `edit` command (see edit.h).
//
// Index of this file
//   [SECTION] Options
//   [SECTION] Frame window and message pump
//   [SECTION] Screenshot
//   [SECTION] Input
//   [SECTION] Chunk hash
//   [SECTION] Threads
//   [SECTION] Command

#include "edit.h"
#include "program_file.h"
#include "screenshot.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <tlhelp32.h>
#include <GL/gl.h>
#include <set>
#include <string>
#endif

namespace nevikhost {

//-----------------------------------------------------------------------------
// [SECTION] Options
//-----------------------------------------------------------------------------

const char* const kEditUsage =
    "edit (Windows; under Linux: tools/run-wine.sh --display nevikhost.exe ...):\n"
    "  --seconds S                 time to pump messages before the screenshot (default 1)\n"
    "  --probe X,Y                 print the screenshot's colour at X,Y; repeatable\n"
    "  --instances N               open N editors (1 or 2) at the same time\n"
    "  --reopen                    close the editor and open it again before the input\n"
    "input to the first editor, in the order given, after a quarter of the time; points are\n"
    "editor pixels from the top left; each step is followed by 100 ms of message pumping:\n"
    "  --click X,Y                 left click at X,Y (press, then release)\n"
    "  --drag X,Y,X2,Y2            left press at X,Y, move to X2,Y2, release there\n"
    "  --wheel X,Y                 move to X,Y and turn the wheel one notch up\n"
    "  --move X,Y                  move the pointer to X,Y\n"
    "  --press X,Y / --release X,Y the left button alone, at X,Y\n"
    "  --keys TEXT                 type TEXT (through the system input, with Shift as needed)\n"
    "  --keep X,Y,W,H              the screenshot keeps this rectangle as the editor shows it now\n"
    "  --key [ctrl+|shift+]NAME    one key to the window that has the keyboard now: Return, Escape,\n"
    "                              Tab, BackSpace, Delete, Home, End, or a character\n"
    "  --dialog-keys TEXT          wait (up to 5 s) for a file dialog of this process, print\n"
    "                              \"dialog.K: 1\" (0 when none came), bring it to the front, type TEXT\n"
    "  --program-check FILE        read FILE as a program file: \"program-file.K: NAME matches M\",\n"
    "                              M = 1 when its chunk is the first editor's program chunk (waits\n"
    "                              up to 10 s for that)\n";

namespace {

// "A,B[,C,D]": `count` integers 0..32767 separated by commas.
bool ParseInts(const std::string& text, int count, int* out) {
    const char* p = text.c_str();
    for (int i = 0; i < count; ++i) {
        if (i > 0 && *p++ != ',') return false;
        char* end = nullptr;
        const long value = std::strtol(p, &end, 10);
        if (end == p || value < 0 || value > 32767) return false;
        out[i] = static_cast<int>(value);
        p = end;
    }
    return *p == '\0';
}

struct InputOption {
    const char* name;
    EditInput::Kind kind;
    int numbers;  // 2: a point; 4: two points or a rectangle; 0: text
};
constexpr InputOption kInputOptions[] = {
    {"--click", EditInput::kClick, 2},     {"--drag", EditInput::kDrag, 4},   {"--wheel", EditInput::kWheel, 2},
    {"--move", EditInput::kMove, 2},       {"--press", EditInput::kPress, 2}, {"--release", EditInput::kRelease, 2},
    {"--keys", EditInput::kKeys, 0},       {"--keep", EditInput::kKeep, 4},
    {"--key", EditInput::kKey, 0},         {"--dialog-keys", EditInput::kDialogKeys, 0},
    {"--program-check", EditInput::kProgramCheck, 0},
};

}  // namespace

bool ParseEditOption(const std::string& name, const std::string& value, EditOptions& edit, bool& ok) {
    // `ok` is left alone for names that are not ours: an earlier option test may have set it.
    for (const InputOption& option : kInputOptions) {
        if (name != option.name) continue;
        EditInput input;
        input.kind = option.kind;
        int n[4] = {};
        ok = option.numbers == 0 || ParseInts(value, option.numbers, n);
        input.at = EditPoint{n[0], n[1]};
        input.to = EditPoint{n[2], n[3]};
        if (option.numbers == 0) input.text = value;
        edit.inputs.push_back(input);
        return true;
    }
    if (name == "--seconds") {
        char* end = nullptr;
        edit.seconds = std::strtod(value.c_str(), &end);
        ok = end && *end == '\0' && edit.seconds >= 0.0 && edit.seconds <= 600.0;
    } else if (name == "--probe") {
        int n[2] = {};
        ok = ParseInts(value, 2, n);
        edit.probes.push_back(EditPoint{n[0], n[1]});
    } else if (name == "--instances") {
        ok = value == "1" || value == "2";
        edit.instances = value == "2" ? 2 : 1;
    } else {
        return false;
    }
    return true;
}

#ifndef _WIN32

int RunEdit(const HostSettings& host, const std::string& pluginPath, const std::string& pngPath,
            const EditOptions& edit) {
    return RunEditX11(host, pluginPath, pngPath, edit);  // edit_x11.cpp
}

#else

namespace {

//-----------------------------------------------------------------------------
// [SECTION] Frame window and message pump
//-----------------------------------------------------------------------------

constexpr char kFrameClass[] = "NevikhostEditorFrame";

// A top-level window whose client area has the editor's size; the editor's child window goes in.
HWND CreateFrame(int width, int height, int index) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA frameClass;
        std::memset(&frameClass, 0, sizeof frameClass);
        frameClass.lpfnWndProc = DefWindowProcA;
        frameClass.hInstance = GetModuleHandleA(nullptr);
        frameClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
        frameClass.lpszClassName = kFrameClass;
        registered = RegisterClassA(&frameClass) != 0;
    }
    RECT bounds = {0, 0, width, height};
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    AdjustWindowRect(&bounds, style, FALSE);
    HWND frame = CreateWindowExA(0, kFrameClass, "nevikhost edit", style, 20 + 40 * index, 20 + 40 * index,
                                 bounds.right - bounds.left, bounds.bottom - bounds.top, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    if (frame) {
        ShowWindow(frame, SW_SHOW);
        UpdateWindow(frame);
    }
    return frame;
}

// Dispatches this thread's messages and sends effEditIdle every 10 ms, for `milliseconds`.
void Pump(std::vector<VstInstance*>& instances, DWORD milliseconds) {
    const DWORD start = GetTickCount();
    do {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        for (VstInstance* instance : instances) instance->Dispatch(effEditIdle);
        Sleep(10);
    } while (GetTickCount() - start < milliseconds);
}

HWND EditorChild(HWND frame) { return GetWindow(frame, GW_CHILD); }

std::string ClassOf(HWND window) {
    char name[64] = {};
    if (window) GetClassNameA(window, name, sizeof name);
    return name;
}

//-----------------------------------------------------------------------------
// [SECTION] Screenshot
//-----------------------------------------------------------------------------

// The editor's window is read the way the plug-in draws it. With a pixel format set (Windows) it
// is read through a GL context of our own on it: the renderer's name, and the pixels of the back
// buffer, which still holds the frame the plug-in drew last (after SwapBuffers the back buffer is
// undefined by the rules, but kept by the renderers this command meets). Without one (Wine, where
// the plug-in draws off screen and puts each frame into its window with GDI) the window's pixels
// are copied with GDI, and the renderer's name comes from a GL context of our own on a hidden
// window. Rows come bottom-up from OpenGL and are flipped for the PNG; GDI gives them top-down.

// A GL context of our own, current on `dc` (its pixel format set) for the life of the object.
class OwnContext {
public:
    explicit OwnContext(HDC dc) : context(dc ? wglCreateContext(dc) : nullptr) {
        if (context && !wglMakeCurrent(dc, context)) {
            wglDeleteContext(context);
            context = nullptr;
        }
    }
    ~OwnContext() {
        if (context == nullptr) return;
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(context);
    }
    OwnContext(const OwnContext&) = delete;
    OwnContext& operator=(const OwnContext&) = delete;

    bool Current() const { return context != nullptr; }
    static std::string Renderer() {
        const GLubyte* name = glGetString(GL_RENDERER);
        return name ? reinterpret_cast<const char*>(name) : "";
    }

private:
    HGLRC context;
};

// The renderer as a hidden window of ours with the classic pixel format finds it.
std::string RendererOfHiddenWindow() {
    std::string renderer;
    HWND window = CreateWindowExA(0, kFrameClass, "", WS_POPUP, 0, 0, 16, 16, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    HDC dc = window ? GetDC(window) : nullptr;
    if (dc) {
        PIXELFORMATDESCRIPTOR format;
        std::memset(&format, 0, sizeof format);
        format.nSize = sizeof format;
        format.nVersion = 1;
        format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        format.iPixelType = PFD_TYPE_RGBA;
        format.cColorBits = 24;
        const int index = ChoosePixelFormat(dc, &format);
        if (index != 0 && SetPixelFormat(dc, index, &format)) {
            OwnContext context(dc);
            if (context.Current()) renderer = OwnContext::Renderer();
        }
        ReleaseDC(window, dc);
    }
    if (window) DestroyWindow(window);
    return renderer;
}

bool ReadBackBuffer(HDC dc, Screenshot& shot) {
    OwnContext context(dc);
    if (!context.Current()) return false;
    shot.renderer = OwnContext::Renderer();
    std::vector<unsigned char> bottomUp(static_cast<std::size_t>(shot.width) * shot.height * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, shot.width, shot.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    const std::size_t row = static_cast<std::size_t>(shot.width) * 4;
    shot.rgba.resize(bottomUp.size());
    for (int y = 0; y < shot.height; ++y)
        std::memcpy(&shot.rgba[y * row], &bottomUp[(shot.height - 1 - y) * row], row);
    return glGetError() == GL_NO_ERROR;
}

bool CopyWindowPixels(HDC dc, Screenshot& shot) {
    BITMAPINFO info;
    std::memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = shot.width;
    info.bmiHeader.biHeight = -shot.height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = memory ? CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    bool ok = false;
    if (bitmap && bits) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        ok = BitBlt(memory, 0, 0, shot.width, shot.height, dc, 0, 0, SRCCOPY) != FALSE;
        SelectObject(memory, previous);
        const auto* bgrx = static_cast<const unsigned char*>(bits);
        shot.rgba.resize(static_cast<std::size_t>(shot.width) * shot.height * 4);
        for (std::size_t i = 0; i < shot.rgba.size(); i += 4) {
            shot.rgba[i] = bgrx[i + 2];
            shot.rgba[i + 1] = bgrx[i + 1];
            shot.rgba[i + 2] = bgrx[i];
            shot.rgba[i + 3] = 255;
        }
    }
    if (bitmap) DeleteObject(bitmap);
    if (memory) DeleteDC(memory);
    shot.renderer = RendererOfHiddenWindow();
    return ok;
}

bool TakeScreenshot(HWND child, Screenshot& shot) {
    RECT client;
    if (!child || !GetClientRect(child, &client)) return false;
    shot.width = client.right;
    shot.height = client.bottom;
    HDC dc = GetDC(child);
    if (dc == nullptr) return false;
    const bool ok = GetPixelFormat(dc) != 0 ? ReadBackBuffer(dc, shot) : CopyWindowPixels(dc, shot);
    ReleaseDC(child, dc);
    return ok;
}

//-----------------------------------------------------------------------------
// [SECTION] Input
//-----------------------------------------------------------------------------
// Mouse input goes to the editor's window procedure as the messages Windows would send (the wheel
// with screen coordinates); keys go through the system's input queue (SendInput), which is what
// the editor's keyboard hook sees. Each step is followed by kStepMs of pumping, so that a press
// and its release reach the editor in different frames.

constexpr DWORD kStepMs = 100;

// VkKeyScanA's shift state bits (high byte of its answer), also used for named keys' modifiers.
constexpr WORD kShiftHeld = 0x100;
constexpr WORD kCtrlHeld = 0x200;

// Key presses and releases through the system input, to whichever window has the keyboard.
class KeyInput {
public:
    void Key(WORD virtualKey, DWORD flags) {
        if (count == kCapacity) return;
        std::memset(&keys[count], 0, sizeof keys[count]);
        keys[count].type = INPUT_KEYBOARD;
        keys[count].ki.wVk = virtualKey;
        keys[count].ki.dwFlags = flags;
        ++count;
    }
    // The key of `scan` (VkKeyScanA's answer) with Shift and Ctrl held as it and `extra` say.
    void Stroke(SHORT scan, WORD extra) {
        const WORD virtualKey = static_cast<WORD>(scan & 0xFF);
        const bool shift = ((scan | extra) & kShiftHeld) != 0;
        const bool ctrl = ((scan | extra) & kCtrlHeld) != 0;
        if (ctrl) Key(VK_CONTROL, 0);
        if (shift) Key(VK_SHIFT, 0);
        Key(virtualKey, 0);
        Key(virtualKey, KEYEVENTF_KEYUP);
        if (shift) Key(VK_SHIFT, KEYEVENTF_KEYUP);
        if (ctrl) Key(VK_CONTROL, KEYEVENTF_KEYUP);
        SendInput(count, keys, sizeof(INPUT));
        count = 0;
    }

private:
    static constexpr UINT kCapacity = 6;
    INPUT keys[kCapacity];
    UINT count = 0;
};

void TypeText(const std::string& text) {
    KeyInput input;
    for (char c : text) {
        const SHORT scan = VkKeyScanA(c);
        if (scan != -1) input.Stroke(scan, 0);
    }
}

// "[ctrl+|shift+]NAME": a named key or one character; false when NAME is neither.
bool PressNamedKey(const std::string& keyText) {
    struct Named {
        const char* name;
        WORD virtualKey;
    };
    static constexpr Named kNamed[] = {
        {"Return", VK_RETURN}, {"Escape", VK_ESCAPE}, {"Tab", VK_TAB}, {"BackSpace", VK_BACK},
        {"Delete", VK_DELETE}, {"Home", VK_HOME},     {"End", VK_END},
    };
    std::string name = keyText;
    WORD modifiers = 0;
    for (;;) {
        if (name.rfind("ctrl+", 0) == 0 && name.size() > 5) {
            modifiers |= kCtrlHeld;
            name.erase(0, 5);
        } else if (name.rfind("shift+", 0) == 0 && name.size() > 6) {
            modifiers |= kShiftHeld;
            name.erase(0, 6);
        } else {
            break;
        }
    }
    SHORT scan = -1;
    for (const Named& named : kNamed)
        if (name == named.name) scan = static_cast<SHORT>(named.virtualKey);
    if (scan == -1 && name.size() == 1) scan = VkKeyScanA(name[0]);
    if (scan == -1) return false;
    KeyInput input;
    input.Stroke(scan, modifiers);
    return true;
}

// The top-level common dialogs ("#32770") of this process; the file dialogs run on the
// plug-in's own threads.
BOOL CALLBACK CollectDialog(HWND window, LPARAM into) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() && ClassOf(window) == "#32770")
        reinterpret_cast<std::vector<HWND>*>(into)->push_back(window);
    return TRUE;
}

std::vector<HWND> ProcessDialogs() {
    std::vector<HWND> found;
    EnumWindows(CollectDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Waits, pumping, for a visible file dialog of this process; null after `milliseconds`.
HWND WaitForDialog(std::vector<VstInstance*>& running, DWORD milliseconds) {
    const DWORD start = GetTickCount();
    for (;;) {
        for (HWND dialog : ProcessDialogs())
            if (IsWindowVisible(dialog)) return dialog;
        if (GetTickCount() - start >= milliseconds) return nullptr;
        Pump(running, 50);
    }
}

// The file as nevikhost's own reader sees it, against the first editor's program chunk. The
// editor writes and reads the file in a frame after its dialog returns (under wine about 2 s
// after Return), so this waits (pumping) up to kProgramWaitMs for the file to be readable and to
// match before it reports.
constexpr DWORD kProgramWaitMs = 10000;

void CheckProgramFile(const std::string& path, std::vector<VstInstance*>& running, int index) {
    const DWORD start = GetTickCount();
    for (;;) {
        std::vector<std::uint8_t> bytes;
        ProgramFile file;
        std::string error;
        const bool readable = LoadFileBytes(path, bytes, error) && ParseProgramFileBytes(bytes, file, error);
        const bool matches =
            readable && file.formatMagic == kFourCcOpaqueChunk && file.chunk == running[0]->GetChunk(true);
        if (matches || GetTickCount() - start >= kProgramWaitMs) {
            if (readable) std::printf("program-file.%d: %s matches %d\n", index, file.name.c_str(), matches ? 1 : 0);
            else std::printf("program-file.%d: unreadable (%s)\n", index, error.c_str());
            return;
        }
        Pump(running, 50);
    }
}

// One step of the input; a kept rectangle is read now and added to `kept`.
void Inject(HWND frame, HWND child, const EditInput& input, std::vector<VstInstance*>& running,
            std::vector<KeptPart>& kept, int& dialogSteps, int& programChecks) {
    auto send = [&](UINT message, WPARAM wParam, EditPoint at) {
        SendMessageA(child, message, wParam, MAKELPARAM(at.x, at.y));
    };
    auto step = [&] { Pump(running, kStepMs); };
    switch (input.kind) {
    case EditInput::kClick:
        send(WM_MOUSEMOVE, 0, input.at);
        send(WM_LBUTTONDOWN, MK_LBUTTON, input.at);
        step();
        send(WM_LBUTTONUP, 0, input.at);
        break;
    case EditInput::kDrag:
        send(WM_MOUSEMOVE, 0, input.at);
        send(WM_LBUTTONDOWN, MK_LBUTTON, input.at);
        step();
        send(WM_MOUSEMOVE, MK_LBUTTON, input.to);
        step();
        send(WM_LBUTTONUP, 0, input.to);
        break;
    case EditInput::kWheel: {
        send(WM_MOUSEMOVE, 0, input.at);
        POINT screen = {input.at.x, input.at.y};
        ClientToScreen(child, &screen);
        SendMessageA(child, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
        break;
    }
    case EditInput::kMove: send(WM_MOUSEMOVE, 0, input.at); break;
    case EditInput::kPress:
        send(WM_MOUSEMOVE, 0, input.at);
        send(WM_LBUTTONDOWN, MK_LBUTTON, input.at);
        break;
    case EditInput::kRelease:
        send(WM_MOUSEMOVE, MK_LBUTTON, input.at);
        send(WM_LBUTTONUP, 0, input.at);
        break;
    case EditInput::kKeys:
        SetForegroundWindow(frame);
        TypeText(input.text);
        break;
    case EditInput::kKey:
        if (!PressNamedKey(input.text)) std::fprintf(stderr, "nevikhost: no key named %s\n", input.text.c_str());
        break;
    case EditInput::kDialogKeys: {
        // The dialog runs on a thread of the plug-in; a user would click it or find it in front.
        HWND dialog = WaitForDialog(running, 5000);
        std::printf("dialog.%d: %d\n", dialogSteps++, dialog ? 1 : 0);
        if (dialog) {
            SetForegroundWindow(dialog);
            Pump(running, kStepMs);
            TypeText(input.text);
        }
        break;
    }
    case EditInput::kProgramCheck: CheckProgramFile(input.text, running, programChecks++); break;
    case EditInput::kKeep: {
        KeptPart k{Screenshot{}, input.at, input.to};
        if (!TakeScreenshot(child, k.shot)) std::fprintf(stderr, "nevikhost: no screenshot to keep a part of\n");
        else kept.push_back(std::move(k));
        return;  // the picture is of the moment: no pumping before it
    }
    }
    step();
}

//-----------------------------------------------------------------------------
// [SECTION] Chunk hash
//-----------------------------------------------------------------------------

// FNV-1a (64 bits) of the program chunk's bytes: enough to tell two chunks apart in the output.
std::uint64_t ChunkHash(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ull;  // offset basis
    for (std::uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ull;  // prime
    }
    return hash;
}

//-----------------------------------------------------------------------------
// [SECTION] Threads
//-----------------------------------------------------------------------------
// What the plug-in leaves running: the threads of this process (a Toolhelp snapshot), each named
// by the module its start address lies in, so that a thread of the plug-in's ("NevikVerb.dll") is
// told apart from the system's own (under wine: its service threads, started on first use of a
// window, OpenGL or a common dialog, which stay for the life of the process).

std::set<DWORD> ThreadIds() {
    std::set<DWORD> ids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return ids;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ids.insert(entry.th32ThreadID);
    CloseHandle(snapshot);
    return ids;
}

// The file name of the module holding a thread's start address (NtQueryInformationThread's
// ThreadQuerySetWin32StartAddress, class 9), or "?".
std::string ThreadModule(DWORD id) {
    using QueryThread = LONG(WINAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
    constexpr ULONG kStartAddressClass = 9;
    static const auto query = reinterpret_cast<QueryThread>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationThread")));
    std::string name = "?";
    HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, id);
    if (thread == nullptr || query == nullptr) {
        if (thread) CloseHandle(thread);
        return name;
    }
    void* start = nullptr;
    HMODULE module = nullptr;
    char path[MAX_PATH] = {};
    if (query(thread, kStartAddressClass, &start, sizeof start, nullptr) == 0 && start != nullptr &&
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<const char*>(start), &module) &&
        GetModuleFileNameA(module, path, sizeof path) > 0) {
        name = path;
        if (const auto slash = name.find_last_of("\\/"); slash != std::string::npos) name.erase(0, slash + 1);
    }
    CloseHandle(thread);
    return name;
}

// Prints "<key>: N" for the threads now that were not in `before`, one line per thread with the
// module it started in, and "<key>-in-plugin: N" for those that started in the plug-in's module
// (`pluginFile`, compared without case).
void ReportNewThreads(const char* key, const std::set<DWORD>& before, const std::string& pluginFile) {
    std::vector<std::string> modules;
    for (DWORD id : ThreadIds())
        if (!before.count(id)) modules.push_back(ThreadModule(id));
    std::printf("%s: %zu\n", key, modules.size());
    std::size_t inPlugin = 0;
    for (std::size_t i = 0; i < modules.size(); ++i) {
        std::printf("%s.%zu: %s\n", key, i, modules[i].c_str());
        if (_stricmp(modules[i].c_str(), pluginFile.c_str()) == 0) ++inPlugin;
    }
    std::printf("%s-in-plugin: %zu\n", key, inPlugin);
}

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Command
//-----------------------------------------------------------------------------

int RunEdit(const HostSettings& host, const std::string& pluginPath, const std::string& pngPath,
            const EditOptions& edit) {
    std::string error;
    std::unique_ptr<VstModule> module = VstModule::Load(pluginPath, error);
    if (!module) {
        std::fprintf(stderr, "nevikhost: %s\n", error.c_str());
        return 1;
    }
    const std::set<DWORD> threadsAtLoad = ThreadIds();
    std::string pluginFile = pluginPath;
    if (const auto slash = pluginFile.find_last_of("\\/"); slash != std::string::npos) pluginFile.erase(0, slash + 1);
    struct Editor {
        std::unique_ptr<VstInstance> instance;
        HWND frame = nullptr;
    };
    std::vector<Editor> editors(static_cast<std::size_t>(edit.instances));
    std::vector<VstInstance*> running;
    int failures = 0;
    for (std::size_t i = 0; i < editors.size(); ++i) {
        Editor& e = editors[i];
        e.instance = VstInstance::Create(*module, host, error);
        if (!e.instance) {
            std::fprintf(stderr, "nevikhost: %s\n", error.c_str());
            return 1;
        }
        e.instance->Open();
        e.instance->ApplyAudioSettings();
        running.push_back(e.instance.get());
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
        e.frame = CreateFrame(width > 0 ? width : 640, height > 0 ? height : 320, static_cast<int>(i));
        const VstIntPtr opened = e.instance->Dispatch(effEditOpen, 0, 0, e.frame);
        std::printf("open.%zu: %lld\n", i, static_cast<long long>(opened));
        if (!opened) ++failures;
    }
    const std::string firstClass = ClassOf(EditorChild(editors[0].frame));
    std::printf("child-class: %s\n", firstClass.c_str());
    std::printf("child-class-prefix: %.8s\n", firstClass.c_str());
    // Where the editor is on the screen (under Wine: on the X screen), at once, for a program that
    // looks at the screen while the editor is open.
    RECT onScreen{};
    HWND firstChild = EditorChild(editors[0].frame);
    if (firstChild && GetClientRect(firstChild, &onScreen)) {
        POINT corner{0, 0};
        ClientToScreen(firstChild, &corner);
        std::printf("child-on-screen: %ld %ld %ld %ld\n", static_cast<long>(corner.x), static_cast<long>(corner.y),
                    static_cast<long>(onScreen.right), static_cast<long>(onScreen.bottom));
    }
    std::fflush(stdout);
    if (editors.size() > 1)
        std::printf("same-class: %d\n", ClassOf(EditorChild(editors[1].frame)) == firstClass ? 1 : 0);

    const auto totalMs = static_cast<DWORD>(edit.seconds * 1000.0);
    Pump(running, totalMs / 4);
    Editor& first = editors[0];
    if (edit.reopen) {
        first.instance->Dispatch(effEditClose);
        std::printf("child-after-close: %d\n", EditorChild(first.frame) ? 1 : 0);
        const VstIntPtr reopened = first.instance->Dispatch(effEditOpen, 0, 0, first.frame);
        std::printf("reopen: %lld\n", static_cast<long long>(reopened));
        Pump(running, 100);
    }
    HWND child = EditorChild(first.frame);
    // What the host would save of the program before the input, as a hash of its chunk (an edit
    // made in the editor must reach what the host saves).
    const std::uint64_t chunkBefore = ChunkHash(first.instance->GetChunk(true));
    std::printf("chunk-hash-before.0: %016llx\n", static_cast<unsigned long long>(chunkBefore));
    std::vector<KeptPart> kept;
    int dialogSteps = 0, programChecks = 0;
    for (const EditInput& input : edit.inputs)
        Inject(first.frame, child, input, running, kept, dialogSteps, programChecks);
    Pump(running, totalMs - totalMs / 4);

    Screenshot shot;
    const bool shotTaken = TakeScreenshot(child, shot);
    if (shotTaken) PasteKept(kept, shot);
    if (!shotTaken) {
        std::fprintf(stderr, "nevikhost: no screenshot of the editor window\n");
        ++failures;
    } else {
        std::printf("renderer: %s\n", shot.renderer.c_str());
        std::printf("renderer-named: %d\n", shot.renderer.empty() ? 0 : 1);
        if (!ReportScreenshot(pngPath, shot, kept.size(), edit.probes)) ++failures;
    }

    // What the host reads back after the input: each instance's program name (a name typed into
    // an editor must reach the host), with control characters shown as '?'.
    for (std::size_t i = 0; i < editors.size(); ++i) {
        std::string name = editors[i].instance->GetString(effGetProgramName);
        for (char& c : name)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
        std::printf("program-name.%zu: %s\n", i, name.c_str());
    }

    const std::uint64_t chunkAfter = ChunkHash(first.instance->GetChunk(true));
    std::printf("chunk-hash.0: %016llx\n", static_cast<unsigned long long>(chunkAfter));
    std::printf("chunk-changed.0: %d\n", chunkAfter != chunkBefore ? 1 : 0);

    // What the clipboard holds after the input (a text field's Control+C puts its text there), as
    // UTF-8; "(none)" without Unicode text.
    std::string clipboardText = "(none)";
    if (OpenClipboard(nullptr)) {
        if (HANDLE memory = GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* units = static_cast<const wchar_t*>(GlobalLock(memory))) {
                char utf8[1024] = {};
                if (WideCharToMultiByte(CP_UTF8, 0, units, -1, utf8, sizeof utf8, nullptr, nullptr) > 0) clipboardText = utf8;
                GlobalUnlock(memory);
            }
        }
        CloseClipboard();
    }
    std::printf("clipboard: %s\n", clipboardText.c_str());

    // Close in order; the window class and hook must go with the last editor.
    WNDCLASSA info;
    HINSTANCE classModule = child ? reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(child, GWLP_HINSTANCE)) : nullptr;
    for (std::size_t i = 0; i < editors.size(); ++i) {
        Editor& e = editors[i];
        std::printf("close.%zu: %lld\n", i, static_cast<long long>(e.instance->Dispatch(effEditClose)));
        std::printf("child-after-close.%zu: %d\n", i, EditorChild(e.frame) ? 1 : 0);
        std::printf("dialogs-after-close.%zu: %zu\n", i, ProcessDialogs().size());
        std::printf("class-registered-after-close.%zu: %d\n", i,
                    GetClassInfoA(classModule, firstClass.c_str(), &info) ? 1 : 0);
    }
    // The first editor started the library's worker thread, which serves every editor of the
    // process until the last instance goes; no thread of the plug-in's may be left after that.
    ReportNewThreads("threads-added-while-closed", threadsAtLoad, pluginFile);
    for (Editor& e : editors) {
        e.instance.reset();
        DestroyWindow(e.frame);
    }
    ReportNewThreads("threads-left-after-unload", threadsAtLoad, pluginFile);
    std::fflush(stdout);
    return failures ? 1 : 0;
}

#endif

}  // namespace nevikhost

