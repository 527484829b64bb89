// The render thread's present beside the main thread's frames: the OpenGL
// ES device behind the threaded client presents through the player's
// present function, which reads the time manager's frame timing and hands
// it to the shell, whose controller reads the inactive flag, while the main
// thread steps the clock and marks the application inactive. Run under
// ThreadSanitizer, any of these read straight from the main thread's fields
// is a report.
#include <gtest/gtest.h>
#include <vector>
#include "Classes/QuarnAppController.h"
#include "Classes/RenderingGLES.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Callbacks/ShellCallbacks.h"
#include "Runtime/GfxDevice/opengles/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESShell.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Input/TimeManager.h"
#include "tests/Support/GLESDeviceTestFixture.h"

namespace present_thread
{
// Written on the render thread; read once rendering has finished.
std::vector<GLESFrameStatistics> gPresented;
ShellCallbackTable gShell;

TEST_F(GLESDeviceTest, TheRenderThreadsPresentSeesTheFrameTimingTheMainThreadLastSet)
{
    constexpr int kFrames = 60;
    TimeManager clock(kMemBaseObject, kCreateUnregistered);
    TimeManager* time = &clock;
    SetManagerAtIndex(kManagerTimeManager, time);
    // The fixture's shell, but presents go through the player's function.
    static GfxDeviceGLESShell shell;
    shell = GetGfxDeviceGLESShell();
    shell.presentFrame = &PresentGraphicsContext;
    const GfxDeviceGLESShell* fixtureShell = SetGfxDeviceGLESShell(&shell);
    gShell = GetShellCallbacks();
    ShellCallbackTable table = gShell;
    table.present = [](const void* statistics) {
        gPresented.push_back(*static_cast<const GLESFrameStatistics*>(statistics));
        gShell.present(statistics); // the controller's CallbackPresent
    };
    RegisterShellCallbacks(table);
    gPresented.clear();
    {
        QuarnAppController controller;
        controller.SetQuitHandler([] {});
        AppControllerQuit(); // inactive: the controller presents no display
        GfxDeviceClient client(kGfxThreadingModeThreaded, &device(), GfxDeviceClient::kRingBytes);
        client.DisownRealDevice();
        ASSERT_TRUE(client.Start());
        for (int frame = 0; frame < kFrames; ++frame)
        {
            time->Update();
            AppControllerQuit();
            client.BeginFrame();
            client.EndFrame();
            client.PresentFrame();
        }
        client.FinishRendering();
    }
    RegisterShellCallbacks(gShell);
    SetGfxDeviceGLESShell(fixtureShell);

    ASSERT_EQ(gPresented.size(), size_t(kFrames));
    for (size_t i = 1; i < gPresented.size(); ++i)
    {
        EXPECT_EQ(gPresented[i].presentedFrames, gPresented[i - 1].presentedFrames + 1);
        EXPECT_GE(gPresented[i].engineFrame, gPresented[i - 1].engineFrame) << "present " << i;
    }
    EXPECT_EQ(gPresented.back().engineFrame, time->GetFrameCount()) << "the last present comes after the last step";
    EXPECT_EQ(gPresented.back().frameTime, time->GetDeltaTime());
    SetManagerAtIndex(kManagerTimeManager, nullptr);
}
} // namespace present_thread
