// The game's own content started by the built player on its level scene,
// once for each stored current level: a probe beside the plant controller
// prints what the set-ups made of it, and the run lasts its frames without
// an error or exception.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "game/PlantKeys.h"
#include "tests/Classes/ProbeBundleSupport.h"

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

    // The game's content with the level scene as the first scene (the menu
    // takes its place in the list), built into a bundle of the test's own.
    std::string BuildPlantFirstData()
    {
        ProbeBundleOptions options;
        options.levelSceneFirst = true;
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
    };
    // Levels that give no start money or flags leave the controller's own (0, off).
    const LevelStart starts[] = {
        {1, "money 0 incidents 0 0 holders 1"},     {2, "money 0 incidents 0 0 holders 2"},
        {3, "money 0 incidents 0 0 holders 3"},     {4, "money 0 incidents 0 0 holders 4"},
        {5, "money 0 incidents 0 0 holders 5"},     {6, "money 250 incidents 0 1 holders 6"},
        {7, "money 300 incidents 1 1 holders 7"},   {8, "money 1200 incidents 1 1 holders 8"},
        {9, "money 1450 incidents 1 1 holders 9"},  {10, "money 99 incidents 1 1 holders 10"},
        {11, "money 1000 incidents 1 1 holders 11"}, {12, "money 2500 incidents 1 1 holders 12"},
        {13, "money 0 incidents 0 0 holders"},
    };
    const std::string data = BuildPlantFirstData();
    ASSERT_TRUE(plantfs::is_regular_file(plantfs::path(data).parent_path() / "Info.json"));
    for (const LevelStart& start : starts)
    {
        const PlayerChildRun run = RunWithDataHome({"--frames", "600", data}, DataHomeWithCurrentLevel(start.level));
        EXPECT_EQ(run.status, 0) << "level " << start.level << "\n" << run.output;
        EXPECT_NE(run.output.find(std::string("probe Probe: plant ") + start.state + "\n"), std::string::npos)
            << "level " << start.level << "\n" << run.output;
        for (const char* word : {"rror", "xception", "Unable to find type", "failed"})
            EXPECT_EQ(run.output.find(word), std::string::npos) << "level " << start.level << ": " << word << "\n" << run.output;
    }
}
} // namespace
