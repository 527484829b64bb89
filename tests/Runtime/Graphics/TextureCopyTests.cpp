// Texture copies and conversions: the checks in their order, the CPU copies
// of readable data kept in step, and what reaches the device.
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TextureBlit.h"
#include "Runtime/Graphics/TextureCopy.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/WebCamTexture.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Utilities/Format.h"
#include "tests/Runtime/Graphics/RenderTextureTestSupport.h"
#include "tests/Support/BuiltinShaderFiles.h"

namespace TextureCopyTesting
{
// Runs copies against a device that logs its calls. A Texture2D made here has readable CPU bytes
// as well as a device texture, and a copy has to serve both, so the tests look in three places:
// the return value with the captured messages, the bytes behind Bytes, and the Copies lines. The
// log accumulates until ClearLog, which is why tests clear it once their textures have been made.
class TextureCopyTest : public RenderTextureTest
{
protected:
    void SetUp() override
    {
        RenderTextureTest::SetUp();
        RenderBufferManager::InitializeClass();
        GraphicsCaps& caps = GetGraphicsCaps();
        // Turns on the five low bits, among them 0x10, without which ConvertTexture refuses to
        // run. A test that needs less lowers it itself.
        caps.copyTextureSupport = 0x1f;
        for (bool sRGB : {false, true})
            caps.formatUsages[GetGraphicsFormatColumn(kTexFormatDXT5, sRGB)] = ~0u;
    }
    void TearDown() override
    {
        RenderBufferManager::CleanupClass();
        RenderTextureTest::TearDown();
    }
    static Texture2D* Make2D(int32_t width, int32_t height, int32_t format, bool mips = false)
    {
        Texture2D* texture = NewRegisteredObject<Texture2D>();
        // A mip count of 0 together with the mip flag asks for the full chain: 512 by 512 gets 10
        // levels, as a test below asserts. Without mips the count is 1.
        EXPECT_TRUE(texture->InitializeStorage(width, height, format, mips ? kTextureCreationMipChain : 0, 1, mips ? 0 : 1));
        return texture;
    }
    // Start of the CPU pixels, level 0 first with the smaller levels behind it. The pointer leads
    // into the texture's own storage, so writing through it changes the readable data but uploads
    // nothing.
    static uint8_t* Bytes(Texture2D* texture) { return texture->GetPrivatePixelData()->data.data(); }
    // Every device copy, in order.
    std::vector<std::string> Copies() { return Lines("CopyTexture"); }
};

TEST_F(TextureCopyTest, SubresourceChecksRunInOrderAndReportTheFirstFailure)
{
    Texture2D* a = Make2D(4, 4, kTexFormatRGBA32);
    Texture2D* b = Make2D(4, 4, kTexFormatRGBA32);
    RenderTextureDesc huge = Desc(100000, 4);
    RenderTexture* uncreatable = Make(huge);
    // Some rows carry two wrong arguments to fix the order of the checks. With source mip 1 and
    // destination element 7 the mip is reported; with elements 6 and 7 the source is. Textures a
    // and b have one mip and one element, so 0 is their only valid index.
    struct Case
    {
        Texture* src;
        int32_t srcElement, srcMip;
        Texture* dst;
        int32_t dstElement, dstMip;
        const char* message;
    } cases[] = {
        {nullptr, 0, 0, b, 0, 0, "Graphics.CopyTexture called with null source texture"},
        {a, 0, 0, nullptr, 0, 0, "Graphics.CopyTexture called with null destination texture"},
        {uncreatable, 0, 0, b, 0, 0, "Graphics.CopyTexture source render texture could not be created."},
        {a, 0, 0, uncreatable, 0, 0, "Graphics.CopyTexture destination render texture could not be created."},
        {a, 0, 1, b, 7, 0, "Graphics.CopyTexture called with invalid source mip level (got 1, have 1 mips)"},
        {a, 0, 0, b, 7, -1, "Graphics.CopyTexture called with invalid destination mip level (got -1, have 1 mips)"},
        {a, 6, 0, b, 7, 0, "Graphics.CopyTexture called with invalid source element index (got 6, have 1 elements/layers)"},
        {a, 0, 0, b, 1, 0, "Graphics.CopyTexture called with invalid destination element index (got 1, have 1 elements/layers)"},
        {a, 0, 0, a, 0, 0, "Graphics.CopyTexture called with identical source and destination element (srcElement 0, srcMip 0, dstElement 0, "
                           "dstMip 0)."},
    };
    Device().ClearLog();
    for (const Case& c : cases)
    {
        ScopedLogCapture capture;
        EXPECT_FALSE(CopyTextureElementMip(c.src, c.srcElement, c.srcMip, c.dst, c.dstElement, c.dstMip)) << c.message;
        // The render texture's own creation error comes first.
        ASSERT_GE(capture.Count(), 1u) << c.message;
        EXPECT_EQ(capture.Entry(capture.Count() - 1).message, c.message);
        EXPECT_EQ(capture.CountContaining("Graphics.CopyTexture"), 1u) << c.message;
    }
    EXPECT_TRUE(Copies().empty());
}

TEST_F(TextureCopyTest, WholeCopiesRefuseTheSameTextureAndDataOfAnotherSizeBeforeTheDevice)
{
    Texture2D* mipped = Make2D(8, 8, kTexFormatRGBA32, true);
    Device().ClearLog();
    {
        ScopedLogCapture capture;
        EXPECT_FALSE(CopyTexture(mipped, mipped));
        EXPECT_EQ(capture.Entry(0).message, "Graphics.CopyTexture(Texture, Texture) called with identical source and destination texture.");
    }

    // 16 pixels at 4 bytes make 64, at 3 bytes 48. A whole copy does not convert between formats,
    // so unequal sizes are refused; the element copy further down accepts the same pair of formats
    // and converts.
    Texture2D* rgba = Make2D(4, 4, kTexFormatRGBA32);
    Texture2D* rgb = Make2D(4, 4, kTexFormatRGB24);
    {
        ScopedLogCapture capture;
        EXPECT_FALSE(CopyTexture(rgba, rgb));
        EXPECT_EQ(capture.Entry(0).message,
                  "Graphics.CopyTexture called with mismatching texture data sizes, perhaps formats are incompatible? (srcsize=64 dstsize=48)");
    }
    EXPECT_TRUE(Copies().empty());

    Texture2D* other = Make2D(4, 4, kTexFormatRGBA32);
    Bytes(rgba)[5] = 77;
    EXPECT_TRUE(CopyTexture(rgba, other));
    EXPECT_EQ(Bytes(other)[5], 77);
    EXPECT_EQ(Copies(), (std::vector<std::string>{"CopyTexture " + std::to_string(rgba->GetTextureID()) + " " +
                                                  std::to_string(other->GetTextureID())}));
}

TEST_F(TextureCopyTest, OneMipOfATextureCopiesOntoAnotherMipOfTheSameTexture)
{
    Texture2D* texture = Make2D(8, 8, kTexFormatRGBA32, true);
    uint8_t* level1 = Bytes(texture) + 256;
    level1[0] = 99;
    Device().ClearLog();
    // Source and destination are the same texture but not the same mip, and only an identical
    // element and mip is refused. The whole 4 by 4 level 1 lands at (2, 2), so its first pixel
    // goes to index 2 * 8 + 2 = 18, byte 72.
    EXPECT_TRUE(CopyTextureRegion(texture, 0, 1, 0, 0, 4, 4, texture, 0, 0, 2, 2));
    EXPECT_EQ(Bytes(texture)[4 * (2 * 8 + 2)], 99);
    const std::string id = std::to_string(texture->GetTextureID());
    EXPECT_EQ(Copies(), (std::vector<std::string>{"CopyTextureRegion " + id + " 0 1 0 0 4 4 " + id + " 0 0 2 2"}));
}

TEST_F(TextureCopyTest, ElementMipCopiesConvertReadableLevelsAndRefuseCompressedOnes)
{
    Texture2D* rgba = Make2D(4, 4, kTexFormatRGBA32);
    Texture2D* rgb = Make2D(4, 4, kTexFormatRGB24);
    // Pixel 5 is (1, 1) in a row of four. It starts at byte 20 here and at byte 15 in the
    // three-byte format, where the alpha of 40 is dropped.
    uint8_t* pixel = Bytes(rgba) + 4 * 5;
    pixel[0] = 10, pixel[1] = 20, pixel[2] = 30, pixel[3] = 40;
    Device().ClearLog();
    EXPECT_TRUE(CopyTextureElementMip(rgba, 0, 0, rgb, 0, 0));
    const uint8_t* converted = Bytes(rgb) + 3 * 5;
    EXPECT_EQ(std::vector<int>(converted, converted + 3), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(Copies().size(), 1u);

    Texture2D* compressed = Make2D(8, 8, kTexFormatDXT5);
    Texture2D* plain = Make2D(8, 8, kTexFormatRGBA32);
    Device().ClearLog();
    ScopedLogCapture capture;
    // An element copy with readable data on both sides has to convert it, which it does not do for
    // this compressed source. It warns and returns false before the device is called, whereas the
    // region copy in the next test goes on to the device.
    EXPECT_FALSE(CopyTextureElementMip(compressed, 0, 0, plain, 0, 0));
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).logType, LogType::Warning);
    EXPECT_EQ(capture.Entry(0).message,
              Format("Graphics.CopyTexture with a region will not copy readable texture data for compressed formats (source texture format %i)",
                     int32_t(GetTextureGraphicsFormat(*compressed)))
                  .c_str());
    EXPECT_TRUE(Copies().empty());
}

