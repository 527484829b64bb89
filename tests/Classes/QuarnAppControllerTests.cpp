// The controller's lifecycle before the engine has started.
#include <gtest/gtest.h>
#include "Classes/QuarnAppController.h"
#include "Platform/Shell/ShellNotifications.h"
#include "Platform/Shell/ShellRunLoop.h"

namespace
{
int gWillFinish = 0;

TEST(QuarnAppController, TheFirstActivationSchedulesTheStartOnceAndLaterOnesNever)
{
    ResetShellRunLoopForTests();
    ResetAppControllerForTests();
    QuarnAppController controller;
    EXPECT_EQ(CurrentAppController(), &controller);
    ShellAddObserver("kQuarnWillFinishLaunchingWithOptions", [](const ShellNotification&, void*) { ++gWillFinish; }, &gWillFinish);
    EXPECT_TRUE(controller.WillFinishLaunching());
    EXPECT_EQ(gWillFinish, 1);
    ShellRemoveObserver(&gWillFinish);

    controller.DidBecomeActive();
    controller.WillResignActive(); // before the start: only the flag
    EXPECT_TRUE(IsAppInactive());
    controller.DidBecomeActive();
    EXPECT_FALSE(IsAppInactive());
    EXPECT_EQ(ShellRunLoopPendingCount(), 1u) << "scheduled once, even though it has not run yet";
    EXPECT_FALSE(IsAppReady());
    ResetShellRunLoopForTests();
    ResetAppControllerForTests();
}
} // namespace
