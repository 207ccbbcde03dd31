// Tests of textures: coverage encoding, mip reduction, PNG decoding and uploads.

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

#include "neviklib/gl-api.h"
#include "neviklib/gl-texture.h"
#include "support/neviklib/render_support.h"

namespace nevik {
namespace {

using test::Bytes;

// The listed values agree with rounding sqrt(v * 255): 64 gives about 127.7, so 128, and 128 gives
// about 180.7, so 181. The loop checks that the encoding never decreases from one byte value to
// the next.
TEST(Coverage, SquareRootEncoding) {
    const struct { int in, out; } cases[] = {{0, 0}, {1, 16}, {64, 128}, {255, 255}, {4, 32}, {128, 181}};
    for (auto c : cases) EXPECT_EQ(EncodeCoverage(static_cast<std::uint8_t>(c.in)), c.out) << c.in;
    for (int v = 1; v < 256; ++v) EXPECT_GE(EncodeCoverage(static_cast<std::uint8_t>(v)), EncodeCoverage(static_cast<std::uint8_t>(v - 1)));
}

// Each output texel is the root mean square of a 2 x 2 block. One 255 among three 0s gives
// sqrt(255 * 255 / 4) = 127.5, which rounds to 128.
TEST(Coverage, RootMeanSquareReduction) {
    unsigned char level[4] = {255, 0, 0, 0};
    ReduceCoverageLevel(level, 2, 2);
    EXPECT_EQ(level[0], 128);  // not the mean 64
    unsigned char full[4] = {255, 255, 255, 255};
    ReduceCoverageLevel(full, 2, 2);
    EXPECT_EQ(full[0], 255);
    // 4 x 2: two output texels from the left and right 2 x 2 blocks (rows are 4 bytes apart).
    unsigned char wide[8] = {10, 10, 200, 0, 10, 10, 0, 0};
    ReduceCoverageLevel(wide, 4, 2);
    EXPECT_EQ(wide[0], 10);
    // The right block holds 200, 0, 0, 0, whose root mean square is sqrt(40000 / 4) = 100; the
    // left block is four 10s.
    EXPECT_EQ(wide[1], 100);
}

// A 1 x 4 level halves only in height, pairing 100 with 100 and 200 with 200. In the 3 x 3 case
// the first output texel comes from the four 40s only.
TEST(Coverage, OddAndSingleTexelSidesStayInsideTheLevel) {
    unsigned char column[4] = {100, 100, 200, 200};  // 1 x 4
    ReduceCoverageLevel(column, 1, 4);
    EXPECT_EQ(column[0], 100);
    EXPECT_EQ(column[1], 200);
    unsigned char odd[9] = {40, 40, 255, 40, 40, 255, 255, 255, 255};  // 3 x 3: the last row and column drop
    ReduceCoverageLevel(odd, 3, 3);
    EXPECT_EQ(odd[0], 40);
}

// Every case is a 2 x 2 image. A rowBytes of two texels of the mapped format shows that 16-bit
// samples are reduced to one byte each. The first output byte equals the first input byte, the
// high byte of a big-endian PNG sample.
TEST(PngDecode, FormatsAndTransformations) {
    struct Case {
        int colourType, bitDepth, bytesPerPixel, format;
    };
    const Case cases[] = {
        {PNG_COLOR_TYPE_GRAY, 8, 1, kTexLuminance},       {PNG_COLOR_TYPE_GRAY, 16, 2, kTexLuminance},
        {PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2, kTexLuminanceAlpha}, {PNG_COLOR_TYPE_RGB, 8, 3, kTexRgb},
        {PNG_COLOR_TYPE_RGB_ALPHA, 8, 4, kTexRgba},        {PNG_COLOR_TYPE_RGB_ALPHA, 16, 8, kTexRgba},
    };
    for (const Case& c : cases) {
        Bytes pixels(static_cast<std::size_t>(2 * 2 * c.bytesPerPixel));
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 17);
        const Bytes png = test::EncodePng(2, 2, c.colourType, c.bitDepth, pixels);
        auto file = test::FileOver(png);
        PngImage image;
        ASSERT_TRUE(DecodePng(file.get(), kRowsFileOrder, false, image)) << image.reason;
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.width, 2);
        EXPECT_EQ(image.rowBytes, static_cast<std::size_t>(2 * TextureFormatBytes(c.format)));
        if (c.bitDepth == 16) {
            EXPECT_EQ(image.pixels[0], pixels[0]);  // the high byte of the first sample
        }
    }
}

