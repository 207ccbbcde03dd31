// gallery_page.h: the preview gallery's page and pictures as text (`nevikhost render
// --all-factory`, gallery.cpp): index.html, the decay plots (SVG) and the names of the files.
// Pure string building, so the tests check the escaping, the names and the page on small cases.
//
// Index of this file
//   [SECTION] Names and escaping
//   [SECTION] Records of the page
//   [SECTION] Writers
//
// The page is one static file: inline style, no script, no fetch from outside; every picture and
// recording is named by a relative path below the gallery folder, so it opens from the file
// system. Every text taken from a program (names, descriptions, categories) goes through
// EscapeHtml, in element text and in attribute values alike.

#pragma once

#include "gallery_measure.h"

#include <string>
#include <string_view>
#include <vector>

namespace nevikhost {

//-----------------------------------------------------------------------------
// [SECTION] Names and escaping
//-----------------------------------------------------------------------------

// & < > " ' as character references; every other byte unchanged.
std::string EscapeHtml(std::string_view text);

// A file-system-safe folder name for the program at `position` (0-based) of the gallery:
// "NNN-" and the name in lower-case ASCII letters and digits, every other run of bytes as one '-',
// at most 40 characters of the name. Unique by its number, never empty, never "." or "..", no
// path separator: a program name cannot lead a file outside the gallery folder.
std::string ProgramFolderName(std::size_t position, std::string_view programName);

// The library's file-name encoding undone: "&#47;" -> '/', "&lt;" -> '<', ... (the nine
// references file_name_encoding.h writes); everything else unchanged.
std::string DecodeLibraryName(std::string_view encoded);

//-----------------------------------------------------------------------------
// [SECTION] Records of the page
//-----------------------------------------------------------------------------

struct GalleryFigures {
    DecayAnalysis decay;               // of the impulse response
    BandDecay midBand;                 // MidBandFigure of the impulse response
    double levelDbfs = -200;           // output RMS on -20 dBFS pink noise (its second half)
    double dcGain[2] = {0, 0};         // SampleSum of the impulse response, left and right
    bool ringMeasured = false;
    double ringDb = 0;                 // LateTailRingDb
    bool densityMeasured = false;
    double densitySeconds = 0;         // EchoDensityTime
    double peak = 0;                   // largest absolute output sample of every render
    std::size_t nonFinite = 0;         // NaN or infinite output samples of every render
};

struct GalleryRecording {
    std::string label;                 // "Impulse", "Drums", "Speech"
    std::string path;                  // relative to the gallery folder
};

struct GalleryProgram {
    std::string category;              // as shown (decoded)
    std::string name;                  // the program's own name
    std::string description;
    std::string folder;                // ProgramFolderName
    std::vector<GalleryRecording> recordings;
    std::string spectrogramPath;       // relative; PNG from sox
    int spectrogramWidth = 0;          // its size in pixels, the decay plot's as well
    int spectrogramHeight = 0;
    std::string decayPlotPath;         // relative; SVG
    GalleryFigures figures;
};

struct GalleryPage {
    std::string title;
    std::string settings;              // one line: rate, block size, lengths
    std::vector<GalleryRecording> sources;   // the dry sources
    std::vector<std::string> categories;     // in the library's order
    std::vector<GalleryProgram> programs;    // grouped by category, in the library's order
};

//-----------------------------------------------------------------------------
// [SECTION] Writers
//-----------------------------------------------------------------------------

// The per-band energy decay curves of `decay` as an SVG picture `width` x `height` pixels: 0 to
// -80 dB over the first `seconds` of the analysis (0: all of it), one coloured line per band and
// its legend with the T60.
std::string DecayPlotSvg(const DecayAnalysis& decay, const std::string& programName, int width, int height,
                         double seconds = 0);

// How much of a response the pictures show: until the broadband EDC has fallen by 70 dB, and a
// quarter more; at least 0.25 s, at most all of it. In seconds from the start of the response.
double PictureSeconds(const DecayAnalysis& decay, double responseSeconds);

// The figures as "key: value" lines (figures.txt in each program's folder).
std::string FiguresText(const GalleryProgram& program);

// index.html.
std::string IndexHtml(const GalleryPage& page);

// A figure as the page shows it: "1.23 s", "≥ 4.10 s" for a truncated band, "–" unmeasured.
std::string FormatT60(const BandDecay& band);

// "850 ms", "1.23 s"; "–" for 0 (none).
std::string FormatSeconds(double seconds);

}  // namespace nevikhost
