// make-pictures: draws the editor's two pictures into PNG files.
//
//   make-pictures OUT_DIR   writes OUT_DIR/metal.png (512 x 128 RGB, brushed metal for the header
//                           strip; the editor tints it) and OUT_DIR/nevik_orange_32.png
//                           (32 x 32 RGBA logo: an orange disc with a white decaying wave)
//
// Everything is computed from fixed formulas and a fixed-seed generator, so the files are the
// same on every build. Runs on the build machine; depends only on libpng.

#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

bool WritePng(const std::string& path, int width, int height, int colourType, const std::vector<unsigned char>& pixels) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t row = png_get_rowbytes(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(&pixels[row * static_cast<std::size_t>(y)]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

// xorshift32: a fixed sequence, the same on every machine.
struct Noise {
    std::uint32_t state = 0x9E3779B9u;
    float Next() {  // -1..1
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state & 0xFFFFFF) / 8388607.5f - 1.0f;
    }
};

unsigned char Byte(float v) {
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    return static_cast<unsigned char>(v * 255.0f + 0.5f);
}

// Brushed metal: horizontal streaks (each row a random walk of brightness smoothed along x),
// a little grain, and a soft vertical sheen. Rows wrap, so the picture tiles horizontally.
bool Metal(const std::string& path) {
    constexpr int kWidth = 512, kHeight = 128;
    std::vector<unsigned char> pixels(kWidth * kHeight * 3);
    Noise noise;
    std::vector<float> rowLevel(kHeight);
    for (float& level : rowLevel) level = 0.05f * noise.Next();
    for (int y = 0; y < kHeight; ++y) {
        std::vector<float> streak(kWidth);
        float walk = 0.0f;
        for (int x = 0; x < kWidth; ++x) streak[x] = walk = 0.97f * walk + 0.03f * noise.Next() * 4.0f;
        const float sheen = 0.08f * std::cos(static_cast<float>(y) / kHeight * 6.2831853f);
        for (int x = 0; x < kWidth; ++x) {
            const float grain = 0.015f * noise.Next();
            const float v = 0.72f + sheen + rowLevel[y] + 0.06f * streak[x] + grain;
            unsigned char* p = &pixels[(static_cast<std::size_t>(y) * kWidth + x) * 3];
            p[0] = Byte(v * 0.98f), p[1] = Byte(v), p[2] = Byte(v * 1.03f);  // a cool steel tint
        }
    }
    return WritePng(path, kWidth, kHeight, PNG_COLOR_TYPE_RGB, pixels);
}

// The logo: an orange disc (anti-aliased by 4 x 4 samples) crossed by a white decaying sine.
bool Logo(const std::string& path) {
    constexpr int kSide = 32;
    std::vector<unsigned char> pixels(kSide * kSide * 4);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            int disc = 0, wave = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    const float px = static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4.0f - 16.0f;
                    const float py = 16.0f - (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4.0f);
                    if (px * px + py * py <= 15.0f * 15.0f) ++disc;
                    const float t = (px + 12.0f) / 24.0f;  // 0..1 across the wave
                    const float curve = 9.0f * std::exp(-2.2f * t) * std::sin(t * 3.0f * 6.2831853f);
                    if (t >= 0.0f && t <= 1.0f && std::fabs(py - curve) < 1.4f) ++wave;
                }
            }
            const float cover = static_cast<float>(disc) / 16.0f, white = static_cast<float>(wave) / 16.0f;
            unsigned char* p = &pixels[(static_cast<std::size_t>(y) * kSide + x) * 4];
            p[0] = Byte(1.0f);
            p[1] = Byte(0.55f + 0.45f * white);
            p[2] = Byte(0.10f + 0.90f * white);
            p[3] = Byte(cover);
        }
    }
    return WritePng(path, kSide, kSide, PNG_COLOR_TYPE_RGB_ALPHA, pixels);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-pictures OUT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    if (!Metal(dir + "/metal.png") || !Logo(dir + "/nevik_orange_32.png")) {
        std::fprintf(stderr, "make-pictures: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
