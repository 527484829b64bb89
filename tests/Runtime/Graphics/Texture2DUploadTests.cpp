// Texture2D to the device: the converted, padded and unscaled copies by
// device support, full chains for GL devices without partial ones, Apply
// that lets the CPU copy go, the upload gates and messages, the load-time
// hooks, texture quality and the streamed request's skipped levels.
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/TextureUploadInstruction.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "tests/Runtime/Graphics/TextureTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace Texture2DUploadTests
{
// Drives Texture2D uploads against a recording device and checks the calls it noted, not rendered
// pixels. Make sets the device's size support, gives a texture storage with a known byte pattern
// and empties the record; a test then triggers one path (upload, Apply, awake or streamed read)
// and looks at the record through Uploads or Count. Capabilities, renderer and texture quality are
// shared state, so they are set before the upload they should affect. The last two tests describe
// the pixels as a stream, and the final one reads a real file through the async managers.
constexpr int32_t kNPOTRestricted = 1;
constexpr int32_t kNPOTFull = 2;
constexpr int32_t kLightmapPadded = 6;

class Texture2DUploadTest : public TextureDeviceTest
{
protected:
    void TearDown() override
    {
        // The quality is static state, not a property of one texture. Left at 2, it would shrink
        // the uploads of whichever test runs next.
        Texture::SetTextureQuality(0, false);
        TextureDeviceTest::TearDown();
    }
    // mipCount is a request: 1 makes a single level without the mip flag, 0 asks for the full
    // chain (7 levels for 64 x 64) and 3 keeps three.
    Texture2D* Make(int32_t width, int32_t height, int32_t format, int32_t mipCount, int32_t npotSupport = kNPOTFull)
    {
        GetGraphicsCaps().npotSupport = npotSupport;
        Texture2D* texture = NewRegisteredObject<Texture2D>();
        texture->Reset();
        EXPECT_TRUE(texture->InitializeStorage(width, height, format, mipCount != 1 ? kTextureCreationMipChain : 0, 1, mipCount));
        if (texture->GetPixelData())
        {
            SharedTextureData& data = const_cast<SharedTextureData&>(*texture->GetPixelData());
            // The step of 7 is odd, so the bytes pass through all 256 values (3, 10, 17 and so on)
            // before they repeat, and shifted data would not compare equal.
            for (size_t i = 0; i < data.data.size(); ++i)
                data.data[i] = uint8_t(i * 7 + 3);
        }
        // Forgets whatever the setup sent, so that counts in the tests start from zero.
        device().calls.clear();
        return texture;
    }
    // The pointers lead into the device's own call list. They are good only until that list grows
    // or is cleared, so fetch them again after another upload.
    std::vector<const TextureRecordingDevice::Call*> Uploads() const
    {
        std::vector<const TextureRecordingDevice::Call*> uploads;
        for (const TextureRecordingDevice::Call& call : m_Device->calls)
            if (call.op == "upload")
                uploads.push_back(&call);
        return uploads;
    }
};

TEST_F(Texture2DUploadTest, CopiesFollowTheDeviceSizeAndEveryImageGoesBackToTheDevice)
{
    const int32_t rgba8 = int32_t(GetGraphicsFormat(kTexFormatRGBA32, false));
    const int32_t dxt5 = int32_t(GetGraphicsFormat(kTexFormatDXT5, false));
    struct Upload
    {
        bool unscaled;
        int32_t width, height, format;
    };
    struct Case
    {
        const char* name;
        int32_t width, height, format, mipCount, npotSupport, lightmapFormat;
        int32_t deviceWidth, deviceHeight;
        std::vector<Upload> uploads;
    };
    // Restricted support rounds the device size up to powers of two, 100 x 60 to 128 x 64, and
    // adds an upload for the own-size texture. DXT5 comes in 4 x 4 blocks, so 30 x 30 becomes 32 x
    // 32 on the device: one upload carries RGBA at 30 x 30, the other the blocks at 32 x 32. With
    // lightmap format 6 the blocks go up once and there is no own-size copy.
    const Case cases[] = {
        {"100x60 RGBA32 with mips, restricted NPOT", 100, 60, kTexFormatRGBA32, 0, kNPOTRestricted, 0, 128, 64,
         {{false, 100, 60, rgba8}, {true, 100, 60, rgba8}}},
        {"100x60 RGBA32 with mips, full NPOT", 100, 60, kTexFormatRGBA32, 0, kNPOTFull, 0, 100, 60, {{false, 100, 60, rgba8}}},
        {"30x30 DXT5", 30, 30, kTexFormatDXT5, 1, kNPOTFull, 0, 32, 32, {{false, 30, 30, rgba8}, {true, 32, 32, dxt5}}},
        {"30x30 DXT5 lightmap 6", 30, 30, kTexFormatDXT5, 1, kNPOTFull, kLightmapPadded, 32, 32, {{false, 32, 32, dxt5}}},
    };
    for (const Case& c : cases)
    {
        Texture2D* texture = Make(c.width, c.height, c.format, c.mipCount, c.npotSupport);
        texture->SetLightmapFormat(c.lightmapFormat);
        device().calls.clear();
        texture->UploadPixelsToDevice(0);
        EXPECT_EQ(texture->GetDeviceWidth(), c.deviceWidth) << c.name;
        EXPECT_EQ(texture->GetDeviceHeight(), c.deviceHeight) << c.name;
        const std::vector<const TextureRecordingDevice::Call*> uploads = Uploads();
        // Stops the test on a mismatch, because the loop below indexes both lists with the same i.
        ASSERT_EQ(uploads.size(), c.uploads.size()) << c.name;
        for (size_t i = 0; i < uploads.size(); ++i)
        {
            const TextureRecordingDevice::Call& call = *uploads[i];
            // Only the unscaled upload goes to the own-size id; swapped ids would show here even
            // if the sizes were right.
            EXPECT_EQ(call.texture, c.uploads[i].unscaled ? texture->GetOwnSizeTextureID() : texture->GetTextureID()) << c.name << i;
            EXPECT_EQ(call.width, c.uploads[i].width) << c.name << i;
            EXPECT_EQ(call.height, c.uploads[i].height) << c.name << i;
            EXPECT_EQ(call.format, c.uploads[i].format) << c.name << i;
            if (c.uploads[i].unscaled)
            {
                EXPECT_EQ(call.flags, 1u) << c.name;
            }
        }
        if (c.uploads.size() == 2 && c.format == kTexFormatRGBA32)
        {
            EXPECT_EQ(uploads[0]->bytes, uploads[1]->bytes) << "the data itself, twice";
        }
        // One drop is expected per upload, so two uploads must hand back two images.
        EXPECT_EQ(device().Count("drop"), int32_t(c.uploads.size())) << c.name;
        // With a copy at its own size the texel is the data's; else the device's.
        const bool ownSizeCopy = c.uploads.size() == 2;
        // The padded 100 x 60 texture gives 1/100 and 1/60, while the lightmap case, which has a
        // single copy, gives 1/32 and not 1/30.
        EXPECT_EQ(texture->GetTexelSize().x, 1.0f / float(ownSizeCopy ? c.width : c.deviceWidth)) << c.name;
        EXPECT_EQ(texture->GetTexelSize().y, 1.0f / float(ownSizeCopy ? c.height : c.deviceHeight)) << c.name;
    }
}

TEST_F(Texture2DUploadTest, GLDevicesWithoutPartialChainsGetTheFullChain)
{
    struct Case
    {
        int32_t renderer;
        bool partialChains;
        int32_t uploadedMips;
    };
    // A 16 x 16 texture has five levels (16, 8, 4, 2, 1) and the storage keeps three. The GL
    // renderers must upload all five unless the capability is there; Metal stays at three even
    // without it, so the capability alone does not decide.
    const Case cases[] = {
        {kGfxRendererOpenGLES20, false, 5}, {kGfxRendererOpenGLES3x, false, 5}, {kGfxRendererOpenGLCore, false, 5},
        {kGfxRendererOpenGLES3x, true, 3},  {kGfxRendererMetal, false, 3},
    };
    for (const Case& c : cases)
    {
        device().SetRendererForTests(c.renderer);
        GetGraphicsCaps().hasMipMaxLevel = c.partialChains;
        Texture2D* texture = Make(16, 16, kTexFormatRGBA32, 3);
        texture->UploadPixelsToDevice(0);
        ASSERT_EQ(Uploads().size(), 1u) << c.renderer;
        EXPECT_EQ(Uploads()[0]->mipCount, c.uploadedMips) << c.renderer << " " << c.partialChains;
    }
}

TEST_F(Texture2DUploadTest, ApplyThatEndsReadabilityUploadsFreesTheCopyAndLaterRecreationsDoNothing)
{
    Texture2D* texture = Make(8, 8, kTexFormatRGBA32, 1);
    // The second argument ends readability. The upload has to come before the copy is freed, which
    // is why one upload is still counted.
    texture->Apply(false, true);
    EXPECT_EQ(device().Count("upload"), 1);
    EXPECT_EQ(texture->GetPixelData(), nullptr);
    EXPECT_FALSE(texture->IsReadable());
    device().calls.clear();
    // With the CPU copy gone there is nothing to send again, so this must leave the device's
    // texture alone and record no call at all.
    texture->RecreateDeviceTexture();
    EXPECT_TRUE(device().calls.empty());
}

TEST_F(Texture2DUploadTest, UploadsWithoutDataSayWhyAndAwakeUploadsCPUDataUnlessAskedNotTo)
{
    Texture2D* native = Make(8, 8, kTexFormatRGBA32, 1);
    // Leaves a texture that has a size and format but no bytes, which must give exactly one
    // message and not a crash.
    native->DropPixelData();
    {
        ScopedLogCapture capture;
        native->UploadPixelsToDevice(0);
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, "No texture data available to upload");
    }
    // Mode 0 uploads once on awake and mode 0x20 not at all, though both textures hold CPU data.
    for (int32_t mode : {0, 0x20})
    {
        Texture2D* texture = Make(8, 8, kTexFormatRGBA32, 1);
        texture->AwakeFromLoad(mode);
        EXPECT_EQ(device().Count("upload"), mode ? 0 : 1) << mode;
    }
}

