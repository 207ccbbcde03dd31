// screenshot.h: the editor's pixels as `edit` reads them, on both systems (edit.cpp reads them
// through GL on Windows, edit_x11.cpp from the X server), and what the command does with them.
//
//   Screenshot   the pixels, 8-bit RGBA in top-down rows, and the renderer's name where known
//   KeptPart     a rectangle of an earlier screenshot (--keep), pasted over the last one
//   PasteKept    pastes kept parts of the same size as the screenshot over it
//   WritePng     the screenshot as an RGBA PNG file
//   ReportScreenshot  the report lines of a screenshot, and its PNG written

#pragma once

#include "edit.h"

#include <cstddef>
#include <string>
#include <vector>

namespace nevikhost {

struct Screenshot {
    int width = 0;                    // pixels
    int height = 0;
    std::vector<unsigned char> rgba;  // width * height * 4 bytes, top-down rows
    std::string renderer;             // GL_RENDERER on Windows; empty on X11
};

struct KeptPart {
    Screenshot shot;  // the whole screenshot of the moment the part was kept
    EditPoint at;     // the rectangle's top-left corner
    EditPoint size;   // its width and height
};

// Each part's pixels copied over `shot`; a part taken at another size (the window was resized
// in between) is skipped.
void PasteKept(const std::vector<KeptPart>& kept, Screenshot& shot);

// False when the file cannot be written.
bool WritePng(const std::string& path, const Screenshot& shot);

// The report lines of a screenshot ("screenshot:", "kept:", one "pixel.X,Y:" per probe) and the
// PNG written to `pngPath`; false when the file cannot be written.
bool ReportScreenshot(const std::string& pngPath, const Screenshot& shot, std::size_t keptParts,
                      const std::vector<EditPoint>& probes);

}  // namespace nevikhost
