// program_file.cpp: reading and writing ".fxp" program files (layout in program_file.h).
//
// Index of this file
//   [SECTION] Writer
//   [SECTION] Reader
//   [SECTION] Whole files

#include "program_file.h"

#include "byte_cursor.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace nevikhost {

namespace {

// Converts a ProgramFile to the big-endian .fxp byte layout and back, and moves those bytes to and
// from disk. ProgramFileBytes and ParseProgramFileBytes mirror each other: a 56-byte header, then
// either a length-prefixed opaque chunk ('FPCh') or one float per parameter ('FxCk'), chosen by
// formatMagic. The parser reports failure through a reason string and checks each length against
// the bytes left before reading the body. SameFile compares two paths by the identity of the file
// they reach rather than by their spelling.
std::string Hex32(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08" PRIX32, v);
    return text;
}

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Writer
//-----------------------------------------------------------------------------

std::vector<std::uint8_t> ProgramFileBytes(const ProgramFile& file) {
    // Any formatMagic other than 'FPCh', an unknown one included, is written as 'FxCk' from
    // `parameters`.
    const bool opaque = file.formatMagic == kFourCcOpaqueChunk;
    // The opaque body has a 4-byte length before the chunk: a 100-byte chunk gives a body of 104
    // and a total of 160 bytes, while 10 parameters give 40 and 96.
    const std::size_t bodySize = opaque ? 4 + file.chunk.size() : 4 * file.parameters.size();
    const std::size_t total = kProgramFileHeaderSize + bodySize;

    std::vector<std::uint8_t> out;
    out.reserve(total);
    ByteWriter w(out);
    w.U32Be(kFourCcChunkMagic);
    // The size field excludes the magic and itself: 152 for the 160-byte file above.
    w.U32Be(static_cast<std::uint32_t>(total - 8));
    w.U32Be(opaque ? kFourCcOpaqueChunk : kFourCcParameters);
    w.U32Be(file.formatVersion);
    w.U32Be(file.pluginId);
    w.U32Be(file.pluginVersion);
    // For 'FPCh' the record's count is written as given; for 'FxCk' it is the number of values
    // actually written, whatever parameterCount holds.
    w.U32Be(opaque ? file.parameterCount : static_cast<std::uint32_t>(file.parameters.size()));
    // The zero-filled field receives at most 27 bytes, so its last byte stays NUL; a 30-character
    // name is cut to its first 27.
    char name[kProgramFileNameSize] = {};
    std::memcpy(name, file.name.data(), std::min(file.name.size(), kProgramFileNameSize - 1));
    w.Bytes(name, sizeof(name));
    if (opaque) {
        w.U32Be(static_cast<std::uint32_t>(file.chunk.size()));
        w.Bytes(file.chunk.data(), file.chunk.size());
    } else {
        for (float value : file.parameters)
            w.U32Be(FloatBits(value));
    }
    return out;
}

//-----------------------------------------------------------------------------
// [SECTION] Reader
//-----------------------------------------------------------------------------

bool ParseProgramFileBytes(const std::vector<std::uint8_t>& data, ProgramFile& file, std::string& error) {
    ByteReader r(data.data(), data.size());
    std::uint32_t chunkMagic = 0, byteSize = 0;
    char name[kProgramFileNameSize];
    r.U32Be(chunkMagic);
    r.U32Be(byteSize);
    r.U32Be(file.formatMagic);
    r.U32Be(file.formatVersion);
    r.U32Be(file.pluginId);
    r.U32Be(file.pluginVersion);
    r.U32Be(file.parameterCount);
    r.Bytes(name, sizeof(name));
    // The header fields are read without individual checks; failed() is tested once after all of
    // them.
    if (r.failed()) {
        error = "too short for a program file header (" + std::to_string(data.size()) + " bytes)";
        return false;
    }
    if (chunkMagic != kFourCcChunkMagic) {
        error = "not a VST program file (no 'CcnK' magic)";
        return false;
    }
    if (file.formatMagic == kFourCcBank || file.formatMagic == kFourCcOpaqueBank) {
        error = std::string("a bank of programs (") + (file.formatMagic == kFourCcBank ? "'FxBk'" : "'FBCh'") +
                ", an .fxb file), not a program file: give one program (.fxp), as save-program writes it";
        return false;
    }
    // Reaching here means 56 bytes were read, so the subtraction cannot underflow. A size of 0
    // skips the check; for a 60-byte file, any size above 52 is refused.
    if (byteSize != 0 && byteSize > data.size() - 8) {
        error = "the header announces " + std::to_string(byteSize) + " bytes but only " +
                std::to_string(data.size() - 8) + " follow: the file is truncated";
        return false;
    }
    if (file.formatVersion != 1 && file.formatVersion != 2) {
        error = "unsupported program file version " + std::to_string(file.formatVersion);
        return false;
    }
    // The name ends at the first NUL, or takes all 28 bytes when none is present.
    file.name.assign(name, std::find(name, name + sizeof(name), '\0'));

    if (file.formatMagic == kFourCcOpaqueChunk) {
        std::uint32_t chunkSize = 0;
        // Body reads are checked one by one so each error can name the field that ran short.
        if (!r.U32Be(chunkSize)) {
            error = "the file ends before the chunk size";
            return false;
        }
        // The limit is tested before allocating, so a damaged size field cannot demand up to 4
        // GiB.
        if (chunkSize > kMaxProgramChunkSize) {
            error = "chunk size " + std::to_string(chunkSize) + " is beyond any plausible program";
            return false;
        }
        file.chunk.assign(chunkSize, 0);
        if (!r.Bytes(file.chunk.data(), chunkSize)) {
            error = "the chunk of " + std::to_string(chunkSize) + " bytes runs past the end of the file (" +
                    std::to_string(r.remaining()) + " bytes left)";
            return false;
        }
        file.parameters.clear();
        return true;
    }
    if (file.formatMagic == kFourCcParameters) {
        // Dividing instead of multiplying cannot overflow: with 10 bytes left, 10 / 4 = 2 values
        // fit, so a count of 3 is refused.
        if (file.parameterCount > r.remaining() / 4) {
            error = "the file ends before its " + std::to_string(file.parameterCount) + " parameter values";
            return false;
        }
        file.parameters.resize(file.parameterCount);
        for (float& value : file.parameters) {
            std::uint32_t bits = 0;
            // No check is needed here: the test above left at least 4 bytes for each value.
            r.U32Be(bits);
            value = BitsToFloat(bits);
        }
        file.chunk.clear();
        return true;
    }
    // Reached with the header fields and the name already stored into `file`.
    error = "unknown program format " + Hex32(file.formatMagic) + " (expected 'FPCh' or 'FxCk')";
    return false;
}

//-----------------------------------------------------------------------------
// [SECTION] Whole files
//-----------------------------------------------------------------------------

bool LoadFileBytes(const std::string& path, std::vector<std::uint8_t>& data, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    data.clear();
    // The file is read in 64 KiB pieces until fread returns 0, so its size need not be known
    // first.
    std::uint8_t buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
        data.insert(data.end(), buffer, buffer + n);
    // ferror tells a read error from a normal end of file; on error `data` keeps what was read.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok)
        error = "cannot read " + path;
    return ok;
}

bool SaveFileBytes(const std::string& path, const std::vector<std::uint8_t>& data, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    // fclose is checked too, since buffered bytes are only flushed when the stream closes.
    const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        error = "cannot write " + path;
        // A partly written file is removed rather than left behind.
        std::remove(path.c_str());
        return false;
    }
    return true;
}

#if defined(_WIN32)

// Each path is opened only long enough to read its identity; a path that cannot be opened or
// queried makes the result false.
bool SameFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION info[2] = {};
    const std::string* paths[2] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
        // No access asked: only the file's identity is read, even while another program writes it.
        HANDLE file = ::CreateFileA(paths[i]->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        const BOOL got = ::GetFileInformationByHandle(file, &info[i]);
        ::CloseHandle(file);
        if (!got)
            return false;
    }
    // File indexes are unique only within a volume, so the volume serial must match as well.
    return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
           info[0].nFileIndexHigh == info[1].nFileIndexHigh && info[0].nFileIndexLow == info[1].nFileIndexLow;
}

#else

// Both stat calls must succeed; stat follows links, so two spellings of one file give the same
// device and inode.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {}, second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

#endif

}  // namespace nevikhost
