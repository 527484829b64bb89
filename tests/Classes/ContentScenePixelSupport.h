#pragma once
// A small scene of the test's own, written as content sources into a
// temporary folder, built into a bundle by the content tool beside the built
// player, and played headless on Mesa's software rasteriser for a screenshot.
// Tests skip where the player is not named or no GL ES context exists.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
#include "Platform/Shell/ShellGLContext.h"
#include "tests/Classes/PlayerRunSupport.h"
#include "tests/Support/PNGReader.h"

// An unlit shader source under the given name: every pixel of its pass takes
// the material's "_Color" (white by default); positions only.
inline std::string UnlitColorShaderSource(const std::string& name)
{
    return R"({
    "name": ")" + name + R"(",
    "properties": [{"name": "_Color", "type": "Color", "default": [1, 1, 1, 1]}],
    "subShaders": [{"tags": {"RenderType": "Opaque"}, "passes": [{"name": "UNLIT", "state": {"zTest": 4, "zWrite": 1, "cull": 0},
        "program": "#version 300 es\n#ifdef VERTEX\nuniform highp vec4 hlslcc_mtx4x4quarn_ObjectToWorld[4];\nuniform highp vec4 hlslcc_mtx4x4quarn_MatrixVP[4];\nin highp vec4 in_POSITION0;\nvoid main()\n{\n    highp vec4 world = hlslcc_mtx4x4quarn_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4quarn_ObjectToWorld[1] * in_POSITION0.y +\n        hlslcc_mtx4x4quarn_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4quarn_ObjectToWorld[3];\n    gl_Position = hlslcc_mtx4x4quarn_MatrixVP[0] * world.x + hlslcc_mtx4x4quarn_MatrixVP[1] * world.y +\n        hlslcc_mtx4x4quarn_MatrixVP[2] * world.z + hlslcc_mtx4x4quarn_MatrixVP[3] * world.w;\n}\n#endif\n#ifdef FRAGMENT\nprecision highp float;\nuniform mediump vec4 _Color;\nlayout(location = 0) out mediump vec4 SV_Target0;\nvoid main()\n{\n    SV_Target0 = _Color;\n}\n#endif\n"}]}]
})";
}

// A camera at z = -5 looking along +z and clearing to (0.2, 0.4, 0.6)
// (objects 1 to 3), as the start of a level's object list.
inline const char* const kFrontCameraObjects = R"(
    {"id": 1, "class": "GameObject", "fields": {"m_Name": "Main Camera", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}]}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}, "m_LocalPosition": {"x": 0, "y": 0, "z": -5}}},
    {"id": 3, "class": "Camera", "fields": {"m_GameObject": {"ref": 1}, "m_ClearFlags": 2,
        "m_BackGroundColor": {"r": 0.2, "g": 0.4, "b": 0.6, "a": 1}, "near clip plane": 0.3, "far clip plane": 100, "field of view": 60}},
)";

// On the player's 1334 x 750 view the front camera's vertical field is 60
// degrees: its focal length in pixels, and the pixel (from the bottom left)
// of a point on the plane z = 0, five units in front of it.
inline float FrontCameraFocalLength()
{
    return 375.0f / std::tan(30.0f * 3.14159265f / 180.0f);
}
inline int FrontCameraPixelX(float x)
{
    return int(std::lround(667.0f + x / 5.0f * FrontCameraFocalLength()));
}
inline int FrontCameraPixelY(float y)
{
    return int(std::lround(375.0f + y / 5.0f * FrontCameraFocalLength()));
}

// A cube of half a unit, centred on its origin, as object 10 of a level.
inline const char* const kHalfUnitCubeMesh = R"(
    {"id": 10, "class": "Mesh", "fields": {"m_Name": "Cube"}, "mesh": {
        "positions": [[-0.25, -0.25, -0.25], [0.25, -0.25, -0.25], [0.25, 0.25, -0.25], [-0.25, 0.25, -0.25],
                      [-0.25, -0.25, 0.25], [0.25, -0.25, 0.25], [0.25, 0.25, 0.25], [-0.25, 0.25, 0.25]],
        "subMeshes": [{"topology": "triangles", "indices": [0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                                             3, 7, 6, 3, 6, 2, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5]}]}},
)";

