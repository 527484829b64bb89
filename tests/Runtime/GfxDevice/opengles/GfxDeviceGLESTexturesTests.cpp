// The OpenGL ES device's textures on the recording GL: binds of unknown
// ids, uploads per level and their refusals, deletion, textures made
// outside the engine, copies between textures, mip generation, debug
// names and sparse textures.
#include <gtest/gtest.h>
#include <GLES3/gl32.h>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"
#include "tests/Runtime/GfxDevice/opengles/GfxDeviceGLESFakeFixture.h"
#include "tests/Support/FakeGL.h"
#include "tests/Support/LogCapture.h"

namespace gles_fake_device
{
// Drives a GfxDeviceGLES whose GL calls are recorded by m_Fake, then checks the recorded calls,
// the bindings the device tracks and the records in TextureIdMapGLES. A typical test uploads
// through the fixture, clears the recorded calls, performs one operation and compares what was
// recorded after that. The id map is reached through static calls and is shared between tests, so
// ids go into m_Ids and are released at teardown. Settings that shape the device, such as the
// shell API value or the extension list, are changed between Destroy and Create. A second fixture
// sets up sparse storage before the device is made.
constexpr GraphicsFormat kTexturesTestRGBA8 = 8;
constexpr GraphicsFormat kTexturesTestDXT1 = 96;

// Base of both groups of tests here. SetUp leaves a live device and an empty call record, so
// counts in a test start from zero.
class GfxDeviceGLESTexturesTest : public GfxDeviceGLESFakeTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESFakeTest::SetUp();
        ASSERT_NE(Create(), nullptr);
        // Set after Create, on the caps of the device just made; a test that destroys and creates
        // the device again and then copies has to set it once more.
        GetGraphicsCapsGLES().copyTextureSupport = 1;
        m_Fake.ClearCalls();
    }
    void TearDown() override
    {
        // The list can hold an id twice, or one the test has already deleted, so Release also runs
        // for ids without an entry. Leaving entries behind would let a later test find a texture
        // of a device that is gone.
        for (TextureID id : m_Ids)
            TextureIdMapGLES::Release(id);
        GfxDeviceGLESFakeTest::TearDown();
    }
    GfxDeviceGLES& Device() { return *m_Device; }
    // Binds through SetTextures, the device's own path, so an id is resolved to a GL name as it is
    // for a draw. values[0] carries the unit.
    void Bind(TextureID id, int32_t unit)
    {
        GfxTextureParam binding;
        binding.values[0] = static_cast<uint32_t>(unit);
        binding.textureID = id;
        Device().SetTextures(kShaderFragment, 1, &binding);
    }
    // An RGBA8 texture of the size with a full chain of levels.
    void Upload(TextureID id, int32_t size, int32_t mips)
    {
        // Recorded before the upload, so the id is released even when the upload is refused or the
        // test stops early.
        m_Ids.push_back(id);
        // Eight bytes per texel of level 0 is more than any chain needs: a full RGBA8 chain stays
        // below 4 * 4/3, about 5.34 bytes per texel, once the size is 4 or more. For size 4 that
        // is 128 bytes against 84.
        std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 8, 0x7F);
        Device().UploadTexture2D(id, 2, pixels.data(), pixels.size(), size, size, kTexturesTestRGBA8, mips, 0);
    }
    // Counts both entry points, because a level goes through glTexSubImage2D when its storage was
    // made beforehand and through glTexImage2D when the call itself makes the storage.
    size_t LevelUploads() const { return m_Fake.CountCalls("glTexImage2D") + m_Fake.CountCalls("glTexSubImage2D"); }

    std::vector<TextureID> m_Ids;
};

TEST_F(GfxDeviceGLESTexturesTest, AnIdNeverUploadedBindsName0On2D)
{
    // No upload precedes this, so the id has no entry in the map; the bind must still reset the
    // unit instead of leaving its previous texture there.
    Bind(777, 2);
    EXPECT_EQ(Device().GetApi().GetBoundTexture(2), 0u);
    EXPECT_EQ(Device().GetApi().GetBoundTextureTarget(2), static_cast<uint32_t>(GL_TEXTURE_2D));
    EXPECT_EQ(Device().GetDeviceState().GetUnitTexture(2), 0u);
}

