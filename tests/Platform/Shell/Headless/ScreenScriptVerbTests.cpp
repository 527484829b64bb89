#include <cstring>
#include <string>
#include <gtest/gtest.h>
#include "Platform/Shell/Headless/EventScript.h"
#include "Platform/Shell/Headless/ScreenScriptVerb.h"
#include "Platform/Shell/ShellNotifications.h"
#include "Platform/Shell/ShellScreen.h"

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
} // namespace
