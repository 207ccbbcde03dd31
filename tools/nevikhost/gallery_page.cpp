// gallery_page.cpp: the gallery's names, decay plots and page (see gallery_page.h).
//
// Index of this file
//   [SECTION] Names and escaping
//   [SECTION] Formatting
//   [SECTION] Decay plot
//   [SECTION] Figures text
//   [SECTION] Page

#include "gallery_page.h"

#include "library/file_name_encoding.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace nevikhost {
namespace {

// printf into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// vsnprintf cuts any result at 511 characters, so each call formats only a short fragment and
// longer text such as escaped names is appended separately.
std::string Format(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// One colour per octave band, 125 Hz to 8 kHz, dark to light through the spectrum.
const char* const kBandColours[kOctaveBands] = {"#7b3294", "#3b5bdb", "#1c9cb0", "#2f9e44",
                                                "#d4a106", "#e8590c", "#c92a2a"};

// %g drops trailing zeros: 125 becomes "125 Hz", 1000 "1 kHz" and 8000 "8 kHz".
std::string BandLabel(double centreHz) {
    return centreHz >= 1000 ? Format("%g kHz", centreHz / 1000) : Format("%g Hz", centreHz);
}

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Names and escaping
//-----------------------------------------------------------------------------

std::string EscapeHtml(std::string_view text) {
    // Escaping all five characters makes the result usable both as element text and inside double-
    // or single-quoted attributes, on the page and in the SVG title.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c; break;
        }
    }
    return out;
}