TEST_F(GfxDeviceGLESTexturesTest, AnUploadSendsEveryLevelAtItsSize)
{
    Upload(11, 4, 3);
    const GLESTexture* texture = TextureIdMapGLES::Find(11);
    ASSERT_NE(texture, nullptr);
    EXPECT_NE(texture->name, 0u);
    EXPECT_EQ(texture->format, kTexturesTestRGBA8);
    EXPECT_EQ(texture->mipCount, 3);
    ASSERT_EQ(LevelUploads(), 3u);
    // The two lists are joined so that the check holds for either way of uploading. The index
    // equals the level as long as all three calls are of one kind, in ascending order.
    std::vector<std::string> levels = m_Fake.CallsTo("glTexImage2D");
    for (const std::string& call : m_Fake.CallsTo("glTexSubImage2D"))
        levels.push_back(call);
    // Level j is (4 >> j) square.
    for (int32_t level = 0; level < 3; ++level)
    {
        // Gives "4, 4", "2, 2" and "1, 1" for levels 0 to 2, the width and height arguments as the
        // recorded call prints them.
        const std::string size = std::to_string(4 >> level) + ", " + std::to_string(4 >> level);
        EXPECT_NE(levels[static_cast<size_t>(level)].find(size), std::string::npos) << levels[static_cast<size_t>(level)];
    }
}

TEST_F(GfxDeviceGLESTexturesTest, AnUploadIntoImmutableStorageStartsANewGLTexture)
{
    Upload(24, 4, 1);
    // The name is copied out because the record is looked up again after the second upload, when
    // it holds the new name.
    const uint32_t first = TextureIdMapGLES::Find(24)->name;
    if (!TextureIdMapGLES::Find(24)->immutable)
        GTEST_SKIP() << "RGBA8 has no immutable storage at this level";
    // Puts the first texture on unit 2, so that the last check can show that replacing it also
    // clears the binding.
    Bind(24, 2);
    m_Fake.ClearCalls();
    // Immutable storage can't be resized in GL, so going from 4 x 4 to 8 x 8 needs a new texture
    // object under the same id.
    Upload(24, 8, 1);
    const GLESTexture* texture = TextureIdMapGLES::Find(24);
    EXPECT_NE(texture->name, first);
    EXPECT_EQ(texture->width, 8);
    EXPECT_EQ(m_Fake.CallsTo("glDeleteTextures").size(), 1u);
    EXPECT_EQ(m_Fake.CountCalls("glTexStorage2D"), 1u);
    // GL itself resets a deleted texture's bindings in the current context to 0, so a tracked
    // binding that kept the old name would disagree with GL.
    EXPECT_EQ(Device().GetApi().GetBoundTexture(2), 0u);
}

TEST_F(GfxDeviceGLESTexturesTest, AnUploadOfTheSameShapeWritesIntoTheImmutableStorageItHas)
{
    Upload(24, 4, 2);
    const uint32_t first = TextureIdMapGLES::Find(24)->name;
    if (!TextureIdMapGLES::Find(24)->immutable)
        GTEST_SKIP() << "RGBA8 has no immutable storage at this level";
    m_Fake.ClearCalls();
    // Same size, format and mip count as before: the storage fits, and two glTexSubImage2D calls,
    // one per level, are enough.
    Upload(24, 4, 2);
    const GLESTexture* texture = TextureIdMapGLES::Find(24);
    EXPECT_EQ(texture->name, first);
    EXPECT_TRUE(texture->immutable);
    EXPECT_EQ(texture->mipCount, 2);
    EXPECT_EQ(m_Fake.CallsTo("glDeleteTextures").size(), 0u);
    EXPECT_EQ(m_Fake.CountCalls("glTexStorage2D"), 0u);
    EXPECT_EQ(m_Fake.CallsTo("glTexSubImage2D").size(), 2u);
    // Another mip count is another shape.
    m_Fake.ClearCalls();
    Upload(24, 4, 1);
    // The size is still 4 x 4, but storage for two levels does not serve a texture of one, so the
    // object is replaced.
    EXPECT_NE(TextureIdMapGLES::Find(24)->name, first);
    EXPECT_EQ(m_Fake.CountCalls("glTexStorage2D"), 1u);
}

