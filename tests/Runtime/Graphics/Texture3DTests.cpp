// Texture3D: the creation checks in their order, mip requests, new bytes,
// the level read with its slices stacked, uploads with and without device
// support, and the stored form's format of older data in either colour space.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "tests/Runtime/Graphics/LayeredTextureTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace Texture3DTests
{
// Exercises Texture3D from creation to destruction on the recording device, and its reading of
// stored data. NewVolume hands out a texture without storage; most tests then call
// InitializeStorage and check levels, bytes, log messages or recorded calls. Device capabilities
// and the colour space are shared settings, so each is set before the call that depends on it. The
// last test skips InitializeStorage and builds its textures from stored fields of versions 1 to 3.
constexpr uint32_t kR8 = 5;
constexpr uint32_t kRGBA8 = 8;
constexpr uint32_t kRGBA8SRGB = 4;

class Texture3DTest : public LayeredTextureTest
{
protected:
    // The texture has no storage yet: a caller initializes it first, or uses it as it is to test
    // the case of no data.
    Texture3D* NewVolume()
    {
        Texture3D* texture = NewRegisteredObject<Texture3D>();
        texture->Reset();
        return texture;
    }
};

TEST_F(Texture3DTest, CreationChecksRunInOrderAndReportTheFirstFailure)
{
    struct Case
    {
        int32_t width, height, depth;
        uint32_t format, flags;
        int32_t npotSupport;
        const char* message; // "" when it is made
    };
    // The 2048 cube is within the side limit but needs 8 GB at one byte a texel, so the size check
    // rejects it. With depth 2049 both limits are broken and the range message wins, so that check
    // comes first. The 3 x 5 x 7 volume fails only when it has mips and support is 1.
    const Case cases[] = {
        {2048, 2048, 2048, kR8, 0, 2, "Texture3D (2048x2048x2048) is too large, currently up to 2GB is allowed"},
        {2048, 2048, 2049, kR8, 0, 2, "Texture3D has out of range width / height / depth (2048x2048x2049, max allowed 2048)"},
        {-1, 4, 4, kR8, 0, 2, "Texture3D has out of range width / height / depth (-1x4x4, max allowed 2048)"},
        {3, 5, 7, kRGBA8, kTextureCreationMipChain, 1, "NPOT Texture3D is not supported (3x5x7)"},
        {3, 5, 7, kRGBA8, kTextureCreationMipChain, 2, ""},
        {3, 5, 7, kRGBA8, 0, 1, ""},
        {4, 4, 4, 151, 0, 2, "Invalid texture format (151) for Texture3D"},
        {4, 4, 4, 97, 0, 2, "Texture3D does not support compressed formats (format 97)"},
    };
    for (const Case& c : cases)
    {
        GetGraphicsCaps().npotSupport = c.npotSupport;
        Texture3D* texture = NewVolume();
        ScopedLogCapture capture;
        // An empty message stands for success, so the same field gives the expected result and the
        // expected number of log entries.
        EXPECT_EQ(texture->InitializeStorage(c.width, c.height, c.depth, c.format, c.flags, 0), !*c.message) << c.message;
        ASSERT_EQ(capture.Count(), *c.message ? 1u : 0u) << c.message;
        if (*c.message)
        {
            EXPECT_EQ(capture.Entry(0).message, c.message);
            EXPECT_EQ(capture.Entry(0).instanceID, texture->GetInstanceID());
            // A refused creation must leave the texture empty, not half set up with a size but no
            // bytes.
            EXPECT_EQ(texture->GetDataWidth(), 0) << "nothing stored";
            EXPECT_EQ(texture->GetPixelData(), nullptr);
        }
        else
        {
            // The largest side counts: 7, 3, 1 makes three levels for 3 x 5 x 7.
            EXPECT_EQ(texture->GetStoredMipCount(), c.flags ? 3 : 1);
        }
    }
}

TEST_F(Texture3DTest, AKeptMipRequestLiesBelowTheFullChainAndNewBytesRead0xCD)
{
    struct Case
    {
        uint32_t flags;
        int32_t requested, mips;
    };
    // A side of 16 gives five levels. A request of 3 is kept, 9 is cut to 5 and 0 means the full
    // chain; without the mip flag each request ends at one level.
    for (const Case& c : {Case{kTextureCreationMipChain, 3, 3}, Case{kTextureCreationMipChain, 9, 5}, Case{kTextureCreationMipChain, 0, 5},
                          Case{0, 3, 1}, Case{0, 9, 1}, Case{0, 0, 1}})
    {
        Texture3D* texture = NewVolume();
        ASSERT_TRUE(texture->InitializeStorage(16, 16, 16, kRGBA8, c.flags, c.requested));
        EXPECT_EQ(texture->GetStoredMipCount(), c.mips) << c.requested;
        EXPECT_EQ(texture->GetDataSize(), ComputeMipChainSize(16, 16, 16, kRGBA8, c.mips));
        const uint8_t* data = texture->GetPixelData();
        // Counts over the whole chain, so a lower level left unfilled would show as well.
        EXPECT_EQ(std::count(data, data + texture->GetDataSize(), 0xCD), ptrdiff_t(texture->GetDataSize())) << c.requested;
    }
    Texture3D* srgb = NewVolume();
    ASSERT_TRUE(srgb->InitializeStorage(4, 2, 1, kRGBA8SRGB, 0, 1));
    // The colour space is not passed in; it follows from the sRGB format.
    EXPECT_EQ(srgb->GetColorSpace(), 1);
    EXPECT_EQ(srgb->GetTexelSize().x, 0.25f);
    EXPECT_EQ(srgb->GetTexelSize().y, 0.5f);
    EXPECT_EQ(srgb->GetImageCount(), 1);
    EXPECT_EQ(srgb->GetTextureDimension(), kTexDim3D);
}

TEST_F(Texture3DTest, ALevelReadsItsSlicesStackedAsOneImage)
{
    Texture3D* texture = NewVolume();
    ASSERT_TRUE(texture->InitializeStorage(4, 4, 4, kRGBA8, kTextureCreationMipChain, 0));
    ASSERT_EQ(texture->GetStoredMipCount(), 3);
    // Level 1 is two slices of 2 x 2 after the 256 bytes of level 0.
    uint8_t* level1 = texture->GetPixelDataForWrite() + 4 * 4 * 4 * 4;
    // Each texel gets one value in all four channels, 0, 30 and so on up to 210 for texel 7, so
    // its position can be told from its colour.
    for (int32_t texel = 0; texel < 8; ++texel)
        std::memset(level1 + texel * 4, texel * 30, 4);
    ColorRGBAf colors[9];
    // A marker behind the eight colours of the level, to catch a write past the end.
    colors[8] = ColorRGBAf(7, 7, 7, 7);
    ASSERT_TRUE(texture->GetPixels(colors, 1));
    EXPECT_NEAR(colors[0].r, 0.0f, 1e-6f);
    EXPECT_NEAR(colors[7].g, 210.0f / 255.0f, 1e-6f) << "the second slice's last texel";
    EXPECT_EQ(colors[8].r, 7.0f) << "2 x (2 x 2) colours";

    ScopedLogCapture capture;
    // A null destination fails silently, so the three failed reads leave only two messages. Level
    // 3 is just out of range, as the chain holds levels 0 to 2.
    EXPECT_FALSE(texture->GetPixels(nullptr, 0));
    EXPECT_FALSE(texture->GetPixels(colors, 3));
    EXPECT_FALSE(NewVolume()->GetPixels(colors, 0));
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_EQ(capture.Entry(0).message, "Invalid mip level");
    EXPECT_EQ(capture.Entry(1).message, "Texture has no data");
}

TEST_F(Texture3DTest, UploadsNeedDeviceSupportAndTheCPUCopyGoesWhenNotReadable)
{
    Texture3D* texture = NewVolume();
    ASSERT_TRUE(texture->InitializeStorage(4, 2, 2, kRGBA8, kTextureCreationMipChain, 0));
    GetGraphicsCaps().has3DTexture = false;
    // Without device support the call sends nothing, but the CPU copy stays and can be uploaded
    // later.
    texture->Apply(false);
    EXPECT_EQ(device().Count("3d"), 0);
    EXPECT_FALSE(texture->IsUploaded());

    GetGraphicsCaps().has3DTexture = true;
    // Readability is switched off before Apply, which then frees the bytes once they are uploaded.
    texture->SetReadable(false);
    texture->Apply(true);
    ASSERT_EQ(device().Count("3d"), 1);
    const auto upload = std::find_if(device().calls.begin(), device().calls.end(), [](const auto& call) { return call.op == "3d"; });
    // The levels hold 16, 2 and 1 texels, 76 bytes in all, sent in one call.
    EXPECT_EQ(upload->bytes.size(), ComputeMipChainSize(4, 2, 2, kRGBA8, 3));
    EXPECT_EQ(upload->depth, 2);
    EXPECT_EQ(upload->mipCount, 3);
    EXPECT_EQ(Texture::LookupByID(texture->GetTextureID()), texture);
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_EQ(texture->GetPixelData(), nullptr);
    EXPECT_EQ(texture->GetDataSize(), 0u);
    uint8_t pixels[16] = {};
    ImageReference destination(2, 2, 8, kTexFormatRGBA32, pixels);
    // Once the CPU copy is freed there is nothing to copy from, so this reports failure.
    EXPECT_FALSE(texture->CopyImageOut(destination, kScaleNone, false, 0));
    DestroySingleObject(texture);
    EXPECT_EQ(device().Count("delete"), 1);
}

TEST_F(Texture3DTest, OlderDataNamesATextureFormatThatBecomesTheColourSpacesTwin)
{
    StoredLayered stored;
    stored.version = 2;
    stored.format = kTexFormatRGBA32;
    stored.colorSpace = 1;
    for (bool linear : {true, false})
    {
        // Set before the read, because the format is settled while the stored data is being
        // loaded.
        SetLinearColorSpace(linear);
        Texture3D* texture = Read<Texture3D>(stored);
        EXPECT_EQ(texture->GetGraphicsFormat(), linear ? kRGBA8SRGB : kRGBA8) << linear;
        ASSERT_NE(texture->GetPixelData(), nullptr);
        // The last of the 32 bytes of a 2 x 2 x 2 RGBA volume, so the whole image arrived.
        EXPECT_EQ(texture->GetPixelData()[31], 9);
    }
    // Version 3 data names a GraphicsFormat; version 1 a mip flag.
    stored.version = 3;
    // The stored format is the plain one, yet with colour space 1 in a linear project it still
    // becomes the sRGB twin.
    stored.format = int32_t(kRGBA8);
    SetLinearColorSpace(true);
    EXPECT_EQ(Read<Texture3D>(stored)->GetGraphicsFormat(), kRGBA8SRGB);
    stored.version = 1;
    stored.format = kTexFormatRGBA32;
    stored.mipMapFlag = true;
    // Two levels take 32 + 4 = 36 bytes; size and image must grow together with the mip flag.
    stored.dataSize = uint32_t(ComputeMipChainSize(2, 2, 2, kRGBA8, 2));
    stored.image.assign(stored.dataSize, 3);
    EXPECT_EQ(Read<Texture3D>(stored)->GetStoredMipCount(), 2);
}
} // namespace Texture3DTests
