// resource_node.cpp: ResourceNode over the module's own resources.

#include "vfs/resource_node.h"

#include "vfs/vfs_platform.h"

namespace nevik {

bool FindModuleResource(std::string_view name, std::string_view type, ModuleResource* found) {
    return platform::LookUpResource(platform::OwnModule(), name, type, found);
}

ResourceNode::ResourceNode() : module(platform::OwnModule()) {}

Ref<VfsFile> ResourceNode::OpenFile(std::string_view path, std::int32_t openMode) {
    (void)openMode;  // resources are read-only; every mode reads
    path = SkipLeadingSlashes(path);
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return nullptr;  // no type, nothing to find
    ModuleResource resource;
    if (!platform::LookUpResource(module, path.substr(0, dot), path.substr(dot + 1), &resource)) return nullptr;
    return MakeRef<MemoryFile>(static_cast<const void*>(resource.data), resource.size);
}

}  // namespace nevik