TEST_F(GfxDeviceGLESTexturesTest, CubesArraysAndVolumesSendEveryLevelOfEverySlice)
{
    // Image arrays come with OpenGL ES 3.2 (shell value 7).
    Destroy();
    gRecordingShellAPI = 7;
    ASSERT_NE(Create(), nullptr);
    m_Fake.ClearCalls();
    std::vector<uint8_t> pixels(4096, 3);
    // These uploads bypass the fixture's Upload, so their ids have to be listed by hand for
    // teardown.
    m_Ids.insert(m_Ids.end(), {21, 22, 23});
    // Six faces of 4 x 4 and 2 x 2.
    Device().UploadTextureCube(21, pixels.data(), 6 * 80, 4, kTexturesTestRGBA8, 2, 0);
    std::vector<std::string> faces = m_Fake.CallsTo("glTexImage2D");
    for (const std::string& call : m_Fake.CallsTo("glTexSubImage2D"))
        faces.push_back(call);
    // Six faces times two levels. One face takes 64 + 16 = 80 bytes, which is where the 6 * 80
    // passed above comes from.
    ASSERT_EQ(faces.size(), 12u);
    EXPECT_EQ(faces[0].rfind("glTex", 0), 0u);
    // Only the first and last calls are pinned. Going face by face or level by level both start at
    // +X level 0 and end at -Z level 1, so either order passes.
    EXPECT_NE(faces[0].find("(" + std::to_string(GL_TEXTURE_CUBE_MAP_POSITIVE_X) + ", 0, "), std::string::npos) << faces[0];
    EXPECT_NE(faces[11].find("(" + std::to_string(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z) + ", 1, "), std::string::npos) << faces[11];
    // A cube's record counts its faces as depth.
    EXPECT_EQ(TextureIdMapGLES::Find(21)->depth, 6);

    // Three layers of 4 x 4 and 2 x 2 go into storage made first.
    m_Fake.ClearCalls();
    Device().UploadTexture2DArray(22, pixels.data(), 3 * 80, 4, 4, 3, kTexturesTestRGBA8, 2, 0);
    EXPECT_EQ(m_Fake.CountCalls("glTexStorage3D"), 1u);
    // One call per layer and level: 3 * 2 = 6.
    EXPECT_EQ(m_Fake.CountCalls("glTexSubImage3D"), 6u);

    // A 4 x 4 x 4 volume halves its depth per level too: 256 + 32 + 4 bytes.
    m_Fake.ClearCalls();
    ScopedLogCapture log;
    // 291 is one byte short of the 292 the three levels take, so this call logs once; the
    // full-size call after it must leave the count at 1.
    Device().UploadTexture3D(23, pixels.data(), 291, 4, 4, 4, kTexturesTestRGBA8, 3, 0);
    EXPECT_EQ(log.Count(), 1u);
    Device().UploadTexture3D(23, pixels.data(), 292, 4, 4, 4, kTexturesTestRGBA8, 3, 0);
    EXPECT_EQ(log.Count(), 1u);
    std::vector<std::string> volume = m_Fake.CallsTo("glTexImage3D");
    for (const std::string& call : m_Fake.CallsTo("glTexSubImage3D"))
        volume.push_back(call);
    ASSERT_EQ(volume.size(), 3u);
    // Level 2 of the volume is 4 >> 2 = 1 in all three dimensions. A depth that did not shrink
    // would show 4 here.
    EXPECT_NE(volume[2].find(", 1, 1, 1, "), std::string::npos) << volume[2];
}

TEST_F(GfxDeviceGLESTexturesTest, DataShorterThanItsLevelsIsRefusedWhole)
{
    struct ShortUpload
    {
        int32_t mips;
        size_t size;
    };
    // 4 x 4 RGBA8 takes 64 bytes, with its chain 84.
    const ShortUpload cases[] = {{1, 63}, {3, 83}, {3, 64}};
    for (const ShortUpload& upload : cases)
    {
        m_Fake.ClearCalls();
        ScopedLogCapture log;
        std::vector<uint8_t> pixels(upload.size, 1);
        m_Ids.push_back(12);
        Device().UploadTexture2D(12, 2, pixels.data(), pixels.size(), 4, 4, kTexturesTestRGBA8, upload.mips, 0);
        EXPECT_EQ(log.Count(), 1u) << upload.size;
        EXPECT_EQ(LevelUploads(), 0u);
        // The size must be checked before storage is made, or a refused upload would leave an
        // empty texture allocated.
        EXPECT_EQ(m_Fake.CountCalls("glTexStorage2D"), 0u);
    }
    ScopedLogCapture log;
    // A 2 x 2 region of RGBA8 takes 16 bytes, so 15 is one short.
    std::vector<uint8_t> sub(15, 1);
    Device().UploadTextureSubData2D(12, 2, sub.data(), sub.size(), 0, 0, 2, 2, kTexturesTestRGBA8, 0);
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(m_Fake.CountCalls("glTexSubImage2D"), 0u);
}

