// The built quarn-player as a program over the build's Data folder (and
// broken copies of it): its exit status and what it prints on standard output.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>
#include "tests/Classes/PlayerRunSupport.h"
#include "tests/Support/SourceTree.h"


namespace
{
namespace fs = std::filesystem;

using PlayerRun = PlayerChildRun;

class PlayerProcessTest : public ::testing::Test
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
        char pattern[] = "/tmp/quarn-player-run-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
    }
    void TearDown() override
    {
        if (!m_Root.empty())
            fs::remove_all(m_Root);
    }

    PlayerRun Run(const std::vector<std::string>& arguments) const { return SpawnPlayerChild(m_Player, arguments, m_Root + "/stdout"); }

    // A copy of the build's Data folder under a bundle of the test's own.
    std::string CopyData() const
    {
        const fs::path copy = fs::path(m_Root) / "bundle" / "Data";
        fs::create_directories(copy.parent_path());
        fs::copy(m_Data, copy, fs::copy_options::recursive);
        return copy.string();
    }

    static bool EndsWith(const std::string& text, const std::string& end) { return OutputEndsWith(text, end); }

    // The run with TMPDIR pointed at the test's own "tmp" folder.
    PlayerRun RunWithTemporaryFolder(const std::vector<std::string>& arguments) const
    {
        fs::create_directories(m_Root + "/tmp");
        return SpawnPlayerChildWithVariable(m_Player, arguments, m_Root + "/stdout", "TMPDIR=" + m_Root + "/tmp");
    }

    // The output without what the real clock and the address space decide:
    // the engine's timings ("0.305884 ms") and the GL context's handle.
    static std::string WithoutTimingsAndHandles(const std::string& output)
    {
        static const std::regex timing("[0-9]+(\\.[0-9]+)? ms");
        static const std::regex handle("Context handle [0-9]+");
        return std::regex_replace(std::regex_replace(output, timing, "# ms"), handle, "Context handle #");
    }

    // Whether the run's output ends with the terminate line. The first scene
    // loads on the loading thread while the splash screen shows, so a short
    // run can stop before it is in; shutdown then completes the load, which
    // prints its unload line after the terminate line.
    static bool EndsWithTermination(const std::string& output)
    {
        const std::string terminate = "-> applicationWillTerminate()\n";
        const size_t at = output.rfind(terminate);
        if (at == std::string::npos)
            return false;
        std::istringstream tail(output.substr(at + terminate.size()));
        for (std::string line; std::getline(tail, line);)
        {
            if (line.rfind("UnloadTime: ", 0) != 0)
                return false;
        }
        return true;
    }

    std::string m_Player;
    std::string m_Data;
    std::string m_Root;
};

TEST_F(PlayerProcessTest, OverTheBuildsDataItRunsItsFramesPrintsWhatItPlayedAndExitsWithZero)
{
    // A screenshot into a missing folder is refused with a message.
    const std::string missing = m_Root + "/missing/shot.png";
    const PlayerRun run = Run({"--frames", "5", "--screenshot-at", "2", missing, m_Data});
    EXPECT_EQ(run.status, 0) << DescribePlayerEnd(run) << "\n" << run.output;
    // What was played, and the message alone: nothing of the engine's start
    // or of the application's lifecycle, no source file and line (the address
    // sanitizer's build also has the allocator say that its heap lies above 16 GB).
    std::string played = run.output;
    const std::string heapNotice = "Using memoryadresses from more than 16GB of memory\n";
    for (size_t at = played.find(heapNotice); at != std::string::npos; at = played.find(heapNotice))
        played.erase(at, heapNotice.size());
    EXPECT_EQ(played, "Scene Menu loaded\n" + missing + ": No such file or directory\nRan 5 frames\n");

    // With -v the lifecycle in order, the engine's start-up and diagnostic
    // lines, and the message's source file and line after it.
    const PlayerRun verbose = Run({"-v", "--frames", "5", "--screenshot-at", "2", missing, m_Data});
    EXPECT_EQ(verbose.status, 0) << verbose.output;
    const std::vector<std::string> lines = {"CrashReporter: initialized\n", "-> applicationDidFinishLaunching()\n",
                                            "-> applicationDidBecomeActive()\n", "-> applicationWillResignActive()\n",
                                            "-> applicationDidEnterBackground()\n", "-> applicationWillTerminate()\n"};
    size_t at = 0;
    for (const std::string& line : lines)
    {
        at = verbose.output.find(line, at);
        EXPECT_NE(at, std::string::npos) << line << " in order in:\n" << verbose.output;
    }
    EXPECT_TRUE(EndsWithTermination(verbose.output)) << verbose.output;
    // (A machine of one core makes its device without a render thread, and without its line.)
    for (const char* line : {"\nLoading player data from ", "\n[XR] Discovering subsystems at path ", "\nRenderer: ", "\nVendor:   ", "\nVersion:  ", "\nGLES:     ", "\nInitialize engine version: ", "Context handle ",
                             "\nGL_", "UnloadTime: ", "No such file or directory\n \n(Filename: Platform/Shell/ShellScreenshot Line: ",
                             "\nScene Menu loaded\n", "\nRan 5 frames\n"})
        EXPECT_NE(verbose.output.find(line), std::string::npos) << line << "\n" << verbose.output;

    // An event script's quit ends the run the same way; the engine's
    // arguments follow DATA untouched.
    const std::string script = m_Root + "/events.txt";
    std::ofstream(script) << "# stop early\n2 quit\n";
    const PlayerRun quit = Run({"-v", "--input", script, "--seed", "7", "--fixed-dt", "0.05", fs::path(m_Data).parent_path().string(), "-batchmode"});
    EXPECT_EQ(quit.status, 0) << quit.output;
    EXPECT_TRUE(EndsWithTermination(quit.output)) << quit.output;
}

