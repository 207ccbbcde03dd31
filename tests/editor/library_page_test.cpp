// The library page: the two tabs and their lists (rows, scrolling, selection), loading with one
// click (undoable, freeze and bypass off), SAVE with its folders, encoded names and the
// overwrite question, RESCAN, REVEAL, and IMPORT and EXPORT through the library worker's file
// dialog. Also what goes wrong: a file that cannot be written, a cancelled overwrite and a
// category that a rescan removed.
//
// Each test has a private user folder ($XDG_DATA_HOME in /tmp, mounted as "/user" by the shared
// file system) and the real factory archive of the module's resources. The desktop is scripted:
// the overwrite question, the file browser and the file dialog (worker hooks) answer as the test
// says and record what they were asked.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/os_services.h"
#include "support/editor/editor_harness.h"
#include "library/library_worker.h"
#include "program/program_file.h"
#include "vfs/shared_vfs.h"

namespace nevik::test {
namespace {

// ---- The scripted desktop --------------------------------------------------------------------

struct DesktopScript {
    bool answer = true;                // the overwrite question's answer
    int asked = 0;
    std::string caption, text;
    std::vector<std::string> revealed;
};
DesktopScript desktop;

bool AskScripted(const char* caption, const char* text) {
    ++desktop.asked;
    desktop.caption = caption;
    desktop.text = text;
    return desktop.answer;
}
void RevealScripted(const char* hostPath) { desktop.revealed.push_back(hostPath); }

// The file dialog the worker shows. Written by the test before it clicks and read after the
// request is finished (the request's atomic flag orders them).
struct DialogScript {
    std::string answer;                // the path the user picks; empty: cancel
    std::atomic<bool> stayOpen{false}; // the dialog waits until it is closed or released
    std::atomic<bool> closeAsked{false};
    std::atomic<int> shown{0};
    bool save = false;
    std::string fileName;
};
DialogScript dialog;
constexpr char kBarrierTitle[] = "barrier";

const FileDialogHooks kScriptedHooks = {
    [](FileDialogRequest* request) { return request->finished.load(); },
    [](FileDialogRequest* request) { request->finished.store(true); },
    [](FileDialogRequest* request) {
        request->resultPath[0] = '\0';
        if (std::strcmp(request->title, kBarrierTitle) != 0) {
            dialog.save = request->save;
            dialog.fileName = request->fileName;
            ++dialog.shown;
            while (dialog.stayOpen && !dialog.closeAsked) SleepMilliseconds(1);
            if (!dialog.closeAsked)
                std::snprintf(request->resultPath, sizeof request->resultPath, "%s", dialog.answer.c_str());
        }
        request->finished.store(true);
    },
    [](FileDialogRequest*) { dialog.closeAsked = true; },
};

// ---- Fixture ---------------------------------------------------------------------------------

class LibraryPage : public EditorHarness {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/nevik-library-XXXXXX";
        home = mkdtemp(pattern);
        if (const char* old = std::getenv("XDG_DATA_HOME")) savedHome = old, hadHome = true;
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        programs = home + "/Nevikverb/programs";
        desktop = DesktopScript{};
        dialog.answer.clear();
        dialog.stayOpen = false;
        dialog.closeAsked = false;
        dialog.shown = 0;

