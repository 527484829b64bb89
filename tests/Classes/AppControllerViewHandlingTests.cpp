// The controller's view handling: the start-up interface, the game view's
// arrival, and the root controller swaps that orientation requests and
// auto-rotation settings ask for.
#include "tests/Classes/AppControllerTestSupport.h"
#include "Classes/QuarnView.h"
#include "Classes/QuarnViewController.h"
#include "Classes/SplashScreen.h"
#include "Platform/Shell/ShellDevice.h"
#include "Platform/Shell/ShellViewController.h"
#include "Platform/Shell/ShellWindow.h"
#include "Runtime/GfxDevice/EngineServices.h"
#include "Runtime/Graphics/ScreenManager.h"

namespace
{
// Launches a controller with an optional script step between the launch and the showing of the
// game interface, then checks which view controller the window ends up with. The tests turn the
// simulated device, ask the screen manager for orientations and run the shell's loop by hand to
// let transitions finish. The fixture adds the screen manager and clean view controllers to the
// base set-up, and takes them away before the base tears down. Launches run under a stdout
// capture, because they can print and some tests check the text.
class ViewHandlingTest : public AppControllerTest
{
protected:
    void SetUp() override
    {
        AppControllerTest::SetUp();
        ResetShellViewControllersForTests();
        SetQuarnInterfaceInfoForTests(nullptr);
        CreateScreenManager();
    }

    void TearDown() override
    {
        HideActivityIndicator();
        HideSplashScreen();
        DestroyScreenManager();
        SetQuarnInterfaceInfoForTests(nullptr);
        ResetShellViewControllersForTests();
        AppControllerTest::TearDown();
    }

    // Launched, then shown with what scripts asked in between.
    void Launch(QuarnAppController& controller, void (*scripts)(const void* context) = nullptr, const void* context = nullptr)
    {
        testing::internal::CaptureStdout();
        controller.DidFinishLaunching();
        testing::internal::GetCapturedStdout();
        // The step is a plain function pointer, so a test's own values travel through context,
        // which has to stay alive until this call returns.
        if (scripts)
            scripts(context);
        controller.ShowGameUI();
    }

    static ScreenManager& Screen() { return GetScreenManager(); }
};

TEST_F(ViewHandlingTest, CreateUIShowsTheSplashAndKeepsTheGameViewInTheRootController)
{
    QuarnInterfaceInfo info;
    info.loadingActivityIndicatorStyle = 2;
    // An explicit 0 is what brings out the printed message checked below. The next test leaves the
    // entry at its default and expects no message.
    info.viewControllerBasedStatusBarAppearance = 0;
    info.supportedInterfaceOrientations = 2;
    SetQuarnInterfaceInfoForTests(&info);
    QuarnAppController controller;
    testing::internal::CaptureStdout();
    controller.DidFinishLaunching();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("\nSetting UIViewControllerBasedStatusBarAppearance to NO is no longer supported.\n"), std::string::npos);

    ShellWindow* window = controller.GetWindow();
    ASSERT_NE(window, nullptr);
    // Between the launch and ShowGameUI there are two roots: the window shows the splash
    // controller, while the game's root controller already exists and holds the game view.
    EXPECT_EQ(window->GetRootViewController(), SplashScreenController::Instance());
    EXPECT_NE(dynamic_cast<QuarnViewControllerBase*>(controller.GetRootViewController()), nullptr);
    EXPECT_EQ(controller.GetRootViewController()->GetView(), controller.GetRootView());
    EXPECT_EQ(controller.GetRootView(), static_cast<ShellView*>(controller.GetQuarnView()));
    // Animations stay off while the splash is up and are on again once ShowGameUI has swapped the
    // roots.
    EXPECT_FALSE(ShellAreAnimationsEnabled());
    ASSERT_NE(CurrentActivityIndicator(), nullptr);
    EXPECT_EQ(CurrentActivityIndicator()->GetStyle(), 2);
    EXPECT_TRUE(CurrentActivityIndicator()->IsAnimating());