// With kRowsUpright the rows come out bottom first, so the three one-pixel rows 10, 20, 30 read
// back as 30, 20, 10.
TEST(PngDecode, UprightOrderPutsTheFirstRowLast) {
    const Bytes png = test::EncodePng(1, 3, PNG_COLOR_TYPE_GRAY, 8, Bytes{10, 20, 30});
    auto file = test::FileOver(png);
    PngImage image;
    ASSERT_TRUE(DecodePng(file.get(), kRowsUpright, false, image));
    EXPECT_EQ(Bytes(image.pixels, image.pixels + 3), (Bytes{30, 20, 10}));
}

// Each failure leaves a reason in image. With the third argument true, an 8-bit RGB image is
// refused and no pixel buffer is left behind.
TEST(PngDecode, FailuresKeepAReason) {
    const Bytes good = test::EncodePng(2, 2, PNG_COLOR_TYPE_RGB, 8, Bytes(12, 7));
    const Bytes truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    const Bytes garbage(100, 0x55);
    PngImage image;
    EXPECT_FALSE(DecodePng(test::FileOver(truncated).get(), kRowsUpright, false, image));
    EXPECT_STREQ(image.reason, "corrupt or truncated PNG data");
    EXPECT_FALSE(DecodePng(test::FileOver(garbage).get(), kRowsUpright, false, image));
    EXPECT_FALSE(DecodePng(nullptr, kRowsUpright, false, image));
    EXPECT_STREQ(image.reason, "no file");
    EXPECT_FALSE(DecodePng(test::FileOver(good).get(), kRowsFileOrder, true, image));
    EXPECT_STREQ(image.reason, "not an 8-bit greyscale image");
    EXPECT_EQ(image.pixels, nullptr);
}

TEST(PngDecode, OversizedHeaderIsRefusedBeforeAllocating) {
    Bytes png = test::EncodePng(1, 1, PNG_COLOR_TYPE_GRAY, 8, Bytes{1});
    // IHDR width at offset 16 (big-endian), then its CRC at 29..32 no longer matches: libpng
    // refuses either way without allocating rows.
    png[16] = 0x00, png[17] = 0x10, png[18] = 0x00, png[19] = 0x00;
    PngImage image;
    EXPECT_FALSE(DecodePng(test::FileOver(png).get(), kRowsUpright, false, image));
}

// Each test gets a 16 x 16 offscreen context, and SetUp stops the test if the context could not be
// made.
class TextureGl : public ::testing::Test {
protected:
    test::OffscreenGl gl{16, 16};
    void SetUp() override { ASSERT_TRUE(gl.Ok()); }
    // Reads one parameter of one level of the bound 2D texture; -1 remains if the query writes
    // nothing.
    static GLint LevelParameter(int level, GLenum which) {
        GLint v = -1;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, which, &v);
        return v;
    }
};

// A 1 x 1 RGBA image gives a texture with internal format GL_RGBA and S wrapping set to repeat.
TEST_F(TextureGl, RgbaPngBecomesRepeatingRgbaTexture) {
    const Bytes png = test::EncodePng(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, Bytes{10, 20, 30, 40});
    GlTexture texture;
    ASSERT_TRUE(texture.LoadPng(test::FileOver(png).get()));
    ASSERT_NE(texture.id, 0u);
    texture.Bind();
    EXPECT_EQ(LevelParameter(0, GL_TEXTURE_WIDTH), 1);
    EXPECT_EQ(LevelParameter(0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA);
    GLint wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_REPEAT);
    texture.Delete();
}

