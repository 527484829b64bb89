// CubemapArray: faces of every cube with their chains, the creation checks
// in their order, compressed mip rebuilds that still upload, and the CPU
// copy after an upload of a texture that is not readable.
#include <gtest/gtest.h>
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "tests/Runtime/Graphics/LayeredTextureTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace CubemapArrayTests
{
// Creates cubemap arrays directly or from stored data and checks their sizes, messages and
// uploads. Six faces per cube are laid out one after another, each with its whole mip chain, so
// the image count is six times the cube count. The creation tests go through InitializeStorage;
// the last two build a StoredLayered and load it with Read. Uploads are counted on the recording
// device of the base fixture.
constexpr uint32_t kRGBA8 = 8;
constexpr uint32_t kDXT5 = 101;

class CubemapArrayTest : public LayeredTextureTest
{
protected:
    CubemapArray* NewCubes()
    {
        CubemapArray* texture = NewRegisteredObject<CubemapArray>();
        texture->Reset();
        return texture;
    }
};

TEST_F(CubemapArrayTest, EveryFaceOfEveryCubeHoldsTheFullChain)
{
    CubemapArray* texture = NewCubes();
    // The mip count of -1 together with the chain flag gives the full chain: 16, 8, 4, 2, 1 are 5
    // levels.
    ASSERT_TRUE(texture->InitializeStorage(16, 16, 2, kRGBA8, kTextureCreationMipChain, -1));
    EXPECT_EQ(texture->GetImageCount(), 12);
    EXPECT_EQ(texture->GetStoredMipCount(), 5);
    // 341 pixels of 4 bytes make 1364 bytes per face and 16368 for the 12 faces.
    EXPECT_EQ(texture->GetFaceDataSize(), 4u * (256 + 64 + 16 + 4 + 1));
    EXPECT_EQ(texture->GetDataSize(), 12 * texture->GetFaceDataSize());
    const uint8_t* data = texture->GetPixelData();
    // New storage is filled with 0xFF in every level of every face, not just at the top.
    EXPECT_EQ(std::count(data, data + texture->GetDataSize(), 0xFF), ptrdiff_t(texture->GetDataSize()));
    EXPECT_EQ(texture->GetDataHeight(), 16);
    EXPECT_EQ(texture->GetTextureDimension(), kTexDimCubeArray);
}

TEST_F(CubemapArrayTest, CreationChecksRunInOrderAndTheCountReportsTheLayerLimitBySix)
{
    // Read from the caps so that the expected messages follow the limit actually in force.
    const int32_t maximum = GetGraphicsCaps().maxTextureSize;
    struct Case
    {
        int32_t width, height, count;
        bool supported;
        std::string message;
    };
    const Case cases[] = {
        {8, 8, 1, false, "TextureCubeArray is not supported on this platform/GPU"},
        {0, 8, 1, true, "TextureCubeArray has out of range width (got 0 max supported " + std::to_string(maximum) + ")"},
        {maximum + 1, 8, 1, true,
         "TextureCubeArray has out of range width (got " + std::to_string(maximum + 1) + " max supported " + std::to_string(maximum) + ")"},
        {8, 4, 1, true, ""},
        {8, 8, 0, true, "TextureCubeArray has out of range cubemap count (got 0 max supported 341)"},
        {8, 8, 342, true, "TextureCubeArray has out of range cubemap count (got 342 max supported 341)"},
        {8, 8, 341, true, ""},
    };
    for (const Case& c : cases)
    {
        // Set anew in each round, because the caps are shared and the first case turns the support
        // off.
        GetGraphicsCaps().hasCubeArrayTextures = c.supported;
        CubemapArray* texture = NewCubes();
        ScopedLogCapture capture;
        EXPECT_EQ(texture->InitializeStorage(c.width, c.height, c.count, kRGBA8, 0, 1), c.message.empty()) << c.message;
        ASSERT_EQ(capture.Count(), c.message.empty() ? 0u : 1u) << c.message;
        if (!c.message.empty())
            EXPECT_EQ(capture.Entry(0).message, c.message);
        else
            EXPECT_EQ(texture->GetDataHeight(), c.width) << "the height is only checked";
        DestroySingleObject(texture);
    }
}

TEST_F(CubemapArrayTest, CompressedFacesRebuildNoMipsYetUploadAndAnUploadedUnreadableOneCopiesNothingOut)
{
    CubemapArray* compressed = NewCubes();
    ASSERT_TRUE(compressed->InitializeStorage(8, 8, 1, kDXT5, kTextureCreationMipChain, 0));
    ScopedLogCapture capture;
    // The rebuild is refused with one message, but Apply still carries on to the upload, which the
    // device sees once.
    compressed->Apply(true);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Rebuilding mipmaps of compressed CubemapArray textures is not supported");
    ASSERT_EQ(device().Count("cubearray"), 1);

    CubemapArray* texture = NewCubes();
    ASSERT_TRUE(texture->InitializeStorage(4, 4, 1, kRGBA8, 0, 1));
    uint8_t pixels[64] = {};
    ImageReference destination(4, 4, 16, kTexFormatRGBA32, pixels);
    // Shows that copying works while the pixels are present, so the refusal further down is due to
    // their being gone.
    EXPECT_TRUE(texture->CopyImageOut(destination, kScaleNone, false, 0));
    EXPECT_EQ(pixels[0], 0xFF);
    // Has to come before the upload: it is the upload of an unreadable texture that releases the
    // CPU copy.
    texture->SetReadable(false);
    texture->UploadPixelsToDevice();
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_EQ(texture->GetDataSize(), 0u);
    EXPECT_FALSE(texture->CopyImageOut(destination, kScaleNone, false, 0));
    // Dropping the pixels also resets the uploaded state and the face size.
    texture->DropPixels();
    EXPECT_FALSE(texture->IsUploaded());
    EXPECT_EQ(texture->GetFaceDataSize(), 0u);
}

TEST_F(CubemapArrayTest, VersionOneDataNamesATextureFormat)
{
    StoredLayered stored;
    stored.kind = LayeredKind::kCubeArray;
    // In version 1 the format field holds a texture format and is translated on load. Here it
    // becomes graphics format 4, not the 8 of kRGBA8, with colour space 1 stored and linear colour
    // space on.
    stored.version = 1;
    stored.width = 2;
    stored.depth = 1;
    stored.format = kTexFormatRGBA32;
    stored.colorSpace = 1;
    // Six 2×2 faces of 4 bytes per pixel are 6 * 16 = 96 bytes.
    stored.dataSize = 6 * 16;
    stored.image.assign(stored.dataSize, 2);
    // Switched on before the read so that it is in force while the format is translated.
    SetLinearColorSpace(true);
    CubemapArray* texture = Read<CubemapArray>(stored);
    EXPECT_EQ(texture->GetGraphicsFormat(), 4u);
    EXPECT_EQ(texture->GetFaceDataSize(), 16u);
    ASSERT_NE(texture->GetPixelData(), nullptr);
}

TEST_F(CubemapArrayTest, AStoredCountOutsideTheLayerLimitDropsThePixelsAndCountsNoFaces)
{
    // One negative count and one too large: 0x40000000 * 6 does not fit in 32 bits, so a face
    // count multiplied without a check would wrap.
    for (int32_t count : {-842150451, 0x40000000})
    {
        StoredLayered stored;
        stored.kind = LayeredKind::kCubeArray;
        stored.width = 2;
        stored.depth = count;
        // The pixels are right for one cube, which leaves the count as the only reason for
        // rejecting them.
        stored.dataSize = 6 * 16;
        stored.image.assign(stored.dataSize, 2);
        ScopedLogCapture capture;
        CubemapArray* texture = Read<CubemapArray>(stored);
        EXPECT_EQ(texture->GetPixelData(), nullptr) << count;
        EXPECT_EQ(capture.Count(), 1u) << count;
        // Code that loops over the images must not be handed a negative count, even after a
        // rejected load.
        EXPECT_GE(texture->GetImageCount(), 0) << count;
        EXPECT_EQ(texture->GetFaceDataSize(), 0u) << count;
    }
}
} // namespace CubemapArrayTests