TEST_F(GfxDeviceGLESTexturesTest, AFormatWithoutUploadFormatIsReportedAndGetsNoStorage)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // Iterates by reference, since the device's caps themselves must change: with every usage
    // cleared, no format can be chosen for the upload.
    for (uint32_t& usage : caps.formatUsages)
        usage = 0;
    ScopedConsoleCapture console;
    Upload(13, 4, 1);
    // The whole console text is compared, so a second message or a repeated one would fail as
    // well. The 8 is the format's numeric value.
    EXPECT_EQ(console.Text(), "No supported upload format found for format " + std::string(GraphicsFormatName(kTexturesTestRGBA8).c_str()) +
                                  " (8)\n");
    EXPECT_EQ(LevelUploads(), 0u);
    EXPECT_EQ(m_Fake.CountCalls("glTexStorage2D"), 0u);
}

TEST_F(GfxDeviceGLESTexturesTest, DeleteTextureUnbindsItFromEveryUnit)
{
    Upload(14, 4, 1);
    // Read before the deletion, after which Find returns null.
    const uint32_t name = TextureIdMapGLES::Find(14)->name;
    Bind(14, 0);
    Bind(14, 3);
    ASSERT_EQ(Device().GetApi().GetBoundTexture(3), name);
    Device().DeleteTexture(14);
    EXPECT_EQ(TextureIdMapGLES::Find(14), nullptr);
    EXPECT_EQ(m_Fake.CountCalls("glDeleteTextures"), 1u);
    EXPECT_EQ(Device().GetApi().GetBoundTexture(0), 0u);
    EXPECT_EQ(Device().GetApi().GetBoundTexture(3), 0u);
    // The device state keeps its own view of the units beside the API wrapper's. It has to drop
    // the name too; GL may hand a deleted name out again, and a stale entry would then look like a
    // binding already in place.
    EXPECT_NE(Device().GetDeviceState().GetUnitTexture(3), name);
    // Bound again, the id is unknown and binds name 0.
    Bind(14, 3);
    EXPECT_EQ(Device().GetApi().GetBoundTexture(3), 0u);
}

TEST_F(GfxDeviceGLESTexturesTest, UnregisteringANativeTextureLeavesTheCallersTexture)
{
    m_Ids.push_back(15);
    // 900 stands for a texture made by the caller; the device did not create it, so it may bind
    // the name but not delete it.
    Device().RegisterNativeTexture(15, 900, 2);
    EXPECT_EQ(Device().GetNativeTexturePointer(15), reinterpret_cast<void*>(uintptr_t{900}));
    Bind(15, 1);
    EXPECT_EQ(Device().GetApi().GetBoundTexture(1), 900u);
    Device().UnregisterNativeTexture(15);
    // Contrast with DeleteTexture: the map entry and the bindings go, the GL object stays.
    EXPECT_EQ(m_Fake.CountCalls("glDeleteTextures"), 0u);
    EXPECT_EQ(TextureIdMapGLES::Find(15), nullptr);
    EXPECT_EQ(Device().GetApi().GetBoundTexture(1), 0u);
    EXPECT_EQ(Device().GetNativeTexturePointer(15), nullptr);

    // Unbinding on another unit than the active one leaves later binds on their own units.
    Upload(25, 4, 1);
    Upload(26, 4, 1);
    Device().RegisterNativeTexture(15, 901, 2);
    Bind(15, 1);
    // Binding on unit 0 last makes it the active unit while the native texture sits on unit 1.
    // Unregistering has to touch unit 1, and if the tracked active unit went wrong there, the next
    // bind of 26 would land on unit 1.
    Bind(25, 0);
    Device().UnregisterNativeTexture(15);
    Bind(26, 0);
    EXPECT_EQ(Device().GetApi().GetBoundTexture(0), TextureIdMapGLES::Find(26)->name);
    EXPECT_EQ(Device().GetApi().GetBoundTexture(1), 0u);
}

