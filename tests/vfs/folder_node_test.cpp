// FolderNode over a temporary host folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "vfs/folder_node.h"
#include "vfs/vfs_test_support.h"

namespace nevik {
namespace {

struct FolderFixture : ::testing::Test {
    test::TempFolder folder;
    Ref<FolderNode> node;
    void SetUp() override {
        folder.WriteFile("programs/Default Folder/One.fxp", "one");
        folder.WriteFile("programs/Default Folder/Two&#47;Three.fxp", "two");
        folder.WriteFile("top.txt", "top");
        node = MakeRef<FolderNode>(folder.Path());  // no trailing '/': one is appended
    }
};

TEST_F(FolderFixture, BasePathGetsATrailingSlashAndHostPathAppends) {
    EXPECT_EQ(node->BasePath(), folder.Path() + "/");
    EXPECT_EQ(node->HostPath("programs"), folder.Path() + "/programs");
    EXPECT_EQ(node->HostPath("/programs"), folder.Path() + "/programs");
    for (const char* base : {"", "base/"}) {
        Ref<FolderNode> other = MakeRef<FolderNode>(base);
        ASSERT_TRUE(other);
        EXPECT_EQ(other->BasePath(), base);
    }
}

TEST_F(FolderFixture, ExistsIsTrueForFilesOnly) {
    EXPECT_TRUE(node->Exists("top.txt"));
    EXPECT_TRUE(node->Exists("/programs/Default Folder/One.fxp"));
    EXPECT_FALSE(node->Exists("programs"));
    EXPECT_FALSE(node->Exists("programs/Default Folder"));
    EXPECT_FALSE(node->Exists("missing.fxp"));
}

TEST_F(FolderFixture, OpenFileUsesTheOpenModeCodes) {
    Ref<VfsFile> read = node->OpenFile("programs/Default Folder/One.fxp", kOpenRead);
    ASSERT_TRUE(read);
    EXPECT_EQ(test::ReadAll(*read), "one");
    EXPECT_FALSE(node->OpenFile("top.txt", 516));
    EXPECT_FALSE(node->OpenFile("new.fxp", kOpenRead));
    {
        Ref<VfsFile> written = node->OpenFile("new.fxp", kOpenWrite);
        ASSERT_TRUE(written);
        EXPECT_EQ(written->Write("abc", 1, 3), 3u);
    }
    EXPECT_EQ(folder.ReadFile("new.fxp"), "abc");
}

TEST_F(FolderFixture, ListingReportsFilesAndFoldersWithTheirKinds) {
    Ref<VfsListing> listing = node->OpenListing("programs/Default Folder");
    ASSERT_TRUE(listing);
    std::vector<std::string> names = test::ListingNames(*listing);
    names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& n) { return n == "./" || n == "../"; }),
                names.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"One.fxp", "Two&#47;Three.fxp"}));

    Ref<VfsListing> top = node->OpenListing("/");
    ASSERT_TRUE(top);
    std::vector<std::string> topNames = test::ListingNames(*top);
    EXPECT_NE(std::find(topNames.begin(), topNames.end(), "programs/"), topNames.end());
    EXPECT_NE(std::find(topNames.begin(), topNames.end(), "top.txt"), topNames.end());
    EXPECT_FALSE(node->OpenListing("missing"));
}

TEST_F(FolderFixture, MakeDirectoryCreatesOneLevelAndAcceptsExistingFolders) {
    node->MakeDirectory("programs/New Category");
    node->MakeDirectory("programs/New Category");
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path() + "/programs/New Category"));
    node->MakeDirectory("a/b/c");  // one level only: the parents do not exist
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/a"));
}

// Names reach the node from program and category names: none may lead out of the folder.
TEST_F(FolderFixture, PathsWithParentComponentsAreRefused) {
    test::TempFolder outside;
    outside.WriteFile("secret.txt", "secret");
    Ref<FolderNode> inner = MakeRef<FolderNode>(folder.Path() + "/programs");
    const std::string escape = "../../" + std::filesystem::path(outside.Path()).filename().string() + "/secret.txt";
    for (const std::string& path : {std::string(".."), std::string("../top.txt"), std::string("Default Folder/../../top.txt"),
                                    std::string("..\\top.txt"), escape}) {
        EXPECT_FALSE(inner->Exists(path)) << path;
        EXPECT_FALSE(inner->OpenFile(path, kOpenRead)) << path;
        EXPECT_FALSE(inner->OpenListing(path)) << path;
        EXPECT_EQ(inner->HostPath(path), "") << path;
    }
    inner->MakeDirectory("../escaped");
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/escaped"));
    // Names that merely contain dots are ordinary names.
    folder.WriteFile("programs/..hidden..fxp", "dots");
    EXPECT_TRUE(inner->Exists("..hidden..fxp"));
}

}  // namespace
}  // namespace nevik
