// library_view.h: the library page's state: the browsing state of one preset tree
// (LibraryListView), what the page asks of the desktop (LibraryDesktop), and the page's own
// state between frames (LibraryPageState). The page itself is page_library.cpp.
//
// Index of this file
//   [SECTION] LibraryListView
//   [SECTION] LibraryDesktop
//   [SECTION] LibraryPageState
//
// Thread safety: [window-thread], except the file-dialog request, which the library worker
// fills while the page waits for it (see LibraryPageState).

#pragma once

#include <cstdint>

#include "library/preset_library.h"
#include "neviklib/platform-services.h"

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] LibraryListView
//-----------------------------------------------------------------------------
// A scroll value is the centre of the visible window counted in rows from the bottom of the
// list; the scroll bar clamps it, so kScrolledToTop shows the top of any list.

constexpr float kScrolledToTop = 16777216.0f;
constexpr std::int32_t kNoSelection = -1;

struct LibraryListView {
    explicit LibraryListView(PresetLibrary* shown) : tree(shown) {}

    PresetLibrary* tree;                        // the tree shown; not owned
    float categoryScroll = kScrolledToTop;      // scroll value of the category list
    float programScroll = kScrolledToTop;       // scroll value of the program list
    std::int32_t selectedCategory = kNoSelection;  // position in the tree's presentation order
    std::int32_t selectedProgram = kNoSelection;   // row within the selected category
};

//-----------------------------------------------------------------------------
// [SECTION] LibraryDesktop
//-----------------------------------------------------------------------------
// What the page asks of the desktop around the plug-in. The editor starts with the platform's
// (PlatformLibraryDesktop, page_library.cpp); tests put in their own.

struct LibraryDesktop {
    // Asks an OK/Cancel question in a modal box; true for OK. Null when the platform has no box
    // to ask with (Linux without zenity or kdialog): the page then asks in its own bottom line.
    bool (*confirm)(const char* caption, const char* text);
    // Shows a host folder in the system's file browser (nothing is reported back).
    void (*reveal)(const char* hostPath);
    // Null when file dialogs can be shown; otherwise the one-line reason why not.
    const char* (*dialogUnavailable)();
};

LibraryDesktop PlatformLibraryDesktop();

// The platform's file dialogs as the library worker runs them (ChooseFile, CloseFileDialog); the
// first editor of the process installs them when it starts the worker.
struct FileDialogHooks;
const FileDialogHooks* PlatformFileDialogHooks();

//-----------------------------------------------------------------------------
// [SECTION] LibraryPageState
//-----------------------------------------------------------------------------
// The page's state between frames: the line it shows at its bottom, an overwrite question it
// asks there, and the import or export dialog it has asked the library worker for.
//
// The file dialog (IMPORT, EXPORT):
//   1. the page takes fileDialogSemaphore (library_worker.h; one dialog per process), fills
//      `request`, sets the editor's dialogOpen and posts command 3 with it
//   2. the worker shows the dialog; the header, UNDO and REDO are disabled meanwhile
//   3. once the request is finished and the worker no longer holds it, the frame clears
//      dialogOpen, gives the semaphore back and imports or exports the chosen file
//   The editor's teardown closes a dialog still open (PluginEditor::CloseFileDialogOfThisEditor).

constexpr std::size_t kLibraryNoticeSize = 256;
constexpr std::size_t kLibraryQuestionSize = 512;

enum LibraryDialogKind : std::int32_t {
    kLibraryDialogNone = 0,
    kLibraryDialogImport = 1,  // an open dialog: the chosen file is loaded into the current program
    kLibraryDialogExport = 2,  // a save dialog: the current program is written to the chosen file
};

struct LibraryPageState {
    LibraryDesktop desktop = PlatformLibraryDesktop();
    // desktop.dialogUnavailable's answer, asked once at the page's first frame.
    bool dialogChecked = false;
    const char* dialogReason = nullptr;
    // One line at the bottom of the page (what went wrong in the last action), until the next
    // action; empty when there is nothing to say. Names keep their character references.
    char notice[kLibraryNoticeSize] = {};
    // The overwrite question asked in the page (desktop.confirm is null): the file to write, its
    // encoded name, the slot whose program it is for, and what follows a yes.
    bool questionOpen = false;
    char questionPath[kLibraryQuestionSize] = {};
    char questionName[kLibraryQuestionSize] = {};
    std::int32_t questionSlot = 0;
    bool questionDefaultFolder = false;  // a yes then also selects the first user category
    // The file dialog asked of the library worker.
    LibraryDialogKind dialogKind = kLibraryDialogNone;
    FileDialogRequest request{};
};

}  // namespace nevik
