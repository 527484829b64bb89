// A headless run of an application: its lifecycle around the frames, the
// frame limit, the virtual clock, the event script and the termination
// signals.
#include <gtest/gtest.h>
#include <csignal>
#include <filesystem>
#include <unistd.h>
#include <cstring>
#include <string>
#include <vector>
#include "Platform/Sensors/ShellGameController.h"
#include "Platform/Sensors/ShellMotion.h"
#include "Platform/Shell/Headless/EventScript.h"
#include "Platform/Shell/Headless/HeadlessRun.h"
#include "Platform/Shell/ShellApplication.h"
#include "Platform/Shell/ShellClock.h"
#include "Platform/Shell/ShellDisplayLink.h"
#include "Platform/Shell/ShellKeyCommand.h"
#include "Platform/Shell/ShellNotifications.h"
#include "Platform/Shell/ShellRunLoop.h"
#include "Platform/Shell/ShellScreen.h"
#include "Platform/Shell/ShellCommandLine.h"
#include "Platform/Shell/ShellScreenshot.h"
#include "tests/Support/LogCapture.h"

namespace
{
std::vector<std::string> gEvents;
std::vector<double> gFrameTimes;
// ShellRunFrame as each refresh saw it.
std::vector<int32_t> gRunFrames;
int gSignalAtFrame = -1;
// The refreshes that found screenshots pending (and wrote them).
std::vector<size_t> gScreenshotRefreshes;

void RecordNotification(const ShellNotification& notification, void*)
{
    gEvents.push_back(notification.name);
}

// Starts its display link from the run loop, as a game does after activation.
class ProbeDelegate : public ShellApplicationDelegate
{
public:
    bool WillFinishLaunching() override { return Record("will finish launching"); }
    bool DidFinishLaunching() override { return Record("did finish launching"); }
    void DidBecomeActive() override
    {
        Record("did become active");
        ShellPerformAfterDelay([](void* self) { static_cast<ProbeDelegate*>(self)->Start(); }, this, 0.0);
    }
    void WillResignActive() override { Record("will resign active"); }
    void DidEnterBackground() override { Record("did enter background"); }
    void WillEnterForeground() override { Record("will enter foreground"); }
    void DidReceiveMemoryWarning() override { Record("memory warning"); }
    void WillTerminate() override { Record("will terminate"); }
    void WindowDidResize(double width, double height) override
    {
        gEvents.push_back("resize " + std::to_string(static_cast<int>(width)) + "x" + std::to_string(static_cast<int>(height)) + " at " +
                          std::to_string(gFrameTimes.size()));
    }
    bool OpenURL(const char* url, const ShellOpenURLOptions& options) override
    {
        EXPECT_EQ(options.sourceApplication, nullptr);
        EXPECT_EQ(options.annotation, nullptr);
        gEvents.push_back(std::string("open ") + url);
        return true;
    }

private:
    bool Record(const char* text)
    {
        gEvents.push_back(text);
        return true;
    }
    void Start()
    {
        Record("start");
        m_Link.AddToRunLoop();
    }
    static void OnFrame(ShellDisplayLink& link, void*)
    {
        EXPECT_EQ(link.GetTimestamp(), ShellClockNow());
        gFrameTimes.push_back(ShellClockNow());
        gRunFrames.push_back(ShellRunFrame());
        if (ShellHasPendingScreenshots())
        {
            gScreenshotRefreshes.push_back(gFrameTimes.size() - 1);
            const uint8_t pixel[4] = {1, 2, 3, 255};
            ShellWritePendingScreenshots(pixel, 1, 1);
        }
        if (static_cast<int>(gFrameTimes.size()) - 1 == gSignalAtFrame)
            std::raise(SIGTERM);
    }

