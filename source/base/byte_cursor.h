// byte_cursor.h: bounded readers and writers of outside bytes with explicit byte order.
//
// Every stored or exchanged layout (the chunk, the program-file header, the font map's header and
// glyph records) is read and written field by field through these cursors, never by laying a
// struct over bytes. A cursor never touches a byte outside the span it was given: a read or write
// that does not fit fails as a whole, leaves the destination unchanged and leaves the cursor where
// it was. A failure is also remembered (`Ok` turns false and stays false), so a caller may chain a
// record's fields and test once at the end.
//
//   ByteReader  ReadU16LE, ReadU32LE, ReadU32BE, ReadF32LE, ReadBytes, ReadBytesUpTo, Skip
//   ByteWriter  WriteU16LE, WriteU32LE, WriteU32BE, WriteF32LE, WriteBytes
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
    bool Ok() const { return ok; }  // false once any read did not fit

    bool ReadU16LE(std::uint16_t& value) {
        const std::uint8_t* p = Take(2);
        if (!p) return false;
        value = static_cast<std::uint16_t>(p[0] | p[1] << 8);
        return true;
    }
    bool ReadU32LE(std::uint32_t& value) {
        const std::uint8_t* p = Take(4);
        if (!p) return false;
        value = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
        return true;
    }
    bool ReadU32BE(std::uint32_t& value) {
        const std::uint8_t* p = Take(4);
        if (!p) return false;
        value = std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
        return true;
    }
    // An IEEE single stored as a little-endian word.
    bool ReadF32LE(float& value) {
        std::uint32_t bits;
        if (!ReadU32LE(bits)) return false;
        std::memcpy(&value, &bits, 4);
        return true;
    }
    // All n bytes or none.
    bool ReadBytes(void* destination, std::size_t n) {
        const std::uint8_t* p = Take(n);
        if (!p) return false;
        if (n) std::memcpy(destination, p, n);
        return true;
    }
    // As many of the n bytes as there are; returns how many were copied. Never a failure.
    std::size_t ReadBytesUpTo(void* destination, std::size_t n) {
        const std::size_t taken = n < Remaining() ? n : Remaining();
        if (taken) std::memcpy(destination, bytes + position, taken);
        position += taken;
        return taken;
    }
    bool Skip(std::size_t n) { return Take(n) != nullptr; }

private:
    // The next n bytes, or null (and the failure remembered) when fewer remain.
    const std::uint8_t* Take(std::size_t n) {
        if (Remaining() < n) {
            ok = false;
            return nullptr;
        }
        const std::uint8_t* p = bytes + position;
        position += n;
        return p;
    }

    const std::uint8_t* bytes;
    std::size_t count;
    std::size_t position = 0;
    bool ok = true;
};

class ByteWriter {
public:
    ByteWriter(std::uint8_t* data, std::size_t size) : bytes(data), count(data ? size : 0) {}

    std::size_t Position() const { return position; }
    std::size_t Remaining() const { return count - position; }
    bool Ok() const { return ok; }  // false once any write did not fit

    bool WriteU16LE(std::uint16_t value) {
        std::uint8_t* p = Take(2);
        if (!p) return false;
        p[0] = std::uint8_t(value);
        p[1] = std::uint8_t(value >> 8);
        return true;
    }
    bool WriteU32LE(std::uint32_t value) {
        std::uint8_t* p = Take(4);
        if (!p) return false;
        p[0] = std::uint8_t(value);
        p[1] = std::uint8_t(value >> 8);
        p[2] = std::uint8_t(value >> 16);
        p[3] = std::uint8_t(value >> 24);
        return true;
    }
    bool WriteU32BE(std::uint32_t value) {
        std::uint8_t* p = Take(4);
        if (!p) return false;
        p[0] = std::uint8_t(value >> 24);
        p[1] = std::uint8_t(value >> 16);
        p[2] = std::uint8_t(value >> 8);
        p[3] = std::uint8_t(value);
        return true;
    }
    bool WriteF32LE(float value) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return WriteU32LE(bits);
    }
    bool WriteBytes(const void* source, std::size_t n) {
        std::uint8_t* p = Take(n);
        if (!p) return false;
        if (n) std::memcpy(p, source, n);
        return true;
    }

private:
    std::uint8_t* Take(std::size_t n) {
        if (Remaining() < n) {
            ok = false;
            return nullptr;
        }
        std::uint8_t* p = bytes + position;
        position += n;
        return p;
    }

    std::uint8_t* bytes;
    std::size_t count;
    std::size_t position = 0;
    bool ok = true;
};

}  // namespace nevik
