// OS services: on Linux the questions, file dialogs and the file browser go to the desktop's
// programs (zenity or kdialog, xdg-open), started without a shell; without them the services
// answer honestly that nothing can be shown. Without a window system the clipboard is the
// process's own and holds no text until something is copied (the text field's copy and paste
// through it: widgets_test.cpp).
//
// The desktop programs are stand-ins: small scripts on a PATH made for the test, which record
// their arguments one per line and answer as a script says.

#include "neviklib/platform-services.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace nevik::test {
namespace {

#ifndef _WIN32

// PATH set to a private folder (with /bin for the scripts' own shell) and DISPLAY set, for the
// life of the test.
class DesktopPrograms : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/nevik-desktop-XXXXXX";
        folder = mkdtemp(pattern);
        Save("PATH");
        Save("DISPLAY");
        Save("WAYLAND_DISPLAY");
        Save("XDG_CURRENT_DESKTOP");
        setenv("PATH", folder.c_str(), 1);
        setenv("DISPLAY", ":99", 1);
        unsetenv("XDG_CURRENT_DESKTOP");
    }
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            if (value.second) setenv(name.c_str(), value.first.c_str(), 1);
            else unsetenv(name.c_str());
        }
        const std::string command = "rm -rf '" + folder + "'";
        (void)std::system(command.c_str());
    }
    void Save(const char* name) {
        const char* value = std::getenv(name);
        saved.push_back({name, {value ? value : "", value != nullptr}});
    }
    // A stand-in program: records its arguments into <name>.args, then runs `body`.
    void Program(const char* name, const std::string& body) {
        const std::string path = folder + "/" + name;
        std::ofstream script(path);
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << folder << "/" << name
               << ".args'\n"
               << body << "\n";
        script.close();
        chmod(path.c_str(), 0755);
    }
    std::vector<std::string> Arguments(const char* name) const {
        std::ifstream in(folder + "/" + name + ".args");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& line) {
        for (const std::string& each : lines)
            if (each == line) return true;
        return false;
    }

    std::string folder;
    std::vector<std::pair<std::string, std::pair<std::string, bool>>> saved;
};

TEST_F(DesktopPrograms, WithoutADialogProgramNothingCanBeShown) {
    FileDialogRequest request{};
    std::snprintf(request.resultPath, sizeof request.resultPath, "stale");
    EXPECT_NE(FileDialogUnavailableReason(), nullptr);
    EXPECT_FALSE(ConfirmAvailable());
    EXPECT_FALSE(ChooseFile(request));
    EXPECT_TRUE(request.finished.load());
    EXPECT_STREQ(request.resultPath, "");
    CloseFileDialog(request);  // nothing open: nothing happens
    EXPECT_FALSE(Confirm("caption", "overwrite %s?", "file"));
    EXPECT_EQ(ReadClipboardText(true), nullptr);
    EXPECT_EQ(OpenClipboardHandles(), 0);
    ReleaseClipboardText(nullptr);
}

TEST_F(DesktopPrograms, NoDisplayNoDialog) {
    Program("zenity", "exit 0");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_NE(FileDialogUnavailableReason(), nullptr);
    EXPECT_FALSE(ConfirmAvailable());
}

// The save dialog gets the folder and the name as one argument however they are spelled, and
// the answer read from the program's output gains the default extension when it has none.
TEST_F(DesktopPrograms, ZenitySaveDialogTakesArgumentsAsTheyAre) {
    Program("zenity", "printf '/tmp/out dir/Lead&#58; A\\n'; exit 0");
    ASSERT_EQ(FileDialogUnavailableReason(), nullptr);
    FileDialogRequest request{};
    std::snprintf(request.initialFolder, sizeof request.initialFolder, "/home/u/it's; $(here)");
    std::snprintf(request.fileName, sizeof request.fileName, "Lead&#58; A.fxp");
    std::snprintf(request.title, sizeof request.title, "Export program");
    request.save = true;
    request.defaultExtension = "fxp";
    request.filter = "Program files (*.fxp)\0*.fxp\0All files\0*.*\0";
    EXPECT_TRUE(ChooseFile(request));
    EXPECT_TRUE(request.finished.load());
    EXPECT_STREQ(request.resultPath, "/tmp/out dir/Lead&#58; A.fxp");
    const std::vector<std::string> arguments = Arguments("zenity");
    EXPECT_TRUE(Has(arguments, "--filename=/home/u/it's; $(here)/Lead&#58; A.fxp"));
    EXPECT_TRUE(Has(arguments, "--save"));
    EXPECT_TRUE(Has(arguments, "--title=Export program"));
    EXPECT_TRUE(Has(arguments, "--file-filter=Program files (*.fxp) | *.fxp"));
}

