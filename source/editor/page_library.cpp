// page_library.cpp: page 2, the library: the factory programs and the user's program files as
// two-level lists, one click to load a program, SAVE into the user folder, RESCAN, REVEAL, and
// IMPORT and EXPORT of program files anywhere through the system's file dialog.
//
// Index of this file
//   [SECTION] Desktop and file-dialog hooks
//   [SECTION] Page
//   [SECTION] Browser
//   [SECTION] Save, rescan, reveal
//   [SECTION] Bottom line
//   [SECTION] Import and export
//
// Layout in units u, relative to the page group; W is the view width (32u):
//
//   y 11u      Factory programs | User programs   IMPORT EXPORT   SAVE RESCAN REVEAL
//   y 10.5u    a section rule under the tabs
//   y 1u..10u  categories (clip 3u..10u, bar 11.5u)       programs (clip 14u..27u, bar 28.5u)
//   y 0.5u     the bottom line: what went wrong, an overwrite question, why IMPORT and EXPORT
//              are off, or that a program loaded with values mended into their ranges
//
// Each list shows a window of 9 rows; a scroll value is the centre of that window in rows from
// the bottom of the list, so row i of n is centred at 9.5 + n - halfWindow - scroll - i.
//
// Names in the trees keep their character references ("Lead&#58; A&#47;B"); the text renderer
// draws them decoded, and so are they drawn in the bottom line.
//
// Thread safety: [window-thread]. Each list's tree is read-locked while it is drawn; scans run
// on the library worker and show in later frames.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "base/os_services.h"
#include "editor/editor_pages.h"
#include "editor/plugin_editor.h"
#include "library/file_name_encoding.h"
#include "library/library_worker.h"
#include "neviklib/platform-services.h"
#include "neviklib/ui-palette.h"
#include "program/program_file.h"
#include "program/program_ranges.h"
#include "vfs/shared_vfs.h"
#include "vfs/vfs_file.h"

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] Desktop and file-dialog hooks
//-----------------------------------------------------------------------------

namespace {

bool AskPlatform(const char* caption, const char* text) { return Confirm(caption, "%s", text); }

// The request is done once ChooseFile has returned (it sets `finished`).
const FileDialogHooks kPlatformHooks = {
    [](FileDialogRequest* request) { return request->finished.load(); },
    [](FileDialogRequest* request) { request->finished.store(true); },
    [](FileDialogRequest* request) { ChooseFile(*request); },
    [](FileDialogRequest* request) { CloseFileDialog(*request); },
};

}  // namespace

const FileDialogHooks* PlatformFileDialogHooks() { return &kPlatformHooks; }

LibraryDesktop PlatformLibraryDesktop() {
    return LibraryDesktop{ConfirmAvailable() ? &AskPlatform : nullptr, &RevealFolder, &FileDialogUnavailableReason};
}

//-----------------------------------------------------------------------------
// [SECTION] Page
//-----------------------------------------------------------------------------

