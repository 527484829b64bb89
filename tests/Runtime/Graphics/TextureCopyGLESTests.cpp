// Conversions on the OpenGL ES device over Mesa's software rasteriser with
// the content's copy and conversion shaders: a 2D texture drawn into one face
// of a cubemap, and a cubemap's faces drawn and copied into another's, read
// back as pixels. The device's copy support is what lets them run. The plain
// blit's quad, declared by this device (each test makes one of its own, so a
// layout kept from an earlier device would draw nothing), covers a render
// texture.
#include <gtest/gtest.h>
#include <GLES3/gl3.h>
#include <array>
#include <vector>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Graphics/TextureBlit.h"
#include "Runtime/Graphics/TextureCopy.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "tests/Support/GLESBlitTestFixture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace TextureCopyGLESTesting
{
// Four texels a side keep a face at 64 bytes and still leave three mip levels, 4, 2 and 1 wide,
// for the mip test.
constexpr int32_t kSide = 4;
// Cubemap::InitializeStorage takes a graphics format number, unlike the 2D textures below, which
// are given a kTexFormat value.
constexpr uint32_t kRGBA8 = 8;
using Texel = std::array<uint8_t, 4>;

// Each test writes CPU pixels, uploads them, runs a conversion or blit, and reads the GL texture
// back, so what is compared is what the device holds and not the CPU copy. The helpers use EXPECT
// because ASSERT cannot be used in a function that returns a value.
class TextureConvertGLESTest : public GLESBlitTest
{
protected:
    // A cubemap whose face f is filled with faces[f], uploaded.
    static Cubemap* MakeCube(const std::array<Texel, 6>& faces)
    {
        Cubemap* cube = NewRegisteredObject<Cubemap>();
        EXPECT_TRUE(cube->InitializeStorage(kSide, kSide, kRGBA8, 0, 1));
        SharedTextureData* data = cube->GetPrivatePixelData();
        // Faces follow each other at a stride of imageSize: with 64 bytes a face, texel 5 of face
        // 2 starts at 2 * 64 + 4 * 5 = 148.
        for (int32_t face = 0; face < 6; ++face)
            for (int32_t i = 0; i < kSide * kSide; ++i)
                std::copy(faces[face].begin(), faces[face].end(), data->data.data() + face * data->imageSize + 4 * i);
        // The conversion draws from the device's texture, so without the upload it would not see
        // these bytes.
        cube->UploadPixelsToDevice(0);
        return cube;
    }
    // Every texel of one face of the device's cubemap, which must all be equal.
    Texel FaceTexel(const Cubemap& cube, int32_t face)
    {
        void* native = device().GetNativeTexturePointer(cube.GetTextureID());
        EXPECT_NE(native, nullptr);
        // GL numbers the six face targets consecutively from positive X, so adding the face index
        // selects the face.
        const std::vector<uint8_t> bytes = ReadTextureLevel(uint32_t(reinterpret_cast<uintptr_t>(native)),
                                                            GL_TEXTURE_CUBE_MAP_POSITIVE_X + uint32_t(face), 0, kSide, kSide);
        const Texel first{bytes[0], bytes[1], bytes[2], bytes[3]};
        for (size_t i = 4; i < bytes.size(); i += 4)
            EXPECT_EQ((Texel{bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]}), first) << "face " << face << " byte " << i;
        return first;
    }
};

// The colour of untouched faces. It matches none of the colours the tests convert, so a stray
// write shows.
const std::array<Texel, 6> kGrey = {Texel{9, 9, 9, 255}, Texel{9, 9, 9, 255}, Texel{9, 9, 9, 255},
                                    Texel{9, 9, 9, 255}, Texel{9, 9, 9, 255}, Texel{9, 9, 9, 255}};

TEST_F(TextureConvertGLESTest, ATwoDimensionalTextureFillsOneFaceOfACubemap)
{
    // ConvertTexture refuses a device without this bit, so its absence should fail here and not as
    // a wrong pixel later.
    ASSERT_NE(GetGraphicsCaps().copyTextureSupport & 0x10, 0) << "the device copies textures";
    Texture2D* source = NewRegisteredObject<Texture2D>();
    ASSERT_TRUE(source->InitializeStorage(kSide, kSide, kTexFormatRGBA32, 0, 1, 1));
    for (int32_t i = 0; i < kSide * kSide; ++i)
    {
        const Texel red{200, 10, 20, 255};
        std::copy(red.begin(), red.end(), source->GetPrivatePixelData()->data.data() + 4 * i);
    }
    source->UploadWithoutMipRebuild();
    Cubemap* cube = MakeCube(kGrey);
    ASSERT_TRUE(ConvertTexture(source, 0, cube, 3));
    for (int32_t face = 0; face < 6; ++face)
        EXPECT_EQ(FaceTexel(*cube, face), face == 3 ? (Texel{200, 10, 20, 255}) : kGrey[face]) << "face " << face;
}