TEST_F(TextureCopyTest, RegionCopiesSkipCompressedCpuDataAndReachTheDeviceAsGiven)
{
    Texture2D* compressed = Make2D(8, 8, kTexFormatDXT5);
    Texture2D* plain = Make2D(8, 8, kTexFormatRGBA32);
    // 8 * 8 * 4 = 256 bytes, taken to show that the region copy leaves the readable data alone
    // while still copying on the device.
    const std::vector<uint8_t> before(Bytes(plain), Bytes(plain) + 256);
    Device().ClearLog();
    {
        ScopedLogCapture capture;
        EXPECT_TRUE(CopyTextureRegion(compressed, 0, 0, 0, 0, 4, 4, plain, 0, 0, 4, 4));
        EXPECT_EQ(capture.CountContaining("will not copy readable texture data"), 1u);
    }
    EXPECT_EQ(std::vector<uint8_t>(Bytes(plain), Bytes(plain) + 256), before);
    Texture2D* other = Make2D(8, 8, kTexFormatRGBA32);
    // A width of 0 is accepted and passed on as given; an empty region is not an error.
    EXPECT_TRUE(CopyTextureRegion(other, 0, 0, 3, 2, 0, 5, plain, 0, 0, 1, 1));
    const std::string src = std::to_string(compressed->GetTextureID()), dst = std::to_string(plain->GetTextureID());
    EXPECT_EQ(Copies(), (std::vector<std::string>{"CopyTextureRegion " + src + " 0 0 0 0 4 4 " + dst + " 0 0 4 4",
                                                  "CopyTextureRegion " + std::to_string(other->GetTextureID()) + " 0 0 3 2 0 5 " + dst +
                                                      " 0 0 1 1"}));

    // A region may reach the edge but not pass it: 4 + 5 = 9 and 7 + 2 = 9 both exceed the 8
    // pixels. In the last row 0x7fffffff + 1 does not fit in a signed 32-bit integer, so the check
    // must refuse it without being misled by a wrapped sum.
    struct Case
    {
        int32_t srcX, srcY, width, height, dstX, dstY;
        const char* message;
    } refused[] = {
        {-1, 0, 1, 1, 0, 0, "Graphics.CopyTexture called with negative region coordinate or size (srcX -1, srcY 0, srcWidth 1, srcHeight 1, dstX "
                            "0, dstY 0)"},
        {4, 0, 5, 1, 0, 0, "Graphics.CopyTexture called with region not fitting in source element (srcX 4, srcY 0, srcWidth 5, srcHeight 1, srcMip "
                           "0)"},
        {0, 0, 2, 2, 7, 0, "Graphics.CopyTexture called with region not fitting in destination element (dstX 7, dstY 0, srcWidth 2, srcHeight 2, "
                           "dstMip 0)"},
        {0x7fffffff, 0, 1, 1, 0, 0, "Graphics.CopyTexture called with region not fitting in source element (srcX 2147483647, srcY 0, srcWidth 1, "
                                    "srcHeight 1, srcMip 0)"},
    };
    Device().ClearLog();
    for (const Case& c : refused)
    {
        ScopedLogCapture capture;
        EXPECT_FALSE(CopyTextureRegion(other, 0, 0, c.srcX, c.srcY, c.width, c.height, plain, 0, 0, c.dstX, c.dstY));
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, c.message);
    }
    EXPECT_TRUE(Copies().empty());
}

