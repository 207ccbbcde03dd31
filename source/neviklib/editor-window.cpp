// editor-window.cpp: EditorWindow, the parts that are the same on every platform.
//
// Index of this file
//   [SECTION] Process-wide state
//   [SECTION] Construction and host services
//   [SECTION] Building and tearing down window and context
//   [SECTION] Open, Close, SetSize, Refresh
//   [SECTION] Command ring
//   [SECTION] Timer tick
//   [SECTION] Frame drawing

#include "neviklib/editor-window.h"

#include "neviklib/editor-platform.h"
#include "neviklib/gl-api.h"
#include "neviklib/gl-context.h"

#include <cmath>

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] Process-wide state
//-----------------------------------------------------------------------------

namespace {

std::atomic<int> openEditorWindows{0};  // changed under the editor lock
SpinSemaphore editorLock;

}  // namespace

int OpenEditorWindows() { return openEditorWindows.load(std::memory_order_relaxed); }
SpinSemaphore& EditorLock() { return editorLock; }

//-----------------------------------------------------------------------------
// [SECTION] Construction and host services
//-----------------------------------------------------------------------------

EditorWindow::EditorWindow(EditorWindowOwner* windowOwner, float initialWidth, float initialHeight)
    : owner(windowOwner) {
    width = initialWidth;
    height = initialHeight;
    rect = EditorRect{0, 0, static_cast<std::int16_t>(initialHeight), static_cast<std::int16_t>(initialWidth)};
    hostServices.root = this;
    host = &hostServices;
}

EditorWindow::~EditorWindow() {
    // A host may destroy the instance with the editor still open; the window and its context must
    // not outlive the tree they call into.
    Close();
    // The tree goes with UiView's destructor; the root's own views are cleared first so that no
    // routing pointer names a deleted view in between.
    hovered = focused = captured = nullptr;
}


void EditorWindow::SetCapture(UiView* view) { captured = view; }

