// Texture2D pixel access: the access gate's messages once per texture,
// empty rectangles, undefined images, bilinear reads of unreadable
// textures, GetPixels32 and SetPixels32, and ReadPixels' checks, rectangle,
// flip and mip rebuild against a device that records what it reads.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "tests/Runtime/Graphics/TextureDecoderTestSupport.h"
#include "tests/Runtime/Graphics/TextureTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace Texture2DPixelsTests
{
// The two flags sit in separate bytes of ReadPixels' last argument. The cases below pass one of
// them or zero, so the two are not tested together.
constexpr uint32_t kFlip = 0xFF;
constexpr uint32_t kRebuildMips = 0xFF00;

// Reads write row r of the rectangle as 10 + r in every byte.
class RowPatternDevice : public TextureRecordingDevice
{
public:
    // Runs the base version first, because LastRead looks for the "readpixels" record among the
    // device's calls, then paints the destination so that a test can tell from a byte which source
    // row it came from.
    bool ReadPixels(ImageReference& dst, int32_t left, int32_t bottom, int32_t width, int32_t height, int32_t destX, int32_t destY) override
    {
        TextureRecordingDevice::ReadPixels(dst, left, bottom, width, height, destX, destY);
        const int32_t bytesPerPixel = GetBytesPerPixel(dst.GetFormat());
        // The fill starts at destX and covers width pixels, so bytes beside the rectangle keep
        // what the test put there. A read 90 pixels wide at destX 0 in RGBA32 paints bytes 0 to
        // 359 of a row and leaves byte 360 on.
        for (int32_t row = 0; row < height; ++row)
            std::memset(dst.GetPixels() + size_t(destY + row) * size_t(dst.GetRowBytes()) + size_t(destX * bytesPerPixel), 10 + row,
                        size_t(width * bytesPerPixel));
        return true;
    }
};

// The last decode asked for: source format, size and destination size; fills with 0xDE.
std::vector<int32_t> gDecoded;
// Stands in for a real block decoder. It overwrites the one global record, so a test sees the
// latest call, and it fills four bytes per destination pixel: 4 x 4 gives 64 bytes of 0xDE. The
// source bytes are not looked at.
bool RecordingDecoder(int32_t sourceFormat, int32_t, int32_t width, int32_t height, const uint8_t*, int32_t destinationWidth, int32_t destinationHeight,
                      uint8_t* destination)
{
    gDecoded = {sourceFormat, width, height, destinationWidth, destinationHeight};
    std::memset(destination, 0xDE, size_t(destinationWidth) * size_t(destinationHeight) * 4);
    return true;
}

class Texture2DPixelsTest : public TextureDeviceTest
{
protected:
    // Replaces the device the base fixture made with one that paints its reads. Both global device
    // pointers are cleared before the old device is deleted, so neither points at freed memory
    // while the new one is built.
    void SetUp() override
    {
        TextureDeviceTest::SetUp();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        delete m_Device;
        m_Device = new RowPatternDevice();
        SetRealGfxDevice(m_Device);
        SetGfxDevice(m_Device);
    }
    // A mipCount of 1 makes a single level. Other values also set the mip chain flag, and 0 then
    // asks for the full chain.
    Texture2D* Make(int32_t width, int32_t height, int32_t format = kTexFormatRGBA32, int32_t mipCount = 1)
    {
        Texture2D* texture = NewRegisteredObject<Texture2D>();
        texture->Reset();
        // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and so
        // cannot be used in a function that returns a pointer.
        EXPECT_TRUE(texture->InitializeStorage(width, height, format, mipCount != 1 ? kTextureCreationMipChain : 0, 1, mipCount));
        // The cast writes to the storage directly, past the texture's own access checks. The 0x33
        // fill covers the levels below level 0 too, which lets a test see whether a mip rebuild
        // replaced them.
        if (SharedTextureData* data = const_cast<SharedTextureData*>(texture->GetPixelData()))
            std::memset(data->data.data(), 0x33, data->data.size());
        return texture;
    }
    // The name is set because the gate's messages quote it. Apply's second argument drops the CPU
    // copy after the upload, and that is what makes later pixel calls fail.
    Texture2D* Unreadable(const char* name)
    {
        Texture2D* texture = Make(4, 4);
        texture->SetName(name);
        texture->Apply(false, true);
        return texture;
    }
    // Searches from the newest call backwards and returns null if nothing was read, which is how a
    // test sees that a check stopped the request before the device. The pointer leads into the
    // calls vector, so it must not be used after that vector changes.
    const TextureRecordingDevice::Call* LastRead() const
    {
        for (auto call = m_Device->calls.rbegin(); call != m_Device->calls.rend(); ++call)
            if (call->op == "readpixels")
                return &*call;
        return nullptr;
    }
};

TEST_F(Texture2DPixelsTest, TheAccessGateSpeaksOncePerTextureAndMessage)
{
    ColorRGBAf colors[16];
    ScopedLogCapture capture;
    Texture2D* first = Unreadable("first");
    Texture2D* second = Unreadable("second");
    // Six refused calls on the first texture, reads and writes mixed, must leave one message, so
    // GetPixels and SetPixels share the same record of what was said. The second texture still
    // gets its own message, so that record is kept per texture.
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_FALSE(first->GetPixels(0, 0, 4, 4, 0, colors, 0));
        first->SetPixels(0, 0, 4, 4, colors, 16, 0, 0);
        EXPECT_FALSE(second->GetPixels(0, 0, 4, 4, 0, colors, 0));
    }
    EXPECT_EQ(capture.CountContaining("Texture 'first' is not readable"), 1u);
    EXPECT_EQ(capture.CountContaining("Texture 'second' is not readable"), 1u);
    // A refused bilinear read has no result flag to return, so it answers with opaque white. The
    // count stays at 2 because this texture's message was already given.
    const ColorRGBAf white = first->GetPixelBilinear(0, 0.5f, 0.5f);
    EXPECT_EQ(white.r, 1.0f);
    EXPECT_EQ(white.a, 1.0f);
    EXPECT_EQ(capture.Count(), 2u) << "bilinear reads pass the same gate";

    // Reset without InitializeStorage leaves a texture that has had no pixels at all. The gate
    // words this differently from a texture whose data was dropped.
    Texture2D* empty = NewRegisteredObject<Texture2D>();
    empty->Reset();
    empty->SetName("empty");
    EXPECT_FALSE(empty->GetPixels(0, 0, 1, 1, 0, colors, 0));
    EXPECT_FALSE(empty->GetPixels(0, 0, 1, 1, 0, colors, 0));
    EXPECT_EQ(capture.CountContaining("Texture 'empty' has no data"), 1u);
}

