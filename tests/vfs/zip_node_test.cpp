// ZipNode over archives built in the test: listing order and names, entry reads, refusals, and
// damaged archives (failures, never crashes).

#include <gtest/gtest.h>

#include <thread>

#include "support/vfs/vfs_test_support.h"
#include "support/vfs/zip_builder.h"
#include "vfs/zip_node.h"

namespace nevik {
namespace {

using test::ZipBuilder;

// Stored without compression (no third argument to File), so reading it back checks the stored
// path.
const std::string kCarStereo = "car stereo program bytes";
// Added with the deflate flag set, so reading it back checks inflation of a 3000-byte run.
const std::string kHeavenly(3000, 'h');  // deflates well

// The listing tests depend on this entry order. "Echo/" beside "Echoes/" checks prefix matching at
// a path component, and readme.txt lies outside "presets" so it must never appear in that folder's
// listing.
std::vector<unsigned char> PresetArchive() {
    return ZipBuilder()
        .Directory("presets/")
        .Directory("presets/Dynamics/")
        .File("presets/Dynamics/Car Stereo.fxp", kCarStereo)
        .Directory("presets/Echo/")
        .File("presets/Echo/Single.fxp", "single")
        .Directory("presets/Echoes/")
        .File("presets/Echoes/Heavenly Echo 1&#47;2.fxp", kHeavenly, true)
        .File("readme.txt", "outside the presets folder")
        .Build();
}

// Keeps the archive bytes alive beside the node that reads them.
struct ArchiveFixture : ::testing::Test {
    // Declared before node, so it is built first and destroyed last. The MemoryFile only points
    // into these bytes, so they must outlive the node.
    std::vector<unsigned char> bytes = PresetArchive();
    Ref<ZipNode> node = MakeRef<ZipNode>(MakeRef<MemoryFile>(static_cast<const void*>(bytes.data()), bytes.size()));
};

TEST_F(ArchiveFixture, ListingBelowAFolderGivesEveryDepthInArchiveOrder) {
    ASSERT_TRUE(node->IsOpen());
    Ref<VfsListing> listing = node->OpenListing("presets");
    ASSERT_TRUE(listing);
    // Names are relative to the listed folder, and directories keep their trailing slash. The
    // nested entries follow their folders in the order PresetArchive added them.
    EXPECT_EQ(test::ListingNames(*listing),
              (std::vector<std::string>{"Dynamics/", "Dynamics/Car Stereo.fxp", "Echo/", "Echo/Single.fxp", "Echoes/",
                                        "Echoes/Heavenly Echo 1&#47;2.fxp"}));
}

TEST_F(ArchiveFixture, ListingOfACategoryStopsAtTheComponentBoundary) {
    // Leading and trailing slashes are accepted. "Single.fxp" alone proves that "Echo/" did not
    // also match entries under "Echoes/".
    Ref<VfsListing> listing = node->OpenListing("/presets/Echo/");
    ASSERT_TRUE(listing);
    EXPECT_EQ(test::ListingNames(*listing), (std::vector<std::string>{"Single.fxp"}));
    Ref<VfsListing> missing = node->OpenListing("presets/Reverb");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->Valid());
}

TEST_F(ArchiveFixture, ExistsMatchesWholeNamesCaseSensitively) {
    EXPECT_TRUE(node->Exists("presets/Dynamics/Car Stereo.fxp"));
    EXPECT_TRUE(node->Exists("/presets/"));
    EXPECT_FALSE(node->Exists("presets/dynamics/car stereo.fxp"));
    // Directories are stored with a trailing slash, so the bare folder name is not found.
    EXPECT_FALSE(node->Exists("presets/Dynamics"));
    EXPECT_FALSE(node->Exists(""));
}

TEST_F(ArchiveFixture, OpenFileInflatesStoredAndDeflatedEntriesIntoOwnedBlocks) {
    Ref<VfsFile> stored = node->OpenFile("presets/Dynamics/Car Stereo.fxp", kOpenRead);
    Ref<VfsFile> deflated = node->OpenFile("/presets/Echoes/Heavenly Echo 1&#47;2.fxp", kOpenRead);
    ASSERT_TRUE(stored);
    ASSERT_TRUE(deflated);
    EXPECT_EQ(test::ReadAll(*stored), kCarStereo);
    EXPECT_EQ(test::ReadAll(*deflated), kHeavenly);
    // The cast relies on OpenFile returning a MemoryFile. ownsData shows the inflated bytes sit in
    // a block of the returned file, not in the archive buffer.
    EXPECT_TRUE(static_cast<MemoryFile*>(deflated.get())->ownsData);
}

TEST_F(ArchiveFixture, OnlyReadModeOpensAndMissingEntriesGiveNothing) {
    // Every mode but kOpenRead is refused, including a raw value outside the named constants.
    for (std::int32_t mode : {std::int32_t{kOpenWrite}, std::int32_t{kOpenReadWrite}, std::int32_t{kOpenAppend}, 516})
        EXPECT_FALSE(node->OpenFile("presets/Dynamics/Car Stereo.fxp", mode)) << mode;
    EXPECT_FALSE(node->OpenFile("presets/Dynamics/Missing.fxp", kOpenRead));
}

TEST_F(ArchiveFixture, MountedUnderTheRootFilesResolveThroughIt) {
    Ref<VfsDirectory> root = MakeRef<VfsDirectory>();
    root->Mount("res", node);
    // The mount name "res" is stripped, and the rest of the path resolves inside the archive.
    Ref<VfsFile> file = root->OpenFile("/res/presets/Dynamics/Car Stereo.fxp", kOpenRead);
    ASSERT_TRUE(file);
    EXPECT_EQ(test::ReadAll(*file), kCarStereo);
    EXPECT_FALSE(root->OpenFile("/res/presets/Dynamics/Car Stereo.fxp", kOpenWrite));
    Ref<VfsListing> listing = root->OpenListing("/res/presets/Dynamics");
    ASSERT_TRUE(listing);
    EXPECT_EQ(test::ListingNames(*listing), (std::vector<std::string>{"Car Stereo.fxp"}));
}

// The library worker scans while the editor opens files: the node's lock keeps the one reader
// position consistent, and every returned file is independent.
TEST_F(ArchiveFixture, ConcurrentListingsAndReadsSeeConsistentResults) {
    // Each round both reads a deflated entry and lists the folder, so the two threads interleave
    // the node's file reads and listing scans. Six is the number of entries below "presets".
    auto worker = [&](int rounds, bool* ok) {
        for (int i = 0; i < rounds; ++i) {
            Ref<VfsFile> file = node->OpenFile("/presets/Echoes/Heavenly Echo 1&#47;2.fxp", kOpenRead);
            Ref<VfsListing> listing = node->OpenListing("presets");
            if (!file || test::ReadAll(*file) != kHeavenly || !listing || test::ListingNames(*listing).size() != 6)
                *ok = false;
        }
    };
    // One flag per thread, so the threads never write the same variable, and the gtest assertions
    // run only on the main thread after both joins.
    bool ok1 = true, ok2 = true;
    std::thread a(worker, 200, &ok1);
    std::thread b(worker, 200, &ok2);
    a.join();
    b.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
}

TEST(ZipNode, EntriesAboveSixteenMebibytesAreRefused) {
    // Exactly kZipEntrySizeLimit zero bytes, which deflate very small. The second entry below is
    // one byte longer.
    const std::string limit(static_cast<std::size_t>(kZipEntrySizeLimit), '\0');
    std::vector<unsigned char> bytes = ZipBuilder()
                                           .File("limit.bin", limit, true)
                                           .File("above.bin", limit + '\0', true)
                                           .Build();
    Ref<ZipNode> node = MakeRef<ZipNode>(MakeRef<MemoryFile>(static_cast<const void*>(bytes.data()), bytes.size()));
    Ref<VfsFile> atLimit = node->OpenFile("limit.bin", kOpenRead);
    ASSERT_TRUE(atLimit);
    // The entry of exactly the limit opens with its full size, so the limit is inclusive.
    EXPECT_EQ(static_cast<MemoryFile*>(atLimit.get())->size, kZipEntrySizeLimit);
    EXPECT_FALSE(node->OpenFile("above.bin", kOpenRead));
}

TEST(ZipNode, DamagedEntriesAreRefusedWhileTheRestOfTheArchiveWorks) {
    // Each damaged entry differs from a plain File entry only in one overridden field. good.fxp
    // comes after them, which checks that a refusal does not spoil later lookups.
    std::vector<unsigned char> bytes =
        ZipBuilder()
            .Entry({"bad-crc.fxp", "payload", false, 0x12345678u, {}})
            .Entry({"bad-crc-deflated.fxp", std::string(500, 'x'), true, 0x1u, {}})
            .Entry({"too-short.fxp", std::string(500, 'y'), true, {}, 100u})
            .Entry({"too-long.fxp", "short", false, {}, 4000u})
            .File("good.fxp", "good")
            .Build();
    Ref<ZipNode> node = MakeRef<ZipNode>(MakeRef<MemoryFile>(static_cast<const void*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(node->IsOpen());
    for (const char* name : {"bad-crc.fxp", "bad-crc-deflated.fxp", "too-short.fxp", "too-long.fxp"})
        EXPECT_FALSE(node->OpenFile(name, kOpenRead)) << name;
    Ref<VfsFile> good = node->OpenFile("good.fxp", kOpenRead);
    ASSERT_TRUE(good);
    EXPECT_EQ(test::ReadAll(*good), "good");
}

TEST(ZipNode, UnreadableArchivesGiveANodeWithoutReaderThatFailsEverything) {
    const std::vector<unsigned char> archive = PresetArchive();
    // Inputs are an empty buffer, 64 bytes without any zip structure, a cut 40 bytes in, and the
    // archive minus its last 22 bytes, the size of a zip end-of-central-directory record without a
    // comment.
    std::vector<std::vector<unsigned char>> inputs = {
        {},
        std::vector<unsigned char>(64, 0xAB),
        std::vector<unsigned char>(archive.begin(), archive.begin() + 40),       // cut inside the data
        std::vector<unsigned char>(archive.begin(), archive.end() - 22),         // no end record
    };
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::vector<unsigned char>& input = inputs[i];
        Ref<ZipNode> node = MakeRef<ZipNode>(MakeRef<MemoryFile>(static_cast<const void*>(input.data()), input.size()));
        EXPECT_FALSE(node->IsOpen()) << i;
        EXPECT_FALSE(node->Exists("presets/")) << i;
        EXPECT_FALSE(node->OpenFile("presets/Dynamics/Car Stereo.fxp", kOpenRead)) << i;
        EXPECT_FALSE(node->OpenListing("presets")) << i;
    }
    // A node built without any source file still constructs and reports itself not open.
    Ref<ZipNode> withoutFile = MakeRef<ZipNode>(nullptr);
    ASSERT_TRUE(withoutFile);
    EXPECT_FALSE(withoutFile->IsOpen());
}

// Every cut and every single-byte change of a small archive must leave the node usable: each
// operation either works or fails, and nothing reads outside the archive (checked under ASan).
TEST(ZipNode, EveryTruncationAndByteFlipFailsSafely) {
    // Kept small because the loops below open one node per cut and three per byte.
    const std::vector<unsigned char> archive = ZipBuilder()
                                                   .Directory("presets/")
                                                   .File("presets/a.fxp", std::string(200, 'a'), true)
                                                   .File("presets/b.fxp", "bbbb")
                                                   .Build();
    // Results are ignored on purpose. The function only drives listing, opening, reading and
    // lookup over the damaged bytes, so a crash or an out-of-bounds read is the only failure.
    auto exercise = [](const std::vector<unsigned char>& input) {
        Ref<ZipNode> node = MakeRef<ZipNode>(MakeRef<MemoryFile>(static_cast<const void*>(input.data()), input.size()));
        if (Ref<VfsListing> listing = node->OpenListing("presets")) {
            for (; listing->Valid(); listing->Next()) {
                if (listing->Kind() != kEntryFile) continue;
                // Names from the damaged listing are fed back into OpenFile, so corrupt names are
                // exercised too.
                if (Ref<VfsFile> file = node->OpenFile("presets/" + std::string(listing->Name()), kOpenRead))
                    test::ReadAll(*file);
            }
        }
        node->Exists("presets/b.fxp");
    };
    for (std::size_t cut = 0; cut < archive.size(); ++cut)
        exercise(std::vector<unsigned char>(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(cut)));
    for (std::size_t i = 0; i < archive.size(); ++i) {
        // Each byte is damaged three ways: the lowest bit flipped, the highest bit flipped, and
        // all bits inverted.
        for (unsigned flip : {0x01u, 0x80u, 0xFFu}) {
            std::vector<unsigned char> damaged = archive;
            damaged[i] = static_cast<unsigned char>(damaged[i] ^ flip);
            exercise(damaged);
        }
    }
    // The test makes no expectations of its own, so SUCCEED records that it ran to the end.
    SUCCEED();
}

}  // namespace
}  // namespace nevik
