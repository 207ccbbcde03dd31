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

// Hidden: each module resolves its own table, never the table of the host or another plug-in
// loaded into the same process.
#if defined(__GNUC__) && !defined(_WIN32)
#define NEVIK_MODULE_LOCAL __attribute__((visibility("hidden")))
#else
#define NEVIK_MODULE_LOCAL
#endif

NEVIK_MODULE_LOCAL const ResourceTable& ModuleResourceTable();

}  // namespace nevik
