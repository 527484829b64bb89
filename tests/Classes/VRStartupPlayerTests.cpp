// The player over content whose build enables "cardboard" then "None": the
// cardboard device cannot start here, the player falls back to "None" and
// draws the same frame as the same content without VR devices.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include "tests/Classes/PlayerRunSupport.h"

namespace
{
namespace fs = std::filesystem;

// The content folder copied, with the build settings' line edited by edit.
bool BuildContent(const fs::path& content, const fs::path& data, const std::string& enabledDevices)
{
    // Works on a copy, so the shared content stays as it is. The target must not hold these files
    // yet, because this copy reports existing files as errors; each build gets its own folder.
    fs::copy(QUARN_GAME_CONTENT, content, fs::copy_options::recursive);
    const fs::path managers = content / "globalgamemanagers.json";
    std::stringstream text;
    text << std::ifstream(managers).rdbuf();
    std::string json = text.str();
    const std::string marker = "\"usesOnMouseEvents\": 0}";
    const size_t at = json.find(marker);
    // Without the marker the devices could not be added, and the VR build would equal the plain
    // one and prove nothing.
    if (at == std::string::npos)
        return false;
    // Inserts before the marker's closing brace, so the text must start with a comma: the object
    // then ends in "usesOnMouseEvents": 0, "enabledVRDevices": [...]}. An empty text leaves the
    // settings unchanged.
    json.insert(at + marker.size() - 1, enabledDevices);
    std::ofstream(managers, std::ios::trunc) << json;
    const std::string command = std::string(QUARN_CONTENT_TOOL) + " " + content.string() + " " + data.string() + " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

TEST(VRStartupPlayer, CardboardWithoutItsIntegrationFallsBackToNoneAndDrawsThePlainFrame)
{
    const char* player = std::getenv("QUARN_PLAYER");
    if (!player)
        GTEST_SKIP() << "QUARN_PLAYER names the built player";
    // mkdtemp replaces the X's in place, so this has to be a writable array, and root is taken
    // from it only afterwards.
    char pattern[] = "/tmp/quarn-vr-player-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    const fs::path vrData = root / "vr" / "Data", plainData = root / "plain" / "Data";
    ASSERT_TRUE(BuildContent(root / "vr-content", vrData, ", \"enabledVRDevices\": [\"cardboard\", \"None\"]"));
    ASSERT_TRUE(BuildContent(root / "plain-content", plainData, ""));

    const std::string vrPicture = (root / "vr.png").string(), plainPicture = (root / "plain.png").string();
    // Both runs share the seed, the frame count and the screenshot's frame, so the device list is
    // the only intended difference between the pictures.
    const PlayerChildRun vr = SpawnPlayerChild(player, {"--seed", "1", "--frames", "31", "--screenshot-at", "30", vrPicture, vrData.string()},
                                               (root / "vr.out").string());
    const PlayerChildRun plain = SpawnPlayerChild(player, {"--seed", "1", "--frames", "31", "--screenshot-at", "30", plainPicture, plainData.string()},
                                                  (root / "plain.out").string());
    EXPECT_EQ(vr.status, 0) << vr.output << vr.errors;
    EXPECT_EQ(plain.status, 0) << plain.output << plain.errors;
    EXPECT_EQ(vr.output.find("[VRDevice] Successfully created device"), std::string::npos) << vr.output;
    const std::string picture = ReadWholeFile(vrPicture);
    // Two empty pictures would also compare equal below.
    EXPECT_FALSE(picture.empty());
    EXPECT_TRUE(picture == ReadWholeFile(plainPicture)) << "the frame does not change";
    fs::remove_all(root);
}
} // namespace