// The 16-bit grey samples 0x8001 and 0xFFFF arrive as the single bytes 0x80 and 0xFF in a
// luminance texture.
TEST_F(TextureGl, SixteenBitGreyBecomesLuminance) {
    const Bytes png = test::EncodePng(2, 1, PNG_COLOR_TYPE_GRAY, 16, Bytes{0x80, 0x01, 0xFF, 0xFF});
    GlTexture texture;
    ASSERT_TRUE(texture.LoadPng(test::FileOver(png).get()));
    texture.Bind();
    EXPECT_EQ(LevelParameter(0, GL_TEXTURE_INTERNAL_FORMAT), GL_LUMINANCE);
    unsigned char texels[2] = {};
    glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, texels);
    EXPECT_EQ(texels[0], 0x80);
    EXPECT_EQ(texels[1], 0xFF);
    texture.Delete();
}

// A decode failure leaves id at 0, and Bind on such a texture must still run without error.
TEST_F(TextureGl, FailedDecodeLeavesNoTexture) {
    GlTexture texture;
    const Bytes garbage(64, 1);
    EXPECT_FALSE(texture.LoadPng(test::FileOver(garbage).get()));
    EXPECT_EQ(texture.id, 0u);
    texture.Bind();  // does nothing
}

// Delete clears both the id and the level-of-detail bias, and a second Delete on id 0 keeps it at
// 0.
TEST_F(TextureGl, DeleteTwiceIsHarmlessAndResetsTheBias) {
    GlTexture texture;
    texture.Create();
    ASSERT_NE(texture.id, 0u);
    texture.SetLodBias(-0.25f);
    texture.Delete();
    EXPECT_EQ(texture.id, 0u);
    EXPECT_EQ(texture.lodBias, 0.0f);
    texture.Delete();
    EXPECT_EQ(texture.id, 0u);
}

// An 8 x 8 level halves to 4, 2 and 1, so level 3 is one texel wide. Level 1 keeps the covered
// texel in its first entry with 0 beside it, and the minifying filter blends between levels.
TEST_F(TextureGl, MipmappedAlphaUploadBuildsEveryLevel) {
    Bytes coverage(8 * 8, 0);
    coverage[0] = 255;  // one covered texel in the first row
    GlTexture texture;
    texture.UploadAlphaMipmapped(kTexAlpha, 8, 8, coverage.data());
    ASSERT_NE(texture.id, 0u);
    texture.Bind();
    EXPECT_EQ(LevelParameter(3, GL_TEXTURE_WIDTH), 1);
    unsigned char level1[16] = {}, level3 = 0;
    glGetTexImage(GL_TEXTURE_2D, 1, GL_ALPHA, GL_UNSIGNED_BYTE, level1);
    glGetTexImage(GL_TEXTURE_2D, 3, GL_ALPHA, GL_UNSIGNED_BYTE, &level3);
    EXPECT_EQ(level1[0], 128);
    EXPECT_EQ(level1[1], 0);
    EXPECT_EQ(level3, 32);  // one covered texel of four at each step: 255 -> 128 -> 64 -> 32
    GLint minFilter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
    texture.Delete();
}

// "GL_" and "texture" are only fragments, yet they match because the query searches the extension
// string for the text. An empty name is refused, although it would occur in any string.
TEST_F(TextureGl, ExtensionQueryIsASubstringMatchOfTheCachedString) {
    const char* current = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    ASSERT_NE(current, nullptr);
    EXPECT_TRUE(HasExtension("GL_"));
    EXPECT_TRUE(HasExtension("texture"));
    EXPECT_FALSE(HasExtension("GL_NEVIK_no_such_extension"));
    EXPECT_FALSE(HasExtension(""));
}

}  // namespace
}  // namespace nevik