namespace {

constexpr UiColor Grey(float level) { return UiColor{level, level, level, 1.0f}; }
constexpr PageColours kLibraryBackdrop{GammaEncode(Grey(0.053f)), GammaEncode(Grey(0.001f))};

constexpr std::int32_t kLibraryTabFactory = 1;
constexpr std::int32_t kLibraryTabUser = 2;

// Ids of the top row.
enum LibraryAction : int {
    kActionFactoryTab = 1,
    kActionUserTab = 2,
    kActionSave = 3,
    kActionRescan = 4,
    kActionReveal = 5,
    kActionImport = 6,
    kActionExport = 7,
};

constexpr char kDefaultFolder[] = "/Default Folder/";
constexpr char kProgramExtension[] = ".fxp";
constexpr char kConfirmCaption[] = "Nevikverb Confirmation";
constexpr char kOverwriteFormat[] = "The program %s already exists.\nOverwrite?";
// Filter of the file dialogs (the common dialogs' format: name, patterns, ..., an empty name).
constexpr char kProgramFileFilter[] = "Program files (*.fxp)\0*.fxp\0All files\0*.*\0";

// Half the least height of a list's scroll thumb, in units: a list of thousands of rows keeps
// a thumb one row tall.
constexpr float kLeastThumbHalf = 0.5f;

// A list of `count` rows shows them all when they fit in its 9-row window.
float HalfWindow(std::int32_t count) { return count <= 8 ? 0.5f * static_cast<float>(count) : 4.5f; }

// The rows of a list whose centres lie (9.5 + count - halfWindow - scroll - row) units up: those
// that reach into its window (1u .. 10u); the others would be cut away by the clip whole, and a
// list of thousands of programs would spend its frame on them.
struct ShownRows {
    std::int32_t first, end;  // rows first .. end - 1
};
ShownRows RowsInWindow(float top, std::int32_t count) {
    constexpr float kWindowBottom = 1.0f, kWindowTop = 10.0f;
    const float first = std::ceil(top - kWindowTop - 0.5f);
    const float last = std::floor(top - kWindowBottom + 0.5f);
    const float lastRow = static_cast<float>(count - 1);
    ShownRows rows{0, 0};
    if (!(first <= lastRow) || !(last >= 0.0f)) return rows;  // also NaN
    rows.first = static_cast<std::int32_t>(std::fmax(first, 0.0f));
    rows.end = static_cast<std::int32_t>(std::fmin(last, lastRow)) + 1;
    return rows;
}

// The encoded file name of a program name (28 bytes, NUL-terminated or not).
std::string EncodedName(const char (&name)[kProgramNameSize]) {
    char encoded[6 * kProgramNameSize + 1];
    EncodeFileName(std::string_view(name, strnlen(name, sizeof name)), encoded, sizeof encoded);
    return encoded;
}

template <std::size_t N>
void CopyText(char (&out)[N], const std::string& text) {
    std::snprintf(out, N, "%s", text.c_str());
}

}  // namespace

void DrawLibraryPage(PluginEditor& e) {
    const float u = e.unit;
    const float w = e.width;
    e.PageBackdrop(kLibraryBackdrop);
    const std::int32_t tab = e.pageState.libraryView;
    const bool userTab = tab == kLibraryTabUser;
    const bool asking = e.library.questionOpen;
    if (!e.library.dialogChecked) {
        e.library.dialogReason = e.library.desktop.dialogUnavailable ? e.library.desktop.dialogUnavailable() : nullptr;
        e.library.dialogChecked = true;
    }
    const bool canDialog = !e.library.dialogOpen && !asking && e.library.dialogReason == nullptr;

    // Top row: the two tabs, the actions, the rule under them.
    const float origin[2] = {0.0f, 0.0f};
    e.PushGroup(PluginEditor::kGroupPageFirst, origin);
    e.SetFont(&e.fonts[kFontBold]);
    e.Button(kActionFactoryTab, UiRect{6.0f * u, 11.0f * u, 3.0f * u, 0.5f * u}, "Factory programs", 12.0f,
             tab == kLibraryTabFactory ? 1 : 0, kAlignCentre);
    e.Button(kActionUserTab, UiRect{11.5f * u, 11.0f * u, 2.5f * u, 0.5f * u}, "User programs", 12.0f,
             userTab ? 1 : 0, kAlignCentre);
    const auto userAction = [&](int id) { return userTab && !asking ? id : UiContext::kDisabledId; };
    e.Button(userAction(kActionSave), UiRect{w - 10.25f * u, 11.0f * u, 1.25f * u, 0.5f * u}, "SAVE", 10.0f, 0,
             kAlignCentre);
    e.Button(userAction(kActionRescan), UiRect{w - 7.5f * u, 11.0f * u, 1.5f * u, 0.5f * u}, "RESCAN", 10.0f, 0,
             kAlignCentre);
    e.Button(userAction(kActionReveal), UiRect{w - 4.5f * u, 11.0f * u, 1.5f * u, 0.5f * u}, "REVEAL", 10.0f, 0,
             kAlignCentre);
    // Import and export work on the current program from either tab.
    e.Button(canDialog ? kActionImport : UiContext::kDisabledId, UiRect{16.0f * u, 11.0f * u, 1.5f * u, 0.5f * u},
             "IMPORT", 10.0f, 0, kAlignCentre);
    e.Button(canDialog ? kActionExport : UiContext::kDisabledId, UiRect{19.0f * u, 11.0f * u, 1.5f * u, 0.5f * u},
             "EXPORT", 10.0f, 0, kAlignCentre);
    e.SectionRule(UiRect{13.0f * u, 10.5f * u, 10.0f * u, 0.0f});
    e.SetFont(e.defaultFont);
    const int chosen = e.PopGroup();

    if (chosen != 0) e.library.notice[0] = '\0';  // the line reports the last action only
    switch (chosen) {
        case kActionFactoryTab:
        case kActionUserTab: e.pageState.libraryView = chosen; break;
        case kActionSave: SaveToLibrary(e); break;
        case kActionRescan: RescanUserLibrary(e); break;
        case kActionReveal: RevealUserFolder(e); break;
        case kActionImport: RequestFileDialog(e, kLibraryDialogImport); break;
        case kActionExport: RequestFileDialog(e, kLibraryDialogExport); break;
        default: break;
    }

    e.PushGroup(PluginEditor::kGroupPageSecond, origin);
    if (e.pageState.libraryView == kLibraryTabFactory) DrawLibraryBrowser(e, e.library.factoryView);
    else if (e.pageState.libraryView == kLibraryTabUser) DrawLibraryBrowser(e, e.library.userView);
    e.PopGroup();

    DrawLibraryBottomLine(e);
}

