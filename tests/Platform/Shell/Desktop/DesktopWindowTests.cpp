// The window and its alert where there is no X server: both fail plainly.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include "Platform/Shell/Desktop/DesktopWindow.h"
#include "Platform/Shell/ShellPasteboard.h"

namespace
{
// Unsets DISPLAY for the scope.
class ScopedNoXDisplay
{
public:
    ScopedNoXDisplay()
    {
        if (const char* display = std::getenv("DISPLAY"))
        {
            m_Display = display;
            m_HadDisplay = true;
        }
        unsetenv("DISPLAY");
    }
    ~ScopedNoXDisplay()
    {
        if (m_HadDisplay)
            setenv("DISPLAY", m_Display.c_str(), 1);
    }
    ScopedNoXDisplay(const ScopedNoXDisplay&) = delete;
    ScopedNoXDisplay& operator=(const ScopedNoXDisplay&) = delete;

private:
    std::string m_Display;
    bool m_HadDisplay = false;
};

TEST(DesktopWindow, WithoutAnXServerTheWindowIsRefusedTheAlertGoesToStandardErrorAndThePasteboardStaysInMemory)
{
    ScopedNoXDisplay noDisplay;
    ShellPasteboardSetString("kept");
    char error[256] = {};
    EXPECT_FALSE(ShellDesktopOpenWindow(error, sizeof(error)));
    EXPECT_EQ(std::string(error).rfind("--window: no window can be opened (", 0), 0u) << error;
    EXPECT_EQ(ShellDesktopGetWindow(), nullptr);
    EXPECT_EQ(ShellPasteboardGetString(), "kept");

    testing::internal::CaptureStderr();
    ShellDesktopShowAlert("You can attach a native debugger now if you want", nullptr);
    ShellDesktopShowAlert(nullptr, [] { ADD_FAILURE() << "no box, so nothing to wait for"; });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "You can attach a native debugger now if you want\n\n");
    ShellPasteboardSetString("");
}
} // namespace
