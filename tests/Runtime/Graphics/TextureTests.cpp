// The texture base on a recording device: setters that re-apply only on a
// change, the global anisotropic modes and the texture quality, device ids
// and the texture map, the usage count, the streamed upload's completion,
// upload preparation and the asynchronous request's packed word.
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/TextureUpload.h"
#include "Runtime/Graphics/TextureUploadInstruction.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "tests/Runtime/Graphics/TextureTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace TextureTests
{
// Textures made here have storage but aren't on the device until a test applies or uploads them.
// Tests read the outcome from the recorder's list, often through OpsOf, and those that change the
// quality level or the anisotropic mode set it again at the end.
class TextureTest : public TextureDeviceTest
{
protected:
    // Without mips the last argument asks for one level; with mips it is 0 and the texture works
    // out the chain, nine levels for size 256. ASSERT_TRUE wouldn't compile here, as the function
    // returns a value.
    Texture2D* Make(int32_t size, bool mips, int32_t format = kTexFormatRGBA32)
    {
        Texture2D* texture = NewRegisteredObject<Texture2D>();
        texture->Reset();
        EXPECT_TRUE(texture->InitializeStorage(size, size, format, mips ? kTextureCreationMipChain : 0, 1, mips ? 0 : 1));
        return texture;
    }
    // The settings as a stored texture would bring them.
    static TextureSettings& Settings(Texture& texture) { return const_cast<TextureSettings&>(texture.GetTextureSettings()); }
    // Keeps the order of the calls, not of the kinds, and so can prove a sequence while sampler or
    // name calls in between are left out.
    std::vector<std::string> OpsOf(std::initializer_list<const char*> kinds) const
    {
        std::vector<std::string> ops;
        for (const TextureRecordingDevice::Call& call : m_Device->calls)
        {
            for (const char* kind : kinds)
            {
                if (call.op == kind)
                    ops.push_back(call.op + " " + std::to_string(call.texture));
            }
        }
        return ops;
    }
    static std::string Op(const char* kind, TextureID id) { return std::string(kind) + " " + std::to_string(id); }
};

TEST_F(TextureTest, SettersReapplyOnlyWhatChanged)
{
    Texture2D* texture = Make(8, false);
    device().calls.clear();
    // Each setter gets the value the texture already has, so none may reach the device.
    texture->SetFilterMode(texture->GetTextureSettings().filterMode);
    texture->SetAnisoLevel(texture->GetTextureSettings().anisoLevel);
    texture->SetWrapMode(0);
    texture->SetLightmapFormat(0);
    texture->SetColorSpace(0);
    EXPECT_EQ(device().Count("sampler"), 0);

    // Written past the setters, so no sampler call is recorded. SetWrapMode sets the axes together
    // and must compare more than U: U = 1 matches, V = 2 doesn't, and that alone calls for a new
    // state.
    Settings(*texture).wrapU = 1;
    Settings(*texture).wrapV = 2;
    texture->SetWrapMode(1);
    ASSERT_EQ(device().Count("sampler"), 1) << "U already 1, V not";
    EXPECT_EQ(device().calls.back().sampler.wrapV, 1);
    texture->SetFilterMode(0);
    texture->SetAnisoLevel(3);
    EXPECT_EQ(device().Count("sampler"), 3);
}

TEST_F(TextureTest, AnisotropicModesSetTheLimitsAndReapplyEveryTexture)
{
    Texture2D* first = Make(8, false);
    Texture2D* second = Make(16, false);
    // Level 4 tells the three modes apart: 9..16 raises it to 9, 1..16 keeps it and 1..1 cuts it
    // to 1.
    Settings(*first).anisoLevel = 4;
    struct Case
    {
        int32_t mode, minimum, maximum, firstAniso;
    };
    const Case cases[] = {{kAnisotropicForced, 9, 16, 9}, {kAnisotropicPerTexture, 1, 16, 4}, {kAnisotropicDisabled, 1, 1, 1}};
    for (const Case& c : cases)
    {
        device().calls.clear();
        Texture::SetAnisotropicTexturesMode(c.mode);
        int32_t minimum = 0, maximum = 0;
        TextureSettings::GetAnisoLimits(minimum, maximum);
        EXPECT_EQ(minimum, c.minimum) << c.mode;
        EXPECT_EQ(maximum, c.maximum) << c.mode;
        ASSERT_EQ(device().Count("sampler"), 2) << c.mode;
        for (const TextureRecordingDevice::Call& call : device().calls)
        {
            EXPECT_TRUE(call.texture == first->GetTextureID() || call.texture == second->GetTextureID());
            if (call.texture == first->GetTextureID())
            {
                EXPECT_EQ(call.sampler.anisoLevel, c.firstAniso) << c.mode;
            }
        }
    }
    device().calls.clear();
    Texture::SetAnisotropicTexturesMode(kAnisotropicDisabled);
    EXPECT_TRUE(device().calls.empty()) << "the same mode does nothing";
    // The mode is global; this brings back the limits 1..16 for later tests.
    Texture::SetAnisotropicTexturesMode(kAnisotropicPerTexture);
}

TEST_F(TextureTest, ATextureQualityChangeUnloadsWaitsAndRecreatesTheMipmappedTexturesInOrder)
{
    Texture2D* mipmapped = Make(64, true);
    Texture2D* single = Make(64, false);
    Texture2D* exempt = Make(64, true);
    // Exempt and single-level textures must not appear among the operations below.
    exempt->SetExemptFromTextureQuality(true);
    Texture2D* second = Make(32, true);
    // The first Apply puts all four on the device, so the quality change has something to unload.
    // Clearing the list then drops these uploads.
    for (Texture2D* texture : {mipmapped, single, exempt, second})
        texture->Apply(false, false);
    device().calls.clear();
    Texture::SetTextureQuality(0, true);
    EXPECT_TRUE(device().calls.empty()) << "the current level does nothing";

    Texture::SetTextureQuality(1, true);
    const TextureID a = mipmapped->GetTextureID(), b = second->GetTextureID();
    const std::vector<std::string> ops = OpsOf({"delete", "fence", "wait", "upload"});
    // Two deletions, a fence, its wait and two uploads. The assertion also guards the access to
    // ops[0] below.
    ASSERT_EQ(ops.size(), 6u);
    // Both unloads, then the fence, then the uploads in the same order.
    const TextureID firstID = ops[0] == Op("delete", a) ? a : b;
    // Which texture comes first isn't fixed, so the order is taken from the first deletion and the
    // uploads must repeat it. Deletion and upload name the same id, so a texture keeps its id
    // through the change.
    const TextureID secondID = firstID == a ? b : a;
    EXPECT_EQ(ops, (std::vector<std::string>{Op("delete", firstID), Op("delete", secondID), Op("fence", 1), Op("wait", 1), Op("upload", firstID),
                                             Op("upload", secondID)}));
    for (const TextureRecordingDevice::Call& call : device().calls)
    {
        if (call.op == "upload" && call.texture == a)
        {
            EXPECT_EQ(call.width, 32) << "the top level is skipped";
        }
    }
    // The level is global and would otherwise stay at 1 for later tests.
    Texture::SetTextureQuality(0, false);
}

TEST_F(TextureTest, IdsComeFromTheDeviceAndLeaveTheMapAndTheGlobalSheetWithTheTexture)
{
    Texture2D* texture = Make(8, false);
    const TextureID id = texture->GetTextureID();
    EXPECT_NE(id, 0u);
    EXPECT_NE(Make(8, false)->GetTextureID(), id);
    EXPECT_EQ(Texture::LookupByID(id), nullptr) << "not on the device yet";
    EXPECT_EQ(Texture::LookupByID(999999), nullptr);
    texture->Apply(false, false);
    EXPECT_EQ(Texture::LookupByID(id), texture);

    ShaderPropertySheet& global = GetGlobalShaderPropertySheet();
    const ShaderPropertyID name = PropertyIDFromName("_TextureTestsTex");
    // Binds the texture by number in the global sheet, where its destruction has to find and clear
    // it.
    global.SetTextureByID(name, int32_t(id), 2, 0);
    DestroySingleObject(texture);
    EXPECT_EQ(Texture::LookupByID(id), nullptr);
    ASSERT_NE(global.FindTextureValue(name), nullptr);
    // The property stays in the sheet with id 0, so it no longer refers to an id that was given
    // back.
    EXPECT_EQ(global.FindTextureValue(name)->textureID, 0);
    const std::vector<std::string> ops = OpsOf({"delete", "free"});
    // One deletion and two releases. The deletion must come first; the order of the two releases
    // is left open, hence the search.
    ASSERT_EQ(ops.size(), 3u) << "the device texture goes, then both ids";
    EXPECT_EQ(ops[0], Op("delete", id));
    EXPECT_NE(std::find(ops.begin(), ops.end(), Op("free", id)), ops.end());
}

TEST_F(TextureTest, TheLastReleaseDestroysTheTexture)
{
    Texture2D* texture = Make(8, false);
    // Taken now because the pointer dangles after the last release; the lookup by instance id
    // answers without touching the object.
    const int32_t instanceID = texture->GetInstanceID();
    texture->Retain();
    texture->Retain();
    texture->Release();
    EXPECT_NE(Object::IDToPointer(instanceID), nullptr);
    texture->Release();
    EXPECT_EQ(Object::IDToPointer(instanceID), nullptr);
}

TEST_F(TextureTest, StreamedPixelsNeedAPathAndAQueuedUploadAndAPathInsideTheDataFolder)
{
    Texture2D* texture = Make(8, false);
    EXPECT_FALSE(texture->UploadStreamedPixels()) << "no path";
    EXPECT_FALSE(texture->StartAsyncUpload(0, true));
    StreamingInfo info;
    info.size = 256;
    info.path = "texture.resS";
    // The path is set but nothing is queued, so the call has no upload to complete and reports the
    // missing pixels for this texture.
    texture->SetStreamData(info);
    ScopedLogCapture capture;
    EXPECT_FALSE(texture->UploadStreamedPixels());
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "No texture data available. Please mark the texture readable or don't instantiate it.");
    EXPECT_EQ(capture.Entry(0).instanceID, texture->GetInstanceID());

    for (const char* path : {"../x", "res:x"})
    {
        ScopedLogCapture unsafe;
        info.path = path;
        texture->SetStreamData(info);
        EXPECT_FALSE(texture->StartAsyncUpload(0, true)) << path;
        EXPECT_FALSE(texture->GetAsyncUploadHandle().HasUpload()) << path;
        EXPECT_EQ(unsafe.CountContaining("lies outside the data folder"), 1u) << path;
    }
}

