// editor_screens.cpp: pictures of every editor page, edit tab and sub-page for people to look at
// (tools/editor-screens.sh).
//
//   editor_screens OUT_DIR [SCALE...]     (default scales 1 and 1.2)
//
// For each display scale: the scale is written to the editor's settings (a private
// $XDG_CONFIG_HOME), an editor bound to a stand-in instance (editor_stand_in.h) is made, and the
// screens of kScreens are shown in order, each by the clicks a user would make from the one
// before (the Summary page is the one open at the start): page icons, the Editor page's tab
// buttons and each tab's sub-page buttons. Then the pointer is moved off every widget, and the
// frame is saved as OUT_DIR/native-s<scale>-<screen>.png. Prints one line per picture; exit code
// 1 when a picture could not be made or the clicks did not show what they should.
//
// tools/editor-screens.sh clicks the same points in the Windows editor under wine64, each screen
// from a fresh editor: keep its table in step with this one.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/editor/editor_stand_in.h"
#include "vfs/resource_node.h"

namespace nevik::test {
namespace {

// Page-area units (x from the left, y up from the top of the header strip) of the buttons clicked.
constexpr UiPoint kEditorIcon{30.5f, 10.5f};
constexpr UiPoint kAlgoButton{1.5f, 6.5f}, kMatrButton{1.5f, 5.5f}, kFiltButton{1.5f, 4.5f},
    kModButton{1.5f, 3.5f}, kInOutButton{1.5f, 2.5f};

// One picture: the clicks that show it, from the screen before, and what they must have chosen.
struct Screen {
    const char* name;                     // file name part
    UiPoint clicks[2];                    // page-area units; {0, 0} for none
    std::int32_t page;                    // the page it shows
    std::int32_t tab;                     // with the Editor page: the tab it shows
    std::int32_t EditorPageState::*view;  // and the tab's sub-page, or null
    std::int32_t viewValue;
};
constexpr Screen kScreens[] = {
    {"summary", {}, kPageSummary, 0, nullptr, 0},
    {"editor", {kEditorIcon}, kPageEditor, kTabAlgorithm, &EditorPageState::algorithmView, 1},
    {"editor-algo-delays", {{9.0f, 11.0f}}, kPageEditor, kTabAlgorithm, &EditorPageState::algorithmView, 2},
    {"editor-matrix", {kMatrButton}, kPageEditor, kTabMatrix, nullptr, 0},
    {"editor-filter-linear", {kFiltButton}, kPageEditor, kTabFilter, &EditorPageState::filterView, 1},
    {"editor-filter-nonlinear", {{9.0f, 11.0f}}, kPageEditor, kTabFilter, &EditorPageState::filterView, 2},
    {"editor-mod-lfo1", {kModButton}, kPageEditor, kTabModulation, &EditorPageState::modulationView, 1},
    {"editor-mod-lfo2", {{6.0f, 11.0f}}, kPageEditor, kTabModulation, &EditorPageState::modulationView, 2},
    {"editor-mod-env-general", {{8.0f, 11.0f}}, kPageEditor, kTabModulation, &EditorPageState::envelopeView, 1},
    {"editor-mod-env-decay", {{24.5f, 11.0f}}, kPageEditor, kTabModulation, &EditorPageState::envelopeView, 2},
    {"editor-mod-env-output", {{27.5f, 11.0f}}, kPageEditor, kTabModulation, &EditorPageState::envelopeView, 3},
    {"editor-io-inputs", {kInOutButton}, kPageEditor, kTabInputOutput, &EditorPageState::vectorView, 1},
    {"editor-io-outputs", {{10.5f, 11.0f}}, kPageEditor, kTabInputOutput, &EditorPageState::vectorView, 2},
    {"editor-algo-config", {kAlgoButton, {5.0f, 11.0f}}, kPageEditor, kTabAlgorithm, &EditorPageState::algorithmView, 1},
    {"library", {{30.5f, 8.5f}}, kPageLibrary, 0, nullptr, 0},
    {"library-user", {{11.5f, 11.0f}}, kPageLibrary, 0, &EditorPageState::libraryView, 2},
    {"calculator", {{30.5f, 6.5f}}, kPageCalculator, 0, nullptr, 0},
    {"information", {{30.5f, 4.5f}}, kPageInformation, 0, nullptr, 0},
    {"settings", {{30.5f, 2.5f}}, kPageSettings, 0, nullptr, 0},
};

// A user folder ($XDG_DATA_HOME) with a few categories of programs, so that the library's user tab
// shows lists: copies of the module's "Init" program under made-up names. Returns the folder, or
// "" when none could be made (the user tab is then empty).
std::string MakeUserFolder() {
    char pattern[] = "/tmp/nevik-screens-user-XXXXXX";
    const char* home = mkdtemp(pattern);
    ModuleResource init;
    if (home == nullptr || !FindModuleResource("Init", "fxp", &init)) return home ? home : "";
    const char* files[] = {"Ambience/Large Hall.fxp", "Ambience/Small Room.fxp", "Ambience/Stairwell.fxp",
                           "Delays/Slapback.fxp", "Delays/Tape Echo.fxp", "Pads/Slow Bloom.fxp"};
    for (const char* file : files) {
        const std::filesystem::path path = std::filesystem::path(home) / "Nevikverb/programs" / file;
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(init.data),
                                                    static_cast<std::streamsize>(init.size));
    }
    setenv("XDG_DATA_HOME", home, 1);
    return home;
}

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
    // No audio is played: the preview and the decay plot show the program's own network, as in an
    // editor opened before the host has run audio.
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
    for (const Screen& screen : kScreens) {
        for (UiPoint click : screen.clicks)
            if (click.x > 0.0f) rig.Click(rig.Unit(click.x, click.y));
        rig.MoveTo(rig.editor->width - 0.25f * u, rig.editor->height - 0.25f * u);  // right of the icons
        SettleFrames(rig, 20);
        const std::string path = folder + "/native-s" + label + "-" + screen.name + ".png";
        const EditorPageState& state = rig.editor->pageState;
        const bool shown = state.page == screen.page && (screen.page != kPageEditor || state.editorTab == screen.tab) &&
                           (screen.view == nullptr || state.*screen.view == screen.viewValue);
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
    const std::string userFolder = nevik::test::MakeUserFolder();
    int failures = 0;
    for (const char* scale : scales) failures += nevik::test::RenderScale(folder, scale);
    nevik::TearDownSharedLibrary();  // the stand-in instance was never the last one
    if (!userFolder.empty()) {
        std::error_code error;
        std::filesystem::remove_all(userFolder, error);
    }
    return failures ? 1 : 0;
}
