// Stereo in the real player: content whose build enables the VR device
// "testxr", which a pre-initialisation library of the Plugins folder
// registers, backed by the XR display "testxr-display" of its subsystems
// folder. The display plug-in renders two passes with the eyes 0.032 m to
// either side of the centre; the screen shows the left eye, mirrored, so a
// small cube straight ahead lies where the left eye sees it. The same
// library's plain VR devices show the mirror modes of their eye textures.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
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

bool ReplaceInFile(const fs::path& file, const std::string& from, const std::string& to)
{
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    std::string json = text.str();
    const size_t at = json.find(from);
    if (at == std::string::npos)
        return false;
    json.replace(at, from.size(), to);
    std::ofstream(file, std::ios::trunc) << json;
    return true;
}

// The scene's content for the VR device built into root/bundle/Data; the
// splash switch as asked.
bool BuildVRDeviceBundle(const fs::path& root, const LitScene& scene, const std::string& device, std::string& error, bool splash = false)
{
    if (!WriteLitSceneContent((root / "content").string(), scene, error))
        return false;
    if (splash && !ReplaceInFile(root / "content" / "globalgamemanagers.json", "\"m_ShowQuarnSplashScreen\": false", "\"m_ShowQuarnSplashScreen\": true"))
    {
        error = "no splash switch in globalgamemanagers.json";
        return false;
    }
    if (!Patch(root / "content" / "globalgamemanagers.json", "\"m_GraphicsAPIs\": [11, 8]", ", \"enabledVRDevices\": [\"" + device + "\"]"))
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
    return true;
}

