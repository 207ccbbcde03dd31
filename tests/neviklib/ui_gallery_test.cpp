// ui_gallery_test.cpp: renders the widget gallery (ui_gallery.h) offscreen with the editor's
// text font and writes it as <build>/ui-gallery.png for people to look at.
//
// The picture is one frame after a short session of input: a drag on the fader and on both
// XYPads, a wheel notch on the step button, a click into the text field and typed text. States
// that need the pointer are taken from the frames that show them: the text field with its caret
// from the frame after the typing, "Hovered" from a frame with the pointer over it and "Pressed"
// from a frame with the button held on it; each gives its rectangle to the picture.

#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "neviklib/ui-fontmap.h"
#include "neviklib/ui-text.h"
#include "neviklib/ui_gallery.h"
#include "neviklib/ui_harness.h"

namespace nevik::test {
namespace {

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
    void At(UiRect r) { MoveTo(r.cx, r.cy); }

    // Copies the pixels of `r` from the current frame into `picture`.
    void Keep(UiRect r, Bytes& picture) {
        gl.Pixel(0, 0);  // finishes the frame
        const int width = static_cast<int>(kGalleryWidth);
        for (int y = static_cast<int>(r.cy - r.hh); y < static_cast<int>(r.cy + r.hh); ++y)
            for (int x = static_cast<int>(r.cx - r.hw); x < static_cast<int>(r.cx + r.hw); ++x)
                std::memcpy(&picture[(static_cast<std::size_t>(y) * width + x) * 4], gl.Pixel(x, y), 4);
    }

    Bytes fontFile;
    UiFontmap font;
    GalleryState state;
};

TEST_F(UiGalleryTest, RendersEveryWidgetToAPicture) {
    // Input: drag the fader, the handle and the arrow; a wheel notch on the step button; a click
    // into the text field and some typing.
    Show();
    for (const gallery::Drag& d : gallery::kDrags) {
        MoveTo(d.from.x, d.from.y);
        Press();
        Show();
        MoveBy(d.by.x, d.by.y);
        Show();
        Release();
        Show();
    }
    At(gallery::kStep);
    Wheel(1);
    Show();
    MoveTo(gallery::kTextField.cx - gallery::kTextField.hw + 1.0f, gallery::kTextField.cy + 40.0f);  // before "Type"
    Press();
    Show();
    Release();
    Show();
    for (const char* c = gallery::kTyped; *c != '\0'; ++c) Type(static_cast<std::uint16_t>(*c));
    Show();
    Bytes picture(static_cast<std::size_t>(kGalleryWidth * kGalleryHeight * 4));
    Keep(gallery::kTextField, picture);  // with its caret, while it has the keyboard

    EXPECT_EQ(state.steps, 4);
    EXPECT_GT(state.level, 0.5f);
    EXPECT_NE(std::strstr(state.text, "NevikVerb!"), nullptr);

    // The picture: the hovered button, the pressed button, then everything else.
    At(gallery::kButtonHovered);
    Show();
    Keep(gallery::kButtonHovered, picture);
    At(gallery::kButtonPressed);
    Press();
    Show();
    Keep(gallery::kButtonPressed, picture);
    MoveTo(kGalleryWidth - 1.0f, 1.0f);  // dragged off: no click
    Release();
    Show();
    Bytes rest(picture.size());
    Keep(UiRect{kGalleryWidth / 2, kGalleryHeight / 2, kGalleryWidth / 2, kGalleryHeight / 2}, rest);
    for (UiRect keep : {gallery::kButtonHovered, gallery::kButtonPressed, gallery::kTextField})
        for (int y = static_cast<int>(keep.cy - keep.hh); y < static_cast<int>(keep.cy + keep.hh); ++y)
            for (int x = static_cast<int>(keep.cx - keep.hw); x < static_cast<int>(keep.cx + keep.hw); ++x) {
                const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(kGalleryWidth) + x) * 4;
                std::memcpy(&rest[i], &picture[i], 4);
            }

    // Rows top first for the PNG.
    const std::size_t row = static_cast<std::size_t>(kGalleryWidth) * 4;
    const int height = static_cast<int>(kGalleryHeight);
    Bytes flipped(rest.size());
    for (int y = 0; y < height; ++y) std::memcpy(&flipped[y * row], &rest[(height - 1 - y) * row], row);
    const Bytes png = EncodePng(static_cast<int>(kGalleryWidth), height, PNG_COLOR_TYPE_RGB_ALPHA, 8, flipped);
    std::ofstream out(NEVIK_GALLERY_PNG, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    EXPECT_TRUE(out.good());
    std::printf("gallery: %s\n", NEVIK_GALLERY_PNG);
}

}  // namespace
}  // namespace nevik::test