        MakeEditor();
        LibraryWorker::SetFileDialogHooks(&kScriptedHooks);
        WorkerBarrier();
        SetUpSharedVfs();  // mounts this test's user folder
        libraryWorker.PostScan(kFactoryLibraryRoot, &factoryLibrary);
        Rescan();
        editor->library.desktop = LibraryDesktop{AskScripted, RevealScripted, nullptr};
        editor->pageState.page = kPageLibrary;
    }
    void TearDown() override {
        DropEditor();
        WorkerBarrier();
        LibraryWorker::SetFileDialogHooks(PlatformFileDialogHooks());
        if (hadHome) setenv("XDG_DATA_HOME", savedHome.c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
        const std::string command = "chmod -R u+w '" + home + "' && rm -rf '" + home + "'";
        (void)std::system(command.c_str());
    }

    // Returns once the worker has handled everything posted before: commands run in order.
    static void WorkerBarrier() {
        FileDialogRequest request{};
        std::snprintf(request.title, sizeof request.title, "%s", kBarrierTitle);
        libraryWorker.PostFileDialog(&request);
        while (!request.finished.load() || libraryWorker.OpenDialog() == &request) SleepMilliseconds(1);
    }
    static void Rescan() {
        libraryWorker.PostScan(kUserLibraryRoot, &userLibrary);
        WorkerBarrier();
    }

    // Frames until `done` holds (the worker checks its ring every 10 ms); false after 5 s.
    template <class Condition>
    bool FramesUntil(Condition done) {
        for (int i = 0; i < 1000; ++i) {
            if (done()) return true;
            Frame();
            SleepMilliseconds(5);
        }
        return done();
    }

    // User folder contents: categories with `each` program files named P0, P1, ...
    void MakeCategory(const std::string& name, int each) {
        const std::string folder = programs + "/" + name;
        (void)std::system(("mkdir -p '" + folder + "'").c_str());
        for (int i = 0; i < each; ++i) WriteProgram(folder + "/P" + std::to_string(i) + ".fxp", instance.bank->Slot(0));
    }
    static void WriteProgram(const std::string& path, const ProgramRecord& record) {
        std::uint8_t bytes[kProgramFileSize];
        const std::size_t size = EncodeProgramFile(bytes, sizeof bytes, record);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    }
    static long FileSize(const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? static_cast<long>(info.st_size) : -1;
    }
    void ClearUserFolder() { (void)std::system(("rm -rf '" + home + "/Nevikverb'").c_str()); }
    void SetName(const char* name) {
        std::memset(instance.bank->currentRecord.name, 0, sizeof instance.bank->currentRecord.name);
        std::snprintf(instance.bank->currentRecord.name, sizeof instance.bank->currentRecord.name, "%s", name);
    }
    // An edit since the last save, as the frame records one.
    void MarkModified() {
        editor->CurrentHistory().Append(instance.bank->currentRecord, editor->pageState);
        ASSERT_TRUE(editor->CurrentHistory().Modified());
    }

    // Top row and lists, in page units.
    UiPoint FactoryTab() const { return Unit(6.0f, 11.0f); }
    UiPoint UserTab() const { return Unit(11.5f, 11.0f); }
    UiPoint Import() const { return Unit(16.0f, 11.0f); }
    UiPoint Export() const { return Unit(19.0f, 11.0f); }
    UiPoint Save() const { return Unit(21.75f, 11.0f); }
    UiPoint RescanButton() const { return Unit(24.5f, 11.0f); }
    UiPoint Reveal() const { return Unit(27.5f, 11.0f); }
    UiPoint CategoryRow(float y) const { return Unit(5.0f, y); }
    UiPoint ProgramRow(float y) const { return Unit(18.0f, y); }
    UiPoint Undo() const { return Unit(1.5f, 11.0f); }
    void Wheel(UiPoint at, int notches) {
        MoveTo(at.x, at.y);
        Frame();
        Send(kEventWheelY, at.x, at.y, static_cast<std::uint8_t>(static_cast<std::int8_t>(notches)));
        Frame();
    }

    std::string home, programs, savedHome;
    bool hadHome = false;
};

// ---- Tabs and lists --------------------------------------------------------------------------

TEST_F(LibraryPage, FactoryTabGreysTheUserActions) {
    MakeCategory("Mine", 1);
    Rescan();
    editor->library.userView.selectedCategory = 0;
    EXPECT_EQ(editor->pageState.libraryView, 1);
    for (const UiPoint p : {Save(), RescanButton(), Reveal()}) Click(p);
    EXPECT_EQ(FileSize(programs + "/Default Folder"), -1);
    EXPECT_EQ(FileSize(programs + "/Mine/P0.fxp"), static_cast<long>(kProgramFileSize));
    EXPECT_TRUE(desktop.revealed.empty());
    EXPECT_EQ(editor->library.userView.selectedCategory, 0) << "RESCAN did not run";
    EXPECT_EQ(desktop.asked, 0);

    Click(UserTab());
    EXPECT_EQ(editor->pageState.libraryView, 2);
    Click(Reveal());
    ASSERT_EQ(desktop.revealed.size(), 1u);
    EXPECT_EQ(desktop.revealed[0], programs + "/Mine");
}

struct RowCase {
    int categories;
    int notches;      // wheel over the category list before the click
    float clickY;     // units
    int selected;     // expected selection, -1: nothing under the pointer
    float scroll;     // expected categoryScroll after the frames
};

TEST_F(LibraryPage, CategoryRowsSitFromTheTopAndScrollOneRowPerNotch) {
    const RowCase cases[] = {
        {3, 0, 9.5f, 0, 1.5f},   {3, 0, 8.5f, 1, 1.5f},    {3, 0, 7.5f, 2, 1.5f},
        {3, 0, 6.5f, -1, 1.5f},  {3, -2, 9.5f, 0, 1.5f},   // the thumb fills its track: no scrolling
        {20, 0, 9.5f, 0, 15.5f}, {20, 0, 1.5f, 8, 15.5f},  {20, 0, 0.5f, -1, 15.5f},  // below the window
        {20, -1, 9.5f, 1, 14.5f}, {20, -3, 1.5f, 11, 12.5f}, {20, -30, 1.5f, 19, 4.5f},
    };
    Click(UserTab());
    int made = -1;
    for (const RowCase& c : cases) {
        SCOPED_TRACE("categories " + std::to_string(c.categories) + " notches " + std::to_string(c.notches) +
                     " y " + std::to_string(c.clickY));
        if (made != c.categories) {
            ClearUserFolder();
            for (int i = 0; i < c.categories; ++i) MakeCategory((i < 10 ? "C0" : "C") + std::to_string(i), 1);
            Rescan();
            made = c.categories;
        }
        editor->library.userView = LibraryListView(&userLibrary);
        if (c.notches != 0) Wheel(CategoryRow(5.0f), c.notches);
        Click(CategoryRow(c.clickY));
        EXPECT_EQ(editor->library.userView.selectedCategory, c.selected);
        EXPECT_FLOAT_EQ(editor->library.userView.categoryScroll, c.scroll);
    }
}

TEST_F(LibraryPage, ClickingASelectedCategoryClearsItAndAnotherShowsItsProgramsFromTheTop) {
    MakeCategory("A", 12);
    MakeCategory("B", 3);
    Rescan();
    Click(UserTab());
    Click(CategoryRow(9.5f));
    EXPECT_EQ(editor->library.userView.selectedCategory, 0);
    EXPECT_FLOAT_EQ(editor->library.userView.programScroll, 7.5f) << "12 programs, scrolled to the top";
    Wheel(ProgramRow(5.0f), -2);
    Click(ProgramRow(9.5f));
    EXPECT_EQ(editor->library.userView.selectedProgram, 2) << "two rows scrolled off the top";
    EXPECT_FLOAT_EQ(editor->library.userView.programScroll, 5.5f);

    Click(CategoryRow(8.5f));
    EXPECT_EQ(editor->library.userView.selectedCategory, 1);
    EXPECT_EQ(editor->library.userView.selectedProgram, -1);
    EXPECT_FLOAT_EQ(editor->library.userView.programScroll, 1.5f) << "B from the top";

    Click(CategoryRow(8.5f));
    EXPECT_EQ(editor->library.userView.selectedCategory, -1);
    EXPECT_EQ(editor->library.userView.selectedProgram, -1);
    const std::uint64_t generation = instance.editGeneration;
    const ProgramRecord before = Current();
    instance.requests.resetPending = 0;  // raised by the load above; the stand-in engine never clears it
    Click(ProgramRow(9.5f));  // no program list: nothing there
    EXPECT_EQ(std::memcmp(&before, &Current(), sizeof before), 0);
    EXPECT_GT(instance.editGeneration, generation);
    EXPECT_EQ(instance.requests.resetPending, 0);
}

// Twenty thousand user programs: the program list's thumb stays one unit tall at the top of its
// bar (10u), dragging it runs through the whole list (its centre at the bar's, 5.5u, shows the
// middle; at the bottom the last program), and a press on the bar above it pages up by the
// window of 9 rows.
TEST_F(LibraryPage, TwentyThousandProgramsScrollByDraggingTheThumb) {
    constexpr int kPrograms = 20000;
    constexpr float kTop = kPrograms - 4.5f;
    MakeCategory("Many", kPrograms);
    Rescan();
    Click(UserTab());
    Click(CategoryRow(9.5f));
    ASSERT_EQ(editor->library.userView.selectedCategory, 0);
    EXPECT_FLOAT_EQ(editor->library.userView.programScroll, kTop);
    const float u = editor->unit;

    Drag(Unit(28.5f, 9.75f), 0.0f, -4.0f * u, 8);
    EXPECT_NEAR(editor->library.userView.programScroll, 0.5f * kPrograms, 1.0f);
    if (const char* folder = std::getenv("NEVIK_EDITOR_PICTURES"))  // a look at the thumb
        gl->SavePng(std::string(folder) + "/library-20000-programs.png");
    Drag(Unit(28.5f, 5.25f), 0.0f, -8.0f * u, 8);
    EXPECT_FLOAT_EQ(editor->library.userView.programScroll, 4.5f);
    Click(ProgramRow(1.5f));
    EXPECT_EQ(editor->library.userView.selectedProgram, kPrograms - 1);

    Click(Unit(28.5f, 8.0f));
    EXPECT_FLOAT_EQ(editor->library.userView.programScroll, 13.5f);
    Click(ProgramRow(1.5f));
    EXPECT_EQ(editor->library.userView.selectedProgram, kPrograms - 10);
}

TEST_F(LibraryPage, RescanClearsTheUserSelectionsAndScrollsToTheTop) {
    for (int i = 0; i < 12; ++i) MakeCategory("C" + std::to_string(10 + i), 12);
    Rescan();
    Click(UserTab());
    Wheel(CategoryRow(5.0f), -2);
    Click(CategoryRow(9.5f));
    Wheel(ProgramRow(5.0f), -2);
    Click(ProgramRow(9.5f));
    ASSERT_EQ(editor->library.userView.selectedCategory, 2);
    ASSERT_EQ(editor->library.userView.selectedProgram, 2);
    Click(RescanButton());
    WorkerBarrier();
    Frame();
    EXPECT_EQ(editor->library.userView.selectedCategory, -1);
    EXPECT_EQ(editor->library.userView.selectedProgram, -1);
    EXPECT_FLOAT_EQ(editor->library.userView.categoryScroll, 7.5f);  // the top of 12
    EXPECT_FLOAT_EQ(editor->library.userView.programScroll, kScrolledToTop);
}

// ---- Loading ---------------------------------------------------------------------------------

TEST_F(LibraryPage, LoadingClearsFreezeAndBypassAndIsUndone) {
    const ProgramRecord before = Current();
    instance.requests.freeze = 1;
    instance.requests.bypass = 1;
    Click(CategoryRow(9.5f));  // "Dynamics"
    Click(ProgramRow(8.5f));
    EXPECT_EQ(editor->library.factoryView.selectedProgram, 1);
    EXPECT_NE(std::memcmp(&before, &Current(), sizeof before), 0);
    EXPECT_EQ(instance.requests.freeze, 0);
    EXPECT_EQ(instance.requests.bypass, 0);
    EXPECT_EQ(instance.requests.resetPending, 1);
    Frames(2);  // the snapshot settles
    Click(Undo());
    EXPECT_EQ(std::memcmp(&before, &Current(), sizeof before), 0);
}

// With the mix lock on, programs loaded one after the other all play at the mix the program
// before them had; off, each brings its own. The rest of each program is loaded either way.
TEST_F(LibraryPage, TheMixLockKeepsDryAndWetAcrossLoads) {
    constexpr float kMixes[3][2] = {{10.0f, 90.0f}, {55.0f, 45.0f}, {100.0f, 0.0f}};
    (void)std::system(("mkdir -p '" + programs + "/A'").c_str());
    for (int i = 0; i < 3; ++i) {
        ProgramRecord record = instance.bank->Slot(0);
        record.dryLevel = kMixes[i][0];
        record.wetLevel = kMixes[i][1];
        record.halfLife = static_cast<float>(i + 1);
        WriteProgram(programs + "/A/P" + std::to_string(i) + ".fxp", record);
    }
    Rescan();
    Click(UserTab());
    Click(CategoryRow(9.5f));
    for (const bool lock : {false, true}) {
        SCOPED_TRACE(lock ? "lock on" : "lock off");
        instance.core.programs.keepMixOnLoad.store(lock ? 1 : 0);
        instance.bank->currentRecord.dryLevel = 20.0f;
        instance.bank->currentRecord.wetLevel = 80.0f;
        ++instance.editGeneration;
        Frame();
        for (int i = 0; i < 3; ++i) {
            Click(ProgramRow(9.5f - static_cast<float>(i)));
            ASSERT_EQ(editor->library.userView.selectedProgram, i);
            EXPECT_EQ(Current().halfLife, static_cast<float>(i + 1)) << "P" << i << " is loaded";
            EXPECT_EQ(Current().dryLevel, lock ? 20.0f : kMixes[i][0]) << "P" << i;
            EXPECT_EQ(Current().wetLevel, lock ? 80.0f : kMixes[i][1]) << "P" << i;
        }
    }
}

// Every factory program of the list, clicked where it is shown (scrolled into the window),
// gives the record that the program bank makes of the same file.
TEST_F(LibraryPage, EveryFactoryProgramLoadsThroughAClick) {
    struct Entry {
        std::int32_t category, row, rows;
        std::string path;
    };
    std::vector<Entry> entries;
    factoryLibrary.LockRead();
    for (std::int32_t c = 0; c < factoryLibrary.CategoryCount(); ++c) {
        LibraryCategory category{};
        factoryLibrary.GetCategory(c, category);
        for (std::int32_t j = 0; j < category.programCount; ++j) {
            LibraryProgram program{};
            factoryLibrary.GetProgram(category.firstProgram + j, program);
            entries.push_back(Entry{c, j, category.programCount, program.path});
        }
    }
    factoryLibrary.Unlock();
    ASSERT_GE(entries.size(), 75u);  // every file of the archive

    EditorInstance reference;
    ProgramState& context = reference.core.programs;
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.path);
        const float half = e.rows <= 8 ? 0.5f * static_cast<float>(e.rows) : 4.5f;
        const float top = static_cast<float>(e.rows) - half;
        const float scroll = std::fmax(half, std::fmin(top, top - static_cast<float>(e.row)));
        editor->library.factoryView.selectedCategory = e.category;
        editor->library.factoryView.programScroll = scroll;
        Click(ProgramRow(9.5f + top - scroll - static_cast<float>(e.row)));
        ASSERT_EQ(editor->library.factoryView.selectedProgram, e.row);
        const Ref<VfsFile> file = SharedVfs()->OpenFile(e.path, kOpenRead);
        ASSERT_EQ(reference.bank->LoadProgramFile(context, file.get(), 1), ProgramFileResult::kOk);
        EXPECT_EQ(std::memcmp(&reference.bank->Slot(1), &Current(), sizeof(ProgramRecord)), 0);
    }
}