//-----------------------------------------------------------------------------
// [SECTION] Browser
//-----------------------------------------------------------------------------

void DrawLibraryBrowser(PluginEditor& e, LibraryListView& view) {
    const float u = e.unit;
    PresetLibrary& tree = *view.tree;
    tree.LockRead();
    const std::int32_t n = tree.CategoryCount();
    if (n > 0) {
        // Categories.
        const float categoryHalf = HalfWindow(n);
        const UiRect categoryWindow{6.5f * u, 5.5f * u, 3.5f * u, 4.5f * u};
        view.categoryScroll = e.ScrollBar(1, UiRect{11.5f * u, 5.5f * u, 0.5f * u, 4.5f * u}, 0.0f,
                                        static_cast<float>(n), view.categoryScroll, categoryHalf, categoryWindow, 1.0f,
                                        kLeastThumbHalf * u);
        e.PushClip(categoryWindow);
        const float categoryTop = 9.5f + static_cast<float>(n) - categoryHalf - view.categoryScroll;
        const ShownRows categoryRows = RowsInWindow(categoryTop, n);
        for (std::int32_t i = categoryRows.first; i < categoryRows.end; ++i) {
            LibraryCategory category{};
            tree.GetCategory(i, category);
            const float rowY = (categoryTop - static_cast<float>(i)) * u;
            if (!e.Button(2 + i, UiRect{7.5f * u, rowY, 4.5f * u, 0.5f * u}, category.name, 12.0f,
                          view.selectedCategory == i ? 1 : 0, kAlignLeft))
                continue;
            if (view.selectedCategory == i) {
                view.selectedCategory = kNoSelection;  // a second click closes the category
                view.selectedProgram = kNoSelection;
            } else {
                view.selectedCategory = i;
                view.selectedProgram = kNoSelection;
                view.programScroll = kScrolledToTop;
            }
        }
        e.PopClip();

        // Programs of the selected category. A selection at or beyond the count (the folder
        // lost categories in a rescan) shows none.
        LibraryCategory selected{};
        if (view.selectedCategory >= 0 && view.selectedCategory < n &&
            tree.GetCategory(view.selectedCategory, selected) && selected.programCount > 0) {
            const std::int32_t m = selected.programCount;
            const float programHalf = HalfWindow(m);
            const UiRect programWindow{20.5f * u, 5.5f * u, 6.5f * u, 4.5f * u};
            view.programScroll = e.ScrollBar(n + 2, UiRect{28.5f * u, 5.5f * u, 0.5f * u, 4.5f * u}, 0.0f,
                                             static_cast<float>(m), view.programScroll, programHalf, programWindow,
                                           1.0f, kLeastThumbHalf * u);
            e.PushClip(programWindow);
            const float programTop = 9.5f + static_cast<float>(m) - programHalf - view.programScroll;
            const ShownRows programRows = RowsInWindow(programTop, m);
            for (std::int32_t j = programRows.first; j < programRows.end; ++j) {
                LibraryProgram program{};
                tree.GetProgram(selected.firstProgram + j, program);
                const float rowY = (programTop - static_cast<float>(j)) * u;
                if (!e.Button(n + 3 + j, UiRect{20.5f * u, rowY, 6.5f * u, 0.5f * u}, program.name, 12.0f,
                              view.selectedProgram == j ? 1 : 0, kAlignLeft))
                    continue;
                view.selectedProgram = j;
                e.library.notice[0] = '\0';
                const Ref<VfsDirectory> vfs = SharedVfs();
                const Ref<VfsFile> file = vfs ? vfs->OpenFile(program.path, kOpenRead) : Ref<VfsFile>();
                LoadIntoWorkingRecord(e, file.get(), program.name);
            }
            e.PopClip();
        }
    }
    tree.Unlock();
}

