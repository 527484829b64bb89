// The window and its alert where there is no X server: both fail plainly;
// and the alert over a window when the system refuses the box's thread.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "Platform/Shell/Desktop/DesktopWindow.h"
#include "Platform/Shell/ShellPasteboard.h"
#include "Runtime/Threads/ThreadCreationRefusal.h"
#include "tests/Classes/XServerSupport.h"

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

// Over a window the box runs on a thread of its own: when the system refuses
// it, the text goes to standard error at once and nothing waits for a box
// that is not there. The window opens in a child process, so the tests here
// keep a process without one; the child is a fresh run of the program, since
// a window cannot take the GL contexts an earlier test made, and it uses the
// display this process started (a server of its own would keep the death
// test's pipe open past its end).
TEST(DesktopWindowDeathTest, AnAlertWhoseThreadIsRefusedPrintsItsTextAndReturnsAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr const char* kDisplayVariable = "QUARN_TEST_ALERT_DISPLAY";
    TestXServer server;
    const char* const shared = std::getenv(kDisplayVariable);
    std::string display = shared ? shared : "";
    if (display.empty())
    {
        const std::string xvfb = FindOnPath("Xvfb");
        if (xvfb.empty())
            GTEST_SKIP() << "Xvfb is not installed";
        std::string reason;
        if (!server.Start(xvfb, reason))
            GTEST_SKIP() << reason;
        display = server.Display();
        setenv(kDisplayVariable, display.c_str(), 1);
    }
    EXPECT_EXIT(
        {
            setenv("DISPLAY", display.c_str(), 1);
            char error[256] = {};
            if (!ShellDesktopOpenWindow(error, sizeof(error)))
            {
                std::fprintf(stderr, "no window: %s\n", error);
                _exit(2);
            }
            ScopedThreadCreationRefusal refusal;
            ShellDesktopShowAlert("Attach a debugger now", [] {
                std::fprintf(stderr, "waited for a box\n");
                _exit(3);
            });
            _exit(refusal.GetRefusedCount() == 1 ? 0 : 4);
        },
        testing::ExitedWithCode(0), "^Attach a debugger now\n$");
    unsetenv(kDisplayVariable);
}
} // namespace