TEST_F(TextureTest, AQueuedUploadIsWaitedForOnTheDeviceThenByTheTexturesOwnFlag)
{
    char folder[] = "/tmp/quarn-texture-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    {
        std::ofstream file(std::string(folder) + "/pixels.resS", std::ios::binary);
        // Each byte is its own position modulo 256. There are 320 bytes, and the stream offset
        // skips the first 64, so the pixels must start with 64 and end with 319 - 256 = 63.
        for (int i = 0; i < 64 + 256; ++i)
            file.put(char(i));
    }
    // The stream path is relative and resolves against this folder.
    const core::string previous = SetCurrentDirectory(core::string(folder, kMemTempAlloc));
    CreateAsyncReadManager();
    Texture2D* texture = Make(8, false);
    StreamingInfo info;
    info.offset = 64;
    info.size = 256;
    info.path = "pixels.resS";
    texture->SetStreamData(info);
    // The read manager has to exist by now. The 256 bytes are one 8x8 level at four bytes a pixel.
    ASSERT_TRUE(texture->StartAsyncUpload(0, true));
    const AsyncUploadHandle handle = texture->GetAsyncUploadHandle();
    EXPECT_TRUE(handle.HasUpload());
    EXPECT_EQ(GetAsyncUploadHandle(texture).command, handle.command) << "the loading pipeline sees it";
    device().calls.clear();
    EXPECT_TRUE(texture->UploadStreamedPixels());
    EXPECT_TRUE(AsyncUploadManager::IsUploadDone(handle));
    ASSERT_EQ(OpsOf({"upload"}), (std::vector<std::string>{Op("upload", texture->GetTextureID())}));
    const auto upload = std::find_if(device().calls.begin(), device().calls.end(), [](const auto& call) { return call.op == "upload"; });
    const std::vector<uint8_t>& bytes = upload->bytes;
    ASSERT_EQ(bytes.size(), 256u);
    EXPECT_EQ(bytes[0], 64);
    EXPECT_EQ(bytes[255], uint8_t(64 + 255));
    EXPECT_EQ(Texture::LookupByID(texture->GetTextureID()), texture);
    // The upload manager goes before the read manager that serves its file reads, and the working
    // directory is left before the folder is removed.
    DestroyAsyncUploadManager();
    DestroyAsyncReadManager();
    SetCurrentDirectory(previous);
    std::filesystem::remove_all(folder);
}

