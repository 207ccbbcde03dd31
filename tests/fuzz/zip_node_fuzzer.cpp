// ZipNode over arbitrary bytes: open the archive, list it, read every entry. Any input must give
// results or failures, never a crash, a leak or an access outside the input.

#include <cstddef>
#include <cstdint>
#include <string>

#include "vfs/zip_node.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nevik;
    Ref<ZipNode> node = MakeRef<ZipNode>(MakeRef<MemoryFile>(static_cast<const void*>(data), size));
    if (!node) return 0;
    node->Exists("presets/");
    for (const char* folder : {"", "presets"}) {
        Ref<VfsListing> listing = node->OpenListing(folder);
        if (!listing) continue;
        for (; listing->Valid(); listing->Next()) {
            std::string name = folder[0] ? std::string(folder) + "/" : std::string();
            name.append(listing->Name());
            Ref<VfsFile> file = node->OpenFile(name, kOpenRead);
            if (!file) continue;
            unsigned char buffer[4096];
            while (file->Read(buffer, 1, sizeof buffer) == sizeof buffer) {
            }
        }
    }
    return 0;
}