TEST_F(TextureConvertGLESTest, AConversionIntoATextureWithMipsFillsEveryLevel)
{
    Texture2D* source = NewRegisteredObject<Texture2D>();
    ASSERT_TRUE(source->InitializeStorage(kSide, kSide, kTexFormatRGBA32, 0, 1, 1));
    const Texel red{200, 10, 20, 255};
    for (int32_t i = 0; i < kSide * kSide; ++i)
        std::copy(red.begin(), red.end(), source->GetPrivatePixelData()->data.data() + 4 * i);
    source->UploadWithoutMipRebuild();
    // The destination's own levels start grey: 4, 2 and 1 texels wide.
    Texture2D* destination = NewRegisteredObject<Texture2D>();
    ASSERT_TRUE(destination->InitializeStorage(kSide, kSide, kTexFormatRGBA32, kTextureCreationMipChain, 1, 3));
    // Covers the bytes of all three levels at once, alpha included, so no level starts out red.
    std::fill(destination->GetPrivatePixelData()->data.begin(), destination->GetPrivatePixelData()->data.end(), uint8_t(9));
    destination->UploadWithoutMipRebuild();
    ASSERT_TRUE(ConvertTexture(source, 0, destination, 0));
    const uint32_t name = uint32_t(reinterpret_cast<uintptr_t>(device().GetNativeTexturePointer(destination->GetTextureID())));
    // Runs for sizes 4, 2 and 1 and stops when 1 / 2 gives 0. The source has a single level, so
    // red in levels 1 and 2 shows that the conversion filled them; averaging a uniform red gives
    // the same red, which permits an exact comparison.
    for (int32_t level = 0, size = kSide; size >= 1; ++level, size /= 2)
    {
        const std::vector<uint8_t> bytes = ReadTextureLevel(name, GL_TEXTURE_2D, level, size, size);
        for (size_t i = 0; i < bytes.size(); i += 4)
            ASSERT_EQ((Texel{bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]}), red) << "level " << level << ", texel " << i / 4;
    }
}

TEST_F(TextureConvertGLESTest, ACubemapsElementGoesIntoTheElementOfAnother)
{
    // Six different colours made of 0 and 255 only, so a swapped face is recognised and rounding
    // leaves the values alone.
    const std::array<Texel, 6> colours = {Texel{255, 0, 0, 255}, Texel{0, 255, 0, 255}, Texel{0, 0, 255, 255},
                                          Texel{255, 255, 0, 255}, Texel{0, 255, 255, 255}, Texel{255, 0, 255, 255}};
    Cubemap* source = MakeCube(colours);
    // Each conversion draws all six faces and copies the one asked for.
    Cubemap* across = MakeCube(kGrey);
    // Different indices on the two sides catch a mix-up of source and destination: blue from face
    // 2 must arrive at face 4.
    ASSERT_TRUE(ConvertTexture(source, 2, across, 4));
    for (int32_t face = 0; face < 6; ++face)
        EXPECT_EQ(FaceTexel(*across, face), face == 4 ? colours[2] : kGrey[face]) << "face " << face;

    Cubemap* destination = MakeCube(kGrey);
    // All conversions finish before the first read, so one that damaged a face filled earlier
    // would show.
    for (int32_t face = 0; face < 6; ++face)
        ASSERT_TRUE(ConvertTexture(source, face, destination, face));
    for (int32_t face = 0; face < 6; ++face)
        EXPECT_EQ(FaceTexel(*destination, face), colours[face]) << "face " << face;
}
TEST_F(TextureConvertGLESTest, ThePlainBlitDrawsItsQuadOverTheWholeDestination)
{
    const Texel red{200, 10, 20, 255};
    Texture2D* source = NewRegisteredObject<Texture2D>();
    ASSERT_TRUE(source->InitializeStorage(kSide, kSide, kTexFormatRGBA32, 0, 1, 1));
    for (int32_t i = 0; i < kSide * kSide; ++i)
        std::copy(red.begin(), red.end(), source->GetPrivatePixelData()->data.data() + 4 * i);
    source->UploadWithoutMipRebuild();
    RenderTextureDesc desc;
    desc.width = desc.height = kSide;
    RenderTexture* destination = NewRegisteredObject<RenderTexture>();
    destination->SetRenderTextureDesc(desc);
    destination->AwakeFromLoad(4);
    ASSERT_TRUE(destination->Create());
    RenderTexture::SetActive(destination, 0, -1, 0, 0);
    const ColorRGBAf black(0.0f, 0.0f, 0.0f, 1.0f);
    // SetActive above makes the destination the target of this clear. As it starts black, a texel
    // the quad misses stays black and fails the comparison with red.
    device().Clear(1, &black, 1.0f, 0);

    BlitTexture(GetBlitPassContext(), source, destination, -1, 0, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), kBlitSetTarget);
    // The blit leaves the destination bound as target; it is released before its pixels are read.
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    void* native = device().GetNativeTexturePointer(destination->GetTextureID());
    ASSERT_NE(native, nullptr);
    const std::vector<uint8_t> bytes = ReadTextureLevel(uint32_t(reinterpret_cast<uintptr_t>(native)), GL_TEXTURE_2D, 0, kSide, kSide);
    // Without the size check an empty read would skip the loop below and pass.
    ASSERT_EQ(bytes.size(), size_t(4 * kSide * kSide));
    for (size_t i = 0; i < bytes.size(); i += 4)
        ASSERT_EQ((Texel{bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]}), red) << "byte " << i;
}
} // namespace TextureCopyGLESTesting
