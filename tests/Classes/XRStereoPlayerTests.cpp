// Stereo in the real player: content whose build enables the VR device
// "testxr", which a pre-initialisation library of the Plugins folder
// registers, backed by the XR display "testxr-display" of its subsystems
// folder. The display plug-in renders two passes with the eyes 0.032 m to
// either side of the centre; the screen shows the left eye, mirrored, so a
// small cube straight ahead lies where the left eye sees it.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include "tests/Classes/PlayerRunSupport.h"
#include "tests/Support/LitSceneContent.h"
#include "tests/Support/PNGReader.h"

namespace
{
namespace fs = std::filesystem;

// The display plug-in's numbers (tests/Classes/FakePlugins/TestXRDisplay.c).
constexpr float kEyeOffset = 0.032f;
constexpr float kHalfWidthTangent = 1.0f;
constexpr float kHalfHeightTangent = 375.0f / 667.0f;

// A small cube straight ahead of the centre eye at the origin, nothing else
// in view: the eyes' offset moves it by more than its own width on the screen.
LitScene MakeStereoScene()
{
    LitScene scene = MakeLitTestScene();
    scene.cubes = {LitSceneCube{Vector3f(0.0f, 0.0f, 0.6f), 0.04f}};
    scene.cameraPosition = Vector3f(0.0f, 0.0f, 0.0f);
    scene.cameraRotation = Quaternionf::identity;
    scene.groundHalfSize = 0.001f;
    scene.pointEnabled = false;
    scene.sunDirection = Vector3f(0.0f, 0.0f, 1.0f); // lights the face the eyes see
    return scene;
}

// Where an eye at (eyeX, 0, 0) looking down +z sees a point, on a screen of
// the eye textures' aspect (the mirror then shows the whole eye).
void ScreenPixel(const Vector3f& point, float eyeX, int32_t width, int32_t height, int32_t& x, int32_t& y)
{
    const float ndcX = (point.x - eyeX) / (point.z * kHalfWidthTangent);
    const float ndcY = point.y / (point.z * kHalfHeightTangent);
    x = static_cast<int32_t>(std::floor((ndcX + 1.0f) * 0.5f * static_cast<float>(width)));
    y = static_cast<int32_t>(std::floor((1.0f - ndcY) * 0.5f * static_cast<float>(height)));
}

bool IsClearColour(const uint8_t* pixel, const Vector3f& clear)
{
    const float channels[3] = {clear.x, clear.y, clear.z};
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(pixel[i]) - int(std::lround(channels[i] * 255.0f))) > 4)
            return false;
    return true;
}

bool Patch(const fs::path& file, const std::string& marker, const std::string& insertion)
{
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    std::string json = text.str();
    const size_t at = json.find(marker);
    if (at == std::string::npos)
        return false;
    json.insert(at + marker.size(), insertion);
    std::ofstream(file, std::ios::trunc) << json;
    return true;
}

// The scene's content for the device "testxr" built into root/bundle/Data,
// with the plug-in library and its manifest in the subsystems folder "testxr".
bool BuildTestXRBundle(const fs::path& root, const LitScene& scene, const std::string& manifest, const char* plugin,
                       const char* libraryFile, std::string& error)
{
    if (!WriteLitSceneContent((root / "content").string(), scene, error))
        return false;
    if (!Patch(root / "content" / "globalgamemanagers.json", "\"m_GraphicsAPIs\": [11, 8]", ", \"enabledVRDevices\": [\"testxr\"]"))
    {
        error = "no graphics APIs in globalgamemanagers.json";
        return false;
    }
    const fs::path data = root / "bundle" / "Data";
    const std::string build = std::string(QUARN_CONTENT_TOOL) + " " + (root / "content").string() + " " + data.string() + " > /dev/null 2>&1";
    if (std::system(build.c_str()) != 0)
    {
        error = "the content tool failed";
        return false;
    }
    const fs::path subsystems = data / "QuarnSubsystems" / "testxr";
    fs::create_directories(subsystems);
    std::ofstream(subsystems / "QuarnSubsystemsManifest.json") << manifest;
    fs::copy_file(plugin, subsystems / libraryFile);
    return true;
}

