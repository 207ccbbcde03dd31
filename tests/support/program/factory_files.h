// factory_files.h: the bytes of the two factory program files.
//
// make-factory-programs writes them into the build tree; the test module carries them as its own
// resources (program_test.resources), just as the plug-in module does.

#pragma once

#include <cstdint>
#include <vector>

#include "vfs/resource_node.h"

namespace nevik::test {

inline std::vector<std::uint8_t> FactoryFile(const char* name) {
    ModuleResource resource;
    if (!FindModuleResource(name, "FXP", &resource)) return {};
    return std::vector<std::uint8_t>(resource.data, resource.data + resource.size);
}

inline const std::vector<std::uint8_t>& InitFile() {
    static const std::vector<std::uint8_t> bytes = FactoryFile("Init");
    return bytes;
}

inline const std::vector<std::uint8_t>& RuzureFile() {
    static const std::vector<std::uint8_t> bytes = FactoryFile("Ruzure ru vez Irevorizu");
    return bytes;
}

}  // namespace nevik::test
