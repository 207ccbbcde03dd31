// factory_sources.h: a factory program read from its source (resources/presets), for tests that
// render programs as designed. Needs NEVIK_PRESETS_SOURCE_DIR (the factory collection tests set it).

#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "preset_source.h"

namespace nevik::librarytest {

// The record of the source file `path` ("Filter/Comb 220 Hz.preset", or an absolute path); a
// test failure when it does not parse.
inline ProgramRecord ReadFactorySource(const std::string& path) {
    const std::string full = !path.empty() && path[0] == '/' ? path : std::string(NEVIK_PRESETS_SOURCE_DIR) + "/" + path;
    std::ifstream in(full, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    PresetSource source;
    std::string error;
    EXPECT_TRUE(ParsePresetSource(text.str(), source, error)) << full << ": " << error;
    return source.record;
}

}  // namespace nevik::librarytest