// Loads a program file into the frame's copy: the end of the frame writes it into the current
// slot with all four update requests, switches freeze and bypass off and records it in the undo
// history. A file that cannot be read leaves the record as it was (the requests are raised all
// the same) and says so in the bottom line; so does a file whose values had to be brought into
// their ranges (program_ranges.h) before the engine plays them. With the mix lock on it keeps the
// dry and wet levels the frame's copy had, as the instance core's program loads do.
void LoadIntoWorkingRecord(PluginEditor& e, VfsFile* file, const char* shownName) {
    const ProgramMix playing = MixOf(e.workingRecord);
    const ProgramFileResult result = ReadProgramFile(file, e.workingRecord);
    if (e.binding.programs && e.binding.programs->keepMixOnLoad.load(std::memory_order_relaxed))
        SetMix(e.workingRecord, playing);
    e.updateFlags = EditorUpdateFlags{1, 1, 1, 1};
    e.freezeToggle = 0;
    e.bypassToggle = 0;
    e.engineProgram = e.currentProgram;
    if (result == ProgramFileResult::kOk && MakeProgramPlayable(e.workingRecord))
        std::snprintf(e.library.notice, sizeof e.library.notice, "%.160s held values out of range: they were mended",
                      shownName);
    else if (result == ProgramFileResult::kNoFile)
        std::snprintf(e.library.notice, sizeof e.library.notice, "%.200s could not be opened", shownName);
    else if (result != ProgramFileResult::kOk)
        std::snprintf(e.library.notice, sizeof e.library.notice, "%.200s is not a NevikVerb program file", shownName);
}

//-----------------------------------------------------------------------------
// [SECTION] Save, rescan, reveal
//-----------------------------------------------------------------------------
// SAVE writes the current program as "<encoded name>.fxp" into the selected user category, or
// into "Default Folder" (created with the folders above it) when none is selected, asking before
// it replaces a file. A selection that a rescan left beyond the categories counts as none.

void SaveToLibrary(PluginEditor& e) {
    const Ref<VfsDirectory> vfs = SharedVfs();
    const std::string name = EncodedName(e.workingRecord.name);
    if (!vfs) {
        std::snprintf(e.library.notice, sizeof e.library.notice, "The user folder is not available");
        return;
    }
    // A name the scan would skip (hidden, or nothing before the extension) is not saved.
    if (name.empty() || name[0] == '.') {
        std::snprintf(e.library.notice, sizeof e.library.notice, "Name the program before saving it");
        return;
    }

    LibraryCategory category{};
    userLibrary.LockRead();
    const std::int32_t selected = e.library.userView.selectedCategory;
    const bool inCategory =
        selected >= 0 && selected < userLibrary.CategoryCount() && userLibrary.GetCategory(selected, category);
    userLibrary.Unlock();

    std::string path;
    if (inCategory) {
        path = std::string(kUserLibraryRoot) + "/" + category.name + "/" + name + kProgramExtension;
    } else {
        const std::string folder = std::string(kUserLibraryRoot) + kDefaultFolder;
        for (const std::string& each : {std::string("/user/"), std::string(kUserLibraryRoot), folder})
            if (!vfs->Exists(each)) vfs->MakeDirectory(each);
        path = folder + name + kProgramExtension;
    }

    if (vfs->Exists(path)) {
        if (e.library.desktop.confirm == nullptr) {  // asked in the bottom line; the answer writes
            e.library.questionOpen = true;
            CopyText(e.library.questionPath, path);
            CopyText(e.library.questionName, name);
            e.library.questionSlot = e.currentProgram;
            e.library.questionDefaultFolder = !inCategory;
            return;
        }
        char text[kLibraryQuestionSize + 64];
        std::snprintf(text, sizeof text, kOverwriteFormat, name.c_str());
        if (!e.library.desktop.confirm(kConfirmCaption, text)) return;  // nothing written, mark kept
    }
    WriteProgramTo(e, path.c_str(), name.c_str(), !inCategory);
}

