// The built-in blit on the OpenGL ES device over Mesa, read back as pixels:
// the scale and offset given to the blit choose the part of the source that
// fills the destination, for a colour source and for a depth source; a slice
// of an array source fills a 2D destination and a 2D source one slice of an
// array destination; the immediate-mode blit draws a region of the source
// over a region of the destination, reading a render texture's depth buffer
// for the depth kinds.
#include <gtest/gtest.h>
#include <GLES3/gl3.h>
#include <array>
#include <vector>
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureBlit.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "tests/Support/GLESBlitTestFixture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace TextureBlitGLESTesting
{
using Texel = std::array<uint8_t, 4>;
// The destination's side; each source quadrant (or half) is twice as wide,
// so every destination pixel samples one source texel at its centre.
constexpr int32_t kSide = 4;
// Rows run bottom up: quadrant 0 is bottom left, 1 bottom right, 2 top left, 3 top right.
const std::array<Texel, 4> kQuadrants = {Texel{200, 10, 20, 255}, Texel{10, 200, 20, 255}, Texel{20, 10, 200, 255}, Texel{200, 200, 20, 255}};

class TextureBlitGLESTest : public GLESBlitTest
{
protected:
    // A render texture of the colour and depth formats, twice as wide as tall, created.
    static RenderTexture* WideTarget(int32_t colorFormat, uint32_t depthFormat)
    {
        RenderTextureDesc desc;
        desc.width = 2 * kSide;
        desc.height = kSide;
        desc.colorFormat = colorFormat;
        desc.depthFormat = depthFormat;
        return Created(desc);
    }
    static RenderTexture* Created(const RenderTextureDesc& desc)
    {
        RenderTexture* texture = NewRegisteredObject<RenderTexture>();
        texture->SetRenderTextureDesc(desc);
        texture->AwakeFromLoad(4);
        EXPECT_TRUE(texture->Create());
        return texture;
    }
    // A kSide square target, its colour cleared to black (and its depth, if any, to 1).
    RenderTexture* Destination(uint32_t depthFormat = kDepthFormatNone)
    {
        RenderTextureDesc desc;
        desc.width = desc.height = kSide;
        desc.depthFormat = depthFormat;
        RenderTexture* texture = Created(desc);
        RenderTexture::SetActive(texture, 0, -1, 0, 0);
        const ColorRGBAf black(0.0f, 0.0f, 0.0f, 1.0f);
        device().Clear(depthFormat == kDepthFormatNone ? 1 : 3, &black, 1.0f, 0);
        return texture;
    }
    // An array of two slices of the width, kSide high, every slice's colour cleared to black.
    RenderTexture* ArrayTarget(int32_t width)
    {
        RenderTextureDesc desc;
        desc.width = width;
        desc.height = kSide;
        desc.dimension = kTexDim2DArray;
        desc.volumeDepth = 2;
        RenderTexture* texture = Created(desc);
        for (int32_t slice = 0; slice < 2; ++slice)
            ClearPart(texture, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0.0f, 1.0f, slice);
        return texture;
    }
    // A texture twice the destination's side, one colour per quadrant.
    static Texture2D* QuadrantSource()
    {
        constexpr int32_t kSourceSide = 2 * kSide;
        Texture2D* source = NewRegisteredObject<Texture2D>();
        EXPECT_TRUE(source->InitializeStorage(kSourceSide, kSourceSide, kTexFormatRGBA32, 0, 1, 1));
        uint8_t* data = source->GetPrivatePixelData()->data.data();
        for (int32_t y = 0; y < kSourceSide; ++y)
            for (int32_t x = 0; x < kSourceSide; ++x)
            {
                const Texel& texel = kQuadrants[(y < kSide ? 0 : 2) + (x < kSide ? 0 : 1)];
                std::copy(texel.begin(), texel.end(), data + 4 * (y * kSourceSide + x));
            }
        source->UploadWithoutMipRebuild();
        return source;
    }
    // Colour and depth cleared over the part of the texture's width (of the
    // slice of an array) from `from` to `to`.
    void ClearPart(RenderTexture* texture, const ColorRGBAf& colour, float depth, float from, float to, int32_t slice = 0)
    {
        RenderTexture::SetActive(texture, 0, -1, slice, 0);
        const int32_t width = texture->GetRenderTextureDesc().width, height = texture->GetRenderTextureDesc().height;
        device().SetScissorRect(RectInt(int32_t(from * float(width)), 0, int32_t((to - from) * float(width)), height));
        device().Clear(3, &colour, depth, 0);
        device().DisableScissor();
    }
    // Every pixel of the destination (a kSide square), bottom row first.
    std::vector<Texel> Pixels(const RenderTexture& texture)
    {
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        return Texels(ReadTextureLevel(NativeName(texture), GL_TEXTURE_2D, 0, kSide, kSide));
    }
    // Every pixel of one slice of a kSide square array, bottom row first.
    std::vector<Texel> SlicePixels(const RenderTexture& texture, int32_t slice)
    {
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, NativeName(texture), 0, slice);
        std::vector<uint8_t> bytes(size_t(kSide * kSide * 4), 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
            glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
        glDeleteFramebuffers(1, &framebuffer);
        return Texels(bytes);
    }
    uint32_t NativeName(const RenderTexture& texture)
    {
        return uint32_t(reinterpret_cast<uintptr_t>(device().GetNativeTexturePointer(texture.GetTextureID())));
    }
    static std::vector<Texel> Texels(const std::vector<uint8_t>& bytes)
    {
        std::vector<Texel> pixels;
        for (size_t i = 0; i + 3 < bytes.size(); i += 4)
            pixels.push_back(Texel{bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]});
        return pixels;
    }
    static void ExpectAll(const std::vector<Texel>& pixels, const Texel& expected)
    {
        ASSERT_EQ(pixels.size(), size_t(kSide * kSide));
        for (size_t i = 0; i < pixels.size(); ++i)
            ASSERT_EQ(pixels[i], expected) << "pixel " << i;
    }
};

