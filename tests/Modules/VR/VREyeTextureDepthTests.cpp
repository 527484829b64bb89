// Eye depth on the OpenGL ES device over Mesa, read back from the depth
// buffers: the intermediate set's halves into the device set's eye textures,
// and the eye targets into the current set.
#include <gtest/gtest.h>
#include <memory>
#include "Modules/VR/VREyeTextureManager.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "tests/Support/GLESDeviceTestFixture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
class VREyeTextureDepthTest : public GLESDeviceTest
{
protected:
    void SetUp() override
    {
        GLESDeviceTest::SetUp();
        m_Installed = !IsSkipped() && !HasFatalFailure();
        if (m_Installed)
            StartObjectModelForTests();
    }
    void TearDown() override
    {
        if (m_Installed)
        {
            m_Manager.reset();
            RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
            StopObjectModelForTests();
        }
        GLESDeviceTest::TearDown();
    }
    // Eye textures of 8 × 8 with 24-bit depth, one device set.
    VREyeTextureManager& Manager(uint32_t supportedModes, int32_t requestedMode)
    {
        m_Manager = std::make_unique<VREyeTextureManager>();
        VREyeTextureDescription settings = {};
        settings.supportedModes = supportedModes;
        settings.width = settings.height = kSize;
        settings.layouts = 1;
        m_Manager->SetTextureSettings(settings);
        m_Manager->SetRenderingOptions(requestedMode, false, 1);
        EXPECT_TRUE(m_Manager->CreateEyeTextures(true, false, 1.0f));
        m_Manager->SelectFrame(0);
        return *m_Manager;
    }
    // The texture's depth cleared to `depth` over the part of its width from `from` to `to`.
    void ClearDepth(RenderTexture* texture, float depth, float from = 0.0f, float to = 1.0f)
    {
        ASSERT_NE(texture, nullptr);
        RenderTexture::SetActive(texture, 0, -1, 0, 0);
        const int32_t width = texture->GetRenderTextureDesc().width, height = texture->GetRenderTextureDesc().height;
        device().SetScissorRect(RectInt(int32_t(from * float(width)), 0, int32_t((to - from) * float(width)), height));
        const ColorRGBAf black(0.0f, 0.0f, 0.0f, 0.0f);
        device().Clear(2, &black, depth, 0);
        device().DisableScissor();
    }
    float DepthAt(const RenderTexture* texture, int32_t x, int32_t y)
    {
        return texture && texture->GetDepthSurface() ? ReadDepth(*static_cast<const RenderSurfaceGLES*>(texture->GetDepthSurface()), 0, x, y)
                                                      : -1.0f;
    }
    RenderTexture* Target(float depth)
    {
        RenderTextureDesc desc;
        desc.width = desc.height = kSize;
        desc.depthFormat = kDepthFormatMin24;
        RenderTexture* texture = NewRegisteredObject<RenderTexture>();
        texture->SetRenderTextureDesc(desc);
        texture->AwakeFromLoad(4);
        EXPECT_TRUE(texture->Create());
        ClearDepth(texture, depth);
        return texture;
    }

    static constexpr int32_t kSize = 8;
    bool m_Installed = false;
    std::unique_ptr<VREyeTextureManager> m_Manager;
};
} // namespace

TEST_F(VREyeTextureDepthTest, TheIntermediateDoubleWideHalvesReachTheDeviceEyesWhenDepthIsCopied)
{
    // The device takes one texture per eye, the cameras render double wide.
    VREyeTextureManager& manager = Manager(1, 2);
    ASSERT_TRUE(manager.UsesIntermediate());
    RenderTexture* intermediate = manager.GetIntermediateSet().textures[0];
    ClearDepth(intermediate, 0.25f, 0.0f, 0.5f);
    ClearDepth(intermediate, 0.75f, 0.5f, 1.0f);
    const VREyeTextureSet& device = manager.GetDeviceSets()[0];
    for (const RenderTexture* eye : device.textures)
        ASSERT_GE(DepthAt(eye, 0, 0), 0.0f) << "the driver reads no depth back";

    manager.CopyToDeviceTextures(false);
    EXPECT_NEAR(DepthAt(device.textures[0], 2, 2), 1.0f, 1e-3f) << "no depth without the flag";

    manager.CopyToDeviceTextures(true);
    for (int32_t x : {0, kSize - 1})
    {
        EXPECT_NEAR(DepthAt(device.textures[0], x, 3), 0.25f, 1e-3f) << x;
        EXPECT_NEAR(DepthAt(device.textures[1], x, 3), 0.75f, 1e-3f) << x;
    }
}

TEST_F(VREyeTextureDepthTest, EyeTargetsDepthIsCopiedIntoTheirEyesTextures)
{
    VREyeTextureManager& manager = Manager(1, 1);
    ASSERT_FALSE(manager.UsesIntermediate());
    RenderTexture* left = Target(0.25f);
    RenderTexture* right = Target(0.625f);
    manager.CopyIntoEyeTextures(left, right);
    EXPECT_NEAR(DepthAt(manager.GetCurrentEyeTexture(0), 1, 6), 0.25f, 1e-3f);
    EXPECT_NEAR(DepthAt(manager.GetCurrentEyeTexture(1), 6, 1), 0.625f, 1e-3f);
}
