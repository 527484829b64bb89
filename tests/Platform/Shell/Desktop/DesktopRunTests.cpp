// The windowed run over SDL's event queue (no display needed: the events are
// pushed as a window would send them): focus, resize, close, pacing and the
// kit's clock.
#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <algorithm>
#include <string>
#include <vector>
#include "Platform/Sensors/ShellGameController.h"
#include "Platform/Sensors/ShellMotion.h"
#include "Platform/Shell/Desktop/DesktopRun.h"
#include "Platform/Shell/Headless/EventScript.h"
#include "Platform/Shell/ShellApplication.h"
#include "Platform/Shell/ShellClock.h"
#include "Platform/Shell/ShellDisplayLink.h"
#include "Platform/Shell/ShellNotifications.h"
#include "Platform/Shell/ShellRunLoop.h"
#include "Platform/Shell/ShellScreen.h"

namespace
{
// The delegate is made by the factory and OnFrame is a static function, so what they see is kept
// in globals that the tests can read after the run.
std::vector<std::string> gDesktopEvents;
std::vector<double> gDesktopFrameTimes;

// A failed ASSERT returns from this helper only, so the caller goes on. SDL copies the event into
// its queue, which lets the local go out of scope; a result of 1 means it was queued, and 0 would
// mean it was filtered out.
void PushWindowEvent(Uint8 windowEvent, Sint32 data1 = 0, Sint32 data2 = 0)
{
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.event = windowEvent;
    event.window.data1 = data1;
    event.window.data2 = data2;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// Each refresh sends the window's next events: focus lost and gained, a
// resize, then the close.
class DesktopProbeDelegate : public ShellApplicationDelegate
{
public:
    bool DidFinishLaunching() override
    {
        // Adding the link is what starts the refreshes; without it OnFrame would not be called and
        // no events would be sent.
        m_Link.AddToRunLoop();
        return true;
    }
    void DidBecomeActive() override { gDesktopEvents.push_back("did become active"); }
    void WillResignActive() override { gDesktopEvents.push_back("will resign active"); }
    void DidEnterBackground() override { gDesktopEvents.push_back("did enter background"); }
    void WillTerminate() override { gDesktopEvents.push_back("will terminate"); }
    void WindowDidResize(double widthPoints, double heightPoints) override
    {
        gDesktopEvents.push_back("resize " + std::to_string(static_cast<int>(widthPoints)) + "x" +
                                 std::to_string(static_cast<int>(heightPoints)));
    }

private:
    static void OnFrame(ShellDisplayLink&, void*)
    {
        // The number of times recorded so far is the index of this frame, so it has to be read
        // before the push below.
        const size_t frame = gDesktopFrameTimes.size();
        gDesktopFrameTimes.push_back(ShellClockNow());
        gDesktopEvents.push_back("frame " + std::to_string(frame));
        if (frame == 0)
        {
            PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
            PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        }
        else if (frame == 1)
        {
            PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600);
        }
        else if (frame == 2)
        {
            PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
        }
        else if (frame > 10)
        {
            // A backstop: frames 3 to 10 do nothing, and from frame 11 on the test fails and asks
            // SDL to quit, so that a close that is ignored does not leave the run going without
            // end.
            ADD_FAILURE() << "the close did not end the run";
            SDL_Event quit = {};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    }

    // The context is null because OnFrame works on the globals alone.
    ShellDisplayLink m_Link{&OnFrame, nullptr};
};

ShellDelegateClass gDesktopProbeClass("DesktopRunProbe", [] { return static_cast<ShellApplicationDelegate*>(new DesktopProbeDelegate()); });

class DesktopRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failure here skips the rest of SetUp and the test body, but TearDown still runs.
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
        gDesktopEvents.clear();
        gDesktopFrameTimes.clear();
        ResetShellClockForTests();
        ResetShellRunLoopForTests();
        ResetShellNotificationsForTests();
    }
    void TearDown() override
    {
        // Each test installs its own run function, so the default is restored before the next one.
        ShellApplication::Configure(ShellRunConfiguration());
        ShellDisplayLink::ResetForTests();
        ShellScreen::ResetForTests();
        ResetShellClockForTests();
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
};

TEST_F(DesktopRunTest, FocusResizeAndCloseReachTheApplication)
{
    ShellRunConfiguration configuration;
    // No frame count is set, so it is the close sent by frame 2 that has to end this run.
    configuration.run = &ShellDesktopRun::RunInWindow;
    ShellApplication::Configure(configuration);
    ASSERT_EQ(ShellApplication::Run(0, nullptr, nullptr, "DesktopRunProbe"), 0);

    // The window is 800 x 600 pixels at scale 2: the delegate hears 400 x 300
    // points before the next refresh; the close ends the run before another
    // frame, and termination follows as in a headless run.
    const std::vector<std::string> expected = {
        "did become active", "frame 0", "will resign active",   "did become active",
        "frame 1",           "resize 400x300", "frame 2",       "will resign active",
        "did enter background", "will terminate",
    };
    // The whole list is compared, so the order counts: both focus changes from frame 0 arrive
    // before frame 1, and nothing is refreshed between the close and the termination calls.
    EXPECT_EQ(gDesktopEvents, expected);

    // After the first refresh (due at once) they are paced at the screen's
    // 60 a second, and the kit's clock moves by the time that passed.
    ASSERT_EQ(gDesktopFrameTimes.size(), 3u);
    EXPECT_GT(gDesktopFrameTimes[1], gDesktopFrameTimes[0]);
    // A refresh at 60 a second is about 0.0167 s; the lower limit of 0.010 leaves room for timers
    // that are not exact.
    EXPECT_GT(gDesktopFrameTimes[2] - gDesktopFrameTimes[1], 0.010);
    EXPECT_GT(ShellClockNow(), gDesktopFrameTimes[2]);
}

TEST_F(DesktopRunTest, FramesLimitTheRunWhenGivenAndAnEmptySizeIsNoResize)
{
    // Both sizes are queued before the run, so they are handled before the first frame. The width
    // of 0 is dropped, and 1000 x 500 pixels at scale 2 become 500 x 250 points.
    PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 0, 500);
    PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1000, 500);
    ShellRunConfiguration configuration;
    configuration.run = &ShellDesktopRun::RunInWindow;
    // Two frames end the run before frame 2, the one that would send the close.
    configuration.frames = 2;
    ShellApplication::Configure(configuration);
    ASSERT_EQ(ShellApplication::Run(0, nullptr, nullptr, "DesktopRunProbe"), 0);
    EXPECT_EQ(gDesktopFrameTimes.size(), 2u);
    ASSERT_GE(gDesktopEvents.size(), 2u);
    EXPECT_EQ(gDesktopEvents[0], "did become active");
    EXPECT_EQ(gDesktopEvents[1], "resize 500x250");
    // The probe's frames push focus and size events of their own, so the list is not compared as a
    // whole: the first two entries and this count are what matter.
    EXPECT_EQ(std::count(gDesktopEvents.begin(), gDesktopEvents.end(), "resize 500x250"), 1);
}
TEST_F(DesktopRunTest, TheDesktopMachineHasNoAccelerometerWhileTheScriptsPadsStillConnect)
{
    // The machine's state is read while the run is terminating, not after Run has returned.
    ShellAddObserver(
        kShellApplicationWillTerminateNotification,
        [](const ShellNotification&, void*) {
            gDesktopEvents.push_back("pads " + std::to_string(ShellGameControllerCount()) +
                                     (ShellGetMotionHardware().accelerometer ? " accelerometer" : ""));
        },
        this);
    // The configuration holds a pointer to the script, so the script has to outlive the run.
    ShellEventScript script;
    // The accel line must parse like the pad line, yet have no effect on whether the machine
    // reports an accelerometer. The length passed below leaves out the terminating null.
    const char text[] = "0 pad 1 connect\n0 accel 0 0 -1\n";
    char error[256] = {};
    ASSERT_TRUE(script.Parse(text, sizeof(text) - 1, "events", error, sizeof(error))) << error;
    ShellRunConfiguration configuration;
    configuration.run = &ShellDesktopRun::RunInWindow;
    configuration.script = &script;
    ShellApplication::Configure(configuration);
    ASSERT_EQ(ShellApplication::Run(0, nullptr, nullptr, "DesktopRunProbe"), 0);
    // The notification's entry must come after the delegate's "will terminate" to be the last one.
    // The missing " accelerometer" suffix is the check that there is none, and the 1 is the pad
    // from the script.
    EXPECT_EQ(gDesktopEvents.back(), "pads 1");
}
} // namespace