// Writes the current program; only a file written whole sets the saved mark (and, for the
// default folder, selects the first user category). The user tree is scanned again either way:
// folders may have been made.
void WriteProgramTo(PluginEditor& e, const char* virtualPath, const char* encodedName, bool defaultFolder) {
    const Ref<VfsDirectory> vfs = SharedVfs();
    const Ref<VfsFile> file = vfs ? vfs->OpenFile(virtualPath, kOpenWrite) : Ref<VfsFile>();
    const bool written = file && WriteProgramFile(file.get(), e.workingRecord) == ProgramFileResult::kOk;
    if (written) {
        e.CurrentHistory().MarkSaved();
        if (defaultFolder) e.library.userView.selectedCategory = 0;
    } else {
        std::snprintf(e.library.notice, sizeof e.library.notice,
                      "%.180s.fxp could not be written (is the folder writable?)", encodedName);
    }
    libraryWorker.PostScan(kUserLibraryRoot, &userLibrary);
}

void RescanUserLibrary(PluginEditor& e) {
    e.library.userView.selectedCategory = kNoSelection;
    e.library.userView.categoryScroll = kScrolledToTop;
    e.library.userView.selectedProgram = kNoSelection;
    e.library.userView.programScroll = kScrolledToTop;
    libraryWorker.PostScan(kUserLibraryRoot, &userLibrary);
}

void RevealUserFolder(PluginEditor& e) {
    const Ref<VfsDirectory> vfs = SharedVfs();
    if (!vfs || e.library.desktop.reveal == nullptr) return;
    std::string path = kUserLibraryRoot;
    LibraryCategory category{};
    userLibrary.LockRead();
    if (e.library.userView.selectedCategory >= 0 && e.library.userView.selectedCategory < userLibrary.CategoryCount() &&
        userLibrary.GetCategory(e.library.userView.selectedCategory, category))
        path = path + "/" + category.name;
    userLibrary.Unlock();
    const std::string hostPath = vfs->HostPath(path);
    if (!hostPath.empty()) e.library.desktop.reveal(hostPath.c_str());
}

//-----------------------------------------------------------------------------
// [SECTION] Bottom line
//-----------------------------------------------------------------------------
// One line under the lists, in this order of precedence: the overwrite question asked in the
// page, the outcome of the last action, why IMPORT and EXPORT are off.

