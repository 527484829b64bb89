#include <cstring>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Platform/Shell/Headless/EventScript.h"
#include "Platform/Shell/Headless/ScreenScriptVerb.h"
#include "Platform/Shell/ShellNotifications.h"
#include "Platform/Shell/ShellRunLoop.h"
#include "Platform/Shell/ShellScreen.h"
#include "Platform/Shell/ShellViewController.h"
#include "Platform/Shell/ShellWindow.h"

namespace
{
int gScreenNotifications = 0;

void CountScreenNotification(const ShellNotification&, void*)
{
    ++gScreenNotifications;
}

TEST(ScreenScriptVerb, ConnectAndDisconnectAddAndRemoveAKitScreen)
{
    ShellScreen::ResetForTests();
    ResetShellNotificationsForTests();
    gScreenNotifications = 0;
    ShellAddObserver(kShellScreenDidConnectNotification, &CountScreenNotification, nullptr);
    ShellAddObserver(kShellScreenDidDisconnectNotification, &CountScreenNotification, nullptr);
    const char text[] = "0 screen connect 800 600 1.5\n1 screen disconnect 1\n2 screen disconnect 1\n";
    ShellEventScript script;
    char error[256] = {};
    ASSERT_TRUE(script.Parse(text, std::strlen(text), "events", error, sizeof(error))) << error;

    ASSERT_TRUE(RunScreenScriptEvent(script, script.GetEvent(0)));
    ASSERT_EQ(ShellScreen::GetScreenCount(), 2u);
    const ShellScreen& screen = *ShellScreen::GetScreen(1);
    EXPECT_EQ(screen.GetBoundsWidth(), 800.0);
    EXPECT_EQ(screen.GetScale(), 1.5);
    EXPECT_EQ(screen.GetPreferredMode().width, 1200);
    EXPECT_TRUE(RunScreenScriptEvent(script, script.GetEvent(1)));
    EXPECT_EQ(ShellScreen::GetScreenCount(), 1u);
    EXPECT_FALSE(RunScreenScriptEvent(script, script.GetEvent(2)));
    EXPECT_EQ(gScreenNotifications, 2);
    ResetShellNotificationsForTests();
    ShellScreen::ResetForTests();
}

TEST(ScreenScriptVerb, MalformedArgumentsAreRefusedWithTheirLine)
{
    const char* const bad[] = {
        "0 screen connect 800 600",      "0 screen connect 800 600 0",   "0 screen connect -1 600 2", "0 screen connect 800 x 2",
        "0 screen connect 1e9 600 2",    "0 screen connect 800 600 nan", "0 screen disconnect 0",     "0 screen disconnect 1.5",
        "0 screen disconnect 1 2",       "0 screen rotate 1",
    };
    for (const char* text : bad)
    {
        ShellEventScript script;
        char error[256] = {};
        EXPECT_FALSE(script.Parse(text, std::strlen(text), "events", error, sizeof(error))) << text;
        EXPECT_EQ(std::string(error).rfind("events:1: screen", 0), 0u) << error;
    }
    EXPECT_EQ(CheckScreenScriptArguments(nullptr, 0), std::string("expected connect or disconnect"));

    for (const char* text : {"0 resize 800", "0 resize 800 600 2", "0 resize 0 600", "0 resize 800 -1", "0 resize 1e9 600", "0 resize inf 600"})
    {
        ShellEventScript script;
        char error[256] = {};
        EXPECT_FALSE(script.Parse(text, std::strlen(text), "events", error, sizeof(error))) << text;
        EXPECT_EQ(std::string(error).rfind("events:1: resize", 0), 0u) << error;
    }
    ShellEventScript script;
    char error[256] = {};
    ASSERT_TRUE(script.Parse("3 resize 414.5 896", 18, "events", error, sizeof(error))) << error;
    double width = 0.0, height = 0.0;
    GetResizeScriptSize(script, script.GetEvent(0), width, height);
    EXPECT_EQ(width, 414.5);
    EXPECT_EQ(height, 896.0);
}
TEST(ScreenScriptVerbTest, RotateTurnsTheDeviceAndTheRootControllerThatSupportsIt)
{
    for (const char* text : {"0 rotate", "0 rotate 0", "0 rotate 5", "0 rotate 12", "0 rotate x", "0 rotate 1 2"})
    {
        ShellEventScript script;
        char error[256] = {};
        EXPECT_FALSE(script.Parse(text, std::strlen(text), "events", error, sizeof(error))) << text;
        EXPECT_EQ(std::string(error).rfind("events:1: rotate", 0), 0u) << error;
    }
    ResetShellViewControllersForTests();
    ResetShellRunLoopForTests();
    struct LandscapeOnly : ShellViewController
    {
        uint32_t SupportedInterfaceOrientations() const override { return 8 | 16; }
        void ViewWillTransitionToSize(double width, double, ShellTransitionCoordinator* coordinator) override
        {
            transitions.push_back(width);
            coordinator->AnimateAlongsideTransition([](ShellViewController* self, int64_t) { static_cast<LandscapeOnly*>(self)->completed = true; },
                                                    this, 0);
        }
        std::vector<double> transitions;
        bool completed = false;
    };
    ShellWindow window(375, 667);
    LandscapeOnly controller;
    window.SetRootViewController(&controller);
    window.MakeKeyAndVisible();
    EXPECT_EQ(controller.GetInterfaceOrientation(), 3) << "the first orientation it supports";

    ShellEventScript script;
    char error[256] = {};
    const char text[] = "0 rotate 1\n1 rotate 4\n";
    ASSERT_TRUE(script.Parse(text, std::strlen(text), "events", error, sizeof(error))) << error;
    RunRotateScriptEvent(script, script.GetEvent(0));
    EXPECT_EQ(ShellDeviceOrientation(), 1);
    EXPECT_TRUE(controller.transitions.empty()) << "portrait is not supported";
    RunRotateScriptEvent(script, script.GetEvent(1));
    EXPECT_EQ(controller.GetInterfaceOrientation(), 4);
    EXPECT_EQ(controller.transitions, std::vector<double>{375.0}) << "a half turn keeps the sides";
    EXPECT_FALSE(controller.completed);
    ShellRunLoopRunOnce();
    EXPECT_TRUE(controller.completed) << "completes on the next run-loop turn";
    window.SetRootViewController(nullptr);
    ResetShellViewControllersForTests();
}
} // namespace
