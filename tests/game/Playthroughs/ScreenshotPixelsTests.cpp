// The game's screenshot button in the real player: a scene of the test's own
// (a camera clearing to blue before an orange and a green flat quad, the
// game's ScreenshotButton asking for a shot, a probe that asks it again after
// the first and then asks for a super-sized shot of its own), played headless
// for three frames on Mesa's software rasteriser. Documents holds
// "Screenshot7.png" and "Screenshot8.png", 8-bit RGB of the window's size,
// the second equal to the frame "--screenshot-at" wrote at the quads'
// computed positions; the super-sized shot is twice as wide and high, and
// its 2 x 2 blocks inside the quads equal the plain picture's pixel.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include "tests/Classes/ContentScenePixelSupport.h"
#include "tests/game/Playthroughs/SceneContentSupport.h"

namespace ScreenshotPixelsTests
{
const char* const kScreenshotManifest = R"({
    "files": [
        {"name": "globalgamemanagers", "source": "globalgamemanagers.json", "globalManagers": true},
        {"name": "globalgamemanagers.assets", "source": "globalgamemanagers.assets.json", "shaders": [{"id": 20, "source": "shaders/UnlitColor.shader.json"}]},
        {"name": "level0", "source": "level0.json"}
    ]
})";

const char* const kScreenshotManagers = R"([
    {"id": 1, "class": "PlayerSettings", "fields": {"m_ShowQuarnSplashScreen": false}},
    {"id": 6, "class": "KavexManager", "fields": {
        "m_Scripts": [{"file": "globalgamemanagers.assets", "ref": 40}, {"file": "globalgamemanagers.assets", "ref": 41}],
        "m_AssemblyNames": ["QuarnEngine.dll", "QuarnEngine.CoreModule.dll", "Game.dll", "QuarnProbe.dll"],
        "m_AssemblyTypes": [2, 2, 4, 4]
    }},
    {"id": 11, "class": "BuildSettings", "fields": {"scenes": ["Assets/Scenes/level0.quarn"], "m_GraphicsAPIs": [11, 8]}}
])";

const char* const kScreenshotAssets = R"([
    {"id": 1, "class": "PreloadData", "fields": {"m_Assets": [{"ref": 40}, {"ref": 41}]}},
    {"id": 40, "class": "KavexScript", "fields": {"m_Name": "ScreenshotButton", "m_ClassName": "ScreenshotButton",
        "m_Namespace": "Game", "m_AssemblyName": "Game.dll", "m_ExecutionOrder": 0}},
    {"id": 41, "class": "KavexScript", "fields": {"m_Name": "ScreenshotProbe", "m_ClassName": "ScreenshotProbe",
        "m_Namespace": "QuarnProbe", "m_AssemblyName": "QuarnProbe.dll", "m_ExecutionOrder": 100}}
])";

// The quads: 1.6 x 1.6 at z = 0, the orange one centred at (-1.5, 0.9) above
// the middle row and the green one at (1.5, -0.9) below it, so a picture
// stored upside down or mirrored shows neither where it belongs; seen by
// the camera at z = -5.
struct Quad
{
    double centreX, centreY;
    int r, g, b;
};
constexpr Quad kQuads[] = {{-1.5, 0.9, 255, 128, 64}, {1.5, -0.9, 64, 204, 51}};
constexpr double kHalfSide = 0.8;
constexpr double kFieldOfView = 60.0;
const SceneContent::ScenePoint kEye{0.0, 0.0, -5.0};

