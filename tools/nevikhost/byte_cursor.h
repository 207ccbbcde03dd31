// byte_cursor.h: bounded reading and appending of outside data with explicit byte order.
//
// A ByteReader never reads past its end: a read that does not fit returns false, leaves the
// position unchanged and marks the reader failed, so a caller may chain reads and test once.
// Used by the program file (big-endian header) and the WAV file (little-endian) code.

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace nevikhost {

class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    std::size_t position() const { return m_pos; }
    std::size_t remaining() const { return m_size - m_pos; }
    bool failed() const { return m_failed; }

    bool Skip(std::size_t n) {
        if (!Fits(n))
            return false;
        m_pos += n;
        return true;
    }
    bool Bytes(void* out, std::size_t n) {
        if (!Fits(n))
            return false;
        if (n == 0)
            return true;  // `out` may be null then (the data of an empty vector): memcpy forbids it
        std::memcpy(out, m_data + m_pos, n);
        m_pos += n;
        return true;
    }
    bool U16Le(std::uint16_t& out) { return Unsigned(2, false, out); }
    bool U32Le(std::uint32_t& out) { return Unsigned(4, false, out); }
    bool U32Be(std::uint32_t& out) { return Unsigned(4, true, out); }

private:
    bool Fits(std::size_t n) {
        if (n > m_size - m_pos) {
            m_failed = true;
            return false;
        }
        return true;
    }
    template <typename T>
    bool Unsigned(std::size_t n, bool bigEndian, T& out) {
        if (!Fits(n))
            return false;
        T value = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t shift = 8 * (bigEndian ? n - 1 - i : i);
            value = static_cast<T>(value | static_cast<T>(T{m_data[m_pos + i]} << shift));
        }
        m_pos += n;
        out = value;
        return true;
    }

    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    bool m_failed = false;
};

class ByteWriter {
public:
    explicit ByteWriter(std::vector<std::uint8_t>& out) : m_out(out) {}

    void Bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        m_out.insert(m_out.end(), p, p + n);
    }
    void U16Le(std::uint16_t v) { Unsigned(v, 2, false); }
    void U32Le(std::uint32_t v) { Unsigned(v, 4, false); }
    void U32Be(std::uint32_t v) { Unsigned(v, 4, true); }
    // Overwrites 4 bytes already written (sizes known only at the end).
    void PatchU32Le(std::size_t offset, std::uint32_t v) {
        for (std::size_t i = 0; i < 4; ++i)
            m_out[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    std::size_t size() const { return m_out.size(); }

private:
    void Unsigned(std::uint32_t v, std::size_t n, bool bigEndian) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t shift = 8 * (bigEndian ? n - 1 - i : i);
            m_out.push_back(static_cast<std::uint8_t>(v >> shift));
        }
    }
    std::vector<std::uint8_t>& m_out;
};

inline std::uint32_t FloatBits(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

inline float BitsToFloat(std::uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

}  // namespace nevikhost