    ShellDisplayLink m_Link{&OnFrame, nullptr};
};

ShellDelegateClass gProbeClass("HeadlessRunProbe", [] { return static_cast<ShellApplicationDelegate*>(new ProbeDelegate()); });

class HeadlessRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gEvents.clear();
        gFrameTimes.clear();
        gRunFrames.clear();
        gSignalAtFrame = -1;
        gScreenshotRefreshes.clear();
        ResetShellScreenshotsForTests();
        ResetShellClockForTests();
        ResetShellRunLoopForTests();
        ResetShellNotificationsForTests();
    }
    void TearDown() override
    {
        ShellApplication::Configure(ShellRunConfiguration());
        ShellDisplayLink::ResetForTests();
        ResetShellNotificationsForTests();
        ResetShellClockForTests();
    }

    // Frames run under the configuration.
    size_t RunFrames(const ShellRunConfiguration& configuration)
    {
        gFrameTimes.clear();
        ShellApplication::Configure(configuration);
        EXPECT_EQ(ShellApplication::Run(0, nullptr, nullptr, "HeadlessRunProbe"), 0);
        return gFrameTimes.size();
    }

    static ShellEventScript Script(const char* text)
    {
        ShellEventScript script;
        char error[256];
        EXPECT_TRUE(script.Parse(text, std::strlen(text), "events", error, sizeof(error))) << error;
        return script;
    }
};

TEST_F(HeadlessRunTest, LaunchActivationFramesThenResignBackgroundAndTermination)
{
    ShellAddObserver(nullptr, &RecordNotification, this);
    ShellRunConfiguration configuration;
    configuration.frames = 2;
    EXPECT_EQ(RunFrames(configuration), 2u);
    const std::vector<std::string> expected = {
        "will finish launching",
        "did finish launching",
        kShellApplicationDidFinishLaunchingNotification,
        "did become active",
        kShellApplicationDidBecomeActiveNotification,
        "start",
        "will resign active",
        kShellApplicationWillResignActiveNotification,
        "did enter background",
        kShellApplicationDidEnterBackgroundNotification,
        "will terminate",
        kShellApplicationWillTerminateNotification,
    };
    EXPECT_EQ(gEvents, expected);
    EXPECT_EQ(ShellApplication::Shared(), nullptr);
    EXPECT_EQ(ShellApplication::Run(0, nullptr, nullptr, "NoSuchDelegate"), 1);
}

TEST_F(HeadlessRunTest, TheClockStepsOncePerFrameWithoutSleeping)
{
    ShellRunConfiguration configuration;
    configuration.frames = 4;
    configuration.frameTime = 0.25;
    ASSERT_EQ(RunFrames(configuration), 4u);
    EXPECT_EQ(gFrameTimes, (std::vector<double>{0.0, 0.25, 0.5, 0.75}));
    EXPECT_EQ(ShellClockNow(), 1.0);
    EXPECT_EQ(gRunFrames, (std::vector<int32_t>{0, 1, 2, 3})) << "numbered as the event script numbers frames";
    EXPECT_EQ(ShellRunFrame(), -1);
}

TEST_F(HeadlessRunTest, TheRunEndsAtItsLimitAQuitOrAfterThreeHundredFrames)
{
    const ShellEventScript quitAtThree = Script("3 quit\n");
    const ShellEventScript quitAtOnce = Script("0 quit\n");
    struct Case
    {
        int32_t frames;
        const ShellEventScript* script;
        size_t run;
    };
    const Case cases[] = {
        {7, nullptr, 7},
        {0, nullptr, 300},
        {0, &quitAtThree, 3}, // delivered before the refresh of frame 3
        {2, &quitAtThree, 2},
        {10, &quitAtOnce, 0},
    };
    for (const Case& c : cases)
    {
        ShellRunConfiguration configuration;
        configuration.frames = c.frames;
        configuration.script = c.script;
        EXPECT_EQ(RunFrames(configuration), c.run) << c.frames;
    }
}

