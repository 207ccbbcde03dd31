// editor_bench.cpp: one frame of each editor page, as the editor window draws it.
//
//   Editor/Summary       page 0
//   Editor/Editor        page 1 (with the preview controls and tab buttons of the shell)
//   Editor/Library       page 2
//   Editor/Calculator    page 3
//   Editor/Information   page 4
//   Editor/Settings      page 5
//
// Index
//   [SECTION] Private folders
//   [SECTION] Editor rig
//   [SECTION] Benchmarks
//
// A PluginEditor bound to the stand-in instance of the editor's tests (tests/editor/
// editor_instance.h: the factory programs in its bank; no engine, so the information page shows
// zeros for the system's measures), with default settings, under a real EditorWindow, with the
// module's fonts and pictures, drawn into an offscreen OSMesa context of the editor's size
// (640 x 320 at display scale 1). One iteration is
// EditorWindow::DrawFrame: make the context current, clear, build the widgets of the header and
// the page and flush the draw list, glFinish, release the context. Mesa rasterizes on the calling
// thread (RasterizeOnCallingThread), so the GPU's share of the frame is CPU time here, counted
// the same way as for the ImGui demo window beside it (imgui_bench.cpp).
//
// The rig is made by the first editor benchmark that runs and kept for the others: it starts
// the library worker, whose scans should be over before any frame is timed.

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "bench_common.h"
#include "editor/editor_instance.h"
#include "editor/plugin_editor.h"
#include "neviklib/editor-window.h"
#include "neviklib/gl-context.h"

namespace nevik::bench {
namespace {

//-----------------------------------------------------------------------------
// [SECTION] Private folders
//-----------------------------------------------------------------------------

// Empty config and data folders for the life of the rig ($XDG_CONFIG_HOME, $XDG_DATA_HOME): the
// editor reads default settings and finds no user library, whatever the machine holds.
class PrivateFolders {
public:
    PrivateFolders() {
        char pattern[] = "/tmp/nevik-bench-XXXXXX";
        const char* made = mkdtemp(pattern);
        folder_ = made ? made : "";
        if (folder_.empty()) return;
        setenv("XDG_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder_ + "/data").c_str(), 1);
    }
    ~PrivateFolders() {
        if (folder_.empty()) return;
        const std::string command = "rm -rf '" + folder_ + "'";
        (void)std::system(command.c_str());
    }
    PrivateFolders(const PrivateFolders&) = delete;
    PrivateFolders& operator=(const PrivateFolders&) = delete;

private:
    std::string folder_;
};

//-----------------------------------------------------------------------------
// [SECTION] Editor rig
//-----------------------------------------------------------------------------

class EditorRig {
public:
    EditorRig() {
        instance_.liveInstances = 1;   // the only instance: the editor's destructor stops the library worker
        editor_ = new PluginEditor(instance_.Binding());
        window_.context = GlContext::Create("OpenGL", &surface_);
        editor_->SetParent(&window_);   // the window's tree owns the editor from here
        editor_->window = &window_;
        window_.focused = editor_;
        if (window_.context == nullptr || !window_.context->Begin()) return;
        editor_->OnGlCreate(1);
        window_.context->End();
        ready_ = true;
    }
    ~EditorRig() {
        if (window_.context != nullptr && window_.context->Begin()) {
            editor_->OnGlDestroy(1);
            window_.context->End();
        }
        delete window_.context;
        window_.context = nullptr;
    }
    EditorRig(const EditorRig&) = delete;
    EditorRig& operator=(const EditorRig&) = delete;

    // The editor's size must be the frame's: a settings file could have changed the scale.
    bool Ready() const {
        return ready_ && editor_->width == static_cast<float>(kFrameWidth) &&
               editor_->height == static_cast<float>(kFrameHeight);
    }
    void ShowPage(EditorPage page) { editor_->pageState.page = page; }
    bool Frame() { return window_.DrawFrame(); }

private:
    PrivateFolders folders_;   // first: the editor reads its settings at construction
    test::EditorInstance instance_;
    OffscreenSurface surface_{kFrameWidth, kFrameHeight};
    EditorWindow window_{nullptr, static_cast<float>(kFrameWidth), static_cast<float>(kFrameHeight)};
    PluginEditor* editor_ = nullptr;
    bool ready_ = false;
};

std::unique_ptr<EditorRig> rig;

// How long the library worker gets for its scans of the (small) factory archive and the empty
// user folder before the first frame.
constexpr auto kLibraryScanTime = std::chrono::milliseconds(200);

EditorRig* SharedRig() {
    if (!rig) {
        rig = std::make_unique<EditorRig>();
        std::this_thread::sleep_for(kLibraryScanTime);
    }
    return rig->Ready() ? rig.get() : nullptr;
}

//-----------------------------------------------------------------------------
// [SECTION] Benchmarks
//-----------------------------------------------------------------------------

void RunPage(benchmark::State& state, EditorPage page) {
    EditorRig* editor = SharedRig();
    if (editor == nullptr) {
        state.SkipWithError("no editor: the OpenGL context or the editor's size is not what the benchmark needs");
        return;
    }
    editor->ShowPage(page);
    TimeFrames(state, [editor] { return editor->Frame(); });
}

}  // namespace

void RegisterEditorBenchmarks() {
    RegisterFrameBenchmark(kSummaryPageName, RunPage, kPageSummary);
    RegisterFrameBenchmark(kEditorPageName, RunPage, kPageEditor);
    RegisterFrameBenchmark(kLibraryPageName, RunPage, kPageLibrary);
    RegisterFrameBenchmark(kCalculatorPageName, RunPage, kPageCalculator);
    RegisterFrameBenchmark(kInformationPageName, RunPage, kPageInformation);
    RegisterFrameBenchmark(kSettingsPageName, RunPage, kPageSettings);
}

void ReleaseEditorBenchmarks() { rig.reset(); }

}  // namespace nevik::bench
