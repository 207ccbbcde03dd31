// collection_programs.h: the factory programs as a new instance meets them, for the benchmark.
//
//   CollectionPrograms()   every program file of the build's factory folder (make-presets' loose
//                          copy of presets.zip), category by category in the library's order,
//                          each named "Collection/<Category>/<Program name>"
//   DefaultProgram()       the program of slot 0 in a new instance, "Ruzure ru vez Irevorizu"
//                          (make-factory-programs), named "Collection/Default"
//
// Every file is read as the bank reads a program file: its chunk migrated onto the blank program,
// then mended by MakeProgramPlayable, so the engine plays exactly what a host would have it play.
// A file that cannot be read is left out and said on stderr; the summary counts what ran.

#pragma once

#include <string>
#include <vector>

#include "program/program_record.h"

namespace nevik::bench {

constexpr const char* kCollectionPrefix = "Collection/";
constexpr const char* kDefaultProgramName = "Collection/Default";

struct NamedProgram {
    std::string name;        // benchmark name, kCollectionPrefix first
    ProgramRecord record;    // as the engine receives it
};

std::vector<NamedProgram> CollectionPrograms();
bool DefaultProgram(NamedProgram& program);   // false when the file is missing or not a program

}  // namespace nevik::bench
