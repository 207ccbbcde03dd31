// OS services: threads and their exit codes, the clock, file and module queries, and the honest
// answers of the services Linux does not have (dialogs, clipboard).

#include "neviklib/platform_services.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace nevik::test {
namespace {

std::uint32_t Twice(void* argument) { return 2u * *static_cast<std::uint32_t*>(argument); }

TEST(PlatformThreads, JoinReturnsTheFunctionsResult) {
    std::uint32_t value = 21;
    std::uint32_t id = 0;
    ThreadHandle thread = StartThread(0, Twice, &value, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(JoinThread(thread), 42u);
    EXPECT_EQ(StartThread(0, nullptr, &value, nullptr), nullptr);
    EXPECT_EQ(JoinThread(nullptr), 0u);
}

TEST(PlatformClock, TicksAdvanceAtTheirFrequency) {
    ASSERT_GT(TickFrequency(), 0);
    const std::int64_t before = Ticks();
    SleepFor(20);
    const double seconds = static_cast<double>(Ticks() - before) / static_cast<double>(TickFrequency());
    EXPECT_GE(seconds, 0.015);  // a lower bound only: a loaded machine may sleep longer
}

TEST(PlatformFiles, CanOpenFileAndModulePath) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "neviklib-can-open.txt";
    std::FILE* out = std::fopen(file.string().c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fclose(out);
    for (FileAccess access : {FileAccess::Exists, FileAccess::Write, FileAccess::ReadWrite})
        EXPECT_TRUE(CanOpenFile(file.string().c_str(), access));
    std::filesystem::remove(file);
    EXPECT_FALSE(CanOpenFile(file.string().c_str(), FileAccess::Exists));
    EXPECT_FALSE(CanOpenFile(nullptr, FileAccess::Exists));

    // This test program contains this function; its path uses '/' only.
    const std::string path = ModulePath(reinterpret_cast<const void*>(&Twice));
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.find('\\'), std::string::npos);
    EXPECT_NE(path.find("neviklib_tests"), std::string::npos) << path;
    EXPECT_TRUE(ModulePath(nullptr).empty());
}

#ifndef _WIN32
TEST(PlatformDialogs, LinuxAnswersNotAvailable) {
    FileDialogRequest request{};
    std::snprintf(request.resultPath, sizeof request.resultPath, "stale");
    EXPECT_FALSE(ChooseFile(request));
    EXPECT_TRUE(request.finished.load());
    EXPECT_STREQ(request.resultPath, "");
    CloseFileDialog(request);  // nothing open: nothing happens
    EXPECT_FALSE(Confirm("caption", "overwrite %s?", "file"));
    EXPECT_EQ(ReadClipboardText(true), nullptr);
    EXPECT_EQ(OpenClipboardHandles(), 0);
    ReleaseClipboardText(nullptr);
}
#endif

}  // namespace
}  // namespace nevik::test