TEST_F(TextureTest, PreparationFailsForMissingOrBrokenCrunchDataAndFallsBackToAPlaceholderTooLargeForTheDevice)
{
    TextureUploadParams params;
    params.width = params.height = 8;
    params.format = kTexFormatDXT1Crunched;
    PreparedTextureUpload prepared;
    {
        ScopedLogCapture capture;
        EXPECT_FALSE(PrepareTextureUpload(params, prepared));
        EXPECT_EQ(capture.Count(), 0u) << "no data: silent";
    }
    // Zeros are no valid Crunch data, so this fails in decompression and is reported, unlike the
    // absent data above.
    const uint8_t garbage[32] = {};
    params.data = garbage;
    params.dataSize = sizeof(garbage);
    {
        ScopedLogCapture capture;
        EXPECT_FALSE(PrepareTextureUpload(params, prepared));
        EXPECT_EQ(capture.CountContaining("Failed to decompress Crunch texture data (size 8x8 format 28 mips 1)"), 1u);
    }

    // 16x16 exceeds this limit of 8. The upload still succeeds, with one pixel of four bytes in
    // place of the 1024 bytes given.
    GetGraphicsCaps().maxTextureSize = 8;
    std::vector<uint8_t> pixels(16 * 16 * 4, 7);
    params.data = pixels.data();
    params.dataSize = pixels.size();
    params.width = params.height = 16;
    params.format = kTexFormatRGBA32;
    params.textureID = 42;
    EXPECT_TRUE(UploadTexture2DPixels(device(), params));
    ASSERT_EQ(device().calls.size(), 1u);
    const TextureRecordingDevice::Call& upload = device().calls[0];
    EXPECT_EQ(upload.width, 1);
    EXPECT_EQ(upload.height, 1);
    EXPECT_EQ(upload.mipCount, 1);
    EXPECT_EQ(upload.format, int32_t(GetGraphicsFormatColumn(kTexFormatARGB32, false)));
    EXPECT_EQ(upload.bytes, (std::vector<uint8_t>{255, 128, 128, 255}));
}

TEST_F(TextureTest, TheAsyncRequestPacksMipsAnisoDimensionLightmapFilterAndWraps)
{
    Texture2D* texture = Make(256, true);
    ASSERT_EQ(texture->GetStoredMipCount(), 9);
    texture->SetAnisoLevel(4);
    texture->SetLightmapFormat(6);
    texture->SetFilterMode(2);
    // SetWrapMode takes one mode for the axes together, so three different ones are written
    // directly. Being different, they would reveal swapped axes in the packed word.
    Settings(*texture).wrapU = 1;
    Settings(*texture).wrapV = 2;
    Settings(*texture).wrapW = 3;
    TextureUploadInstruction request;
    texture->FillAsyncUploadRequest(request, 0, true);
    EXPECT_EQ(request.packed, 0x72988409u);
    EXPECT_EQ(request.waitingTexture, texture);
    EXPECT_EQ(request.textureID, texture->GetTextureID());
    EXPECT_EQ(request.forcedFallbackFormat, 4u);
}
} // namespace TextureTests