// Position 7 and "Big Hall (dark)" give "007-big-hall-dark". The number is zero-padded to three
// digits but never truncated, so 1234 stays "1234". Only ASCII letters and digits are kept,
// lowercased, and each run of anything else becomes one dash between kept characters. A name that
// keeps nothing becomes "program".
std::string ProgramFolderName(std::size_t position, std::string_view programName) {
    // Sizes go through std::to_string: MinGW's printf checking knows no %zu.
    std::string name = std::to_string(position);
    name.insert(0, name.size() < 3 ? 3 - name.size() : 0, '0');
    name += '-';
    const std::size_t prefix = name.size();
    bool gap = false;
    for (char c : programName) {
        const auto u = static_cast<unsigned char>(c);
        const bool keep = (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z');
        if (!keep) {
            gap = true;
            continue;
        }
        // A dash is only ever emitted before a kept character and after at least one, so the name
        // never starts or ends with a dash.
        const bool dash = gap && name.size() > prefix;
        // The dash and its character are counted together against the 40-character limit, so the
        // cut never leaves a trailing dash; the first character that does not fit ends the name.
        if (name.size() - prefix + (dash ? 2 : 1) > 40)
            break;
        if (dash)
            name += '-';
        gap = false;
        name += static_cast<char>(u >= 'A' && u <= 'Z' ? u - 'A' + 'a' : u);
    }
    if (name.size() == prefix)
        name += "program";
    return name;
}

// Reverses nevik::FileNameReference for the nine characters in the list. At each '&' every
// candidate's reference is tried, and an '&' that begins none of them is copied as it stands.
std::string DecodeLibraryName(std::string_view encoded) {
    std::string out;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        bool replaced = false;
        if (encoded[i] == '&') {
            for (char c : std::string_view("\"*/:<>?\\|")) {
                const std::string_view reference = nevik::FileNameReference(c);
                if (encoded.substr(i, reference.size()) == reference) {
                    out += c;
                    // Advances by one less than the reference length because the loop's own
                    // increment supplies the last step.
                    i += reference.size() - 1;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += encoded[i];
    }
    return out;
}

//-----------------------------------------------------------------------------
// [SECTION] Formatting
//-----------------------------------------------------------------------------

std::string FormatSeconds(double seconds) {
    // Zero, negative and NaN all show an en dash. Otherwise 0.999 becomes "999 ms" and 1.5 becomes
    // "1.50 s".
    if (!(seconds > 0))
        return "\u2013";
    return seconds < 1 ? Format("%.0f ms", seconds * 1000) : Format("%.2f s", seconds);
}

std::string FormatT60(const BandDecay& band) {
    if (!band.measured)
        return "\u2013";
    const std::string value = FormatSeconds(band.t60Seconds);
    // A truncated figure is only a lower bound, hence the "≥ " prefix.
    return band.truncated ? "\u2265 " + value : value;
}

//-----------------------------------------------------------------------------
// [SECTION] Decay plot
//-----------------------------------------------------------------------------

double PictureSeconds(const DecayAnalysis& decay, double responseSeconds) {
    // The shown span is 1.25 times the time at which the broadband EDC first falls below -70 dB,
    // or the curve's full length if it never does. For example, start 0.01 s, step 0.01 s and
    // fallen at 99 give 1.25 s. The span is then held to at least 0.25 s and at most the response
    // length, which wins when the response is shorter than 0.25 s.
    const std::vector<float>& edc = decay.broadband.edcDb;
    std::size_t fallen = edc.size();
    for (std::size_t i = 0; i < edc.size(); ++i) {
        if (edc[i] < -70.0f) {
            fallen = i;
            break;
        }
    }
    const double seconds = decay.silentTail ? 0 : 1.25 * (decay.startSeconds + double(fallen) * decay.edcStepSeconds);
    return std::min(responseSeconds, std::max(0.25, seconds));
}

std::string DecayPlotSvg(const DecayAnalysis& decay, const std::string& programName, int width, int height,
                         double shownSeconds) {
    constexpr double kFloorDb = -80;
    const double left = 46, right = 112, top = 14, bottom = 34;  // margins: axis labels, legend
    // The margins leave room for the dB labels on the left, the time labels below and the legend
    // on the right.
    const double plotW = width - left - right, plotH = height - top - bottom;
    std::size_t points = decay.broadband.edcDb.size();
    for (const BandDecay& band : decay.bands)
        points = std::max(points, band.edcDb.size());
    // Curve times start at startSeconds while shownSeconds counts from the impulse, so
    // startSeconds is subtracted. The 1 ms floor keeps x() from dividing by zero.
    double seconds = std::max(decay.edcStepSeconds * double(points), 1e-3);
    if (shownSeconds > 0)
        seconds = std::min(seconds, std::max(shownSeconds - decay.startSeconds, 1e-3));
    // A tick step of 1, 2 or 5 times a power of ten giving four to ten ticks.
    double tick = std::pow(10.0, std::floor(std::log10(seconds / 4)));
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (seconds / (tick * factor) <= 8) {
            tick *= factor;
            break;
        }
    }
    auto x = [&](double t) { return left + plotW * t / seconds; };
    // 0 dB maps to the top edge and -80 dB to the bottom; values outside are clamped to the edges.
    auto y = [&](double db) { return top + plotH * std::clamp(db, kFloorDb, 0.0) / kFloorDb; };

    std::string svg = Format("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                             "viewBox=\"0 0 %d %d\" font-family=\"sans-serif\" font-size=\"11\">\n",
                             width, height, width, height);
    svg += "<title>Energy decay per octave band: " + EscapeHtml(programName) + "</title>\n";
    svg += Format("<rect width=\"%d\" height=\"%d\" fill=\"#ffffff\"/>\n", width, height);
    // Grid and axes.
    for (double db = 0; db >= kFloorDb; db -= 10) {
        svg += Format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#e2e2e2\"/>"
                      "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%.0f</text>\n",
                      left, y(db), left + plotW, y(db), left - 4, y(db) + 4, db);
    }
    // The small tolerance keeps a tick that lands exactly on the end from being lost to the
    // rounding of repeated additions.
    for (double t = 0; t <= seconds + 1e-9; t += tick) {
        svg += Format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#e2e2e2\"/>"
                      "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%g</text>\n",
                      x(t), top, x(t), top + plotH, x(t), top + plotH + 14, t);
    }
    svg += Format("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" stroke=\"#888\"/>\n",
                  left, top, plotW, plotH);
    svg += Format("<text x=\"%.1f\" y=\"%d\" text-anchor=\"middle\">time after %.0f ms (s)</text>\n",
                  left + plotW / 2, height - 4, decay.startSeconds * 1000);
    svg += Format("<text transform=\"translate(12 %.1f) rotate(-90)\" text-anchor=\"middle\">EDC (dB)</text>\n",
                  top + plotH / 2);
    if (decay.silentTail) {
        svg += Format("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">", left + plotW / 2, top + plotH / 2) +
               EscapeHtml("no decay: after the dry path everything lies 90 dB below") + "</text>\n";
    }
    // One line per band, clipped at the floor.
    for (std::size_t b = 0; b < decay.bands.size(); ++b) {
        const BandDecay& band = decay.bands[b];
        // The modulo keeps the colour index within the table should there be more bands than
        // colours.
        const char* colour = kBandColours[b % kOctaveBands];
        std::string line;
        for (std::size_t i = 0; i < band.edcDb.size(); ++i) {
            // A point that reaches the floor is still drawn, clamped to the bottom edge, before
            // the curve stops. A curve also stops when its next point would fall past the visible
            // span.
            line += Format("%s%.1f,%.1f", line.empty() ? "" : " ", x(double(i) * decay.edcStepSeconds), y(double(band.edcDb[i])));
            if (double(band.edcDb[i]) <= kFloorDb || double(i + 1) * decay.edcStepSeconds > seconds)
                break;
        }
        if (!line.empty())
            svg += Format("<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"1.5\" points=\"", colour) + line + "\"/>\n";
        // Each band gets a 16 px legend row in the right margin with its label and T60.
        const double legendY = top + 6 + 16 * double(b);
        svg += Format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"3\"/>"
                      "<text x=\"%.1f\" y=\"%.1f\">",
                      left + plotW + 8, legendY, left + plotW + 22, legendY, colour, left + plotW + 26, legendY + 4);
        svg += EscapeHtml(BandLabel(band.centreHz) + "  " + FormatT60(band)) + "</text>\n";
    }
    svg += "</svg>\n";
    return svg;
}

