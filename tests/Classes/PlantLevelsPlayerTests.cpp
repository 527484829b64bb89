// The game's own content started by the built player: on its level scene,
// once for each stored current level, probes beside the plant controller
// print what the set-ups made of it; on the menu, a probe prints the
// references its scripts hold. Each run lasts its frames without an error
// or exception.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "game/PlantKeys.h"
#include "tests/Classes/ProbeBundleSupport.h"
#include "tests/Support/PlayerOutput.h"

namespace
{
namespace plantfs = std::filesystem;

class PlantLevelsPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* player = std::getenv("QUARN_PLAYER");
        if (!player)
            GTEST_SKIP() << "QUARN_PLAYER names the built player";
        m_Player = player;
        const plantfs::path build = plantfs::path(m_Player).parent_path();
        m_Content = (build / "quarn-content").string();
        m_Source = SourceFolderOfBuild(build);
        ASSERT_FALSE(m_Source.empty()) << "no source folder in " << build;
        char pattern[] = "/tmp/quarn-plant-levels-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
    }
    void TearDown() override
    {
        if (!m_Root.empty())
            plantfs::remove_all(m_Root);
    }

    // The game's content with the probes, built into a bundle of the test's
    // own: the plant's state, the text its level shows, and the references
    // the menu's scripts declare. With plantFirst the level scene is the
    // first scene (the menu takes its place in the list).
    std::string BuildProbedData(bool plantFirst)
    {
        ProbeBundleOptions options;
        options.probes = {BundleProbe{"PlantProbe"}, BundleProbe{"PanelTextProbe", "Plant.json", "TextProbe"},
                          BundleProbe{"MenuProbe", "Menu.json", "Probe", "menuObject"}};
        options.levelSceneFirst = plantFirst;
        std::string error;
        const std::string data = BuildProbeBundle(m_Content, m_Source, m_Root, options, error);
        EXPECT_FALSE(data.empty()) << error;
        return data;
    }

    // A fresh data home whose preference file stores the current level.
    std::string DataHomeWithCurrentLevel(int level) const
    {
        const plantfs::path home = plantfs::path(m_Root) / ("home" + std::to_string(level));
        const plantfs::path preferences = home / "quarn3d" / "Preferences";
        plantfs::create_directories(preferences);
        std::ofstream(preferences / "com.quarn.reactor.json") << "{\"" << Game::kCurrentLevelKey << "\": " << level << "}";
        return home.string();
    }

    PlayerChildRun RunWithDataHome(const std::vector<std::string>& arguments, const std::string& dataHome) const
    {
        return SpawnPlayerChildWithDataHome(m_Player, arguments, m_Root + "/stdout", dataHome);
    }

    std::string m_Player;
    std::string m_Content;
    std::string m_Source;
    std::string m_Root;
};

TEST_F(PlantLevelsPlayerTest, EachStoredLevelActivatesItsHolderWithItsStartMoneyAndFlagsAndRunsWithoutAnError)
{
    struct LevelStart
    {
        int level;
        const char* state; // money, incidents of the first and second kind, active holders
        const char* goal;  // the English text of the level's play panel
    };
    // Levels that give no start money or flags leave the controller's own (0, off).
    const LevelStart starts[] = {
        {1, "money 0 incidents 0 0 holders 1", "Goal: overload the reactor once. The first overload completes the tutorial."},
        {2, "money 0 incidents 0 0 holders 2", "Goal: heat above 1000, then back below 50."},
        {3, "money 0 incidents 0 0 holders 3", "Goal: output above 350 with heat below 800, then heat and output below 100."},
        {4, "money 0 incidents 0 0 holders 4", "Goal: earn more than 700."},
        {5, "money 0 incidents 0 0 holders 5", "Goal: earn 2820 within 420 seconds."},
        {6, "money 250 incidents 0 1 holders 6", "Goal: earn 3100 within 420 seconds."},
        {7, "money 300 incidents 1 1 holders 7", "Goal: earn 3400 within 450 seconds."},
        {8, "money 1200 incidents 1 1 holders 8", "Goal: earn 6000 within 480 seconds."},
        {9, "money 1450 incidents 1 1 holders 9", "Goal: earn 14000 within 420 seconds."},
        {10, "money 99 incidents 1 1 holders 10", "Goal: earn 18000 within 1140 seconds."},
        {11, "money 1000 incidents 1 1 holders 11", "Goal: when the cooling fails, shut down: heat and output below 100, within 600 seconds."},
        {12, "money 2500 incidents 1 1 holders 12", "Goal: run at full power until the surge, then let the heat fall below 300."},
        {13, "money 0 incidents 0 0 holders", "none"},
    };
    const std::string data = BuildProbedData(true);
    ASSERT_TRUE(plantfs::is_regular_file(plantfs::path(data).parent_path() / "Info.json"));
    for (const LevelStart& start : starts)
    {
        const PlayerChildRun run = RunWithDataHome({"--frames", "600", data}, DataHomeWithCurrentLevel(start.level));
        EXPECT_EQ(run.status, 0) << "level " << start.level << ", " << DescribePlayerEnd(run) << "\n" << run.output;
        EXPECT_NE(run.output.find(std::string("probe Probe: plant ") + start.state + "\n"), std::string::npos)
            << "level " << start.level << "\n" << run.output;
        // The panel's text shows its key's text, not the key.
        EXPECT_NE(run.output.find(std::string("probe TextProbe: text ") + start.goal + "\n"), std::string::npos)
            << "level " << start.level << "\n" << run.output;
        for (const char* word : {"rror", "xception", "Unable to find type", "failed"})
            EXPECT_EQ(WithoutDriverExtensionList(run.output).find(word), std::string::npos)
                << "level " << start.level << ": " << word << "\n" << run.output;
    }
}

// The menu as the player starts it: every reference its scripts declare is
// set (lists element by element), and 600 frames log no error.
TEST_F(PlantLevelsPlayerTest, TheMenuStartsWithEveryReferenceItsScriptsDeclareSetAndRunsWithoutAnError)
{
    const std::string data = BuildProbedData(false);
    const PlayerChildRun run = RunWithDataHome({"--frames", "600", data}, DataHomeWithCurrentLevel(1));
    EXPECT_EQ(run.status, 0) << DescribePlayerEnd(run) << "\n" << run.output;
    EXPECT_NE(run.output.find("probe Probe: menu SettingsMenu 6 LanguageMenu 0 LevelSelectMenu 12 LocalizedMainMenu 80 "
                              "LocalizedPanel 7\n"),
              std::string::npos)
        << run.output;
    for (const char* word : {"rror", "xception", "Unable to find type", "failed"})
        EXPECT_EQ(WithoutDriverExtensionList(run.output).find(word), std::string::npos) << word << "\n" << run.output;
}
} // namespace
