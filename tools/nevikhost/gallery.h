// gallery.h: the preview gallery of the factory programs, and the decoder its check uses.
//
//   nevikhost [options] render --all-factory DIR PLUGIN
//   nevikhost decode FILE...
//
// render --all-factory renders every factory program of PLUGIN (the archive "presets.zip" the
// module carries among its resources, or --presets FILE.zip; categories and programs in the
// library's order, as the plug-in's preset library scans them) over three dry sources, each
// through a fresh instance with the program's file applied as a host applies it (effSetChunk):
//   impulse   one sample of 1.0 on both inputs, then silence
//   drums     two bars of kick, snare and hats synthesised here (gallery_measure.h)
//   speech    a phrase spoken by espeak-ng, resampled to the processing rate by sox
// and once more over -20 dBFS pink noise for the level. DIR receives:
//   index.html                 the page (gallery_page.h)
//   sources/*.ogg              the dry sources
//   NNN-name/impulse.ogg ...   the three renders, Ogg Vorbis through libsndfile
//   NNN-name/spectrogram.png   the impulse response's spectrogram (sox)
//   NNN-name/decay.svg         energy decay per octave band
//   NNN-name/figures.txt       the figures as "key: value" lines
//   figures.tsv                every program's figures, one line each
// and on stdout one "program: <folder> TAB <category> TAB <name>" line per program (control
// characters as '?'), then "programs: N".
//
// decode reads each file with libsndfile to its end and prints "decoded: FILE rate channels
// frames"; it fails (exit 1) on the first file that cannot be opened or whose frames do not all
// read. Linux only, like the gallery (sox and espeak-ng are Debian programs).

#pragma once

#include "vst_host.h"

#include <string>
#include <vector>

namespace nevikhost {

struct GalleryOptions {
    std::string folder;               // --all-factory DIR; empty: render does what it always did
    std::string archive;              // --presets FILE.zip; empty: the module's own archive
    std::string only;                 // --only TEXT: the programs whose name holds TEXT
    std::size_t programs = 0;         // --programs N: N programs spread over the library; 0 = all
    double maxSeconds = 0;            // --max-seconds S: no render longer than S; 0 = full lengths
};

// Handles one gallery option (all take a value); false when `name` is not one. `ok` becomes
// false for a bad value.
bool ParseGalleryOption(const std::string& name, const std::string& value, GalleryOptions& gallery, bool& ok);

extern const char* const kGalleryUsage;

// [main-thread] Builds the gallery; returns the process exit code (0, 1 failure).
int RunGallery(const HostSettings& host, const std::string& pluginPath, const GalleryOptions& gallery);

// [main-thread] The decode command; returns the process exit code.
int RunDecode(const std::vector<std::string>& paths);

}  // namespace nevikhost