TEST_F(PlayerProcessTest, HeadlessRunsInARowPlayTheSameGameUnlessALibraryFolderIsKept)
{
    // What scripts/play runs: level 1's playthrough on the Data beside the
    // player, the same arguments each time; the runs share this process's
    // XDG folders, as a user's runs share theirs.
    const std::string script = (SourceFolder() / "game/content/playthroughs/level1.txt").string();
    ASSERT_TRUE(fs::is_regular_file(script)) << script;
    const std::string early = m_Root + "/early.png", late = m_Root + "/late.png";
    const std::vector<std::string> arguments = {"--seed", "1", "--input", script, "--screenshot-at", "20", early, "--screenshot-at", "200", late};
    const PlayerRun first = RunWithTemporaryFolder(arguments);
    ASSERT_EQ(first.status, 0) << first.output;
    const std::string firstEarly = ReadWholeFile(early), firstLate = ReadWholeFile(late);
    ASSERT_FALSE(firstEarly.empty());
    ASSERT_FALSE(firstLate.empty());
    const PlayerRun second = RunWithTemporaryFolder(arguments);
    ASSERT_EQ(second.status, 0) << second.output;
    // Headless, the plant loads at a fixed frame: the menu's clicks and the
    // intro's first resumes find their controls; only the presses repeated
    // for a window's slower load find the panels gone.
    for (const char* press : {"LanguagePanel/English: no active", "StartShownPanel/Level1: no active", "line 10: click", "line 11: click"})
        EXPECT_EQ(second.output.find(press), std::string::npos) << press << "\n" << second.output;
    EXPECT_EQ(WithoutTimingsAndHandles(second.output), WithoutTimingsAndHandles(first.output));
    EXPECT_TRUE(ReadWholeFile(early) == firstEarly) << "frame 20's screenshot differs";
    EXPECT_TRUE(ReadWholeFile(late) == firstLate) << "frame 200's screenshot differs";
    EXPECT_TRUE(fs::is_empty(m_Root + "/tmp")) << "each run removes its temporary library folder";

    // A named library folder stays: the next run finds the language chosen.
    const std::string library = m_Root + "/kept/library";
    const std::vector<std::string> kept = {"--library", library, "--frames", "40", "--input", script};
    const PlayerRun choosing = RunWithTemporaryFolder(kept);
    ASSERT_EQ(choosing.status, 0) << choosing.output;
    EXPECT_TRUE(fs::is_directory(library + "/Preferences")) << library;
    const PlayerRun resuming = RunWithTemporaryFolder(kept);
    EXPECT_EQ(resuming.status, 0) << resuming.output;
    EXPECT_NE(resuming.output.find("line 6: click Canvas/LanguagePanel/English: no active object there"), std::string::npos)
        << resuming.output;
}

