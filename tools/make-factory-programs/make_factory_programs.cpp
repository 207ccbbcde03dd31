// make_factory_programs: writes the two loose factory program files of the plug-in.
//
//   make-factory-programs <output folder>
//     -> <output folder>/Init.fxp                      1084 bytes, chunk version 0x4000
//     -> <output folder>/Ruzure ru vez Irevorizu.fxp    940 bytes, chunk version 0xC000
//
// The instance fills slot 0 of its bank with "Ruzure ru vez Irevorizu" and slots 1 to 3 with
// "Init". Both files are written in the old chunk layouts they have always had, so loading them
// exercises the plug-in's chunk migration; the values below are chosen so that the migrated
// records hold the factory values exactly.
//
// This tool is deliberately independent of the plug-in's chunk code: it has its own writers of the
// two old layouts, by byte offset, and so checks the reader instead of mirroring it. It is a
// build-time program for the build machine and needs nothing but a C++17 compiler (cross builds
// compile it with the host compiler).
//
// [SECTION] Byte writers
// [SECTION] Program file header
// [SECTION] "Init" (chunk version 0x4000)
// [SECTION] "Ruzure ru vez Irevorizu" (chunk version 0xC000)
// [SECTION] Main

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

//-------------------------------------------------------------------------------------------------
// [SECTION] Byte writers
//-------------------------------------------------------------------------------------------------

using Bytes = std::vector<std::uint8_t>;

void PutU32LE(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.at(offset + std::size_t(i)) = std::uint8_t(value >> (8 * i));
}

void PutU32BE(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.at(offset + std::size_t(i)) = std::uint8_t(value >> (24 - 8 * i));
}

void PutFloatLE(Bytes& bytes, std::size_t offset, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    PutU32LE(bytes, offset, bits);
}

// Consecutive floats from `offset`; returns the offset after them.
std::size_t PutFloatsLE(Bytes& bytes, std::size_t offset, std::initializer_list<float> values) {
    for (float value : values) {
        PutFloatLE(bytes, offset, value);
        offset += 4;
    }
    return offset;
}