const char* const kScreenshotLevel = R"([
    {"id": 1, "class": "GameObject", "fields": {"m_Name": "Main Camera", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}]}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}, "m_LocalPosition": {"x": 0, "y": 0, "z": -5}}},
    {"id": 3, "class": "Camera", "fields": {"m_GameObject": {"ref": 1}, "m_ClearFlags": 2,
        "m_BackGroundColor": {"r": 0.2, "g": 0.4, "b": 0.6, "a": 1}, "near clip plane": 0.3, "far clip plane": 100, "field of view": 60}},
    {"id": 10, "class": "Mesh", "fields": {"m_Name": "Quad"}, "mesh": {
        "positions": [[-0.8, -0.8, 0], [0.8, -0.8, 0], [0.8, 0.8, 0], [-0.8, 0.8, 0]],
        "subMeshes": [{"topology": "triangles", "indices": [0, 2, 1, 0, 3, 2]}]}},
    {"id": 11, "class": "Material", "fields": {"m_Name": "Orange", "m_Shader": {"file": "globalgamemanagers.assets", "ref": 20},
        "m_SavedProperties": {"m_Colors": [{"first": "_Color", "second": {"r": 1, "g": 0.5, "b": 0.25, "a": 1}}]}}},
    {"id": 12, "class": "Material", "fields": {"m_Name": "Green", "m_Shader": {"file": "globalgamemanagers.assets", "ref": 20},
        "m_SavedProperties": {"m_Colors": [{"first": "_Color", "second": {"r": 0.25, "g": 0.8, "b": 0.2, "a": 1}}]}}},
    {"id": 20, "class": "GameObject", "fields": {"m_Name": "OrangeQuad", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 21}}, {"component": {"ref": 22}}, {"component": {"ref": 23}}]}},
    {"id": 21, "class": "Transform", "fields": {"m_GameObject": {"ref": 20}, "m_LocalPosition": {"x": -1.5, "y": 0.9, "z": 0}}},
    {"id": 22, "class": "MeshFilter", "fields": {"m_GameObject": {"ref": 20}, "m_Mesh": {"ref": 10}}},
    {"id": 23, "class": "MeshRenderer", "fields": {"m_GameObject": {"ref": 20}, "m_Materials": [{"ref": 11}]}},
    {"id": 30, "class": "GameObject", "fields": {"m_Name": "GreenQuad", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 31}}, {"component": {"ref": 32}}, {"component": {"ref": 33}}]}},
    {"id": 31, "class": "Transform", "fields": {"m_GameObject": {"ref": 30}, "m_LocalPosition": {"x": 1.5, "y": -0.9, "z": 0}}},
    {"id": 32, "class": "MeshFilter", "fields": {"m_GameObject": {"ref": 30}, "m_Mesh": {"ref": 10}}},
    {"id": 33, "class": "MeshRenderer", "fields": {"m_GameObject": {"ref": 30}, "m_Materials": [{"ref": 12}]}},
    {"id": 40, "class": "GameObject", "fields": {"m_Name": "ScreenshotButton", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 41}}, {"component": {"ref": 42}}, {"component": {"ref": 43}}]}},
    {"id": 41, "class": "Transform", "fields": {"m_GameObject": {"ref": 40}}},
    {"id": 42, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 40}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 40}, "requested": true}},
    {"id": 43, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 40}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 41}, "button": {"ref": 42}}}
])";

struct PixelRect
{
    int x0, y0, x1, y1; // from the top left, inclusive
};

// A quad's pixels, 3 pixels in from its projected edges.
PixelRect InsideQuad(const Quad& quad)
{
    double left = 0, top = 0, right = 0, bottom = 0;
    SceneContent::ProjectToScreen({quad.centreX - kHalfSide, quad.centreY + kHalfSide, 0.0}, kEye, kFieldOfView, left, top);
    SceneContent::ProjectToScreen({quad.centreX + kHalfSide, quad.centreY - kHalfSide, 0.0}, kEye, kFieldOfView, right, bottom);
    return {int(std::ceil(left)) + 3, int(std::ceil(top)) + 3, int(std::floor(right)) - 3, int(std::floor(bottom)) - 3};
}

bool Shows(const uint8_t* pixel, int r, int g, int b)
{
    return std::abs(pixel[0] - r) <= 2 && std::abs(pixel[1] - g) <= 2 && std::abs(pixel[2] - b) <= 2;
}

