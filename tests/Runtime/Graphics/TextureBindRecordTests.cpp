// Texture bind records: the render texture's multisampled binding and XR
// usage, the device or own-size texture and size of a 2D texture padded for
// the device, decode values by the active colour space, and a null texture
// touching nothing but the id.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureBindRecord.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "tests/Runtime/Graphics/TextureTestSupport.h"

namespace TextureBindRecordTests
{
// Fills bind records from render textures and padded 2D textures and compares them field by field.
// The fixture registers its own PlayerSettings, since the decode values depend on the active
// colour space found there. MakePaddedTexture uploads at once, because the device size and the
// second texture id that the tests compare come from that upload.
constexpr int32_t kNPOTRestricted = 1;
constexpr int32_t kLightmapRGBM = 2;

class TextureBindRecordTest : public TextureDeviceTest
{
protected:
    void SetUp() override
    {
        TextureDeviceTest::SetUp();
        m_Settings = NewRegisteredObject<PlayerSettings>();
        m_Settings->Reset();
        // Puts the settings where the code under test looks them up; the tests change them later
        // through m_Settings.
        SetManagerAtIndex(kManagerPlayerSettings, m_Settings);
    }
    void TearDown() override
    {
        TextureDeviceTest::TearDown();
        // Clears the slot so that a later test does not find this test's settings.
        SetManagerAtIndex(kManagerPlayerSettings, nullptr);
    }
    // A 100 x 60 texture on a device that pads it to 128 x 64 and keeps an unscaled copy.
    Texture2D* MakePaddedTexture()
    {
        // Has to come before the upload, which decides on padding by this value. With full support
        // 100 x 60 would stay as it is, with no second copy.
        GetGraphicsCaps().npotSupport = kNPOTRestricted;
        Texture2D* texture = NewRegisteredObject<Texture2D>();
        texture->Reset();
        EXPECT_TRUE(texture->InitializeStorage(100, 60, kTexFormatRGBA32, kTextureCreationMipChain, 1, 0));
        texture->UploadPixelsToDevice(0);
        return texture;
    }

    PlayerSettings* m_Settings = nullptr;
};

TEST_F(TextureBindRecordTest, RenderTexturesGiveTheirBindingAndXRUsage)
{
    for (const bool bindMS : {false, true})
    {
        RenderTexture* texture = NewRegisteredObject<RenderTexture>();
        RenderTextureDesc desc;
        desc.width = 64;
        desc.height = 32;
        texture->SetRenderTextureDesc(desc);
        // Both values of the flag are tried, so a record with a fixed bindMS would fail one round.
        texture->SetBindMS(bindMS);
        texture->SetXRUsage(2);
        TextureBindRecord record;
        FillTextureBindRecord(record, texture, true);
        EXPECT_EQ(record.bindMS, bindMS ? 1 : 0);
        EXPECT_EQ(record.xrUsage, 2);
        EXPECT_EQ(record.dimension, kTexDim2D);
        EXPECT_EQ(record.textureID, texture->GetTextureID());
        EXPECT_EQ(record.width, 64);
        EXPECT_EQ(record.height, 32);
    }
}

TEST_F(TextureBindRecordTest, TheDeviceSizeOrTheDataSizeWithItsOwnTexture)
{
    Texture2D* texture = MakePaddedTexture();
    ASSERT_EQ(texture->GetDeviceWidth(), 128);
    // Were the two ids equal, the cases below could not tell which texture was picked.
    ASSERT_NE(texture->GetOwnSizeTextureID(), texture->GetTextureID()) << "the unscaled copy has an id of its own";
    const struct
    {
        bool useGLSize;
        TextureID id;
        int32_t width, height;
    } cases[] = {
        {true, texture->GetTextureID(), 128, 64},
        {false, texture->GetOwnSizeTextureID(), 100, 60},
    };
    // The flag picks id and size together: true gives the device texture with 128 x 64, false the
    // unscaled copy with 100 x 60. Mixing them would describe a texture that is not the one bound.
    for (const auto& c : cases)
    {
        TextureBindRecord record;
        FillTextureBindRecord(record, texture, c.useGLSize);
        EXPECT_EQ(record.textureID, c.id) << c.useGLSize;
        EXPECT_EQ(record.width, c.width) << c.useGLSize;
        EXPECT_EQ(record.height, c.height) << c.useGLSize;
        EXPECT_EQ(record.dimension, kTexDim2D);
        EXPECT_EQ(record.bindMS, 0);
        EXPECT_EQ(record.xrUsage, 0);
        // The texel size the texture stores, whichever size is picked.
        EXPECT_FLOAT_EQ(record.texelSize.x, 1.0f / 100.0f) << c.useGLSize;
        EXPECT_FLOAT_EQ(record.texelSize.y, 1.0f / 60.0f) << c.useGLSize;
    }
}

TEST_F(TextureBindRecordTest, DecodeValuesFollowTheActiveColorSpace)
{
    Texture2D* texture = MakePaddedTexture();
    texture->SetLightmapFormat(kLightmapRGBM);
    const struct
    {
        int32_t activeColorSpace, textureColorSpace;
        DecodeValues expected;
    } cases[] = {
        {1, 1, {34.493244f, 2.2f, 0, 1}},
        {1, 0, {5, 1, 0, 1}},
        {0, 1, {5, 1, 0, 1}},
    };
    for (const auto& c : cases)
    {
        // The one texture serves all cases, so both colour spaces are set anew before each fill.
        m_Settings->m_ActiveColorSpace = c.activeColorSpace;
        texture->SetStoredColorSpace(c.textureColorSpace);
        TextureBindRecord record;
        FillTextureBindRecord(record, texture, true);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(record.decodeValues[i], c.expected[i]) << c.activeColorSpace << c.textureColorSpace << " " << i;
    }
}

TEST_F(TextureBindRecordTest, ANullTextureSetsOnlyTheID)
{
    TextureBindRecord record;
    // The fields start with nonzero values, so that clearing the record instead of leaving it
    // alone would be noticed.
    record.textureID = 9;
    record.dimension = 4;
    record.bindMS = 1;
    record.width = 7;
    record.texelSize = Vector2f(0.5f, 0.25f);
    record.decodeValues = {2, 3, 4, 5};
    FillTextureBindRecord(record, nullptr, true);
    // A null texture gives id 0 in place of the 9, without being dereferenced.
    EXPECT_EQ(record.textureID, 0u);
    EXPECT_EQ(record.dimension, 4);
    EXPECT_EQ(record.bindMS, 1);
    EXPECT_EQ(record.width, 7);
    EXPECT_EQ(record.texelSize.y, 0.25f);
    EXPECT_EQ(record.decodeValues[3], 5.0f);
}
} // namespace TextureBindRecordTests
