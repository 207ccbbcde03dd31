// editor_bench.cpp: one frame of each editor page, edit tab and sub-page, as the editor window
// draws it, and the impulse preview's frames on their own.
//
//   Editor/Summary       page 0
//   Editor/Editor        page 1 (with the preview controls and tab buttons of the shell), the
//                        mean of the preview's three frames
//   Editor/Library       page 2
//   Editor/Calculator    page 3
//   Editor/Information   page 4
//   Editor/Settings      page 5
//   Editor/Tab/...       page 1 with each tab and sub-page (kEditorTabs): only the frame in which
//                        the impulse preview captures the engine and simulates 8192 samples is
//                        timed, the heaviest of its three; the other two are drawn untimed, so
//                        that every iteration is one whole cycle of the preview
//   Editor/Preview/...   the preview's phases 0, 1 and 2 (ImpulsePreview::RunFrame) alone, with
//                        the engine of the rig's instance, the other phases untimed
//
// Index
//   [SECTION] Private folders
//   [SECTION] Editor rig
//   [SECTION] Benchmarks
//
// A PluginEditor bound to the stand-in instance of the editor's tests (tests/editor/
// editor_instance.h: the factory programs in its bank; its engine has played the current program
// once, so the preview and the plots see real coefficients), with default settings, under a real
// EditorWindow, with the module's fonts and pictures, drawn into an offscreen OSMesa context of
// the editor's size (640 x 320 at display scale 1). One frame is
// EditorWindow::DrawFrame: make the context current, clear, build the widgets of the header and
// the page and flush the draw list, glFinish, release the context. Mesa rasterizes on the calling
// thread (RasterizeOnCallingThread), so the GPU's share of the frame is CPU time here, counted
// the same way as for the ImGui demo window beside it (imgui_bench.cpp).
//
// The rig is made by the first editor benchmark that runs and kept for the others: it starts
// the library worker, whose scans should be over before any frame is timed.

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "bench_common.h"
#include "support/editor/editor_instance.h"
#include "editor/impulse_preview.h"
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
        instance_.PlayCurrentProgram();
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
    EditorPageState& PageState() { return editor_->pageState; }
    int PreviewPhase() const { return editor_->edit.impulsePreview.Phase(); }
    bool Frame() { return window_.DrawFrame(); }
    PreviewSource Source() { return PreviewSource{instance_.engine, &instance_.instanceLock, &instance_.sampleRate}; }
    int PreviewWindow() const { return editor_->edit.plotSpan; }
    ImpulsePreview& Preview() { return preview_; }  // one beside the editor's, for the phase benchmarks

private:
    PrivateFolders folders_;   // first: the editor reads its settings at construction
    test::EditorInstance instance_;
    OffscreenSurface surface_{kFrameWidth, kFrameHeight};
    EditorWindow window_{nullptr, static_cast<float>(kFrameWidth), static_cast<float>(kFrameHeight)};
    PluginEditor* editor_ = nullptr;
    ImpulsePreview preview_;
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

// An edit tab and sub-page: the page state words it sets (0 leaves a word as it is).
struct EditorTab {
    std::int32_t tab;
    std::int32_t algorithmView, filterView, modulationView, envelopeView, vectorView;
};
constexpr EditorTab kEditorTabs[] = {
    {kTabAlgorithm, 1, 0, 0, 0, 0},  {kTabAlgorithm, 2, 0, 0, 0, 0},  {kTabMatrix, 0, 0, 0, 0, 0},
    {kTabFilter, 0, 1, 0, 0, 0},     {kTabFilter, 0, 2, 0, 0, 0},     {kTabModulation, 0, 0, 1, 0, 0},
    {kTabModulation, 0, 0, 2, 0, 0}, {kTabModulation, 0, 0, 3, 1, 0}, {kTabModulation, 0, 0, 3, 2, 0},
    {kTabModulation, 0, 0, 3, 3, 0}, {kTabInputOutput, 0, 0, 0, 0, 1}, {kTabInputOutput, 0, 0, 0, 0, 2},
};
static_assert(std::size(kEditorTabs) == std::size(kEditorTabNames), "one name per tab (bench_common.h)");

void RunTab(benchmark::State& state, int index) {
    EditorRig* editor = SharedRig();
    if (editor == nullptr) {
        state.SkipWithError("no editor: the OpenGL context or the editor's size is not what the benchmark needs");
        return;
    }
    const EditorTab& tab = kEditorTabs[index];
    editor->ShowPage(kPageEditor);
    EditorPageState& page = editor->PageState();
    page.editorTab = tab.tab;
    std::int32_t* const words[] = {&page.algorithmView, &page.filterView, &page.modulationView, &page.envelopeView,
                                   &page.vectorView};
    const std::int32_t values[] = {tab.algorithmView, tab.filterView, tab.modulationView, tab.envelopeView,
                                   tab.vectorView};
    for (std::size_t i = 0; i < std::size(words); ++i)
        if (values[i] != 0) *words[i] = values[i];
    for (int i = 0; i < kSettleFrames; ++i) editor->Frame();
    for (auto _ : state) {
        state.PauseTiming();
        bool drawn = true;
        while (drawn && editor->PreviewPhase() != 0) drawn = editor->Frame();
        state.ResumeTiming();
        if (!drawn || !editor->Frame()) {  // phase 0: capture, samples 0 .. 8191
            state.SkipWithError("the OpenGL context could not be made current");
            break;
        }
    }
    state.counters[kPerFrameCounter] =
        benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Phase `phase` of the impulse preview's cycle, on a preview of its own that reads the rig's
// engine; the window is the editor's (1 s: 16384 samples), the impulse "U".
void RunPreviewPhase(benchmark::State& state, int phase) {
    EditorRig* editor = SharedRig();
    if (editor == nullptr) {
        state.SkipWithError("no editor: the OpenGL context or the editor's size is not what the benchmark needs");
        return;
    }
    ImpulsePreview& preview = editor->Preview();
    const PreviewSource source = editor->Source();
    const int window = editor->PreviewWindow();
    for (auto _ : state) {
        state.PauseTiming();
        while (preview.Phase() != phase) preview.RunFrame(source, window, 0);
        state.ResumeTiming();
        preview.RunFrame(source, window, 0);
    }
    state.counters[kPerFrameCounter] =
        benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

void RegisterEditorBenchmarks() {
    RegisterFrameBenchmark(kSummaryPageName, RunPage, kPageSummary);
    RegisterFrameBenchmark(kEditorPageName, RunPage, kPageEditor);
    RegisterFrameBenchmark(kLibraryPageName, RunPage, kPageLibrary);
    RegisterFrameBenchmark(kCalculatorPageName, RunPage, kPageCalculator);
    RegisterFrameBenchmark(kInformationPageName, RunPage, kPageInformation);
    RegisterFrameBenchmark(kSettingsPageName, RunPage, kPageSettings);
    for (int i = 0; i < static_cast<int>(std::size(kEditorTabs)); ++i)
        RegisterFrameBenchmark(kEditorTabNames[i], RunTab, i);
    for (int phase = 0; phase < 3; ++phase) RegisterFrameBenchmark(kPreviewPhaseNames[phase], RunPreviewPhase, phase);
}

void ReleaseEditorBenchmarks() { rig.reset(); }

}  // namespace nevik::bench
