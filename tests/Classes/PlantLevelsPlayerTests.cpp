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
#include "tests/Classes/PlayerRunSupport.h"

namespace
{
namespace plantfs = std::filesystem;

// The source folder of the build the player comes from, as its cache records it.
std::string SourceFolderOfBuild(const plantfs::path& buildFolder)
{
    std::ifstream cache(buildFolder / "CMakeCache.txt");
    const std::string prefix = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    for (std::string line; std::getline(cache, line);)
        if (line.compare(0, prefix.size(), prefix) == 0)
            return line.substr(prefix.size());
    return std::string();
}

// Swaps the first occurrences of two texts; false when either is missing.
bool SwapTexts(std::string& text, const std::string& first, const std::string& second)
{
    const size_t a = text.find(first);
    const size_t b = text.find(second);
    if (a == std::string::npos || b == std::string::npos)
        return false;
    const std::string marker = "\x01swap\x01";
    text.replace(a, first.size(), marker);
    text.replace(text.find(second), second.size(), first);
    text.replace(text.find(marker), marker.size(), second);
    return true;
}

// Inserts the insertion before the first ']' after the first occurrence of after.
bool InsertBeforeClosingBracket(std::string& text, const std::string& after, const std::string& insertion)
{
    const size_t at = text.find(after);
    const size_t closing = at == std::string::npos ? at : text.find(']', at + after.size());
    if (closing == std::string::npos)
        return false;
    text.insert(closing, insertion);
    return true;
}

// The probe scripts, with the global managers' scripts: the plant's state,
// the text its level shows, and the references the menu's scripts declare.
const char* const kProbeScripts = R"(, {"id": 900, "class": "KavexScript", "fields": {"m_Name": "PlantProbe",
    "m_ClassName": "PlantProbe", "m_Namespace": "QuarnProbe", "m_AssemblyName": "QuarnProbe.dll", "m_ExecutionOrder": 100}},
    {"id": 901, "class": "KavexScript", "fields": {"m_Name": "PanelTextProbe",
    "m_ClassName": "PanelTextProbe", "m_Namespace": "QuarnProbe", "m_AssemblyName": "QuarnProbe.dll", "m_ExecutionOrder": 100}},
    {"id": 902, "class": "KavexScript", "fields": {"m_Name": "MenuProbe",
    "m_ClassName": "MenuProbe", "m_Namespace": "QuarnProbe", "m_AssemblyName": "QuarnProbe.dll", "m_ExecutionOrder": 100}})";
// Their objects in the level scene, reading the controller's object, and in
// the menu, reading the object of the menu's scripts.
const char* const kPlantProbeObjects = R"(, {"id": 2001, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 2002}},
    {"component": {"ref": 2003}}], "m_Name": "Probe", "m_IsActive": 1}},
    {"id": 2002, "class": "Transform", "fields": {"m_GameObject": {"ref": 2001}}},
    {"id": 2003, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 2001}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 900}, "controllerObject": {"ref": 30}}},
    {"id": 2004, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 2005}},
    {"component": {"ref": 2006}}], "m_Name": "TextProbe", "m_IsActive": 1}},
    {"id": 2005, "class": "Transform", "fields": {"m_GameObject": {"ref": 2004}}},
    {"id": 2006, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 2004}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 901}, "controllerObject": {"ref": 30}}})";
const char* const kMenuProbeObjects = R"(, {"id": 2001, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 2002}},
    {"component": {"ref": 2003}}], "m_Name": "Probe", "m_IsActive": 1}},
    {"id": 2002, "class": "Transform", "fields": {"m_GameObject": {"ref": 2001}}},
    {"id": 2003, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 2001}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 902}, "menuObject": {"ref": 30}}})";