TEST_F(PlayerProcessTest, TheEventScriptsLifecycleVerbsReachTheController)
{
    const std::string script = m_Root + "/lifecycle.txt";
    std::ofstream(script) << "2 resign\n3 background\n4 foreground\n5 active\n6 memory-warning\n7 open-url \"quarn://level?id=2\"\n";
    const PlayerRun run = Run({"-v", "--frames", "9", "--input", script, m_Data});
    EXPECT_EQ(run.status, 0) << DescribePlayerEnd(run) << "\n" << run.output;
    const std::vector<std::string> lines = {
        "-> applicationDidBecomeActive()\n",  "-> applicationWillResignActive()\n",       "-> applicationDidEnterBackground()\n",
        "-> applicationWillEnterForeground()\n", "-> applicationDidBecomeActive()\n", "WARNING -> applicationDidReceiveMemoryWarning()\n",
        "-> applicationWillResignActive()\n", "-> applicationDidEnterBackground()\n",  "-> applicationWillTerminate()\n",
    };
    size_t at = 0;
    for (const std::string& line : lines)
    {
        at = run.output.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << " in order in:\n" << run.output;
        at += line.size();
    }
}

TEST_F(PlayerProcessTest, StartUpFailuresPrintTheirTextAndExitWithOne)
{
    // Without the archive there is no "globalgamemanagers".
    const std::string noManagers = CopyData();
    fs::remove(fs::path(noManagers) / "data.quarn3d");
    const PlayerRun engine = Run({noManagers});
    EXPECT_EQ(engine.status, 1) << engine.output;
    EXPECT_TRUE(EndsWith(engine.output, "   engine initialization failed\n")) << engine.output;

    fs::remove_all(fs::path(m_Root) / "bundle");
    const std::string corrupt = CopyData();
    std::ofstream(fs::path(corrupt) / "Managed" / "Metadata" / "global-metadata.dat", std::ios::trunc) << "corrupt";
    const PlayerRun scripting = Run({corrupt});
    EXPECT_EQ(scripting.status, 1) << scripting.output;
    EXPECT_TRUE(EndsWith(scripting.output, "   KAVEX initialization failed\n")) << scripting.output;

    // A library folder that cannot be made stops the run before the engine starts.
    const std::string file = m_Root + "/plain-file";
    std::ofstream(file) << "not a folder";
    const PlayerRun library = SpawnPlayerChild(m_Player, {"--library", file + "/library", m_Data}, m_Root + "/stdout", m_Root + "/stderr");
    EXPECT_EQ(library.status, 1) << library.errors;
    EXPECT_EQ(library.output, "");
    EXPECT_EQ(library.errors, "quarn-player: --library: cannot use the folder '" + file + "/library': Not a directory\n");
}

TEST_F(PlayerProcessTest, ABadOptionExitsWithTwoBeforeTheEngineStartsAndHelpPrintsTheOptionsAndExitsWithZero)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--frames", "-1", m_Data}, {"--nonsense"}, {"--input", m_Root + "/missing.txt"}, {m_Root + "/missing"},
          {"--window", "--audio-out", m_Root + "/mix.wav", m_Data}})
    {
        const PlayerRun run = Run(arguments);
        EXPECT_EQ(run.status, 2) << arguments[0];
        EXPECT_EQ(run.output, "") << arguments[0];
    }
    // An unknown one-dash option too, with the usage; it takes nothing after it to the engine.
    const PlayerRun dash = SpawnPlayerChild(m_Player, {"-x", "--frames", "2", m_Data}, m_Root + "/stdout", m_Root + "/stderr");
    EXPECT_EQ(dash.status, 2);
    EXPECT_EQ(dash.output, "");
    EXPECT_EQ(dash.errors.rfind("quarn-player: unknown option -x\nusage: quarn-player [-h] [-v] ", 0), 0u) << dash.errors;
    // -h and --help print the usage line, then one line for each option, and start nothing.
    for (const char* help : {"-h", "--help"})
    {
        const PlayerRun run = Run({help, "--frames", "5", m_Data});
        EXPECT_EQ(run.status, 0) << help;
        EXPECT_EQ(run.output.rfind("usage: quarn-player [-h] [-v] [--window]", 0), 0u) << run.output;
        for (const char* option : {"\n  -v, --verbose ", "\n  --screenshot-at N PATH ", "\n  ENGINE-ARG... "})
            EXPECT_NE(run.output.find(option), std::string::npos) << option << "\n" << run.output;
        EXPECT_EQ(run.output.find("applicationDidFinishLaunching"), std::string::npos) << run.output;
    }
}
} // namespace
