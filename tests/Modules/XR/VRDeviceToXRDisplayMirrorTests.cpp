// The legacy VR device's mirror of a display on the OpenGL ES device over
// Mesa, read back from the screen: the left eye of a single-pass layout,
// whose eyes share one double-wide texture or the slices of an array, fills
// the screen.
#include <gtest/gtest.h>
#include <array>
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "tests/Modules/XR/BridgeDisplayGLESTestSupport.h"

namespace XRTests
{
namespace
{
class XRDisplayMirrorTest : public BridgeDisplayGLESTest
{
protected:
    void SetUp() override
    {
        BridgeDisplayGLESTest::SetUp();
        CreateScreenManager();
        GetScreenManager().SetResolution(kDefaultFramebufferSize, kDefaultFramebufferSize);
    }
    void TearDown() override
    {
        DestroyScreenManager();
        BridgeDisplayGLESTest::TearDown();
    }
};
} // namespace

TEST_F(XRDisplayMirrorTest, TheLeftEyeOfASinglePassLayoutFillsTheScreen)
{
    // Eyes of kSide square side by side, each in two columns of its own colour.
    constexpr int32_t kSide = 8;
    const uint32_t id = DisplayTexture(kXRDepthFormatNone, 2 * kSide, kSide);
    gBridgeLayout.renderPassCount = 1;
    gBridgeLayout.renderPasses[0].textureId = int32_t(id);
    gBridgeLayout.renderPasses[0].eyeViewCount = 2;
    gBridgeLayout.renderPasses[0].eyes[0].viewport = Rectf(0, 0, 0.5f, 1);
    gBridgeLayout.renderPasses[0].eyes[1].viewport = Rectf(0.5f, 0, 0.5f, 1);
    PresentBridgeDisplay(*m_Display);
    IVRDevice* vr = GetIVRDevice();
    ASSERT_NE(vr, nullptr);
    ASSERT_TRUE(vr->GetActive());
    RenderTexture* texture = m_Display->GetTextureManager().GetTexture(id);
    ASSERT_NE(texture, nullptr);
    const std::array<ColorRGBAf, 4> columns = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 0, 1, 1), ColorRGBAf(1, 1, 1, 1)};
    RenderTexture::SetActive(texture, 0, -1, 0, 0);
    for (int32_t column = 0; column < 4; ++column)
    {
        device().SetScissorRect(RectInt(column * kSide / 2, 0, kSide / 2, kSide));
        device().Clear(1, &columns[size_t(column)], 1.0f, 0);
    }
    device().DisableScissor();

    vr->MirrorToGameView();
    // The screen is as wide as tall, as the eye: the left eye whole, its
    // first column on the screen's left half (read away from the columns'
    // edges, where the copy's filtering blends them).
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    for (int32_t x : {0, kDefaultFramebufferSize / 4, 5 * kDefaultFramebufferSize / 8, 7 * kDefaultFramebufferSize / 8})
    {
        const uint32_t expected = x < kDefaultFramebufferSize / 2 ? 0xFF0000FFu : 0xFF00FF00u;
        EXPECT_EQ(ReadDefaultFramebufferPixel(x, kDefaultFramebufferSize / 2), expected) << x;
    }
}

TEST_F(XRDisplayMirrorTest, TheLeftEyeOfAnArrayLayoutFillsTheScreen)
{
    // Square eyes in the two slices of one array: slice 0 red, slice 1 blue.
    constexpr int32_t kSide = 8;
    const uint32_t id = DisplayTexture(kXRDepthFormatNone, kSide, kSide, 2);
    gBridgeLayout.renderPassCount = 1;
    gBridgeLayout.renderPasses[0].textureId = int32_t(id);
    gBridgeLayout.renderPasses[0].eyeViewCount = 2;
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        gBridgeLayout.renderPasses[0].eyes[eye].viewport = Rectf(0, 0, 1, 1);
        gBridgeLayout.renderPasses[0].eyes[eye].textureArraySlice = eye;
    }
    PresentBridgeDisplay(*m_Display);
    IVRDevice* vr = GetIVRDevice();
    ASSERT_NE(vr, nullptr);
    RenderTexture* texture = m_Display->GetTextureManager().GetTexture(id);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->GetRenderTextureDesc().dimension, uint32_t(kTexDim2DArray));
    const ColorRGBAf colours[3] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 1, 1), ColorRGBAf(0, 0, 0, 1)};
    for (int32_t slice = 0; slice < 2; ++slice)
    {
        RenderTexture::SetActive(texture, 0, -1, slice, 0);
        device().Clear(1, &colours[slice], 1.0f, 0);
    }
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    device().Clear(1, &colours[2], 1.0f, 0);

    vr->MirrorToGameView();
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    for (int32_t x : {0, kDefaultFramebufferSize / 2, kDefaultFramebufferSize - 1})
        EXPECT_EQ(ReadDefaultFramebufferPixel(x, kDefaultFramebufferSize / 2), 0xFF0000FFu) << x;
}
} // namespace XRTests