TEST_F(GfxDeviceGLESTexturesTest, CopiesBetweenIncompatibleTexturesReportAndCopyNothing)
{
    Upload(16, 4, 1);
    Upload(17, 4, 1);
    // Changes the format in the record only; the GL texture is still RGBA8. That is enough,
    // because the copy is refused from what the record says.
    TextureIdMapGLES::Find(17)->format = kTexturesTestDXT1;
    struct CopyCase
    {
        TextureID source, destination;
        const char* message;
    };
    // Id 99 has no texture, so the first two cases lack a source and a destination in turn. The
    // third has both, but their formats differ in block size.
    const CopyCase cases[] = {
        {99, 16, "Graphics.CopyTexture could not find source GL texture object. Maybe it is a RenderTexture that is not created yet?"},
        {16, 99, "Graphics.CopyTexture could not find destination GL texture object. Maybe it is a RenderTexture that is not created yet?"},
        {16, 17, "Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal formats: src="},
    };
    for (const CopyCase& copy : cases)
    {
        ScopedLogCapture log;
        Device().CopyTexture(copy.source, copy.destination);
        Device().CopyTextureElement(copy.source, 0, 0, copy.destination, 0, 0);
        // One message from CopyTexture and one from CopyTextureElement; the entry checked below is
        // the first, from CopyTexture.
        ASSERT_EQ(log.Count(), 2u) << copy.message;
        // rfind with position 0 tests for a prefix, since the format message continues with values
        // that follow "src=".
        EXPECT_EQ(log.Entry(0).message.rfind(copy.message, 0), 0u) << log.Entry(0).message;
        EXPECT_EQ(log.Entry(0).file, "Runtime/GfxDevice/opengles/GfxDeviceGLES");
    }
    EXPECT_EQ(m_Fake.CountCalls("glCopyImageSubData"), 0u);
    ScopedLogCapture log;
    Device().CopyTexture(16, 17);
    // An RGBA8 texel is 4 bytes and a DXT1 block of 4 x 4 texels is 8; source and destination must
    // appear in that order.
    EXPECT_NE(log.Entry(0).message.find("blockSize=4 ; dst="), std::string::npos);
    EXPECT_NE(log.Entry(0).message.find("blockSize=8)"), std::string::npos);
}

TEST_F(GfxDeviceGLESTexturesTest, CopyingAnElementTakesItsMipsSize)
{
    // Image copies come with OpenGL ES 3.2 (shell value 7).
    Destroy();
    gRecordingShellAPI = 7;
    ASSERT_NE(Create(), nullptr);
    // The device was made anew, so the setting from SetUp is applied again.
    GetGraphicsCapsGLES().copyTextureSupport = 1;
    m_Fake.ClearCalls();
    Upload(18, 256, 9);
    Upload(19, 256, 9);
    const uint32_t source = TextureIdMapGLES::Find(18)->name;
    const uint32_t destination = TextureIdMapGLES::Find(19)->name;
    // Level 10 lies past the nine levels of a 256 texture: 256 >> 10 is 0, and the copied size
    // must be held at 1 instead of becoming empty.
    Device().CopyTextureElement(18, 0, 10, 19, 0, 10);
    // The levels differ on purpose. The source's level 3 is 256 >> 3 = 32 and the destination's
    // level 2 is 64, so the expected 32 x 32 shows that the source level sets the size.
    Device().CopyTextureElement(18, 0, 3, 19, 0, 2);
    EXPECT_EQ(m_Fake.CallsTo("glCopyImageSubData"),
              (std::vector<std::string>{FakeGLCall("glCopyImageSubData", {source, GL_TEXTURE_2D, 10, 0, 0, 0, destination, GL_TEXTURE_2D, 10,
                                                                          0, 0, 0, 1, 1, 1}),
                                        FakeGLCall("glCopyImageSubData", {source, GL_TEXTURE_2D, 3, 0, 0, 0, destination, GL_TEXTURE_2D, 2,
                                                                          0, 0, 0, 32, 32, 1})}));
    m_Fake.ClearCalls();
    Device().CopyTexture(18, 19);
    // A whole-texture copy makes one call per level, 256 down to 1.
    EXPECT_EQ(m_Fake.CountCalls("glCopyImageSubData"), 9u);
}
TEST_F(GfxDeviceGLESTexturesTest, GeneratingMipsOfASurfaceWorksOnItsTextureAndKeepsTheUnitsBinding)
{
    Upload(30, 8, 4);
    Upload(31, 4, 1);
    const uint32_t name = TextureIdMapGLES::Find(30)->name;
    Bind(31, 0);
    // Cleared after the bind of 31, so the first glBindTexture seen below is the one GenerateMips
    // issues.
    m_Fake.ClearCalls();
    RenderSurfaceGLES surface;
    surface.textureID = 30;
    Device().GenerateMips(RenderSurfaceHandle{&surface});
    EXPECT_EQ(m_Fake.CallsTo("glGenerateMipmap"), (std::vector<std::string>{FakeGLCall("glGenerateMipmap", {GL_TEXTURE_2D})}));
    EXPECT_EQ(m_Fake.CallsTo("glBindTexture").front(), FakeGLCall("glBindTexture", {GL_TEXTURE_2D, name}));
    // Generating needs texture 30 bound for a moment. The binding of 31 must be back afterwards,
    // or the next draw would sample the wrong texture.
    EXPECT_EQ(Device().GetApi().GetBoundTexture(0), TextureIdMapGLES::Find(31)->name);

    // Nothing for no surface, a surface without a texture id, or an id without a texture.
    m_Fake.ClearCalls();
    Device().GenerateMips(RenderSurfaceHandle{});
    surface.textureID = 0;
    Device().GenerateMips(RenderSurfaceHandle{&surface});
    surface.textureID = 999;
    Device().GenerateMips(RenderSurfaceHandle{&surface});
    EXPECT_EQ(m_Fake.CountCalls("glGenerateMipmap"), 0u);
}

