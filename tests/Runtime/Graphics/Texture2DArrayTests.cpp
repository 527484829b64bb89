// Texture2DArray: the creation checks in their order (device support, YUV2
// on Metal), sizes of slices with their chains, new bytes, per-slice mip
// rebuilds, the upload, and the slice size of stored data.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "tests/Runtime/Graphics/LayeredTextureTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace Texture2DArrayTests
{
constexpr uint32_t kRGBA8 = 8;
constexpr uint32_t kYUV2 = 141;
constexpr uint32_t kDXT1 = 97;

class Texture2DArrayTest : public LayeredTextureTest
{
protected:
    Texture2DArray* NewArray()
    {
        Texture2DArray* texture = NewRegisteredObject<Texture2DArray>();
        texture->Reset();
        return texture;
    }
};

// A row that fails must log exactly one message, so creation stops at the failure it reports.
TEST_F(Texture2DArrayTest, CreationChecksRunInOrderAndReportTheFirstFailure)
{
    // The width and height messages follow the device's own limit; the depth limit in the table is
    // a fixed 2048.
    const int32_t maximum = GetGraphicsCaps().maxTextureSize;
    struct Case
    {
        int32_t width, height, depth;
        uint32_t format;
        bool supported;
        int32_t renderer;
        // Drives the expectations below: the return value, the number of log entries and their
        // text.
        std::string message; // "" when it is made
    };
    // The limit itself is accepted and one more is refused. The DXT1 row has a size of 6 by 3,
    // which is no multiple of the 4 by 4 block, and is still created.
    const Case cases[] = {
        {4, 4, 2, kRGBA8, false, kGfxRendererNull, "Texture2DArray is not supported on this platform/GPU"},
        {4, 4, 2, 151, true, kGfxRendererNull, "Invalid texture format (151) for Texture2DArray"},
        {4, 4, 2, kYUV2, true, kGfxRendererMetal, "Metal does not support YUV2 texture format for Texture2DArray"},
        {4, 4, 2, kYUV2, true, kGfxRendererOpenGLES3x, ""},
        {0, 4, 2, kRGBA8, true, kGfxRendererNull, "Texture2DArray has out of range width (got 0 max supported " + std::to_string(maximum) + ")"},
        {maximum + 1, 4, 2, kRGBA8, true, kGfxRendererNull,
         "Texture2DArray has out of range width (got " + std::to_string(maximum + 1) + " max supported " + std::to_string(maximum) + ")"},
        {maximum, 1, 1, kRGBA8, true, kGfxRendererNull, ""},
        {4, -3, 2, kRGBA8, true, kGfxRendererNull, "Texture2DArray has out of range height (got -3 max supported " + std::to_string(maximum) + ")"},
        {4, 4, 0, kRGBA8, true, kGfxRendererNull, "Texture2DArray has out of range depth (got 0 max supported 2048)"},
        {6, 3, 2, kDXT1, true, kGfxRendererNull, ""},
    };
    for (const Case& c : cases)
    {
        GetGraphicsCaps().hasTextureArrays = c.supported;
        device().SetRendererForTests(c.renderer);
        Texture2DArray* texture = NewArray();
        // Opened after the object exists, so the count covers InitializeStorage alone.
        ScopedLogCapture capture;
        EXPECT_EQ(texture->InitializeStorage(c.width, c.height, c.depth, c.format, 0, 1), c.message.empty()) << c.message;
        ASSERT_EQ(capture.Count(), c.message.empty() ? 0u : 1u) << c.message;
        if (!c.message.empty())
        {
            EXPECT_EQ(capture.Entry(0).message, c.message);
            // A refused creation leaves no storage behind.
            EXPECT_EQ(texture->GetPixelData(), nullptr);
        }
        DestroySingleObject(texture);
    }
}

// A 4 by 4 slice at four bytes per pixel has levels of 64, 16 and 4 bytes, 84 in all, and three
// slices make 252. Each slice's chain is stored whole before the next slice begins.
TEST_F(Texture2DArrayTest, SlicesHoldTheirChainsAndNewBytesRead0xFF)
{
    Texture2DArray* texture = NewArray();
    ASSERT_TRUE(texture->InitializeStorage(4, 4, 3, kRGBA8, kTextureCreationMipChain, 0));
    EXPECT_EQ(texture->GetStoredMipCount(), 3);
    EXPECT_EQ(texture->GetSliceSize(), 84u);
    EXPECT_EQ(texture->GetDataSize(), 252u);
    EXPECT_EQ(texture->GetImageCount(), 3);
    const uint8_t* data = texture->GetPixelData();
    EXPECT_EQ(std::count(data, data + 252, 0xFF), 252);

    // Each slice's chain comes from its own level 0.
    std::memset(texture->GetPixelDataForWrite() + 84, 40, 64);
    // Has to come before Apply, which then drops the CPU copy once the bytes are uploaded.
    texture->SetReadable(false);
    texture->Apply(true);
    ASSERT_EQ(device().Count("array"), 1);
    // The count asserted above guarantees a match, so the iterator can be dereferenced.
    const auto upload = std::find_if(device().calls.begin(), device().calls.end(), [](const auto& call) { return call.op == "array"; });
    ASSERT_EQ(upload->bytes.size(), 252u);
    // Averaging pixels that are all 40 gives 40 again, at byte 148. Slice 0 was not written, so
    // its level 1 still reads 0xFF.
    EXPECT_EQ(upload->bytes[84 + 64], 40) << "slice 1, level 1";
    EXPECT_EQ(upload->bytes[64], 0xFF) << "slice 0, level 1";
    EXPECT_EQ(upload->depth, 3);
    EXPECT_EQ(texture->GetPixelData(), nullptr);
    EXPECT_EQ(texture->GetSliceSize(), 84u) << "kept after the CPU copy went";

    Texture2DArray* compressed = NewArray();
    // Compressed storage with a chain can be created; it is the rebuilding of its levels that is
    // refused with a message.
    ASSERT_TRUE(compressed->InitializeStorage(8, 8, 2, kDXT1, kTextureCreationMipChain, 0));
    ScopedLogCapture capture;
    compressed->RegenerateMipLevels();
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Rebuilding mipmaps of compressed 2DArray textures is not supported");
}

// The slice size comes from the stored byte count divided by the depth, 300 / 4 = 75, and not from
// the width and height.
TEST_F(Texture2DArrayTest, StoredDataGivesTheSliceSizeAndUploadsNeedSupport)
{
    StoredLayered stored;
    stored.kind = LayeredKind::kArray;
    stored.version = 2;
    stored.width = stored.height = 4;
    stored.depth = 4;
    stored.dataSize = 300;
    stored.image.assign(300, 1);
    Texture2DArray* texture = Read<Texture2DArray>(stored);
    ASSERT_NE(texture->GetPixelData(), nullptr);
    EXPECT_EQ(texture->GetSliceSize(), 75u);
    // Support is withdrawn after the data has been read, so the pixels are present and the missing
    // support alone stops the upload.
    GetGraphicsCaps().hasTextureArrays = false;
    texture->UploadPixelsToDevice();
    EXPECT_EQ(device().Count("array"), 0);

    // Only version 1 data names a TextureFormat.
    SetLinearColorSpace(true);
    // Under version 2 this number is taken as a GraphicsFormat as it stands, so the 4 comes back
    // unchanged.
    stored.format = kTexFormatRGBA32;
    stored.colorSpace = 1;
    EXPECT_EQ(Read<Texture2DArray>(stored)->GetGraphicsFormat(), 4u) << "GraphicsFormat 4 read as the sRGB twin of itself";
    stored.version = 1;
    stored.format = kTexFormatRGB24;
    // Under version 1 the same field is a TextureFormat, which goes through the table with the
    // sRGB column chosen by the stored colour space.
    EXPECT_EQ(Read<Texture2DArray>(stored)->GetGraphicsFormat(), GetGraphicsFormatColumn(kTexFormatRGB24, true));
}
} // namespace Texture2DArrayTests