    // The swap removes the indicator and the splash together and moves the window to the
    // controller's own root.
    controller.ShowGameUI();
    EXPECT_EQ(CurrentActivityIndicator(), nullptr);
    EXPECT_EQ(SplashScreen::Instance(), nullptr);
    EXPECT_EQ(SplashScreenController::Instance(), nullptr);
    EXPECT_EQ(window->GetRootViewController(), controller.GetRootViewController());
    EXPECT_EQ(window->GetRootView(), controller.GetRootView());
    EXPECT_TRUE(IsAppReady());
    EXPECT_TRUE(ShellAreAnimationsEnabled());
}

TEST_F(ViewHandlingTest, NoIndicatorWithoutAStyleOrWithANegativeOne)
{
    for (const int style : {-1, -5})
    {
        QuarnInterfaceInfo info;
        info.loadingActivityIndicatorStyle = style;
        SetQuarnInterfaceInfoForTests(&info);
        QuarnAppController controller;
        testing::internal::CaptureStdout();
        // The exception is caught so that the capture is always closed below. GoogleTest allows
        // one stdout capture at a time, and the next round starts another.
        try
        {
            controller.DidFinishLaunching();
        }
        catch (const std::exception& error)
        {
            ADD_FAILURE() << error.what();
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout().find("UIViewControllerBasedStatusBarAppearance"), std::string::npos);
        EXPECT_EQ(CurrentActivityIndicator(), nullptr) << style;
        // The splash and the controller's process-wide state are cleared by hand, because both
        // styles run within one test and TearDown comes only after the second.
        HideSplashScreen();
        ResetAppControllerForTests();
    }
}

TEST_F(ViewHandlingTest, OnlyTheFourInterfaceOrientationsMakeControllers)
{
    QuarnAppController controller;
    // 5 and 0 are the values just outside the valid range of 1 to 4.
    EXPECT_THROW(controller.CreateQuarnViewControllerForOrientation(5), std::logic_error);
    EXPECT_THROW(controller.CreateQuarnViewControllerForOrientation(0), std::logic_error);
    // Written out in place of EXPECT_THROW because the assertion's text is checked too.
    try
    {
        controller.CreateRootViewControllerForOrientation(0);
        ADD_FAILURE() << "slot 0 is not an orientation";
    }
    catch (const std::logic_error& error)
    {
        EXPECT_STREQ(error.what(), "Bad UIInterfaceOrientation provided");
    }
    // Indexed by orientation, with slot 0 as filler. Each mask is 1 shifted left by the
    // orientation, so 1 gives 2 and 4 gives 16.
    const uint32_t masks[] = {0, 2, 4, 8, 16};
    for (int64_t orientation = 1; orientation <= 4; ++orientation)
    {
        ShellViewController* made = controller.CreateRootViewControllerForOrientation(orientation);
        EXPECT_EQ(made->SupportedInterfaceOrientations(), masks[orientation]);
        // The second call must return the same pointer, so callers share one controller for each
        // orientation.
        EXPECT_EQ(controller.CreateRootViewControllerForOrientation(orientation), made) << "kept for the process";
    }
}

TEST_F(ViewHandlingTest, CreateUIFailsWithoutTheGameView)
{
    class NoViewController : public QuarnAppController
    {
    public:
        // Overrides only the creation of the game view, so the launch runs as usual up to the
        // check that needs the view.
        QuarnView* CreateQuarnView() override { return nullptr; }
    };
    NoViewController controller;
    testing::internal::CaptureStdout();
    try
    {
        controller.DidFinishLaunching();
        ADD_FAILURE() << "no game view";
    }
    catch (const std::logic_error& error)
    {
        EXPECT_STREQ(error.what(), "_quarnView should be inited at this point");
    }
    // The launch leaves by an exception while the capture is open, so it is closed here on both
    // paths.
    testing::internal::GetCapturedStdout();
}