TEST_F(GfxDeviceGLESTexturesTest, ATexturesNameLabelsItsGLTextureWhereDebugLabelsExist)
{
    Upload(32, 4, 1);
    Device().SetTextureName(32, "Albedo");
    // An id without a texture is ignored; with labels available, further down, it must not add a
    // second call either.
    Device().SetTextureName(99, "Unknown");
    EXPECT_EQ(m_Fake.CountCalls("glObjectLabel") + m_Fake.CountCalls("glLabelObjectEXT"), 0u) << "no debug labels";

    Destroy();
    // The extensions are given before Create so that the new device sees them. With both present,
    // the label goes through glObjectLabel.
    m_Fake.SetExtensions({"GL_EXT_debug_label", "GL_KHR_debug"});
    ASSERT_NE(Create(), nullptr);
    Upload(33, 4, 1);
    const uint32_t labelled = TextureIdMapGLES::Find(33)->name;
    m_Fake.ClearCalls();
    Device().SetTextureName(33, "Albedo");
    Device().SetTextureName(99, "Unknown");
    // The length -1 tells GL that the string is null-terminated; the record prints a pointer
    // argument as "&". The list holds one entry, so id 99 produced no label.
    EXPECT_EQ(m_Fake.CallsTo("glObjectLabel"), (std::vector<std::string>{"glObjectLabel(" + std::to_string(GL_TEXTURE) + ", " +
                                                                          std::to_string(labelled) + ", -1, &)"}));
}

// The sparse path: OpenGL ES 3.2 with the sparse extension, pages of 64 x 32
// RGBA8 texels, the first two levels sparse.
class GfxDeviceGLESSparseTexturesTest : public GfxDeviceGLESTexturesTest
{
protected:
    void SetUp() override
    {
        // Calls the fake fixture's SetUp directly and skips the texture fixture's, which would
        // create a device before the extension and page sizes below are in place.
        GfxDeviceGLESFakeTest::SetUp();
        m_Fake.SetExtensions({"GL_EXT_sparse_texture"});
        m_Fake.SetInteger(GL_VIRTUAL_PAGE_SIZE_X_EXT, 64);
        m_Fake.SetInteger(GL_VIRTUAL_PAGE_SIZE_Y_EXT, 32);
        m_Fake.SetInteger(GL_NUM_SPARSE_LEVELS_EXT, 2);
        gRecordingShellAPI = 7;
        ASSERT_NE(Create(), nullptr);
        m_Fake.ClearCalls();
    }
    void TearDown() override
    {
        // Deletes through the device while it still exists, so that sparse entries go as well; the
        // base teardown then releases the plain map entries and ends the device.
        for (TextureID id : m_Ids)
            Device().DeleteTexture(id);
        GfxDeviceGLESTexturesTest::TearDown();
    }
    // The tile size comes back through the two references; callers start them at 0 to see that
    // they were written.
    void CreateSparse(TextureID id, int32_t width, int32_t height, int32_t mips, int32_t& tileWidth, int32_t& tileHeight)
    {
        m_Ids.push_back(id);
        Device().CreateSparseTexture(id, width, height, kTexturesTestRGBA8, mips, tileWidth, tileHeight);
    }
};

