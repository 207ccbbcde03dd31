// edit.h: nevikhost's `edit` command: opens a plug-in's editor in a top-level window of our own,
// pumps messages while sending effEditIdle, optionally injects mouse and key input, and saves a
// screenshot of the editor as a PNG (parts of it may be kept from earlier moments of the input).
//
//   nevikhost [options] edit PLUGIN OUT.png
//
// Windows: the plug-in's editor is a Win32 child window (edit.cpp). Linux: a top-level X11 window
// whose id goes to effEditOpen, input through XTest, the screenshot read back from the window
// (edit_x11.cpp). The output lines say what was seen, for the tests to check: the editor's
// rectangle, window class and renderer, the probed pixels, each instance's program name as
// effGetProgramName reads it after the input ("program-name.N: ..."), and what closing left behind
// (on Windows also the file dialogs of the process still open, "dialogs-after-close.N: n").
// Windows also prints a hash of the first editor's program chunk (effGetChunk) before and after
// the input ("chunk-hash-before.0: HEX", "chunk-hash.0: HEX") and whether they differ
// ("chunk-changed.0: 1"): an edit made in the editor must reach what the host saves, and the
// clipboard's text after the input ("clipboard: TEXT"). Both report
// the threads the plug-in leaves: those beyond the ones at load once the editors are closed
// ("threads-added-while-closed: N") and once the instances are deleted
// ("threads-left-after-unload: N"); Windows names each one's start module and counts those in the
// plug-in's ("...-in-plugin: N"), Linux counts the dialog programs still running at each close
// ("dialog-programs-after-close.N: n").

#pragma once

#include "vst_host.h"

#include <string>
#include <vector>

namespace nevikhost {

struct EditPoint {
    int x = 0;  // editor client pixels, from the left
    int y = 0;  // from the top
};

// One step of the input, in the order the options were given; each is followed by 100 ms of
// message pumping (three frames of the editor's 33 ms timer).
struct EditInput {
    enum Kind { kClick, kDrag, kWheel, kMove, kPress, kRelease, kKeys, kKeep, kKey, kDialogKeys, kProgramCheck };
    Kind kind = kClick;
    EditPoint at;      // where the pointer goes first; kKeep: the rectangle's top-left corner
    EditPoint to;      // kDrag: where the drag ends; kKeep: the rectangle's width and height
    std::string text;  // kKeys, kDialogKeys: typed through the system input; kKey: "[ctrl+|shift+]NAME";
                       // kProgramCheck: a program file's path
};

// Steps only the X11 edit has, each taken before the input of index `before` (the number of
// inputs given before it on the command line).
struct EditX11Step {
    enum Kind { kResize, kChord, kQuickClick, kReadClipboard };
    Kind kind = kResize;
    std::size_t before = 0;
    EditPoint size;     // kResize: the host's window's new width and height; kQuickClick: where
    std::string chord;  // kChord: "[ctrl+]KEY[*N]", KEY an X keysym name (v, BackSpace);
                        // kReadClipboard: the target asked for, UTF8_STRING, STRING or TARGETS
};

struct EditOptions {
    double seconds = 1.0;             // pumping time before the screenshot
    std::vector<EditInput> inputs;    // after the first quarter of the time, in order
    std::vector<EditPoint> probes;    // screenshot pixels to print
    int instances = 1;                // editors open at the same time (1 or 2)
    bool reopen = false;              // close and open the editor once more before the screenshot
    std::vector<EditX11Step> x11Steps;  // X11 only: in the order of the inputs
    std::string clipboard;            // X11 only: text the host offers as the CLIPBOARD owner
    bool idle = true;                 // X11 only: false = effEditIdle is never sent
    EditPoint placeholder;            // X11 only: > 0: the frame opens at this size, then moves,
                                      // then takes the size effEditGetRect gives after opening
};

// Handles one `edit` option that takes a value (--reopen is a flag of main.cpp); false when
// `name` is not one. `ok` becomes false for a bad value.
bool ParseEditOption(const std::string& name, const std::string& value, EditOptions& edit, bool& ok);

// The X11 edit's own options (edit_x11.cpp), as ParseEditOption.
bool ParseX11EditOption(const std::string& name, const std::string& value, EditOptions& edit, bool& ok);

extern const char* const kEditUsage;
extern const char* const kEditX11Usage;

// Runs the command; returns the process exit code (0, 1 failure).
int RunEdit(const HostSettings& host, const std::string& pluginPath, const std::string& pngPath,
            const EditOptions& edit);
// The command on Linux (edit_x11.cpp); RunEdit calls it there.
int RunEditX11(const HostSettings& host, const std::string& pluginPath, const std::string& pngPath,
               const EditOptions& edit);

}  // namespace nevikhost