// One row of the table below: what is asked before and after the launch, and the root controller
// that must result.
struct OrientationScenario
{
    const char* name;
    // Before the launch: auto-rotation, and the engine's enabled orientations.
    bool autorotate;
    int32_t enabledBits;
    // Read only when autorotate is false. Otherwise the script step asks for auto-rotation in its
    // place.
    int32_t requestedBeforeLaunch;
    // After the launch.
    int32_t requestAfter;
    // Bits to take away from the enabled set. 0 changes nothing, just as a 0 request above is not
    // sent.
    int32_t disableBitsAfter;
    // What the root controller is then.
    int64_t rootOrientation;
    uint32_t rootMask;
    // True when the root is the controller that follows auto-rotation, false when it is one made
    // for a fixed orientation.
    bool rootIsDefault;
};

TEST_F(ViewHandlingTest, OrientationRequestsChooseTheRootController)
{
    // The root masks add up 1 shifted by each allowed orientation. All four give 2 + 4 + 8 + 16 =
    // 30, disabling portrait leaves 30 - 2 = 28, and disabling landscape left leaves 30 - 8 = 22.
    // A fixed request leaves a single bit, so 3 gives 8 and 4 gives 16.
    const OrientationScenario scenarios[] = {
        {"auto-rotation, portrait only", true, kAutorotatePortrait, 0, 0, 0, 1, 2, true},
        {"auto-rotation, all four", true, 15, 0, 0, 0, 1, 30, true},
        {"landscape left without auto-rotation", false, 0, 3, 0, 0, 3, 8, false},
        {"request of the orientation shown", false, 0, 1, 1, 0, 1, 2, false},
        {"a request turns the interface", false, 0, 1, 4, 0, 4, 16, false},
        {"the shown orientation is disabled", true, 15, 0, 0, kAutorotatePortrait, 3, 28, true},
        {"the shown orientation stays enabled", true, 15, 0, 0, kAutorotateLandscapeLeft, 1, 22, true},
    };
    for (const OrientationScenario& scenario : scenarios)
    {
        SCOPED_TRACE(scenario.name);
        // Set again for every row, because the row that disables portrait leaves the device at 3
        // and the next row expects to start at 1.
        ShellSetDeviceOrientation(1);
        QuarnAppController controller;
        Launch(
            controller,
            [](const void* context) {
                const OrientationScenario& asked = *static_cast<const OrientationScenario*>(context);
                // All four are switched off first, so the enabled set is exactly the row's bits,
                // whatever was enabled before.
                Screen().AllowOrientation(15, false);
                Screen().AllowOrientation(asked.enabledBits, true);
                Screen().AskOrientation(asked.autorotate ? kScreenAutoRotation : asked.requestedBeforeLaunch);
            },
            &scenario);
        // Showing the interface must have used up the request made before it.
        EXPECT_FALSE(EngineIsOrientationRequestPending());
        // Kept to tell a swap of controllers from a change within the same one.
        ShellViewController* first = controller.GetRootViewController();
        // Turned into landscape right (the kit's 3) after the launch.
        if (scenario.disableBitsAfter == kAutorotatePortrait)
            ShellSetDeviceOrientation(3);
        if (scenario.requestAfter)
            Screen().AskOrientation(scenario.requestAfter);
        if (scenario.disableBitsAfter)
            Screen().AllowOrientation(scenario.disableBitsAfter, false);
        // Called by hand, since no display link refresh is fired in this test.
        controller.CheckOrientationRequest();
        // One turn of the loop lets the work queued by the swap finish before the result is read.
        ShellRunLoopRunOnce();

        ShellViewController* root = controller.GetRootViewController();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->SupportedInterfaceOrientations(), scenario.rootMask);
        // The root controller, the application controller and the game view's content must all
        // agree on the orientation.
        EXPECT_EQ(root->GetInterfaceOrientation(), scenario.rootOrientation);
        EXPECT_EQ(controller.GetInterfaceOrientation(), scenario.rootOrientation);
        EXPECT_EQ(controller.GetQuarnView()->ContentOrientation(), scenario.rootOrientation);
        EXPECT_EQ(dynamic_cast<QuarnDefaultViewController*>(root) != nullptr, scenario.rootIsDefault);
        EXPECT_EQ(controller.GetWindow()->GetRootViewController(), root);
        EXPECT_FALSE(EngineIsOrientationRequestPending());
        EXPECT_FALSE(EngineAutorotationSettingsChanged());
        // Only two rows replace the controller: the request for 4 and the disabling of the shown
        // portrait. Asking for the orientation already shown, or disabling another one, keeps it.
        const bool swapped = scenario.disableBitsAfter == kAutorotatePortrait || scenario.requestAfter == 4;
        EXPECT_EQ(root != first, swapped) << "a new default controller asks the kit again; other requests keep the controller";
        ResetAppControllerForTests();
    }
}

