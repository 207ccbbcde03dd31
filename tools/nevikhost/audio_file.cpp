// audio_file.cpp: whole-file audio reading and writing for render.
//
// Linux goes through libsndfile (every format it knows on input, 32-bit float WAV on output);
// Windows builds carry no libsndfile and use our own WAV code (wav_file.cpp).

#include "audio_file.h"

#include "program_file.h"

#include <algorithm>

#if !defined(_WIN32)
#include <sndfile.h>
#endif

namespace nevikhost {

#if defined(_WIN32)

bool ReadAudioFile(const std::string& path, AudioData& audio, std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!LoadFileBytes(path, bytes, error))
        return false;
    if (!ReadWav(bytes, audio, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool WriteAudioFile(const std::string& path, const AudioData& audio, std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!WriteWav(audio, bytes, error))
        return false;
    return SaveFileBytes(path, bytes, error);
}

#else

bool ReadAudioFile(const std::string& path, AudioData& audio, std::string& error) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        error = "cannot read " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    const auto channels = static_cast<std::size_t>(info.channels);
    const auto frames = static_cast<std::size_t>(info.frames);
    std::vector<float> interleaved(frames * channels);
    const sf_count_t got = sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    const auto read = static_cast<std::size_t>(got < 0 ? 0 : got);
    audio.sampleRate = info.samplerate;
    // libsndfile takes a WAV cut short for as long as it is; what its header announced comes from
    // our own reader of the same bytes. Any other format: what libsndfile expected to read.
    audio.announcedFrames = frames;
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV) {
        std::vector<std::uint8_t> bytes;
        AudioData header;
        std::string ignored;
        if (LoadFileBytes(path, bytes, ignored) && ReadWav(bytes, header, ignored))
            audio.announcedFrames = std::max(frames, header.announcedFrames);
    }
    audio.channels.assign(channels, std::vector<float>(read));
    for (std::size_t i = 0; i < read; ++i) {
        for (std::size_t c = 0; c < channels; ++c)
            audio.channels[c][i] = interleaved[i * channels + c];
    }
    return true;
}

bool WriteAudioFile(const std::string& path, const AudioData& audio, std::string& error) {
    const std::size_t channels = audio.channels.size();
    const std::size_t frames = audio.frames();
    SF_INFO info{};
    info.samplerate = static_cast<int>(audio.sampleRate + 0.5);
    info.channels = static_cast<int>(channels);
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        error = "cannot create " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    std::vector<float> interleaved(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
        for (std::size_t c = 0; c < channels; ++c)
            interleaved[i * channels + c] = audio.channels[c][i];
    }
    const sf_count_t written = sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(frames));
    const int closed = sf_close(file);
    if (written != static_cast<sf_count_t>(frames) || closed != 0) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

#endif

}  // namespace nevikhost