// The content sources of a one-level scene whose materials draw with the
// unlit colour shader, id 20 of "globalgamemanagers.assets"; no splash
// screen. The level holds the front camera (objects 1 to 3), a half-unit cube
// mesh (object 10), then the given objects.
inline std::vector<std::pair<std::string, std::string>> UnlitCubeLevelSources(const std::string& objects)
{
    const std::string level = std::string("[") + kFrontCameraObjects + kHalfUnitCubeMesh + objects + "\n]";
    static const char* const kManifest = R"({
    "files": [
        {"name": "globalgamemanagers", "source": "globalgamemanagers.json", "globalManagers": true},
        {"name": "globalgamemanagers.assets", "source": "globalgamemanagers.assets.json", "shaders": [{"id": 20, "source": "shaders/UnlitColor.shader.json"}]},
        {"name": "level0", "source": "level0.json"}
    ]
})";
    static const char* const kManagers = R"([
    {"id": 1, "class": "PlayerSettings", "fields": {"m_ShowQuarnSplashScreen": false}},
    {"id": 11, "class": "BuildSettings", "fields": {"scenes": ["Assets/Scenes/level0.quarn"], "m_GraphicsAPIs": [11, 8]}}
])";
    return {{"manifest.json", kManifest},
            {"globalgamemanagers.json", kManagers},
            {"globalgamemanagers.assets.json", R"([{"id": 1, "class": "PreloadData", "fields": {"m_Assets": []}}])"},
            {"level0.json", level},
            {"shaders/UnlitColor.shader.json", UnlitColorShaderSource("Test/UnlitColor")}};
}

// The text of one of the game's shader sources (game/content/shaders/).
inline std::string GameShaderSource(const std::string& name)
{
    std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "../../game/content/shaders" / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text of one of the game's content sources (game/content/PATH).
inline std::string GameContentFile(const std::string& path)
{
    std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "../../game/content" / path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The content sources of a one-level scene drawn with the immediate-mode
// GUI: the managers, assets and level given, the game's own default
// resources with their images, and the GUI's and the built-in font's shaders.
inline std::vector<std::pair<std::string, std::string>> GUISceneSources(const std::string& managers, const std::string& assets,
                                                                        const std::string& level)
{
    static const char* const kManifest = R"({
    "files": [
        {"name": "globalgamemanagers", "source": "globalgamemanagers.json", "globalManagers": true},
        {"name": "globalgamemanagers.assets", "source": "globalgamemanagers.assets.json"},
        {"name": "level0", "source": "level0.json"},
        {"name": "quarn default resources", "source": "defaultresources.json", "shaders": [
            {"id": 92, "source": "shaders/Internal-GUITextureBlit.shader.json"},
            {"id": 93, "source": "shaders/Internal-GUITextureClip.shader.json"},
            {"id": 94, "source": "shaders/Internal-GUITextureClipText.shader.json"},
            {"id": 10101, "source": "shaders/GUI-TextShader.shader.json"}]}
    ]
})";
    std::vector<std::pair<std::string, std::string>> sources = {
        {"manifest.json", kManifest}, {"globalgamemanagers.json", managers}, {"globalgamemanagers.assets.json", assets}, {"level0.json", level}};
    const std::string resources = GameContentFile("defaultresources.json");
    sources.emplace_back("defaultresources.json", resources);
    const std::regex image("\"image\": \"([^\"]+)\"");
    for (std::sregex_iterator it(resources.begin(), resources.end(), image), end; it != end; ++it)
        sources.emplace_back((*it)[1].str(), GameContentFile((*it)[1].str()));
    for (const char* shader : {"Internal-GUITextureBlit", "Internal-GUITextureClip", "Internal-GUITextureClipText", "GUI-TextShader"})
        sources.emplace_back(std::string("shaders/") + shader + ".shader.json", GameShaderSource(std::string(shader) + ".shader.json"));
    return sources;
}

