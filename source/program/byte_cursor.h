// byte_cursor.h: bounded readers and writers of outside bytes with explicit byte order.
//
// Every stored or exchanged layout of the program state (the chunk, the program-file header) is
// read and written field by field through these cursors, never by laying a struct over bytes.
// A cursor never touches a byte outside the span it was given: a read or write that does not fit
// fails as a whole, leaves the destination unchanged and leaves the cursor where it was.
//
// Thread safety: a cursor belongs to the thread that made it.

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace nevik {

class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : bytes(data), count(data ? size : 0) {}

    std::size_t Position() const { return position; }
    std::size_t Remaining() const { return count - position; }

    bool ReadU32LE(std::uint32_t& value) {
        if (Remaining() < 4) return false;
        const std::uint8_t* p = bytes + position;
        value = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
        position += 4;
        return true;
    }
    bool ReadU32BE(std::uint32_t& value) {
        if (Remaining() < 4) return false;
        const std::uint8_t* p = bytes + position;
        value = std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
        position += 4;
        return true;
    }
    // All n bytes or none.
    bool ReadBytes(void* destination, std::size_t n) {
        if (Remaining() < n) return false;
        if (n) std::memcpy(destination, bytes + position, n);
        position += n;
        return true;
    }
    // As many of the n bytes as there are; returns how many were copied.
    std::size_t ReadBytesUpTo(void* destination, std::size_t n) {
        const std::size_t taken = n < Remaining() ? n : Remaining();
        if (taken) std::memcpy(destination, bytes + position, taken);
        position += taken;
        return taken;
    }
    bool Skip(std::size_t n) {
        if (Remaining() < n) return false;
        position += n;
        return true;
    }

private:
    const std::uint8_t* bytes;
    std::size_t count;
    std::size_t position = 0;
};

class ByteWriter {
public:
    ByteWriter(std::uint8_t* data, std::size_t size) : bytes(data), count(data ? size : 0) {}

    std::size_t Position() const { return position; }
    std::size_t Remaining() const { return count - position; }

    bool WriteU32LE(std::uint32_t value) {
        if (Remaining() < 4) return false;
        std::uint8_t* p = bytes + position;
        p[0] = std::uint8_t(value);
        p[1] = std::uint8_t(value >> 8);
        p[2] = std::uint8_t(value >> 16);
        p[3] = std::uint8_t(value >> 24);
        position += 4;
        return true;
    }
    bool WriteU32BE(std::uint32_t value) {
        if (Remaining() < 4) return false;
        std::uint8_t* p = bytes + position;
        p[0] = std::uint8_t(value >> 24);
        p[1] = std::uint8_t(value >> 16);
        p[2] = std::uint8_t(value >> 8);
        p[3] = std::uint8_t(value);
        position += 4;
        return true;
    }
    bool WriteBytes(const void* source, std::size_t n) {
        if (Remaining() < n) return false;
        if (n) std::memcpy(bytes + position, source, n);
        position += n;
        return true;
    }

private:
    std::uint8_t* bytes;
    std::size_t count;
    std::size_t position = 0;
};

}  // namespace nevik
