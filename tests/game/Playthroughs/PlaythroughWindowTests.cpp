// Level 1's event script in the window, under an X server without a screen:
// the plant scene loads, the script's own quit closes the window, and the
// preferences are on disk.
#include <cstdlib>
#include "tests/Classes/XServerSupport.h"
#include "tests/game/Playthroughs/PlaythroughSupport.h"

namespace
{
// DISPLAY set for the children the test starts, as it was afterwards.
class ScopedDisplayVariable
{
public:
    explicit ScopedDisplayVariable(const std::string& display)
    {
        if (const char* previous = std::getenv("DISPLAY"))
            m_Previous = previous;
        m_Had = std::getenv("DISPLAY") != nullptr;
        setenv("DISPLAY", display.c_str(), 1);
    }
    ~ScopedDisplayVariable()
    {
        if (m_Had)
            setenv("DISPLAY", m_Previous.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
    ScopedDisplayVariable(const ScopedDisplayVariable&) = delete;
    ScopedDisplayVariable& operator=(const ScopedDisplayVariable&) = delete;

private:
    std::string m_Previous;
    bool m_Had = false;
};

TEST_F(PlaythroughTest, WindowLoadsThePlantSceneAndClosesAtTheScriptsQuit)
{
    const std::string xvfb = FindOnPath("Xvfb");
    if (xvfb.empty())
        GTEST_SKIP() << "Xvfb is not installed (package xvfb): the window playthrough needs an X server";
    TestXServer server;
    std::string reason;
    if (!server.Start(xvfb, reason))
        GTEST_SKIP() << "no X server could start for the window playthrough: " << reason;

    // Level 1's drive, closed by a quit of its own well before the overload.
    std::string script = ReadWholeFile(Script("level1.txt"));
    const size_t quit = script.rfind("\n900 quit");
    ASSERT_NE(quit, std::string::npos) << "level1.txt no longer ends with its quit";
    script.replace(quit, std::string::npos, "\n240 quit\n");
    const std::string scriptPath = m_Root + "/level1-window.txt";
    std::ofstream(scriptPath) << script;

    const std::string home = FreshDataHome();
    const ScopedDisplayVariable display(server.Display());
    // Verbose: the lifecycle's lines show how the run ended.
    const PlaythroughRun run = Play({"-v", "--window", "--seed", "1", "--input", scriptPath}, home);
    ExpectCleanRun(run);
    ASSERT_FALSE(run.frames.empty()) << "the plant scene never loaded\n" << run.child.output;
    EXPECT_LE(run.frames.front().frame, 200) << "the plant scene loaded late";
    const PlaythroughFrame* last = run.First([](const PlaythroughFrame& f) { return f.frame == 239; });
    EXPECT_NE(last, nullptr) << "the run ended before its quit";
    EXPECT_EQ(run.At(240), nullptr) << "the quit ends the run at its frame";
    EXPECT_NE(run.child.output.find("-> applicationWillTerminate()"), std::string::npos) << run.child.output;
    const std::string stored = ReadWholeFile(home + "/quarn3d/Preferences/" + kPreferenceFile);
    EXPECT_NE(stored.find("\"" + std::string(Game::kLanguageKey) + "\": \"English\""), std::string::npos) << stored;
}
} // namespace