TEST_F(Texture2DPixelsTest, EmptyRectanglesAndUndefinedImages)
{
    ScopedLogCapture capture;
    Texture2D* unreadable = Unreadable("gone");
    // The zero width has to be noticed before the readability gate, or this call would log a
    // message. The null colours with a count of 0 must be accepted as well.
    unreadable->SetPixels(0, 0, 0, 4, nullptr, 0, 0, 0);
    EXPECT_EQ(capture.Count(), 0u) << "nothing to write, nothing said";

    Texture2D* texture = Make(4, 4);
    ColorRGBAf sentinel[1] = {ColorRGBAf{7, 7, 7, 7}};
    // An empty read counts as success, unlike a refused one. The 7s lie outside the normal colour
    // range, so a stray write would show.
    EXPECT_TRUE(texture->GetPixels(0, 0, 4, 0, 0, sentinel, 0));
    EXPECT_EQ(sentinel[0].r, 7.0f) << "an empty rectangle writes nothing";
    ColorRGBAf colors[16];
    // The last argument, 1, is past the end of the range 0 - 0, as the texture has one image. The
    // call fails before it fills the colours.
    EXPECT_FALSE(texture->GetPixels(0, 0, 4, 4, 0, colors, 1));
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_NE(capture.Entry(0).message.find("called on an undefined image (valid values are 0 - 0"), std::string::npos)
        << capture.Entry(0).message;
}

