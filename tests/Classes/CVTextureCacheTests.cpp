// Decoded frames uploaded as textures on the headless OpenGL ES device.
#include <gtest/gtest.h>
#include <GLES3/gl3.h>
#include "Classes/CVTextureCache.h"
#include "Platform/Media/MediaPixelBuffer.h"
#include "tests/Support/GLESDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace CVTextureCacheTests
{
class CVTextureCacheTest : public GLESDeviceTest
{
protected:
    // A BGRA frame whose pixel (x, y) is blue x, green y, red 7.
    static MediaPixelBuffer* Frame(uint32_t width, uint32_t height, uint32_t format = kMediaPixelFormat32BGRA)
    {
        MediaPixelBuffer* frame = MediaPixelBuffer::Create(width, height, format);
        if (frame && format == kMediaPixelFormat32BGRA)
            for (uint32_t y = 0; y < height; ++y)
                for (uint32_t x = 0; x < width; ++x)
                {
                    uint8_t* pixel = frame->GetBaseAddress() + y * frame->GetBytesPerRow() + x * 4;
                    pixel[0] = static_cast<uint8_t>(x);
                    pixel[1] = static_cast<uint8_t>(y);
                    pixel[2] = 7;
                    pixel[3] = 255;
                }
        return frame;
    }
};

TEST_F(CVTextureCacheTest, ABGRAFrameBecomesAColourTextureOfItsSizeAndTheBindingStays)
{
    CMVideoSampling sampling;
    CMVideoSampling_Initialize(&sampling);
    ASSERT_NE(sampling.cvTextureCache, nullptr);
    EXPECT_EQ(CMVideoSampling_LastSampledTexture(&sampling), 0);
    GLuint bound = 0;
    glGenTextures(1, &bound);
    glBindTexture(GL_TEXTURE_2D, bound);

    MediaPixelBuffer* frame = Frame(1280, 720);
    uint64_t width = 0, height = 0;
    const intptr_t texture = CMVideoSampling_ImageBuffer(&sampling, frame, &width, &height);
    ASSERT_NE(texture, 0);
    EXPECT_EQ(width, 1280u);
    EXPECT_EQ(height, 720u);
    EXPECT_EQ(CMVideoSampling_LastSampledTexture(&sampling), texture);
    GLint after = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &after);
    EXPECT_EQ(static_cast<GLuint>(after), bound);
    const std::vector<uint8_t> rgba = ReadTextureLevel(static_cast<uint32_t>(texture), GL_TEXTURE_2D, 0, 1280, 720);
    const size_t pixel = (size_t(5) * 1280 + 9) * 4;
    EXPECT_EQ(rgba[pixel + 0], 7) << "red";
    EXPECT_EQ(rgba[pixel + 1], 5) << "green";
    EXPECT_EQ(rgba[pixel + 2], 9) << "blue";

    frame->Release();
    CMVideoSampling_Uninitialize(&sampling);
    EXPECT_EQ(sampling.cvImageBuffer, nullptr);
    glDeleteTextures(1, &bound);
}

TEST_F(CVTextureCacheTest, AFrameOfAnotherFormatIsNamedAndGivesNoTexture)
{
    CMVideoSampling sampling;
    CMVideoSampling_Initialize(&sampling);
    MediaPixelBuffer* frame = Frame(64, 48, kMediaPixelFormat420YpCbCr8BiPlanarVideoRange);
    ASSERT_NE(frame, nullptr);
    uint64_t width = 0, height = 0;
    ScopedConsoleCapture console;
    EXPECT_EQ(CMVideoSampling_ImageBuffer(&sampling, frame, &width, &height), 0);
    EXPECT_EQ(console.Text(), "CMVideoSampling_SampleBuffer: unexpected pixel format '420v'\n");
    EXPECT_EQ(CMVideoSampling_LastSampledTexture(&sampling), 0);
    frame->Release();
    CMVideoSampling_Uninitialize(&sampling);
}

TEST_F(CVTextureCacheTest, NoPixelBufferCanBackATextureSoSurfacesKeepTheirOwn)
{
    void* cache = CreateCVTextureCache();
    ASSERT_NE(cache, nullptr);
    MediaPixelBuffer* stale = Frame(1, 1);
    MediaPixelBuffer* buffer = stale;
    EXPECT_EQ(CreateBGRA32TextureFromCVTextureCache(cache, 64, 64, &buffer), nullptr);
    EXPECT_EQ(buffer, nullptr);
    stale->Release();
    EXPECT_EQ(GetTextureFromCVTextureCache(nullptr), 0);
    ReleaseCVTextureCache(cache);
}
} // namespace CVTextureCacheTests
