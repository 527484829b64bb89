// The key window and the layout pass its views ask for.
#include <gtest/gtest.h>
#include "Platform/Shell/ShellView.h"
#include "Platform/Shell/ShellWindow.h"

namespace
{
class CountingLayoutView : public ShellView
{
public:
    int m_Passes = 0;

protected:
    void LayoutSubviews() override { ++m_Passes; }
};

TEST(ShellWindow, ASizeChangeOfTheKeyWindowLaysOutItsRootViewOnceAndAnUnchangedOneNever)
{
    CountingLayoutView view;
    view.SetBounds(375.0, 812.0);
    view.LayoutIfNeeded();
    ASSERT_EQ(view.m_Passes, 1);
    {
        ShellWindow window(375.0, 812.0);
        window.AddSubview(&view);
        EXPECT_EQ(ShellWindow::GetKeyWindow(), nullptr);
        window.MakeKeyAndVisible();
        EXPECT_FALSE(window.IsHidden());
        EXPECT_EQ(ShellWindow::GetKeyWindow(), &window);

        window.SetBounds(375.0, 812.0);
        EXPECT_FALSE(view.NeedsLayout());
        ShellWindow::LayoutKeyWindowIfNeeded();
        EXPECT_EQ(view.m_Passes, 1);

        window.SetBounds(812.0, 375.0);
        EXPECT_EQ(view.GetBoundsWidth(), 812.0);
        EXPECT_TRUE(view.NeedsLayout());
        ShellWindow::LayoutKeyWindowIfNeeded();
        ShellWindow::LayoutKeyWindowIfNeeded();
        EXPECT_EQ(view.m_Passes, 2);

        // Asked for without a size change.
        view.SetNeedsLayout();
        ShellWindow::LayoutKeyWindowIfNeeded();
        EXPECT_EQ(view.m_Passes, 3);
    }
    // A key window that went away is no longer the key window.
    EXPECT_EQ(ShellWindow::GetKeyWindow(), nullptr);
    ShellWindow::LayoutKeyWindowIfNeeded();
}
} // namespace