TEST_F(HeadlessRunTest, ScreenEventsConnectAndDisconnectAKitScreenBeforeTheFramesRefresh)
{
    ShellScreen::ResetForTests();
    ShellAddObserver(kShellScreenDidConnectNotification, &RecordNotification, this);
    ShellAddObserver(kShellScreenDidDisconnectNotification, &RecordNotification, this);
    const ShellEventScript script = Script("1 screen connect 1920 1080 1\n2 screen disconnect 1\n2 screen disconnect 1\n");
    ShellRunConfiguration configuration;
    configuration.script = &script;
    EXPECT_EQ(RunFrames(configuration), 3u);
    const std::vector<std::string> expected = {"will finish launching", "did finish launching", "did become active", "start",
                                               kShellScreenDidConnectNotification, kShellScreenDidDisconnectNotification,
                                               "will resign active", "did enter background", "will terminate"};
    EXPECT_EQ(gEvents, expected);
    EXPECT_EQ(ShellScreen::GetScreenCount(), 1u);
    ShellScreen::ResetForTests();
}

TEST_F(HeadlessRunTest, TheScriptsPadsAndAccelerometerLiveForTheRun)
{
    ShellAddObserver(
        kShellApplicationWillTerminateNotification,
        [](const ShellNotification&, void*) {
            const ShellGameController* pad = ShellGameControllerAt(0);
            gEvents.push_back("pads " + std::to_string(ShellGameControllerCount()) + (pad && pad->GetGamepad().buttonA.pressed ? " a" : "") +
                              (ShellGetMotionHardware().accelerometer ? " accelerometer" : ""));
        },
        this);
    const ShellEventScript script = Script("0 pad 1 connect\n1 pad 1 a down\n1 accel 0 0 -1\n");
    ShellRunConfiguration configuration;
    configuration.script = &script;
    EXPECT_EQ(RunFrames(configuration), 2u);
    EXPECT_EQ(gEvents.back(), "pads 1 a accelerometer");
    EXPECT_EQ(ShellGameControllerCount(), 0u) << "disconnected at the end";
    EXPECT_FALSE(ShellGetMotionHardware().accelerometer);
}

TEST_F(HeadlessRunTest, AResizeEventResizesTheWindowBeforeItsFramesRefresh)
{
    const ShellEventScript script = Script("1 resize 812 375\n2 resize 414.5 896\n");
    ShellRunConfiguration configuration;
    configuration.script = &script;
    EXPECT_EQ(RunFrames(configuration), 3u);
    const std::vector<std::string> expected = {"will finish launching", "did finish launching", "did become active", "start",
                                               "resize 812x375 at 1", "resize 414x896 at 2",
                                               "will resign active", "did enter background", "will terminate"};
    EXPECT_EQ(gEvents, expected);
}

// Notes each command the kit fires, with the frames refreshed before it.
class HeadlessRunKeyResponder : public ShellKeyCommandResponder
{
public:
    ShellKeyCommandList commands{kMemDefault};
    const ShellKeyCommandList* KeyCommands() override { return &commands; }
    void HandleKeyCommand(const ShellKeyCommand& command) override
    {
        gEvents.push_back(std::string("key ") + command.input + " at " + std::to_string(gFrameTimes.size()));
    }
};

TEST_F(HeadlessRunTest, KeyEventsReachTheResponderBeforeTheirFramesRefreshAndRepeatWhileHeld)
{
    HeadlessRunKeyResponder responder;
    responder.commands.push_back(ShellKeyCommand{"a", 0});
    ShellSetKeyCommandResponder(&responder);
    // Eight frames a second: a held key's repeats fall due between frames
    // and run on the next frame's turn, before that frame's events.
    const ShellEventScript script = Script("1 key down a\n3 key up a\n5 key down a\n6 quit\n");
    ShellRunConfiguration configuration;
    configuration.script = &script;
    configuration.frameTime = 0.125;
    EXPECT_EQ(RunFrames(configuration), 6u);
    const auto keys = [] {
        std::vector<std::string> found;
        for (const std::string& event : gEvents)
            if (event.rfind("key ", 0) == 0)
                found.push_back(event);
        return found;
    };
    // The quit frame's turn still runs before its events.
    EXPECT_EQ(keys(), (std::vector<std::string>{"key a at 1", "key a at 2", "key a at 3", "key a at 5", "key a at 6"}));
    ShellClockAdvance(0.5);
    ShellRunLoopRunOnce();
    EXPECT_EQ(keys().size(), 5u) << "the end of the run lets the held key go";
    ShellSetKeyCommandResponder(nullptr);
}

