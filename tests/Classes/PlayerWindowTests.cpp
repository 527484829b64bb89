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

// Runs the built player as a child process and judges it by its exit status, captured output and
// screenshot. SetUp takes the player and its Data from the environment and makes a temporary
// folder for the test. Run rebuilds the child's environment and waits for the player to end; two
// tests give it the display of a server they started, the third gives none. Runs of one test share
// the folder, so each overwrites the captured output of the one before.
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
        // mkdtemp replaces the X's in place, so it needs a writable array. m_Root is set only once
        // the folder exists; TearDown also runs after a skip or a failure here and then finds it
        // empty.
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

    // The player with DISPLAY set as given (unset when empty), its own
    // folders for preferences and caches and, when given, its own PATH.
    WindowedPlayerRun Run(const std::string& display, const std::vector<std::string>& arguments, const std::string& path = std::string()) const
    {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry; ++entry)
        {
            const std::string variable = *entry;
            // Each name is matched with its '=' at the start of the entry, so WAYLAND_DISPLAY
            // needs a test of its own. Variables set again below are dropped first, which avoids
            // two entries of one name. WAYLAND_DISPLAY is not set again, so the child cannot find
            // a desktop session through it; PATH is inherited unless path replaces it.
            if (variable.rfind("DISPLAY=", 0) != 0 && variable.rfind("XDG_DATA_HOME=", 0) != 0 && variable.rfind("XDG_CACHE_HOME=", 0) != 0 &&
                variable.rfind("WAYLAND_DISPLAY=", 0) != 0 && (path.empty() || variable.rfind("PATH=", 0) != 0))
                environment.push_back(variable);
        }
        if (!path.empty())
            environment.push_back("PATH=" + path);
        if (!display.empty())
            environment.push_back("DISPLAY=" + display);
        environment.push_back("XDG_DATA_HOME=" + m_Root + "/data");
        environment.push_back("XDG_CACHE_HOME=" + m_Root + "/cache");
        std::vector<char*> envp;
        // Pointers are taken only once environment is complete, since a later push_back could move
        // the strings. They stay valid until SpawnPlayerChild has waited for the child.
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
    // A missing text gives npos, the largest size_t, so active < taken alone would pass without
    // the screenshot line; hence the separate checks.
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

// The main menu's Website button in the window on a machine where the
// browser cannot be opened: no opener on PATH, or one that fails.
TEST_F(PlayerWindowTest, AWebsiteLinkThatCannotOpenSaysSoInOneLineWithItsSourceAndStackOnlyWhenVerboseAndTheGameGoesOn)
{
    const std::string xvfb = FindOnPath("Xvfb");
    if (xvfb.empty())
        GTEST_SKIP() << "Xvfb is not installed (package xvfb): the window test needs an X server";
    std::string reason;
    ASSERT_TRUE(m_XServer.Start(xvfb, reason)) << reason;
    const std::string script = m_Root + "/website.txt";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // player reads it. No --frames is given: the quit at 14 ends the run, after frames 0 to 13.
    std::ofstream(script) << "4 click Canvas/LanguagePanel/English\n8 click Canvas/StartShownPanel/MainBar/LinkButton\n14 quit\n";
    const std::string missing = m_Root + "/no-opener", failing = m_Root + "/failing-opener";
    fs::create_directories(missing);
    fs::create_directories(failing);
    // The script names /bin/sh by its full path, so it runs although PATH holds only this folder.
    // Without the execute permission set below it could not start, and its status 3 would never
    // reach the second expected line.
    std::ofstream(failing + "/xdg-open") << "#!/bin/sh\nexit 3\n";
    fs::permissions(failing + "/xdg-open", fs::perms::owner_all);

    struct Case
    {
        const std::string& path;
        const char* line;
    };
    const Case cases[] = {
        {missing, "Could not open URL https://www.example.org/quarn: xdg-open could not be started: No such file or directory\n"},
        {failing, "Could not open URL https://www.example.org/quarn: xdg-open failed (status 3)\n"},
    };
    for (const Case& one : cases)
        for (const bool verbose : {false, true})
        {
            std::vector<std::string> arguments = {"--window", "--input", script, m_Data};
            if (verbose)
                arguments.insert(arguments.begin(), "-v");
            const WindowedPlayerRun run = Run(m_XServer.Display(), arguments, one.path);
            const std::string what = std::string(one.line) + (verbose ? "verbose" : "quiet");
            EXPECT_EQ(run.status, 0) << what << run.output << run.errors;
            const size_t said = run.output.find(one.line);
            ASSERT_NE(said, std::string::npos) << what << run.output;
            // Searching from said + 1 passes over the line just found, so a second report fails
            // the test.
            EXPECT_EQ(run.output.find("Could not open URL", said + 1), std::string::npos) << what << run.output;
            // The run goes on to its quit.
            EXPECT_NE(run.output.find("Ran 14 frames\n", said), std::string::npos) << what << run.output;
            const std::string after = run.output.substr(said + std::strlen(one.line));
            // A missing text gives npos, which is less than no position, so each flag is true only
            // when its text comes before the closing frame count.
            const bool sourceFollows = after.find("(Filename: PlatformDependent/iPhonePlayer/OpenURL Line: ") < after.find("Ran 14 frames");
            const bool stackFollows = after.find("Game.LinkButton:Open ()") < after.find("Ran 14 frames");
            EXPECT_EQ(sourceFollows, verbose) << what << run.output;
            EXPECT_EQ(stackFollows, verbose) << what << run.output;
            if (!verbose)
            {
                // rfind from position 0 can match only at the very start: in a quiet run nothing
                // may stand between the message and the frame count.
                EXPECT_EQ(after.rfind("Ran 14 frames\n", 0), 0u) << what << ": the line alone\n" << run.output;
            }
        }
}

TEST_F(PlayerWindowTest, WithoutAnXServerTheWindowedRunFailsWithOneBeforeTheEngineStarts)
{
    // With an empty display Run leaves DISPLAY unset. The frame count bounds the run should a
    // window open after all.
    const WindowedPlayerRun run = Run("", {"--window", "--frames", "3", m_Data});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("quarn-player: --window: no window can be opened ("), std::string::npos) << run.errors;
    EXPECT_EQ(run.output.find("-> applicationDidFinishLaunching()"), std::string::npos) << run.output;
}
} // namespace
