// factory_files.h: the two factory program files, as make-factory-programs wrote them into the
// build tree (NEVIK_FACTORY_PROGRAM_DIR is set by tests/program/CMakeLists.txt).

#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace nevik::test {

inline std::vector<std::uint8_t> ReadFactoryFile(const std::string& name) {
    std::ifstream in(std::string(NEVIK_FACTORY_PROGRAM_DIR) + "/" + name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline const std::vector<std::uint8_t>& InitFile() {
    static const std::vector<std::uint8_t> bytes = ReadFactoryFile("Init.fxp");
    return bytes;
}

inline const std::vector<std::uint8_t>& RuzureFile() {
    static const std::vector<std::uint8_t> bytes = ReadFactoryFile("Ruzure ru vez Irevorizu.fxp");
    return bytes;
}

}  // namespace nevik::test
