// Decoded frames uploaded as textures on the headless OpenGL ES device, and
// textures made over new pixel buffers, read and written through them.
#include <gtest/gtest.h>
#include <GLES3/gl3.h>
#include "Classes/CVTextureCache.h"
#include "Platform/Media/MediaPixelBuffer.h"
#include "tests/Support/GLESDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace CVTextureCacheTests
{
// Checks both directions between pixel buffers and textures on a headless device. Frames filled
// with a known pattern go through the video sampling and are read back from the texture, and
// textures made over new pixel buffers are rendered into and read through the buffer, then written
// the other way. Locking and unlocking the buffer is what moves the data between the two. Buffers
// are stored as BGRA while the texture readback is RGBA, so the expected bytes swap red and blue.
class CVTextureCacheTest : public GLESDeviceTest
{
protected:
    // A BGRA frame whose pixel (x, y) is blue x, green y, red 7.
    static MediaPixelBuffer* Frame(uint32_t width, uint32_t height, uint32_t format = kMediaPixelFormat32BGRA)
    {
        MediaPixelBuffer* frame = MediaPixelBuffer::Create(width, height, format);
        // Only BGRA frames are filled, since the loop assumes four bytes for each pixel. A frame
        // that could not be made is returned as null.
        if (frame && format == kMediaPixelFormat32BGRA)
            for (uint32_t y = 0; y < height; ++y)
                for (uint32_t x = 0; x < width; ++x)
                {
                    // Rows are found by the buffer's own row size, which may be larger than width
                    // * 4.
                    uint8_t* pixel = frame->GetBaseAddress() + y * frame->GetBytesPerRow() + x * 4;
                    // The pattern wraps at 256, so column 300 holds 44. Tests should look at
                    // positions below that or reckon with the wrap.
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
    // A texture of the test's own is bound, so that a binding changed by the upload and not put
    // back would be noticed below.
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
    // Pixel (9, 5) starts at byte (5 * 1280 + 9) * 4 = 25636. The column and row differ, so
    // swapped axes would show.
    const size_t pixel = (size_t(5) * 1280 + 9) * 4;
    EXPECT_EQ(rgba[pixel + 0], 7) << "red";
    EXPECT_EQ(rgba[pixel + 1], 5) << "green";
    EXPECT_EQ(rgba[pixel + 2], 9) << "blue";

    frame->Release();
    CMVideoSampling_Uninitialize(&sampling);
    // After the clean-up the sampling must no longer point at the frame.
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
    // The capture starts just before the call, so the text can be compared whole.
    ScopedConsoleCapture console;
    EXPECT_EQ(CMVideoSampling_ImageBuffer(&sampling, frame, &width, &height), 0);
    EXPECT_EQ(console.Text(), "CMVideoSampling_SampleBuffer: unexpected pixel format '420v'\n");
    // A refused frame must not be remembered as the last sampled texture.
    EXPECT_EQ(CMVideoSampling_LastSampledTexture(&sampling), 0);
    frame->Release();
    CMVideoSampling_Uninitialize(&sampling);
}

TEST_F(CVTextureCacheTest, ATextureOverANewPixelBufferShowsItsRenderingThroughTheBufferAndTakesItsRows)
{
    void* cache = CreateCVTextureCache();
    ASSERT_NE(cache, nullptr);
    MediaPixelBuffer* buffer = nullptr;
    void* texture = CreateBGRA32TextureFromCVTextureCache(cache, 8, 4, &buffer);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetWidth(), 8u);
    EXPECT_EQ(buffer->GetHeight(), 4u);
    EXPECT_EQ(buffer->GetPixelFormatType(), kMediaPixelFormat32BGRA);
    // The texture handle is not the GL name. The name has to be asked for before any GL call can
    // use it.
    const GLuint name = GetGLTextureFromCVTextureCache(texture);
    ASSERT_NE(name, 0u);

    // Rendered into as a colour target, the texture's picture is what the locked buffer reads.
    GLuint target = 0;
    glGenFramebuffers(1, &target);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, 8, 4);
    // Green 0.5 is stored as 0.5 * 255 = 127.5, rounded to 128. In the buffer's BGRA order the
    // pixel reads 0, 128, 255, 255.
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    buffer->LockBaseAddress(kMediaPixelBufferLockReadOnly);
    // Pixel (3, 2). The clear covers the whole texture, so any other position would read the same.
    const uint8_t* pixel = buffer->GetBaseAddress() + 2 * buffer->GetBytesPerRow() + 3 * 4;
    EXPECT_EQ(pixel[0], 0) << "blue";
    EXPECT_EQ(pixel[1], 128) << "green";
    EXPECT_EQ(pixel[2], 255) << "red";
    EXPECT_EQ(pixel[3], 255) << "alpha";
    buffer->UnlockBaseAddress(kMediaPixelBufferLockReadOnly);
    GLint bound = 0;
    // Fetching the picture for the lock must leave the read framebuffer as it was. Binding
    // GL_FRAMEBUFFER above set both the read and the draw target.
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), target) << "the bound framebuffer stays";
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &target);

    // Rows written under a lock go into the texture at the unlock.
    buffer->LockBaseAddress(0);
    // The lock was taken with 0 and not with the read-only flag, so these writes are meant to
    // reach the texture.
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 8; ++x)
        {
            uint8_t* written = buffer->GetBaseAddress() + y * buffer->GetBytesPerRow() + x * 4;
            written[0] = 10, written[1] = 20, written[2] = uint8_t(x), written[3] = 255;
        }
    buffer->UnlockBaseAddress(0);
    const std::vector<uint8_t> rgba = ReadTextureLevel(name, GL_TEXTURE_2D, 0, 8, 4);
    // Pixel (5, 1) starts at byte (1 * 8 + 5) * 4 = 52. Red holds the column, so it must read 5.
    const size_t at = (size_t(1) * 8 + 5) * 4;
    EXPECT_EQ(rgba[at + 0], 5) << "red";
    EXPECT_EQ(rgba[at + 1], 20) << "green";
    EXPECT_EQ(rgba[at + 2], 10) << "blue";

    // The released texture no longer stands behind the buffer, which stays the caller's.
    ReleaseCVTextureCacheTexture(texture);
    EXPECT_FALSE(buffer->HasBacking());
    // A count of 1 is the caller's own reference, which the release below gives up.
    EXPECT_EQ(buffer->GetReferenceCount(), 1);
    buffer->Release();
    ReleaseCVTextureCache(cache);
}

