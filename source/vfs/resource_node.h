// resource_node.h: ResourceNode, the module's own resources as a file-system node.
//
// "Init.fxp" asks for resource INIT of type FXP: the name is split at its last '.', the part
// before is the resource name and the part after its type; names and types match without regard
// to case (as Windows compares them). A name without '.' has no type and finds nothing. A found
// resource opens as a read-only MemoryFile over the module's data (not owned, byte orders 257);
// the open mode is ignored.
//
// Windows: real resources of the module that contains this code (the plug-in DLL, even when the
// host loaded several plug-ins), compiled from the resource list by windres.
// Linux: a table generated into the build from the same resource list (nevik_add_resources in
// cmake/NevikResources.cmake), linked into the module.
//
// Thread safety: [any-thread]; the node holds no mutable state.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vfs/vfs.h"

namespace nevik {

// One resource's bytes inside the module; `data` stays valid while the module is loaded.
struct ModuleResource {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};

// Looks up resource `name` of type `type` (case-insensitive) in the module containing our code.
// [any thread]
bool FindModuleResource(std::string_view name, std::string_view type, ModuleResource* found);

class ResourceNode final : public Vfs {
public:
    ResourceNode();

    Ref<VfsFile> OpenFile(std::string_view path, std::int32_t openMode) override;

private:
    void* module;  // the module handle (HMODULE) on Windows; null elsewhere
};

}  // namespace nevik
