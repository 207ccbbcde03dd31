// gl-texture.h: GlTexture, the renderer's handle to one OpenGL 2-D texture, the process-wide
// extension query, and PNG decoding through the virtual file system.
//
// Index of this file
//   [SECTION] Extensions
//   [SECTION] PNG decoding
//   [SECTION] GlTexture
//
// Textures belong to the window's rendering context: the editor creates them in OnGlCreate and
// deletes them in OnGlDestroy, always with the context current.
//
// Upload formats, by code:
//   code  OpenGL format        bytes per pixel  source
//   1     GL_LUMINANCE         1                grey PNG
//   2     GL_ALPHA             1                font atlas
//   3     GL_LUMINANCE_ALPHA   2                grey + alpha PNG
//   4     GL_RGB               3                RGB and palette PNG
//   5     GL_RGBA              4                RGB + alpha PNG
//
// Thread safety: [window-thread] with the owning context current, except HasExtension's cache,
// which is [any-thread] once filled.

#pragma once

#include <cstddef>
#include <cstdint>

namespace nevik {

class VfsFile;

enum GlTextureFormat : int {
    kTexLuminance = 1,
    kTexAlpha = 2,
    kTexLuminanceAlpha = 3,
    kTexRgb = 4,
    kTexRgba = 5,
};

// Bytes per pixel of a format code; 0 for an unknown code.
int TextureFormatBytes(int format);

//-----------------------------------------------------------------------------
// [SECTION] Extensions
//-----------------------------------------------------------------------------

// True when `name` occurs anywhere (as a substring) in the GL_EXTENSIONS string. The string is
// copied once per process from the first context that answers and kept; a query made while no
// context is current (GL_EXTENSIONS null) answers false and leaves the cache empty, so that a
// later query with a context fills it.
bool HasExtension(const char* name);

//-----------------------------------------------------------------------------
// [SECTION] PNG decoding
//-----------------------------------------------------------------------------
// Decoding reads through the file's Read operation from its current position, with libpng and its
// long-jump error handler. Ancillary chunks that libpng does not handle itself are skipped.
// Transformations: palette to RGB (a transparency chunk of a palette image is ignored: none of
// the program's images has one), grey below 8 bits to 8, 16-bit samples to 8.
// Images above kPngMaxSide pixels on a side are refused: no texture of the editor is larger, and
// a damaged header must not make us allocate gigabytes.

constexpr int kPngMaxSide = 4096;

enum PngRowOrder : int {
    kRowsUpright = 0,    // the first image row becomes the last buffer row (y-up textures)
    kRowsFileOrder = 1,  // the first image row first (font atlases: v = 0 at the first row)
};

struct PngImage {
    int width = 0;
    int height = 0;
    int format = 0;                   // GlTextureFormat
    std::size_t rowBytes = 0;         // bytes per row after the transformations
    unsigned char* pixels = nullptr;  // rowBytes x height bytes from std::malloc, owned
    const char* reason = "";          // why the last decode failed, "" after success

    PngImage() = default;
    ~PngImage() { Free(); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
    void Free();
};

// Decodes any PNG the table above names into `image`. With `greyOnly` only 8-bit greyscale
// images (colour type 0) are taken, untransformed. False (and `image.reason`) on failure; the
// image then holds no pixels.
bool DecodePng(VfsFile* file, PngRowOrder order, bool greyOnly, PngImage& image);

//-----------------------------------------------------------------------------
// [SECTION] GlTexture
//-----------------------------------------------------------------------------

struct GlTexture {
    std::uint32_t id = 0;   // 0  OpenGL texture name; 0 = none
    float lodBias = 0.0f;   // 4  level-of-detail bias applied at every bind; 0 after create/delete

    // glGenTextures for one name when id is 0 (id stays 0 when OpenGL yields none).
    void Create();
    // When id is non-zero: glDeleteTextures, then id = 0 and lodBias = 0. A second call does
    // nothing.
    void Delete();
    // Stored; takes effect at the next Bind.
    void SetLodBias(float bias) { lodBias = bias; }
    // Nothing when id is 0; otherwise binds the texture to GL_TEXTURE_2D and, with
    // EXT_texture_lod_bias, sets the texture unit's bias to lodBias (unit state, set every bind).
    void Bind() const;
    // Creates the name when needed (returns when that fails), binds, uploads level 0 with the
    // format code as internal and external format; linear filters, repeat in both directions, no
    // mipmaps. Unknown format codes and non-positive sizes upload nothing. Rows are read tightly
    // packed (unpack alignment 1 during the upload): with OpenGL's default of 4, rows that are not
    // a multiple of 4 bytes would be read at the wrong stride and past the end of `pixels`.
    void Upload(int format, int width, int height, const void* pixels);
    // Coverage upload of font atlases: every byte v is stored as 255 x sqrt(v / 255); each
    // further mip level is the root mean square of 2 x 2 texels of the one before, down to 1 x 1.
    // `coverage` (width x height bytes) is overwritten by the levels.
    void UploadAlphaMipmapped(int format, int width, int height, unsigned char* coverage);
    // Decodes a PNG from the file's current position (upright) and uploads it. False, and no
    // texture (id unchanged), when decoding fails.
    bool LoadPng(VfsFile* file);
};
static_assert(sizeof(GlTexture) == 8);

// The byte transforms behind UploadAlphaMipmapped, exposed for tests.
// Square-root coverage encoding of one byte: trunc(sqrt(v) x 15.968719 + 0.5).
std::uint8_t EncodeCoverage(std::uint8_t v);
// One mip step in place: `levels` holds a level of width x height bytes; writes the next level
// (max(1, width/2) x max(1, height/2)) at its start, each byte trunc(0.5 sqrt(a²+b²+c²+d²) + 0.5)
// of the 2 x 2 block below it (coordinates past the edge of an odd or single-texel side repeat
// the last texel, so images that are not square powers of two stay inside the buffer).
void ReduceCoverageLevel(unsigned char* levels, int width, int height);

}  // namespace nevik