bool SameRGB(const uint8_t* a, const uint8_t* b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// The file's PNG header: 8 bits a channel, colour type 2 (RGB).
bool IsRGB8File(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return bytes.size() > 26 && bytes[24] == 8 && bytes[25] == 2;
}

// Joins the "Pictures" playthrough test of the other pixel tests.
using PlaythroughScreenshotPixelsTest = ContentScenePixelTest;

TEST_F(PlaythroughScreenshotPixelsTest, PicturesOfTheScreenshotButtonAreTheFramesPixelsAndTheSuperSizedShotDoublesThem)
{
    const std::string data = BuildScene({{"manifest.json", kScreenshotManifest},
                                         {"globalgamemanagers.json", kScreenshotManagers},
                                         {"globalgamemanagers.assets.json", kScreenshotAssets},
                                         {"level0.json", kScreenshotLevel},
                                         {"shaders/UnlitColor.shader.json", UnlitColorShaderSource("Test/UnlitColor")}});
    const std::string library = m_Root + "/library";
    const std::string frame = m_Root + "/frame1.png";
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    const PlayerChildRun run = SpawnPlayerChild(
        m_Player, {"--frames", "3", "--screenshot-at", "1", frame, "--library", library, data}, m_Root + "/stdout", m_Root + "/stderr");
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_EQ(run.output.find("Failed"), std::string::npos) << run.output;

    const std::string documents = library + "/Documents";
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(documents))
        files.insert(entry.path().filename().string());
    ASSERT_EQ(files, (std::set<std::string>{"Screenshot7.png", "Screenshot8.png", "SuperSize2.png"})) << run.output;

    PNGPicture shown, seventh, eighth, super;
    std::string error;
    ASSERT_TRUE(ReadPNGForTests(frame, shown, error)) << error;
    for (const auto& [name, picture] : {std::pair{"Screenshot7.png", &seventh}, {"Screenshot8.png", &eighth}, {"SuperSize2.png", &super}})
    {
        EXPECT_TRUE(IsRGB8File(documents + "/" + name)) << name;
        ASSERT_TRUE(ReadPNGForTests(documents + "/" + name, *picture, error)) << error;
    }
    ASSERT_EQ(seventh.width, uint32_t(SceneContent::kScreenWidth));
    ASSERT_EQ(seventh.height, uint32_t(SceneContent::kScreenHeight));
    ASSERT_EQ(eighth.width, shown.width);
    ASSERT_EQ(eighth.height, shown.height);
    ASSERT_EQ(super.width, 2 * shown.width);
    ASSERT_EQ(super.height, 2 * shown.height);

    // Inside each quad, its colour in the shown frame, the same pixel in the
    // button's shot, and a 2 x 2 block of it in the super-sized one.
    int checked = 0, differing = 0, blocksDiffering = 0;
    for (const Quad& quad : kQuads)
    {
        const PixelRect inside = InsideQuad(quad);
        ASSERT_GT(inside.x1 - inside.x0, 100);
        ASSERT_GT(inside.y1 - inside.y0, 100);
        for (int y = inside.y0; y <= inside.y1; y += 7)
            for (int x = inside.x0; x <= inside.x1; x += 7)
            {
                const uint8_t* expected = shown.Pixel(uint32_t(x), uint32_t(y));
                ASSERT_TRUE(Shows(expected, quad.r, quad.g, quad.b)) << x << ", " << y;
                ++checked;
                differing += SameRGB(eighth.Pixel(uint32_t(x), uint32_t(y)), expected) ? 0 : 1;
                for (uint32_t dy = 0; dy < 2; ++dy)
                    for (uint32_t dx = 0; dx < 2; ++dx)
                        blocksDiffering += SameRGB(super.Pixel(uint32_t(2 * x) + dx, uint32_t(2 * y) + dy), expected) ? 0 : 1;
            }
    }
    EXPECT_GT(checked, 1000);
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(blocksDiffering, 0);
    // Between the quads, and in the first shot, the camera's clear colour.
    const int between = SceneContent::kScreenWidth / 2;
    EXPECT_TRUE(Shows(eighth.Pixel(uint32_t(between), uint32_t(SceneContent::kScreenHeight / 2)), 51, 102, 153));
    EXPECT_TRUE(Shows(seventh.Pixel(uint32_t(between), 10), 51, 102, 153));
    const PixelRect orange = InsideQuad(kQuads[0]);
    EXPECT_TRUE(Shows(seventh.Pixel(uint32_t(orange.x0), uint32_t(orange.y0)), kQuads[0].r, kQuads[0].g, kQuads[0].b));
}
} // namespace ScreenshotPixelsTests
