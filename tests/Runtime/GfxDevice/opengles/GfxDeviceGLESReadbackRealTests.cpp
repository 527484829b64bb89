// Resolves, grabs and read-backs on Mesa's software rasteriser: what the
// pixels are afterwards, and which path made them.
#include <gtest/gtest.h>
#include <GLES3/gl3.h>
#include <array>
#include <vector>
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "tests/Support/GLESDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace gles_readback
{
// Keeps the surfaces a test makes and destroys them with the device. Reads go to the current
// target, so a test chooses one with Target() or Fill() before it calls Pixel() or ReadPixels().
class GLESReadbackTest : public GLESDeviceTest
{
protected:
    void TearDown() override
    {
        if (m_Installed)
        {
            // Makes the back buffer the target first, so no surface is destroyed while it is being
            // rendered to.
            device().SetBackBufferActive();
            for (RenderSurfaceHandle& surface : m_Surfaces)
                device().DestroyRenderSurface(surface);
        }
        m_Surfaces.clear();
        GLESDeviceTest::TearDown();
    }
    void SetUp() override
    {
        GLESDeviceTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone and this
        // one carries on. The flag keeps TearDown() away from a device that was not set up.
        m_Installed = !IsSkipped() && !HasFatalFailure();
    }
    FrameBufferGLES& Frames() { return *device().GetFrameBuffer(); }
    // A texture surface (a renderbuffer when multisampled) of the format.
    RenderSurfaceBase* Color(int32_t size, int32_t samples, GraphicsFormat format = 8)
    {
        const TextureID texture = samples > 1 ? 0 : device().CreateTextureID();
        // The handle stays in the list for TearDown(). The returned pointer remains valid when the
        // list grows, since growing moves the handles and not the surfaces they point to.
        m_Surfaces.push_back(device().CreateRenderColorSurface(texture, size, size, samples, 1, -1, 2, format, 0));
        return m_Surfaces.back().object;
    }
    void Target(RenderSurfaceBase* color)
    {
        RenderTargetSetup setup;
        InitRenderTargetSetup(setup, color, nullptr);
        device().SetRenderTargets(setup);
    }
    // Leaves the surface as the current target, so it can be read right afterwards.
    void Fill(RenderSurfaceBase* color, const ColorRGBAf& value)
    {
        Target(color);
        device().Clear(1, &value, 1.0f, 0);
    }
    // RGBA8 of one pixel of the current target, red in the low byte.
    uint32_t Pixel(int32_t x, int32_t y)
    {
        uint32_t rgba = 0;
        // The image is a view of the local variable: one pixel with a row of 4 bytes. If the read
        // fails, the expectation reports it and the result is 0.
        ImageReference image(1, 1, 4, kTexFormatRGBA32, &rgba);
        EXPECT_TRUE(device().ReadPixels(image, x, y, 1, 1, 0, 0));
        return rgba;
    }

    std::vector<RenderSurfaceHandle> m_Surfaces;
    bool m_Installed = false;
};

TEST_F(GLESReadbackTest, AFourSampleTargetResolvesIntoATexture)
{
    RenderSurfaceBase* multisampled = Color(16, 4);
    ASSERT_EQ(multisampled->samples, 4);
    RenderSurfaceBase* resolved = Color(16, 1);
    Fill(multisampled, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    device().ResolveColorSurface(multisampled, resolved);
    // The resolve is not relied on to change the target, so the texture is chosen before the pixel
    // is read.
    Target(resolved);
    // Opaque green: with red in the low byte, green and alpha are the two bytes set.
    EXPECT_EQ(Pixel(5, 9), 0xFF00FF00u);
    // The resolve went straight into the texture, without a temporary surface between.
    EXPECT_EQ(Frames().GetTemporariesMade(), 0u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLESReadbackTest, GrabbingAMultisampledBackBufferResolvesWholeAndCopiesPartsThroughATemporary)
{
    // A multisampled back buffer as the shell makes one.
    GLuint renderbuffer = 0, framebuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_RGBA8, 16, 16);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    RenderSurfaceDesc desc;
    desc.width = desc.height = 16;
    desc.samples = 4;
    // The shell's own surfaces, put back at the end before the test's back buffer is destroyed.
    RenderSurfaceBase* shellColor = device().GetBackBufferColor();
    RenderSurfaceBase* shellDepth = device().GetBackBufferDepth();
    RenderSurfaceGLES* backBuffer = device().CreateRenderSurface(nullptr, true, 0, renderbuffer, GL_RGBA8, desc);
    device().RegisterFramebuffer(backBuffer, nullptr, framebuffer, device().GetCurrentContext());
    device().SetBackBuffer(backBuffer, nullptr);
    device().SetBackBufferActive();
    const ColorRGBAf blue(0.0f, 0.0f, 1.0f, 1.0f);
    device().Clear(1, &blue, 1.0f, 0);

    struct Case
    {
        int32_t x, y, size;
        uint32_t temporaries;
    };
    // OpenGL ES 3.0 resolves a multisampled blit only between identical rectangles. The whole 16
    // by 16 area fits that rule and needs no temporary. The 8 by 8 part at (4, 4) has to land at
    // (0, 0), so it goes through one. The count runs on over both cases, from 0 to 1.
    for (const Case& c : {Case{0, 0, 16, 0}, Case{4, 4, 8, 1}})
    {
        RenderSurfaceHandle destination{Color(c.size, 1)};
        // The grab reads the active target, and the round before left its destination there.
        device().SetBackBufferActive();
        device().GrabIntoRenderTexture(destination, RenderSurfaceHandle(), c.x, c.y, c.size, c.size);
        EXPECT_EQ(Frames().GetTemporariesMade(), c.temporaries) << c.size;
        EXPECT_EQ(Frames().GetLiveTemporaries(), 0u);
        Target(destination.object);
        // Opaque blue at a pixel near each of two opposite corners, so a grab that filled just
        // part of the destination would show.
        EXPECT_EQ(Pixel(1, 1), 0xFFFF0000u) << c.size;
        EXPECT_EQ(Pixel(c.size - 1, c.size - 1), 0xFFFF0000u) << c.size;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    device().SetBackBuffer(shellColor, shellDepth);
    // This surface and the two GL objects were made here and are not in m_Surfaces, so TearDown()
    // does not free them.
    device().DestroyRenderSurface(backBuffer);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &renderbuffer);
}

TEST_F(GLESReadbackTest, AnImageOfAnotherFormatIsReadThroughRGBA8OrFloatAndConverted)
{
    // RGBA8 into RGB24.
    Fill(Color(8, 1), ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
    std::array<uint8_t, 8 * 3> rgb{};
    ImageReference bytes(8, 1, 8 * 3, kTexFormatRGB24, rgb.data());
    ASSERT_TRUE(device().ReadPixels(bytes, 0, 2, 8, 1, 0, 0));
    for (int32_t x = 0; x < 8; ++x)
    {
        EXPECT_EQ(rgb[x * 3 + 0], 255) << x;
        // 0.5 * 255 is 127.5, which may round either way, hence the tolerance of 1.
        EXPECT_NEAR(rgb[x * 3 + 1], 128, 1) << x;
        EXPECT_NEAR(rgb[x * 3 + 2], 64, 1) << x;
    }
    // A half-float target (GraphicsFormat 48) into single floats.
    Fill(Color(4, 1, 48), ColorRGBAf(2.5f, -1.0f, 0.125f, 1.0f));
    std::array<float, 4 * 4> floats{};
    ImageReference wide(4, 1, 4 * 16, kTexFormatRGBAFloat, floats.data());
    ASSERT_TRUE(device().ReadPixels(wide, 0, 0, 4, 1, 0, 0));
    // All these values are exact in half precision, so they are compared for equality. 2.5 and
    // -1.0 also show that nothing is clamped to the range 0 to 1.
    EXPECT_EQ(floats[0], 2.5f);
    EXPECT_EQ(floats[1], -1.0f);
    // Index 14 is 3 * 4 + 2, the blue of the fourth pixel.
    EXPECT_EQ(floats[14], 0.125f);
    // The same target into half floats: through a float buffer and a conversion.
    std::array<uint16_t, 4> half{};
    ImageReference narrow(1, 1, 8, kTexFormatRGBAHalf, half.data());
    ASSERT_TRUE(device().ReadPixels(narrow, 1, 0, 1, 1, 0, 0));
    // 2.5 is 1.25 * 2, so the biased exponent is 16 (0x4000) and the fraction a quarter of 1024
    // (0x100).
    EXPECT_EQ(half[0], 0x4100u) << "2.5 as a half";
    EXPECT_EQ(half[3], 0x3C00u) << "1.0 as a half";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLESReadbackTest, AnImageTooShortForTheRectangleAtItsOffsetReadsNothing)
{
    Fill(Color(8, 1), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    // A pattern the white target cannot produce, so a single pixel written by a refused read would
    // be noticed.
    std::vector<uint32_t> pixels(4 * 4, 0x12345678u);
    ImageReference image(4, 4, 16, kTexFormatRGBA32, pixels.data());
    struct Case
    {
        int32_t width, height, destX, destY;
    };
    // In order: rows 1 to 4 of an image with rows 0 to 3, columns 3 and 4 of one with columns 0 to
    // 3, five rows where there are four, and a negative offset.
    for (const Case& c : {Case{4, 4, 0, 1}, Case{2, 2, 3, 0}, Case{4, 5, 0, 0}, Case{1, 1, -1, 0}})
    {
        ScopedLogCapture log;
        EXPECT_FALSE(device().ReadPixels(image, 0, 0, c.width, c.height, c.destX, c.destY));
        EXPECT_EQ(log.CountContaining("nothing was read"), 1u);
    }
    for (uint32_t pixel : pixels)
        EXPECT_EQ(pixel, 0x12345678u);
    // The rectangle that fits is read.
    EXPECT_TRUE(device().ReadPixels(image, 0, 0, 2, 2, 2, 2));
    // The 2 by 2 rectangle at (2, 2) covers elements 10, 11, 14 and 15. Element 0 lies outside it
    // and keeps the pattern.
    EXPECT_EQ(pixels[15], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[0], 0x12345678u);
}
} // namespace gles_readback
