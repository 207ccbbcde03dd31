// shared_vfs.cpp: the process-wide file system root.

#include "vfs/shared_vfs.h"

#include "base/spin_semaphore.h"
#include "vfs/folder_node.h"
#include "vfs/resource_node.h"
#include "vfs/vfs_platform.h"
#include "vfs/zip_node.h"

namespace nevik {

namespace {

// The root and the lock that keeps copying the holder apart from replacing it. The lock is held
// only for the pointer exchange: nodes are built before it is taken and the old root is released
// after it is given back. The holder is never destroyed: a process that ends while the library
// worker still scans (a host that exits without closing its instances) must not have the root
// destroyed under the worker by the static destructors; TearDownSharedVfs releases the root.
Ref<VfsDirectory>& SharedRoot() {
    static auto* root = new Ref<VfsDirectory>();
    return *root;
}
SpinSemaphore sharedVfsLock;

Ref<VfsDirectory> ExchangeRoot(Ref<VfsDirectory> replacement) {
    SpinGuard guard(sharedVfsLock, kUnboundedAttempts);
    SharedRoot().swap(replacement);
    return replacement;
}

}  // namespace

std::string UserFolderPath() { return platform::ApplicationDataFolder() + kUserFolderName; }

void SetUpSharedVfs() {
    Ref<VfsDirectory> root = MakeRef<VfsDirectory>();
    if (root) {
        Ref<Vfs> resources = MakeRef<ResourceNode>();
        Ref<VfsFile> archive = resources ? resources->OpenFile(kPresetArchiveResource, kOpenRead) : nullptr;
        // Mounted even without an archive: the factory library then stays empty.
        root->Mount("res", MakeRef<ZipNode>(std::move(archive)));
        root->Mount("user", MakeRef<FolderNode>(UserFolderPath()));
    }
    // The previous root (if any) is released here, outside the lock.
    ExchangeRoot(std::move(root));
}

void TearDownSharedVfs() { ExchangeRoot(nullptr); }

Ref<VfsDirectory> SharedVfs() {
    SpinGuard guard(sharedVfsLock, kUnboundedAttempts);
    return SharedRoot();
}

}  // namespace nevik