// The same for the device "testxr", with the plug-in library and its
// manifest in the subsystems folder "testxr".
bool BuildTestXRBundle(const fs::path& root, const LitScene& scene, const std::string& manifest, const char* plugin,
                       const char* libraryFile, std::string& error, bool splash = false)
{
    if (!BuildVRDeviceBundle(root, scene, "testxr", error, splash))
        return false;
    const fs::path subsystems = root / "bundle" / "Data" / "QuarnSubsystems" / "testxr";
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
bool IsBlack(const uint8_t* pixel)
{
    return pixel[0] <= 4 && pixel[1] <= 4 && pixel[2] <= 4;
}

// Screenshots of the bundle's run at each frame, one run each, the clock
// stepping 0.5 s a frame.
bool ShootFrames(const char* player, const fs::path& root, const std::vector<int32_t>& frames, std::vector<PNGPicture>& shots, std::string& error)
{
    const fs::path data = root / "bundle" / "Data";
    shots.assign(frames.size(), PNGPicture());
    for (size_t i = 0; i < frames.size(); ++i)
    {
        const std::string picturePath = (root / ("frame" + std::to_string(frames[i]) + ".png")).string();
        const PlayerChildRun run = SpawnPlayerChild(player,
                                                    {"--seed", "1", "--fixed-dt", "0.5", "--frames", std::to_string(frames[i] + 1), "--screenshot-at",
                                                     std::to_string(frames[i]), picturePath, data.string(), "-xrsdk-pre-init-library", "libtestxrpreinit.so"},
                                                    (root / "frames.out").string());
        if (run.status != 0)
        {
            error = "the player: " + std::to_string(run.status) + "\n" + run.output + run.errors;
            return false;
        }
        if (!ReadPNGForTests(picturePath, shots[i], error))
            return false;
    }
    return true;
}

// With the splash switch on, the display's splash shows its quad 1 unit ahead
// of the head on its black background until 4.5 s have passed; then the
// scene. The clock steps 0.5 s a frame.
TEST(XRStereoPlayer, TheSplashQuadShowsAheadOfTheLeftEyeBeforeTheScene)
{
    const char* player = std::getenv("QUARN_PLAYER");
    if (!player)
        GTEST_SKIP() << "QUARN_PLAYER names the built player";
    char pattern[] = "/tmp/quarn-xr-splash-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    const LitScene scene = MakeStereoScene();
    std::string error;
    ASSERT_TRUE(BuildTestXRBundle(
        root, scene, R"({"name": "TestXR", "version": "1", "libraryName": "testxr", "displays": [{"id": "testxr-display", "overrideLegacyVR": true}]})",
        QUARN_TESTXR_DISPLAY_PLUGIN, "libtestxr.so", error, true))
        << error;
    std::vector<PNGPicture> shots;
    ASSERT_TRUE(ShootFrames(player, root, {3, 16}, shots, error)) << error;
    // The quad's centre 1 unit straight ahead, as the mirrored left eye sees it, and a corner far outside it.
    int32_t quadX = 0, quadY = 0, cornerX = 0, cornerY = 0;
    ScreenPixel(Vector3f(0, 0, 1), -kEyeOffset, scene.width, scene.height, quadX, quadY);
    ScreenPixel(Vector3f(0.9f, 0.9f * kHalfHeightTangent, 1), -kEyeOffset, scene.width, scene.height, cornerX, cornerY);
    const PNGPicture& splash = shots[0];
    EXPECT_FALSE(IsBlack(splash.Pixel(uint32_t(quadX), uint32_t(quadY)))) << "the splash image";
    EXPECT_FALSE(IsClearColour(splash.Pixel(uint32_t(quadX), uint32_t(quadY)), scene.clearColor));
    EXPECT_TRUE(IsBlack(splash.Pixel(uint32_t(cornerX), uint32_t(cornerY)))) << "the splash camera's background";
    const PNGPicture& later = shots[1];
    EXPECT_TRUE(IsClearColour(later.Pixel(uint32_t(cornerX), uint32_t(cornerY)), scene.clearColor)) << "the scene after the splash";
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

namespace
{
// The plain VR devices of the pre-initialisation library: one set of eye
// textures of 640 x 720 per eye that the scene's camera renders both eyes
// into, mirrored to the screen by the device's own mirror mode.
constexpr float kVREyeWidth = 640.0f, kVREyeHeight = 720.0f;

bool RunMirror(const char* device, const LitScene& scene, const fs::path& root, PNGPicture& picture, std::string& output, std::string& error)
{
    fs::create_directories(root);
    if (!BuildVRDeviceBundle(root, scene, device, error))
        return false;
    const std::string picturePath = (root / "mirror.png").string();
    const std::vector<std::string> arguments = {"--seed", "1", "--frames", "4", "--screenshot-at", "3", picturePath,
                                                (root / "bundle" / "Data").string(), "-xrsdk-pre-init-library", "libtestxrpreinit.so"};
    const PlayerChildRun run = SpawnPlayerChild(std::getenv("QUARN_PLAYER"), arguments, (root / "mirror.out").string());
    if (run.status != 0 || run.output.find("Created eye textures with a \"separate\" layout.") == std::string::npos)
    {
        error = "the player: " + std::to_string(run.status) + "\n" + run.output + run.errors;
        return false;
    }
    output = run.output;
    return ReadPNGForTests(picturePath, picture, error);
}

// Whether the pixel and its eight neighbours all show the clear colour, or
// none does; nothing is said of a pixel at an edge.
bool UniformAround(const PNGPicture& picture, uint32_t x, uint32_t y, const Vector3f& clear, bool& isClear)
{
    isClear = IsClearColour(picture.Pixel(x, y), clear);
    for (uint32_t ny = y - 1; ny <= y + 1; ++ny)
        for (uint32_t nx = x - 1; nx <= x + 1; ++nx)
            if (IsClearColour(picture.Pixel(nx, ny), clear) != isClear)
                return false;
    return true;
}

// Mode 1 with fit-whole-eye: the left eye (640 x 720) letterboxed into the
// middle columns of the 1334 x 750 screen, the full height. Mode 5 with the
// undistorted 2 x 2 grid: each eye squeezed into its half of the screen, so
// every point of the eye picture lies at the same place in both halves.
TEST(VRMirrorPlayer, ModeOneLetterboxesTheLeftEyeAndTheIdentityLensGridShowsBothEyesSideBySide)
{
    if (!std::getenv("QUARN_PLAYER"))
        GTEST_SKIP() << "QUARN_PLAYER names the built player";
    char pattern[] = "/tmp/quarn-vr-mirror-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    LitScene scene = MakeStereoScene();
    // One cube straight ahead, a smaller one up and to the right (a flipped or mirrored eye would move it).
    scene.cubes = {LitSceneCube{Vector3f(0.0f, 0.0f, 2.0f), 0.5f}, LitSceneCube{Vector3f(0.5f, 0.35f, 2.0f), 0.25f}};
    PNGPicture left, lens;
    std::string leftOutput, lensOutput, error;
    ASSERT_TRUE(RunMirror("testvr-left", scene, root / "left", left, leftOutput, error)) << error;
    ASSERT_TRUE(RunMirror("testvr-lens", scene, root / "lens", lens, lensOutput, error)) << error;
    EXPECT_EQ(leftOutput.find("[testvr] lens grid"), std::string::npos) << leftOutput;
    // The meshes are built once (the device reports no change): one grid per eye over every frame.
    for (const char* request : {"[testvr] lens grid of eye 0: 2 x 2\n", "[testvr] lens grid of eye 1: 2 x 2\n"})
    {
        const size_t at = lensOutput.find(request);
        EXPECT_NE(at, std::string::npos) << request << lensOutput;
        EXPECT_EQ(lensOutput.find(request, at + 1), std::string::npos) << "asked again: " << request;
    }
    ASSERT_EQ(left.width, uint32_t(scene.width));
    ASSERT_EQ(left.height, uint32_t(scene.height));
    ASSERT_EQ(lens.width, left.width);
    ASSERT_EQ(lens.height, left.height);
    const float width = float(scene.width), height = float(scene.height);
    const Vector3f clear = scene.clearColor;

    // The eye's aspect against the screen's gives the letterbox's columns.
    const float shown = width * (kVREyeWidth / kVREyeHeight) / (width / height);
    const float first = (width - shown) * 0.5f, last = first + shown;
    for (const uint32_t y : {2u, uint32_t(height) / 4, uint32_t(height) - 3})
    {
        SCOPED_TRACE(testing::Message() << "row " << y);
        EXPECT_FALSE(IsClearColour(left.Pixel(uint32_t(std::floor(first)) - 2, y), clear)) << "left of the letterbox";
        EXPECT_TRUE(IsClearColour(left.Pixel(uint32_t(std::ceil(first)) + 1, y), clear));
        EXPECT_TRUE(IsClearColour(left.Pixel(uint32_t(std::floor(last)) - 2, y), clear));
        EXPECT_FALSE(IsClearColour(left.Pixel(uint32_t(std::ceil(last)) + 1, y), clear)) << "right of the letterbox";
    }
    EXPECT_FALSE(IsClearColour(left.Pixel(uint32_t(width / 2), uint32_t(height / 2)), clear)) << "the cube ahead";

    // Both halves are whole eyes: the clear colour reaches every corner and the seam.
    const uint32_t half = uint32_t(width / 2);
    for (const uint32_t x : {2u, half - 3, half + 2, uint32_t(width) - 3})
        for (const uint32_t y : {2u, uint32_t(height) - 3})
            EXPECT_TRUE(IsClearColour(lens.Pixel(x, y), clear)) << x << ", " << y;
    int compared = 0, cube = 0;
    for (int row = 1; row < 50; ++row)
        for (int column = 1; column < 50; ++column)
        {
            const float u = float(column) / 50.0f, v = float(row) / 50.0f;
            bool isClear = false;
            const uint32_t y = uint32_t(v * height);
            if (!UniformAround(left, uint32_t(first + u * shown), y, clear, isClear))
                continue;
            ++compared;
            cube += !isClear;
            for (int eye = 0; eye < 2; ++eye)
            {
                const uint32_t x = uint32_t((float(eye) + u) * width * 0.5f);
                EXPECT_EQ(IsClearColour(lens.Pixel(x, y), clear), isClear) << "eye " << eye << " at (" << u << ", " << v << ")";
            }
        }
    EXPECT_GT(compared, 2000);
    EXPECT_GT(cube, 100) << "the cubes are among the points compared";
    if (!HasFailure())
        fs::remove_all(root);
}
} // namespace

namespace
{
// A plain VR device with the splash switch on shows its own splash: the quad
// ahead of the left eye on the splash's grey, then the scene once 4.5 s have
// passed. The clock steps 0.5 s a frame.
TEST(VRSplashPlayer, TheDevicesSplashShowsOnGreyBeforeTheScene)
{
    const char* player = std::getenv("QUARN_PLAYER");
    if (!player)
        GTEST_SKIP() << "QUARN_PLAYER names the built player";
    char pattern[] = "/tmp/quarn-vr-splash-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    const LitScene scene = MakeStereoScene();
    std::string error;
    ASSERT_TRUE(BuildVRDeviceBundle(root, scene, "testvr-left", error, true)) << error;
    std::vector<PNGPicture> shots;
    ASSERT_TRUE(ShootFrames(player, root, {3, 16}, shots, error)) << error;
    // Inside the left eye's letterbox: its top corner, away from the quad, and
    // a point a little left of and below its centre, on the logo's left face.
    const float width = float(scene.width), height = float(scene.height);
    const float shown = width * (kVREyeWidth / kVREyeHeight) / (width / height);
    const uint32_t cornerX = uint32_t((width - shown) * 0.5f) + 4, cornerY = 4;
    const uint32_t centreX = uint32_t(width * 0.46f), centreY = uint32_t(height * 0.55f);
    const Vector3f grey(77.0f / 255.0f, 77.0f / 255.0f, 77.0f / 255.0f);
    EXPECT_TRUE(IsClearColour(shots[0].Pixel(cornerX, cornerY), grey)) << "the splash's background";
    EXPECT_FALSE(IsClearColour(shots[0].Pixel(centreX, centreY), grey)) << "the splash image ahead";
    EXPECT_TRUE(IsClearColour(shots[1].Pixel(cornerX, cornerY), scene.clearColor)) << "the scene after the splash";
    if (!HasFailure())
        fs::remove_all(root);
}
} // namespace
