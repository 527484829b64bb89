// The one URL policy: headless only logs; with a window only http and https
// addresses start "xdg-open" (found on PATH, the address its only argument,
// no shell between), and every refusal or failure is logged.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include "PlatformDependent/iPhonePlayer/OpenURL.h"
#include "tests/Support/LogCapture.h"

namespace
{
namespace fs = std::filesystem;

// A fake "xdg-open" first on PATH that records its arguments.
class OpenURLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quarn-open-url-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        m_Record = m_Root + "/arguments";
        const std::string opener = m_Root + "/xdg-open";
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$QUARN_OPEN_URL_RECORD\"\nexit ${QUARN_OPEN_URL_EXIT:-0}\n";
        fs::permissions(opener, fs::perms::owner_all);
        m_Path = getenv("PATH") ? getenv("PATH") : "";
        setenv("PATH", m_Root.c_str(), 1);
        setenv("QUARN_OPEN_URL_RECORD", m_Record.c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", m_Path.c_str(), 1);
        unsetenv("QUARN_OPEN_URL_RECORD");
        unsetenv("QUARN_OPEN_URL_EXIT");
        SetOpenURLHasWindow(false);
        fs::remove_all(m_Root);
    }

    std::string RecordedArguments() const
    {
        std::ifstream in(m_Record);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string m_Root;
    std::string m_Record;
    std::string m_Path;
};

TEST_F(OpenURLTest, HeadlessTheAddressIsOnlyLogged)
{
    ScopedLogCapture capture;
    OpenURLInSystem("https://example.com");
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Opening URL: https://example.com");
    EXPECT_FALSE(fs::exists(m_Record));
}

TEST_F(OpenURLTest, LoggedAddressesLeaveOutUserInfoQueryAndFragment)
{
    const char* address = "https://name:secret@example.com/a?token=abc#part";
    {
        ScopedLogCapture capture;
        OpenURLInSystem(address);
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, "Opening URL: https://example.com/a");
    }
    SetOpenURLHasWindow(true);
    setenv("QUARN_OPEN_URL_EXIT", "3", 1);
    {
        ScopedLogCapture capture;
        OpenURLInSystem(address);
        EXPECT_EQ(RecordedArguments(), std::string("1\n") + address + "\n") << "the opener gets the whole address";
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, "Could not open URL https://example.com/a: xdg-open failed (status 3)");
    }
    ScopedLogCapture refused;
    OpenURLInSystem("ftp://name:secret@example.com/?key=1");
    ASSERT_EQ(refused.Count(), 1u);
    EXPECT_EQ(refused.Entry(0).message.rfind("Not opening URL ftp://example.com/: ", 0), 0u) << refused.Entry(0).message;
}

TEST_F(OpenURLTest, InAWindowOnlyWebAddressesOpenWithTheAddressAsTheOnlyArgument)
{
    SetOpenURLHasWindow(true);
    {
        ScopedLogCapture capture;
        const std::string address = "HTTPS://example.com/a b;$(touch pwned)'\"";
        OpenURLInSystem(address.c_str());
        EXPECT_EQ(capture.Count(), 0u);
        EXPECT_EQ(RecordedArguments(), "1\n" + address + "\n");
        EXPECT_FALSE(fs::exists("pwned"));
    }
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "-e", "", "httpx://a", "http://a\nb"})
    {
        fs::remove(m_Record);
        ScopedLogCapture capture;
        OpenURLInSystem(refused);
        EXPECT_FALSE(fs::exists(m_Record)) << refused;
        ASSERT_EQ(capture.Count(), 1u) << refused;
        EXPECT_NE(capture.Entry(0).message.find("only http and https addresses are opened"), std::string::npos) << refused;
    }
    ScopedLogCapture nullAddress;
    OpenURLInSystem(nullptr);
    EXPECT_EQ(nullAddress.Count(), 1u);
}

// Each failure's entry names the source line that logs it.
TEST_F(OpenURLTest, AnOpenerThatFailsOrIsMissingIsLoggedAtItsOwnLine)
{
    SetOpenURLHasWindow(true);
    setenv("QUARN_OPEN_URL_EXIT", "3", 1);
    int32_t failedLine = 0;
    {
        ScopedLogCapture capture;
        OpenURLInSystem("http://example.com");
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, "Could not open URL http://example.com: xdg-open failed (status 3)");
        EXPECT_EQ(capture.Entry(0).file, "PlatformDependent/iPhonePlayer/OpenURL");
        failedLine = capture.Entry(0).line;
    }
    fs::remove(m_Root + "/xdg-open");
    ScopedLogCapture capture;
    OpenURLInSystem("http://example.com");
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_NE(capture.Entry(0).message.find("xdg-open could not be started"), std::string::npos) << capture.Entry(0).message;
    EXPECT_NE(capture.Entry(0).line, failedLine) << "the two failures are logged at lines of their own";
}
} // namespace
