// ui_gallery_test.cpp: renders the widget gallery (ui_gallery.h) offscreen with the editor's
// text font and writes it as <build>/ui-gallery.png for people to look at.
//
// The picture is the frame after the gallery's session (gallery::kSession), with the rectangles
// the session keeps taken from the frames that show them (the text field with its caret, a
// hovered and a pressed button). The session also goes to <build>/ui-gallery-session.txt as
// `nevikhost edit` options, one argument a line, so that tests/neviklib/ui-gallery.sh gives the
// gallery plug-in under wine64 the same input.

#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "neviklib/ui-fontmap.h"
#include "neviklib/ui-text.h"
#include "support/neviklib/ui_gallery.h"
#include "support/neviklib/ui_harness.h"

namespace nevik::test {
namespace {

using gallery::SessionStep;

constexpr int kWidth = static_cast<int>(kGalleryWidth);
constexpr int kHeight = static_cast<int>(kGalleryHeight);

// The step as `nevikhost edit` options.
std::vector<std::string> Arguments(const SessionStep& step) {
    static constexpr const char* kOptions[] = {"--drag", "--wheel", "--click", "--keys",
                                               "--move", "--press", "--release", "--keep"};
    const std::string option = kOptions[step.kind];
    const std::string point = std::to_string(step.x) + "," + std::to_string(step.y);
    switch (step.kind) {
    case SessionStep::kKeys: return {option, gallery::kTyped};
    case SessionStep::kDrag:
    case SessionStep::kKeep: return {option, point + "," + std::to_string(step.x2) + "," + std::to_string(step.y2)};
    default: return {option, point};
    }
}

class UiGalleryTest : public UiHarness {
protected:
    UiGalleryTest() : UiHarness(kGalleryWidth, kGalleryHeight) {}

    void SetUp() override {
        ASSERT_TRUE(gl.Ok());
        std::ifstream in(NEVIK_GALLERY_FONT, std::ios::binary);
        if (!in) GTEST_SKIP() << "no font map at " << NEVIK_GALLERY_FONT << " (build the target nevik_fontmaps)";
        fontFile.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_TRUE(font.Load(FileOver(fontFile).get(), -0.25f));
        font.SetEncoding(kEncodingByte);
        font.SetEntities(true);
        ui->SetFont(&font);
    }
    void Show() { Frame([&] { DrawGallery(*ui, state); }); }
    // The pointer to window pixel (x, y), as the window's mouse messages give it.
    void PointAt(int x, int y) { MoveTo(static_cast<float>(x) + 0.5f, kGalleryHeight - static_cast<float>(y) - 0.5f); }

    // Copies the rectangle (window pixels) of the current frame into `picture` (rows top first).
    void Keep(int left, int top, int w, int h) {
        gl.Pixel(0, 0);  // finishes the frame
        for (int y = top; y < top + h; ++y)
            for (int x = left; x < left + w; ++x)
                std::memcpy(&picture[(static_cast<std::size_t>(y) * kWidth + x) * 4], gl.Pixel(x, kHeight - 1 - y), 4);
    }

    // One step with the frames that follow it, as `nevikhost edit` pumps them.
    void Run(const SessionStep& s) {
        switch (s.kind) {
        case SessionStep::kDrag:
            PointAt(s.x, s.y);
            Press();
            Show();
            PointAt(s.x2, s.y2);
            Show();
            Release();
            break;
        case SessionStep::kWheel:
            PointAt(s.x, s.y);
            Wheel(1);
            break;
        case SessionStep::kClick:
            PointAt(s.x, s.y);
            Press();
            Show();
            Release();
            break;
        case SessionStep::kKeys:
            for (const char* c = gallery::kTyped; *c != '\0'; ++c) Type(static_cast<std::uint16_t>(*c));
            break;
        case SessionStep::kMove: PointAt(s.x, s.y); break;
        case SessionStep::kPress:
            PointAt(s.x, s.y);
            Press();
            break;
        case SessionStep::kRelease:
            PointAt(s.x, s.y);
            Release();
            break;
        case SessionStep::kKeep:
            Keep(s.x, s.y, s.x2, s.y2);
            kept.push_back(s);
            return;
        }
        Show();
    }

    Bytes fontFile;
    UiFontmap font;
    GalleryState state;
    Bytes picture = Bytes(static_cast<std::size_t>(kWidth) * kHeight * 4);
    std::vector<SessionStep> kept;
};

TEST_F(UiGalleryTest, RendersEveryWidgetToAPicture) {
    std::ofstream session(NEVIK_GALLERY_SESSION);
    Show();
    for (const SessionStep& step : gallery::kSession) {
        Run(step);
        for (const std::string& argument : Arguments(step)) session << argument << '\n';
    }
    EXPECT_TRUE(session.good());

    EXPECT_EQ(state.steps, 4);
    EXPECT_GT(state.level, 0.5f);
    EXPECT_NE(std::strstr(state.text, gallery::kTyped), nullptr);

    // The last frame, under what the session kept.
    const Bytes parts = picture;
    Keep(0, 0, kWidth, kHeight);
    for (const SessionStep& k : kept)
        for (int y = k.y; y < k.y + k.y2; ++y) {
            const std::size_t i = (static_cast<std::size_t>(y) * kWidth + k.x) * 4;
            std::memcpy(&picture[i], &parts[i], static_cast<std::size_t>(k.x2) * 4);
        }
    const Bytes png = EncodePng(kWidth, kHeight, PNG_COLOR_TYPE_RGB_ALPHA, 8, picture);
    std::ofstream out(NEVIK_GALLERY_PNG, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    EXPECT_TRUE(out.good());
    std::printf("gallery: %s\ngallery session: %s\n", NEVIK_GALLERY_PNG, NEVIK_GALLERY_SESSION);
}

}  // namespace
}  // namespace nevik::test
