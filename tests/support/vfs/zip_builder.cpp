// zip_builder.cpp: the test archive writer (see zip_builder.h).

#include "support/vfs/zip_builder.h"

#include <zlib.h>

#include <cstring>

namespace nevik::test {

namespace {

// Writes low byte first, as ZIP fields are little-endian; for example, 0x1234 becomes 0x34 then
// 0x12.
void Put16(std::vector<unsigned char>& out, std::uint32_t value) {
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

// Writes the low 16-bit half first, then the high half, which gives four little-endian bytes.
void Put32(std::vector<unsigned char>& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

void PutBytes(std::vector<unsigned char>& out, std::string_view bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

// windowBits of -15 gives raw deflate with no zlib header or Adler trailer, which is what ZIP
// method 8 stores; the output is sized by deflateBound so that one Z_FINISH call completes it, and
// it is then trimmed to total_out.
std::string RawDeflate(std::string_view data) {
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// The signatures of the local header, the central directory entry and the end-of-central-directory
// record.
constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::uint32_t kCentralSignature = 0x02014B50;
constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::uint32_t kVersion = 20;
// A DOS date packs the year offset from 1980 in bits 9 and up, the month in bits 5-8 and the day
// in bits 0-4; with the time field written as 0, every entry reads as midnight.
constexpr std::uint32_t kDosDate1980 = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
// The MS-DOS directory attribute bit, placed in the external attributes field.
constexpr std::uint32_t kDirectoryAttribute = 0x10;

}  // namespace

ZipBuilder& ZipBuilder::File(std::string name, std::string_view data, bool deflate) {
    return Entry({std::move(name), std::string(data), deflate, {}, {}});
}

// A directory has no data and is stored uncompressed; Build recognises it only by the trailing
// '/', so the caller must supply that slash.
ZipBuilder& ZipBuilder::Directory(std::string name) { return Entry({std::move(name), {}, false, {}, {}}); }

ZipBuilder& ZipBuilder::Entry(ZipEntry entry) {
    entries.push_back(std::move(entry));
    return *this;
}

// Two passes: the first writes each local header and its payload while remembering the offset, CRC
// and sizes, and the second writes the central directory from those values, followed by the end
// record that points at it.
std::vector<unsigned char> ZipBuilder::Build() const {
    struct Written {
        std::uint32_t crc, compressedSize, uncompressedSize, method, offset;
    };
    std::vector<unsigned char> out;
    std::vector<Written> written;
    for (const ZipEntry& entry : entries) {
        // The CRC and the uncompressed size come from the original data, not the payload; the
        // overrides replace them in both the local and central headers, while the compressed size
        // is always the real payload length.
        const std::string payload = entry.deflate ? RawDeflate(entry.data) : entry.data;
        Written w{};
        w.crc = entry.crcOverride.value_or(static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size()))));
        w.compressedSize = static_cast<std::uint32_t>(payload.size());
        w.uncompressedSize = entry.uncompressedSizeOverride.value_or(static_cast<std::uint32_t>(entry.data.size()));
        w.method = entry.deflate ? 8 : 0;
        // The offset of this entry's local header, which its central directory entry refers back
        // to.
        w.offset = static_cast<std::uint32_t>(out.size());
        Put32(out, kLocalSignature);
        Put16(out, kVersion);
        Put16(out, 0);  // flags
        Put16(out, w.method);
        Put16(out, 0);  // time
        Put16(out, kDosDate1980);
        Put32(out, w.crc);
        Put32(out, w.compressedSize);
        Put32(out, w.uncompressedSize);
        Put16(out, static_cast<std::uint32_t>(entry.name.size()));
        Put16(out, 0);  // extra length
        PutBytes(out, entry.name);
        PutBytes(out, payload);
        written.push_back(w);
    }
    // The central directory starts right after the last payload.
    const auto centralOffset = static_cast<std::uint32_t>(out.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ZipEntry& entry = entries[i];
        const Written& w = written[i];
        const bool isDirectory = !entry.name.empty() && entry.name.back() == '/';
        Put32(out, kCentralSignature);
        Put16(out, kVersion);  // made by
        Put16(out, kVersion);  // needed
        // Flags and time are 0 here, as in the local header.
        Put16(out, 0);
        Put16(out, w.method);
        Put16(out, 0);
        Put16(out, kDosDate1980);
        Put32(out, w.crc);
        Put32(out, w.compressedSize);
        Put32(out, w.uncompressedSize);
        Put16(out, static_cast<std::uint32_t>(entry.name.size()));
        Put16(out, 0);  // extra
        Put16(out, 0);  // comment
        Put16(out, 0);  // disk
        Put16(out, 0);  // internal attributes
        // Sets the directory attribute only for names ending in '/'.
        Put32(out, isDirectory ? kDirectoryAttribute : 0);
        Put32(out, w.offset);
        PutBytes(out, entry.name);
    }
    // The central directory's size is the number of bytes the second loop wrote.
    const auto centralSize = static_cast<std::uint32_t>(out.size()) - centralOffset;
    Put32(out, kEndSignature);
    // Disk numbers are 0 for a single-disk archive; the entry count is written twice, once for
    // this disk and once as the total.
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<std::uint32_t>(entries.size()));
    Put16(out, static_cast<std::uint32_t>(entries.size()));
    Put32(out, centralSize);
    Put32(out, centralOffset);
    Put16(out, 0);  // comment length
    return out;
}

}  // namespace nevik::test
