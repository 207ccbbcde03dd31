// audio_file.h: audio buffers and the files render reads and writes.
//
//   ReadAudioFile / WriteAudioFile   the front end's entry points: libsndfile on Linux, our own
//                                    WAV code (below) on Windows
//   ReadWav / WriteWav               our own RIFF WAVE reader and writer, built on every platform
//                                    so that the native tests can check it against libsndfile
//
// The WAV reader walks the RIFF chunks through a bounded cursor. It accepts PCM (8, 16, 24 and 32
// bit), IEEE float (32 and 64 bit) and the extensible format with either subformat. A data chunk
// announced larger than the file (a writer that never patched its sizes, or a file cut short) is
// read as far as whole frames go, and `announcedFrames` keeps what the header said, so that the
// caller can tell a truncated file (a size of 0xFFFFFFFF, the mark of a writer that never
// patched it, announces nothing). The writer produces 32-bit IEEE float WAV: fmt (18 bytes),
// fact, data.

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nevikhost {

struct AudioData {
    double sampleRate = 44100.0;
    std::vector<std::vector<float>> channels;   // one vector per channel, all of one length
    std::size_t announcedFrames = 0;            // frames the file's header announces; 0: not known

    std::size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
    // The file holds fewer frames than its header announces (cut short in a copy or a download).
    bool truncated() const { return announcedFrames > frames(); }
};

bool ReadWav(const std::vector<std::uint8_t>& bytes, AudioData& audio, std::string& error);
// Fails only when the result would not fit the 32-bit RIFF sizes.
bool WriteWav(const AudioData& audio, std::vector<std::uint8_t>& bytes, std::string& error);

bool ReadAudioFile(const std::string& path, AudioData& audio, std::string& error);
bool WriteAudioFile(const std::string& path, const AudioData& audio, std::string& error);

}  // namespace nevikhost
