// instance_trailer.cpp: writer and reader of the instance trailer (see instance_trailer.h).
//
// [SECTION] Check
// [SECTION] Writer
// [SECTION] Reader

#include "program/instance_trailer.h"

#include <string_view>

#include "base/byte_cursor.h"
#include "base/byte_hash.h"

namespace nevik {
namespace {

//-------------------------------------------------------------------------------------------------
// [SECTION] Check
//-------------------------------------------------------------------------------------------------

// The check of a trailer whose bytes from offset 16 to its end are `fields`.
std::uint32_t TrailerCheck(const std::uint8_t* fields, std::size_t count) {
    return ByteHash(std::string_view(reinterpret_cast<const char*>(fields), count));
}

// A switch field holds 0 or 1; anything else is damage.
bool IsSwitchField(std::uint32_t value) { return value <= 1; }

}  // namespace

//-------------------------------------------------------------------------------------------------
// [SECTION] Writer
//-------------------------------------------------------------------------------------------------

std::size_t WriteInstanceTrailer(std::uint8_t* buffer, std::size_t capacity, const InstanceSettings& settings) {
    if (!buffer || capacity < kInstanceTrailerSize) return 0;
    ByteWriter writer(buffer, capacity);
    writer.WriteU32LE(kInstanceTrailerTag);
    writer.WriteU32LE(kInstanceTrailerVersion);
    writer.WriteU32LE(static_cast<std::uint32_t>(kInstanceTrailerSize));
    writer.WriteU32LE(0);  // the check, written once the fields are in place
    writer.WriteU32LE(settings.freeze ? 1 : 0);
    writer.WriteU32LE(settings.bypass ? 1 : 0);
    const std::uint32_t check =
        TrailerCheck(buffer + kInstanceTrailerCheckedFrom, kInstanceTrailerSize - kInstanceTrailerCheckedFrom);
    ByteWriter(buffer + offsetof(InstanceTrailer, check), 4).WriteU32LE(check);
    return writer.Position();
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Reader
//-------------------------------------------------------------------------------------------------

TrailerReadResult ReadInstanceTrailer(const std::uint8_t* data, std::size_t size, InstanceSettings& settings) {
    // 1. The program in front: only a version 0xD000 chunk is followed by a trailer.
    std::uint32_t version = 0;
    ByteReader program(data, size);
    if (!program.Skip(4) || !program.ReadU32LE(version) || version != kProgramVersion) return TrailerReadResult::kAbsent;
    if (size <= kInstanceTrailerOffset) return TrailerReadResult::kAbsent;

    // 2. The header, field by field, over the bytes behind the program only.
    const std::uint8_t* start = data + kInstanceTrailerOffset;
    const std::size_t available = size - kInstanceTrailerOffset;
    ByteReader reader(start, available);
    InstanceTrailer trailer{};
    reader.ReadU32LE(trailer.tag);
    reader.ReadU32LE(trailer.version);
    reader.ReadU32LE(trailer.size);
    reader.ReadU32LE(trailer.check);
    if (!reader.Ok() || trailer.tag != kInstanceTrailerTag || trailer.version == 0) return TrailerReadResult::kRefused;
    if (trailer.size < kInstanceTrailerSize || trailer.size > available) return TrailerReadResult::kRefused;
    if (TrailerCheck(start + kInstanceTrailerCheckedFrom, trailer.size - kInstanceTrailerCheckedFrom) != trailer.check)
        return TrailerReadResult::kRefused;

    // 3. The fields of version 1; fields a later version appended are stepped over.
    reader.ReadU32LE(trailer.freeze);
    reader.ReadU32LE(trailer.bypass);
    if (!reader.Ok() || !IsSwitchField(trailer.freeze) || !IsSwitchField(trailer.bypass))
        return TrailerReadResult::kRefused;
    settings.freeze = static_cast<std::uint8_t>(trailer.freeze);
    settings.bypass = static_cast<std::uint8_t>(trailer.bypass);
    return TrailerReadResult::kRead;
}

}  // namespace nevik
