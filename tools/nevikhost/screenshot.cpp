// screenshot.cpp: kept parts and the PNG writer of `edit` (see screenshot.h).

#include "screenshot.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace nevikhost {

// Finishes and reports an editor screenshot: rectangles kept from earlier shots are copied over
// the current pixels, the result is encoded through libpng as an 8-bit RGBA PNG, and the report
// lines are printed. ReportScreenshot prints its first lines before writing the file, so they
// appear even when writing fails.
void PasteKept(const std::vector<KeptPart>& kept, Screenshot& shot) {
    for (const KeptPart& part : kept) {
        const Screenshot& from = part.shot;
        // Only the sizes are compared, so a pixel's byte offset is the same in both images.
        if (from.width != shot.width || from.height != shot.height) continue;
        // The rectangle is clipped to the image's right and bottom edges.
        for (int y = part.at.y; y < part.at.y + part.size.y && y < from.height; ++y)
            for (int x = part.at.x; x < part.at.x + part.size.x && x < from.width; ++x) {
                const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(from.width) +
                                       static_cast<std::size_t>(x)) * 4;
                std::memcpy(&shot.rgba[i], &from.rgba[i], 4);
            }
    }
}

bool WritePng(const std::string& path, const Screenshot& shot) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    // libpng reports errors by jumping back to this setjmp with a non-zero result, which leaves ok
    // false and goes straight on to the cleanup.
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(shot.width), static_cast<png_uint_32>(shot.height), 8,
                     PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        const std::size_t row = static_cast<std::size_t>(shot.width) * 4;
        for (int y = 0; y < shot.height; ++y)
            png_write_row(png, const_cast<png_bytep>(&shot.rgba[static_cast<std::size_t>(y) * row]));
        png_write_end(png, nullptr);
        ok = true;
    }
    // Null is passed for any struct that was never created.
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // The file is closed on every path, and a failed close also makes the result false.
    return std::fclose(file) == 0 && ok;
}

bool ReportScreenshot(const std::string& pngPath, const Screenshot& shot, std::size_t keptParts,
                      const std::vector<EditPoint>& probes) {
    std::printf("screenshot: %s %dx%d\n", pngPath.c_str(), shot.width, shot.height);
    if (keptParts != 0) std::printf("kept: %zu\n", keptParts);
    const bool written = WritePng(pngPath, shot);
    if (!written) std::fprintf(stderr, "nevikhost: cannot write %s\n", pngPath.c_str());
    for (EditPoint at : probes) {
        if (at.x >= shot.width || at.y >= shot.height) {
            std::printf("pixel.%d,%d: outside\n", at.x, at.y);
            continue;
        }
        const unsigned char* p = &shot.rgba[(static_cast<std::size_t>(at.y) * shot.width + at.x) * 4];
        // Only red, green and blue are printed; alpha is left out.
        std::printf("pixel.%d,%d: %d %d %d\n", at.x, at.y, p[0], p[1], p[2]);
    }
    return written;
}

}  // namespace nevikhost
