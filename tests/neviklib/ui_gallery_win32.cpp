// ui_gallery_win32.cpp: the widget gallery (ui_gallery.h) in a real editor window: Win32 child
// window, WGL context and 33 ms timer frames (wine64 under Xvfb), with mouse input sent to the
// child window as window messages, keys through the window's dispatcher, and a screenshot read
// back from the context, written as a PNG.
//
//   ui_gallery_win32.exe FONT.png OUT.png
//
// The session and the way states are put together into one picture are those of the native
// gallery test (ui_gallery_test.cpp), so the two pictures can be compared side by side.

#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "neviklib/editor_window.h"
#include "neviklib/gl_api.h"
#include "neviklib/ui-fontmap.h"
#include "neviklib/ui-text.h"
#include "neviklib/ui_event.h"
#include "neviklib/ui_gallery.h"
#include "vfs/ref.h"
#include "vfs/vfs_file.h"

namespace nevik::test {
namespace {

using Bytes = std::vector<unsigned char>;
constexpr int kWidth = static_cast<int>(kGalleryWidth);
constexpr int kHeight = static_cast<int>(kGalleryHeight);

// The gallery as the editor window's only view; loads its font when the context is made and
// reads each frame back into `pixels` (rows bottom-up).
class GalleryView final : public UiContext {
public:
    explicit GalleryView(const Bytes& fontFile) : UiContext(kGalleryWidth, kGalleryHeight), file(fontFile) {}
    void OnGlCreate(int) override {
        if (font.Load(FileOverBytes().get(), -0.25f)) {
            font.SetEncoding(kEncodingByte);
            font.SetEntities(true);
        }
        SetFont(&font);
    }
    void OnGlDestroy(int) override { font.Unload(); }
    void Draw() override {
        BeginFrame();
        DrawGallery(*this, state);
        EndFrame();
        pixels.resize(static_cast<std::size_t>(kWidth) * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        ++frames;
    }
    Ref<VfsFile> FileOverBytes() {
        return Ref<VfsFile>(MakeRef<MemoryFile>(static_cast<const void*>(file.data()), file.size()));
    }

    const Bytes& file;
    UiFontmap font;
    GalleryState state;
    Bytes pixels;
    int frames = 0;
};

void Pump(DWORD milliseconds) {
    const DWORD start = GetTickCount();
    MSG message;
    while (GetTickCount() - start < milliseconds) {
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(5);
    }
}

// Waits for two more frames, so that the last input has been seen by a whole frame.
void NextFrames(const GalleryView& view) {
    const int until = view.frames + 2;
    for (int i = 0; i < 200 && view.frames < until; ++i) Pump(10);
}

LPARAM At(float x, float y) {  // view pixel (x, y), y up -> client coordinates
    return MAKELPARAM(static_cast<int>(x), static_cast<int>(kGalleryHeight - y));
}

bool WritePng(const char* path, const Bytes& rgbaBottomUp) {
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = kHeight - 1; y >= 0; --y)
        png_write_row(png, const_cast<png_bytep>(&rgbaBottomUp[static_cast<std::size_t>(y) * kWidth * 4]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

void Keep(const Bytes& from, UiRect r, Bytes& into) {
    for (int y = static_cast<int>(r.cy - r.hh); y < static_cast<int>(r.cy + r.hh); ++y)
        for (int x = static_cast<int>(r.cx - r.hw); x < static_cast<int>(r.cx + r.hw); ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * kWidth + x) * 4;
            std::memcpy(&into[i], &from[i], 4);
        }
}

int Run(const char* fontPath, const char* outPath) {
    std::ifstream in(fontPath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "ui_gallery_win32: cannot read %s\n", fontPath);
        return 1;
    }
    const Bytes fontFile((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    WNDCLASSA frameClass;
    std::memset(&frameClass, 0, sizeof frameClass);
    frameClass.lpfnWndProc = DefWindowProcA;
    frameClass.hInstance = GetModuleHandleA(nullptr);
    frameClass.lpszClassName = "NevikGalleryFrame";
    RegisterClassA(&frameClass);
    HWND frame = CreateWindowExA(0, "NevikGalleryFrame", "gallery", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 kWidth + 40, kHeight + 60, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    EditorWindow root(nullptr, kGalleryWidth, kGalleryHeight);
    auto* view = new GalleryView(fontFile);
    view->SetParent(&root);
    if (!root.Open(frame)) {
        std::fprintf(stderr, "ui_gallery_win32: the editor window did not open\n");
        return 1;
    }
    HWND child = static_cast<HWND>(root.window);
    NextFrames(*view);
    if (!view->font.IsLoaded()) std::fprintf(stderr, "ui_gallery_win32: the font did not load\n");

    auto move = [&](float x, float y) { SendMessageA(child, WM_MOUSEMOVE, 0, At(x, y)); };
    auto press = [&](float x, float y) {
        move(x, y);
        SendMessageA(child, WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
        NextFrames(*view);
    };
    auto release = [&](float x, float y) {
        SendMessageA(child, WM_LBUTTONUP, 0, At(x, y));
        NextFrames(*view);
    };

    // Drags on the fader and both XYPads.
    for (const gallery::Drag& d : gallery::kDrags) {
        press(d.from.x, d.from.y);
        move(d.from.x + d.by.x, d.from.y + d.by.y);
        NextFrames(*view);
        release(d.from.x + d.by.x, d.from.y + d.by.y);
    }
    // A wheel notch on the step button (wheel messages go to the view last pressed).
    move(gallery::kStep.cx, gallery::kStep.cy);
    SendMessageA(child, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), At(gallery::kStep.cx, gallery::kStep.cy));
    NextFrames(*view);
    // A click into the text field before its first word, then typing. Keys reach the editor
    // through the thread's keyboard hook, which sees only keys typed on the keyboard; they are
    // handed to the window's dispatcher here as the hook would.
    const float fieldX = gallery::kTextField.cx - gallery::kTextField.hw + 1.0f;
    press(fieldX, gallery::kTextField.cy + 40.0f);
    release(fieldX, gallery::kTextField.cy + 40.0f);
    for (const char* c = gallery::kTyped; *c != '\0'; ++c) {
        UiEvent key;
        key.type = kEventKey;
        key.character = static_cast<std::uint8_t>(*c);
        DispatchEvent(child, &key, &root);
    }
    NextFrames(*view);
    Bytes picture(view->pixels.size());
    Keep(view->pixels, gallery::kTextField, picture);

    // Hovered, pressed, then the rest.
    move(gallery::kButtonHovered.cx, gallery::kButtonHovered.cy);
    NextFrames(*view);
    Keep(view->pixels, gallery::kButtonHovered, picture);
    press(gallery::kButtonPressed.cx, gallery::kButtonPressed.cy);
    Keep(view->pixels, gallery::kButtonPressed, picture);
    move(kGalleryWidth - 1.0f, 1.0f);
    release(kGalleryWidth - 1.0f, 1.0f);
    Bytes rest = view->pixels;
    for (UiRect keep : {gallery::kButtonHovered, gallery::kButtonPressed, gallery::kTextField})
        Keep(picture, keep, rest);

    const GalleryState& s = view->state;
    std::printf("gallery: steps %d, level %.3f, text \"%s\", frames %d\n", s.steps, static_cast<double>(s.level),
                s.text, view->frames);
    const bool written = WritePng(outPath, rest);
    root.Close();
    DestroyWindow(frame);
    if (!written) {
        std::fprintf(stderr, "ui_gallery_win32: cannot write %s\n", outPath);
        return 1;
    }
    std::printf("gallery: %s\n", outPath);
    return 0;
}

}  // namespace
}  // namespace nevik::test

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ui_gallery_win32 FONT.png OUT.png\n");
        return 2;
    }
    return nevik::test::Run(argv[1], argv[2]);
}
