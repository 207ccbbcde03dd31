// preset_library_test.cpp: the preset tree (locking, sort, getters), the file-name encoding and
// the scan of a host folder.

#include "library/file_name_encoding.h"
#include "library/preset_library.h"
#include "vfs/folder_node.h"
#include "vfs/vfs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace nevik {
namespace {

namespace fs = std::filesystem;

// ---- Helpers --------------------------------------------------------------------------------

struct Snapshot {
    std::vector<std::string> categories;  // in presentation order
    std::vector<std::vector<std::string>> programs;  // per category, in presentation order
    std::vector<std::string> paths;       // program paths in program order
};

// Takes one read lock for the whole snapshot, so the counts and getters all see the same tree.
// EXPECT_TRUE is used rather than ASSERT_TRUE so that a failed getter cannot return from the
// function before Unlock. Categories come in presentation order, each with its programs at indices
// firstProgram up to firstProgram + programCount. The paths are then read by plain program index.
Snapshot Read(PresetLibrary& tree) {
    Snapshot s;
    tree.LockRead();
    const std::int32_t categoryCount = tree.CategoryCount();
    for (std::int32_t i = 0; i < categoryCount; ++i) {
        LibraryCategory category{};
        EXPECT_TRUE(tree.GetCategory(i, category));
        s.categories.emplace_back(category.name);
        s.programs.emplace_back();
        for (std::int32_t p = category.firstProgram; p < category.firstProgram + category.programCount; ++p) {
            LibraryProgram program{};
            EXPECT_TRUE(tree.GetProgram(p, program));
            s.programs.back().emplace_back(program.name);
        }
    }
    for (std::int32_t p = 0; p < tree.ProgramCount(); ++p) {
        LibraryProgram program{};
        EXPECT_TRUE(tree.GetProgram(p, program));
        s.paths.emplace_back(program.path);
    }
    tree.Unlock();
    return s;
}

// Replaces the whole tree under one write lock. Each AddProgram goes to the category added just
// before it and gets the path /x/<category>/<name>.fxp, so a test can tell from the path which
// category a program came from.
void Build(PresetLibrary& tree, const std::vector<std::pair<std::string, std::vector<std::string>>>& content) {
    tree.LockWrite();
    tree.Clear();
    for (const auto& [category, programs] : content) {
        ASSERT_TRUE(tree.AddCategory(category));
        for (const std::string& name : programs) ASSERT_TRUE(tree.AddProgram(name, "/x/" + category + "/" + name + ".fxp"));
    }
    tree.Unlock();
}

// A temporary host folder, removed with the object.
struct TempFolder {
    // The clock ticks and a process-wide counter together give each object its own folder, even
    // for two objects made within one tick.
    TempFolder() {
        static std::atomic<int> counter{0};
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        path = fs::temp_directory_path() /
               ("nevik-library-" + std::to_string(stamp) + "-" + std::to_string(counter.fetch_add(1)));
        fs::create_directories(path);
    }
    ~TempFolder() {
        std::error_code code;
        fs::remove_all(path, code);
    }
    // Each file holds a single "x", which the scan test below still lists, so the scan goes by
    // names and not by content.
    void File(const std::string& relative) {
        fs::create_directories((path / relative).parent_path());
        std::ofstream(path / relative) << "x";
    }
    void Folder(const std::string& relative) { fs::create_directories(path / relative); }
    fs::path path;
};

// ---- File-name encoding -------------------------------------------------------------------

TEST(FileNameEncoding, TheNineForbiddenCharactersBecomeReferencesAndNothingElseChanges) {
    struct Case {
        const char* name;
        const char* encoded;
    };
    // Only the nine characters of the third case change: slash becomes &#47;, colon becomes &#58;,
    // and < and > become &lt; and &gt;. An ampersand and text that already looks like a reference
    // pass unchanged. The empty name gives the empty string with length 0.
    for (const Case c : {Case{"Heavenly Echo 1/2", "Heavenly Echo 1&#47;2"},
                         Case{"Slow Compressor 1:2", "Slow Compressor 1&#58;2"},
                         Case{"\"*/:<>?\\|", "&#34;&#42;&#47;&#58;&lt;&gt;&#63;&#92;&#124;"},
                         Case{"Rock & Roll &#xb2; &rarr;", "Rock & Roll &#xb2; &rarr;"},
                         Case{"", ""}}) {
        char out[128];
        // The return value is the length of the encoded text without the NUL; 128 bytes hold the
        // longest case, the 44-character encoding of the nine characters.
        EXPECT_EQ(EncodeFileName(c.name, out, sizeof out), std::strlen(c.encoded)) << c.name;
        EXPECT_STREQ(out, c.encoded);
    }
}

TEST(FileNameEncoding, ANameThatDoesNotFitIsCutBeforeAWholeReference) {
    // Seven bytes hold six characters and the NUL.
    char out[7];
    EXPECT_EQ(EncodeFileName("ab/cdef", out, sizeof out), 2u);  // "ab&#47;" would need 8 bytes with the NUL
    EXPECT_STREQ(out, "ab");
    // Plain text is cut at six characters: abcdef, length 6.
    EXPECT_EQ(EncodeFileName("abcdefghij", out, sizeof out), 6u);
    EXPECT_STREQ(out, "abcdef");
    // With a size of 0 nothing is written, not even the NUL.
    char untouched = 'q';
    EXPECT_EQ(EncodeFileName("abc", &untouched, 0), 0u);
    EXPECT_EQ(untouched, 'q');
}

TEST(ProgramFileName, OnlyAThreeLetterFxpExtensionInAnyCase) {
    // A name counts when it ends in a dot and fxp in any letter case, so .fxp on its own counts.
    // Names where the extension is fxp followed by more characters do not count, nor does one
    // where the dot is missing or a space sits inside.
    for (const char* name : {"A.fxp", "A.FXP", "A.FxP", "a.b.fxp", ".fxp"}) EXPECT_TRUE(IsProgramFileName(name)) << name;
    for (const char* name : {"A.txt", "A.fxpx", "A.fxp2", "A.fx", "A", "A.fxp.txt", "fxp", "A.f x"})
        EXPECT_FALSE(IsProgramFileName(name)) << name;
}

// ---- Sort ---------------------------------------------------------------------------------

TEST(PresetLibrarySort, CategoriesByByteOrderProgramsByDiscoveryThenName) {
    PresetLibrary tree;
    // Byte order puts uppercase before [ and [ before lowercase, giving R, Z, [, a, b as the
    // category order. The empty category a is still listed.
    Build(tree, {{"b", {"z", "A", "m"}}, {"[Legacy Presets]", {"old"}}, {"Reverb", {"Hall", "Booth"}}, {"a", {}}, {"Z", {"q"}}});
    const Snapshot s = Read(tree);
    EXPECT_EQ(s.categories, (std::vector<std::string>{"Reverb", "Z", "[Legacy Presets]", "a", "b"}));
    EXPECT_EQ(s.programs[0], (std::vector<std::string>{"Booth", "Hall"}));
    EXPECT_EQ(s.programs[2], (std::vector<std::string>{"old"}));
    EXPECT_TRUE(s.programs[3].empty());
    // Programs inside a category are sorted by bytes as well: A, m, z.
    EXPECT_EQ(s.programs[4], (std::vector<std::string>{"A", "m", "z"}));
    // The program order follows the order in which the categories were found, not their names.
    EXPECT_EQ(s.paths.front(), "/x/b/A.fxp");
    // Z was added last, so its only program q ends the program list, just as program index 0 is
    // the first of b's sorted programs.
    EXPECT_EQ(s.paths.back(), "/x/Z/q.fxp");
}

TEST(PresetLibrarySort, LargeCategoriesComeOutSortedAndComplete) {
    PresetLibrary tree;
    std::vector<std::pair<std::string, std::vector<std::string>>> content = {{"One", {}}, {"Two", {}}, {"Three", {}}};
    // A linear congruential step from a fixed seed makes the 300 names repeatable. i % 3 deals
    // them out, 100 per category, and the -i suffix keeps every name unique even when the
    // three-digit part repeats.
    std::uint32_t x = 7;
    for (int i = 0; i < 300; ++i) {
        x = x * 1103515245u + 12345u;
        content[i % 3].second.push_back("P" + std::to_string((x >> 8) % 1000) + "-" + std::to_string(i));
    }
    Build(tree, content);
    const Snapshot s = Read(tree);
    ASSERT_EQ(s.categories, (std::vector<std::string>{"One", "Three", "Two"}));
    // One, Three and Two are presented in byte order; they are the categories added at indices 0,
    // 2 and 1.
    const std::vector<std::size_t> added = {0, 2, 1};  // category index of each presented category
    for (std::size_t c = 0; c < 3; ++c) {
        std::vector<std::string> expected = content[added[c]].second;
        // std::sort on std::string compares character by character, which is byte order for these
        // ASCII names.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(s.programs[c], expected) << s.categories[c];
    }
}

TEST(PresetLibrary, NamesAndPathsAreCutAndAProgramNeedsACategory) {
    PresetLibrary tree;
    tree.LockWrite();
    // With no category yet, the program has nowhere to go and is refused.
    EXPECT_FALSE(tree.AddProgram("orphan", "/x/orphan.fxp"));
    EXPECT_TRUE(tree.AddCategory(std::string(60, 'c')));
    // Too-long text is cut rather than refused, and AddProgram still returns true.
    EXPECT_TRUE(tree.AddProgram(std::string(60, 'n'), std::string(250, 'p')));
    tree.Unlock();
    tree.LockRead();
    LibraryCategory category{};
    LibraryProgram program{};
    ASSERT_TRUE(tree.GetCategory(0, category));
    ASSERT_TRUE(tree.GetProgram(0, program));
    EXPECT_EQ(tree.ProgramCount(), 1);
    tree.Unlock();
    // The structs are read after Unlock because the getters filled the caller's copies. A
    // 60-character name comes back as 47 characters, and a 250-character path as 191.
    EXPECT_EQ(std::string(category.name), std::string(47, 'c'));
    EXPECT_EQ(std::string(program.name), std::string(47, 'n'));
    EXPECT_EQ(std::string(program.path), std::string(191, 'p'));
}

TEST(PresetLibrary, ReadingNeedsTheReadLockAndChangingTheWriteLock) {
    PresetLibrary tree;
    Build(tree, {{"A", {"x"}}});
    // Without a lock the counts read 0 and every call fails, even though the tree holds one
    // category.
    EXPECT_EQ(tree.CategoryCount(), 0);
    EXPECT_EQ(tree.ProgramCount(), 0);
    LibraryCategory category{};
    category.programCount = 99;
    EXPECT_FALSE(tree.GetCategory(0, category));
    // A failed getter leaves its output untouched: programCount stays 99.
    EXPECT_EQ(category.programCount, 99);
    EXPECT_FALSE(tree.AddCategory("B"));
    tree.Clear();  // ignored without the write lock

    tree.LockRead();
    EXPECT_FALSE(tree.AddCategory("B"));
    // The one category is still there, which shows that Clear without the write lock changed
    // nothing. A read lock alone does not allow AddCategory.
    EXPECT_EQ(tree.CategoryCount(), 1);
    EXPECT_FALSE(tree.GetCategory(1, category));
    // Index 1 is past the end and -1 is below zero, so both fail.
    EXPECT_FALSE(tree.GetCategory(-1, category));
    tree.Unlock();
    EXPECT_EQ(tree.State(), 0);
}

// ---- Locking ------------------------------------------------------------------------------

TEST(PresetLibraryLocking, AWriterWaitsForTheReaders) {
    PresetLibrary tree;
    Build(tree, {{"A", {"x"}}});
    tree.LockRead();
    tree.LockRead();
    // State counts the read locks held: 2 here, and 0 once all have been released.
    EXPECT_EQ(tree.State(), 2);
    std::atomic<bool> trying{false}, acquired{false};
    std::thread writer([&] {
        trying = true;
        tree.LockWrite();
        acquired = true;
        tree.Unlock();
    });
    while (!trying) std::this_thread::yield();
    // These yields give the writer time to take the lock if the readers did not block it.
    for (int i = 0; i < 1000; ++i) std::this_thread::yield();
    EXPECT_FALSE(acquired);
    tree.Unlock();
    // One reader still holds the lock, so the writer must still be waiting.
    EXPECT_FALSE(acquired);
    tree.Unlock();
    // The join returns only after the writer has had the lock, once the last reader unlocked.
    writer.join();
    EXPECT_TRUE(acquired);
    EXPECT_EQ(tree.State(), 0);
}

// Writers rebuild the tree completely under one write lock; readers check that what they see is
// whole: either the empty tree or the full one, and every category's range matches its programs.
TEST(PresetLibraryLocking, ReadersNeverSeeAHalfBuiltTree) {
    PresetLibrary tree;
    std::atomic<bool> done{false};
    std::atomic<int> failures{0}, fullReads{0};
    std::thread writer([&] {
        // Runs 200 rounds. Every fifth round (round % 5 == 4) leaves the tree empty, and the
        // others add 3 categories of 8 programs, 24 in all.
        for (int round = 0; round < 200; ++round) {
            tree.LockWrite();
            tree.Clear();
            if (round % 5 != 4) {
                for (const char* category : {"Gamma", "Alpha", "Beta"}) {
                    tree.AddCategory(category);
                    for (int p = 0; p < 8; ++p)
                        tree.AddProgram(std::string(category) + std::to_string(7 - p), std::string("/r/") + category);
                }
            }
            tree.Unlock();
            std::this_thread::yield();
        }
        done = true;
    });
    auto reader = [&] {
        while (!done) {
            tree.LockRead();
            const std::int32_t categories = tree.CategoryCount();
            const std::int32_t programs = tree.ProgramCount();
            // Any other pair of counts would mean a reader saw the tree between a writer's Clear
            // and its last AddProgram.
            bool ok = (categories == 0 && programs == 0) || (categories == 3 && programs == 24);
            std::int32_t covered = 0;
            for (std::int32_t c = 0; ok && c < categories; ++c) {
                LibraryCategory category{};
                ok = tree.GetCategory(c, category) && category.programCount == 8;
                for (std::int32_t p = category.firstProgram; ok && p < category.firstProgram + category.programCount; ++p) {
                    LibraryProgram program{};
                    ok = tree.GetProgram(p, program) && std::strncmp(program.name, category.name, 4) == 0;
                    ++covered;
                }
            }
            // The category ranges together must account for every program the tree reports.
            ok = ok && covered == programs;
            tree.Unlock();
            if (!ok) ++failures;
            if (categories == 3) ++fullReads;
            // The editor reads once a frame; readers that never pause would starve the writer,
            // which the lock (like the plug-in's) does not prevent.
            std::this_thread::yield();
        }
    };
    std::thread readerA(reader), readerB(reader);
    writer.join();
    readerA.join();
    readerB.join();
    EXPECT_EQ(failures, 0);
    // State is back to 0, so no read lock was left held.
    EXPECT_EQ(tree.State(), 0);
}

// ---- Scan ---------------------------------------------------------------------------------

TEST(PresetLibraryScan, CategoryFoldersAndFxpFilesInAnyCaseAreListed) {
    TempFolder folder;
    // Only folders directly under the root become categories, and only fxp files directly inside
    // them become programs. The txt and fxpx files, the dot-named file, the nested Deeper file,
    // the loose file at the root and the .git folder are all left out. Empty is kept as a category
    // with no programs.
    folder.File("programs/Pads/Warm.fxp");
    folder.File("programs/Pads/LOUD.FXP");
    folder.File("programs/Pads/notes.txt");
    folder.File("programs/Pads/Long.fxpx");
    folder.File("programs/Pads/.hidden.fxp");
    folder.File("programs/Pads/Deeper/Lost.fxp");
    folder.File("programs/Loose.fxp");
    folder.Folder("programs/.git");
    folder.Folder("programs/Empty");
    folder.File("programs/Default Folder/One.fxp");

    // The temporary folder is mounted as user on a fresh root, so /user/programs reaches the
    // programs folder inside it.
    const Ref<VfsDirectory> root = MakeRef<VfsDirectory>();
    root->Mount("user", MakeRef<FolderNode>(folder.path.string()));
    PresetLibrary tree;
    Scan(root.get(), "/user/programs", tree);
    const Snapshot s = Read(tree);
    // Categories come out in byte order, and program names lose their extension: LOUD.FXP is
    // listed as LOUD, which sorts before Warm.
    EXPECT_EQ(s.categories, (std::vector<std::string>{"Default Folder", "Empty", "Pads"}));
    ASSERT_EQ(s.programs.size(), 3u);
    EXPECT_EQ(s.programs[0], (std::vector<std::string>{"One"}));
    EXPECT_TRUE(s.programs[1].empty());
    EXPECT_EQ(s.programs[2], (std::vector<std::string>{"LOUD", "Warm"}));
    EXPECT_NE(std::find(s.paths.begin(), s.paths.end(), "/user/programs/Default Folder/One.fxp"), s.paths.end());
    // The stored path keeps the file's own upper-case extension.
    EXPECT_NE(std::find(s.paths.begin(), s.paths.end(), "/user/programs/Pads/LOUD.FXP"), s.paths.end());
}

TEST(PresetLibraryScan, TwoScansInARowGiveTheSameOrder) {
    TempFolder folder;
    // Files are created out of order, so the scan's sorting, not the creation order, decides the
    // result.
    for (const char* file : {"p/B/x.fxp", "p/B/a.fxp", "p/A/m.fxp", "p/C/k.fxp", "p/A/b.fxp"}) folder.File(file);
    const Ref<VfsDirectory> root = MakeRef<VfsDirectory>();
    root->Mount("user", MakeRef<FolderNode>(folder.path.string()));
    PresetLibrary tree;
    Scan(root.get(), "/user/p", tree);
    const Snapshot first = Read(tree);
    // A second scan replaces the tree rather than adding to it, so both snapshots are equal.
    Scan(root.get(), "/user/p", tree);
    const Snapshot second = Read(tree);
    EXPECT_EQ(first.categories, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(first.categories, second.categories);
    EXPECT_EQ(first.programs, second.programs);
}

TEST(PresetLibraryScan, AnUnlistableRootLeavesTheTreeEmpty) {
    PresetLibrary tree;
    Build(tree, {{"Old", {"stale"}}});
    const Ref<VfsDirectory> root = MakeRef<VfsDirectory>();
    // Nothing is mounted at /user, so the root cannot be listed, and the scan still clears the
    // stale category.
    Scan(root.get(), "/user/programs", tree);
    EXPECT_TRUE(Read(tree).categories.empty());
    Build(tree, {{"Old", {"stale"}}});
    // A null root clears the tree as well.
    Scan(nullptr, "/user/programs", tree);
    EXPECT_TRUE(Read(tree).categories.empty());
}

TEST(PresetLibraryScan, AProgramWhosePathWouldBeCutIsLeftOut) {
    TempFolder folder;
    // /user/p/Cat/ is 12 characters, so the 170 characters plus .fxp make 186, within the 191 a
    // stored path keeps. Ten more characters make 196.
    const std::string longName(170, 'n');
    folder.File("p/Cat/" + longName + ".fxp");  // "/user/p/Cat/" + 174 characters: 186, fits
    folder.File("p/Cat/" + longName + "xxxxxxxxxx.fxp");  // 196: would be cut
    const Ref<VfsDirectory> root = MakeRef<VfsDirectory>();
    root->Mount("user", MakeRef<FolderNode>(folder.path.string()));
    PresetLibrary tree;
    Scan(root.get(), "/user/p", tree);
    const Snapshot s = Read(tree);
    // A path that would be cut is left out of the scan, unlike AddProgram, which cuts it and keeps
    // the program.
    ASSERT_EQ(s.paths.size(), 1u);
    EXPECT_EQ(s.paths[0], "/user/p/Cat/" + longName + ".fxp");
}

}  // namespace
}  // namespace nevik
