// Our own WAV reader and writer (render's file code on Windows): sample formats, damaged files,
// and, natively, agreement with libsndfile in both directions.

#include "audio_file.h"
#include "byte_cursor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#if !defined(_WIN32)
#include <sndfile.h>
#include <unistd.h>
#endif

namespace nevikhost {
namespace {

// A hand-made WAV: RIFF header, an odd-sized "LIST" chunk (exercises the padding byte), fmt,
// and data. Sizes are right unless a test damages them.
std::vector<std::uint8_t> MakeWav(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits,
                                  const std::vector<std::uint8_t>& data, bool extensible = false) {
    // Builds the file in memory and fills in the RIFF size only at the end, once the total length
    // is known.
    std::vector<std::uint8_t> out;
    ByteWriter w(out);
    w.Bytes("RIFF", 4);
    w.U32Le(0);  // patched below
    w.Bytes("WAVE", 4);
    w.Bytes("LIST", 4);
    w.U32Le(3);
    w.Bytes("abc\0", 4);  // 3 bytes and the padding byte
    w.Bytes("fmt ", 4);
    // An extensible fmt body is 40 bytes: the 16 common bytes, a 2-byte extension size and 22
    // extension bytes.
    w.U32Le(extensible ? 40 : 16);
    // In an extensible file the header says 0xFFFE and the real format tag goes into the
    // sub-format further down.
    w.U16Le(extensible ? 0xFFFE : tag);
    w.U16Le(channels);
    w.U32Le(8000);
    // Byte rate is rate times bytes per frame: for mono 16 bit, 8000 * 1 * 16 / 8 = 16000. With 12
    // bits this truncates, so the block alignment comes out as 1.
    w.U32Le(8000u * channels * bits / 8);
    w.U16Le(static_cast<std::uint16_t>(channels * bits / 8));
    w.U16Le(bits);
    if (extensible) {
        // Extension: its size (22), the valid bits, a zero channel mask, then the 16-byte
        // sub-format, which begins with the real tag.
        w.U16Le(22);
        w.U16Le(bits);
        w.U32Le(0);
        w.U16Le(tag);
        w.Bytes("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    w.Bytes("data", 4);
    w.U32Le(static_cast<std::uint32_t>(data.size()));
    w.Bytes(data.data(), data.size());
    // The RIFF size counts everything after the "RIFF" id and the size field itself, hence minus
    // 8.
    w.PatchU32Le(4, static_cast<std::uint32_t>(out.size() - 8));
    return out;
}

TEST(WavFile, FloatRoundTripKeepsEverySampleAndTheRate) {
    AudioData audio;
    audio.sampleRate = 48000;
    audio.channels = {{-1.0f, 0.5f, 1e-30f, 2.0f, 0.0f}, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f}, {9, 8, 7, 6, 5}};
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(WriteWav(audio, bytes, error)) << error;
    // 5 frames of 3 channels at 4 bytes per sample follow a fixed 58-byte header. The exact
    // equality below, with 2.0 above full scale and the tiny 1e-30, only holds if samples are
    // stored as floats unchanged.
    EXPECT_EQ(bytes.size(), 58u + 5 * 3 * 4);
    AudioData back;
    ASSERT_TRUE(ReadWav(bytes, back, error)) << error;
    EXPECT_EQ(back.sampleRate, 48000.0);
    EXPECT_EQ(back.channels, audio.channels);
}

TEST(WavFile, DecodesEverySupportedSampleFormat) {
    struct Case {
        const char* what;
        std::uint16_t tag, bits;
        bool extensible;
        std::vector<std::uint8_t> data;
        std::vector<float> expected;
    };
    // Integer PCM is scaled by 2^(bits-1), so the most negative code reads as -1.0. 8-bit PCM is
    // unsigned with 0x80 as zero, so 0xFF gives 127/128. All multi-byte values are little-endian:
    // the 24-bit bytes 00 00 80 form 0x800000, which reads as -1.
    const Case cases[] = {
        {"pcm 8", 1, 8, false, {0x00, 0x80, 0xFF}, {-1.0f, 0.0f, 127.0f / 128.0f}},
        {"pcm 16", 1, 16, false, {0x00, 0x80, 0x00, 0x00, 0xFF, 0x7F}, {-1.0f, 0.0f, 32767.0f / 32768.0f}},
        {"pcm 24", 1, 24, false, {0x00, 0x00, 0x80, 0x01, 0x00, 0x00}, {-1.0f, 1.0f / 8388608.0f}},
        {"pcm 32", 1, 32, false, {0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x40}, {-1.0f, 0.5f}},
        {"float 32", 3, 32, false, {0x00, 0x00, 0x80, 0x3E}, {0.25f}},
        {"float 64", 3, 64, false, {0, 0, 0, 0, 0, 0, 0xE8, 0xBF}, {-0.75f}},
        {"extensible pcm 16", 1, 16, true, {0x00, 0x40}, {0.5f}},
        {"extensible float", 3, 32, true, {0x00, 0x00, 0x40, 0x3F}, {0.75f}},
    };
    for (const Case& c : cases) {
        AudioData audio;
        std::string error;
        // Every case is mono at MakeWav's 8000 Hz, so only the sample decoding varies.
        ASSERT_TRUE(ReadWav(MakeWav(c.tag, 1, c.bits, c.data, c.extensible), audio, error)) << c.what << ": " << error;
        ASSERT_EQ(audio.channels.size(), 1u) << c.what;
        EXPECT_EQ(audio.channels[0], c.expected) << c.what;
        EXPECT_EQ(audio.sampleRate, 8000.0) << c.what;
    }
}

TEST(WavFile, StereoPcmIsDeinterleaved) {
    AudioData audio;
    std::string error;
    // Interleaved frames (left, right): 0x4000 with 0xC000 gives 0.5 and -0.5, then 0x2000 with
    // 0xE000 gives 0.25 and -0.25.
    ASSERT_TRUE(ReadWav(MakeWav(1, 2, 16, {0x00, 0x40, 0x00, 0xC0, 0x00, 0x20, 0x00, 0xE0}), audio, error)) << error;
    ASSERT_EQ(audio.channels.size(), 2u);
    EXPECT_EQ(audio.channels[0], (std::vector<float>{0.5f, 0.25f}));
    EXPECT_EQ(audio.channels[1], (std::vector<float>{-0.5f, -0.25f}));
}

TEST(WavFile, DataSizeBeyondTheFileReadsTheWholeFramesPresent) {
    // A streaming writer that never patched its sizes: 0xFFFFFFFF, and half a frame at the end.
    std::vector<std::uint8_t> bytes = MakeWav(1, 2, 16, {0x00, 0x40, 0x00, 0xC0, 0x00, 0x20});
    // The 6 data bytes end the file, and the data size field sits in the 4 bytes before them.
    const std::size_t dataSizeAt = bytes.size() - 6 - 4;
    for (int i = 0; i < 4; ++i)
        bytes[dataSizeAt + i] = 0xFF;
    AudioData audio;
    std::string error;
    ASSERT_TRUE(ReadWav(bytes, audio, error)) << error;
    // The 6 bytes hold one 4-byte stereo frame and half of another; only the whole frame is read.
    EXPECT_EQ(audio.frames(), 1u);
    EXPECT_FALSE(audio.truncated()) << "an unpatched size announces nothing";
}

// A file cut short (a copy or a download that stopped) reads the frames present and keeps what
// its header announced, through our reader and through libsndfile alike.
TEST(WavFile, AFileCutShortKeepsTheFramesItsHeaderAnnounced) {
    AudioData full;
    full.sampleRate = 48000.0;
    full.channels.assign(2, std::vector<float>(100, 0.25f));
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(WriteWav(full, bytes, error)) << error;
    const std::vector<std::uint8_t> whole = bytes;
    // A frame is 2 channels times 4 bytes, so this cuts 40 frames and 3 bytes of a 41st. That
    // leaves 100 - 41 = 59 whole frames.
    bytes.resize(bytes.size() - 8 * 40 - 3);  // 40 frames and 3 bytes of another gone

    AudioData audio;
    ASSERT_TRUE(ReadWav(bytes, audio, error)) << error;
    EXPECT_EQ(audio.frames(), 59u);
    EXPECT_EQ(audio.announcedFrames, 100u);
    EXPECT_TRUE(audio.truncated());

    // The same AudioData is reused, so this also shows that a fresh read resets the truncation
    // state.
    ASSERT_TRUE(ReadWav(whole, audio, error)) << error;
    EXPECT_FALSE(audio.truncated()) << "whole";

#if !defined(_WIN32)
    // mkstemp replaces the X's and creates the file, so the path-based reader sees the same cut
    // bytes.
    char path[] = "/tmp/nevikhost-cut-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    AudioData throughLibsndfile;
    const bool read = ReadAudioFile(path, throughLibsndfile, error);
    // The file is removed before the assertion, so a failed read does not leave it behind.
    std::remove(path);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(throughLibsndfile.frames(), 59u);
    EXPECT_EQ(throughLibsndfile.announcedFrames, 100u);
#endif
}

TEST(WavFile, RefusesDamagedFilesWithAReason) {
    struct Case {
        const char* what;
        std::function<std::vector<std::uint8_t>()> make;
        const char* reason;
    };
    const std::vector<std::uint8_t> one = {0, 0};
    // The RIFF header is 12 bytes, and the LIST chunk is 8 bytes of header plus 4 bytes of padded
    // body, so fmt starts at byte 24.
    const std::size_t fmtAt = 12 + 12;  // after RIFF header and the LIST chunk
    // Each damage touches one spot: byte 8 is inside "WAVE". Dropping 10 bytes removes the whole
    // 2-byte data chunk with its header. fmtAt+4 is the low byte of the fmt size, and fmtAt+5 its
    // next byte, which makes the size 0x7F10. fmtAt+20 is the block alignment field, which should
    // be 2 here. 12 bits gives a block alignment of 1.
    const Case cases[] = {
        {"empty", [] { return std::vector<std::uint8_t>(); }, "not a RIFF WAVE"},
        {"not wave", [&] { auto b = MakeWav(1, 1, 16, one); b[8] = 'X'; return b; }, "not a RIFF WAVE"},
        {"no fmt", [&] { auto b = MakeWav(1, 1, 16, one); b[fmtAt] = 'x'; return b; }, "no fmt chunk"},
        {"no data", [&] { auto b = MakeWav(1, 1, 16, one); b.resize(b.size() - 10); return b; }, "no data chunk"},
        {"short fmt", [&] { auto b = MakeWav(1, 1, 16, one); b[fmtAt + 4] = 8; return b; }, "shorter than 16"},
        {"12 bit", [&] { return MakeWav(1, 1, 12, one); }, "unsupported WAV sample format"},
        {"a-law", [&] { return MakeWav(6, 1, 8, one); }, "unsupported WAV sample format"},
        {"no channels", [&] { return MakeWav(1, 0, 16, one); }, "channel count"},
        {"block align", [&] { auto b = MakeWav(1, 1, 16, one); b[fmtAt + 8 + 12] = 3; return b; }, "block alignment"},
        {"chunk past end", [&] { auto b = MakeWav(1, 1, 16, one); b[fmtAt + 5] = 0x7F; return b; }, "past the end"},
    };
    for (const Case& c : cases) {
        AudioData audio;
        std::string error;
        EXPECT_FALSE(ReadWav(c.make(), audio, error)) << c.what;
        // Failure alone is not enough: the error text must name the specific reason.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

#if !defined(_WIN32)

// The process id keeps parallel test processes from sharing a file.
std::string TempPath(const char* name) {
    return std::string(::testing::TempDir()) + "nevikhost-" + std::to_string(getpid()) + "-" + name;
}

TEST(WavFile, LibsndfileReadsOurFilesAndWeReadItsFiles) {
    AudioData audio;
    audio.sampleRate = 44100;
    audio.channels = {{0.0f, 0.5f, -0.25f, 1.0f}, {-1.0f, 0.125f, 0.75f, -0.5f}};
    std::string error;

    // Ours -> libsndfile.
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(WriteWav(audio, bytes, error));
    const std::string ours = TempPath("ours.wav");
    std::FILE* f = std::fopen(ours.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    SF_INFO info{};
    SNDFILE* sf = sf_open(ours.c_str(), SFM_READ, &info);
    ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.frames, 4);
    // libsndfile sees 32-bit float samples, which is why the float values below compare exactly.
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    float interleaved[8] = {};
    EXPECT_EQ(sf_readf_float(sf, interleaved, 4), 4);
    sf_close(sf);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(interleaved[2 * i], audio.channels[0][i]);
        EXPECT_EQ(interleaved[2 * i + 1], audio.channels[1][i]);
    }
    std::remove(ours.c_str());

    // libsndfile (24-bit PCM, with its own extra chunks) -> ours.
    const std::string theirs = TempPath("theirs.wav");
    SF_INFO out{};
    out.samplerate = 96000;
    out.channels = 2;
    out.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    sf = sf_open(theirs.c_str(), SFM_WRITE, &out);
    ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
    // These values are interleaved left/right; 0.999 tests a value just below full scale at 24
    // bits.
    float source[8] = {0.0f, -1.0f, 0.5f, 0.125f, -0.25f, 0.75f, 0.999f, -0.5f};
    EXPECT_EQ(sf_writef_float(sf, source, 4), 4);
    sf_close(sf);
    bytes.clear();
    f = std::fopen(theirs.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::uint8_t buffer[4096];
    std::size_t n;
    // Reads the whole file in 4096-byte pieces, because ReadWav works on bytes in memory.
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    std::remove(theirs.c_str());
    AudioData back;
    ASSERT_TRUE(ReadWav(bytes, back, error)) << error;
    EXPECT_EQ(back.sampleRate, 96000.0);
    ASSERT_EQ(back.frames(), 4u);
    for (int i = 0; i < 4; ++i) {
        // The tolerance is two steps of 24-bit quantisation.
        EXPECT_NEAR(back.channels[0][i], source[2 * i], 2.0 / 8388608.0);  // quantisation and the writer's scale
        EXPECT_NEAR(back.channels[1][i], source[2 * i + 1], 2.0 / 8388608.0);  // quantisation and the writer's scale
    }
}

#endif

}  // namespace
}  // namespace nevikhost
