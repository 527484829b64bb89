// Texture2D's storage and CPU data: the initialisation checks in their
// order, mip requests and device sizes, crunched and native textures,
// copy-on-write of shared pixels, adoption, Apply with and without a mip
// rebuild, and reads of a texture without data.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/ImageSizes.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "tests/Runtime/Graphics/TextureTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace Texture2DTests
{
// Fill writes through the texture's own buffer access, so it triggers the copy of shared pixels
// and the update count. FirstByteOfLevel reads the storage directly and triggers neither.
class Texture2DTest : public TextureDeviceTest
{
protected:
    // The texture has had Reset but no InitializeStorage, so it holds no pixels until a test gives
    // it some.
    Texture2D* NewTexture()
    {
        Texture2D* texture = NewRegisteredObject<Texture2D>();
        texture->Reset();
        return texture;
    }
    // Level 0 of image 0 filled with the value.
    static void Fill(Texture2D& texture, uint8_t value, int32_t mip = 0)
    {
        ImageReference level;
        // A failed ASSERT returns from Fill alone. The calling test is marked as failed but goes
        // on running.
        ASSERT_TRUE(texture.GetPixelsToBuffer(level, 0, mip));
        std::memset(level.GetPixels(), value, size_t(level.GetByteCount()));
    }
    // The byte size of the first mip levels is also the offset of level mip. For 8 x 8 RGBA32 and
    // mip 1 that is 8 * 8 * 4 = 256. It covers the first image, and the texture must have CPU
    // data.
    static uint8_t FirstByteOfLevel(const Texture2D& texture, int32_t mip)
    {
        const SharedTextureData& data = *texture.GetPixelData();
        return data.data[size_t(GetMipChainByteSize(data.width, data.height, data.format, mip))];
    }
};

TEST_F(Texture2DTest, InitializationChecksSizeFormatAndDeviceSupportInOrderAndFailsSilentlyOnOverflow)
{
    // Takes away the device's support for RHalf before the loop, so that a valid format can still
    // be refused by the support check.
    GetGraphicsCaps().formatUsages[GetGraphicsFormatColumn(kTexFormatRHalf, false)] = 0;
    struct Case
    {
        int32_t width, height, format, imageCount;
        bool succeeds;
        const char* message; // "" for none
    };
    // The second case is wrong in both size and format and gets the size message, so size is
    // checked first. 16384 is the largest side allowed. Two 16384 x 16384 images in RGBA32 need 2
    // * 2^30 = 2^31 bytes, one more than a signed 32-bit size can hold, and they fail without a
    // message.
    const Case cases[] = {
        {16384, 16384, kTexFormatDXT1Crunched, 1, true, ""},
        {16385, 4, 35, 1, false, "Texture has out of range width / height"},
        {4, 16385, kTexFormatRGBA32, 1, false, "Texture has out of range width / height"},
        {4, 4, 35, 1, false, "Invalid texture format (35) for Texture2D"},
        {4, 4, kTexFormatRHalf, 1, false, "TextureFormat 15 is not supported on this platform"},
        {4, 4, kTexFormatRGBAFloat, 1, true, ""},
        {16384, 16384, kTexFormatRGBAFloat, 2, false, ""},
        {16384, 16384, kTexFormatRGBA32, 2, false, ""},
    };
    for (const Case& c : cases)
    {
        Texture2D* texture = NewTexture();
        ScopedLogCapture capture;
        EXPECT_EQ(texture->InitializeStorage(c.width, c.height, c.format, 0, c.imageCount, 1, 0, 0), c.succeeds) << c.width << " " << c.format;
        ASSERT_EQ(capture.Count(), *c.message ? 1u : 0u) << c.width << " " << c.format;
        if (*c.message)
        {
            EXPECT_EQ(capture.Entry(0).message, c.message);
            // The entry must carry the texture's id, so that a message in the log can be traced to
            // its object.
            EXPECT_EQ(capture.Entry(0).instanceID, texture->GetInstanceID());
        }
        DestroySingleObject(texture);
    }
}

TEST_F(Texture2DTest, MipRequestsAndDeviceSizes)
{
    struct Case
    {
        int32_t width, height, format;
        uint32_t flags;
        // A request of 0 with the mip chain flag means the full chain. npotSupport is written to
        // the device's caps before the texture is made. The fields after these are the expected
        // results.
        int32_t requested, npotSupport;
        int32_t mips, deviceWidth, deviceHeight;
    };
    // A 64 pixel side halves down to 1 in 7 levels. Asking for 3 gives 3, but asking for 8 gives 1
    // and is not clamped to 7. With npotSupport 1 a chain for 100 x 60 is sized as 128 x 64 and
    // has 8 levels; with 2 it keeps its size and has 7. DXT5 at 30 goes up to 32, a whole number
    // of 4 x 4 blocks.
    const Case cases[] = {
        {64, 64, kTexFormatRGBA32, kTextureCreationMipChain, 0, 2, 7, 64, 64},
        {64, 64, kTexFormatRGBA32, 0, 0, 2, 1, 64, 64},
        {64, 64, kTexFormatRGBA32, kTextureCreationMipChain, 3, 2, 3, 64, 64},
        {64, 64, kTexFormatRGBA32, kTextureCreationMipChain, 8, 2, 1, 64, 64},
        {100, 60, kTexFormatRGBA32, kTextureCreationMipChain, 0, 1, 8, 128, 64},
        {100, 60, kTexFormatRGBA32, kTextureCreationMipChain, 0, 2, 7, 100, 60},
        {30, 30, kTexFormatDXT5, 0, 1, 1, 1, 32, 32},
    };
    for (const Case& c : cases)
    {
        // Has to come before InitializeStorage, since the device size and the mip count are worked
        // out from it.
        GetGraphicsCaps().npotSupport = c.npotSupport;
        Texture2D* texture = NewTexture();
        ASSERT_TRUE(texture->InitializeStorage(c.width, c.height, c.format, c.flags, 1, c.requested));
        EXPECT_EQ(texture->GetStoredMipCount(), c.mips) << c.width << "x" << c.height << " asking " << c.requested;
        EXPECT_EQ(texture->GetDeviceWidth(), c.deviceWidth) << c.width << "x" << c.height;
        EXPECT_EQ(texture->GetDeviceHeight(), c.deviceHeight) << c.width << "x" << c.height;
        // Texel size follows the device size: the 100 wide texture that is rounded up gives 1 /
        // 128 and not 1 / 100.
        EXPECT_EQ(texture->GetTexelSize().x, 1.0f / float(c.deviceWidth));
        // The CPU data keeps the requested size. For 100 x 60 rounded up, the sum runs over 8
        // levels starting from 100 x 60, not from 128 x 64.
        EXPECT_EQ(texture->GetCompleteImageSize(), int32_t(GetMipChainByteSize(c.width, c.height, c.format, c.mips)));
        EXPECT_EQ(texture->AllowsNonPowerOfTwoSize(), !(c.npotSupport == 1 && c.mips > 1));
    }
}

TEST_F(Texture2DTest, CrunchedTexturesHaveNoImageSizeAndNativeOnesNoCPUData)
{
    Texture2D* crunched = NewTexture();
    // The crunched flag and the crunched formats imply each other. The flag with plain DXT5 stores
    // the crunched format, and the crunched ETC2 format below sets the flag.
    ASSERT_TRUE(crunched->InitializeStorage(64, 64, kTexFormatDXT5, kTextureCreationCrunched, 1, 1));
    EXPECT_EQ(crunched->GetStoredFormat(), kTexFormatDXT5Crunched);
    EXPECT_EQ(crunched->GetCompleteImageSize(), 0);
    Texture2D* alsoCrunched = NewTexture();
    ASSERT_TRUE(alsoCrunched->InitializeStorage(64, 64, kTexFormatETC2_RGBA8Crunched, 0, 1, 1));
    EXPECT_NE(alsoCrunched->GetCreationFlags() & kTextureCreationCrunched, 0u);

    Texture2D* native = NewTexture();
    device().calls.clear();
    // A nonzero native pointer makes the texture wrap an existing device texture. The device gets
    // one "native" call and no upload, and no CPU storage is allocated.
    ASSERT_TRUE(native->InitializeStorage(32, 32, kTexFormatRGBA32, 0, 1, 1, intptr_t(0x1234), 2));
    EXPECT_NE(native->GetCreationFlags() & kTextureCreationNativeTexture, 0u);
    EXPECT_EQ(native->GetPixelData(), nullptr);
    EXPECT_EQ(device().Ops(), (std::vector<std::string>{"native " + std::to_string(native->GetTextureID())}));
    EXPECT_FALSE(native->CanReuploadData());
    ScopedLogCapture capture;
    // There are no CPU bytes to send, so the upload is refused with a message. CanReuploadData
    // lets a caller find this out beforehand.
    native->UploadPixelsToDevice(0);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "You are trying to upload data for texture created with external texture pointer");
}