TEST_F(ViewHandlingTest, ASystemRotationToAnUnsupportedOrientationChangesNothing)
{
    QuarnAppController controller;
    Launch(controller, [](const void*) {
        Screen().AllowOrientation(15, false);
        // Orientations 1 and 3 are enabled, so turning the device to 4 must be refused and turning
        // it to 3 accepted.
        Screen().AllowOrientation(kAutorotatePortrait | kAutorotateLandscapeLeft, true);
        Screen().AskOrientation(kScreenAutoRotation);
    });
    ShellSetDeviceOrientation(4);
    EXPECT_FALSE(ShellAttemptRotationToDeviceOrientation());
    // The transition is handed to the controller directly, a quarter turn with its angle in
    // radians, because the shell has just refused to start one itself.
    ShellTransitionCoordinator toUnsupported(ShellAffineTransform::Rotation(-1.5707963267948966));
    controller.GetRootViewController()->ViewWillTransitionToSize(375, 667, &toUnsupported);
    // Even a completed transition must leave the content at 1, since 4 is not among the allowed
    // orientations.
    toUnsupported.Complete();
    EXPECT_EQ(controller.GetQuarnView()->ContentOrientation(), 1);
    EXPECT_EQ(controller.GetInterfaceOrientation(), 1);

    // A supported one turns the content once the transition completes.
    ShellSetDeviceOrientation(3);
    EXPECT_TRUE(ShellAttemptRotationToDeviceOrientation());
    // The interface orientation changes at once, but the content follows only when the loop has
    // run the completion. Until then the view reports that it is rotating.
    EXPECT_EQ(controller.GetInterfaceOrientation(), 3);
    EXPECT_TRUE(controller.GetQuarnView()->IsRotating());
    ShellRunLoopRunOnce();
    EXPECT_FALSE(controller.GetQuarnView()->IsRotating());
    EXPECT_EQ(controller.GetQuarnView()->ContentOrientation(), 3);
    EXPECT_TRUE(ShellAreAnimationsEnabled());
}

TEST_F(ViewHandlingTest, ScriptedOrientationBracketsTheSwapInOneTransaction)
{
    QuarnAppController controller;
    Launch(controller, [](const void*) { Screen().AskOrientation(1); });
    controller.OrientQuarn(2);
    // Zero means that each transaction opened during the swap was also closed.
    EXPECT_EQ(ShellOpenTransactionCount(), 0);
    EXPECT_EQ(ShellStatusBarOrientation(), 2);
    // The new root supports only the orientation asked for: 1 shifted by 2 is 4.
    EXPECT_EQ(controller.GetRootViewController()->SupportedInterfaceOrientations(), 4u);
    EXPECT_EQ(controller.GetQuarnView()->ContentOrientation(), 2);
}

TEST_F(ViewHandlingTest, HomeIndicatorChangesReachEveryControllerFromKit11)
{
    QuarnAppController controller;
    Launch(controller);
    // Made but never shown, so the update counted below proves that the change goes beyond the
    // current root.
    ShellViewController* landscape = controller.CreateRootViewControllerForOrientation(3);
    controller.NotifyHideHomeButtonChange();
    controller.NotifyDeferSystemGesturesChange();
    EXPECT_EQ(landscape->GetHomeIndicatorUpdateCount(), 1);
    EXPECT_EQ(controller.GetRootViewController()->GetScreenEdgesUpdateCount(), 1);
    SetShellKitVersionForTests("10.3");
    controller.NotifyHideHomeButtonChange();
    // Still 1: under version 10.3 the second notification reaches no controller.
    EXPECT_EQ(landscape->GetHomeIndicatorUpdateCount(), 1);
    // Ends the override so that 10.3 does not carry over into later tests.
    SetShellKitVersionForTests(nullptr);
}
} // namespace
