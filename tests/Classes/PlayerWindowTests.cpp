// The built quarn-player in a window: under an X server without a screen
// (Xvfb, started by the test on a display it picks itself) `--window` shows
// the build's Data for its frames and exits 0; without an X server it fails
// with a clear message.
#include <gtest/gtest.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include "tests/Classes/PlayerRunSupport.h"
#include "tests/Support/PNGReader.h"

extern char** environ;

namespace
{
namespace fs = std::filesystem;

using WindowedPlayerRun = PlayerChildRun;

// The program's path on PATH; empty when it is not there.
std::string FindOnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= folders.size();)
    {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string candidate = folders.substr(start, end - start) + "/" + program;
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::string();
}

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
        StopXServer();
        if (!m_Root.empty())
            fs::remove_all(m_Root);
    }

    // Starts Xvfb on a free display; false with the reason when it cannot.
    bool StartXServer(const std::string& xvfb, std::string& reason)
    {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
        {
            reason = "no pipe";
            return false;
        }
        const std::string displayFd = std::to_string(pipeEnds[1]);
        std::vector<std::string> arguments = {xvfb, "-displayfd", displayFd, "-screen", "0", "1600x1200x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawn(&m_XServer, xvfb.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        if (spawned != 0)
        {
            close(pipeEnds[0]);
            m_XServer = 0;
            reason = "Xvfb did not start: " + std::string(std::strerror(spawned));
            return false;
        }
        // Xvfb writes the display's number once it accepts clients.
        std::string number;
        pollfd ready = {pipeEnds[0], POLLIN, 0};
        while (poll(&ready, 1, 20000) > 0)
        {
            char buffer[16];
            const ssize_t got = read(pipeEnds[0], buffer, sizeof(buffer));
            if (got <= 0)
                break;
            number.append(buffer, static_cast<size_t>(got));
            if (number.find('\n') != std::string::npos)
                break;
        }
        close(pipeEnds[0]);
        while (!number.empty() && (number.back() == '\n' || number.back() == ' '))
            number.pop_back();
        if (number.empty())
        {
            reason = "Xvfb named no display";
            return false;
        }
        m_Display = ":" + number;
        return true;
    }

    void StopXServer()
    {
        if (m_XServer <= 0)
            return;
        kill(m_XServer, SIGTERM);
        int status = 0;
        waitpid(m_XServer, &status, 0);
        m_XServer = 0;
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
    std::string m_Display;
    pid_t m_XServer = 0;
};

TEST_F(PlayerWindowTest, UnderXvfbTheWindowPresentsThreeFramesAndTheRunExitsWithZero)
{
    const std::string xvfb = FindOnPath("Xvfb");
    if (xvfb.empty())
        GTEST_SKIP() << "Xvfb is not installed (package xvfb): the window test needs an X server";
    std::string reason;
    ASSERT_TRUE(StartXServer(xvfb, reason)) << reason;

    // The last of the three frames is captured: it was presented.
    const std::string shot = m_Root + "/frame2.png";
    const WindowedPlayerRun run = Run(m_Display, {"--window", "--frames", "3", "--screenshot-at", "2", shot, m_Data});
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