TEST_F(GfxDeviceGLESSparseTexturesTest, ASparseTextureAnswersItsPagesAndCommitsFillsAndReleasesTiles)
{
    int32_t tileWidth = 0, tileHeight = 0;
    // The levels are 128 x 64, 64 x 32 and 32 x 16. The first two consist of whole 64 x 32 pages;
    // the third is smaller than a page and forms the mip tail.
    CreateSparse(40, 128, 64, 3, tileWidth, tileHeight);
    EXPECT_EQ(tileWidth, 64);
    EXPECT_EQ(tileHeight, 32);
    const GLESTexture* texture = TextureIdMapGLES::Find(40);
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->sparse);
    EXPECT_EQ(texture->mipCount, 3);
    EXPECT_EQ(m_Fake.CallsTo("glTexStorage2D"), (std::vector<std::string>{FakeGLCall("glTexStorage2D", {GL_TEXTURE_2D, 3, GL_RGBA8, 128, 64})}));
    // The arguments after the level are the offset 0, 0, 0, the size 32, 16, 1 and the commit flag
    // 1. Levels 0 and 1 get no commitment at creation.
    EXPECT_EQ(m_Fake.CallsTo("glTexPageCommitment"),
              (std::vector<std::string>{FakeGLCall("glTexPageCommitment", {GL_TEXTURE_2D, 2, 0, 0, 0, 32, 16, 1, 1})}))
        << "the mip tail is resident from the start";

    // Tile (1, 1) of level 0 is committed and filled; level 2 is smaller
    // than a tile and takes its own size.
    m_Fake.ClearCalls();
    const std::vector<uint8_t> tile(64 * 32 * 4, 0x5A);
    // Tile coordinates are scaled by the page size: (1, 1) becomes the texel offset (64, 32).
    Device().UploadSparseTextureTile(40, 1, 1, 0, tile.data(), tile.size());
    Device().UploadSparseTextureTile(40, 0, 0, 2, tile.data(), 32 * 16 * 4);
    EXPECT_EQ(Device().GetApi().GetBoundTexture(0), texture->name) << "bound on unit 0";
    // Pages are committed in whole tiles, so level 2 also asks for 64 x 32, while its upload below
    // covers just the 32 x 16 texels the level has.
    EXPECT_EQ(m_Fake.CallsTo("glTexPageCommitment"),
              (std::vector<std::string>{FakeGLCall("glTexPageCommitment", {GL_TEXTURE_2D, 0, 64, 32, 0, 64, 32, 1, 1}),
                                        FakeGLCall("glTexPageCommitment", {GL_TEXTURE_2D, 2, 0, 0, 0, 64, 32, 1, 1})}));
    const std::vector<std::string> uploads = m_Fake.CallsTo("glTexSubImage2D");
    ASSERT_EQ(uploads.size(), 2u);
    const std::string pixels = ", " + std::to_string(GL_RGBA) + ", " + std::to_string(GL_UNSIGNED_BYTE) + ", &)";
    EXPECT_EQ(uploads[0], "glTexSubImage2D(" + std::to_string(GL_TEXTURE_2D) + ", 0, 64, 32, 64, 32" + pixels);
    EXPECT_EQ(uploads[1], "glTexSubImage2D(" + std::to_string(GL_TEXTURE_2D) + ", 2, 0, 0, 32, 16" + pixels);

    // Without data the tile's pages are released and nothing is uploaded.
    m_Fake.ClearCalls();
    // Null data means release: the same region as the commit above, with the last argument 0.
    Device().UploadSparseTextureTile(40, 1, 1, 0, nullptr, 0);
    EXPECT_EQ(m_Fake.CallsTo("glTexPageCommitment"),
              (std::vector<std::string>{FakeGLCall("glTexPageCommitment", {GL_TEXTURE_2D, 0, 64, 32, 0, 64, 32, 1, 0})}));
    EXPECT_EQ(m_Fake.CountCalls("glTexSubImage2D"), 0u);

    // Data shorter than the tile is refused whole.
    m_Fake.ClearCalls();
    {
        ScopedLogCapture log;
        // A full tile is 64 * 32 * 4 = 8192 bytes and this passes 8191. The check must come before
        // the commitment, or pages without contents would stay resident.
        Device().UploadSparseTextureTile(40, 0, 0, 0, tile.data(), tile.size() - 1);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entry(0).message.rfind("Sparse texture tile of 64 x 32 ", 0), 0u) << log.Entry(0).message;
    }
    EXPECT_EQ(m_Fake.CountCalls("glTexPageCommitment") + m_Fake.CountCalls("glTexSubImage2D"), 0u);

    // Tiles outside the level are ignored.
    for (const int32_t tileX : {2, -1, INT32_MAX})
        Device().UploadSparseTextureTile(40, tileX, 0, 0, tile.data(), tile.size());
    // Level 1 is 64 x 32, a single tile, so row 1 is outside it. On level 0 above, columns 0 and 1
    // exist; INT32_MAX would overflow if it were multiplied by the tile width before the range
    // check.
    Device().UploadSparseTextureTile(40, 0, 1, 1, tile.data(), tile.size());
    EXPECT_EQ(m_Fake.CountCalls("glTexPageCommitment") + m_Fake.CountCalls("glTexSubImage2D"), 0u);

    // A deleted texture is no longer sparse: its tiles are ignored.
    Device().DeleteTexture(40);
    EXPECT_EQ(TextureIdMapGLES::FindSparseTexture(40), nullptr);
    m_Fake.ClearCalls();
    Device().UploadSparseTextureTile(40, 0, 0, 0, tile.data(), tile.size());
    // Not even a bind is recorded, although the data has the full tile size.
    EXPECT_TRUE(m_Fake.Calls().empty());
}

