// imgui_bench.cpp: the peer of the editor's frames, one frame of Dear ImGui's demo window.
//
//   Peer/ImGuiDemoWindow   NewFrame, ShowDemoWindow, Render, the OpenGL2 backend's
//                          RenderDrawData, glFinish
//
// Dear ImGui comes from Debian's libimgui-dev (its static library holds the demo and the OpenGL2
// backend). The demo window is placed over the whole frame, 640 x 320 like the editor, in an
// offscreen OSMesa context made the same way (the UI library's "OpenGL" backend), and the frame
// is bracketed like EditorWindow::DrawFrame: context current, clear, draw, glFinish, released.
// With Mesa rasterizing on the calling thread, both sides count the GPU's work as CPU time.

#include <imgui.h>
#include <backends/imgui_impl_opengl2.h>

#include <memory>

#include "bench_common.h"
#include "neviklib/gl-api.h"
#include "neviklib/gl-context.h"

namespace nevik::bench {
namespace {

constexpr const char* kDemoWindowTitle = "Dear ImGui Demo";   // the title ShowDemoWindow gives it
constexpr float kFrameSeconds = 0.033f;                       // the editor window's timer period

class ImGuiRig {
public:
    ImGuiRig() {
        context_ = GlContext::Create("OpenGL", &surface_);
        if (context_ == nullptr || !context_->Begin()) return;
        IMGUI_CHECKVERSION();
        imgui_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;   // no imgui.ini read or written
        io.LogFilename = nullptr;
        io.DisplaySize = ImVec2(static_cast<float>(kFrameWidth), static_cast<float>(kFrameHeight));
        io.DeltaTime = kFrameSeconds;
        backend_ = ImGui_ImplOpenGL2_Init();
        context_->End();
        if (!backend_) return;
        // The demo places itself at x = 650 on its first frame, outside a 640-pixel frame: the
        // second frame moves it over the whole frame, where it stays.
        Frame(false);
        Frame(true);
        ready_ = true;
    }
    ~ImGuiRig() {
        if (context_ != nullptr && context_->Begin()) {
            if (backend_) ImGui_ImplOpenGL2_Shutdown();
            if (imgui_ != nullptr) ImGui::DestroyContext(imgui_);
            context_->End();
        }
        delete context_;
    }
    ImGuiRig(const ImGuiRig&) = delete;
    ImGuiRig& operator=(const ImGuiRig&) = delete;

    bool Ready() const { return ready_; }

    bool Frame(bool placeWindow = false) {
        if (!context_->Begin()) return false;
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL2_NewFrame();
        ImGui::NewFrame();
        if (placeWindow) {
            ImGui::SetWindowPos(kDemoWindowTitle, ImVec2(0.0f, 0.0f));
            ImGui::SetWindowSize(kDemoWindowTitle,
                                 ImVec2(static_cast<float>(kFrameWidth), static_cast<float>(kFrameHeight)));
        }
        ImGui::ShowDemoWindow();
        ImGui::Render();
        ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
        context_->Present();   // glFinish
        context_->End();
        return true;
    }

private:
    OffscreenSurface surface_{kFrameWidth, kFrameHeight};
    GlContext* context_ = nullptr;
    ImGuiContext* imgui_ = nullptr;
    bool backend_ = false;
    bool ready_ = false;
};

std::unique_ptr<ImGuiRig> rig;

void RunDemoWindow(benchmark::State& state) {
    if (!rig) rig = std::make_unique<ImGuiRig>();
    if (!rig->Ready()) {
        state.SkipWithError("no ImGui frame: the OpenGL context or the OpenGL2 backend failed");
        return;
    }
    TimeFrames(state, [] { return rig->Frame(); });
}

}  // namespace

void RegisterImGuiBenchmarks() { RegisterFrameBenchmark(kImGuiDemoName, RunDemoWindow); }

void ReleaseImGuiBenchmarks() { rig.reset(); }

}  // namespace nevik::bench
