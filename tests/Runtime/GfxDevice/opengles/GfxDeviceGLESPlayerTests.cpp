// The player's device with an OpenGL ES API chosen: the OpenGL ES device
// itself, over the main display's surface as the shell registers it, each
// present handed to the shell.
#include <gtest/gtest.h>
#include <GLES3/gl3.h>
#include <vector>
#include "Classes/AppControllerState.h"
#include "Classes/DisplayManager.h"
#include "Classes/RenderingGLES.h"
#include "Runtime/GfxDevice/EngineServices.h"
#include "PlatformDependent/iPhonePlayer/RenderSurfaceBridge.h"
#include "Runtime/Core/Callbacks/ShellCallbacks.h"
#include "Platform/Shell/ShellGLContext.h"
#include "Platform/Shell/ShellNotifications.h"
#include "Platform/Shell/ShellScreen.h"
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESFactory.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/Math/Color.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// The present callback is a lambda without captures, so it leaves the frame numbers here.
std::vector<uint64_t> gPlayerPresentedFrames;

// Brings up the player's device on a real context, clears two frames in different colours, reads a
// pixel of each and checks that each present arrives at the shell callback. The state it touches
// is shared by the whole process, so it is reset before the run and again at the end.
TEST(GfxDeviceGLESPlayer, ThePlayersDeviceDrawsIntoTheMainSurfaceAndEachPresentReachesTheShell)
{
    if (const char* reason = ShellGLUnavailableReason())
        GTEST_SKIP() << "no OpenGL ES context on this machine: " << reason;
    ResetShellNotificationsForTests();
    ShellScreen::ResetForTests();
    ResetEngineDisplayListForTests();
    ResetGfxDeviceGLESForTests();
    gGLContext = ShellGLContextCreate(3, nullptr);
    ASSERT_NE(gGLContext, nullptr);
    // Kept so that the callbacks registered before the test can be put back at the end.
    const ShellCallbackTable shell = GetShellCallbacks();
    ShellCallbackTable table;
    table.selectedRenderingAPI = [] { return 3; };
    table.present = [](const void* statistics) {
        gPlayerPresentedFrames.push_back(static_cast<const GLESFrameStatistics*>(statistics)->presentedFrames);
    };
    RegisterShellCallbacks(table);
    gPlayerPresentedFrames.clear();

    // The player's own factory, not the tests' null device.
    const GLESGfxDeviceFactory testFactory = GetGLESGfxDeviceFactoryForTests();
    // Without a test factory, InitializeGfxDevice() uses the player's own. The test factory
    // returns right after that call and ahead of the assertion, so a failure there does not leave
    // it unset.
    SetGLESGfxDeviceFactoryForTests(nullptr);
    GetBootConfig().Set("force-gfx-direct", "1");
    GfxDevice* device = InitializeGfxDevice();
    SetGLESGfxDeviceFactoryForTests(testFactory);
    GetBootConfig().Clear();
    ASSERT_NE(device, nullptr);
    // Choice 3 gives type 11 at level 2, with the context's own capabilities.
    EXPECT_EQ(device->GetRenderer(), kGfxRendererOpenGLES3x);
    GfxDeviceGLES& gles = GetGfxDeviceGLES();
    // The same object under both types, so no wrapper stands between the caller and the OpenGL ES
    // device.
    EXPECT_EQ(static_cast<GfxDevice*>(&gles), device);
    EXPECT_EQ(gles.GetContextLevel(), kGLESLevelES30);
    EXPECT_EQ(GetGraphicsCaps().renderer, kGfxRendererOpenGLES3x);
    EXPECT_NE(std::string(GetGraphicsCaps().rendererString), "Null Device");
    EXPECT_EQ(CurrentGraphicsContext(), MainDisplayContextGLES());

    InitRenderingGLES(3);
    QuarnDisplaySurfaceBase* surface = DisplayManager::Instance().GetMainDisplay()->GetSurface();
    ASSERT_NE(surface, nullptr);
    // The surface is recreated before its colour and depth buffers are handed over as the back
    // buffer and before its framebuffer is looked up.
    DisplayManager::Instance().GetMainDisplay()->RecreateSurface(DefaultRenderingSurfaceParams());
    EngineSetBackBuffer(surface->engineColorBuffer, surface->engineDepthBuffer);
    const uint32_t framebuffer = gles.FindFramebuffer(surface->engineColorBuffer)->framebuffer;
    EXPECT_EQ(device->GetBackBufferColorSurface()->width, surface->engineColorBuffer->width);
    // Red, then blue: a pixel left over from the first frame cannot pass for the second.
    const ColorRGBAf colours[] = {ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f)};
    for (int frame = 0; frame < 2; ++frame)
    {
        device->BeginFrame();
        EXPECT_TRUE(device->IsRenderingToBackBuffer());
        device->Clear(1, &colours[frame], 1.0f, 0);
        // glReadPixels reads from the read framebuffer, so the surface's own framebuffer is bound
        // there. This checks where the clear really landed, and it happens before the frame is
        // ended and presented.
        gles.BindFramebuffer(kGLESReadFramebuffer, framebuffer, CurrentGraphicsContext());
        uint8_t pixel[4] = {};
        glReadPixels(7, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        // Frame 0 expects 255, 0, 0, 255 and frame 1 expects 0, 0, 255, 255.
        EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), (std::vector<uint8_t>{uint8_t(frame ? 0 : 255), 0, uint8_t(frame ? 255 : 0), 255}));
        device->EndFrame();
        device->PresentFrame();
    }
    ASSERT_EQ(gPlayerPresentedFrames.size(), 2u);
    // Only the step between the two numbers is fixed, not the number the count starts from.
    EXPECT_EQ(gPlayerPresentedFrames[1], gPlayerPresentedFrames[0] + 1);

    // Taken down from the top: the device goes while its context still exists, then the displays,
    // and the context is made not current before it is released.
    DestroyGfxDevice();
    DisplayManager::DestroyForTests();
    ShellGLContextSetCurrent(nullptr);
    ShellGLContextRelease(gGLContext);
    gGLContext = nullptr;
    RegisterShellCallbacks(shell);
    ResetRenderingGLESForTests();
    ResetGfxDeviceGLESForTests();
    ResetEngineDisplayListForTests();
    ShellScreen::ResetForTests();
    ResetShellNotificationsForTests();
    ResetGraphicsCapsForTests();
    ResetGraphicsCapsGLESForTests();
}
} // namespace