void PutText(Bytes& bytes, std::size_t offset, std::size_t field, const char* text) {
    const std::size_t length = std::strlen(text);
    if (length >= field) {
        std::fprintf(stderr, "make-factory-programs: text too long for its field: %s\n", text);
        std::exit(1);
    }
    for (std::size_t i = 0; i < length; ++i) bytes.at(offset + i) = std::uint8_t(text[i]);
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Program file header
//-------------------------------------------------------------------------------------------------

// VST 2 program file with an opaque chunk; the header is big-endian.
//   offset  field
//        0  "CcnK"
//        4  byte size (chunk size + 52; some old factory files have 0)
//        8  "FPCh"
//       12  format version 1
//       16  plug-in identifier 0x3C9B5001
//       20  plug-in version
//       24  parameter count 0
//       28  program name, 28 bytes
//       56  chunk size
//       60  chunk
struct FileHeader {
    std::uint32_t byteSize;
    std::uint32_t pluginVersion;
    const char* name;
};

Bytes MakeProgramFile(const FileHeader& header, const Bytes& chunk) {
    Bytes file(60 + chunk.size(), 0);
    PutU32BE(file, 0, 0x43636E4B);   // "CcnK"
    PutU32BE(file, 4, header.byteSize);
    PutU32BE(file, 8, 0x46504368);   // "FPCh"
    PutU32BE(file, 12, 1);
    PutU32BE(file, 16, 0x3C9B5001);
    PutU32BE(file, 20, header.pluginVersion);
    PutU32BE(file, 24, 0);
    PutText(file, 28, 28, header.name);
    PutU32BE(file, 56, std::uint32_t(chunk.size()));
    std::memcpy(file.data() + 60, chunk.data(), chunk.size());
    return file;
}

//-------------------------------------------------------------------------------------------------
// [SECTION] "Init" (chunk version 0x4000)
//-------------------------------------------------------------------------------------------------

// Legacy layout, 1024 bytes, little-endian:
//   offset  size  contents
//        0    12  magic, version, flags
//       12     4  (unused)
//       16    28  name
//       44     8  dry, wet
//       52    12  (unused)
//       64    68  time base, 4 delay lengths, 3 x 4 tap positions
//      132    44  (unused)
//      176   100  half life, matrix U and V, alpha, beta, lowcut, highcut, inverter, drive,
//                 overunity, 4 line half lives, mid centre, Q, stretch, phi, theta
//      276    12  (unused)
//      288    12  LFO period, delay depth, spread
//      300    36  attack, release, envelope delay depth, decay ratio and threshold, output ratio
//                 and threshold, two envelope words
//      336    64  (unused)
//      400    64  input vector, output vector (left, right per line)
//      464    48  (unused)
//      512   480  description
//      992    32  (unused)
//
// In this version taps 1 and 3 had each other's places and beta and theta the opposite sign; the
// reader swaps and negates them, so they are written here in their old sense. The vectors are
// exact zeros where a zero is meant (no rounding residues).
Bytes MakeInitChunk() {
    Bytes chunk(1024, 0);
    PutU32LE(chunk, 0, 0x3C9B507C);
    PutU32LE(chunk, 4, 0x4000);
    PutU32LE(chunk, 8, 0);
    PutText(chunk, 16, 28, "Init");
    PutFloatsLE(chunk, 44, {100.0f, 0.0f});

    std::size_t at = 64;
    at = PutFloatsLE(chunk, at, {0.001f});                                     // time base
    at = PutFloatsLE(chunk, at, {1.0f, 1.0f, 1.0f, 1.0f});                     // delay lengths
    at = PutFloatsLE(chunk, at, {0.8944f, 0.8927f, 0.8909f, 0.8808f});         // old tap 1 = tap 3
    at = PutFloatsLE(chunk, at, {0.798431f, 0.796913f, 0.795306f, 0.78629f});  // tap 2
    at = PutFloatsLE(chunk, at, {0.714117f, 0.711405f, 0.708538f, 0.692564f}); // old tap 3 = tap 1
    if (at != 132) std::exit(2);

    const float h = 0.70710678f;
    at = 176;
    at = PutFloatsLE(chunk, at, {0.0f});                    // half life: no feedback
    at = PutFloatsLE(chunk, at, {h, 0.0f, 0.0f, -h});       // matrix U
    at = PutFloatsLE(chunk, at, {0.0f, h, -h, 0.0f});       // matrix V
    at = PutFloatsLE(chunk, at, {0.0f, -0.0f});             // alpha, beta (old sign)
    at = PutFloatsLE(chunk, at, {500.0f, 50001.0f, 50001.0f});  // lowcut, highcut, inverter
    at = PutFloatsLE(chunk, at, {0.0f, 0.0f});              // drive, overunity
    at = PutFloatsLE(chunk, at, {1.0f, 1.0f, 1.0f, 1.0f});  // line half lives
    at = PutFloatsLE(chunk, at, {100.0f, 1.0f, 1.0f});      // mid centre, Q, stretch
    at = PutFloatsLE(chunk, at, {0.0f, 0.0f});              // phi, theta (old sign)
    if (at != 276) std::exit(2);

    PutFloatsLE(chunk, 288, {1.0f, 0.0f, 0.0f});            // LFO period, delay depth, spread
    at = PutFloatsLE(chunk, 300, {0.002f, 0.05f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f});
    if (at != 336) std::exit(2);

    at = PutFloatsLE(chunk, 400, {1.0f, 0.0f, 0.0f, 1.0f, -1.0f, 0.0f, 0.0f, -1.0f});  // input vector
    at = PutFloatsLE(chunk, at, {1.0f, 0.0f, 0.0f, 1.0f, -1.0f, 0.0f, 0.0f, -1.0f});   // output vector
    if (at != 464) std::exit(2);

    PutText(chunk, 512, 480, "This preset is a non-operation (identity).");
    return chunk;
}

//-------------------------------------------------------------------------------------------------
// [SECTION] "Ruzure ru vez Irevorizu" (chunk version 0xC000)
//-------------------------------------------------------------------------------------------------

// Version 0xC000, 880 bytes, little-endian:
//   offset  size  contents
//        0    12  magic, version, flags
//       12    28  name
//       40     8  dry, wet
//       48    68  time base, 4 delay lengths, 3 x 4 tap positions
//      116   100  half life .. theta (as in the legacy layout)
//      216    28  LFO 1: period, delay depth, spread, shape (int32), decay, output depth, shift
//      244    28  LFO 2: the same
//      272    36  attack .. output threshold, then two words of an older meaning
//      308     8  support, envelope-to-inverter depth (these replace the two words before)
//      316    84  input vector, output vector, input gain, output gain, 3 tap output gains
//      400   480  description
Bytes MakeRuzureChunk() {
    Bytes chunk(880, 0);
    PutU32LE(chunk, 0, 0x3C9B5001);
    PutU32LE(chunk, 4, 0xC000);
    PutU32LE(chunk, 8, 0x9820);  // cross mixing, swap rows and columns, inner feedback, multitap
    PutText(chunk, 12, 28, "Ruzure ru vez Irevorizu");
    PutFloatsLE(chunk, 40, {39.9963f, 75.0f});

    std::size_t at = 48;
    at = PutFloatsLE(chunk, at, {0.0850004f});
    at = PutFloatsLE(chunk, at, {1.0f, 1.36143f, 2.20853f, 1.8591f});
    at = PutFloatsLE(chunk, at, {0.331325f, 0.382728f, 0.315475f, 0.403107f});
    at = PutFloatsLE(chunk, at, {0.606558f, 0.60854f, 0.602126f, 0.602297f});
    at = PutFloatsLE(chunk, at, {0.729999f, 0.776106f, 0.763712f, 0.799771f});
    if (at != 116) std::exit(2);

    const float h = 0.70710678f;
    at = PutFloatsLE(chunk, at, {6.49899f});
    at = PutFloatsLE(chunk, at, {h, 0.0f, 0.0f, -h});
    at = PutFloatsLE(chunk, at, {0.0f, -h, h, 0.0f});
    at = PutFloatsLE(chunk, at, {90.0f, -5.01526f});
    at = PutFloatsLE(chunk, at, {20.0966f, 9600.44f, 300.168f});
    at = PutFloatsLE(chunk, at, {0.0f, 0.0f});
    at = PutFloatsLE(chunk, at, {1.0f, 1.0f, 1.0f, 1.0f});
    at = PutFloatsLE(chunk, at, {59.6428f, 0.7824f, 0.599106f});
    at = PutFloatsLE(chunk, at, {45.0f, 10.0269f});
    if (at != 216) std::exit(2);

    PutFloatsLE(chunk, 216, {3.5f, 1.49977f, 100.0f});
    PutU32LE(chunk, 228, 0);  // LFO 1 shape "Sine"
    PutFloatsLE(chunk, 232, {0.0f, 0.0f, 0.0f});
    PutFloatsLE(chunk, 244, {1.0f, 0.0f, 0.0f});
    PutU32LE(chunk, 256, 0);  // LFO 2 shape "Sine"
    PutFloatsLE(chunk, 260, {0.0f, 0.0f, 0.0f});

    at = PutFloatsLE(chunk, 272, {0.002f, 0.05f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f});
    at = PutFloatsLE(chunk, at, {0.25f, 2.0f});  // older meaning, replaced by the next two words
    at = PutFloatsLE(chunk, at, {0.0f, 0.0f});   // support, envelope-to-inverter depth
    if (at != 316) std::exit(2);

    at = PutFloatsLE(chunk, at, {0.965923f, 0.258818f, 0.258818f, 0.965923f, -0.48324f, 0.129484f, 0.129329f, -0.482664f});
    at = PutFloatsLE(chunk, at, {0.482764f, 0.129356f, 0.129402f, 0.482934f, -0.999994f, 0.0f, 0.0f, -0.999996f});
    at = PutFloatsLE(chunk, at, {1.0f, 1.0f, 0.0f, 0.0f, 0.0f});
    if (at != 400) std::exit(2);

    PutText(chunk, 400, 480,
            "A large synthetic environment, inspired by a stonewalled hall and made bigger than in real life by "
            "extending the reverb time and use of modulation.");
    return chunk;
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Main
//-------------------------------------------------------------------------------------------------

bool WriteFile(const std::string& path, const Bytes& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-factory-programs <output folder>\n");
        return 1;
    }
    const std::string folder = std::string(argv[1]) + "/";

    // The old "Init" file has neither byte size nor program name in its header, and plug-in
    // version 1.
    const Bytes init = MakeProgramFile({0, 1, ""}, MakeInitChunk());
    const Bytes ruzure = MakeProgramFile({880 + 52, 770, "Ruzure ru vez Irevorizu"}, MakeRuzureChunk());

    if (!WriteFile(folder + "Init.fxp", init) || !WriteFile(folder + "Ruzure ru vez Irevorizu.fxp", ruzure)) {
        std::fprintf(stderr, "make-factory-programs: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
