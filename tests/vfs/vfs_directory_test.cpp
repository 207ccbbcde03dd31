// The mount directory: mounting, resolution, its own listing, and the byte-hash table policy.

#include <gtest/gtest.h>

#include <algorithm>

#include "base/byte_hash.h"
#include "vfs/vfs.h"
#include "support/vfs/vfs_test_support.h"

namespace nevik {
namespace {

using test::ProbeNode;

// The releases and deletions counters are shared by every ProbeNode, so tests can count how many
// probes were released or deleted.
struct DirectoryFixture : ::testing::Test {
    Ref<VfsDirectory> root = MakeRef<VfsDirectory>();
    int releases = 0;
    int deletions = 0;
    Ref<Vfs> Probe() { return MakeRef<ProbeNode>(&releases, &deletions); }
};

TEST_F(DirectoryFixture, SecondMountUnderTheSameNameKeepsTheFirstNode) {
    Ref<Vfs> first = Probe();
    Ref<Vfs> second = Probe();
    root->Mount("res", first);
    root->Mount("/res", second);
    EXPECT_EQ(root->EntryCount(), 1u);
    // The first probe is held by the test and by root; the second is held only by the test, so the
    // second mount did not keep it.
    EXPECT_EQ(first->RefCount(), 2);
    EXPECT_EQ(second->RefCount(), 1);
    EXPECT_EQ(root->HostPath("res/x"), "probe:x");
}

TEST_F(DirectoryFixture, MountNeedsOneNonEmptyComponent) {
    // Each name has zero or more than one component and is refused. Each probe was held only by a
    // temporary, so all five are deleted.
    for (const char* name : {"", "/", "//", "a/b", "a/"}) root->Mount(name, Probe());
    EXPECT_EQ(root->EntryCount(), 0u);
    EXPECT_EQ(deletions, 5);  // nothing kept a reference
}

TEST_F(DirectoryFixture, ExistsResolvesMountNamesAndForwardsLongerPaths) {
    Ref<Vfs> node = Probe();
    root->Mount("res", node);
    EXPECT_TRUE(root->Exists("res"));
    // Leading slashes are skipped before the name is looked up.
    EXPECT_TRUE(root->Exists("///res"));
    EXPECT_FALSE(root->Exists(""));
    EXPECT_FALSE(root->Exists("/"));
    EXPECT_FALSE(root->Exists("Res"));  // names are case-sensitive
    EXPECT_TRUE(root->Exists("/res/presets/Echoes"));
    // Only the part after the mount name and its slash reaches the mounted node.
    EXPECT_EQ(static_cast<ProbeNode*>(node.get())->lastPath, "presets/Echoes");
    EXPECT_FALSE(root->Exists("user/programs"));
}

TEST_F(DirectoryFixture, SingleComponentPathsReachNoChildOperation) {
    Ref<Vfs> node = Probe();
    root->Mount("user", node);
    // A bare mount name is not forwarded to the node, so HostPath, OpenFile and OpenListing all
    // fail on it.
    EXPECT_EQ(root->HostPath("user"), "");
    EXPECT_EQ(root->HostPath("/user/programs"), "probe:programs");
    EXPECT_FALSE(root->OpenFile("user", kOpenRead));
    EXPECT_FALSE(root->OpenListing("user"));
    root->MakeDirectory("/user/programs/Default Folder");
    EXPECT_EQ(static_cast<ProbeNode*>(node.get())->lastPath, "programs/Default Folder");
}

TEST_F(DirectoryFixture, UnmountDropsTheEntryReferenceAndForwardsLongerPaths) {
    Ref<VfsDirectory> inner = MakeRef<VfsDirectory>();
    root->Mount("outer", inner);
    inner->Mount("leaf", Probe());
    // A path longer than one component is passed to the mounted directory, which removes its own
    // "leaf".
    root->Unmount("outer/leaf");
    EXPECT_EQ(inner->EntryCount(), 0u);
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(deletions, 1);
    root->Unmount("outer");
    // Only the test's reference is left once root drops its own.
    EXPECT_EQ(inner->RefCount(), 1);
    root->Unmount("outer");  // a second unmount does nothing
    EXPECT_EQ(root->EntryCount(), 0u);
}

TEST_F(DirectoryFixture, EmptyPathListsOwnEntriesAsDirectories) {
    for (const char* name : {"res", "user", "zz"}) root->Mount(name, Probe());
    Ref<VfsListing> listing = root->OpenListing("/");
    ASSERT_TRUE(listing);
    std::vector<std::string> names = test::ListingNames(*listing);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"res/", "user/", "zz/"}));
    Ref<VfsDirectory> other = MakeRef<VfsDirectory>();
    ASSERT_TRUE(other);
    Ref<VfsListing> empty = other->OpenListing("");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->Valid());
}