TEST_F(Texture2DPixelsTest, GetPixels32NeedsTheWholeLevelAndDecodesSmallBlockLevels)
{
    Texture2D* texture = Make(4, 2);
    std::vector<ColorRGBA> colors(8);
    {
        ScopedLogCapture capture;
        // The level holds 4 x 2 = 8 pixels, so 7 is one too few. The request is refused as a whole
        // instead of being cut to fit.
        EXPECT_FALSE(texture->GetPixels32(0, colors.data(), 7));
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, "GetPixels32 failed: insufficent pixel buffer size (7), must be at least 4 x 2");
    }
    EXPECT_TRUE(texture->GetPixels32(0, colors.data(), 8));
    EXPECT_EQ(colors[7].r, 0x33);

    // Level 3 of 32² is 4×4: one whole DXT1 block, decoded straight into the colours.
    Texture2D* blocks = Make(32, 32, kTexFormatDXT1, 0);
    // The starting alpha of 4 differs from the decoder's 0xDE, so the check on the last pixel
    // shows that the decoder reached the end of the buffer.
    std::vector<ColorRGBA> level3(16, ColorRGBA{1, 2, 3, 4});
    {
        ScopedCompressedTextureDecoder decoder(&RecordingDecoder);
        EXPECT_TRUE(blocks->GetPixels32(3, level3.data(), 16));
    }
    // The destination size equals the level size, 32 >> 3 = 4 on both sides, so no larger
    // temporary image was decoded and cropped.
    EXPECT_EQ(gDecoded, (std::vector<int32_t>{kTexFormatDXT1, 4, 4, 4, 4}));
    EXPECT_EQ(level3[15].a, 0xDE) << "the decoder's colours";

    Texture2D* degenerate = NewRegisteredObject<Texture2D>();
    degenerate->Reset();
    // InitializeStorage is bypassed here: adopting a 0 x 0 block gives a texture that has data but
    // no pixels. The access gate lets it through, and the size check has to catch it.
    SharedTextureData* nothing = SharedTextureData::Create(kMemTexture, 0, 0, kTexFormatRGBA32, 0, 1, 1, false, false);
    ASSERT_TRUE(degenerate->AdoptPixelData(nothing));
    // The texture took its own reference on adoption, so the one from Create is given back here.
    nothing->Release();
    ScopedLogCapture capture;
    EXPECT_FALSE(degenerate->GetPixels32(0, colors.data(), 8));
    EXPECT_EQ(capture.CountContaining("GetPixels32 called on a degenerate image (dimensions 0x0)"), 1u);
}

TEST_F(Texture2DPixelsTest, SetPixels32OnAFloatTextureNamesItsFormatAndWritesNothing)
{
    Texture2D* texture = Make(2, 2, kTexFormatRGBAFloat);
    // Copies the bytes instead of keeping the pointer, because a write in place would change both
    // sides of the later comparison.
    const std::vector<uint8_t> before(texture->GetPixelData()->data.begin(), texture->GetPixelData()->data.end());
    const std::vector<ColorRGBA> colors(4, ColorRGBA{9, 9, 9, 9});
    ScopedLogCapture capture;
    texture->SetPixels32(0, colors.data(), colors.size());
    ASSERT_EQ(capture.Count(), 1u);
    // With a start position of 0, rfind matches at the beginning of the message or not at all, so
    // this is a prefix test. The format's name that follows is left unchecked.
    EXPECT_EQ(capture.Entry(0).message.rfind("SetPixels32 can only be called on a RGBA32 or BGRA32 texture but is being called on GraphicsFormat", 0),
              0u)
        << capture.Entry(0).message;
    EXPECT_EQ(std::vector<uint8_t>(texture->GetPixelData()->data.begin(), texture->GetPixelData()->data.end()), before);
}