TEST_F(DesktopPrograms, CancelledDialogGivesNoPath) {
    Program("zenity", "exit 1");
    FileDialogRequest request{};
    EXPECT_FALSE(ChooseFile(request));
    EXPECT_STREQ(request.resultPath, "");
    EXPECT_TRUE(request.finished.load());
}

TEST_F(DesktopPrograms, KdialogIsUsedWhenZenityIsMissing) {
    Program("kdialog", "printf '/tmp/in.fxp\\n'; exit 0");
    FileDialogRequest request{};
    std::snprintf(request.initialFolder, sizeof request.initialFolder, "/home/u");
    request.filter = "Program files (*.fxp)\0*.fxp\0";
    EXPECT_TRUE(ChooseFile(request));
    EXPECT_STREQ(request.resultPath, "/tmp/in.fxp");
    const std::vector<std::string> arguments = Arguments("kdialog");
    EXPECT_TRUE(Has(arguments, "--getopenfilename"));
    EXPECT_TRUE(Has(arguments, "/home/u/"));
    EXPECT_TRUE(Has(arguments, "*.fxp|Program files (*.fxp)"));
}

TEST_F(DesktopPrograms, CloseFileDialogEndsTheDialogProgram) {
    Program("zenity", "exec /bin/sleep 30");
    FileDialogRequest request{};
    std::thread dialog([&request] { ChooseFile(request); });
    const auto start = std::chrono::steady_clock::now();
    while (!request.finished.load()) {
        CloseFileDialog(request);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    dialog.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_STREQ(request.resultPath, "");
    EXPECT_EQ(request.dialogProcess.load(), 0);
}

struct ConfirmCase {
    const char* program;
    int exitStatus;
    bool answer;
};

TEST_F(DesktopPrograms, ConfirmIsTheProgramsExitStatusAndShowsTheTextWithoutMarkup) {
    const ConfirmCase cases[] = {{"zenity", 0, true}, {"zenity", 1, false}, {"kdialog", 0, true}, {"kdialog", 2, false}};
    for (const ConfirmCase& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " exit " + std::to_string(c.exitStatus));
        (void)std::remove((folder + "/zenity").c_str());
        (void)std::remove((folder + "/kdialog").c_str());
        Program(c.program, "exit " + std::to_string(c.exitStatus));
        EXPECT_TRUE(ConfirmAvailable());
        EXPECT_EQ(Confirm("Nevikverb Confirmation", "The program %s already exists.\nOverwrite?", "Lead&#58; A"),
                  c.answer);
        const std::vector<std::string> arguments = Arguments(c.program);
        if (std::string(c.program) == "zenity") {
            EXPECT_TRUE(Has(arguments, "--no-markup"));
            EXPECT_TRUE(Has(arguments, "--text=The program Lead&#58; A already exists."));  // first line
        } else {
            EXPECT_TRUE(Has(arguments, "The program Lead&#58; A already exists."));
        }
    }
}

TEST_F(DesktopPrograms, RevealStartsXdgOpenWithThePathAsItsOneArgument) {
    Program("xdg-open", "printf '%s' \"$#\" > '" + folder + "/count'");
    const std::string path = folder + "/a b; echo 'x' && $(y)";
    RevealFolder(path.c_str());
    std::string count;
    for (int i = 0; i < 500 && count.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(folder + "/count");
        std::getline(in, count);
    }
    EXPECT_EQ(count, "1");
    const std::vector<std::string> arguments = Arguments("xdg-open");
    ASSERT_EQ(arguments.size(), 1u);
    EXPECT_EQ(arguments[0], path);
}

#endif

}  // namespace
}  // namespace nevik::test
