// Texture uploads of the OpenGL ES device on Mesa's software rasteriser,
// read back through a framebuffer: direct and converted uploads keep the
// pixels, every level arrives; a texture's sampler settings become its GL
// filter and wrap; its name becomes its GL label; a sparse texture takes
// tiles where the context has sparse storage and answers 1 x 1 tiles where
// it has not.
#include <gtest/gtest.h>
#include <algorithm>
#include <GLES3/gl32.h>
#include <vector>
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"
#include "Runtime/GfxDevice/TextureSamplerParams.h"
#include "tests/Support/GLESDeviceTestFixture.h"

namespace
{
// Uploads small textures through the device to a real OpenGL ES context, then asks GL itself what
// arrived: pixels, sampler parameters, the label and sparse tiles. The tests share one texture ID
// and look up the GL name behind it in TextureIdMapGLES, since GL queries need that name. Because
// the ID is shared, loops delete the texture after each case and TearDown deletes it after each
// test. Checks of glGetError() also catch calls that GL rejected without a visible effect.
class GLESTextureUploadTest : public GLESDeviceTest
{
protected:
    void TearDown() override
    {
        device().DeleteTexture(kUploadTestTexture);
        GLESDeviceTest::TearDown();
    }
    // Takes the GL name, not the TextureID; callers get it from TextureIdMapGLES::Find().
    std::vector<uint8_t> ReadLevel(uint32_t name, int32_t level, int32_t width, int32_t height)
    {
        return ReadTextureLevel(name, GL_TEXTURE_2D, level, width, height);
    }
    static constexpr TextureID kUploadTestTexture = 901;
};

TEST_F(GLESTextureUploadTest, DirectAndConvertedUploadsReadBackTheirPixels)
{
    // 4 x 4, 2 x 2 and 1 x 1, every byte distinct within a level.
    std::vector<uint8_t> rgba(84);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<uint8_t>(i * 3 + 1);
    struct Upload
    {
        GraphicsFormat format;
        bool forceConversion;
    };
    // BGRA8 without sampling support goes up as RGBA8, converted on the way;
    // so does ARGB8, which is sampled but has no GL storage of its own.
    const Upload uploads[] = {{8, false}, {59, true}, {88, false}};
    for (const Upload& upload : uploads)
    {
        std::vector<uint8_t> data = rgba;
        // Builds the input in the format's byte order while rgba stays the expected result. The
        // first pixel 1, 4, 7, 10 becomes 7, 4, 1, 10.
        if (upload.format == 59)
            for (size_t i = 0; i < data.size(); i += 4)
                std::swap(data[i], data[i + 2]);
        // Moves alpha to the front: the first pixel 1, 4, 7, 10 becomes 10, 1, 4, 7.
        if (upload.format == 88)
            for (size_t i = 0; i < data.size(); i += 4)
                std::rotate(data.begin() + static_cast<std::ptrdiff_t>(i), data.begin() + static_cast<std::ptrdiff_t>(i + 3),
                            data.begin() + static_cast<std::ptrdiff_t>(i + 4));
        // Clearing the lowest usage bit takes away sampling support, and it must happen before the
        // upload, which decides whether to convert.
        if (upload.forceConversion)
            GetGraphicsCaps().formatUsages[59] &= ~1u;
        device().UploadTexture2D(kUploadTestTexture, 2, data.data(), data.size(), 4, 4, upload.format, 3, 0);
        const GLESTexture* texture = TextureIdMapGLES::Find(kUploadTestTexture);
        ASSERT_NE(texture, nullptr);
        // All three inputs end up stored as format 8.
        EXPECT_EQ(texture->format, 8u);
        size_t offset = 0;
        for (int32_t level = 0; level < 3; ++level)
        {
            // 4, 2 and 1 pixels a side. The levels lie back to back in the data, so the offsets
            // are 0, 64 and 80.
            const int32_t size = 4 >> level;
            const std::vector<uint8_t> expected(rgba.begin() + static_cast<std::ptrdiff_t>(offset),
                                                rgba.begin() + static_cast<std::ptrdiff_t>(offset + static_cast<size_t>(size * size * 4)));
            EXPECT_EQ(ReadLevel(texture->name, level, size, size), expected) << upload.format << " level " << level;
            offset += static_cast<size_t>(size * size * 4);
        }
        // Frees the ID, so that the next format starts with a new texture instead of changing this
        // one.
        device().DeleteTexture(kUploadTestTexture);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(GLESTextureUploadTest, SamplerSettingsBecomeTheTexturesFilterAndWrap)
{
    // Enough for the case with three levels; the single-level cases need just the first 64 bytes.
    const std::vector<uint8_t> rgba(84, 200);
    // The rows show the mapping: filter 0 is nearest, 1 linear and 2 linear between mips as well,
    // while wrap 0 repeats, 1 clamps to the edge and 2 mirrors. Each axis has its own wrap, so
    // some rows mix them.
    const struct
    {
        int32_t filter, wrapU, wrapV, wrapW;
        bool mips;
        int32_t levels;
        GLint minFilter, magFilter, wrapS, wrapT, wrapR;
    } cases[] = {
        {1, 1, 1, 1, false, 1, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
        {0, 0, 1, 2, false, 1, GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_CLAMP_TO_EDGE, GL_MIRRORED_REPEAT},
        {2, 2, 0, 0, true, 3, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_MIRRORED_REPEAT, GL_REPEAT, GL_REPEAT},
        // Mips asked of a texture with one level would leave it incomplete.
        {2, 1, 1, 1, true, 1, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
    };
    for (const auto& c : cases)
    {
        // Packs the settings into one number for failure messages: filter 2 with wraps 2, 0, 0
        // reads 2200.
        SCOPED_TRACE(c.filter * 1000 + c.wrapU * 100 + c.wrapV * 10 + c.wrapW);
        device().UploadTexture2D(kUploadTestTexture, 2, rgba.data(), rgba.size(), 4, 4, 8, c.levels, 0);
        GfxTextureSamplerParams params;
        params.filterMode = c.filter;
        params.wrapU = c.wrapU;
        params.wrapV = c.wrapV;
        params.wrapW = c.wrapW;
        params.hasMipMaps = c.mips ? 1 : 0;
        // Set after the upload, because the minifying filter depends on how many levels the
        // texture has as well as on the settings.
        device().SetTextureParams(kUploadTestTexture, params);
        const GLESTexture* texture = TextureIdMapGLES::Find(kUploadTestTexture);
        ASSERT_NE(texture, nullptr);
        // glGetTexParameteriv reads whichever texture is bound to the target.
        glBindTexture(GL_TEXTURE_2D, texture->name);
        const auto parameter = [](GLenum name) {
            GLint value = 0;
            glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
            return value;
        };
        EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), c.minFilter);
        EXPECT_EQ(parameter(GL_TEXTURE_MAG_FILTER), c.magFilter);
        EXPECT_EQ(parameter(GL_TEXTURE_WRAP_S), c.wrapS);
        EXPECT_EQ(parameter(GL_TEXTURE_WRAP_T), c.wrapT);
        EXPECT_EQ(parameter(GL_TEXTURE_WRAP_R), c.wrapR);
        device().DeleteTexture(kUploadTestTexture);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(GLESTextureUploadTest, ATexturesNameBecomesItsGLLabel)
{
    if (!GetGraphicsCapsGLES().hasDebugLabel)
        GTEST_SKIP() << "the context has no debug labels";
    const std::vector<uint8_t> rgba(64, 1);
    device().UploadTexture2D(kUploadTestTexture, 2, rgba.data(), rgba.size(), 4, 4, 8, 1, 0);
    device().SetTextureName(kUploadTestTexture, "Albedo");
    // Zero-filled and longer than the label, so the text compared below is terminated.
    char label[32] = {};
    GLsizei length = 0;
    glGetObjectLabel(GL_TEXTURE, TextureIdMapGLES::Find(kUploadTestTexture)->name, sizeof(label), &length, label);
    EXPECT_STREQ(label, "Albedo");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLESTextureUploadTest, ASparseTextureTakesTilesWhereTheContextHasSparseStorageAndIs1x1Otherwise)
{
    int32_t tileWidth = 0, tileHeight = 0;
    // The last two arguments are outputs: the device writes the tile size into them.
    device().CreateSparseTexture(kUploadTestTexture, 256, 256, 8, 1, tileWidth, tileHeight);
    if (!GetGraphicsCapsGLES().hasSparseTexture)
    {
        EXPECT_EQ(tileWidth, 1);
        EXPECT_EQ(tileHeight, 1);
        // Without sparse storage no texture is registered under the ID, so the tile upload below
        // has no target; it must neither create one nor raise a GL error.
        EXPECT_EQ(TextureIdMapGLES::Find(kUploadTestTexture), nullptr);
        const std::vector<uint8_t> tile(4, 9);
        device().UploadSparseTextureTile(kUploadTestTexture, 0, 0, 0, tile.data(), tile.size());
        EXPECT_EQ(TextureIdMapGLES::Find(kUploadTestTexture), nullptr);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return;
    }
    ASSERT_GT(tileWidth, 0);
    ASSERT_GT(tileHeight, 0);
    // Tile (0, 0) filled with a pattern reads back in its place.
    std::vector<uint8_t> tile(size_t(tileWidth) * tileHeight * 4);
    for (size_t i = 0; i < tile.size(); ++i)
        tile[i] = static_cast<uint8_t>(i * 7 + 3);
    device().UploadSparseTextureTile(kUploadTestTexture, 0, 0, 0, tile.data(), tile.size());
    const std::vector<uint8_t> level = ReadLevel(TextureIdMapGLES::Find(kUploadTestTexture)->name, 0, 256, 256);
    // The 256 limits keep the reads inside the level should a tile be larger than the texture. x
    // counts bytes, hence x / 4 in the message. The two buffers have different row lengths: with
    // tiles 128 wide, row 1 would start at byte 1024 of the level but at byte 512 of the tile.
    for (int32_t y = 0; y < tileHeight && y < 256; ++y)
        for (int32_t x = 0; x < tileWidth * 4 && x < 256 * 4; ++x)
            ASSERT_EQ(level[size_t(y) * 256 * 4 + size_t(x)], tile[size_t(y) * tileWidth * 4 + size_t(x)]) << x / 4 << ", " << y;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
} // namespace