TEST_F(GfxDeviceGLESSparseTexturesTest, WithoutSparseStorageTheTileIs1x1AndTilesAreDropped)
{
    struct RefusedCase
    {
        const char* why;
        bool extension;
        int32_t width;
    };
    // 128 is two whole pages, so the first case fails for the missing extension alone; 100 is not
    // a multiple of 64, so the second fails although the extension is there.
    const RefusedCase cases[] = {
        {"no sparse extension", false, 128},
        {"a width of no whole pages", true, 100},
    };
    for (const RefusedCase& refused : cases)
    {
        Destroy();
        // Clears the list that SetUp or the previous case left, before the new device is created.
        m_Fake.SetExtensions({});
        if (refused.extension)
            m_Fake.SetExtensions({"GL_EXT_sparse_texture"});
        ASSERT_NE(Create(), nullptr);
        m_Fake.ClearCalls();
        ScopedLogCapture log;
        int32_t tileWidth = 0, tileHeight = 0;
        CreateSparse(41, refused.width, 64, 1, tileWidth, tileHeight);
        // 1 x 1 is the answer for a texture without sparse storage; the variables start at 0, so
        // the value was really written.
        EXPECT_EQ(tileWidth, 1) << refused.why;
        EXPECT_EQ(tileHeight, 1) << refused.why;
        EXPECT_EQ(TextureIdMapGLES::FindSparseTexture(41), nullptr) << refused.why;
        EXPECT_EQ(TextureIdMapGLES::Find(41), nullptr) << refused.why;
        EXPECT_EQ(m_Fake.CountCalls("glTexStorage2D"), 0u) << refused.why;
        // A missing extension is an expected condition and stays silent, while an unsuitable size
        // is reported once.
        EXPECT_EQ(log.Count(), refused.extension ? 1u : 0u) << refused.why;
        const std::vector<uint8_t> tile(64 * 32 * 4, 1);
        m_Fake.ClearCalls();
        // The tile is complete, so it is dropped for want of a sparse texture and not for its
        // size.
        Device().UploadSparseTextureTile(41, 0, 0, 0, tile.data(), tile.size());
        EXPECT_TRUE(m_Fake.Calls().empty()) << refused.why;
    }
}
} // namespace gles_fake_device