TEST_F(CVTextureCacheTest, WithoutACacheOrForASizeNoTextureTakesThereIsNoTexture)
{
    void* cache = CreateCVTextureCache();
    ASSERT_NE(cache, nullptr);
    struct Refused
    {
        void* cache;
        uint64_t width, height;
        // Whether a pixel buffer is still handed back although the texture is refused.
        bool buffer;
    };
    // The missing cache comes with a usable size, so its buffer is made. The other rows fail on
    // the size itself: a zero, a height of 20000, and 1 shifted by 33, which would turn into 0 if
    // it were cut to 32 bits.
    const Refused cases[] = {
        {nullptr, 16, 16, true},
        {cache, 0, 16, false},
        {cache, 16, 20000, false},
        {cache, uint64_t(1) << 33, 16, false},
    };
    for (const Refused& refused : cases)
    {
        SCOPED_TRACE(refused.width * 100000 + refused.height);
        ScopedConsoleCapture console;
        // The output pointer starts out non-null, so a refused call has to overwrite it with null
        // and cannot pass by leaving it alone.
        MediaPixelBuffer* buffer = Frame(1, 1);
        // A second pointer keeps the first buffer within reach for its release once the call has
        // replaced the other.
        MediaPixelBuffer* stale = buffer;
        EXPECT_EQ(CreateBGRA32TextureFromCVTextureCache(refused.cache, refused.width, refused.height, &buffer), nullptr);
        EXPECT_EQ(buffer != nullptr, refused.buffer) << "the pixel buffer is made whenever its size is one";
        if (buffer)
        {
            EXPECT_FALSE(buffer->HasBacking());
            buffer->Release();
        }
        stale->Release();
    }
    EXPECT_EQ(GetTextureFromCVTextureCache(nullptr), 0);
    ReleaseCVTextureCache(cache);
}
} // namespace CVTextureCacheTests