TEST_F(Texture2DPixelsTest, ReadPixelsChecksInOrderThenReadsTheClippedRectangle)
{
    struct Case
    {
        const char* name;
        int32_t sourceX, width, height, destX;
        uint32_t flags;
        bool backBuffer;
        const char* message; // "" for none
        bool reads;
        // What the device should be asked for after clipping. Both are ignored when reads is
        // false.
        int32_t readX, readWidth;
    };
    // A destX of 128 is one past the last column, 127. A source from -10 loses its first 10
    // columns, so 100 wide becomes 90 from 0. The back buffer case gives a message and still
    // reads, so that message is a warning and not a refusal.
    const Case cases[] = {
        {"destX at the width", 0, 4, 1, 128, 0, false, "Trying to read pixels out of bounds", false, 0, 0},
        {"negative width", 0, -1, 1, 0, 0, false, "Negative read pixels rectangle width|height", false, 0, 0},
        {"source from -10, 100 wide", -10, 100, 1, 0, 0, false, "", true, 0, 90},
        {"flipped", 0, 2, 3, 0, kFlip, false, "", true, 0, 2},
        {"mips rebuilt", 0, 128, 4, 0, kRebuildMips, false, "", true, 0, 128},
        {"back buffer outside a frame", 0, 4, 1, 0, 0, true, "ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.",
         true, 0, 4},
    };
    for (const Case& c : cases)
    {
        Texture2D* texture = Make(128, 4, kTexFormatRGBA32, 0);
        // Making the texture may have left calls of its own. Clearing them here means LastRead
        // finds this case's read or nothing.
        device().calls.clear();
        // The device draws to its back buffer: only outside a frame is that a warning.
        if (!c.backBuffer)
            device().BeginFrame();
        ScopedLogCapture capture;
        texture->ReadPixels(0, c.sourceX, 0, c.width, c.height, c.destX, 0, c.flags);
        if (!c.backBuffer)
            device().EndFrame();
        ASSERT_EQ(capture.Count(), *c.message ? 1u : 0u) << c.name;
        if (*c.message)
        {
            EXPECT_EQ(capture.Entry(0).message, c.message) << c.name;
        }
        const TextureRecordingDevice::Call* read = LastRead();
        ASSERT_EQ(read != nullptr, c.reads) << c.name;
        if (!read)
            continue;
        EXPECT_EQ(read->x, c.readX) << c.name;
        EXPECT_EQ(read->width, c.readWidth) << c.name;
        const SharedTextureData& data = *texture->GetPixelData();
        if (c.flags == kFlip)
        {
            // Rows 10, 11, 12 as read, written bottom row last.
            EXPECT_EQ(data.data[0], 12) << c.name;
            // Row 2 starts at byte 2 * 128 * 4 = 1024, because a row spans the texture's 128
            // pixels and not the 2 that were read.
            EXPECT_EQ(data.data[size_t(2 * 128 * 4)], 10) << c.name;
        }
        else if (c.flags == kRebuildMips)
        {
            // Level 1 follows the 128 * 4 * 4 = 2048 bytes of level 0. The average of 10 and 11 is
            // 10.5, so either rounding passes, while a level that was not rebuilt would still hold
            // 0x33.
            const uint8_t level1 = data.data[size_t(128 * 4 * 4)];
            EXPECT_TRUE(level1 == 10 || level1 == 11) << c.name << ": level 1 averages rows 10 and 11, got " << int32_t(level1);
        }
        else if (c.reads && c.readWidth == 90)
        {
            // Column 89 is the last of the 90 read, at byte 356. Column 90, at byte 360, shows
            // that clipping also shortened the write.
            EXPECT_EQ(data.data[size_t(89 * 4)], 10) << c.name;
            EXPECT_EQ(data.data[size_t(90 * 4)], 0x33) << c.name << ": column 90 is left alone";
        }
    }
}
} // namespace Texture2DPixelsTests