//-----------------------------------------------------------------------------
// [SECTION] Figures text
//-----------------------------------------------------------------------------

std::string FiguresText(const GalleryProgram& program) {
    // Writes one "key: value" line per figure in a fixed order. Band keys use %g of the centre, as
    // in "t60.125" or "t60.1000", and unmeasured figures are written as an en dash.
    const GalleryFigures& f = program.figures;
    std::string text;
    text += "category: " + program.category + "\n";
    text += "name: " + program.name + "\n";
    text += "t60.broadband: " + FormatT60(f.decay.broadband) + "\n";
    for (const BandDecay& band : f.decay.bands)
        text += Format("t60.%g: ", band.centreHz) + FormatT60(band) + "\n";
    text.append("t60.mid-band: ").append(FormatT60(f.midBand)).append("\n");
    text += Format("level-on-pink-noise-dbfs: %.1f\n", f.levelDbfs);
    text += Format("dc-gain: %.3f %.3f\n", f.dcGain[0], f.dcGain[1]);
    text += f.ringMeasured ? Format("tail-ring-db: %.1f\n", f.ringDb) : "tail-ring-db: \u2013\n";
    text += f.densityMeasured ? Format("echo-density-ms: %.0f\n", f.densitySeconds * 1000) : "echo-density-ms: \u2013\n";
    text += Format("peak: %.3f\n", f.peak);
    text += "non-finite: " + std::to_string(f.nonFinite) + "\n";
    return text;
}

//-----------------------------------------------------------------------------
// [SECTION] Page
//-----------------------------------------------------------------------------