TEST_F(TextureCopyTest, RegionCopiesBlitTheRectangleOfReadableData)
{
    Texture2D* src = Make2D(4, 4, kTexFormatRGBA32);
    Texture2D* dst = Make2D(4, 4, kTexFormatRGBA32);
    std::memset(Bytes(dst), 0, 64);
    for (int32_t i = 0; i < 64; ++i)
        Bytes(src)[i] = uint8_t(i);
    // Pixel (1, 1) is number 5, bytes 20 to 23, and moves to (0, 3), number 12, byte 48. With a
    // width of 2, pixel 14 lies just past the rectangle and stays 0.
    EXPECT_TRUE(CopyTextureRegion(src, 0, 0, 1, 1, 2, 1, dst, 0, 0, 0, 3));
    // Pixel (1, 1) and (2, 1) of the source land at (0, 3) and (1, 3).
    EXPECT_EQ(Bytes(dst)[4 * 12], 4 * 5);
    EXPECT_EQ(Bytes(dst)[4 * 13], 4 * 6);
    EXPECT_EQ(Bytes(dst)[4 * 14], 0);
}

TEST_F(TextureCopyTest, DepthRegionsCopyWholeSubresourcesOnlyAndVolumesSendTheirSliceAsZ)
{
    GetGraphicsCaps().hasDepthTexture = true;
    for (int32_t format : {kGraphicsFormatDepthAuto, RenderTexture::GetDepthPlaceholderColorFormat()})
        GetGraphicsCaps().formatUsages[format] = ~0u;
    RenderTextureDesc desc = Desc(8, 8, 1, 1);
    desc.colorFormat = kGraphicsFormatDepthAuto;
    RenderTexture* depth = Make(desc);
    RenderTexture* target = Make(desc);
    ASSERT_TRUE(depth->IsDepthTexture());
    Device().ClearLog();
    // A region that covers the whole 8 by 8 subresource is sent as an element copy. The 4 by 8 one
    // is refused, and the log further down holds just the first.
    EXPECT_TRUE(CopyTextureRegion(depth, 0, 0, 0, 0, 8, 8, target, 0, 0, 0, 0));
    {
        ScopedLogCapture capture;
        EXPECT_FALSE(CopyTextureRegion(depth, 0, 0, 0, 0, 4, 8, target, 0, 0, 0, 0));
        EXPECT_EQ(capture.Entry(0).message, "Graphics.CopyTexture called with depth resource with region not fitting whole subresource");
    }
    const std::string d = std::to_string(depth->GetTextureID()), t = std::to_string(target->GetTextureID());
    EXPECT_EQ(Copies(), (std::vector<std::string>{"CopyTextureElement " + d + " 0 0 " + t + " 0 0"}));

    Texture3D* a = NewRegisteredObject<Texture3D>();
    Texture3D* b = NewRegisteredObject<Texture3D>();
    ASSERT_TRUE(a->InitializeStorage(4, 4, 4, kGraphicsFormatRGBA8UNorm, 0, 1));
    ASSERT_TRUE(b->InitializeStorage(4, 4, 4, kGraphicsFormatRGBA8UNorm, 0, 1));
    Device().ClearLog();
    // For a volume the region copy passes slices 2 and 3 through as given. The element copy sends
    // element 0 on both sides instead, in line with GetReadableImageData, where element 0 of a
    // volume spans all its slices.
    EXPECT_TRUE(CopyTextureRegion(a, 2, 0, 0, 0, 4, 4, b, 3, 0, 0, 0));
    EXPECT_TRUE(CopyTextureElementMip(a, 2, 0, b, 3, 0));
    const std::string x = std::to_string(a->GetTextureID()), y = std::to_string(b->GetTextureID());
    EXPECT_EQ(Copies(), (std::vector<std::string>{"CopyTextureRegion " + x + " 2 0 0 0 4 4 " + y + " 3 0 0 0", "CopyTextureElement " + x +
                                                                                                                      " 0 0 " + y + " 0 0"}));
}

