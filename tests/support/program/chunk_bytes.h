// chunk_bytes.h: building chunks and program files byte by byte in the tests.
//
// The tests write their inputs by offset, independently of the reader's layout tables, and hand
// them to the reader in an exactly sized heap block so that AddressSanitizer sees any over-read.

#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "program/program_record.h"

namespace nevik::test {

class ChunkBytes {
public:
    explicit ChunkBytes(std::size_t size) : bytes(size, 0) {}

    ChunkBytes& U32(std::size_t offset, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes.at(offset + std::size_t(i)) = std::uint8_t(value >> (8 * i));
        return *this;
    }
    ChunkBytes& U32BE(std::size_t offset, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes.at(offset + std::size_t(i)) = std::uint8_t(value >> (24 - 8 * i));
        return *this;
    }
    ChunkBytes& Float(std::size_t offset, float value) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return U32(offset, bits);
    }
    ChunkBytes& Text(std::size_t offset, const std::string& text) {
        for (std::size_t i = 0; i < text.size(); ++i) bytes.at(offset + i) = std::uint8_t(text[i]);
        return *this;
    }
    ChunkBytes& Header(std::uint32_t magic, std::uint32_t version, std::uint32_t flags) {
        return U32(0, magic).U32(4, version).U32(8, flags);
    }

    std::vector<std::uint8_t> bytes;
};

// An exactly sized heap copy of the first `size` bytes (all of them by default).
inline std::unique_ptr<std::uint8_t[]> ExactCopy(const std::vector<std::uint8_t>& bytes, std::size_t size) {
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size ? size : 1]);
    if (size) std::memcpy(copy.get(), bytes.data(), size);
    return copy;
}

// A record whose every byte is `fill`: fields a read leaves alone are easy to see.
inline ProgramRecord FilledRecord(std::uint8_t fill) {
    ProgramRecord record;
    std::memset(&record, fill, sizeof record);
    return record;
}

inline std::uint32_t Bits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

}  // namespace nevik::test