namespace {

// Embedding the style in the page's head means index.html needs no stylesheet file beside it.
const char* const kStyle = R"(
body { font: 14px/1.4 sans-serif; margin: 0 24px 40px; color: #1e1e1e; background: #f4f4f1; }
header { border-bottom: 1px solid #ccc; padding-bottom: 8px; }
h1 { margin: 16px 0 4px; font-size: 24px; }
h2 { margin: 28px 0 8px; font-size: 20px; border-bottom: 2px solid #d97a00; }
h3 { margin: 0 0 4px; font-size: 16px; }
header h3 { margin-top: 12px; }
nav a { margin-right: 14px; }
.settings { color: #555; }
.program { background: #fff; border: 1px solid #ddd; border-radius: 4px; padding: 10px 12px; margin: 10px 0; }
.description { margin: 0 0 8px; max-width: 1100px; }
.body { display: flex; flex-wrap: wrap; gap: 12px; align-items: flex-start; }
.pictures { display: flex; flex-wrap: wrap; gap: 8px; }
.pictures img { display: block; border: 1px solid #ddd; }
table.figures { border-collapse: collapse; font-size: 13px; }
table.figures th, table.figures td { padding: 2px 8px; border-bottom: 1px solid #eee; text-align: right; }
table.figures th { text-align: left; font-weight: normal; color: #555; }
.players { display: flex; flex-direction: column; gap: 4px; margin-top: 8px; }
.players label { display: flex; align-items: center; gap: 8px; }
.players span { width: 60px; color: #555; }
audio { height: 32px; width: 300px; }
.warn { color: #b00020; font-weight: bold; }
)";

std::string Players(const std::vector<GalleryRecording>& recordings) {
    std::string html = "<div class=\"players\">\n";
    // preload="none" keeps the browser from fetching any recording until it is played.
    for (const GalleryRecording& r : recordings) {
        html += "<label><span>" + EscapeHtml(r.label) + "</span><audio controls preload=\"none\" src=\"" +
                EscapeHtml(r.path) + "\"></audio></label>\n";
    }
    return html + "</div>\n";
}

std::string FiguresTable(const GalleryFigures& f) {
    // The first two rows hold one column per octave band plus "all" for the broadband T60. Every
    // later row spans that many columns with a single value and carries its explanation as a
    // tooltip.
    std::string html = "<table class=\"figures\">\n<tr><th>T60</th>";
    for (const BandDecay& band : f.decay.bands)
        html += "<th>" + EscapeHtml(BandLabel(band.centreHz)) + "</th>";
    html += "<th>all</th></tr>\n<tr><th></th>";
    for (const BandDecay& band : f.decay.bands)
        html += "<td>" + EscapeHtml(FormatT60(band)) + "</td>";
    html += "<td>" + EscapeHtml(FormatT60(f.decay.broadband)) + "</td></tr>\n";
    const std::string span = " colspan=\"" + std::to_string(f.decay.bands.size() + 1) + "\"";
    auto row = [&](const char* label, const std::string& value, const char* hint) {
        html += Format("<tr title=\"%s\"><th>%s</th><td%s>", hint, label, span.c_str()) + EscapeHtml(value) + "</td></tr>\n";
    };
    row("T60 mid band", FormatT60(f.midBand),
        "500 Hz to 1 kHz, the band of the T60 a description states; one line fitted from -5 to -25 dB");
    row("level", Format("%.1f dBFS", f.levelDbfs), "output RMS on -20 dBFS pink noise");
    row("DC gain", Format("%.3f / %.3f", f.dcGain[0], f.dcGain[1]), "sum of the impulse response, left / right");
    row("tail ring", f.ringMeasured ? Format("%.1f dB", f.ringDb) : "\u2013",
        "late tail from 50 ms, -10 to -50 dB: its spectrum over a twelfth of an octave against the octave around it, "
        "the largest ratio between 100 Hz and 5 kHz (noise: 2.5 to 4 dB)");
    row("echo density", f.densityMeasured ? Format("%.0f ms", f.densitySeconds * 1000) : "\u2013",
        "time from which the normalised echo density stays at 0.85 or more up to 0.5 s, the later channel");
    row("peak", Format("%.3f", f.peak), "largest output sample of every render");
    // The non-finite row appears only when there are non-finite samples, styled as a warning.
    if (f.nonFinite > 0)
        html += "<tr><th class=\"warn\">non-finite</th><td class=\"warn\"" + span + ">" + std::to_string(f.nonFinite) +
                " samples</td></tr>\n";
    return html + "</table>\n";
}

}  // namespace

std::string IndexHtml(const GalleryPage& page) {
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                       EscapeHtml(page.title) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n<header>\n<h1>" +
                       EscapeHtml(page.title) + "</h1>\n<p class=\"settings\">" + EscapeHtml(page.settings) + "</p>\n<nav>";
    // Links and sections share the index-based id "category-N", so the navigation works whatever
    // characters the category names contain.
    for (std::size_t c = 0; c < page.categories.size(); ++c)
        html += "<a href=\"#category-" + std::to_string(c) + "\">" + EscapeHtml(page.categories[c]) + "</a>";
    html += "</nav>\n<h3>Dry sources</h3>\n" + Players(page.sources) + "</header>\n<main>\n";
    for (std::size_t c = 0; c < page.categories.size(); ++c) {
        html += "<section class=\"category\" id=\"category-" + std::to_string(c) + "\">\n<h2>" + EscapeHtml(page.categories[c]) + "</h2>\n";
        // Programs appear under their category in page.programs order; a program whose category is
        // not in page.categories is left off the page.
        for (const GalleryProgram& p : page.programs) {
            if (p.category != page.categories[c])
                continue;
            html += "<article class=\"program\" id=\"" + EscapeHtml(p.folder) + "\">\n<h3 class=\"name\">" + EscapeHtml(p.name) +
                    "</h3>\n<p class=\"description\">" + EscapeHtml(p.description) + "</p>\n<div class=\"body\">\n";
            // This string closes the src attribute and opens alt, so it goes between each image
            // path and its alt text. Both images take the spectrogram's width and height.
            const std::string size = Format("\" width=\"%d\" height=\"%d\" loading=\"lazy\" alt=\"", p.spectrogramWidth,
                                            p.spectrogramHeight);
            html += "<div class=\"pictures\">\n<img src=\"" + EscapeHtml(p.spectrogramPath) + size +
                    "Spectrogram of the impulse response of " + EscapeHtml(p.name) + "\">\n<img src=\"" +
                    EscapeHtml(p.decayPlotPath) + size + "Energy decay per octave band of " + EscapeHtml(p.name) +
                    "\">\n</div>\n<div>\n";
            html += FiguresTable(p.figures) + Players(p.recordings) + "</div>\n</div>\n</article>\n";
        }
        html += "</section>\n";
    }
    return html + "</main>\n</body>\n</html>\n";
}

}  // namespace nevikhost
