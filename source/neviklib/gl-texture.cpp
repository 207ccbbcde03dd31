// gl-texture.cpp: GlTexture, the extension cache and PNG decoding.
//
// Index of this file
//   [SECTION] Formats and extensions
//   [SECTION] PNG decoding
//   [SECTION] Coverage encoding and mip reduction
//   [SECTION] GlTexture

#include "neviklib/gl-texture.h"

#include <png.h>

#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "neviklib/gl-api.h"
#include "vfs/vfs_file.h"

#ifndef GL_TEXTURE_FILTER_CONTROL_EXT
#define GL_TEXTURE_FILTER_CONTROL_EXT 0x8500  // EXT_texture_lod_bias
#endif
#ifndef GL_TEXTURE_LOD_BIAS_EXT
#define GL_TEXTURE_LOD_BIAS_EXT 0x8501
#endif

namespace nevik {

//-----------------------------------------------------------------------------
// [SECTION] Formats and extensions
//-----------------------------------------------------------------------------

namespace {

struct FormatInfo {
    GLenum glFormat;
    int bytes;
};

constexpr FormatInfo kFormats[6] = {
    {0, 0},
    {GL_LUMINANCE, 1},
    {GL_ALPHA, 1},
    {GL_LUMINANCE_ALPHA, 2},
    {GL_RGB, 3},
    {GL_RGBA, 4},
};

bool KnownFormat(int format) { return format >= kTexLuminance && format <= kTexRgba; }

// OpenGL's default unpack alignment of 4 would read rows that are not a multiple of 4 bytes
// (RGB images of odd width, the small mip levels of an atlas) at the wrong stride, and past the
// end of the buffer. Uploads therefore unpack byte-aligned and restore the previous alignment.
class ByteAlignedUnpack {
public:
    ByteAlignedUnpack() {
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &saved);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
    ~ByteAlignedUnpack() { glPixelStorei(GL_UNPACK_ALIGNMENT, saved); }
    ByteAlignedUnpack(const ByteAlignedUnpack&) = delete;
    ByteAlignedUnpack& operator=(const ByteAlignedUnpack&) = delete;

private:
    GLint saved = 4;
};

// Filled once per process; never freed (it lives as long as the process, like the driver's own
// copy).
std::atomic<char*> extensionCopy{nullptr};
// -1 not asked yet, 0 no, 1 yes: EXT_texture_lod_bias, decided at the first bind.
std::atomic<int> lodBiasSupported{-1};

}  // namespace

int TextureFormatBytes(int format) { return KnownFormat(format) ? kFormats[format].bytes : 0; }

bool HasExtension(const char* name) {
    if (name == nullptr || name[0] == 0) return false;
    char* copy = extensionCopy.load(std::memory_order_acquire);
    if (copy == nullptr) {
        const char* current = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        if (current == nullptr) return false;  // no context current: ask again later
        const std::size_t length = std::strlen(current);
        char* fresh = static_cast<char*>(std::malloc(length + 1));
        if (fresh == nullptr) return false;
        std::memcpy(fresh, current, length + 1);
        char* expected = nullptr;
        if (extensionCopy.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) {
            copy = fresh;
        } else {
            std::free(fresh);  // another thread was first: its copy stands
            copy = expected;
        }
    }
    return std::strstr(copy, name) != nullptr;
}

//-----------------------------------------------------------------------------
// [SECTION] PNG decoding
//-----------------------------------------------------------------------------
// libpng reports errors by long-jumping back into DecodeWithLibpng. That function therefore holds
// only trivially destructible locals; everything it allocates is reachable from the Decode record
// and released after the jump.

namespace {

struct Decode {
    VfsFile* file;
    PngRowOrder order;
    bool greyOnly;
    png_structp png;
    png_infop info;
    png_bytep* rows;           // row pointers into pixels
    unsigned char* pixels;
    int width, height, format;
    std::size_t rowBytes;
    bool imageComplete;        // all rows read; an error while reading the end is ignored
    const char* reason;
};

void ReadFromFile(png_structp png, png_bytep data, png_size_t length) {
    auto* file = static_cast<VfsFile*>(png_get_io_ptr(png));
    if (file->Read(data, 1, length) != length) png_error(png, "short read");
}

[[noreturn]] void OnPngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}  // nothing is logged

int FormatOfColourType(int colourType) {
    switch (colourType) {
        case PNG_COLOR_TYPE_GRAY: return kTexLuminance;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return kTexLuminanceAlpha;
        case PNG_COLOR_TYPE_RGB: return kTexRgb;
        case PNG_COLOR_TYPE_RGB_ALPHA: return kTexRgba;
        default: return 0;
    }
}

// Runs the libpng calls; d.png and d.info exist. True when the image was read.
bool DecodeWithLibpng(Decode& d) {
    if (setjmp(png_jmpbuf(d.png))) {
        if (!d.imageComplete) d.reason = "corrupt or truncated PNG data";
        return d.imageComplete;
    }
    png_set_read_fn(d.png, d.file, ReadFromFile);
    png_set_keep_unknown_chunks(d.png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_user_limits(d.png, kPngMaxSide, kPngMaxSide);
    png_read_info(d.png, d.info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    png_get_IHDR(d.png, d.info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    if (d.greyOnly) {
        if (bitDepth != 8 || colourType != PNG_COLOR_TYPE_GRAY) {
            d.reason = "not an 8-bit greyscale image";
            return false;
        }
    } else {
        if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(d.png);
        if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(d.png);
        if (bitDepth == 16) png_set_strip_16(d.png);
    }
    png_set_interlace_handling(d.png);
    png_read_update_info(d.png, d.info);

    d.format = FormatOfColourType(png_get_color_type(d.png, d.info));
    if (d.format == 0 || png_get_bit_depth(d.png, d.info) != 8) {
        d.reason = "unsupported colour type";
        return false;
    }
    d.width = static_cast<int>(width);
    d.height = static_cast<int>(height);
    d.rowBytes = png_get_rowbytes(d.png, d.info);
    if (d.rowBytes != static_cast<std::size_t>(d.width) * static_cast<std::size_t>(TextureFormatBytes(d.format))) {
        d.reason = "unexpected row size";
        return false;
    }
    d.pixels = static_cast<unsigned char*>(std::malloc(d.rowBytes * height));
    d.rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (d.pixels == nullptr || d.rows == nullptr) {
        d.reason = "out of memory";
        return false;
    }
    for (png_uint_32 y = 0; y < height; ++y) {
        const png_uint_32 bufferRow = d.order == kRowsUpright ? height - 1 - y : y;
        d.rows[y] = d.pixels + bufferRow * d.rowBytes;
    }
    png_read_image(d.png, d.rows);
    d.imageComplete = true;
    png_read_end(d.png, nullptr);
    return true;
}

}  // namespace

void PngImage::Free() {
    std::free(pixels);
    pixels = nullptr;
    width = height = format = 0;
    rowBytes = 0;
}

bool DecodePng(VfsFile* file, PngRowOrder order, bool greyOnly, PngImage& image) {
    image.Free();
    if (file == nullptr) {
        image.reason = "no file";
        return false;
    }
    Decode d{file, order, greyOnly, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, false, ""};
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (d.png != nullptr) d.info = png_create_info_struct(d.png);
    bool ok = false;
    if (d.png == nullptr || d.info == nullptr) d.reason = "out of memory";
    else ok = DecodeWithLibpng(d);
    png_destroy_read_struct(d.png ? &d.png : nullptr, d.info ? &d.info : nullptr, nullptr);
    std::free(d.rows);
    if (!ok) {
        std::free(d.pixels);
        image.reason = d.reason;
        return false;
    }
    image.width = d.width;
    image.height = d.height;
    image.format = d.format;
    image.rowBytes = d.rowBytes;
    image.pixels = d.pixels;
    image.reason = "";
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Coverage encoding and mip reduction
//-----------------------------------------------------------------------------
// Coverage is stored square-root encoded, so that the 8 bits resolve faint edges finely; mip
// levels average the squared (linear) values and encode again. Scalar code: the reduction runs
// once per atlas at context creation, and a table makes the encoding exact and cheap.

namespace {

struct CoverageTable {
    std::uint8_t bytes[256];
    constexpr CoverageTable() : bytes{} {
        for (int v = 0; v < 256; ++v) {
            // sqrt by Newton steps in double (constexpr); trunc(sqrt(v) x sqrt(255) + 0.5).
            double r = v > 0 ? static_cast<double>(v) : 0.0;
            for (int i = 0; i < 40 && v > 0; ++i) r = 0.5 * (r + v / r);
            bytes[v] = static_cast<std::uint8_t>(r * 15.968719 + 0.5);
        }
    }
};
constexpr CoverageTable kCoverage;

}  // namespace

std::uint8_t EncodeCoverage(std::uint8_t v) { return kCoverage.bytes[v]; }

void ReduceCoverageLevel(unsigned char* levels, int width, int height) {
    const int nextWidth = width / 2 > 1 ? width / 2 : 1;
    const int nextHeight = height / 2 > 1 ? height / 2 : 1;
    for (int y = 0; y < nextHeight; ++y) {
        const int y0 = 2 * y < height ? 2 * y : height - 1;
        const int y1 = 2 * y + 1 < height ? 2 * y + 1 : height - 1;
        for (int x = 0; x < nextWidth; ++x) {
            const int x0 = 2 * x < width ? 2 * x : width - 1;
            const int x1 = 2 * x + 1 < width ? 2 * x + 1 : width - 1;
            const float a = levels[y0 * width + x0], b = levels[y0 * width + x1];
            const float c = levels[y1 * width + x0], d = levels[y1 * width + x1];
            // Written at index y * nextWidth + x, never past the texels still to be read.
            levels[y * nextWidth + x] =
                static_cast<unsigned char>(0.5f * std::sqrt(a * a + b * b + c * c + d * d) + 0.5f);
        }
    }
}

//-----------------------------------------------------------------------------
// [SECTION] GlTexture
//-----------------------------------------------------------------------------

void GlTexture::Create() {
    if (id != 0) return;
    GLuint name = 0;
    glGenTextures(1, &name);
    id = name;
}

void GlTexture::Delete() {
    if (id == 0) return;
    const GLuint name = id;
    glDeleteTextures(1, &name);
    id = 0;
    lodBias = 0.0f;
}

void GlTexture::Bind() const {
    if (id == 0) return;
    glBindTexture(GL_TEXTURE_2D, id);
    int supported = lodBiasSupported.load(std::memory_order_relaxed);
    if (supported < 0) {
        supported = HasExtension("EXT_texture_lod_bias") ? 1 : 0;
        lodBiasSupported.store(supported, std::memory_order_relaxed);
    }
    if (supported) glTexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, lodBias);
}

void GlTexture::Upload(int format, int width, int height, const void* pixels) {
    if (!KnownFormat(format) || width <= 0 || height <= 0) return;
    Create();
    if (id == 0) return;
    Bind();
    const ByteAlignedUnpack unpack;
    const GLenum glFormat = kFormats[format].glFormat;
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(glFormat), width, height, 0, glFormat, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

void GlTexture::UploadAlphaMipmapped(int format, int width, int height, unsigned char* coverage) {
    if (!KnownFormat(format) || width <= 0 || height <= 0 || coverage == nullptr) return;
    Create();
    if (id == 0) return;
    Bind();
    const ByteAlignedUnpack unpack;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < count; ++i) coverage[i] = kCoverage.bytes[coverage[i]];
    const GLint internalFormat = static_cast<GLint>(kFormats[format].glFormat);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, GL_ALPHA, GL_UNSIGNED_BYTE, coverage);
    GLint level = 0;
    while (width > 1 || height > 1) {
        ReduceCoverageLevel(coverage, width, height);
        width = width / 2 > 1 ? width / 2 : 1;
        height = height / 2 > 1 ? height / 2 : 1;
        glTexImage2D(GL_TEXTURE_2D, ++level, internalFormat, width, height, 0, GL_ALPHA, GL_UNSIGNED_BYTE, coverage);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

bool GlTexture::LoadPng(VfsFile* file) {
    PngImage image;
    if (!DecodePng(file, kRowsUpright, false, image)) return false;
    Upload(image.format, image.width, image.height, image.pixels);
    return id != 0;
}

}  // namespace nevik