TEST_F(DirectoryFixture, TableGrowsAndShrinksByThePrimeListAndKeepsEveryEntry) {
    // 1 entry: 5 buckets; the 13th insertion grows to the first prime >= 26; the 118th to >= 236.
    std::vector<std::pair<int, std::uint32_t>> bucketsAfter;
    for (int i = 0; i < 200; ++i) {
        root->Mount("n" + std::to_string(i), Probe());
        // Index i holds the bucket count after i + 1 insertions, so index 12 is the 13th insertion
        // and index 117 the 118th.
        bucketsAfter.push_back({i + 1, root->BucketCount()});
    }
    EXPECT_EQ(bucketsAfter[0].second, 5u);
    EXPECT_EQ(bucketsAfter[11].second, 5u);
    EXPECT_EQ(bucketsAfter[12].second, 47u);
    EXPECT_EQ(bucketsAfter[116].second, 47u);
    EXPECT_EQ(bucketsAfter[117].second, 367u);
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(root->Exists("n" + std::to_string(i))) << i;

    // Removing down to 91 entries (4 * 91 < 367) shrinks to the first prime >= 45.
    for (int i = 199; i >= 91; --i) root->Unmount("n" + std::to_string(i));
    EXPECT_EQ(root->BucketCount(), 47u);
    for (int i = 0; i < 91; ++i) EXPECT_TRUE(root->Exists("n" + std::to_string(i))) << i;
    for (int i = 90; i >= 0; --i) root->Unmount("n" + std::to_string(i));
    // Removing the last entry frees the table entirely instead of shrinking it to 5 buckets.
    EXPECT_EQ(root->BucketCount(), 0u);
    EXPECT_EQ(deletions, 200);
}

TEST(ByteHash, StartsAtOneAndTakesBytesUnsigned) {
    EXPECT_EQ(ByteHash(""), 1u);
    EXPECT_EQ(ByteHash("res"), 6751u);  // ((1*7+114)*7+101)*7+115
    // Bytes are added as unsigned values, so '\xFF' adds 255 rather than -1: 1*7 + 255.
    EXPECT_EQ(ByteHash("\xFF"), 7u + 255u);
    // 32-bit wrap-around: long names keep hashing without overflow traps.
    EXPECT_EQ(ByteHash(std::string(40, 'a')), ByteHash(std::string(40, 'a')));
}

TEST(ByteHash, PrimeListIsAscendingFromFiveToTwoToTheThirtyOnePlusEleven) {
    const std::uint32_t head[] = {5, 11, 23, 47, 97, 181, 367, 521, 727, 1031, 1451, 2053, 2897, 4099, 5801, 8209, 11587, 16411};
    for (std::size_t i = 0; i < std::size(head); ++i) EXPECT_EQ(kBucketPrimes[i], head[i]);
    EXPECT_EQ(std::size(kBucketPrimes), 52u);
    // The last prime is 2^31 + 11.
    EXPECT_EQ(kBucketPrimes[51], 0x8000000Bu);
    EXPECT_TRUE(std::is_sorted(std::begin(kBucketPrimes), std::end(kBucketPrimes)));
    EXPECT_EQ(BucketCountAtLeast(0), 5u);
    EXPECT_EQ(BucketCountAtLeast(26), 47u);
    // A request above the largest prime is capped at that last entry.
    EXPECT_EQ(BucketCountAtLeast(0xFFFFFFFFull), 0x8000000Bu);
}

}  // namespace
}  // namespace nevik
