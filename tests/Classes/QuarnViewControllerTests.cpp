// The view controllers' answers to the kit and their lifecycle notifications.
#include "tests/Classes/AppControllerTestSupport.h"
#include "Classes/QuarnViewController.h"
#include "Runtime/Graphics/ScreenManager.h"

namespace
{
struct PostedControllerNotification
{
    // The name is copied into a string, while the object is kept only as an address to compare.
    std::string name;
    void* object;
};
std::vector<PostedControllerNotification> gControllerNotifications;

class QuarnViewControllerTest : public AppControllerTest
{
protected:
    void SetUp() override
    {
        AppControllerTest::SetUp();
        gControllerNotifications.clear();
        SetQuarnInterfaceInfoForTests(nullptr);
        // The default controller's orientations are set through the screen manager, so it has to
        // exist before a test body runs. TearDown destroys it before the base fixture goes.
        CreateScreenManager();
    }
    void TearDown() override
    {
        DestroyScreenManager();
        SetQuarnInterfaceInfoForTests(nullptr);
        AppControllerTest::TearDown();
    }
};

TEST_F(QuarnViewControllerTest, StatusBarAnswersAreReadOnceFromTheInfoKeys)
{
    QuarnPortraitOnlyViewController controller;
    EXPECT_TRUE(controller.ShouldAutorotate());
    EXPECT_TRUE(controller.PrefersStatusBarHidden()) << "hidden when the key is absent";
    EXPECT_EQ(controller.PreferredStatusBarStyle(), 0);

    QuarnInterfaceInfo info;
    // Zero means the key is present and says no, which differs from an absent key, where the bar
    // is hidden.
    info.statusBarHidden = 0;
    info.statusBarLightContent = true;
    SetQuarnInterfaceInfoForTests(&info);
    // The same controller answered true above, so setting the info also discards the answers read
    // before.
    EXPECT_FALSE(controller.PrefersStatusBarHidden());
    EXPECT_EQ(controller.PreferredStatusBarStyle(), 1);
}

TEST_F(QuarnViewControllerTest, TheDefaultControllerAllowsTheEnabledOrientationsOnlyWhileAutorotating)
{
    QuarnDefaultViewController controller;
    // A fresh screen manager is not autorotating yet, and asking for the orientations in that
    // state is an error, not an empty mask.
    EXPECT_THROW(controller.SupportedInterfaceOrientations(), std::logic_error);
    GetScreenManager().AskOrientation(kScreenAutoRotation);
    // 15 = 1 + 2 + 4 + 8 covers the four engine flags at once. All are switched off, then portrait
    // alone is switched on, which the kit's mask shows as 2.
    GetScreenManager().AllowOrientation(15, false);
    GetScreenManager().AllowOrientation(kAutorotatePortrait, true);
    EXPECT_EQ(controller.SupportedInterfaceOrientations(), 2u);
    GetScreenManager().AllowOrientation(15, true);
    EXPECT_EQ(controller.SupportedInterfaceOrientations(), 30u);
}

TEST_F(QuarnViewControllerTest, EachLifecycleCallPostsItsNotificationWithTheRootController)
{
    ShellAddObserver(
        nullptr,
        [](const ShellNotification& notification, void*) {
            // rfind with position 0 tests for a prefix, so other notifications heard by this
            // catch-all observer are left out.
            if (std::string(notification.name).rfind("kQuarnView", 0) == 0)
                gControllerNotifications.push_back({notification.name, notification.object});
        },
        &gControllerNotifications);
    QuarnAppController app;
    QuarnLandscapeLeftOnlyViewController controller;
    controller.ViewWillLayoutSubviews();
    controller.ViewDidLayoutSubviews();
    controller.ViewWillAppear(false);
    controller.ViewDidAppear(false);
    controller.ViewWillDisappear(false);
    controller.ViewDidDisappear(false);
    const char* const expected[] = {"kQuarnViewWillLayoutSubviews", "kQuarnViewDidLayoutSubviews", "kQuarnViewWillAppear",
                                    "kQuarnViewDidAppear",          "kQuarnViewWillDisappear",     "kQuarnViewDidDisappear"};
    ASSERT_EQ(gControllerNotifications.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(gControllerNotifications[i].name, expected[i]);
        // The object is the application's root controller, not the controller whose method was
        // called.
        EXPECT_EQ(gControllerNotifications[i].object, app.GetRootViewController());
    }
    EXPECT_EQ(app.GetInterfaceOrientation(), 4) << "appearing makes its orientation the application's";
    ShellRemoveObserver(&gControllerNotifications);
}

} // namespace
