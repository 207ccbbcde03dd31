// editor_screens.cpp: pictures of every editor page for people to look at (tools/editor-screens.sh).
//
//   editor_screens OUT_DIR [SCALE...]     (default scales 1 and 1.2)
//
// For each display scale: the scale is written to the editor's settings (a private
// $XDG_CONFIG_HOME), an editor bound to a stand-in instance (editor_stand_in.h) is made, each
// page is chosen by a click on its icon as a user would (the Summary page is the one open at the
// start), the pointer is moved off every widget, and the frame is saved as
// OUT_DIR/native-s<scale>-<page>.png. Prints one line per picture; exit code 1 when a picture
// could not be made.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "editor/editor_stand_in.h"

namespace nevik::test {
namespace {

struct ScreenPage {
    const char* name;   // file name part
    float iconY;        // the page icon's centre in page-area units; 0: the page open at the start
    std::int32_t page;
};
constexpr ScreenPage kScreenPages[] = {
    {"summary", 0.0f, kPageSummary},          {"editor", 10.5f, kPageEditor},
    {"library", 8.5f, kPageLibrary},          {"calculator", 6.5f, kPageCalculator},
    {"information", 4.5f, kPageInformation},  {"settings", 2.5f, kPageSettings},
};

// Frames with pauses, so that the library worker's scans can land before a picture.
void SettleFrames(EditorRig& rig, int count) {
    for (int i = 0; i < count; ++i) {
        rig.Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The pictures of one display scale; the number of pictures that failed.
int RenderScale(const std::string& folder, const char* scaleText) {
    EditorRig rig;
    rig.settingsFolder.Write(kSettingDisplayScale, scaleText);
    rig.MakeEditor();
    if (!rig.gl->Ok()) {
        std::fprintf(stderr, "editor_screens: no offscreen OpenGL context\n");
        return 1;
    }
    char label[16];
    std::snprintf(label, sizeof label, "%.1f", static_cast<double>(rig.editor->displayScale));
    const float u = rig.editor->unit;
    int failures = 0;
    SettleFrames(rig, 10);
    for (const ScreenPage& page : kScreenPages) {
        if (page.iconY > 0.0f) rig.Click(rig.Unit(32.0f - 1.5f, page.iconY));
        rig.MoveTo(rig.editor->width - 0.25f * u, rig.editor->height - 0.25f * u);  // right of the icons
        SettleFrames(rig, 20);
        const std::string path = folder + "/native-s" + label + "-" + page.name + ".png";
        const bool shown = rig.editor->pageState.page == page.page;
        const bool saved = shown && rig.gl->SavePng(path);
        std::printf("%s %s\n", saved ? "wrote" : "FAILED", path.c_str());
        if (!saved) ++failures;
    }
    // The last editor of the process: its destructor stops the library worker.
    rig.instance.liveInstances = 1;
    rig.DropEditor();
    return failures;
}

}  // namespace
}  // namespace nevik::test

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: editor_screens OUT_DIR [SCALE...]\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::vector<const char*> scales;
    for (int i = 2; i < argc; ++i) scales.push_back(argv[i]);
    if (scales.empty()) scales = {"1", "1.2"};
    int failures = 0;
    for (const char* scale : scales) failures += nevik::test::RenderScale(folder, scale);
    nevik::TearDownSharedLibrary();  // the stand-in instance was never the last one
    return failures ? 1 : 0;
}