TEST_F(TextureBlitGLESTest, TheScaleAndOffsetChooseTheQuadrantOfAColourSourceThatFillsTheDestination)
{
    Texture2D* source = QuadrantSource();
    const Vector2f quarter(0.5f, 0.5f);
    const Vector2f offsets[4] = {Vector2f(0.0f, 0.0f), Vector2f(0.5f, 0.0f), Vector2f(0.0f, 0.5f), Vector2f(0.5f, 0.5f)};
    for (int32_t quadrant = 0; quadrant < 4; ++quadrant)
    {
        SCOPED_TRACE(testing::Message() << "quadrant " << quadrant);
        RenderTexture* destination = Destination();
        BlitTexture(GetBlitPassContext(), source, destination, -1, 0, quarter, offsets[quadrant], kBlitSetTarget);
        const std::vector<Texel> pixels = Pixels(*destination);
        ASSERT_EQ(pixels.size(), size_t(kSide * kSide));
        for (size_t i = 0; i < pixels.size(); ++i)
            ASSERT_EQ(pixels[i], kQuadrants[quadrant]) << "pixel " << i;
    }
}

TEST_F(TextureBlitGLESTest, TheScaleAndOffsetChooseTheHalfOfADepthSourceThatFillsTheDestination)
{
    RenderTexture* source = WideTarget(kGraphicsFormatDepthAuto, kDepthFormatMin24);
    ASSERT_TRUE(source->IsDepthTexture());
    // Depth 0 on the left half, 1 on the right.
    const ColorRGBAf black(0.0f, 0.0f, 0.0f, 0.0f);
    ClearPart(source, black, 0.0f, 0.0f, 0.5f);
    ClearPart(source, black, 1.0f, 0.5f, 1.0f);

    // The depth copy writes what it reads as every channel.
    for (const auto& [offset, value] : {std::pair{0.0f, uint8_t(0)}, std::pair{0.5f, uint8_t(255)}})
    {
        SCOPED_TRACE(testing::Message() << "offset " << offset);
        RenderTexture* destination = Destination();
        BlitTexture(GetBlitPassContext(), source, destination, -1, 0, Vector2f(0.5f, 1.0f), Vector2f(offset, 0.0f), kBlitSetTarget);
        for (const Texel& pixel : Pixels(*destination))
            ASSERT_EQ(pixel[0], value);
    }
}