TEST_F(TextureCopyTest, ElementCopiesNeedEqualMipCountsAndKeepTheMipsBeforeAFailure)
{
    Texture2D* ten = Make2D(512, 512, kTexFormatRGBA32, true);
    ASSERT_EQ(ten->GetStoredMipCount(), 10);
    Texture2D* fewer = NewRegisteredObject<Texture2D>();
    ASSERT_TRUE(fewer->InitializeStorage(512, 512, kTexFormatRGBA32, kTextureCreationMipChain, 1, 9));
    Device().ClearLog();
    {
        ScopedLogCapture capture;
        EXPECT_FALSE(CopyTextureElement(ten, 0, fewer, 0));
        EXPECT_EQ(capture.Entry(0).message, "Graphics.CopyTexture called with mismatching mip counts (src 10 dst 9)");
    }
    EXPECT_TRUE(Copies().empty());

    // DXT5 and Alpha8 levels have the same length down to 4x4; at 2x2 (mip 3)
    // they differ and the compressed source ends the copy.
    Texture2D* compressed = Make2D(16, 16, kTexFormatDXT5, true);
    // DXT5 uses 16 bytes for each 4 by 4 block: 256, 64 and 16 bytes for 16, 8 and 4 pixels a
    // side, the same as one byte a pixel. At 2 by 2 it still needs a whole block of 16 against 4
    // bytes.
    Texture2D* alpha = Make2D(16, 16, kTexFormatAlpha8, true);
    ASSERT_EQ(compressed->GetStoredMipCount(), alpha->GetStoredMipCount());
    // The result is false although mips 0 to 2 have already been copied; nothing is rolled back,
    // so a failed element copy can leave the destination partly written.
    EXPECT_FALSE(CopyTextureElement(compressed, 0, alpha, 0));
    const std::vector<std::string> copies = Copies();
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(copies[2], "CopyTextureElement " + std::to_string(compressed->GetTextureID()) + " 0 2 " + std::to_string(alpha->GetTextureID()) +
                             " 0 2");
}