// An external texture's id is given back once, when the texture goes: a
// second free would hand it to two later textures.
TEST_F(Texture2DTest, ANativeTextureGivesItsIdBackOnce)
{
    Texture2D* native = NewTexture();
    ASSERT_TRUE(native->InitializeStorage(32, 32, kTexFormatRGBA32, 0, 1, 1, intptr_t(0x1234), 2));
    // The id is read before the texture is destroyed, since the object cannot be asked afterwards.
    const TextureID id = native->GetTextureID();
    device().calls.clear();
    DestroySingleObject(native);
    int32_t frees = 0;
    for (const TextureRecordingDevice::Call& call : device().calls)
        frees += call.op == "free" && call.texture == id;
    EXPECT_EQ(frees, 1);
}

TEST_F(Texture2DTest, WritersMakeSharedPixelsPrivateAndAdoptionNeedsTheSameLayout)
{
    Texture2D* texture = NewTexture();
    ASSERT_TRUE(texture->InitializeStorage(8, 8, kTexFormatRGBA32, 0, 1, 1));
    Fill(*texture, 10);
    // An upload still holding the bytes it was given.
    SharedTextureData* uploading = const_cast<SharedTextureData*>(texture->GetPixelData());
    // The second reference makes the pixels shared. The next Fill must then copy them first, or
    // the holder of this reference would see its bytes change.
    uploading->Retain();
    const int32_t updates = texture->GetImageUpdateCount();
    Fill(*texture, 20);
    EXPECT_EQ(texture->GetImageUpdateCount(), updates + 1);
    EXPECT_NE(texture->GetPixelData(), uploading);
    EXPECT_EQ(uploading->data[0], 10) << "the upload keeps the old bytes";
    EXPECT_EQ(texture->GetPixelData()->data[0], 20);
    // On copying, the texture let go of the old block, so the reference taken above is the one
    // left.
    EXPECT_EQ(uploading->GetRefCount(), 1);

    // A 4 x 4 block of 64 bytes does not match the texture's 8 x 8 layout. A refused adoption
    // leaves the current pixels in place and takes no reference, so the Release below drops the
    // last one.
    SharedTextureData* other = SharedTextureData::Create(kMemTexture, 4, 4, kTexFormatRGBA32, 64, 1, 1, false, true);
    const SharedTextureData* before = texture->GetPixelData();
    EXPECT_FALSE(texture->AdoptPixelData(other));
    EXPECT_EQ(texture->GetPixelData(), before);
    other->Release();
    EXPECT_TRUE(texture->AdoptPixelData(uploading));
    EXPECT_EQ(texture->GetPixelData(), uploading);
    // One reference belongs to the texture since the adoption and one to this test, which gives
    // its own back next.
    EXPECT_EQ(uploading->GetRefCount(), 2);
    uploading->Release();
}

