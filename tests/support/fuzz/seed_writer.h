// seed_writer.h: writes one starting input of a fuzzer to a file (the seed programs' output).

#pragma once

#include <cstdio>
#include <string>

namespace nevik::fuzz {

// The bytes of `bytes` (a contiguous container of bytes) as the file `path`; false when the
// file cannot be created or written completely.
template <class Bytes>
bool WriteSeed(const std::string& path, const Bytes& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace nevik::fuzz