TEST_F(Texture2DUploadTest, AnExemptTextureSkipsNoLevelsAtQualityTwo)
{
    Texture::SetTextureQuality(2, false);
    for (bool exempt : {false, true})
    {
        Texture2D* texture = Make(64, 64, kTexFormatRGBA32, 0);
        texture->SetExemptFromTextureQuality(exempt);
        texture->UploadPixelsToDevice(0);
        ASSERT_EQ(Uploads().size(), 1u);
        // Quality 2 drops two levels: 64 becomes 16, and the seven levels become five. The exempt
        // texture keeps 64 and seven.
        EXPECT_EQ(Uploads()[0]->width, exempt ? 64 : 16) << exempt;
        EXPECT_EQ(Uploads()[0]->mipCount, exempt ? 7 : 5) << exempt;
    }
}

TEST_F(Texture2DUploadTest, AStreamedRequestSkipsTheFileBytesOfTheSkippedLevelsUnlessCrunched)
{
    for (bool crunched : {false, true})
    {
        Texture2D* texture = crunched ? Make(64, 64, kTexFormatDXT5, 0) : Make(64, 64, kTexFormatRGBA32, 0);
        // Make has no parameter for the crunched flag, so the storage is set up a second time with
        // it.
        if (crunched)
            texture->InitializeStorage(64, 64, kTexFormatDXT5, kTextureCreationCrunched | kTextureCreationMipChain, 1, 0);
        StreamingInfo info;
        info.offset = 100;
        info.size = 30000;
        info.path = "pixels.resS";
        texture->SetStreamData(info);
        TextureUploadInstruction request;
        // The 2 is the number of top levels to skip.
        texture->FillAsyncUploadRequest(request, 2);
        // Levels 0 and 1 take 16384 and 4096 bytes, so reading starts at 100 + 20480 = 20580.
        // Crunched data cannot be entered at a level's offset, so that request starts at 100 and
        // keeps the full size and all seven levels.
        EXPECT_EQ(request.fileOffset, crunched ? 100u : 100u + 64 * 64 * 4 + 32 * 32 * 4) << crunched;
        EXPECT_EQ(request.width, crunched ? 64 : 16) << crunched;
        EXPECT_EQ(request.GetPackedMipCount(), crunched ? 7 : 5) << crunched;
    }
}

