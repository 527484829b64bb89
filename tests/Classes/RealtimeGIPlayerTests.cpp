// Realtime GI in the built player: a bundle whose first scene turns realtime
// GI on (with no GI files, but a point light for the scripts to convert)
// sets up its worker threads once, runs its frames without an error and
// quits with them joined; the game's own content, with realtime GI off,
// starts no GI worker.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include "tests/Classes/ProbeBundleSupport.h"
#include "tests/Support/PlayerOutput.h"

namespace
{
namespace gifs = std::filesystem;

// Only the tail of the line is matched, because the number of threads before it differs between
// machines.
const char kSetUpLine[] = " worker threads for GI.\n";
const char kRealtimeOff[] = "\"m_EnableRealtimeLightmaps\": false";
const char kRealtimeOn[] = "\"m_EnableRealtimeLightmaps\": true";
// The game object and its two components refer to each other by id, so the three records belong
// together. The text ends with a comma because it is inserted in front of an existing record of
// the scene's list.
const char kPointLight[] =
    R"({"id": 99001, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 99002}}, {"component": {"ref": 99003}}], "m_Name": "GILight", "m_IsActive": 1}},
    {"id": 99002, "class": "Transform", "fields": {"m_GameObject": {"ref": 99001}}},
    {"id": 99003, "class": "Light", "fields": {"m_GameObject": {"ref": 99001}, "m_Enabled": 1, "m_Type": 2, "m_Intensity": 1, "m_Range": 10}},
    )";

// Counts matches that don't overlap, as each search resumes behind the previous match: "aa" is
// found twice in "aaaa". The part must not be empty, or the search would never move on.
size_t CountOccurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class RealtimeGIPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* player = std::getenv("QUARN_PLAYER");
        // Skipping in SetUp keeps the test body from running, but TearDown still runs; m_Root is
        // then empty, which is what TearDown checks.
        if (!player)
            GTEST_SKIP() << "QUARN_PLAYER names the built player";
        m_Player = player;
        char pattern[] = "/tmp/quarn-realtime-gi-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
    }
    void TearDown() override
    {
        if (!m_Root.empty())
            gifs::remove_all(m_Root);
    }

    std::string m_Player;
    std::string m_Root;
};

TEST_F(RealtimeGIPlayerTest, ASceneWithRealtimeGISetsUpItsWorkersOnceRunsAndQuitsWithThemJoined)
{
    // The content tool is looked up in the player's own folder, so both have to come from the same
    // build.
    const gifs::path build = gifs::path(m_Player).parent_path();
    const std::string contentTool = (build / "quarn-content").string();
    ProbeBundleOptions options;
    options.probes = {BundleProbe{"MenuProbe", "Menu.json", "Probe", "menuObject"}};
    std::string error;
    // The first build also lays out the content folder under m_Root, whose Menu.json is edited
    // below. An empty result means failure, with the reason in error.
    const std::string data = BuildProbeBundle(contentTool, SourceFolderOfBuild(build), m_Root, options, error);
    ASSERT_FALSE(data.empty()) << error;

    // The menu, the first scene, turns realtime GI on; the bundle is built again.
    const gifs::path menu = gifs::path(m_Root) / "content" / "Menu.json";
    std::string scene = ReadWholeFile(menu.string());
    const size_t at = scene.find(kRealtimeOff);
    ASSERT_NE(at, std::string::npos) << "the menu's lightmap settings keep realtime GI off";
    // sizeof counts the terminating zero of the array, hence the 1 taken off. The two texts differ
    // in length, so positions found before this line are no longer valid after it.
    scene.replace(at, sizeof(kRealtimeOff) - 1, kRealtimeOn);
    // With a shining point light, whose record the scripts' conversion writes.
    const size_t settingsAt = scene.rfind("{\"id\": 9000, \"class\": \"LightmapSettings\"");
    ASSERT_NE(settingsAt, std::string::npos);
    scene.insert(settingsAt, kPointLight);
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before the content tool reads it.
    std::ofstream(menu, std::ios::trunc) << scene;
    const PlayerChildRun built =
        SpawnPlayerChild(contentTool, {(gifs::path(m_Root) / "content").string(), data, "--compression", "none"}, m_Root + "/rebuilt");
    ASSERT_EQ(built.status, 0) << built.output;

    const PlayerChildRun run = SpawnPlayerChild(m_Player, {"--frames", "90", data}, m_Root + "/stdout");
    ASSERT_EQ(run.status, 0) << DescribePlayerEnd(run) << "\n" << run.output;
    ASSERT_EQ(CountOccurrences(run.output, kSetUpLine), 1u) << run.output;
    const size_t line = run.output.find(kSetUpLine);
    // Searches backwards from the tail to the nearest prefix, which leaves the number between
    // them: "Setting up 3 worker threads for GI." gives 3, read 11 characters after the prefix
    // begins.
    const size_t number = run.output.rfind("Setting up ", line);
    ASSERT_NE(number, std::string::npos) << run.output;
    const int threads = std::atoi(run.output.c_str() + number + sizeof("Setting up ") - 1);
    // atoi yields 0 for text that isn't a number, so this also fails on a malformed line.
    EXPECT_GE(threads, 1);
    // The thread lines are compared with the announced number and not with a constant, so the test
    // holds for any number of cores.
    EXPECT_EQ(CountOccurrences(run.output, "  Thread -> id: "), size_t(threads)) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, " -> priority: 1 \n"), size_t(threads)) << run.output;
    EXPECT_NE(run.output.find("probe Probe: menu "), std::string::npos) << "the menu ran\n" << run.output;
    // The first letters are left off so that both "Error" and "error" match. The driver's
    // extension list is taken out first, since names such as GL_KHR_no_error would match too.
    for (const char* word : {"rror", "xception"})
        EXPECT_EQ(WithoutDriverExtensionList(run.output).find(word), std::string::npos) << word << "\n" << run.output;
}

TEST_F(RealtimeGIPlayerTest, TheGamesOwnContentStartsNoGIWorker)
{
    const char* data = std::getenv("QUARN_PLAYER_DATA");
    if (!data)
        GTEST_SKIP() << "QUARN_PLAYER_DATA names the game's Data folder";
    const PlayerChildRun run = SpawnPlayerChild(m_Player, {"--frames", "90", data}, m_Root + "/stdout");
    ASSERT_EQ(run.status, 0) << DescribePlayerEnd(run) << "\n" << run.output;
    // The exit status is checked first: a player that ended early would also lack the line and
    // pass for the wrong reason.
    EXPECT_EQ(run.output.find(kSetUpLine), std::string::npos) << run.output;
}
}