std::string ReadPlantFile(const plantfs::path& path)
{
    return ReadWholeFile(path.string());
}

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
    // own; with plantFirst the level scene is the first scene (the menu takes
    // its place in the list).
    std::string BuildProbedData(bool plantFirst)
    {
        const plantfs::path content = plantfs::path(m_Root) / "content";
        plantfs::copy(plantfs::path(m_Source) / "game" / "content", content, plantfs::copy_options::recursive);
        std::string manifest = ReadPlantFile(content / "manifest.json");
        std::string managers = ReadPlantFile(content / "globalgamemanagers.json");
        std::string assets = ReadPlantFile(content / "globalgamemanagers.assets.json");
        std::string plant = ReadPlantFile(content / "Plant.json");
        std::string menu = ReadPlantFile(content / "Menu.json");
        if (plantFirst)
        {
            EXPECT_TRUE(SwapTexts(manifest, "\"Menu.json\"", "\"Plant.json\""));
            EXPECT_TRUE(SwapTexts(managers, "\"Assets/Scenes/Menu.quarn\"", "\"Assets/Scenes/Plant.quarn\""));
        }
        EXPECT_TRUE(InsertBeforeClosingBracket(managers, "\"m_Scripts\": [",
                                               R"(, {"file": "globalgamemanagers.assets", "ref": 900},
                                                  {"file": "globalgamemanagers.assets", "ref": 901},
                                                  {"file": "globalgamemanagers.assets", "ref": 902})"));
        EXPECT_TRUE(InsertBeforeClosingBracket(managers, "\"m_AssemblyNames\": [", ", \"QuarnProbe.dll\""));
        EXPECT_TRUE(InsertBeforeClosingBracket(managers, "\"m_AssemblyTypes\": [", ", 2"));
        EXPECT_TRUE(InsertBeforeClosingBracket(assets, "\"m_Assets\": [", R"(, {"ref": 900}, {"ref": 901}, {"ref": 902})"));
        assets.insert(assets.rfind(']'), kProbeScripts);
        plant.insert(plant.rfind(']'), kPlantProbeObjects);
        menu.insert(menu.rfind(']'), kMenuProbeObjects);
        std::ofstream(content / "manifest.json", std::ios::trunc) << manifest;
        std::ofstream(content / "globalgamemanagers.assets.json", std::ios::trunc) << assets;
        std::ofstream(content / "Plant.json", std::ios::trunc) << plant;
        std::ofstream(content / "Menu.json", std::ios::trunc) << menu;
        std::ofstream(content / "globalgamemanagers.json", std::ios::trunc) << managers;
        const plantfs::path data = plantfs::path(m_Root) / "bundle" / "Data";
        const PlayerChildRun built =
            SpawnPlayerChild(m_Content, {content.string(), data.string(), "--compression", "none"}, m_Root + "/built");
        EXPECT_EQ(built.status, 0) << built.output;
        return data.string();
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
        {1, "money 0 incidents 0 0 holders 1", "Start the reactor and follow the guide"},
        {2, "money 0 incidents 0 0 holders 2", "Raise the output with the power slider"},
        {3, "money 0 incidents 0 0 holders 3", "Keep the pressure below the limit"},
        {4, "money 0 incidents 0 0 holders 4", "Keep the core cool"},
        {5, "money 0 incidents 0 0 holders 5", "Earn the target before time runs out"},
        {6, "money 250 incidents 0 1 holders 6", "Run the plant through the night"},
        {7, "money 300 incidents 1 1 holders 7", "Hold the heat in the heat wave"},
        {8, "money 1200 incidents 1 1 holders 8", "Weather the storm without a shutdown"},
        {9, "money 1450 incidents 1 1 holders 9", "Deliver full power in time"},
        {10, "money 99 incidents 1 1 holders 10", "Keep the plant running for long"},
        {11, "money 1000 incidents 1 1 holders 11", "Bring the plant through the emergency"},
        {12, "money 2500 incidents 1 1 holders 12", "Stop the meltdown"},
        {13, "money 0 incidents 0 0 holders", "none"},
    };
    const std::string data = BuildProbedData(true);
    ASSERT_TRUE(plantfs::is_regular_file(plantfs::path(data).parent_path() / "Info.json"));
    for (const LevelStart& start : starts)
    {
        const PlayerChildRun run = RunWithDataHome({"--frames", "600", data}, DataHomeWithCurrentLevel(start.level));
        EXPECT_EQ(run.status, 0) << "level " << start.level << "\n" << run.output;
        EXPECT_NE(run.output.find(std::string("probe Probe: plant ") + start.state + "\n"), std::string::npos)
            << "level " << start.level << "\n" << run.output;
        // The panel's text shows its key's text, not the key.
        EXPECT_NE(run.output.find(std::string("probe TextProbe: text ") + start.goal + "\n"), std::string::npos)
            << "level " << start.level << "\n" << run.output;
        for (const char* word : {"rror", "xception", "Unable to find type", "failed"})
            EXPECT_EQ(run.output.find(word), std::string::npos) << "level " << start.level << ": " << word << "\n" << run.output;
    }
}

// The menu as the player starts it: every reference its scripts declare is
// set (lists element by element), and 600 frames log no error.
TEST_F(PlantLevelsPlayerTest, TheMenuStartsWithEveryReferenceItsScriptsDeclareSetAndRunsWithoutAnError)
{
    const std::string data = BuildProbedData(false);
    const PlayerChildRun run = RunWithDataHome({"--frames", "600", data}, DataHomeWithCurrentLevel(1));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("probe Probe: menu SettingsMenu 6 LanguageMenu 0 LevelSelectMenu 12 LocalizedMainMenu 80 "
                              "LocalizedPanel 7\n"),
              std::string::npos)
        << run.output;
    for (const char* word : {"rror", "xception", "Unable to find type", "failed"})
        EXPECT_EQ(run.output.find(word), std::string::npos) << word << "\n" << run.output;
}
} // namespace
