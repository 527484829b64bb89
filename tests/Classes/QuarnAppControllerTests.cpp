// The controller's launch and lifecycle over a recording player: the launch
// steps, the one scheduled start, resigning and becoming active with and
// without the shell's pause, URLs, orientations and the deprecated overrides.
#include "tests/Classes/AppControllerTestSupport.h"
#include "Platform/Shell/ShellLog.h"

namespace
{
std::vector<std::string> gLaunchSteps;
// The observer lambdas capture nothing, so what they hear goes to globals. The address of this
// vector also serves as the token that adds and removes the observer.
std::vector<std::string> gPostedNotifications;
QuarnOpenURLInfo gOpenedURL;
int gSnapshotViewsMade = 0;

// Records the hooks of the launch among the player's calls.
class LaunchProbeController : public QuarnAppController
{
public:
    // The comma operator records the step first and then yields null, so the launch in these tests
    // goes on without a game view.
    QuarnView* CreateQuarnView() override { return Step("createQuarnView"), nullptr; }
    void CreateUI() override { Step("createUI"); }
    void PreStartQuarn() override { Step("preStartQuarn"); }
    // Only counted, not added to the player's calls, so the call lists compared below stay free of
    // snapshots.
    ShellView* CreateSnapshotView() override
    {
        ++gSnapshotViewsMade;
        return new ShellView();
    }

private:
    // Hooks and engine calls share one list, so a single comparison checks their order relative to
    // each other.
    static void Step(const char* name) { gControllerPlayer.calls.push_back(name); }
};

class QuarnAppControllerTest : public AppControllerTest
{
protected:
    // Launched and started, as the first activation leaves it.
    void Start(QuarnAppController& controller)
    {
        // The counter outlives a test, so it goes back to zero before each launch.
        gSnapshotViewsMade = 0;
        controller.DidFinishLaunching();
        controller.DidBecomeActive();
        // Activation only schedules the start. This turn of the run loop performs it, and without
        // it the application would not be ready.
        ShellRunLoopRunOnce();
        ASSERT_TRUE(IsAppReady());
        // Drops the calls of the launch and the start, so a test compares only what it caused
        // itself.
        TakeCalls();
    }
};

TEST_F(QuarnAppControllerTest, LaunchPostsWillFinishThenRunsTheStepsInOrder)
{
    LaunchProbeController controller;
    controller.Init();
    EXPECT_EQ(CurrentAppController(), &controller);
    gPostedNotifications.clear();
    // A null name observes every notification, so the comparison below also proves that nothing
    // else was posted during WillFinishLaunching.
    ShellAddObserver(nullptr, [](const ShellNotification& n, void*) { gPostedNotifications.push_back(n.name); }, &gPostedNotifications);
    EXPECT_TRUE(controller.WillFinishLaunching());
    EXPECT_EQ(gPostedNotifications, std::vector<std::string>{"kQuarnWillFinishLaunchingWithOptions"});
    ShellRemoveObserver(&gPostedNotifications);

    ShellSetConsoleVerbose(true);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(controller.DidFinishLaunching());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "-> applicationDidFinishLaunching()\n");
    ShellSetConsoleVerbose(false);
    // The two engine steps come before any hook: scripting and the engine without graphics are up
    // by the time the view and the interface are created.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"startScripting", "initEngineNoGraphics", "createQuarnView", "createUI", "preStartQuarn"}));
    // No OpenGL ES context can be made yet: the engine draws on its null device.
    EXPECT_EQ(controller.RenderingAPI(), apiNone);
    // Launching alone does not make the application ready. That waits for the start which the
    // first activation schedules.
    EXPECT_FALSE(IsAppReady());
}