TEST_F(TextureCopyTest, GraphicsFormatFollowsTheColourSpaceAndIsNoneWithoutAFormat)
{
    Texture2D* texture = Make2D(4, 4, kTexFormatRGBA32);
    // The texture's stored colour space stays 1 throughout. Only the global setting changes, and
    // with it the answer: 4 under colour space 1, 8 under 0.
    texture->SetStoredColorSpace(1);
    SetColorSpace(1);
    EXPECT_EQ(GetTextureGraphicsFormat(*texture), 4u);
    SetColorSpace(0);
    EXPECT_EQ(GetTextureGraphicsFormat(*texture), 8u);
    EXPECT_EQ(GetTextureGraphicsFormat(*NewRegisteredObject<Texture2D>()), 0u);
}

TEST_F(TextureCopyTest, ReadableImageDataIsTheElementOfEachKindWithItsSize)
{
    GetGraphicsCaps().hasTextureArrays = true;
    GetGraphicsCaps().has3DTexture = true;
    Texture2D* flat = Make2D(4, 4, kTexFormatRGBA32);
    Cubemap* cube = NewRegisteredObject<Cubemap>();
    cube->Reset();
    ASSERT_TRUE(cube->InitializeStorage(4, 4, kGraphicsFormatRGBA8UNorm, 0, 1));
    Texture2DArray* array = NewRegisteredObject<Texture2DArray>();
    array->Reset();
    ASSERT_TRUE(array->InitializeStorage(4, 4, 3, kGraphicsFormatRGBA8UNorm, 0, 1));
    Texture3D* volume = NewRegisteredObject<Texture3D>();
    volume->Reset();
    ASSERT_TRUE(volume->InitializeStorage(4, 4, 2, kGraphicsFormatRGBA8UNorm, 0, 1));
    // Elements are 4 * 4 * 4 = 64 bytes apart in the cube and the array. Element 0 of the volume
    // covers both slices, so its size is 128. An index one past the end, or -1, gives null and
    // size 0.
    struct Case
    {
        Texture* texture;
        int32_t element;
        const uint8_t* expected;
        uint64_t size;
    };
    const Case cases[] = {
        {flat, 0, Bytes(flat), 64},
        {flat, 1, nullptr, 0},
        {cube, 2, Bytes(cube) + 2 * 64, 64},
        {cube, 6, nullptr, 0},
        {array, 1, array->GetPixelDataForWrite() + 64, 64},
        {array, 3, nullptr, 0},
        {volume, 0, volume->GetPixelDataForWrite(), 128},
        {flat, -1, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        uint32_t format = 0;
        // Starts at a value no case expects, so a size of 0 on failure must have been written by
        // the call.
        uint64_t size = 99;
        EXPECT_EQ(GetReadableImageData(*c.texture, c.element, format, &size), c.expected) << c.texture->GetType()->GetName() << " " << c.element;
        EXPECT_EQ(size, c.size) << c.texture->GetType()->GetName() << " " << c.element;
    }

    // A playing webcam supplies its frame through these overrides. The size follows from the
    // reported dimensions, 2 * 3 pixels at 4 bytes = 24, which is the length of frame.
    class PlayingWebCam final : public WebCamTexture
    {
    public:
        bool IsPlaying() const override { return true; }
        int32_t GetDataWidth() const override { return 2; }
        int32_t GetDataHeight() const override { return 3; }
        const uint8_t* GetImageData() const override { return frame; }
        uint8_t frame[24] = {};
    } webcam;
    uint64_t size = 0;
    EXPECT_EQ(GetReadableImageData(webcam, size), webcam.frame);
    EXPECT_EQ(size, 24u);
    // A webcam that is not playing has no image. size still holds 24 from the call before, so the
    // 0 shows that it was reset.
    EXPECT_EQ(GetReadableImageData(WebCamTexture(), size), nullptr);
    EXPECT_EQ(size, 0u);
}

// A conversion draws into a temporary render texture and then copies the result into the
// destination. The log shows how often it drew but not for which face, so a listener reads that
// value as each draw happens.
class ConvertTextureTest : public TextureCopyTest
{
protected:
    static void RecordFaceIndex(const GfxDeviceCall& call)
    {
        if (std::string(call.line.c_str()).rfind("DrawBuffers", 0) != 0)
            return;
        // _faceIndex is one global value rewritten for each face, so it has to be read during the
        // draw; afterwards only the last would be left. An unset value is recorded as -1.
        const float* face = GetGlobalShaderPropertySheet().FindFloat(PropertyIDFromName("_faceIndex"));
        s_Faces.push_back(face ? int32_t(*face) : -1);
    }
    static std::vector<int32_t> s_Faces;
};
std::vector<int32_t> ConvertTextureTest::s_Faces;

TEST_F(ConvertTextureTest, RefusalsComeBeforeAnyDrawing)
{
    Texture2D* src = Make2D(4, 4, kTexFormatRGBA32);
    Texture2D* dst = Make2D(4, 4, kTexFormatRGB24);
    RenderTexture* target = Make(Desc(4, 4));
    Texture3D* volume = NewRegisteredObject<Texture3D>();
    ASSERT_TRUE(volume->InitializeStorage(4, 4, 4, kGraphicsFormatRGBA8UNorm, 0, 1));
    // Support 0x0f lacks only bit 0x10 of the fixture's 0x1f, which is enough for a refusal. The
    // null source is reported with the wording of CopyTexture, not ConvertTexture. The volume is
    // refused for its type, although it is a valid texture with storage.
    struct Case
    {
        int32_t copySupport;
        Texture* src;
        Texture* dst;
        const char* message;
    } cases[] = {
        {0x0f, src, dst, "Graphics.ConvertTexture is not supported on the target device."},
        {0x1f, src, target, "Graphics.ConvertTexture called with a RenderTexture destination.  Please use Graphics.Blit instead."},
        {0x1f, nullptr, dst, "Graphics.CopyTexture called with null source texture"},
        {0x1f, volume, dst, "Graphics.ConvertTexture called with unsupported source and destination texture types (src=3 dst=2)"},
    };
    const std::vector<uint8_t> before(Bytes(dst), Bytes(dst) + 48);
    Device().ClearLog();
    for (const Case& c : cases)
    {
        GetGraphicsCaps().copyTextureSupport = c.copySupport;
        ScopedLogCapture capture;
        EXPECT_FALSE(ConvertTexture(c.src, 0, c.dst, 0));
        ASSERT_EQ(capture.Count(), 1u) << c.message;
        EXPECT_EQ(capture.Entry(0).message, c.message);
    }
    EXPECT_TRUE(Copies().empty());
    EXPECT_TRUE(Lines("DrawBuffers").empty());
    EXPECT_EQ(std::vector<uint8_t>(Bytes(dst), Bytes(dst) + 48), before);
    EXPECT_EQ(RenderBufferManager::Get()->GetInUseTextureCount(), 0u);
}

TEST_F(ConvertTextureTest, TwoDimensionalSourcesFillOneFaceAndCubesDrawEveryFace)
{
    ScopedBuiltinShaders shaders;
    ASSERT_TRUE(shaders.IsReady()) << shaders.Error();
    const ShaderPropertyID kMainTex = PropertyIDFromName("_MainTex");
    Texture2D* src = Make2D(4, 4, kTexFormatRGBA32);
    Cubemap* cube = NewRegisteredObject<Cubemap>();
    ASSERT_TRUE(cube->InitializeStorage(4, 4, kGraphicsFormatRGBA8UNorm, 0, 1));
    // Turned on before the conversion so that the checks after it can tell whether the setting was
    // put back.
    Device().SetSRGBWrite(true);
    Device().ClearLog();
    ASSERT_TRUE(ConvertTexture(src, 0, cube, 3));
    std::vector<std::string> copies = Copies();
    ASSERT_EQ(copies.size(), 1u);
    // Cuts off the last two numbers. Searching back from the third character from the end skips
    // the space before the final one-digit mip and finds the one before the element, which leaves
    // " 3 0": face 3, mip 0.
    EXPECT_EQ(copies[0].substr(copies[0].rfind(' ', copies[0].size() - 3)), " 3 0") << copies[0];
    // One quad, drawn with the built-in copy.
    EXPECT_EQ(Lines("DrawBuffers").size(), 1u);
    Material* copy = GetBlitMaterial(kBlitCopy);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetTexture(kMainTex), src) << "drawn with the built-in copy";
    EXPECT_TRUE(Device().GetSRGBWrite());
    EXPECT_EQ(RenderBufferManager::Get()->GetInUseTextureCount(), 0u);

    Cubemap* other = NewRegisteredObject<Cubemap>();
    ASSERT_TRUE(other->InitializeStorage(4, 4, kGraphicsFormatRGBA8UNorm, 0, 1));
    s_Faces.clear();
    Device().SetCallListener(&RecordFaceIndex);
    Device().ClearLog();
    EXPECT_TRUE(ConvertTexture(cube, 2, other, 2));
    Device().SetCallListener(nullptr);
    // Only face 2 was asked for, yet all six are drawn in order; the single copy counted below is
    // what limits the change to one face.
    EXPECT_EQ(s_Faces, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    Material* convert = GetBlitMaterial(kBlitConvertTexture);
    ASSERT_NE(convert, nullptr);
    EXPECT_EQ(convert->GetTexture(kMainTex), cube) << "drawn with the built-in conversion";
    EXPECT_EQ(convert->GetHideFlags(), 61u);
    EXPECT_EQ(Copies().size(), 1u);
    EXPECT_TRUE(Device().GetSRGBWrite());
    EXPECT_EQ(RenderBufferManager::Get()->GetInUseTextureCount(), 0u);
}
} // namespace TextureCopyTesting