// A program file whose values no control could set loads with them mended, and the bottom line
// says so; a file that needed nothing says nothing.
TEST_F(LibraryPage, AProgramWithValuesOutOfRangeLoadsMendedAndSaysSo) {
    MakeCategory("A", 2);
    ProgramRecord damaged = instance.bank->Slot(0);
    damaged.outputGain = std::nanf("");
    damaged.lowcut = 1e30f;
    WriteProgram(programs + "/A/P1.fxp", damaged);
    Rescan();
    Click(UserTab());
    Click(CategoryRow(9.5f));

    Click(ProgramRow(9.5f));  // P0, as written
    ASSERT_EQ(editor->library.userView.selectedProgram, 0);
    EXPECT_EQ(editor->library.notice[0], '\0') << editor->library.notice;
    Click(ProgramRow(8.5f));  // P1
    ASSERT_EQ(editor->library.userView.selectedProgram, 1);
    EXPECT_EQ(Current().outputGain, 1.0f) << "Init's, for a value that is not a number";
    EXPECT_EQ(Current().lowcut, 2000.0f) << "the highest lowcut";
    EXPECT_NE(std::strstr(editor->library.notice, "P1 held values out of range"), nullptr) << editor->library.notice;
}

// A named pipe among the program files is not listed (the scan lists regular files only); one
// that takes a listed file's place before the click is refused at once, never waited on.
TEST_F(LibraryPage, ANamedPipeIsNotListedAndIsRefusedWithoutWaiting) {
    MakeCategory("A", 2);
    ASSERT_EQ(::mkfifo((programs + "/A/x.fxp").c_str(), 0600), 0);
    Rescan();
    Click(UserTab());
    Click(CategoryRow(9.5f));
    userLibrary.LockRead();
    LibraryCategory category{};
    ASSERT_TRUE(userLibrary.GetCategory(0, category));
    EXPECT_EQ(category.programCount, 2) << "P0 and P1, not x";
    userLibrary.Unlock();

    (void)std::remove((programs + "/A/P1.fxp").c_str());
    ASSERT_EQ(::mkfifo((programs + "/A/P1.fxp").c_str(), 0600), 0);
    const ProgramRecord before = Current();
    // Should the click wait on the pipe, a writer comes after two seconds and ends the wait.
    std::atomic<bool> clicked{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 200 && !clicked; ++i) SleepMilliseconds(10);
        const int writer = clicked ? -1 : ::open((programs + "/A/P1.fxp").c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
    });
    const auto start = std::chrono::steady_clock::now();
    Click(ProgramRow(8.5f));
    const auto took = std::chrono::steady_clock::now() - start;
    clicked = true;
    watchdog.join();
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_EQ(editor->library.userView.selectedProgram, 1);
    EXPECT_NE(std::strstr(editor->library.notice, "P1 could not be opened"), nullptr) << editor->library.notice;
    EXPECT_EQ(std::memcmp(&before, &Current(), sizeof before), 0);
}