TEST_F(Texture2DTest, ApplyRebuildsUncompressedMipsFirstAndUploadsCompressedOnesAsTheyAre)
{
    Texture2D* plain = NewTexture();
    ASSERT_TRUE(plain->InitializeStorage(8, 8, kTexFormatRGBA32, kTextureCreationMipChain, 1, 0));
    // Fills level 0 alone, so a 200 found in level 1 can come from nowhere but the rebuild.
    Fill(*plain, 200);
    device().calls.clear();
    plain->Apply(true, false);
    EXPECT_EQ(FirstByteOfLevel(*plain, 1), 200) << "levels 1 and below come from level 0";
    ASSERT_EQ(device().Count("upload"), 1);
    // Byte 8 * 8 * 4 = 256 of the upload is the start of level 1. Had the upload run before the
    // rebuild, the device would have received the old level here.
    EXPECT_EQ(device().calls[0].bytes[size_t(GetImageByteSize(8, 8, kTexFormatRGBA32))], 200) << "uploaded after the rebuild";
    EXPECT_EQ(Texture::LookupByID(plain->GetTextureID()), plain);

    Texture2D* compressed = NewTexture();
    ASSERT_TRUE(compressed->InitializeStorage(8, 8, kTexFormatDXT5, kTextureCreationMipChain, 1, 0));
    const_cast<SharedTextureData*>(compressed->GetPixelData())->data[0] = 99;
    device().calls.clear();
    {
        ScopedLogCapture capture;
        // Apply passes over the rebuild of a compressed texture without a message, so callers may
        // ask for it whatever the format. The direct call to RegenerateMipLevels below does report
        // it.
        compressed->Apply(true, false);
        EXPECT_EQ(capture.Count(), 0u);
    }
    EXPECT_EQ(device().Count("upload"), 1);
    EXPECT_EQ(FirstByteOfLevel(*compressed, 1), 0) << "not rebuilt";
    ScopedLogCapture capture;
    compressed->RegenerateMipLevels();
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Rebuilding mipmaps of compressed textures is not supported");

    // No longer readable: the CPU copy goes once uploaded, for good.
    plain->Apply(false, true);
    EXPECT_EQ(plain->GetPixelData(), nullptr);
    EXPECT_TRUE(plain->IsDataDiscarded());
    EXPECT_FALSE(plain->CanReuploadData());
    device().calls.clear();
    // With the data discarded there is nothing to fill a new device texture from, so the device
    // must not be called at all.
    plain->RecreateDeviceTexture();
    EXPECT_TRUE(device().calls.empty());
}

