// resource_table.h: the table of module resources generated into the Linux builds.
//
// cmake/NevikResources.cmake turns every file of a resource list into a byte array in a generated
// source file that defines ModuleResourceTable() for the module it is linked into. The vfs library
// carries a weak definition with an empty table for modules without resources.
// Names and types are stored in upper case (as Windows' resource compiler stores them).

#pragma once

#include <cstddef>

namespace nevik {

struct ResourceTableEntry {
    const char* type;            // "FXP", "ZIP", "PNG", ...
    const char* name;            // "INIT", "RUZURE RU VEZ IREVORIZU", ...
    const unsigned char* data;
    std::size_t size;
};

struct ResourceTable {
    const ResourceTableEntry* entries;
    std::size_t count;
};

const ResourceTable& ModuleResourceTable();

}  // namespace nevik