TEST_F(QuarnAppControllerTest, TheFirstActivationSchedulesTheStartOnceAndLaterOnesNever)
{
    QuarnAppController controller;
    controller.DidFinishLaunching();
    TakeCalls();
    controller.DidBecomeActive();
    controller.WillResignActive(); // before the start: only the flag
    EXPECT_TRUE(IsAppInactive());
    controller.DidBecomeActive();
    EXPECT_FALSE(IsAppInactive());
    EXPECT_TRUE(TakeCalls().empty()) << "neither paused nor told of focus before the start";

    // Two activations came before this turn, yet the calls taken next hold one start sequence, so
    // the second activation did not queue another.
    ShellRunLoopRunOnce();
    // The game view's arrival draws at once: an unpresented refresh frame,
    // then the full frame of the repaint.
    const std::vector<std::string> started = TakeCalls();
    // Guards the iterator arithmetic below: begin() + 3 needs at least three entries, and the
    // fourth leaves room for the closing setFocus.
    ASSERT_GE(started.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(started.begin(), started.begin() + 3),
              (std::vector<std::string>{"initializeGfxDevice", "initEngineGraphics", "loadFirstScene"}));
    EXPECT_EQ(started.back(), "setFocus 1");
    // A lower bound, not an exact count. With three start steps, two frames and the focus, the
    // list has at least six entries.
    EXPECT_GE(std::count(started.begin(), started.end(), std::string("loop")), 2);
    EXPECT_TRUE(IsAppReady());
    ASSERT_NE(controller.GetDisplayLink(), nullptr);

    controller.DidBecomeActive();
    // If the repeated activation had queued a start, this turn would run it and its steps would
    // show up in the calls below.
    ShellRunLoopRunOnce();
    EXPECT_EQ(ShellRunLoopPendingCount(), 0u);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"setFocus 1"}) << "never scheduled again";
    // Caught by hand instead of with EXPECT_THROW, because the text of the error is compared too.
    // ADD_FAILURE is reached only when nothing was thrown.
    try
    {
        controller.StartQuarn();
        ADD_FAILURE() << "a second start is refused";
    }
    catch (const std::logic_error& error)
    {
        EXPECT_STREQ(error.what(), "[QuarnAppController startQuarn:] called after Quarn has been initialized");
    }
}

TEST_F(QuarnAppControllerTest, ResignPausesAfterOneMoreFrameAndActivationResumesOnlyTheShellsPause)
{
    LaunchProbeController controller;
    Start(controller);

    controller.WillResignActive();
    EXPECT_TRUE(IsAppInactive());
    // The order matters: the focus goes first, one frame still runs without it, and only then is
    // the player paused.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"setFocus 0", "loop", "setPause " + std::to_string(kPlayerPaused)}));
    // The snapshot is not made inside WillResignActive but on the next turn of the run loop, which
    // is why the count is checked after it.
    ShellRunLoopRunOnce();
    EXPECT_EQ(gSnapshotViewsMade, 1);
    ASSERT_NE(controller.GetSnapshotView(), nullptr);

    controller.DidBecomeActive();
    // The reverse of resigning: the player runs again before it gets the focus back, and no extra
    // frame is drawn.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"setPause " + std::to_string(kPlayerRunning), "setFocus 1"}));
    ShellRunLoopRunOnce();
    EXPECT_EQ(controller.GetSnapshotView(), nullptr);

    // An activation that arrives before the snapshot is shown prevents it.
    controller.WillResignActive();
    controller.DidBecomeActive();
    ShellRunLoopRunOnce();
    // Still 1 from the first resignation. The activation came before the run loop turned, so
    // CreateSnapshotView was not called a second time.
    EXPECT_EQ(gSnapshotViewsMade, 1);
    EXPECT_EQ(controller.GetSnapshotView(), nullptr);
    // The cancelled round also left focus and pause calls behind. They are dropped so that the
    // next comparison starts empty.
    TakeCalls();

    // A pause the scripts made before resigning stays after activation.
    gControllerPlayer.pause = kPlayerPaused;
    controller.WillResignActive();
    controller.DidBecomeActive();
    // The player was already paused, so resigning neither draws a frame nor sets the pause, and
    // activation has no pause of its own to lift.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"setFocus 0", "setFocus 1"}));
    EXPECT_TRUE(controller.IsPaused());
}

TEST_F(QuarnAppControllerTest, WithCustomBackgroundBehaviourResigningOnlyTakesTheFocus)
{
    LaunchProbeController controller;
    Start(controller);
    gControllerPlayer.customBackground = true;
    controller.WillResignActive();
    // Gives a scheduled snapshot the chance to appear, so the zero count below means that none was
    // scheduled.
    ShellRunLoopRunOnce();
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"setFocus 0"});
    EXPECT_EQ(gSnapshotViewsMade, 0);
    EXPECT_FALSE(controller.IsPaused());
}

