// Display links: the frame interval that serves kits without a preferred
// rate, and the refresh rate a window runs at.
#include <gtest/gtest.h>
#include "Platform/Shell/ShellDisplayLink.h"

namespace
{
int gLinkFires = 0;

TEST(ShellDisplayLink, ALinkFiresEveryFrameIntervalthRefreshAndTheWindowRateFollowsTheLinks)
{
    ShellDisplayLink::ResetForTests();
    gLinkFires = 0;
    ShellDisplayLink link([](ShellDisplayLink&, void*) { ++gLinkFires; }, nullptr);
    link.AddToRunLoop();
    EXPECT_EQ(ShellDisplayLink::GetRefreshRate(60), 60) << "the screen's when no link prefers a rate";
    link.SetFrameInterval(3);
    uint32_t fired = 0;
    for (int i = 0; i < 7; ++i)
        fired += ShellDisplayLink::Refresh();
    EXPECT_EQ(fired, 2u);
    EXPECT_EQ(gLinkFires, 2);

    link.SetPreferredFramesPerSecond(30);
    EXPECT_EQ(ShellDisplayLink::GetRefreshRate(60), 30);
    link.SetPreferredFramesPerSecond(240);
    EXPECT_EQ(ShellDisplayLink::GetRefreshRate(120), 120);
    link.Invalidate();
    EXPECT_EQ(ShellDisplayLink::GetRefreshRate(60), 60);
    ShellDisplayLink::ResetForTests();
}
} // namespace
