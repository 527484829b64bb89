// The engine's device with an OpenGL ES API chosen: the null device, with
// the master context set up at creation, a black engine colour buffer at
// each frame's start and each present handed to the shell.
#include <gtest/gtest.h>
#include <GLES3/gl3.h>
#include "Classes/AppControllerState.h"
#include "Classes/DisplayManager.h"
#include "Classes/RenderingGLES.h"
#include "PlatformDependent/iPhonePlayer/EngineServices.h"
#include "PlatformDependent/iPhonePlayer/RenderSurfaceBridge.h"
#include "PlatformDependent/iPhonePlayer/ShellCallbacks.h"
#include "Platform/Shell/ShellGLContext.h"
#include "Platform/Shell/ShellNotifications.h"
#include "Platform/Shell/ShellScreen.h"
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

namespace
{
// Runs two frames on the device InitializeGfxDevice() returns when the shell selects an OpenGL ES
// API, using a real context, and skips where none is available. The shell callbacks are registered
// before the device is made; they name the API and append each present's frame number to this
// vector. Each frame first spoils the engine's colour buffer and makes another context current,
// then checks that BeginFrame() brings back the main display's context and a black image. The
// globals it touches are reset before the run and again after it, so that no other test inherits
// them.
std::vector<uint64_t> gStandInPresentedFrames;

TEST(GfxDeviceGLESStandIn, FramesStartBlackInTheMainSurfacesContextAndEachPresentReachesTheShell)
{
    if (const char* reason = ShellGLUnavailableReason())
        GTEST_SKIP() << "no OpenGL ES context on this machine: " << reason;
    ResetShellNotificationsForTests();
    ShellScreen::ResetForTests();
    ResetEngineDisplayListForTests();
    ResetGfxDeviceGLESForTests();
    gGLContext = ShellGLContextCreate(3, nullptr);
    ASSERT_NE(gGLContext, nullptr);
    ShellCallbackTable table;
    // Matches the API the context above was created with, and is what GetContextAPI() reports
    // below.
    table.selectedRenderingAPI = [] { return 3; };
    table.present = [](const void* statistics) {
        gStandInPresentedFrames.push_back(static_cast<const GLESFrameStatistics*>(statistics)->presentedFrames);
    };
    RegisterShellCallbacks(table);
    gStandInPresentedFrames.clear();

    // The test draws with the context on this thread: the device runs directly.
    GetBootConfig().Set("force-gfx-direct", "1");
    GfxDevice* device = InitializeGfxDevice();
    // The setting was needed for the initialisation alone; clearing it keeps it from reaching
    // later tests.
    GetBootConfig().Clear();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererNull);
    GfxDeviceGLES& gles = GetGfxDeviceGLES();
    EXPECT_EQ(gles.GetContextAPI(), 3);
    EXPECT_TRUE(gles.HasExtension("GL_OES_packed_depth_stencil")) << "the context's extensions are read";
    QuarnDisplaySurfaceBase* surface = DisplayManager::Instance().GetMainDisplay()->GetSurface();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(CurrentGraphicsContext(), MainDisplayContextGLES());

    InitRenderingGLES(3);
    DisplayManager::Instance().GetMainDisplay()->RecreateSurface(DefaultRenderingSurfaceParams());
    // Follows RecreateSurface(), so that the buffers handed over are the surface's current ones.
    EngineSetBackBuffer(surface->engineColorBuffer, surface->engineDepthBuffer);
    const uint32_t framebuffer = gles.FindFramebuffer(surface->engineColorBuffer)->framebuffer;
    for (int frame = 0; frame < 2; ++frame)
    {
        gles.BindFramebuffer(kGLESDrawFramebuffer, framebuffer, CurrentGraphicsContext());
        // White with zero alpha differs from the expected opaque black in all four channels, so a
        // missing or partial clear shows up in the pixel.
        glClearColor(1.0f, 1.0f, 1.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // Another context current, as a plug-in might leave it.
        ShellGLContextSetCurrent(gGLContext);
        device->BeginFrame();
        EXPECT_EQ(CurrentGraphicsContext(), MainDisplayContextGLES());
        // Bound again for reading, since the context was switched in between and glReadPixels
        // reads from the read framebuffer.
        gles.BindFramebuffer(kGLESReadFramebuffer, framebuffer, CurrentGraphicsContext());
        uint8_t pixel[4] = {};
        glReadPixels(7, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), (std::vector<uint8_t>{0, 0, 0, 255}));
        device->EndFrame();
        device->PresentFrame();
    }
    ASSERT_EQ(gStandInPresentedFrames.size(), 2u);
    // Compares the step between the two presents rather than absolute numbers, so the count may
    // start anywhere.
    EXPECT_EQ(gStandInPresentedFrames[1], gStandInPresentedFrames[0] + 1);
    EXPECT_EQ(static_cast<GfxDeviceNull*>(device)->GetPresentCount(), 2u);

    // The device and the displays go before the context does, and the context is made non-current
    // before its release.
    DestroyGfxDevice();
    DisplayManager::DestroyForTests();
    ShellGLContextSetCurrent(nullptr);
    ShellGLContextRelease(gGLContext);
    gGLContext = nullptr;
    RegisterShellCallbacks(ShellCallbackTable());
    ResetRenderingGLESForTests();
    ResetGfxDeviceGLESForTests();
    ResetEngineDisplayListForTests();
    ShellScreen::ResetForTests();
    ResetShellNotificationsForTests();
}
} // namespace
