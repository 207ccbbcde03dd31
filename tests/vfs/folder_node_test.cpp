// FolderNode over a temporary host folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "vfs/folder_node.h"
#include "support/vfs/vfs_test_support.h"

namespace nevik {
namespace {

// Each test gets a fresh temporary folder holding two programs in "programs/Default Folder" and
// one top-level file. "Two&#47;Three.fxp" is a single file name with those characters, not a
// subfolder.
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
    // A missing trailing slash is added, and a leading slash on the argument is dropped before
    // joining, so both HostPath forms give the same path.
    EXPECT_EQ(node->BasePath(), folder.Path() + "/");
    EXPECT_EQ(node->HostPath("programs"), folder.Path() + "/programs");
    EXPECT_EQ(node->HostPath("/programs"), folder.Path() + "/programs");
    // An empty base stays empty, and one that already ends in '/' gets no second slash.
    for (const char* base : {"", "base/"}) {
        Ref<FolderNode> other = MakeRef<FolderNode>(base);
        ASSERT_TRUE(other);
        EXPECT_EQ(other->BasePath(), base);
    }
}

TEST_F(FolderFixture, ExistsIsTrueForFilesOnly) {
    EXPECT_TRUE(node->Exists("top.txt"));
    EXPECT_TRUE(node->Exists("/programs/Default Folder/One.fxp"));
    // Exists answers for files only, so folders report false even though they are on disk.
    EXPECT_FALSE(node->Exists("programs"));
    EXPECT_FALSE(node->Exists("programs/Default Folder"));
    EXPECT_FALSE(node->Exists("missing.fxp"));
}

TEST_F(FolderFixture, OpenFileUsesTheOpenModeCodes) {
    Ref<VfsFile> read = node->OpenFile("programs/Default Folder/One.fxp", kOpenRead);
    ASSERT_TRUE(read);
    EXPECT_EQ(test::ReadAll(*read), "one");
    // 516 is not one of the accepted open mode codes (StdioModeOf also rejects it), so even an
    // existing file does not open.
    EXPECT_FALSE(node->OpenFile("top.txt", 516));
    // Read mode does not create a file; write mode does, as the next block shows.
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
    // The listing may include "./" and "../" entries, which are dropped so the comparison covers
    // only real entries.
    names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& n) { return n == "./" || n == "../"; }),
                names.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"One.fxp", "Two&#47;Three.fxp"}));

    Ref<VfsListing> top = node->OpenListing("/");
    ASSERT_TRUE(top);
    std::vector<std::string> topNames = test::ListingNames(*top);
    // Folders are listed with a trailing '/', files without one.
    EXPECT_NE(std::find(topNames.begin(), topNames.end(), "programs/"), topNames.end());
    EXPECT_NE(std::find(topNames.begin(), topNames.end(), "top.txt"), topNames.end());
    EXPECT_FALSE(node->OpenListing("missing"));
}

TEST_F(FolderFixture, MakeDirectoryCreatesOneLevelAndAcceptsExistingFolders) {
    node->MakeDirectory("programs/New Category");
    node->MakeDirectory("programs/New Category");
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path() + "/programs/New Category"));
    // Creation does not make missing parents, so the whole call creates nothing.
    node->MakeDirectory("a/b/c");  // one level only: the parents do not exist
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/a"));
}

// Names reach the node from program and category names: none may lead out of the folder.
TEST_F(FolderFixture, PathsWithParentComponentsAreRefused) {
    test::TempFolder outside;
    outside.WriteFile("secret.txt", "secret");
    Ref<FolderNode> inner = MakeRef<FolderNode>(folder.Path() + "/programs");
    // From folder/programs, two ".." steps reach the shared temporary parent, then the name leads
    // into the separate outside folder.
    const std::string escape = "../../" + std::filesystem::path(outside.Path()).filename().string() + "/secret.txt";
    for (const std::string& path : {std::string(".."), std::string("../top.txt"), std::string("Default Folder/../../top.txt"),
                                    std::string("..\\top.txt"), escape}) {
        EXPECT_FALSE(inner->Exists(path)) << path;
        EXPECT_FALSE(inner->OpenFile(path, kOpenRead)) << path;
        EXPECT_FALSE(inner->OpenListing(path)) << path;
        // A refused path maps to an empty host path rather than to a path outside the folder.
        EXPECT_EQ(inner->HostPath(path), "") << path;
    }
    inner->MakeDirectory("../escaped");
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/escaped"));
    // Names that merely contain dots are ordinary names.
    folder.WriteFile("programs/..hidden..fxp", "dots");
    EXPECT_TRUE(inner->Exists("..hidden..fxp"));
}

#ifndef _WIN32
// A named pipe or a device in the user's folder is no program file: listed as neither a file nor
// a folder, not said to exist, and refused at once in every mode. fopen of a pipe without a writer
// would wait for one forever, on the editor's thread inside the host's idle call.
TEST_F(FolderFixture, NamedPipesAndDevicesAreNeitherListedAsFilesNorOpened) {
    // A pipe, a symlink to that pipe, and a symlink to /dev/null: following symlinks must not turn
    // them into regular files.
    const std::string fifo = folder.Path() + "/programs/Default Folder/x.fxp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink(fifo, folder.Path() + "/programs/Default Folder/link.fxp");
    std::filesystem::create_symlink("/dev/null", folder.Path() + "/programs/Default Folder/null.fxp");

    Ref<VfsListing> listing = node->OpenListing("programs/Default Folder");
    ASSERT_TRUE(listing);
    for (; listing->Valid(); listing->Next()) {
        const std::string name(listing->Name());
        const bool regular = name == "One.fxp" || name == "Two&#47;Three.fxp";
        if (name == "." || name == "..") continue;
        // Only the two regular files count as kEntryFile; every special entry must report
        // kEntryOther.
        EXPECT_EQ(listing->Kind(), regular ? kEntryFile : kEntryOther) << name;
    }

    for (const char* name : {"x.fxp", "link.fxp", "null.fxp"}) {
        for (const std::int32_t mode : {kOpenRead, kOpenReadWrite, kOpenWrite, kOpenAppend, kOpenReadAppend}) {
            SCOPED_TRACE(std::string(name) + " in mode " + std::to_string(mode));
            const std::string path = std::string("programs/Default Folder/") + name;
            // The check runs on another thread so a blocking open shows up as a one-second timeout
            // instead of hanging the test.
            auto opened = std::async(std::launch::async,
                                     [&] { return node->Exists(path) || static_cast<bool>(node->OpenFile(path, mode)); });
            if (opened.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
                ADD_FAILURE() << "blocked";
                // Release the waiting open: a writer (or reader) on the other end.
                const int other = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
                // Waits before moving on, because the task captures path and mode by reference and
                // they end with this iteration.
                opened.wait();
                if (other >= 0) ::close(other);
                continue;
            }
            EXPECT_FALSE(opened.get());
        }
    }
    EXPECT_EQ(folder.ReadFile("programs/Default Folder/One.fxp"), "one") << "regular files open as before";
}
#endif

}  // namespace
}  // namespace nevik
