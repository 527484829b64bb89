// Real pixels of the immediate-mode GUI: a scene of the test's own whose
// probe draws a box, a label and a button with the built-in skin of the
// game's default resources, played headless by the built player on Mesa's
// software rasteriser. The box shows its texture's colour, the label its
// glyphs, nothing is drawn outside the three rects, and a scripted tap on
// the button makes the probe report one click, in one pass.
#include <gtest/gtest.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>
#include "tests/Classes/ContentScenePixelSupport.h"
#include "tests/Support/PlayerOutput.h"

namespace
{
const char* const kGUIManifest = R"({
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

const char* const kGUIManagers = R"([
    {"id": 1, "class": "PlayerSettings", "fields": {"m_ShowQuarnSplashScreen": false}},
    {"id": 6, "class": "KavexManager", "fields": {
        "m_Scripts": [{"file": "globalgamemanagers.assets", "ref": 40}, {"file": "quarn default resources", "ref": 12001}],
        "m_AssemblyNames": ["QuarnEngine.dll", "QuarnEngine.CoreModule.dll", "QuarnEngine.TextRenderingModule.dll",
                            "QuarnEngine.IMGUIModule.dll", "QuarnProbe.dll"],
        "m_AssemblyTypes": [2, 2, 2, 2, 4]
    }},
    {"id": 11, "class": "BuildSettings", "fields": {"scenes": ["Assets/Scenes/level0.quarn"], "m_GraphicsAPIs": [11, 8]}}
])";

const char* const kGUIAssets = R"([
    {"id": 1, "class": "PreloadData", "fields": {"m_Assets": [{"ref": 40}]}},
    {"id": 40, "class": "KavexScript", "fields": {"m_Name": "GUIControlsProbe", "m_ClassName": "GUIControlsProbe",
        "m_Namespace": "QuarnProbe", "m_AssemblyName": "QuarnProbe.dll", "m_ExecutionOrder": 0}}
])";

const char* const kGUILevel = R"([
    {"id": 1, "class": "GameObject", "fields": {"m_Name": "Main Camera", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}]}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}, "m_LocalPosition": {"x": 0, "y": 0, "z": -5}}},
    {"id": 3, "class": "Camera", "fields": {"m_GameObject": {"ref": 1}, "m_ClearFlags": 2,
        "m_BackGroundColor": {"r": 0.2, "g": 0.4, "b": 0.6, "a": 1}, "near clip plane": 0.3, "far clip plane": 100, "field of view": 60}},
    {"id": 10, "class": "GameObject", "fields": {"m_Name": "Controls", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 11}}, {"component": {"ref": 12}}]}},
    {"id": 11, "class": "Transform", "fields": {"m_GameObject": {"ref": 10}}},
    {"id": 12, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 10}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 40}}}
])";

// The probe's rects in GUI coordinates: pixels from the top left.
struct GUIRect
{
    int x, y, width, height;
    bool Contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};
constexpr GUIRect kBox{40, 40, 200, 120};
constexpr GUIRect kLabel{300, 40, 240, 40};
constexpr GUIRect kButton{40, 200, 160, 60};

std::filesystem::path GameContentFolder()
{
    return std::filesystem::path(__FILE__).parent_path() / "../../game/content";
}

std::string GameContentText(const std::string& path)
{
    std::ifstream in(GameContentFolder() / path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class IMGUIPixelTest : public ContentScenePixelTest
{
protected:
    // The scene's sources with the game's own default resources, their
    // images and the GUI's and the built-in font's shaders.
    static std::vector<std::pair<std::string, std::string>> Sources()
    {
        std::vector<std::pair<std::string, std::string>> sources = {
            {"manifest.json", kGUIManifest}, {"globalgamemanagers.json", kGUIManagers}, {"globalgamemanagers.assets.json", kGUIAssets},
            {"level0.json", kGUILevel}};
        const std::string resources = GameContentText("defaultresources.json");
        sources.emplace_back("defaultresources.json", resources);
        const std::regex image("\"image\": \"([^\"]+)\"");
        for (std::sregex_iterator it(resources.begin(), resources.end(), image), end; it != end; ++it)
            sources.emplace_back((*it)[1].str(), GameContentText((*it)[1].str()));
        for (const char* shader : {"Internal-GUITextureBlit", "Internal-GUITextureClip", "Internal-GUITextureClipText", "GUI-TextShader"})
            sources.emplace_back(std::string("shaders/") + shader + ".shader.json", GameShaderSource(std::string(shader) + ".shader.json"));
        return sources;
    }
};

TEST_F(IMGUIPixelTest, TheDefaultSkinsBoxLabelAndButtonDrawInsideTheirRectsAndATapClicksTheButtonOnce)
{
    const std::string data = BuildScene(Sources());
    const std::string script = m_Root + "/tap.txt";
    // The script's points are two of the headless screen's pixels.
    std::ofstream(script) << "4 tap 0 " << (kButton.x + kButton.width / 2) / 2 << " " << (kButton.y + kButton.height / 2) / 2 << "\n";
    const std::string shot = m_Root + "/frame.png";
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    const PlayerChildRun run = SpawnPlayerChild(m_Player, {"--frames", "12", "--input", script, "--screenshot-at", "2", shot, data},
                                                m_Root + "/stdout", m_Root + "/stderr");
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_EQ(run.output.find("Failed to find default skin"), std::string::npos) << run.output;

    const std::vector<std::string> clicks = ProbeLines(run.output, "Controls", "button");
    ASSERT_EQ(clicks.size(), 1u) << run.output;
    // Reported in the pass of the release, which the button used (type 12).
    EXPECT_EQ(clicks[0].substr(clicks[0].find(' ') + 1), "12") << clicks[0];

    PNGPicture picture;
    std::string error;
    ASSERT_TRUE(ReadPNGForTests(shot, picture, error)) << error;
    ASSERT_TRUE(picture.rgba8);
    // The box's interior: the box texture's fill (48, 48, 58), drawn opaque.
    const uint8_t* boxPixel = picture.Pixel(uint32_t(kBox.x + kBox.width / 2), uint32_t(kBox.y + kBox.height / 2));
    EXPECT_NEAR(boxPixel[0], 48, 2);
    EXPECT_NEAR(boxPixel[1], 48, 2);
    EXPECT_NEAR(boxPixel[2], 58, 2);

    size_t glyphPixels = 0, strayPixels = 0;
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x)
        {
            const uint8_t* pixel = picture.Pixel(x, y);
            const bool clear = std::abs(pixel[0] - 51) <= 2 && std::abs(pixel[1] - 102) <= 2 && std::abs(pixel[2] - 153) <= 2;
            const int px = int(x), py = int(y);
            if (kLabel.Contains(px, py) && pixel[0] > 150 && pixel[1] > 150 && pixel[2] > 150)
                ++glyphPixels;
            if (!clear && !kBox.Contains(px, py) && !kLabel.Contains(px, py) && !kButton.Contains(px, py))
                ++strayPixels;
        }
    EXPECT_GT(glyphPixels, 20u) << "the label's letters";
    EXPECT_EQ(strayPixels, 0u);
}
} // namespace
