// ResourceNode over the test module's resources (tests/vfs/test.resources).

#include <gtest/gtest.h>

#include "vfs/resource_node.h"
#include "support/vfs/vfs_test_support.h"

namespace nevik {
namespace {

// The bytes stored for Sample.fxp in the test module's resources.
const std::string kSample = "NEVIK TEST RESOURCE: sample program bytes\n";

TEST(ResourceNode, NamesAndTypesMatchWithoutRegardToCase) {
    Ref<ResourceNode> node = MakeRef<ResourceNode>();
    // Name and type both match in any letter case, and a leading '/' is ignored.
    for (const char* name : {"Sample.fxp", "SAMPLE.FXP", "sample.Fxp", "/Sample.fxp"}) {
        Ref<VfsFile> file = node->OpenFile(name, kOpenRead);
        ASSERT_TRUE(file) << name;
        EXPECT_EQ(test::ReadAll(*file), kSample) << name;
    }
    Ref<VfsFile> spaced = node->OpenFile("two words.FXP", kOpenWrite);  // the mode is ignored
    ASSERT_TRUE(spaced);
    EXPECT_EQ(test::ReadAll(*spaced), "second test resource, name with spaces\n");
}

TEST(ResourceNode, TheTypeIsThePartAfterTheLastDot) {
    Ref<ResourceNode> node = MakeRef<ResourceNode>();
    // The type is taken after the last dot, so "Sample.fxp.fxp" looks for a resource named
    // "Sample.fxp", and ".fxp" has an empty name.
    for (const char* name : {"Sample", "Sample.", "Sample.zip", "Sample.fxp.fxp", ".fxp", "Missing.fxp", ""})
        EXPECT_FALSE(node->OpenFile(name, kOpenRead)) << name;
}

TEST(ResourceNode, FilesAreReadOnlyMemoryInHostOrder) {
    Ref<ResourceNode> node = MakeRef<ResourceNode>();
    ASSERT_TRUE(node);
    Ref<VfsFile> file = node->OpenFile("Sample.fxp", kOpenRead);
    ASSERT_TRUE(file);
    // The static_cast relies on ResourceNode handing out MemoryFile objects.
    auto* memory = static_cast<MemoryFile*>(file.get());
    EXPECT_EQ(memory->size, kSample.size());
    // The file points into the module's data and does not own it.
    EXPECT_FALSE(memory->ownsData);
    EXPECT_EQ(memory->fileOrder, kOrderHost);
    EXPECT_EQ(memory->hostOrder, kOrderHost);
    EXPECT_EQ(memory->Write("x", 1, 1), 0u);  // module data is never written
}

TEST(ResourceNode, EmptyResourcesOpenAsEmptyFiles) {
    Ref<ResourceNode> node = MakeRef<ResourceNode>();
    ASSERT_TRUE(node);
    Ref<VfsFile> file = node->OpenFile("Empty.png", kOpenRead);
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->Eof());
    ModuleResource found;
    // The lookup takes the name and the type separately, and the type has no dot.
    EXPECT_TRUE(FindModuleResource("EMPTY", "png", &found));
    EXPECT_EQ(found.size, 0u);
}

}  // namespace
}  // namespace nevik