// ---- Saving ----------------------------------------------------------------------------------

TEST_F(LibraryPage, SavingWritesTheEncodedNameIntoDefaultFolderAndAsksBeforeReplacing) {
    SetName("Lead: A/B");
    Click(UserTab());
    MarkModified();
    Click(Save());
    const std::string file = programs + "/Default Folder/Lead&#58; A&#47;B.fxp";
    EXPECT_EQ(FileSize(file), static_cast<long>(kProgramFileSize));
    EXPECT_EQ(desktop.asked, 0);
    EXPECT_FALSE(editor->CurrentHistory().Modified());
    EXPECT_EQ(editor->library.userView.selectedCategory, 0);
    WorkerBarrier();  // the save's rescan
    userLibrary.LockRead();
    LibraryProgram listed{};
    ASSERT_EQ(userLibrary.CategoryCount(), 1);
    ASSERT_TRUE(userLibrary.GetProgram(0, listed));
    userLibrary.Unlock();
    EXPECT_STREQ(listed.name, "Lead&#58; A&#47;B");

    (void)std::system(("truncate -s 0 '" + file + "'").c_str());
    MarkModified();
    Click(Save());
    EXPECT_EQ(desktop.asked, 1);
    EXPECT_EQ(desktop.caption, "Nevikverb Confirmation");
    EXPECT_EQ(desktop.text, "The program Lead&#58; A&#47;B already exists.\nOverwrite?");
    EXPECT_EQ(FileSize(file), static_cast<long>(kProgramFileSize)) << "OK replaces the file";
    EXPECT_FALSE(editor->CurrentHistory().Modified());
}