void DrawLibraryBottomLine(PluginEditor& e) {
    const float u = e.unit;
    // A question about another program's file is moot once the host switched programs.
    if (e.library.questionOpen && e.library.questionSlot != e.currentProgram) e.library.questionOpen = false;
    const char* reason = e.library.dialogReason;
    char line[kLibraryQuestionSize + 64];
    if (e.library.questionOpen) std::snprintf(line, sizeof line, "The program %s already exists. Overwrite?",
                                              e.library.questionName);
    else std::snprintf(line, sizeof line, "%s", e.library.notice[0] ? e.library.notice : (reason ? reason : ""));
    if (line[0] == '\0') return;

    const float origin[2] = {0.0f, 0.0f};
    e.PushGroup(PluginEditor::kGroupPageThird, origin);
    e.SetTextStyle(e.textStyles[kStyleNormal]);
    const float labelRight = e.library.questionOpen ? 24.0f : 29.0f;
    e.Label(0, UiRect{(3.0f + labelRight) * 0.5f * u, 0.5f * u, (labelRight - 3.0f) * 0.5f * u, 0.5f * u}, line, 10.0f,
            kAlignLeft);
    int answer = 0;
    if (e.library.questionOpen) {
        e.SetFont(&e.fonts[kFontBold]);
        e.Button(1, UiRect{25.75f * u, 0.5f * u, 1.75f * u, 0.5f * u}, "OVERWRITE", 10.0f, 0, kAlignCentre);
        e.Button(2, UiRect{28.75f * u, 0.5f * u, 1.25f * u, 0.5f * u}, "CANCEL", 10.0f, 0, kAlignCentre);
        e.SetFont(e.defaultFont);
    }
    answer = e.PopGroup();
    if (answer == 1) {
        e.library.questionOpen = false;
        WriteProgramTo(e, e.library.questionPath, e.library.questionName, e.library.questionDefaultFolder);
    } else if (answer == 2) {
        e.library.questionOpen = false;  // nothing written, the saved mark kept
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Import and export
//-----------------------------------------------------------------------------
// The dialog runs on the library worker (command 3), so the window keeps drawing; dialogOpen
// disables the header, UNDO and REDO meanwhile. The file is used by the first frame after the
// worker let go of the request, on whatever program is current then.

void RequestFileDialog(PluginEditor& e, LibraryDialogKind kind) {
    if (e.library.dialogOpen || !libraryWorker.IsRunning()) return;
    if (!fileDialogSemaphore.TryAcquire()) {
        std::snprintf(e.library.notice, sizeof e.library.notice, "Another NevikVerb window has a file dialog open");
        return;
    }
    FileDialogRequest& request = e.library.request;
    const bool exporting = kind == kLibraryDialogExport;
    const std::string fileName = exporting ? EncodedName(e.workingRecord.name) + kProgramExtension : std::string();
    const Ref<VfsDirectory> vfs = SharedVfs();
    CopyText(request.fileName, fileName);
    CopyText(request.initialFolder, vfs ? vfs->HostPath(kUserLibraryRoot) : std::string());
    CopyText(request.title, exporting ? "Export program" : "Import program");
    request.resultPath[0] = '\0';
    request.ownerWindow = nullptr;  // the dialog runs on the worker; owning it across threads would tie the queues
    request.dialogWindow.store(nullptr);
    request.save = exporting;
    request.finished.store(false);
    request.defaultExtension = kProgramExtension + 1;
    request.filter = kProgramFileFilter;
    request.dialogProcess.store(0);
    e.library.dialogKind = kind;
    e.library.dialogOpen = 1;
    libraryWorker.PostFileDialog(&request);
}

void CollectFileDialog(PluginEditor& e) {
    FileDialogRequest& request = e.library.request;
    if (!e.library.dialogOpen || !request.finished.load() || libraryWorker.OpenDialog() == &request) return;
    e.library.dialogOpen = 0;
    fileDialogSemaphore.Release(1);
    const LibraryDialogKind kind = e.library.dialogKind;
    e.library.dialogKind = kLibraryDialogNone;
    const char* path = request.resultPath;
    if (path[0] == '\0') return;  // cancelled

    const char* shown = path;  // the file's name, for the bottom line
    for (const char* c = path; *c; ++c)
        if (*c == '/' || *c == '\\') shown = c + 1;
    if (kind == kLibraryDialogImport) {
        const Ref<StdioFile> file = StdioFile::Open(path, kOpenRead);
        LoadIntoWorkingRecord(e, file.get(), shown);
    } else if (kind == kLibraryDialogExport) {
        const Ref<StdioFile> file = StdioFile::Open(path, kOpenWrite);
        if (file && WriteProgramFile(file.get(), e.workingRecord) == ProgramFileResult::kOk) {
            e.CurrentHistory().MarkSaved();
            // A file exported into the user folder shows in the user list.
            const Ref<VfsDirectory> vfs = SharedVfs();
            const std::string userRoot = vfs ? vfs->HostPath(kUserLibraryRoot) : std::string();
            if (!userRoot.empty() && std::strncmp(path, userRoot.c_str(), userRoot.size()) == 0)
                libraryWorker.PostScan(kUserLibraryRoot, &userLibrary);
        } else {
            std::snprintf(e.library.notice, sizeof e.library.notice, "%.200s could not be written", shown);
        }
    }
}

// The request lives in this editor, so the worker must be done with it before the editor goes:
// ask the dialog to close until the worker has let the request go (a request still queued opens
// its dialog first, which the next ask closes), then give the process's dialog back.
void CloseFileDialogOfThisEditor(PluginEditor& e) {
    if (!e.library.dialogOpen) return;
    FileDialogRequest& request = e.library.request;
    while (libraryWorker.IsRunning() && !(request.finished.load() && libraryWorker.OpenDialog() != &request)) {
        if (libraryWorker.OpenDialog() == &request) libraryWorker.RequestDialogClose();
        SleepMilliseconds(10);
    }
    e.library.dialogOpen = 0;
    e.library.dialogKind = kLibraryDialogNone;
    fileDialogSemaphore.Release(1);
}

}  // namespace nevik
