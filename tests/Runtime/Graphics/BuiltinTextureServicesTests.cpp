// The dither masks and the default textures bound to the device's built-in
// texture properties when the generated textures are made.
#include <algorithm>
#include <vector>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextureServices.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "tests/Runtime/Graphics/RenderTextureTestSupport.h"

namespace BuiltinTextureServicesTesting
{
// Generates the built-in textures on the test device and checks two results: the pixels of the
// dither masks, and the texture id and dimension that each built-in slot of the device holds
// afterwards. Both tests set the 3D texture capability before calling GeneratedTextures::Init,
// because it decides whether the 3D mask is made. Textures are then looked up by name and compared
// with tables written out by hand. The generated textures are global state, so the fixture resets
// them after each test.
class BuiltinTextureServicesTest : public RenderTextureTest
{
protected:
    void TearDown() override
    {
        // Done ahead of the base teardown, so no generated texture or recorded call carries over
        // into the next test.
        GeneratedTextures::Reset();
        ClearRecordedBuiltinTextureServiceCalls();
        RenderTextureTest::TearDown();
    }
    static std::vector<int> Pixels2D(const char* name)
    {
        // The result is used unchecked, so the name has to be that of an existing generated 2D
        // texture.
        const Texture2D* texture = static_cast<Texture2D*>(FindGeneratedTexture(name));
        const SharedTextureData* data = texture->GetPixelData();
        // Fits only textures 4 pixels wide with one byte per pixel: a height of 4 gives 16 values,
        // a height of 64 gives 256.
        return std::vector<int>(data->data.data(), data->data.data() + 4 * texture->GetDataHeight());
    }
};

TEST_F(BuiltinTextureServicesTest, TheDitherMasksHoldTheOrderedMatrixAndTheLevelTiles)
{
    GetGraphicsCaps().has3DTexture = true;
    GeneratedTextures::Init();
    for (const char* name : {"QuarnDitherMask", "QuarnDitherMask2D", "QuarnDitherMask3D"})
    {
        const Texture* texture = FindGeneratedTexture(name);
        ASSERT_NE(texture, nullptr) << name;
        EXPECT_EQ(texture->GetHideFlags(), 61u) << name;
        EXPECT_FALSE(texture->HasMipLevels()) << name;
    }
    const Texture2D* mask = static_cast<Texture2D*>(FindGeneratedTexture("QuarnDitherMask"));
    EXPECT_EQ(mask->GetTextureFormat(), kTexFormatAlpha8);
    // Every multiple of 16 from 0 to 240 occurs once; divided by 16 they give the levels 0 to 15,
    // so pixel 7 with 112 has level 7.
    EXPECT_EQ(Pixels2D("QuarnDitherMask"),
              (std::vector<int>{0, 192, 48, 240, 128, 64, 176, 112, 32, 224, 16, 208, 160, 96, 144, 80}));

    const Texture2D* mask2D = static_cast<Texture2D*>(FindGeneratedTexture("QuarnDitherMask2D"));
    EXPECT_EQ(mask2D->GetDataWidth(), 4);
    EXPECT_EQ(mask2D->GetDataHeight(), 64);
    EXPECT_EQ(mask2D->GetTextureFormat(), kTexFormatAlpha8);
    const std::vector<int> tiles = Pixels2D("QuarnDitherMask2D");
    // The count of 8 is left out so that tiles i and 15 - i add up to 16 lit pixels: 7 in tile 7
    // and 9 in tile 8.
    const int litPerTile[16] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16};
    for (int32_t i = 0; i < 16; ++i)
    {
        // The 64 rows are 16 tiles of 4x4 stacked on one another; tile 2 takes bytes 32 to 47.
        const auto first = tiles.begin() + 16 * i, last = first + 16;
        EXPECT_EQ(std::count(first, last, 255), litPerTile[i]) << "tile " << i;
        // Together with the count of 255 this accounts for all 16 pixels, so no value in between
        // can pass.
        EXPECT_EQ(std::count(first, last, 0), 16 - litPerTile[i]) << "tile " << i;
        for (int32_t k = 0; k < 16; ++k)
            EXPECT_EQ(tiles[16 * (15 - i) + k], 255 - tiles[16 * i + k]) << "tile " << 15 - i << " complements " << i;
    }
    // The first pixel lights from tile 1 on, the one of level 7 (pixel 7) from tile 8 on.
    EXPECT_EQ(tiles[16 * 1 + 0], 255);
    EXPECT_EQ(tiles[16 * 7 + 7], 0);
    EXPECT_EQ(tiles[16 * 8 + 7], 255);