// Cancelling the question writes nothing and leaves the program marked as modified (saving
// used to set the mark all the same). Asked by the platform's box, and in the page's own line.
TEST_F(LibraryPage, CancelledOverwriteWritesNothingAndKeepsTheProgramModified) {
    for (const bool inPage : {false, true}) {
        SCOPED_TRACE(inPage ? "asked in the page" : "asked by the platform");
        editor->library.desktop.confirm = inPage ? nullptr : AskScripted;
        desktop.answer = false;
        SetName("Lead");
        const std::string file = programs + "/Default Folder/Lead.fxp";
        (void)std::system(("mkdir -p '" + programs + "/Default Folder' && printf old > '" + file + "'").c_str());
        Click(UserTab());
        MarkModified();
        Click(Save());
        if (inPage) {
            EXPECT_TRUE(editor->library.questionOpen);
            EXPECT_STREQ(editor->library.questionName, "Lead");
            Click(Unit(28.75f, 0.5f));  // CANCEL
            EXPECT_FALSE(editor->library.questionOpen);
        }
        EXPECT_EQ(FileSize(file), 3);
        EXPECT_TRUE(editor->CurrentHistory().Modified());

        if (inPage) {
            Click(Save());
            Click(Unit(25.75f, 0.5f));  // OVERWRITE
            EXPECT_EQ(FileSize(file), static_cast<long>(kProgramFileSize));
            EXPECT_FALSE(editor->CurrentHistory().Modified());
        }
    }
}

