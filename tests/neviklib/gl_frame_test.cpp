// Frames drawn into the offscreen "OpenGL" backend and read back: the clear, the root viewport,
// the placeholder view's colours and rectangle (y up), child viewports clipped to the parent.

#include "neviklib/editor-window.h"
#include "neviklib/gl-api.h"
#include "neviklib/gl-context.h"
#include "support/neviklib/placeholder-view.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Mesa's OSMesa keeps one framebuffer record per context and buffer on a list of its own that
// nothing frees; the leak checker of the sanitizer build is told to ignore it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }

namespace nevik::test {
namespace {

struct Rgba {
    unsigned char r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgba& c) {
    return out << '(' << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ')';
}

constexpr Rgba Opaque(PlaceholderView::Rgb c) { return {c.r, c.g, c.b, 255}; }

// A window with an offscreen context of its size attached as if it had been opened.
class Frame : public ::testing::Test {
protected:
    Frame() {
        surface.width = 640;
        surface.height = 320;
        view = new PlaceholderView;
        view->SetParent(&window);
        window.context = GlContext::Create("OpenGL", &surface);
    }
    ~Frame() override {
        delete window.context;
        window.context = nullptr;
    }

    // Pixel (px, py) of the last frame, y up from the bottom row.
    Rgba At(int px, int py) {
        Rgba pixel{};
        if (window.context->Begin()) {
            glReadPixels(px, py, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
            window.context->End();
        }
        return pixel;
    }

    OffscreenSurface surface;
    EditorWindow window{nullptr, 640, 320};
    PlaceholderView* view;
};

TEST_F(Frame, ContextReportsItsDriverStrings) {
    ASSERT_NE(window.context, nullptr);
    EXPECT_FALSE(window.context->Info(kGlRenderer).empty());
    EXPECT_FALSE(window.context->Info(kGlVendor).empty());
    EXPECT_FALSE(window.context->Info(kGlVersion).empty());
    EXPECT_TRUE(window.context->Info(7).empty());
}

TEST_F(Frame, BeginNestsOnlyOnceAndUnknownBackendsGiveNothing) {
    ASSERT_TRUE(window.context->Begin());
    EXPECT_FALSE(window.context->Begin());
    window.context->End();
    EXPECT_EQ(GlContext::Create("Vulkan", &surface), nullptr);
    EXPECT_EQ(GlContext::Create(nullptr, &surface), nullptr);
}

TEST_F(Frame, PlaceholderRectangleSitsAtItsPlaceWithYUp) {
    ASSERT_TRUE(window.DrawFrame());
    EXPECT_EQ(view->frames, 1);
    const Rgba background = Opaque(PlaceholderView::kBackground);
    const Rgba rectangle = Opaque(PlaceholderView::kRectangle);
    // Inside the rectangle (left 40, bottom 30, 160 x 80), just inside each edge.
    EXPECT_EQ(At(41, 31), rectangle);
    EXPECT_EQ(At(198, 108), rectangle);
    // Just outside each edge, and the far corners of the view.
    EXPECT_EQ(At(39, 50), background);
    EXPECT_EQ(At(201, 50), background);
    EXPECT_EQ(At(100, 29), background);
    EXPECT_EQ(At(100, 111), background);
    EXPECT_EQ(At(0, 0), background);
    EXPECT_EQ(At(639, 319), background);
    // The same rectangle near the top would mean y had been flipped.
    EXPECT_EQ(At(100, 320 - 31), background);
}

TEST_F(Frame, InputChangesTheColoursOfTheNextFrame) {
    view->OnLeftButton(true, 1, 1);
    view->OnKey(true, 0x41);
    ASSERT_TRUE(window.DrawFrame());
    EXPECT_EQ(At(100, 60), Opaque(PlaceholderView::kRectangleAfterClick));
    EXPECT_EQ(At(300, 200), Opaque(PlaceholderView::kBackgroundAfterKey));
}

// A view that fills its own rectangle with one colour, in local coordinates.
class FillView final : public UiView {
public:
    FillView(float px, float py, float w, float h, Rgba c) : colour(c) {
        x = px;
        y = py;
        width = w;
        height = h;
    }
    void Draw() override {
        glColor4ub(colour.r, colour.g, colour.b, colour.a);
        glBegin(GL_QUADS);
        glVertex2f(0, 0);
        glVertex2f(width, 0);
        glVertex2f(width, height);
        glVertex2f(0, height);
        glEnd();
    }
    Rgba colour;
};

TEST_F(Frame, ChildViewportIsClippedToTheParentButKeepsLocalCoordinates) {
    const Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    // A red child at (600, 300) of 100 x 100 hangs over the window's top right corner; a blue child
    // of the red one lies wholly outside it and must draw nothing.
    auto* redView = new FillView(600, 300, 100, 100, red);
    redView->SetParent(view);
    auto* outside = new FillView(-50, -50, 20, 20, blue);
    outside->SetParent(redView);
    ASSERT_TRUE(window.DrawFrame());
    EXPECT_EQ(At(600, 300), red);
    EXPECT_EQ(At(639, 319), red);
    EXPECT_EQ(At(599, 300), Opaque(PlaceholderView::kBackground));
    EXPECT_EQ(At(555, 255), Opaque(PlaceholderView::kBackground));
}

TEST_F(Frame, FrameWithoutAContextDrawsNothing) {
    GlContext* context = window.context;
    window.context = nullptr;
    EXPECT_FALSE(window.DrawFrame());
    EXPECT_EQ(view->frames, 0);
    window.context = context;
}

}  // namespace
}  // namespace nevik::test
