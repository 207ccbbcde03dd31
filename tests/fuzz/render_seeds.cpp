// Writes the starting inputs of png_fuzzer (PNGs of every colour type and depth) or, with
// NEVIK_SEED_FONTMAPS, of fontmap_fuzzer (small font maps with simple and composite glyphs).
//
// Usage: <fuzzer>_seeds <folder>

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/fuzz/seed_writer.h"
#include "support/neviklib/render_support.h"

using nevik::fuzz::WriteSeed;
using nevik::test::Bytes;

// Builds every seed in memory first, then writes each one; which set is built depends on whether
// NEVIK_SEED_FONTMAPS is defined at compile time.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        // A usage error exits with 2, which keeps it apart from 1, the status for a failed write.
        return 2;
    }
    namespace t = nevik::test;
    const std::string folder = argv[1];
    std::vector<Bytes> seeds;
#ifdef NEVIK_SEED_FONTMAPS
    Bytes atlas(16 * 16, 0);
    // The first 64 bytes are the top four rows of the 16-wide grey atlas, so the atlas is white on
    // top and black below.
    for (int i = 0; i < 64; ++i) atlas[i] = 255;
    const Bytes png = t::EncodePng(16, 16, PNG_COLOR_TYPE_GRAY, 8, atlas);
    std::vector<nevik::FmapGlyph> glyphs = {
        t::TestGlyph('!', 0.3f, 0.1f, 0.7f, 0.1f, 0.7f, 0, 0, 0.25f, 0.25f),
        t::TestGlyph('A', 0.7f, 0.1f, 0.7f, 0.5f, 0.7f, 0.25f, 0, 0.5f, 0.25f),
        t::TestGlyph('`', 0.3f, 0.0f, 0.9f, 0.2f, 0.15f, 0.5f, 0, 0.75f, 0.25f),
        t::TestGlyph(0xC0, 0.7f, 0, 0, 0, 0, 0, 0, 0, 0),
    };
    // Turns the fourth glyph into a composite whose base is glyph index 1 ('A').
    glyphs[3].baseIndex = 1;
    glyphs[3].accentWord = 2;
    seeds.push_back(t::BuildFontFile(png, t::TestHeader(4), glyphs));
    seeds.push_back(t::BuildFontFile(png, t::TestHeader(4, 0.0f), glyphs));
    // The third seed differs from the first only by the kAccentBelow flag.
    glyphs[3].accentWord = 2 | nevik::kAccentBelow;
    seeds.push_back(t::BuildFontFile(png, t::TestHeader(4), glyphs));
#else
    const struct { int colourType, bitDepth, channels; } kinds[] = {
        {PNG_COLOR_TYPE_GRAY, 8, 1},  {PNG_COLOR_TYPE_GRAY, 16, 1},      {PNG_COLOR_TYPE_GRAY, 2, 1},
        {PNG_COLOR_TYPE_RGB, 8, 3},   {PNG_COLOR_TYPE_RGB_ALPHA, 8, 4},  {PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2},
    };
    for (const auto& k : kinds) {
        const int w = 3, h = 2;
        // Bits per row are rounded up to whole bytes: 2-bit grey gives 3*1*2 = 6 bits, and (6+7)/8
        // = 1 byte.
        const std::size_t rowBytes = (static_cast<std::size_t>(w) * k.channels * k.bitDepth + 7) / 8;
        Bytes pixels(rowBytes * h);
        // Steps of 37, cut to 8 bits, make neighbouring bytes differ so that the image is not
        // flat.
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 37);
        seeds.push_back(t::EncodePng(w, h, k.colourType, k.bitDepth, pixels));
    }
#endif
    // Stops at the first failed write; seeds written before it stay in the folder.
    for (std::size_t i = 0; i < seeds.size(); ++i)
        if (!WriteSeed(folder + "/seed" + std::to_string(i), seeds[i])) return 1;
    return 0;
}