// A file that cannot be made (a folder in its place; a read-only folder) sets no saved mark and
// says so in the bottom line until the next action (saving used to mark it saved, silently).
TEST_F(LibraryPage, ASaveThatCannotBeWrittenSetsNoMarkAndSaysSo) {
    struct Case {
        const char* what;
        const char* setUp;  // shell command in the Default Folder
    };
    const Case cases[] = {{"a folder in the file's place", "mkdir 'Lead.fxp'"},
                          {"a read-only folder", "chmod a-w ."}};
    SetName("Lead");
    Click(UserTab());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = programs + "/Default Folder";
        ClearUserFolder();
        (void)std::system(("mkdir -p '" + folder + "' && cd '" + folder + "' && " + c.setUp).c_str());
        if (std::string(c.setUp).find("chmod") != std::string::npos && ::access(folder.c_str(), W_OK) == 0) {
            (void)std::system(("chmod u+w '" + folder + "'").c_str());
            continue;  // run as root: a read-only folder takes files all the same
        }
        Rescan();
        editor->library.userView = LibraryListView(&userLibrary);
        MarkModified();
        Click(Save());
        EXPECT_TRUE(editor->CurrentHistory().Modified());
        EXPECT_NE(std::strstr(editor->library.notice, "Lead.fxp"), nullptr) << editor->library.notice;
        EXPECT_EQ(editor->library.userView.selectedCategory, -1);
        Frames(3);
        EXPECT_NE(editor->library.notice[0], '\0') << "the line stays until the next action";
        Click(RescanButton());
        EXPECT_EQ(editor->library.notice[0], '\0');
        (void)std::system(("chmod u+w '" + folder + "'").c_str());
    }
}

