// zip_builder.h: a small deterministic ZIP writer for tests and fuzzer seeds.
//
// Writes local headers, data (stored or raw deflate through zlib), the central directory and the
// end record, in the order the entries were added; every time stamp is 1980-01-01 00:00. Fields
// can be overridden per entry to build damaged archives.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nevik::test {

struct ZipEntry {
    std::string name;
    std::string data;
    bool deflate = false;
    std::optional<std::uint32_t> crcOverride;               // stored CRC instead of the real one
    std::optional<std::uint32_t> uncompressedSizeOverride;  // declared size instead of the real one
};

class ZipBuilder {
public:
    ZipBuilder& File(std::string name, std::string_view data, bool deflate = false);
    ZipBuilder& Directory(std::string name);  // name ends in '/'
    ZipBuilder& Entry(ZipEntry entry);

    std::vector<unsigned char> Build() const;

private:
    std::vector<ZipEntry> entries;
};

}  // namespace nevik::test
