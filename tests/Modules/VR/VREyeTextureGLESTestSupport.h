#pragma once
// Eye textures on the OpenGL ES device over Mesa: a manager of kSize square
// eyes with one device set, made over the blit fixture, and clears of part of
// a texture's width.
//
//     class EyeColourTest : public VREyeTextureGLESTest {};
//     TEST_F(EyeColourTest, Something) { VREyeTextureManager& manager = Manager(1, 2); ... }
#include <memory>
#include "Modules/VR/VREyeTextureManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "tests/Support/GLESBlitTestFixture.h"

namespace VREyeTextureGLESTesting
{
class VREyeTextureGLESTest : public GLESBlitTest
{
protected:
    void TearDown() override
    {
        m_Manager.reset();
        GLESBlitTest::TearDown();
    }
    // Depth key 0 gives 24-bit depth, 2 16-bit; `flags` are the settings' texture flags.
    VREyeTextureManager& Manager(uint32_t supportedModes, int32_t requestedMode, uint32_t depthKey = 0, int32_t antiAliasing = 1,
                                 uint32_t flags = 0, float renderScale = 1.0f)
    {
        m_Manager = std::make_unique<VREyeTextureManager>();
        VREyeTextureDescription settings = {};
        settings.supportedModes = supportedModes;
        settings.width = settings.height = kSize;
        settings.layouts = 1;
        settings.depthFormat = depthKey;
        settings.flags = flags;
        m_Manager->SetTextureSettings(settings);
        m_Manager->SetRenderingOptions(requestedMode, false, antiAliasing);
        EXPECT_TRUE(m_Manager->CreateEyeTextures(true, false, renderScale));
        m_Manager->SelectFrame(0);
        return *m_Manager;
    }
    // Clears (the device's clear flags: 1 colour, 2 depth) the part of the
    // texture's width (of the slice of an array) from `from` to `to`.
    void ClearPart(RenderTexture* texture, uint32_t clearFlags, const ColorRGBAf& colour, float depth, float from, float to,
                   int32_t slice = 0)
    {
        ASSERT_NE(texture, nullptr);
        RenderTexture::SetActive(texture, 0, -1, slice, 0);
        const int32_t width = texture->GetRenderTextureDesc().width, height = texture->GetRenderTextureDesc().height;
        device().SetScissorRect(RectInt(int32_t(from * float(width)), 0, int32_t((to - from) * float(width)), height));
        device().Clear(clearFlags, &colour, depth, 0);
        device().DisableScissor();
    }

    static constexpr int32_t kSize = 8;
    std::unique_ptr<VREyeTextureManager> m_Manager;
};
} // namespace VREyeTextureGLESTesting
