/*
 * Checks the values of the headless main screen and how joining and leaving screens are announced.
 * Screens and observers are shared state, so the tests reset them before relying on them. The
 * observer records which screen it was told of and how many screens were listed at that moment,
 * which shows whether the list had already changed when observers ran.
 */
#include <gtest/gtest.h>
#include "Platform/Shell/ShellNotifications.h"
#include "Platform/Shell/ShellScreen.h"

namespace
{
size_t gScreenCountSeenAtNotification = 0;
ShellScreen* gNotifiedScreen = nullptr;

void RecordScreenNotification(const ShellNotification& notification, void*)
{
    gNotifiedScreen = static_cast<ShellScreen*>(notification.object);
    gScreenCountSeenAtNotification = ShellScreen::GetScreenCount();
}

TEST(ShellScreen, TheHeadlessMainScreenAndItsRecordedModes)
{
    ShellScreen::ResetForTests();
    ShellScreen& main = ShellScreen::Main();
    EXPECT_EQ(ShellScreen::GetScreen(0), &main);
    EXPECT_EQ(main.GetBoundsWidth(), 667.0);
    EXPECT_EQ(main.GetBoundsHeight(), 375.0);
    EXPECT_EQ(main.GetScale(), 2.0);
    EXPECT_EQ(main.GetNativeScale(), 2.0);
    // The mode is in pixels while the bounds are in points: 667 × 2 = 1334 and 375 × 2 = 750.
    EXPECT_EQ(main.GetPreferredMode().width, 1334);
    EXPECT_EQ(main.GetPreferredMode().height, 750);
    EXPECT_EQ(main.MaximumFramesPerSecond(), 60);
    EXPECT_EQ(main.GetBrightness(), 1.0);
    EXPECT_EQ(main.GetDisplayGamut(), kShellDisplayGamutSRGB);
    main.SetOverscanCompensation(kShellOverscanCompensationNone);
    main.SetBrightness(0.5);
    EXPECT_EQ(main.GetOverscanCompensation(), kShellOverscanCompensationNone);
    ShellScreen::ResetForTests();
    EXPECT_EQ(main.GetBrightness(), 1.0);
    EXPECT_EQ(main.GetOverscanCompensation(), 0);
}

TEST(ShellScreen, ObserversSeeAJoinedScreenListedAndALeavingOneStillListed)
{
    ShellScreen::ResetForTests();
    ResetShellNotificationsForTests();
    ShellAddObserver(kShellScreenDidConnectNotification, &RecordScreenNotification, nullptr);
    ShellAddObserver(kShellScreenDidDisconnectNotification, &RecordScreenNotification, nullptr);
    ShellScreen& second = ShellScreen::Connect(1024, 768, 1);
    EXPECT_EQ(gNotifiedScreen, &second);
    EXPECT_EQ(gScreenCountSeenAtNotification, 2u);
    EXPECT_EQ(ShellScreen::GetScreen(1), &second);
    EXPECT_EQ(ShellScreen::GetScreen(2), nullptr);

    // The main screen cannot be disconnected.
    EXPECT_FALSE(ShellScreen::Disconnect(ShellScreen::Main()));
    // Cleared so that a pointer found below can only come from the disconnect notification.
    gNotifiedScreen = nullptr;
    EXPECT_TRUE(ShellScreen::Disconnect(second));
    EXPECT_NE(gNotifiedScreen, nullptr);
    // The observer still counted two screens; the list shrinks to one only after it has run.
    EXPECT_EQ(gScreenCountSeenAtNotification, 2u);
    EXPECT_EQ(ShellScreen::GetScreenCount(), 1u);
    ResetShellNotificationsForTests();
}
} // namespace