bool EditorWindow::GetRect(EditorRect** out) {
    if (out) *out = &rect;
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Building and tearing down window and context
//-----------------------------------------------------------------------------

bool EditorWindow::BuildWindowAndContext() {
    window = CreateChildWindow(*this, parentWindow);
    if (window == nullptr) return false;
    context = GlContext::Create("OpenGL", window);
    if (context == nullptr || !context->Begin()) return false;  // the window stays until Close
    glEnable(GL_MULTISAMPLE);
    const int open = OpenEditorWindows();
    ForEachDepthFirst(*this, [open](UiView& view) { view.OnGlCreate(open); });
    ShowChildWindow(window);
    context->End();
    return true;
}

void EditorWindow::TearDownWindowAndContext() {
    if (window == nullptr) {
        delete context;  // none without a window; kept for symmetry with tests that attach one
        context = nullptr;
        return;
    }
    if (context != nullptr) {
        if (context->Begin()) {
            const int open = OpenEditorWindows();
            ForEachDepthFirst(*this, [open](UiView& view) { view.OnGlDestroy(open); });
            context->End();
        }
        delete context;
        context = nullptr;
    }
    DestroyChildWindow(window);
    window = nullptr;
}

//-----------------------------------------------------------------------------
// [SECTION] Open, Close, SetSize, Refresh
//-----------------------------------------------------------------------------

bool EditorWindow::Open(void* hostFrame) {
    SpinGuard guard(editorLock, kUnboundedAttempts);
    if (openCount++ != 0) return false;
    openEditorWindows.fetch_add(1, std::memory_order_relaxed);
    parentWindow = hostFrame;
    return BuildWindowAndContext();
}

void EditorWindow::Close() {
    SpinGuard guard(editorLock, kUnboundedAttempts);
    if (openCount == 0) return;
    TearDownWindowAndContext();
    openEditorWindows.fetch_sub(1, std::memory_order_relaxed);
    openCount = 0;
    // The views under the mouse and with the focus lose them with the window.
    hovered = captured = nullptr;
}

void EditorWindow::SetSize(unsigned newWidth, unsigned newHeight) {
    x = y = 0.0f;
    rect = EditorRect{0, 0, static_cast<std::int16_t>(newHeight), static_cast<std::int16_t>(newWidth)};
    width = static_cast<float>(newWidth);
    height = static_cast<float>(newHeight);
    if (window) MoveChildWindow(window, static_cast<int>(newWidth), static_cast<int>(newHeight));
    if (context) context->End();  // outside a Begin this leaves no context current on the thread
    const float w = width, h = height;
    ForEachDepthFirst(*this, [w, h](UiView& view) { view.OnResize(w, h); });
    if (owner) owner->RequestEditorSize(static_cast<std::int32_t>(newWidth), static_cast<std::int32_t>(newHeight));
}

void EditorWindow::Refresh() {
    ForEachDepthFirst(*this, [](UiView& view) { view.OnCommand(kCommandRefresh); });
}

//-----------------------------------------------------------------------------
// [SECTION] Command ring
//-----------------------------------------------------------------------------

bool EditorWindow::PostCommand(const std::uint32_t* words, int count) {
    if (words == nullptr || count <= 0 || count >= kCommandRingWords) return false;
    SpinGuard guard(postLock, kUnboundedAttempts);
    int write = writeIndex.load(std::memory_order_relaxed);
    const int read = readIndex.load(std::memory_order_acquire);
    const int used = (write - read + kCommandRingWords) % kCommandRingWords;
    if (used + count > kCommandRingWords - 1) return false;  // full: the command is dropped
    for (int i = 0; i < count; ++i) {
        commands[write] = words[i];
        write = (write + 1) % kCommandRingWords;
    }
    writeIndex.store(write, std::memory_order_release);  // publishes the words to the reader
    return true;
}

bool EditorWindow::PostRefresh() {
    const std::uint32_t words[] = {kCommandRefresh};
    return PostCommand(words, 1);
}

bool EditorWindow::PostResize(unsigned newWidth, unsigned newHeight) {
    const std::uint32_t words[] = {kCommandResize, newWidth, newHeight};
    return PostCommand(words, 3);
}

bool EditorWindow::PostRebuildGl(unsigned newWidth, unsigned newHeight) {
    const std::uint32_t words[] = {kCommandRebuildGl, newWidth, newHeight};
    return PostCommand(words, 3);
}

int EditorWindow::QueuedCommandWords() const {
    return (writeIndex.load(std::memory_order_acquire) - readIndex.load(std::memory_order_relaxed) +
            kCommandRingWords) % kCommandRingWords;
}

void EditorWindow::RunCommands() {
    int read = readIndex.load(std::memory_order_relaxed);
    // Reads one word, or 0 when a producer's command is shorter than its first word says (a
    // foreign first word posted alone); the ring never runs past the published end.
    auto take = [&](int end) -> std::uint32_t {
        if (read == end) return 0;
        const std::uint32_t word = commands[read];
        read = (read + 1) % kCommandRingWords;
        readIndex.store(read, std::memory_order_release);
        return word;
    };
    for (int end = writeIndex.load(std::memory_order_acquire); read != end;
         end = writeIndex.load(std::memory_order_acquire)) {
        const std::uint32_t command = take(end);
        if (command == kCommandResize || command == kCommandRebuildGl) {
            const std::uint32_t w = take(end);
            const std::uint32_t h = take(end);
            if (command == kCommandRebuildGl) {
                SpinGuard guard(editorLock, kUnboundedAttempts);
                if (context && context->Begin()) {
                    const int open = OpenEditorWindows();
                    ForEachDepthFirst(*this, [open](UiView& view) {
                        view.OnGlDestroy(open);
                        view.OnGlCreate(open);
                    });
                    context->End();
                }
            }
            SetSize(w, h);
        } else if (command == kCommandRefresh) {
            Refresh();
        }
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Timer tick
//-----------------------------------------------------------------------------

void EditorWindow::Tick() {
    // 1. An unusable context (no renderer string: no pixel format, a lost driver) is rebuilt
    //    together with the window for the stored parent; openCount and the open-window count stay.
    if (openCount != 0 && (context == nullptr || context->Info(kGlRenderer).empty())) {
        SpinGuard guard(editorLock, kUnboundedAttempts);
        TearDownWindowAndContext();
        BuildWindowAndContext();
    }
    // 2.-3. One frame when the window is visible; the keyboard is taken while a view needs it and
    //    left to the host otherwise.
    keyboardWanted = 0;
    if (window && IsChildWindowVisible(window)) {
        DrawFrame();
        WantChildWindowKeys(window, keyboardWanted != 0);
    }
    // 4. Commands queued since the last tick.
    RunCommands();
}

void EditorWindow::Idle() {
    if (window) IdleChildWindow(window);
}

//-----------------------------------------------------------------------------
// [SECTION] Frame drawing
//-----------------------------------------------------------------------------
// Each view draws in its own pixels, origin at its bottom-left corner, y up. The root's viewport
// is its own rectangle; every other view's viewport is its rectangle clipped to its parent's
// (not to its grandparents'), with the projection shifted so that local coordinates keep their
// meaning when the view is clipped. A view wholly outside its parent gets an empty viewport.

namespace {

struct ClipBox {
    float left, bottom, width, height;  // absolute, window pixels
};

void LoadViewTransform(float originX, float originY, float viewportW, float viewportH, float shiftX, float shiftY) {
    const float sx = viewportW > 0.0f ? 2.0f / viewportW : 0.0f;
    const float sy = viewportH > 0.0f ? 2.0f / viewportH : 0.0f;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Column-major: scale on the diagonal, translation in the last column, z untouched.
    const GLfloat projection[16] = {sx, 0.0f, 0.0f, 0.0f, 0.0f, sy, 0.0f, 0.0f,
                                    0.0f, 0.0f, 1.0f, 0.0f, sx * shiftX - 1.0f, sy * shiftY - 1.0f, 0.0f, 1.0f};
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection);
    glViewport(static_cast<GLint>(originX), static_cast<GLint>(originY), static_cast<GLsizei>(viewportW),
               static_cast<GLsizei>(viewportH));
}

void RenderView(UiView& view, float parentX, float parentY, const ClipBox* clip) {
    const float ax = parentX + view.x;
    const float ay = parentY + view.y;
    if (clip == nullptr) {
        const float ox = std::floor(ax), oy = std::floor(ay);
        LoadViewTransform(ox, oy, std::floor(view.width + 0.5f), std::floor(view.height + 0.5f), ax - ox, ay - oy);
    } else {
        auto limit = [](float v, float low, float high) { return std::fmin(std::fmax(v, low), high); };
        const float left = limit(ax, clip->left, clip->left + clip->width);
        const float bottom = limit(ay, clip->bottom, clip->bottom + clip->height);
        const float right = limit(ax + view.width, clip->left, clip->left + clip->width);
        const float top = limit(ay + view.height, clip->bottom, clip->bottom + clip->height);
        const float ox = std::floor(left), oy = std::floor(bottom);
        LoadViewTransform(ox, oy, std::floor(right - left + 0.5f), std::floor(top - bottom + 0.5f), ax - ox, ay - oy);
    }
    view.Draw();
    const ClipBox own{ax, ay, view.width, view.height};
    ForEachChild(view, [&](UiView& child) { RenderView(child, ax, ay, &own); });
}

}  // namespace

bool EditorWindow::DrawFrame() {
    if (context == nullptr || !context->Begin()) return false;
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    RenderView(*this, 0.0f, 0.0f, nullptr);
    context->Present();
    context->End();
    return true;
}

}  // namespace nevik