TEST_F(Texture2DTest, CopyingAnImageOutNeedsCPUDataAndTheMemorySizeIsThatOfTheData)
{
    Texture2D* texture = NewTexture();
    ASSERT_TRUE(texture->InitializeStorage(4, 4, kTexFormatRGBA32, 0, 2, 1));
    // Two images of 4 * 4 * 4 = 64 bytes each. The size counts the stored bytes of both.
    EXPECT_EQ(texture->GetRuntimeMemorySize(), 2u * 64u);
    Fill(*texture, 77);
    uint8_t pixels[4 * 4 * 4] = {};
    // The destination wraps the local array with rows of 4 * 4 = 16 bytes. Byte 63 is the last
    // one, so the check below shows that the whole image was copied.
    ImageReference destination(4, 4, 16, kTexFormatRGBA32, pixels);
    EXPECT_TRUE(texture->CopyImageOut(destination, kScaleNone, false, 0));
    EXPECT_EQ(pixels[63], 77);

    Texture2D* empty = NewTexture();
    ScopedLogCapture capture;
    // This texture has no storage. The copy reports that and returns false instead of reading
    // through a null pointer.
    EXPECT_FALSE(empty->CopyImageOut(destination, kScaleNone, false, 0));
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Texture is not accessible.");
    EXPECT_EQ(empty->GetRuntimeMemorySize(), 0u);
    EXPECT_EQ(empty->GetTextureFormat(), kTexFormatARGB32) << "unset reads as ARGB32";
}
} // namespace Texture2DTests