TEST_F(HeadlessRunTest, ATerminationSignalEndsTheRunTheSameWay)
{
    gSignalAtFrame = 2;
    ShellRunConfiguration configuration;
    configuration.frames = 50;
    EXPECT_EQ(RunFrames(configuration), 3u);
    ASSERT_GE(gEvents.size(), 3u);
    EXPECT_EQ(gEvents.back(), "will terminate");
    // The previous disposition is back after the run.
    struct sigaction action;
    sigaction(SIGTERM, nullptr, &action);
    EXPECT_EQ(action.sa_handler, SIG_DFL);
}

TEST_F(HeadlessRunTest, TheLifecycleVerbsReachTheDelegateInTheKitsOrder)
{
    // A repeated step is not repeated; activating from the background comes
    // to the foreground first; the end of the run only finishes what is left.
    const ShellEventScript script = Script("1 resign\n1 resign\n2 background\n3 active\n4 memory-warning\n"
                                           "5 open-url \"quarn://level?id=3\"\n6 background\n7 foreground\n8 active\n");
    ShellRunConfiguration configuration;
    configuration.frames = 10;
    configuration.script = &script;
    RunFrames(configuration);
    const std::vector<std::string> expected = {
        "will finish launching", "did finish launching", "did become active", "start",
        "will resign active", "did enter background", "will enter foreground", "did become active", "start",
        "memory warning", "open quarn://level?id=3",
        "will resign active", "did enter background", "will enter foreground", "did become active", "start",
        "will resign active", "did enter background", "will terminate",
    };
    EXPECT_EQ(gEvents, expected);
}

TEST_F(HeadlessRunTest, EachFramesTurnEndsAfterItsRefresh)
{
    ShellSetRunLoopTurnEndCall([](void*) { gEvents.push_back("turn end at " + std::to_string(gFrameTimes.size())); }, nullptr);
    ShellRunConfiguration configuration;
    configuration.frames = 3;
    EXPECT_EQ(RunFrames(configuration), 3u);
    ShellSetRunLoopTurnEndCall(nullptr, nullptr);
    const std::vector<std::string> expected = {"will finish launching", "did finish launching", "did become active", "start",
                                               "turn end at 1", "turn end at 2", "turn end at 3", "will resign active",
                                               "did enter background", "will terminate"};
    EXPECT_EQ(gEvents, expected);
}
TEST_F(HeadlessRunTest, ScreenshotsOfTheScriptAndTheCommandLineAreTakenByTheirFramesRefresh)
{
    char pattern[] = "/tmp/quarn-headless-shots-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string scripted = folder + "/scripted.png", atFrame = folder + "/at-frame.png";
    const std::string text = "1 screenshot \"" + scripted + "\"\n";
    const ShellEventScript script = Script(text.c_str());
    const ShellScreenshotRequest requests[] = {{3, atFrame.c_str()}, {40, "/never/taken.png"}};
    ShellRunConfiguration configuration;
    configuration.script = &script;
    configuration.frames = 5;
    configuration.screenshots = requests;
    configuration.screenshotCount = 2;
    ScopedLogCapture capture;
    EXPECT_EQ(RunFrames(configuration), 5u);
    EXPECT_EQ(gScreenshotRefreshes, (std::vector<size_t>{1, 3}));
    // The run ends before frame 40: that one is reported, not lost silently.
    EXPECT_EQ(capture.CountContaining("Screenshot /never/taken.png was not taken"), 1u);
    EXPECT_FALSE(ShellHasPendingScreenshots());
    EXPECT_TRUE(std::filesystem::is_regular_file(scripted));
    EXPECT_TRUE(std::filesystem::is_regular_file(atFrame));
    std::filesystem::remove_all(folder);
}
} // namespace