TEST_F(TextureBlitGLESTest, TheSourceSliceOfAnArrayFillsA2DDestinationThroughTheScaleAndOffset)
{
    // Each slice twice as wide as the destination, one colour per half.
    RenderTexture* source = ArrayTarget(2 * kSide);
    const Texel colours[2][2] = {{kQuadrants[0], kQuadrants[1]}, {kQuadrants[2], kQuadrants[3]}};
    for (int32_t slice = 0; slice < 2; ++slice)
        for (int32_t half = 0; half < 2; ++half)
        {
            const Texel& c = colours[slice][half];
            const ColorRGBAf colour(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f);
            ClearPart(source, colour, 1.0f, 0.5f * float(half), 0.5f * float(half + 1), slice);
        }
    for (int32_t slice = 0; slice < 2; ++slice)
        for (int32_t half = 0; half < 2; ++half)
        {
            SCOPED_TRACE(testing::Message() << "slice " << slice << ", half " << half);
            RenderTexture* destination = Destination();
            BlitTexture(GetBlitPassContext(), source, destination, slice, 0, Vector2f(0.5f, 1.0f), Vector2f(0.5f * float(half), 0.0f),
                        kBlitSetTarget);
            ExpectAll(Pixels(*destination), colours[slice][half]);
        }
}

TEST_F(TextureBlitGLESTest, A2DSourceFillsTheDestinationSliceOfAnArrayAndLeavesTheOtherSlice)
{
    Texture2D* source = QuadrantSource();
    RenderTexture* destination = ArrayTarget(kSide);
    // The top right quadrant into slice 1.
    BlitTexture(GetBlitPassContext(), source, destination, -1, 1, Vector2f(0.5f, 0.5f), Vector2f(0.5f, 0.5f), kBlitSetTarget);
    ExpectAll(SlicePixels(*destination, 1), kQuadrants[3]);
    ExpectAll(SlicePixels(*destination, 0), Texel{0, 0, 0, 255});
}

TEST_F(TextureBlitGLESTest, AnImmediateBlitDrawsTheSourceRegionOverTheDestinationRegion)
{
    Texture2D* source = QuadrantSource();
    RenderTexture* destination = Destination();
    // The top right quadrant into the bottom left quarter.
    BlitTextureImmediate(source, Vector2f(0.5f, 0.5f), Vector2f(1.0f, 1.0f), destination, Vector2f(0.0f, 0.0f), Vector2f(0.5f, 0.5f),
                         kBlitCopy, 0.0f, 0.0f);
    const std::vector<Texel> pixels = Pixels(*destination);
    ASSERT_EQ(pixels.size(), size_t(kSide * kSide));
    const Texel black{0, 0, 0, 255};
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x)
        {
            const bool inside = x < kSide / 2 && y < kSide / 2;
            EXPECT_EQ(pixels[size_t(y * kSide + x)], inside ? kQuadrants[3] : black) << x << ", " << y;
        }
}

TEST_F(TextureBlitGLESTest, AnImmediateDepthBlitReadsTheRegionOfTheSourcesDepthBuffer)
{
    // The colour (0.5) is neither half's depth: what is read shows which is bound and which half is read.
    RenderTexture* source = WideTarget(kGraphicsFormatRGBA8UNorm, kDepthFormatMin24);
    ASSERT_TRUE(source->DepthUsesSecondaryID()) << "the device keeps the depth buffer as a texture of its own";
    ClearPart(source, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f), 0.25f, 0.0f, 0.5f);
    ClearPart(source, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f), 0.75f, 0.5f, 1.0f);
    RenderTexture* destination = Destination(kDepthFormatMin24);

    BlitTextureImmediate(source, Vector2f(0.5f, 0.0f), Vector2f(1.0f, 1.0f), destination, Vector2f(0.0f, 0.0f), Vector2f(1.0f, 1.0f),
                         kBlitToDepth, 0.0f, 0.0f);
    const RenderSurfaceGLES& depth = *static_cast<const RenderSurfaceGLES*>(destination->GetDepthSurface());
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{kSide - 1, kSide - 1}, std::pair{1, 2}})
        EXPECT_NEAR(ReadDepth(depth, 0, x, y), 0.75f, 1e-3f) << x << ", " << y;
}
} // namespace TextureBlitGLESTesting
