// The kit's version: numeric comparison of version texts, and the methods an
// older kit lacks, native or replaced.
#include <gtest/gtest.h>
#include "Platform/Shell/ShellDevice.h"
#include "Platform/Shell/ShellDisplayLink.h"
#include "Platform/Shell/ShellScreen.h"
#include "Platform/Shell/ShellView.h"

namespace
{
TEST(ShellDevice, VersionsCompareByTheirNumbers)
{
    // Parts compare as numbers, so 10.0 is above 9.1 and "8.01" equals "8.1". An extra part or a
    // trailing letter makes a version newer: 10.3.1 and 10.3b are both above 10.3.
    const struct
    {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"10.3.1", "10.3", 1}, {"10.3", "10.3", 0}, {"9.0.2", "9.1", -1}, {"10.0", "9.1", 1},   {"11.0", "11.0", 0},
        {"12.0", "8.1", 1},    {"8.01", "8.1", 0},  {"", "8.1", -1},      {"10.3b", "10.3", 1}, {"6.1.0-18-amd64", "8.1", -1},
    };
    for (const auto& c : cases)
    {
        const int order = ShellCompareVersions(c.a, c.b);
        // Just the sign of the result counts, so it is reduced to -1, 0 or 1. Swapping the
        // arguments has to flip that sign.
        EXPECT_EQ((order > 0) - (order < 0), c.order) << c.a << " vs " << c.b;
        EXPECT_EQ(-((order > 0) - (order < 0)), ((ShellCompareVersions(c.b, c.a) > 0) - (ShellCompareVersions(c.b, c.a) < 0)));
    }
    EXPECT_STREQ(ShellDeviceSystemName(), "Linux");
    EXPECT_NE(ShellDeviceSystemVersion()[0], '\0');
}

TEST(ShellDevice, MethodsAnOlderKitLacksAreNativeOrTheAddedBody)
{
    EXPECT_STREQ(ShellKitVersion(), "12.0");
    ShellDisplayLink link(nullptr, nullptr);
    EXPECT_TRUE(ShellDisplayLink::InstancesRespondToSetPreferredFramesPerSecond());
    link.SetPreferredFramesPerSecond(40);
    EXPECT_EQ(link.GetPreferredFramesPerSecond(), 40);
    EXPECT_EQ(ShellScreen::Main().MaximumFramesPerSecond(), 60);

    SetShellKitVersionForTests("9.3");
    EXPECT_FALSE(ShellDisplayLink::InstancesRespondToSetPreferredFramesPerSecond());
    EXPECT_FALSE(ShellScreen::InstancesRespondToMaximumFramesPerSecond());
    EXPECT_FALSE(ShellView::InstancesRespondToSafeAreaInsets());
    link.SetPreferredFramesPerSecond(20); // nothing answers it
    // The value set under 12.0 is still there: the call under 9.3 changed nothing.
    EXPECT_EQ(link.GetPreferredFramesPerSecond(), 40);
    EXPECT_EQ(ShellScreen::Main().MaximumFramesPerSecond(), 0);
    // The added body passes the number on as a frame interval, so the 3 set below shows up there,
    // which proves that this body ran.
    ShellDisplayLink::AddSetPreferredFramesPerSecond([](ShellDisplayLink& self, int64_t fps) { self.SetFrameInterval(fps); });
    ShellScreen::AddMaximumFramesPerSecond([](const ShellScreen&) { return int64_t{48}; });
    EXPECT_TRUE(ShellDisplayLink::InstancesRespondToSetPreferredFramesPerSecond());
    link.SetPreferredFramesPerSecond(3);
    EXPECT_EQ(link.GetFrameInterval(), 3);
    EXPECT_EQ(ShellScreen::Main().MaximumFramesPerSecond(), 48);

    SetShellKitVersionForTests("10.3");
    EXPECT_EQ(ShellScreen::Main().MaximumFramesPerSecond(), 60) << "the kit's own method wins where it has one";
    EXPECT_FALSE(ShellView::InstancesRespondToSafeAreaInsets());
    // The version and the added bodies are shared by the whole process and would otherwise reach
    // later tests.
    SetShellKitVersionForTests(nullptr);
    ShellDisplayLink::ResetForTests();
    ShellScreen::ResetForTests();
    ShellView::ResetForTests();
}
} // namespace