// The game's built-in font objects (its material, font and glyph texture) as
// a default-resources source; empty when the game's file lacks them.
inline std::string BuiltinFontObjects()
{
    const std::string all = GameContentFile("defaultresources.json");
    const size_t first = all.find("{\"id\": 10100,");
    const size_t last = all.find("{\"id\": 10103,");
    const size_t end = all.find("}}},\n", last);
    if (first == std::string::npos || last == std::string::npos || end == std::string::npos)
        return std::string();
    return "[\n" + all.substr(first, end + 3 - first) + "\n]";
}

// The pixel at (x, y), counted from the picture's bottom left, as "r,g,b".
inline std::string PixelRGBFromBottom(const PNGPicture& picture, int x, int y)
{
    const uint8_t* p = picture.Pixel(uint32_t(x), picture.height - 1 - uint32_t(y));
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

// The first and last pixel of the colour ("r,g,b") on the row (horizontal)
// or column through (x, y), counted from the bottom left; -1 for none.
inline std::pair<int, int> ColourSpan(const PNGPicture& picture, const std::string& rgb, int x, int y, bool horizontal)
{
    int first = -1, last = -1;
    const int count = int(horizontal ? picture.width : picture.height);
    for (int i = 0; i < count; ++i)
    {
        if (PixelRGBFromBottom(picture, horizontal ? i : x, horizontal ? y : i) != rgb)
            continue;
        if (first < 0)
            first = i;
        last = i;
    }
    return {first, last};
}

// The content sources of a one-level scene for the UI: a camera at z = -5
// clearing to (0.2, 0.4, 0.6), a root overlay canvas (objects 10 to 12) of
// 1334 x 750 whose rect transform (11) has the given children, then the
// level's other objects; the UI shader under id 90 of the default resources.
inline std::vector<std::pair<std::string, std::string>> OverlayCanvasSceneSources(const std::string& managers, const std::string& assets,
                                                                                  const std::string& canvasChildren,
                                                                                  const std::string& objects, const std::string& uiShader)
{
    const std::string manifest = R"({
    "files": [
        {"name": "globalgamemanagers", "source": "globalgamemanagers.json", "globalManagers": true},
        {"name": "globalgamemanagers.assets", "source": "globalgamemanagers.assets.json"},
        {"name": "level0", "source": "level0.json"},
        {"name": "quarn default resources", "source": "defaultresources.json",
         "shaders": [{"id": 90, "source": "shaders/UI-Default.shader.json"}]}
    ]
})";
    const std::string level = std::string("[") + kFrontCameraObjects + R"(
    {"id": 10, "class": "GameObject", "fields": {"m_Name": "Canvas", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 11}}, {"component": {"ref": 12}}]}},
    {"id": 11, "class": "RectTransform", "fields": {"m_GameObject": {"ref": 10}, "m_Children": [)" +
                              canvasChildren + R"(],
        "m_SizeDelta": {"x": 1334, "y": 750}}},
    {"id": 12, "class": "Canvas", "fields": {"m_GameObject": {"ref": 10}, "m_Enabled": 1, "m_RenderMode": 0}},
)" + objects + "\n]";
    return {{"manifest.json", manifest},   {"globalgamemanagers.json", managers}, {"globalgamemanagers.assets.json", assets},
            {"level0.json", level},         {"defaultresources.json", "[]"},       {"shaders/UI-Default.shader.json", uiShader}};
}

class ContentScenePixelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* player = std::getenv("QUARN_PLAYER");
        if (!player)
            GTEST_SKIP() << "QUARN_PLAYER names the built player";
        if (const char* reason = ShellGLUnavailableReason())
            GTEST_SKIP() << "no OpenGL ES context on this machine: " << reason;
        m_Player = player;
        // In the run's own temporary folder: a death test's child sets up a
        // folder too and dies before its TearDown, and the run's folder goes
        // when the run ends.
        std::string pattern = ::testing::TempDir() + "quarn-scene-pixels-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Root = pattern;
    }
    void TearDown() override
    {
        if (!m_Root.empty())
            std::filesystem::remove_all(m_Root);
    }

    // The sources by their path in the content folder ("manifest.json",
    // "shaders/X.shader.json" ...); gives the built Data folder.
    std::string BuildScene(const std::vector<std::pair<std::string, std::string>>& sources)
    {
        namespace fs = std::filesystem;
        const fs::path content = fs::path(m_Root) / "content";
        for (const auto& [path, text] : sources)
        {
            fs::create_directories((content / path).parent_path());
            std::ofstream(content / path) << text;
        }
        const fs::path data = fs::path(m_Root) / "bundle" / "Data";
        const std::string builder = (fs::path(m_Player).parent_path() / "quarn-content").string();
        const PlayerChildRun built =
            SpawnPlayerChild(builder, {content.string(), data.string(), "--compression", "none"}, m_Root + "/build.txt", m_Root + "/build-errors.txt");
        EXPECT_EQ(built.status, 0) << built.output << built.errors;
        return data.string();
    }

    // The player's frame `frame` of the data (the third by default), on the
    // software rasteriser; with fixedDt ("--fixed-dt" seconds) the virtual
    // clock's step per frame.
    void Screenshot(const std::string& data, PNGPicture& picture, int frame = 2, const std::string& fixedDt = std::string())
    {
        const std::string shot = m_Root + "/frame.png";
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        std::vector<std::string> arguments = {"--frames", std::to_string(frame + 1), "--screenshot-at", std::to_string(frame), shot};
        if (!fixedDt.empty())
            arguments.insert(arguments.end(), {"--fixed-dt", fixedDt});
        arguments.push_back(data);
        const PlayerChildRun run = SpawnPlayerChild(m_Player, arguments, m_Root + "/stdout", m_Root + "/stderr");
        ASSERT_EQ(run.status, 0) << run.output << run.errors;
        ASSERT_NE(run.output.find("Screenshot " + shot), std::string::npos) << run.output;
        std::string error;
        ASSERT_TRUE(ReadPNGForTests(shot, picture, error)) << error;
        ASSERT_TRUE(picture.rgba8);
    }

    // The player on the data for the frames, driven by the event script, on
    // the software rasteriser; with a frame, a screenshot of it goes to the
    // path, read back with ReadShot.
    PlayerChildRun PlayScript(const std::string& data, int frames, const std::string& script, int shotFrame = -1,
                              const std::string& shot = std::string())
    {
        const std::string path = m_Root + "/input.txt";
        std::ofstream(path) << script;
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        std::vector<std::string> arguments = {"--frames", std::to_string(frames), "--input", path};
        if (shotFrame >= 0)
            arguments.insert(arguments.end(), {"--screenshot-at", std::to_string(shotFrame), shot});
        arguments.push_back(data);
        return SpawnPlayerChild(m_Player, arguments, m_Root + "/stdout", m_Root + "/stderr");
    }
    void ReadShot(const std::string& path, PNGPicture& picture)
    {
        std::string error;
        ASSERT_TRUE(ReadPNGForTests(path, picture, error)) << error;
        ASSERT_TRUE(picture.rgba8);
    }

    // The player's frames of the data on the software rasteriser, the
    // virtual clock stepping fixedDt seconds a frame: one picture a frame.
    void ScreenshotFrames(const std::string& data, const std::string& fixedDt, const std::vector<int>& frames,
                          std::vector<PNGPicture>& pictures)
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        int last = 0;
        std::vector<std::string> arguments = {"--fixed-dt", fixedDt};
        for (int frame : frames)
        {
            arguments.insert(arguments.end(), {"--screenshot-at", std::to_string(frame), m_Root + "/frame" + std::to_string(frame) + ".png"});
            last = std::max(last, frame);
        }
        arguments.insert(arguments.end(), {"--frames", std::to_string(last + 1), data});
        const PlayerChildRun run = SpawnPlayerChild(m_Player, arguments, m_Root + "/stdout", m_Root + "/stderr");
        ASSERT_EQ(run.status, 0) << run.output << run.errors;
        pictures.assign(frames.size(), PNGPicture());
        for (size_t i = 0; i < frames.size(); ++i)
            ASSERT_NO_FATAL_FAILURE(ReadShot(m_Root + "/frame" + std::to_string(frames[i]) + ".png", pictures[i]));
    }

    std::string m_Player;
    std::string m_Root;
};
