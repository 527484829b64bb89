// The built quarn-player in a window: under an X server without a screen
// (Xvfb, started by the test on a display it picks itself) `--window` shows
// the build's Data for its frames and exits 0; without an X server it fails
// with a clear message.
#include <gtest/gtest.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include "tests/Classes/PlayerRunSupport.h"
#include "tests/Classes/XServerSupport.h"
#include "tests/Support/PNGReader.h"

extern char** environ;

namespace
{
namespace fs = std::filesystem;

using WindowedPlayerRun = PlayerChildRun;

class PlayerWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* player = std::getenv("QUARN_PLAYER");
        const char* data = std::getenv("QUARN_PLAYER_DATA");
        if (!player || !data)
            GTEST_SKIP() << "QUARN_PLAYER and QUARN_PLAYER_DATA name the built player and its Data folder";
        m_Player = player;
        m_Data = data;
        char pattern[] = "/tmp/quarn-player-window-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
    }
    void TearDown() override
    {
        m_XServer.Stop();
        if (!m_Root.empty())
            fs::remove_all(m_Root);
    }

    // The player with DISPLAY set as given (unset when empty) and its own
    // folders for preferences and caches.
    WindowedPlayerRun Run(const std::string& display, const std::vector<std::string>& arguments) const
    {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry; ++entry)
        {
            const std::string variable = *entry;
            if (variable.rfind("DISPLAY=", 0) != 0 && variable.rfind("XDG_DATA_HOME=", 0) != 0 && variable.rfind("XDG_CACHE_HOME=", 0) != 0 &&
                variable.rfind("WAYLAND_DISPLAY=", 0) != 0)
                environment.push_back(variable);
        }
        if (!display.empty())
            environment.push_back("DISPLAY=" + display);
        environment.push_back("XDG_DATA_HOME=" + m_Root + "/data");
        environment.push_back("XDG_CACHE_HOME=" + m_Root + "/cache");
        std::vector<char*> envp;
        for (std::string& variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);

        return SpawnPlayerChild(m_Player, arguments, m_Root + "/stdout", m_Root + "/stderr", envp.data());
    }

    std::string m_Player;
    std::string m_Data;
    std::string m_Root;
    TestXServer m_XServer;
};

TEST_F(PlayerWindowTest, UnderXvfbTheWindowPresentsThreeFramesAndTheRunExitsWithZero)
{
    const std::string xvfb = FindOnPath("Xvfb");
    if (xvfb.empty())
        GTEST_SKIP() << "Xvfb is not installed (package xvfb): the window test needs an X server";
    std::string reason;
    ASSERT_TRUE(m_XServer.Start(xvfb, reason)) << reason;

    // The last of the three frames is captured: it was presented.
    const std::string shot = m_Root + "/frame2.png";
    const WindowedPlayerRun run = Run(m_XServer.Display(), {"-v", "--window", "--frames", "3", "--screenshot-at", "2", shot, m_Data});
    EXPECT_EQ(run.status, 0) << run.output << run.errors;
    const size_t active = run.output.find("-> applicationDidBecomeActive()\n");
    const size_t taken = run.output.find("Screenshot " + shot + " (1334 x 750)\n");
    const size_t terminate = run.output.find("-> applicationWillTerminate()\n");
    EXPECT_NE(active, std::string::npos) << run.output;
    EXPECT_NE(taken, std::string::npos) << run.output << run.errors;
    EXPECT_LT(active, taken);
    EXPECT_NE(terminate, std::string::npos) << run.output;
    EXPECT_LT(taken, terminate);

    // The window is the main screen's 667 x 375 points at scale 2.
    PNGPicture picture;
    std::string error;
    ASSERT_TRUE(ReadPNGForTests(shot, picture, error)) << error;
    EXPECT_EQ(picture.width, 1334u);
    EXPECT_EQ(picture.height, 750u);
}

TEST_F(PlayerWindowTest, WithoutAnXServerTheWindowedRunFailsWithOneBeforeTheEngineStarts)
{
    const WindowedPlayerRun run = Run("", {"--window", "--frames", "3", m_Data});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("quarn-player: --window: no window can be opened ("), std::string::npos) << run.errors;
    EXPECT_EQ(run.output.find("-> applicationDidFinishLaunching()"), std::string::npos) << run.output;
}
} // namespace
