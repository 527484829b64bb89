// The event script's control verbs in the built player over the build's Data
// folder: a click reaches the menu's scripts through the button's own event.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "tests/Classes/PlayerRunSupport.h"

namespace
{
namespace fs = std::filesystem;

// Runs the built player as a child process on small input scripts, then judges it by its exit
// code, its printed output and the preference files it leaves behind. Setup takes the player and
// its Data folder from the environment and makes a temporary folder, which holds the scripts, the
// captured output and the preferences. A test writes or picks a script, runs the player to its end
// and only then reads the stored preferences, since they come from the finished run.
class PlayerControlVerbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* player = std::getenv("QUARN_PLAYER");
        const char* data = std::getenv("QUARN_PLAYER_DATA");
        if (!player || !data)
            GTEST_SKIP() << "QUARN_PLAYER and QUARN_PLAYER_DATA name the built player and its Data folder";
        m_ControlPlayer = player;
        m_ControlData = data;
        // mkdtemp overwrites the six X characters in place, so the pattern must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/quarn-player-controls-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_ControlRoot = pattern;
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped or failed SetUp; the root is then still empty and
        // there is nothing to remove.
        if (!m_ControlRoot.empty())
            fs::remove_all(m_ControlRoot);
    }

    // The run with a preference folder of its own under the test's folder.
    PlayerChildRun RunWithFreshPreferences(const std::vector<std::string>& arguments) const
    {
        // The Data folder is not added here: callers pass it as the last argument.
        // StoredPreferences reads below the same "share" folder, so the two paths must change
        // together.
        return SpawnPlayerChildWithDataHome(m_ControlPlayer, arguments, m_ControlRoot + "/stdout", m_ControlRoot + "/share");
    }

    // Every preference file the runs wrote, one after the other.
    std::string StoredPreferences() const
    {
        std::string text;
        const fs::path folder = fs::path(m_ControlRoot) / "share" / "quarn3d" / "Preferences";
        // Iterating a missing folder would throw; without one the text stays empty and the
        // callers' searches fail with a readable message.
        if (fs::is_directory(folder))
            for (const fs::directory_entry& entry : fs::directory_iterator(folder))
                text += ReadWholeFile(entry.path().string());
        return text;
    }

    std::string m_ControlPlayer;
    std::string m_ControlData;
    std::string m_ControlRoot;
};

TEST_F(PlayerControlVerbTest, AClickedLanguageButtonStoresTheLanguageAndHidesItsPanelWhoseButtonsAndAHiddenPanelsAreNotThereAfter)
{
    const std::string script = m_ControlRoot + "/language.txt";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the player starts.
    std::ofstream(script) << "10 click Canvas/LanguagePanel/Deutsch\n"
                             "# the panel is hidden now\n"
                             "12 click Canvas/LanguagePanel/Deutsch\n"
                             "13 slide Canvas/LanguagePanel 0.5\n"
                             "# the settings panel is hidden: its buttons are not there\n"
                             "14 click Canvas/SettingsPanel/Language\n";
    const PlayerChildRun run = RunWithFreshPreferences({"--seed", "1", "--frames", "20", "--input", script, m_ControlData});
    EXPECT_EQ(run.status, 0) << DescribePlayerEnd(run) << "\n" << run.output;
    EXPECT_NE(StoredPreferences().find("\"Language\": \"Deutsch\""), std::string::npos) << StoredPreferences();
    EXPECT_NE(run.output.find("line 3: click Canvas/LanguagePanel/Deutsch: no active object there with a Button\n"
                              "line 4: slide Canvas/LanguagePanel: no active object there with a Slider\n"
                              "line 6: click Canvas/SettingsPanel/Language: no active object there with a Button\n"),
              std::string::npos)
        << run.output;
    // The first click must not be reported: the panel was still active at frame 10.
    EXPECT_EQ(run.output.find("line 1:"), std::string::npos) << run.output;
}

TEST_F(PlayerControlVerbTest, TheLevelOnePlaythroughRunsFromTheMenuToItsEndWithoutAnErrorEntry)
{
    // Three steps up from tests/Classes/ and the file name give the source root.
    const fs::path source = fs::path(__FILE__).parent_path().parent_path().parent_path();
    const std::string playthrough = (source / "game" / "content" / "playthroughs" / "level1.txt").string();
    ASSERT_TRUE(fs::is_regular_file(playthrough)) << playthrough;
    const PlayerChildRun run = RunWithFreshPreferences({"--seed", "1", "--input", playthrough, m_ControlData});
    EXPECT_EQ(run.status, 0) << DescribePlayerEnd(run) << "\n" << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Error"), std::string::npos) << run.output;
    // The menu's part is in before the plant scene loads.
    const std::string stored = StoredPreferences();
    EXPECT_NE(stored.find("\"Language\": \"English\""), std::string::npos) << stored;
    // Only the key is checked, so any stored level passes.
    EXPECT_NE(stored.find("\"CurrentLevel\": "), std::string::npos) << stored;
}
} // namespace