    const Texture3D* mask3D = static_cast<Texture3D*>(FindGeneratedTexture("QuarnDitherMask3D"));
    EXPECT_EQ(mask3D->GetImageCount(), 16);
    EXPECT_EQ(mask3D->GetGraphicsFormat(), 54u);
    // Image i of the 3D mask holds the same 16 bytes as tile i of the 2D one.
    EXPECT_EQ(std::vector<int>(mask3D->GetPixelData(), mask3D->GetPixelData() + 256), tiles);
}

TEST_F(BuiltinTextureServicesTest, TheBuiltinTexturePropertiesGetTheirDefaultsInTableOrder)
{
    // The position is the slot number, and a repeated name means that several slots share one
    // texture.
    const char* const defaults[24] = {
        "QuarnWhite",      "QuarnBlack",         "QuarnRed",        "QuarnGrey",          "QuarnGrey",
        "QuarnLinearGrey", "QuarnLinearGrey",    "QuarnGrayscaleRamp", "QuarnGrayscaleRamp", "QuarnNormalMap",
        "QuarnBlackCube",  "QuarnBlack",         "QuarnBlack",      "QuarnBlack",         "QuarnWhite",
        "QuarnBlack",      "QuarnBlack",         "QuarnBlack",      "QuarnDitherMask",    "QuarnDitherMask3D",
        "QuarnDitherMask2D", "QuarnRandomRotation", "QuarnNHxRoughness", "QuarnBlackCube",
    };
    // No Reset comes between the passes, so the second one also shows that a repeated Init drops
    // the 3D mask made by the first.
    for (bool has3D : {true, false})
    {
        GetGraphicsCaps().has3DTexture = has3D;
        Device().GetBuiltinParamsForWrite().Reset();
        // Cleared by hand so that the flag found set below can only come from Init.
        Device().GetBuiltinParamsForWrite().dirty = false;
        GeneratedTextures::Init();
        const GfxBuiltinParams& builtins = Device().GetBuiltinParams();
        EXPECT_TRUE(builtins.dirty);
        for (int32_t n = 0; n < 24; ++n)
        {
            const Texture* texture = FindGeneratedTexture(defaults[n]);
            if (n == 19 && !has3D)
            {
                EXPECT_EQ(texture, nullptr);
                EXPECT_EQ(builtins.textureSlots[n][0], 0) << "no 3D mask without 3D textures";
                EXPECT_EQ(builtins.textureSlots[n][1], 0);
                continue;
            }
            ASSERT_NE(texture, nullptr) << defaults[n];
            EXPECT_EQ(builtins.textureSlots[n][0], int32_t(texture->GetTextureID())) << n << " " << defaults[n];
            EXPECT_EQ(builtins.textureSlots[n][1], texture->GetTextureDimension()) << n << " " << defaults[n];
            // Rules out a match in which the texture and the slot both have id 0.
            EXPECT_NE(builtins.textureSlots[n][0], 0) << n;
        }
        for (int32_t n : {24, 25})
        {
            EXPECT_EQ(builtins.textureSlots[n][0], 0) << n << " gets no default";
            // Dimension 1 sets these slots apart from slot 19 without its mask, where the
            // dimension is 0 as well.
            EXPECT_EQ(builtins.textureSlots[n][1], 1) << n;
        }
    }
}
} // namespace BuiltinTextureServicesTesting