// A selection that a rescan (queued by a save, which keeps the selection) left beyond the
// categories is not used as a position: SAVE goes to "Default Folder", REVEAL to the root.
TEST_F(LibraryPage, ACategoryRemovedByARescanIsNotUsed) {
    for (const char* name : {"A", "B", "C"}) MakeCategory(name, 1);
    Rescan();
    Click(UserTab());
    Click(CategoryRow(7.5f));
    ASSERT_EQ(editor->library.userView.selectedCategory, 2);
    (void)std::system(("rm -rf '" + programs + "/B' '" + programs + "/C'").c_str());
    Rescan();
    Frame();
    ASSERT_EQ(editor->library.userView.selectedCategory, 2);

    Click(Reveal());
    ASSERT_EQ(desktop.revealed.size(), 1u);
    EXPECT_EQ(desktop.revealed[0], programs);

    SetName("Kept");
    Click(Save());
    EXPECT_EQ(FileSize(programs + "/Default Folder/Kept.fxp"), static_cast<long>(kProgramFileSize));
    EXPECT_EQ(FileSize(programs + "/A/Kept.fxp"), -1);
    EXPECT_EQ(FileSize(programs + "/Kept.fxp"), -1) << "not at the root, where no scan lists it";
    EXPECT_EQ(editor->library.userView.selectedCategory, 0);
}

