#include <gtest/gtest.h>
#include "Classes/DisplayManager.h"
#include "PlatformDependent/iPhonePlayer/EngineServices.h"
#include "PlatformDependent/iPhonePlayer/ShellCallbacks.h"
#include "Platform/Shell/ShellNotifications.h"
#include "Platform/Shell/ShellScreen.h"
#include "Platform/Shell/ShellView.h"
#include "Platform/Shell/ShellWindow.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/TextureIdAllocator.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/ScreenManager.h"

namespace
{
RenderingSurfaceParams GLESSurfaceParams(int32_t width, int32_t height, int32_t disableDepth = 0)
{
    return RenderingSurfaceParams{1, width, height, 0, 0, 0, 0, disableDepth, 0};
}

class DisplaySurfaceGLESTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetShellNotificationsForTests();
        ShellScreen::ResetForTests();
        ResetEngineDisplayListForTests();
        ResetGfxDeviceGLESForTests();
        ResetTextureIDsForTests();
        CreateScreenManager();
        m_View.SetBounds(667.0, 375.0);
        m_View.SetContentScaleFactor(2.0);
        DisplayManager::Instance().GetMainDisplay()->CreateWithWindowAndView(&m_Window, &m_View);
    }
    void TearDown() override
    {
        DisplayManager::DestroyForTests();
        DestroyScreenManager();
        ResetGfxDeviceGLESForTests();
        ResetEngineDisplayListForTests();
        ShellScreen::ResetForTests();
        ResetShellNotificationsForTests();
    }
    QuarnDisplaySurfaceGLES& Surface() { return *DisplayManager::Instance().GetMainDisplay()->GetSurfaceGLES(); }

    ShellWindow m_Window{667.0, 375.0};
    ShellView m_View;
};

TEST_F(DisplaySurfaceGLESTest, AtTheDrawableSizeTheEngineDrawsIntoTheSystemBuffer)
{
    DisplayConnection& main = *DisplayManager::Instance().GetMainDisplay();
    main.RecreateSurface(GLESSurfaceParams(-1, -1));
    QuarnDisplaySurfaceGLES& surface = Surface();
    EXPECT_NE(surface.systemFramebuffer, 0u);
    EXPECT_EQ(surface.targetFramebuffer, 0u);
    EXPECT_NE(surface.depthRenderbuffer, 0u);
    EXPECT_EQ(surface.systemColorBuffer, nullptr);
    ASSERT_NE(surface.engineColorBuffer, nullptr);
    const RenderSurfaceGLES& color = *static_cast<RenderSurfaceGLES*>(surface.engineColorBuffer);
    EXPECT_EQ(color.renderbufferName, surface.systemColorRenderbuffer);
    EXPECT_EQ(color.width, 1334);
    EXPECT_EQ(color.internalFormat, 0x8058u);
    const GLESFramebufferRegistration* registration = GetGfxDeviceGLES().FindFramebuffer(surface.engineColorBuffer);
    ASSERT_NE(registration, nullptr);
    EXPECT_EQ(registration->framebuffer, surface.systemFramebuffer);
    EXPECT_EQ(registration->depth, surface.engineDepthBuffer);
    EXPECT_EQ(MainDisplayContextGLES(), surface.context);

    // Without depth the engine gets a surface without storage.
    main.RecreateSurface(GLESSurfaceParams(-1, -1, 1));
    EXPECT_EQ(surface.depthRenderbuffer, 0u);
    EXPECT_EQ(surface.engineDepthBuffer->flags, kSurfaceNoStorage);
}

TEST_F(DisplaySurfaceGLESTest, ASmallerTargetIsCopiedToTheSystemPairAtPresent)
{
    DisplayConnection& main = *DisplayManager::Instance().GetMainDisplay();
    main.RecreateSurface(GLESSurfaceParams(640, 360));
    QuarnDisplaySurfaceGLES& surface = Surface();
    ASSERT_NE(surface.targetFramebuffer, 0u);
    ASSERT_NE(surface.systemColorBuffer, nullptr);
    ASSERT_NE(surface.systemDepthBuffer, nullptr);
    EXPECT_EQ(surface.systemColorBuffer->width, 1334);
    EXPECT_EQ(surface.engineColorBuffer->width, 640);
    EXPECT_EQ(static_cast<RenderSurfaceGLES*>(surface.engineColorBuffer)->textureName, surface.targetColorTexture);

    main.Present();
    const GLESBackbufferBlitter& blitter = GetGfxDeviceGLES().GetBackbufferBlitter();
    EXPECT_EQ(blitter.blitCount, 1u);
    EXPECT_EQ(GetScreenManager().GetLowerResolutionBlitTexture().width, 640);

    // Back at the drawable size the system pair goes away.
    main.RecreateSurface(GLESSurfaceParams(-1, -1));
    EXPECT_EQ(surface.targetFramebuffer, 0u);
    EXPECT_EQ(surface.systemColorBuffer, nullptr);
    main.Present();
    EXPECT_EQ(blitter.blitCount, 1u);

    DestroyDisplayRenderBuffers();
    EXPECT_EQ(surface.engineColorBuffer, nullptr);
    EXPECT_EQ(surface.engineDepthBuffer, nullptr);
}
} // namespace
