// sharedVfs: the process-wide root with the "res" archive and the "user" folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "vfs/shared_vfs.h"
#include "support/vfs/vfs_test_support.h"

namespace nevik {
namespace {

TEST(SharedVfs, SetUpMountsTheArchiveAndTheUserFolderAndTearDownDropsThem) {
    EXPECT_FALSE(SharedVfs());
    SetUpSharedVfs();
    Ref<VfsDirectory> root = SharedVfs();
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->Exists("res"));
    EXPECT_TRUE(root->Exists("user"));
    EXPECT_EQ(root->HostPath("/user/programs"), UserFolderPath() + "/programs");

    // The test module's "presets.zip" holds two categories with one program each (packed by
    // cmake -E tar, whose order follows the host folder: compared sorted).
    Ref<VfsListing> listing = root->OpenListing(kFactoryLibraryRoot);
    ASSERT_TRUE(listing);
    std::vector<std::string> names = test::ListingNames(*listing);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"Dynamics/", "Dynamics/Car Stereo.fxp", "Echoes/", "Echoes/Heavenly Echo.fxp"}));
    Ref<VfsFile> program = root->OpenFile("/res/presets/Dynamics/Car Stereo.fxp", kOpenRead);
    ASSERT_TRUE(program);
    EXPECT_EQ(test::ReadAll(*program), "test program: car stereo\n");

    // A second set-up replaces the root; holders of the old one keep it alive.
    SetUpSharedVfs();
    EXPECT_NE(SharedVfs().get(), root.get());
    EXPECT_TRUE(root->Exists("res"));

    TearDownSharedVfs();
    EXPECT_FALSE(SharedVfs());
    EXPECT_EQ(root->RefCount(), 1);
}

#ifndef _WIN32
// Restores one environment variable when the test ends.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : key(name) {
        if (const char* old = std::getenv(name)) saved = old, hadValue = true;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (hadValue) setenv(key, saved.c_str(), 1);
        else unsetenv(key);
    }

private:
    const char* key;
    std::string saved;
    bool hadValue = false;
};

TEST(SharedVfs, UserFolderFollowsTheXdgDataFolder) {
    struct Case {
        const char* dataHome;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/data/home", "/home/u", "/data/home/Nevikverb"},
        {nullptr, "/home/u", "/home/u/.local/share/Nevikverb"},
        {"", "/home/u", "/home/u/.local/share/Nevikverb"},
        {"relative/path", "/home/u", "/home/u/.local/share/Nevikverb"},  // relative values are ignored
        {nullptr, nullptr, "/Nevikverb"},                                 // no folder at all
    };
    for (const Case& c : cases) {
        ScopedEnv dataHome("XDG_DATA_HOME", c.dataHome);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(UserFolderPath(), c.expected);
    }
}
#else
TEST(SharedVfs, UserFolderIsTheApplicationDataFolderFollowedByNevikverb) {
    const std::string path = UserFolderPath();
    ASSERT_GT(path.size(), 10u);
    EXPECT_EQ(path.substr(path.size() - 10), "/Nevikverb");
}
#endif

}  // namespace
}  // namespace nevik