// ---- Import and export -----------------------------------------------------------------------

TEST_F(LibraryPage, ExportAndImportGoThroughTheWorkersFileDialog) {
    SetName("Lead: A/B");
    const ProgramRecord exported = Current();
    const std::string file = home + "/exported.fxp";
    dialog.answer = file;
    dialog.stayOpen = true;
    MarkModified();
    Click(Export());
    ASSERT_TRUE(FramesUntil([] { return dialog.shown.load() == 1; }));
    EXPECT_EQ(editor->library.dialogOpen, 1);
    EXPECT_TRUE(dialog.save);
    EXPECT_EQ(dialog.fileName, "Lead&#58; A&#47;B.fxp");
    const std::int32_t position = editor->CurrentHistory().Position();
    Click(Undo());
    EXPECT_EQ(editor->CurrentHistory().Position(), position) << "UNDO is off while the dialog is open";
    dialog.stayOpen = false;
    ASSERT_TRUE(FramesUntil([this] { return editor->library.dialogOpen == 0; }));
    EXPECT_EQ(FileSize(file), static_cast<long>(kProgramFileSize));
    EXPECT_FALSE(editor->CurrentHistory().Modified());
    EXPECT_EQ(fileDialogSemaphore.Value(), 1);

    SetName("Other");
    instance.requests.freeze = 1;
    Frame();
    Click(Import());
    ASSERT_TRUE(FramesUntil([this] { return dialog.shown.load() == 2 && editor->library.dialogOpen == 0; }));
    Frame();
    EXPECT_FALSE(dialog.save);
    EXPECT_EQ(std::memcmp(&exported, &Current(), sizeof exported), 0);
    EXPECT_EQ(instance.requests.freeze, 0);
}

TEST_F(LibraryPage, ClosingTheEditorClosesItsDialog) {
    dialog.answer = home + "/never.fxp";
    dialog.stayOpen = true;
    Click(Export());
    ASSERT_TRUE(FramesUntil([] { return dialog.shown.load() == 1; }));
    DropEditor();
    EXPECT_TRUE(dialog.closeAsked);
    EXPECT_EQ(libraryWorker.OpenDialog(), nullptr);
    EXPECT_EQ(fileDialogSemaphore.Value(), 1);
    EXPECT_EQ(FileSize(home + "/never.fxp"), -1);
}

TEST_F(LibraryPage, DialogsAreOffWhenTheyCannotBeShown) {
    // No dialog program: both actions greyed, the reason in the bottom line.
    editor->library.desktop.dialogUnavailable = [] { return "IMPORT and EXPORT need zenity or kdialog installed"; };
    Click(Import());
    Click(Export());
    EXPECT_EQ(dialog.shown, 0);
    EXPECT_EQ(editor->library.dialogOpen, 0);
    EXPECT_STREQ(editor->library.dialogReason, "IMPORT and EXPORT need zenity or kdialog installed");

    // Another editor of the process has a dialog open.
    editor->library.dialogChecked = false;
    editor->library.desktop.dialogUnavailable = nullptr;
    ASSERT_TRUE(fileDialogSemaphore.TryAcquire());
    Click(Import());
    fileDialogSemaphore.Release(1);
    EXPECT_EQ(editor->library.dialogOpen, 0);
    EXPECT_NE(std::strstr(editor->library.notice, "file dialog"), nullptr);
    WorkerBarrier();
    EXPECT_EQ(dialog.shown, 0);
}

}  // namespace
}  // namespace nevik::test
