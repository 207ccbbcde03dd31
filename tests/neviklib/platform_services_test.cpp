// OS services: the honest answers of the services Linux does not have (dialogs, clipboard).

#include "neviklib/platform-services.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace nevik::test {
namespace {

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