std::vector<std::string> gLifecycleSystemLog;

// Each call's trace line reaches the system log; standard output shows it when verbose.
TEST_F(QuarnAppControllerTest, EachLifecycleCallLogsItsLineAndPrintsItWhenVerbose)
{
    QuarnAppController controller;
    gLifecycleSystemLog.clear();
    SetShellLogSinkForTests([](const char* text) { gLifecycleSystemLog.push_back(text); });
    // Pointers to members let one loop run all six calls. Their order counts, since the player
    // calls compared at the end follow it.
    const std::pair<void (QuarnAppController::*)(), const char*> cases[] = {
        {&QuarnAppController::DidBecomeActive, "-> applicationDidBecomeActive()\n"},
        {&QuarnAppController::WillResignActive, "-> applicationWillResignActive()\n"},
        {&QuarnAppController::DidEnterBackground, "-> applicationDidEnterBackground()\n"},
        {&QuarnAppController::WillEnterForeground, "-> applicationWillEnterForeground()\n"},
        {&QuarnAppController::DidReceiveMemoryWarning, "WARNING -> applicationDidReceiveMemoryWarning()\n"},
        {&QuarnAppController::WillTerminate, "-> applicationWillTerminate()\n"},
    };
    // The quiet pass comes first and shows that the system log gets the line even when standard
    // output stays empty.
    for (const bool verbose : {false, true})
    {
        ShellSetConsoleVerbose(verbose);
        for (const auto& [call, line] : cases)
        {
            gLifecycleSystemLog.clear();
            testing::internal::CaptureStdout();
            (controller.*call)();
            EXPECT_EQ(testing::internal::GetCapturedStdout(), verbose ? line : "");
            EXPECT_EQ(gLifecycleSystemLog, std::vector<std::string>{line});
        }
    }
    ShellSetConsoleVerbose(false);
    SetShellLogSinkForTests(nullptr);
    // The calls of both passes together. The first gives lowMemory and the three shutdown steps,
    // the second only lowMemory, so a repeated WillTerminate does not shut the player down again.
    // The run loop never turns here, so the start scheduled by DidBecomeActive does not run and
    // adds nothing.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"lowMemory", "cleanup", "destroyGfxDevice", "cleanupRuntime", "lowMemory"}));
}

TEST_F(QuarnAppControllerTest, OpenURLPostsOnlyTheEntriesItHas)
{
    QuarnAppController controller;
    ShellAddObserver(
        "kQuarnOnOpenURL",
        [](const ShellNotification& n, void*) {
            EXPECT_EQ(n.object, CurrentAppController());
            // Copies the record but not the strings it points to. The checks below run while the
            // literals and options passed in still exist.
            gOpenedURL = *static_cast<const QuarnOpenURLInfo*>(n.userInfo);
        },
        &gOpenedURL);
    EXPECT_TRUE(controller.OpenURL("quarn://level/3", ShellOpenURLOptions()));
    EXPECT_STREQ(gOpenedURL.url, "quarn://level/3");
    EXPECT_EQ(gOpenedURL.sourceApplication, nullptr);
    EXPECT_EQ(gOpenedURL.annotation, nullptr);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"setAbsoluteURL quarn://level/3"});

    ShellOpenURLOptions options;
    options.sourceApplication = "org.example.mail";
    // The annotation is an opaque pointer. The address of the options is merely a convenient value
    // to recognise again.
    options.annotation = &options;
    // A missing URL is still accepted and posted, with a null url entry, but setAbsoluteURL is not
    // called.
    EXPECT_TRUE(controller.OpenURL(nullptr, options));
    EXPECT_EQ(gOpenedURL.url, nullptr);
    EXPECT_STREQ(gOpenedURL.sourceApplication, "org.example.mail");
    EXPECT_EQ(gOpenedURL.annotation, &options);
    EXPECT_TRUE(TakeCalls().empty()) << "no URL for the engine";

    // The null activity also returns true but leaves no call, so the list below holds only the
    // second URL.
    EXPECT_TRUE(controller.ContinueUserActivity(nullptr));
    EXPECT_TRUE(controller.ContinueUserActivity("https://example.org/a"));
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"setAbsoluteURL https://example.org/a"});
}

