// Render textures on the OpenGL ES device over Mesa's software rasteriser:
// a multisampled texture cleared and resolved, a grab of the back buffer,
// and mips generated on request, read back as pixels.
#include <gtest/gtest.h>
#include <GLES3/gl3.h>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "tests/Support/GLESDeviceTestFixture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace RenderTextureGLESTesting
{
// Draws on a GLES device and compares the pixels that come back with the colour of the last clear.
// Textures are registered objects, so the object model is started after the device and stopped
// before it, and only when the device came up. The multisample and grab tests read through Pixel,
// which binds the surface itself, while the mip test reads each level by its GL name. Activating
// the back buffer through SetActive ends rendering into a texture, and the tests do so before they
// look at its contents.
class RenderTextureGLESTest : public GLESDeviceTest
{
protected:
    void SetUp() override
    {
        GLESDeviceTest::SetUp();
        // GoogleTest calls TearDown even when SetUp skipped or failed, so the flag records whether
        // there is an object model to stop.
        m_Installed = !IsSkipped() && !HasFatalFailure();
        if (m_Installed)
            StartObjectModelForTests();
    }
    void TearDown() override
    {
        if (m_Installed)
        {
            // No test texture may stay the active target once the objects are torn down.
            RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
            StopObjectModelForTests();
        }
        GLESDeviceTest::TearDown();
    }
    static RenderTexture* Make(int32_t size, int32_t samples)
    {
        RenderTextureDesc desc;
        desc.width = desc.height = size;
        desc.antiAliasing = samples;
        RenderTexture* texture = NewRegisteredObject<RenderTexture>();
        texture->SetRenderTextureDesc(desc);
        texture->AwakeFromLoad(4);
        return texture;
    }
    // RGBA8 of one pixel of the surface, red in the low byte.
    uint32_t Pixel(RenderSurfaceBase* color, int32_t x, int32_t y)
    {
        RenderTargetSetup setup;
        InitRenderTargetSetup(setup, color, nullptr);
        // Binds on the device directly, not through SetActive, and leaves the surface bound for
        // whatever follows.
        device().SetRenderTargets(setup);
        uint32_t rgba = 0;
        // The image wraps the local variable, so the read writes straight into rgba. If nothing is
        // written the result stays 0, which matches no expected colour.
        ImageReference image(1, 1, 4, kTexFormatRGBA32, &rgba);
        EXPECT_TRUE(device().ReadPixels(image, x, y, 1, 1, 0, 0));
        return rgba;
    }

    bool m_Installed = false;
};

TEST_F(RenderTextureGLESTest, AFourSampleTextureClearedAndResolvedReadsBackItsClearColour)
{
    // llvmpipe renders 4 samples; the device's caps do not publish the
    // multisample usages yet, so they are stated here.
    GraphicsCaps& caps = GetGraphicsCaps();
    // Must precede Create, which picks the sample count from these caps. The usage bits are or-ed
    // in, so what the device already published for the formats is kept.
    caps.hasMultiSample = true;
    for (uint32_t format : {8u, 92u, 94u})
        caps.formatUsages[format] |= (1u << FormatUsage::kMSAA2x) | (1u << FormatUsage::kMSAA4x);
    RenderTexture* texture = Make(16, 4);
    ASSERT_TRUE(texture->Create());
    ASSERT_EQ(texture->GetSampleCount(), 4);
    ASSERT_NE(texture->GetResolvedColorSurface(), nullptr);
    RenderTexture::SetActive(texture, 0, -1, 0, 0);
    const ColorRGBAf blue(0.0f, 0.0f, 1.0f, 1.0f);
    device().Clear(1, &blue, 1.0f, 0);
    // Leaving the texture is what triggers the resolve; the resolved surface has no blue in it
    // before this.
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    // Blue with full alpha: red and green are the two low bytes, 00 00, then FF for blue and FF
    // for alpha.
    EXPECT_EQ(Pixel(texture->GetResolvedColorSurface(), 3, 11), 0xFFFF0000u);
}

TEST_F(RenderTextureGLESTest, AGrabOfTheBackBufferHoldsItsClearColour)
{
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    const ColorRGBAf yellow(1.0f, 1.0f, 0.0f, 1.0f);
    device().Clear(1, &yellow, 1.0f, 0);
    RenderTexture* texture = Make(16, 1);
    // The rectangle starts 4 pixels left of the source and is wider than the texture, so it has to
    // be clamped to 16 x 16. The texture is not created beforehand; the grab does that.
    texture->GrabPixels(-4, 0, 32, 16);
    ASSERT_TRUE(texture->IsCreated());
    EXPECT_EQ(Pixel(texture->GetColorSurface(), 7, 7), 0xFF00FFFFu);
}

TEST_F(RenderTextureGLESTest, GeneratedMipsFillEveryLevelWithTheTopLevelsPicture)
{
    RenderTextureDesc desc;
    desc.width = desc.height = 16;
    desc.SetFlag(kRenderTextureMipMap, true);
    // GenerateMips refuses a texture whose mips are automatic, so the flag has to be off.
    desc.SetFlag(kRenderTextureAutoGenerateMips, false);
    RenderTexture* texture = NewRegisteredObject<RenderTexture>();
    texture->SetRenderTextureDesc(desc);
    texture->AwakeFromLoad(4);
    ASSERT_TRUE(texture->Create());
    const uint32_t name = uint32_t(reinterpret_cast<uintptr_t>(device().GetNativeTexturePointer(texture->GetColorSurface()->textureID)));
    ASSERT_NE(name, 0u);
    // Each round clears the top level and asks for the chain: every level of
    // 16, 8, 4, 2 and 1 texels then holds that colour.
    const ColorRGBAf colours[2] = {ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f)};
    // The second colour proves that the chain is rebuilt: mips left over from round 0 would still
    // be red.
    const uint32_t expected[2] = {0xFF0000FFu, 0xFF00FF00u};
    for (int32_t round = 0; round < 2; ++round)
    {
        RenderTexture::SetActive(texture, 0, -1, 0, 0);
        device().Clear(1, &colours[round], 1.0f, 0);
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        texture->GenerateMips();
        // Integer division ends the loop, as 1 / 2 is 0, after levels 0 to 4.
        for (int32_t level = 0, size = 16; size >= 1; ++level, size /= 2)
        {
            const std::vector<uint8_t> rgba = ReadTextureLevel(name, GL_TEXTURE_2D, level, size, size);
            // Fatal, because the loop below indexes four bytes at a time.
            ASSERT_EQ(rgba.size(), size_t(size) * size * 4);
            for (size_t i = 0; i < rgba.size(); i += 4)
            {
                // Assembled by shifts, so red lands in the low byte whatever the host's byte
                // order.
                const uint32_t pixel = uint32_t(rgba[i]) | uint32_t(rgba[i + 1]) << 8 | uint32_t(rgba[i + 2]) << 16 | uint32_t(rgba[i + 3]) << 24;
                ASSERT_EQ(pixel, expected[round]) << "round " << round << ", level " << level << ", texel " << i / 4;
            }
        }
    }
}
} // namespace RenderTextureGLESTesting
