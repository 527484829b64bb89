// The clip texture: its texels, sampling settings, name and global binding.
#include <gtest/gtest.h>
#include "Modules/IMGUI/GUIClipTexture.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace GUIClipTextureTests
{
// Checks the small generated mask that GUI drawing samples for clipping: its content, point
// sampling with clamping, and its binding under a global shader name. The fixture provides the
// object model first and then a null device, so the texture can be created without real graphics.
struct GUIClipTextureTest : ObjectModelTest
{
    ScopedNullGfxDevice device;
};

TEST_F(GUIClipTextureTest, InsideIsOpaqueTheOuterRingClearAndItIsBoundGlobally)
{
    Texture2D* texture = IMGUI::GetGUIClipTexture();
    ASSERT_NE(texture, nullptr);
    // A second call must hand back the same texture and not build another.
    EXPECT_EQ(IMGUI::GetGUIClipTexture(), texture);
    EXPECT_STREQ(texture->GetName(), "QuarnGUIClip");
    EXPECT_EQ(texture->GetDataWidth(), 16);
    EXPECT_EQ(texture->GetDataHeight(), 16);
    EXPECT_EQ(texture->GetTextureSettings().filterMode, kTexFilterPoint);
    EXPECT_EQ(texture->GetTextureSettings().wrapU, kTexWrapClamp);
    ASSERT_NE(texture->GetPixelData(), nullptr);
    const uint8_t* texels = texture->GetPixelData()->data.data();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            // Rows and columns 0 and 15 form the ring: 60 clear texels around 14 * 14 = 196 opaque
            // ones, one byte each.
            const bool ring = x == 0 || y == 0 || x == 15 || y == 15;
            ASSERT_EQ(texels[y * 16 + x], ring ? 0 : 255) << x << " " << y;
        }
    const ShaderTextureProperty* bound = GetGlobalShaderPropertySheet().FindTextureValue(PropertyIDFromName("_GUIClipTexture"));
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(bound->textureID), texture->GetTextureID());
}
} // namespace GUIClipTextureTests