TEST_F(QuarnAppControllerTest, LocalNotificationsAndBackgroundSessionEventsAreRebroadcast)
{
    QuarnAppController controller;
    // Static, so that the lambda can reach them without capturing. They keep their contents
    // between runs, hence the clear below.
    static std::vector<std::pair<std::string, void*>> sPosted;
    static std::string sSession;
    sPosted.clear();
    ShellAddObserver(
        nullptr,
        [](const ShellNotification& n, void*) {
            sPosted.emplace_back(n.name, n.userInfo);
            if (std::string(n.name) == "kQuarnHandleEventsForBackgroundURLSession")
            {
                const auto& events = *static_cast<const QuarnBackgroundURLSessionEvents*>(n.userInfo);
                sSession = events.identifier;
                // The observer plays the part of whoever finishes the session: it calls the
                // handler with the context it was handed, which raises handlerCalls from 0 to 1. A
                // controller that also called the handler itself would make it 2.
                events.completionHandler(events.completionContext);
            }
        },
        &sPosted);
    int localNotification = 0;
    controller.DidReceiveLocalNotification(&localNotification);
    int handlerCalls = 0;
    controller.HandleEventsForBackgroundURLSession("downloads", [](void* calls) { ++*static_cast<int*>(calls); }, &handlerCalls);
    ShellRemoveObserver(&sPosted);
    ASSERT_EQ(sPosted.size(), 2u);
    EXPECT_EQ(sPosted[0], std::make_pair(std::string("kQuarnDidReceiveLocalNotification"), static_cast<void*>(&localNotification)));
    EXPECT_EQ(sPosted[1].first, "kQuarnHandleEventsForBackgroundURLSession");
    EXPECT_EQ(sSession, "downloads");
    EXPECT_EQ(handlerCalls, 1) << "the handler reaches whoever handles the session's events";
}

TEST_F(QuarnAppControllerTest, AWindowWithoutARootControllerSupportsAllFourOrientations)
{
    QuarnAppController controller;
    controller.WillChangeStatusBarOrientation(3, 0.3);
    // One bit for each orientation: 2 + 4 + 8 + 16 = 30.
    EXPECT_EQ(controller.SupportedInterfaceOrientationsForWindow(controller.GetWindow()), 30u);
}

// Implements one of the deprecated methods.
class DeprecatedOverrideController : public QuarnAppController
{
public:
    explicit DeprecatedOverrideController(DeprecatedMethod method) : m_Method(method) {}
    // Says yes to a single method, so each Init below meets exactly one deprecated override and
    // the error text can be matched to it.
    bool Implements(DeprecatedMethod method) const override { return method == m_Method; }

private:
    DeprecatedMethod m_Method;
};

TEST_F(QuarnAppControllerTest, InitRefusesEachDeprecatedOverrideWithItsText)
{
    const std::pair<QuarnAppController::DeprecatedMethod, const char*> cases[] = {
        {QuarnAppController::kCreateQuarnViewImpl, "createQuarnViewImpl is deprecated and will not be called. Override createQuarnView"},
        {QuarnAppController::kCreateViewHierarchyImpl,
         "createViewHierarchyImpl is deprecated and will not be called. Override willStartWithViewController"},
        {QuarnAppController::kCreateViewHierarchy, "createViewHierarchy is deprecated and will not be implemented. Use createUI"},
    };
    for (const auto& [method, text] : cases)
    {
        // Construction stands outside the try block because the refusal belongs to Init. A base
        // constructor could not reach the overridden Implements anyway.
        DeprecatedOverrideController controller(method);
        try
        {
            controller.Init();
            ADD_FAILURE() << text;
        }
        catch (const std::logic_error& error)
        {
            EXPECT_STREQ(error.what(), text);
        }
    }
    // The counterpart: a controller that overrides nothing must answer no for all three methods,
    // or Init would throw here as well.
    QuarnAppController plain;
    EXPECT_NO_THROW(plain.Init());
}
} // namespace
