// wav_file.cpp: our own RIFF WAVE reader and writer (formats in audio_file.h).
//
// Index of this file
//   [SECTION] Format record
//   [SECTION] Reader
//   [SECTION] Writer

#include "audio_file.h"

#include "byte_cursor.h"

#include <cstring>
#include <limits>

namespace nevikhost {

namespace {

//-----------------------------------------------------------------------------
// [SECTION] Format record
//-----------------------------------------------------------------------------

constexpr std::uint32_t kRiff = 0x46464952;  // "RIFF" read little-endian
// Each chunk identifier is compared as the little-endian 32-bit value of its four bytes, so the
// reader never compares strings.
constexpr std::uint32_t kWave = 0x45564157;  // "WAVE"
constexpr std::uint32_t kFmt = 0x20746D66;   // "fmt "
constexpr std::uint32_t kFact = 0x74636166;  // "fact"
constexpr std::uint32_t kData = 0x61746164;  // "data"
// A data chunk announcing this size is read up to the end of the file, and its announced frame
// count is reported as 0.
constexpr std::uint32_t kUnpatchedSize = 0xFFFFFFFF;  // a streaming writer's size, never patched

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// Both the reader and the writer reject more channels than this, and zero channels.
constexpr std::uint16_t kMaxChannels = 64;

// The "fmt " chunk, as read field by field:
//   offset size field
//        0    2 formatTag        kFormatPcm, kFormatFloat or kFormatExtensible
//        2    2 channels
//        4    4 sampleRate       frames per second
//        8    4 byteRate         ignored
//       12    2 blockAlign       bytes per frame
//       14    2 bitsPerSample
//       16    2 extraSize        extensible only: 22
//       18    2 validBits        ignored
//       20    4 channelMask      ignored
//       24   16 subformat GUID   its first two bytes (little-endian) are the real format tag
struct WavFormat {
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
};

// Takes the reader by value, so it reads only inside the fmt chunk's bounds and leaves the outer
// cursor alone. Extensible records are reduced to their subformat tag, so later code only ever
// sees the plain tags.
bool ReadFormat(ByteReader chunk, WavFormat& format, std::string& error) {
    std::uint32_t byteRate = 0;
    chunk.U16Le(format.formatTag);
    chunk.U16Le(format.channels);
    chunk.U32Le(format.sampleRate);
    chunk.U32Le(byteRate);
    chunk.U16Le(format.blockAlign);
    chunk.U16Le(format.bitsPerSample);
    if (chunk.failed()) {
        error = "the fmt chunk is shorter than 16 bytes";
        return false;
    }
    // The five extensible fields are read in order only to reach the subformat; its two bytes
    // replace formatTag, so an extensible 24-bit PCM file decodes like a plain PCM one.
    if (format.formatTag == kFormatExtensible) {
        std::uint16_t extraSize = 0, validBits = 0, subformat = 0;
        std::uint32_t channelMask = 0;
        chunk.U16Le(extraSize);
        chunk.U16Le(validBits);
        chunk.U32Le(channelMask);
        chunk.U16Le(subformat);
        if (chunk.failed()) {
            error = "the extensible fmt chunk is shorter than 40 bytes";
            return false;
        }
        format.formatTag = subformat;
    }
    return true;
}

// Runs before any division by blockAlign. Passing it guarantees blockAlign is at least 1, because
// channels is at least 1 and bitsPerSample at least 8.
bool CheckFormat(const WavFormat& f, std::string& error) {
    const bool pcm = f.formatTag == kFormatPcm &&
                     (f.bitsPerSample == 8 || f.bitsPerSample == 16 || f.bitsPerSample == 24 || f.bitsPerSample == 32);
    const bool flt = f.formatTag == kFormatFloat && (f.bitsPerSample == 32 || f.bitsPerSample == 64);
    if (!pcm && !flt) {
        error = "unsupported WAV sample format (tag " + std::to_string(f.formatTag) + ", " +
                std::to_string(f.bitsPerSample) + " bits)";
        return false;
    }
    if (f.channels == 0 || f.channels > kMaxChannels) {
        error = "unsupported channel count " + std::to_string(f.channels);
        return false;
    }
    if (f.sampleRate == 0) {
        error = "sample rate 0";
        return false;
    }
    // Only packed frames are accepted: for example, 2 channels of 24 bits must have a blockAlign
    // of 6, and 3 channels of 16 bits must have 6.
    if (f.blockAlign != f.channels * (f.bitsPerSample / 8)) {
        error = "inconsistent block alignment " + std::to_string(f.blockAlign);
        return false;
    }
    return true;
}

// Scales each integer width by its negative full scale, so the lowest code maps to exactly -1.0.
// For example, 16-bit bytes 00 80 give -32768 / 32768 = -1.0, and 8-bit 255 gives 127 / 128.
float DecodeSample(const std::uint8_t* p, const WavFormat& f) {
    switch (f.bitsPerSample) {
    case 8:
        return static_cast<float>(static_cast<int>(p[0]) - 128) / 128.0f;
    case 16: {
        const auto v = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
        return static_cast<float>(v) / 32768.0f;
    }
    // An all-ones 24-bit value, FF FF FF, sign-extends to -1 and decodes to -1 / 8388608.
    case 24: {
        std::uint32_t u = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                          (static_cast<std::uint32_t>(p[2]) << 16);
        if (u & 0x800000u)
            u |= 0xFF000000u;  // sign extension
        return static_cast<float>(static_cast<double>(static_cast<std::int32_t>(u)) / 8388608.0);
    }
    case 32: {
        const std::uint32_t u = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
        if (f.formatTag == kFormatFloat)
            return BitsToFloat(u);
        return static_cast<float>(static_cast<double>(static_cast<std::int32_t>(u)) / 2147483648.0);
    }
    // CheckFormat lets only 64-bit float reach this case. The bytes are assembled from the last to
    // the first so that p[0] ends up least significant.
    default: {  // 64-bit float
        std::uint64_t u = 0;
        for (int i = 7; i >= 0; --i)
            u = (u << 8) | p[i];
        double d;
        std::memcpy(&d, &u, sizeof(d));
        return static_cast<float>(d);
    }
    }
}

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Reader
//-----------------------------------------------------------------------------

bool ReadWav(const std::vector<std::uint8_t>& bytes, AudioData& audio, std::string& error) {
    ByteReader r(bytes.data(), bytes.size());
    std::uint32_t riff = 0, riffSize = 0, wave = 0;
    r.U32Le(riff);
    r.U32Le(riffSize);
    r.U32Le(wave);
    if (r.failed() || riff != kRiff || wave != kWave) {
        error = "not a RIFF WAVE file";
        return false;
    }
    WavFormat format;
    bool haveFormat = false;
    const std::uint8_t* data = nullptr;
    std::size_t dataSize = 0;
    std::uint32_t announcedSize = 0;  // the data chunk's size as written
    // Scanning stops at the first data chunk, so a fmt chunk placed after the data is never seen,
    // and any chunks after the data are ignored.
    while (r.remaining() >= 8 && !data) {
        std::uint32_t id = 0, size = 0;
        r.U32Le(id);
        r.U32Le(size);
        const std::size_t start = r.position();
        // The data chunk is tested before the overrun check below, so a truncated or unpatched
        // data chunk is clamped to the remaining bytes instead of being rejected.
        if (id == kData) {
            // Writers that stream sometimes leave the size unset: take what the file holds.
            dataSize = size <= r.remaining() ? size : r.remaining();
            announcedSize = size == kUnpatchedSize ? 0 : size;
            data = bytes.data() + start;
            break;
        }
        if (size > r.remaining()) {
            error = "a chunk runs past the end of the file";
            return false;
        }
        if (id == kFmt) {
            if (!ReadFormat(ByteReader(bytes.data() + start, size), format, error))
                return false;
            haveFormat = true;
        }
        // Odd-sized chunks are followed by one pad byte. For example, a 7-byte chunk moves the
        // cursor 8 bytes.
        r.Skip(size);
        if (size & 1u)
            r.Skip(1);  // chunks are padded to an even size
    }
    if (!haveFormat) {
        error = "no fmt chunk before the data";
        return false;
    }
    if (!data) {
        error = "no data chunk";
        return false;
    }
    if (!CheckFormat(format, error))
        return false;

    // A trailing partial frame is dropped. For example, 1001 data bytes with a blockAlign of 4
    // give 250 frames.
    const std::size_t frames = dataSize / format.blockAlign;
    const std::size_t bytesPerSample = format.bitsPerSample / 8;
    audio.sampleRate = format.sampleRate;
    // The announced size comes from the chunk header and may differ from what the file actually
    // holds; it is 0 for an unpatched size.
    audio.announcedFrames = announcedSize / format.blockAlign;
    // Replaces any channels already in `audio`, with one vector of `frames` samples per channel.
    audio.channels.assign(format.channels, std::vector<float>(frames));
    for (std::size_t i = 0; i < frames; ++i) {
        const std::uint8_t* frame = data + i * format.blockAlign;
        for (std::size_t c = 0; c < format.channels; ++c)
            audio.channels[c][i] = DecodeSample(frame + c * bytesPerSample, format);
    }
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Writer
//-----------------------------------------------------------------------------

bool WriteWav(const AudioData& audio, std::vector<std::uint8_t>& bytes, std::string& error) {
    const std::size_t channels = audio.channels.size();
    const std::size_t frames = audio.frames();
    if (channels == 0 || channels > kMaxChannels) {
        error = "cannot write " + std::to_string(channels) + " channels";
        return false;
    }
    for (const auto& channel : audio.channels) {
        if (channel.size() != frames) {
            error = "channels of different lengths";
            return false;
        }
    }
    // The header is the RIFF header (12), the fmt header and body (8 + 18), the fact header and
    // body (8 + 4) and the data header (8), 58 bytes in all.
    constexpr std::size_t kHeaderBytes = 12 + 8 + 18 + 8 + 4 + 8;
    // The data size is computed in 64 bits so that the 4 GiB check below sees the true size before
    // any narrowing to 32 bits.
    const std::uint64_t dataBytes = std::uint64_t{frames} * channels * 4;
    if (dataBytes + kHeaderBytes > std::numeric_limits<std::uint32_t>::max()) {
        error = "the audio is too long for a WAV file (4 GiB)";
        return false;
    }
    const auto blockAlign = static_cast<std::uint16_t>(channels * 4);
    // The rate is rounded to the nearest integer, so 44099.6 is written as 44100.
    const auto rate = static_cast<std::uint32_t>(audio.sampleRate + 0.5);

    bytes.clear();
    bytes.reserve(static_cast<std::size_t>(kHeaderBytes + dataBytes));  // fits: checked above
    ByteWriter w(bytes);
    w.U32Le(kRiff);
    // The RIFF size excludes its own 8-byte header. For example, 2 channels of 1000 frames give
    // 8000 data bytes and a RIFF size of 8050.
    w.U32Le(static_cast<std::uint32_t>(kHeaderBytes - 8 + dataBytes));
    w.U32Le(kWave);
    w.U32Le(kFmt);
    // The fmt body is 18 bytes, the 16 basic bytes plus a zero extraSize, and is always tagged as
    // 32-bit float.
    w.U32Le(18);
    w.U16Le(kFormatFloat);
    w.U16Le(static_cast<std::uint16_t>(channels));
    w.U32Le(rate);
    w.U32Le(rate * blockAlign);
    w.U16Le(blockAlign);
    w.U16Le(32);
    w.U16Le(0);  // no extra format bytes
    w.U32Le(kFact);
    w.U32Le(4);
    w.U32Le(static_cast<std::uint32_t>(frames));
    w.U32Le(kData);
    // Every sample takes 4 bytes, so the data size is always even and no pad byte is needed after
    // it.
    w.U32Le(static_cast<std::uint32_t>(dataBytes));
    // Samples are interleaved frame by frame, with channel 0 first in each frame, which matches
    // how ReadWav walks the data.
    for (std::size_t i = 0; i < frames; ++i) {
        for (std::size_t c = 0; c < channels; ++c)
            w.U32Le(FloatBits(audio.channels[c][i]));
    }
    return true;
}

}  // namespace nevikhost
