#pragma once
// The built player run over a one-scene game of a test's own, in which one
// object carries a probe script: the fixture makes the test's folder and the
// game's Data folder with the content tool beside the player.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include "tests/Classes/PlayerRunSupport.h"

class ProbePlayerTest : public ::testing::Test
{
protected:
    // tag names the test's folder: /tmp/quarn-TAG-player-XXXXXX.
    explicit ProbePlayerTest(const char* tag) : m_Tag(tag) {}

    void SetUp() override
    {
        const char* player = std::getenv("QUARN_PLAYER");
        if (!player)
            GTEST_SKIP() << "QUARN_PLAYER names the built player";
        m_Player = player;
        std::string pattern = "/tmp/quarn-" + m_Tag + "-player-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Root = pattern;
    }
    void TearDown() override
    {
        if (!m_Root.empty())
            std::filesystem::remove_all(m_Root);
    }

    // The Data folder of the game whose global managers, assets and level
    // are these content texts.
    std::string BuildData(const char* managers, const char* assets, const char* level)
    {
        namespace fs = std::filesystem;
        static const char* const kManifest = R"({
    "files": [
        {"name": "globalgamemanagers", "source": "globalgamemanagers.json", "globalManagers": true},
        {"name": "globalgamemanagers.assets", "source": "globalgamemanagers.assets.json"},
        {"name": "level0", "source": "level0.json"},
        {"name": "sharedassets0.assets"}
    ]
})";
        const fs::path content = fs::path(m_Root) / "content";
        fs::create_directories(content);
        std::ofstream(content / "manifest.json") << kManifest;
        std::ofstream(content / "globalgamemanagers.json") << managers;
        std::ofstream(content / "globalgamemanagers.assets.json") << assets;
        std::ofstream(content / "level0.json") << level;
        const fs::path data = fs::path(m_Root) / "bundle" / "Data";
        const std::string tool = (fs::path(m_Player).parent_path() / "quarn-content").string();
        const PlayerChildRun built = SpawnPlayerChild(tool, {content.string(), data.string(), "--compression", "none"}, m_Root + "/built");
        EXPECT_EQ(built.status, 0) << built.output << built.errors;
        return data.string();
    }

    std::string m_Tag;
    std::string m_Player;
    std::string m_Root;
};