TEST(XRStereoPlayer, TheScreenShowsTheLeftEyeOfTheDisplaysTwoPasses)
{
    const char* player = std::getenv("QUARN_PLAYER");
    if (!player)
        GTEST_SKIP() << "QUARN_PLAYER names the built player";
    char pattern[] = "/tmp/quarn-xr-stereo-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    const LitScene scene = MakeStereoScene();
    std::string error;
    ASSERT_TRUE(BuildTestXRBundle(
        root, scene, R"({"name": "TestXR", "version": "1", "libraryName": "testxr", "displays": [{"id": "testxr-display", "overrideLegacyVR": true}]})",
        QUARN_TESTXR_DISPLAY_PLUGIN, "libtestxr.so", error))
        << error;
    const fs::path data = root / "bundle" / "Data";

    const std::string picturePath = (root / "stereo.png").string();
    const PlayerChildRun run = SpawnPlayerChild(
        player, {"--seed", "1", "--frames", "6", "--screenshot-at", "5", picturePath, data.string(), "-xrsdk-pre-init-library", "libtestxrpreinit.so"},
        (root / "stereo.out").string());
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_NE(run.output.find("[XR] TestXR successfully registered Provider for testxr-display"), std::string::npos) << run.output;

    PNGPicture picture;
    ASSERT_TRUE(ReadPNGForTests(picturePath, picture, error)) << error;
    ASSERT_EQ(picture.width, uint32_t(scene.width));
    ASSERT_EQ(picture.height, uint32_t(scene.height));
    const Vector3f centre = scene.cubes[0].center;
    int32_t leftX = 0, leftY = 0, monoX = 0, monoY = 0, rightX = 0, rightY = 0;
    ScreenPixel(centre, -kEyeOffset, scene.width, scene.height, leftX, leftY);
    ScreenPixel(centre, 0.0f, scene.width, scene.height, monoX, monoY);
    ScreenPixel(centre, kEyeOffset, scene.width, scene.height, rightX, rightY);
    EXPECT_FALSE(IsClearColour(picture.Pixel(uint32_t(leftX), uint32_t(leftY)), scene.clearColor)) << "the cube, as the left eye sees it";
    EXPECT_TRUE(IsClearColour(picture.Pixel(uint32_t(monoX), uint32_t(monoY)), scene.clearColor)) << "not where the camera alone sees it";
    EXPECT_TRUE(IsClearColour(picture.Pixel(uint32_t(rightX), uint32_t(rightY)), scene.clearColor)) << "nor where the right eye does";
    if (!HasFailure())
        fs::remove_all(root);
}
} // namespace

namespace
{
// The same device with the example kind alone: the XR tests' example plug-in
// ("testxr-example" of "TestXR") is the one instance the device's kinds make,
// and its Start, run as the device starts, traces through the XR trace table
// and prints the example state to the player's console.
TEST(XRExamplePlayer, TheStartedExamplePluginTracesAndPrintsItsStateOnThePlayersConsole)
{
    const char* player = std::getenv("QUARN_PLAYER");
    if (!player)
        GTEST_SKIP() << "QUARN_PLAYER names the built player";
    char pattern[] = "/tmp/quarn-xr-example-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    std::string error;
    ASSERT_TRUE(BuildTestXRBundle(root, MakeStereoScene(),
                                  R"({"name": "TestXR", "version": "1", "libraryName": "XRExamplePlugin",
                                      "examples": [{"id": "testxr-example", "overrideLegacyVR": true}]})",
                                  QUARN_XR_EXAMPLE_PLUGIN, "libXRExamplePlugin.so", error))
        << error;
    const fs::path data = root / "bundle" / "Data";

    const PlayerChildRun run = SpawnPlayerChild(
        player, {"--seed", "1", "--frames", "1", data.string(), "-xrsdk-pre-init-library", "libtestxrpreinit.so"}, (root / "example.out").string());
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_NE(run.output.find("[XR] TestXR successfully registered Provider for testxr-example"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("[XR] testxr-example started"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("[testxr] name: TestXR\ntheBool:0\ntheFloat:0.000000\ntheString:(null)\ntheDouble:0.000000\n"), std::string::npos)
        << run.output;
    if (!HasFailure())
        fs::remove_all(root);
}
} // namespace