TEST_F(Texture2DUploadTest, TheLoadingThreadHookQueuesAnUploadThatKeepsTheTexture)
{
    // Must be a writable array, as mkdtemp puts the real name over the X characters.
    char folder[] = "/tmp/quarn-texture-upload-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    {
        // The block closes the stream, which flushes all 256 bytes before the read is queued.
        std::ofstream file(std::string(folder) + "/pixels.resS", std::ios::binary);
        for (int32_t i = 0; i < 8 * 8 * 4; ++i)
            file.put(char(i));
    }
    // The stream path is relative, so it resolves against this folder. The old directory is kept
    // for the cleanup.
    const core::string previous = SetCurrentDirectory(core::string(folder, kMemTempAlloc));
    CreateAsyncReadManager();
    Texture2D* texture = Make(8, 8, kTexFormatRGBA32, 1);
    // Without a CPU copy, the one upload counted below can only come from the streamed file.
    texture->DropPixelData();
    StreamingInfo info;
    info.size = 8 * 8 * 4;
    info.path = "pixels.resS";
    texture->SetStreamData(info);
    texture->AfterDataRead();
    EXPECT_TRUE(texture->GetAsyncUploadHandle().HasUpload());
    // Checks from here on are EXPECT, so a failure still reaches the cleanup that restores the
    // directory and removes the folder.
    EXPECT_TRUE(texture->UploadStreamedPixels());
    EXPECT_TRUE(texture->IsAsyncReadDone()) << "the request told the texture it waited for";
    EXPECT_EQ(device().Count("upload"), 1);
    // The upload manager goes before the read manager, and the directory is restored before its
    // folder is deleted.
    DestroyAsyncUploadManager();
    DestroyAsyncReadManager();
    SetCurrentDirectory(previous);
    std::filesystem::remove_all(folder);
}
} // namespace Texture2DUploadTests
