// Real pixels of a canvas: a scene the content builder makes (a camera
// clearing to a solid colour, a root overlay canvas over the screen and below
// it a child whose probe script gives its canvas renderer a red quad over the
// child's rect at Start), played headless by the built quarn-player on Mesa's
// software rasteriser: the quad's pixel rect, computed from the child's rect
// transform, is red and the pixels one step outside it are the clear colour.
#include <gtest/gtest.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include "tests/Classes/ContentScenePixelSupport.h"

namespace
{
const char* const kCanvasPixelManifest = R"({
    "files": [
        {"name": "globalgamemanagers", "source": "globalgamemanagers.json", "globalManagers": true},
        {"name": "globalgamemanagers.assets", "source": "globalgamemanagers.assets.json"},
        {"name": "level0", "source": "level0.json"},
        {"name": "quarn default resources", "source": "defaultresources.json",
         "shaders": [{"id": 90, "source": "shaders/UI-Default.shader.json"}]}
    ]
})";

const char* const kCanvasPixelManagers = R"([
    {"id": 1, "class": "PlayerSettings", "fields": {"m_ShowQuarnSplashScreen": false}},
    {"id": 6, "class": "KavexManager", "fields": {
        "m_Scripts": [{"file": "globalgamemanagers.assets", "ref": 40}],
        "m_AssemblyNames": ["QuarnEngine.dll", "QuarnEngine.CoreModule.dll", "QuarnEngine.UIModule.dll", "QuarnProbe.dll"],
        "m_AssemblyTypes": [2, 2, 2, 4]
    }},
    {"id": 11, "class": "BuildSettings", "fields": {"scenes": ["Assets/Scenes/level0.quarn"], "m_GraphicsAPIs": [11, 8]}}
])";

const char* const kCanvasPixelAssets = R"([
    {"id": 1, "class": "PreloadData", "fields": {"m_Assets": [{"ref": 40}]}},
    {"id": 40, "class": "KavexScript", "fields": {"m_Name": "CanvasQuadProbe", "m_ClassName": "CanvasQuadProbe",
        "m_Namespace": "QuarnProbe", "m_AssemblyName": "QuarnProbe.dll", "m_ExecutionOrder": 0}}
])";

// The child: anchored at the canvas's centre, 200 x 100 around its pivot,
// moved by (-150, 80).
constexpr float kQuadWidth = 200.0f, kQuadHeight = 100.0f, kQuadOffsetX = -150.0f, kQuadOffsetY = 80.0f;

const char* const kCanvasPixelLevel = R"([
    {"id": 1, "class": "GameObject", "fields": {"m_Name": "Main Camera", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}]}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}, "m_LocalPosition": {"x": 0, "y": 0, "z": -5}}},
    {"id": 3, "class": "Camera", "fields": {"m_GameObject": {"ref": 1}, "m_ClearFlags": 2,
        "m_BackGroundColor": {"r": 0.2, "g": 0.4, "b": 0.6, "a": 1}, "near clip plane": 0.3, "far clip plane": 100, "field of view": 60}},
    {"id": 10, "class": "GameObject", "fields": {"m_Name": "Canvas", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 11}}, {"component": {"ref": 12}}]}},
    {"id": 11, "class": "RectTransform", "fields": {"m_GameObject": {"ref": 10}, "m_Children": [{"ref": 21}],
        "m_SizeDelta": {"x": 1334, "y": 750}}},
    {"id": 12, "class": "Canvas", "fields": {"m_GameObject": {"ref": 10}, "m_Enabled": 1, "m_RenderMode": 0}},
    {"id": 20, "class": "GameObject", "fields": {"m_Name": "Quad", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 21}}, {"component": {"ref": 22}}, {"component": {"ref": 23}}]}},
    {"id": 21, "class": "RectTransform", "fields": {"m_GameObject": {"ref": 20}, "m_Father": {"ref": 11}, "m_Children": [],
        "m_AnchorMin": {"x": 0.5, "y": 0.5}, "m_AnchorMax": {"x": 0.5, "y": 0.5}, "m_Pivot": {"x": 0.5, "y": 0.5},
        "m_AnchoredPosition": {"x": -150, "y": 80}, "m_SizeDelta": {"x": 200, "y": 100}}},
    {"id": 22, "class": "CanvasRenderer", "fields": {"m_GameObject": {"ref": 20}}},
    {"id": 23, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 20}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 40}}}
])";

std::string GameShaderSource(const std::string& name)
{
    std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "../../game/content/shaders" / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

using CanvasPixelTest = ContentScenePixelTest;

TEST_F(CanvasPixelTest, AProbesQuadOnAnOverlayCanvasColoursItsRectAndNothingAroundIt)
{
    const std::string uiShader = GameShaderSource("UI-Default.shader.json");
    ASSERT_FALSE(uiShader.empty());
    const std::string data = BuildScene({{"manifest.json", kCanvasPixelManifest},
                                         {"globalgamemanagers.json", kCanvasPixelManagers},
                                         {"globalgamemanagers.assets.json", kCanvasPixelAssets},
                                         {"level0.json", kCanvasPixelLevel},
                                         {"defaultresources.json", "[]"},
                                         {"shaders/UI-Default.shader.json", uiShader}});
    PNGPicture picture;
    ASSERT_NO_FATAL_FAILURE(Screenshot(data, picture));
    ASSERT_EQ(picture.width, 1334u);
    ASSERT_EQ(picture.height, 750u);

    // The canvas covers the screen at scale 1 with its origin at the centre;
    // the quad's pixel rect in y-up pixels.
    const int left = int(picture.width / 2 + kQuadOffsetX - kQuadWidth / 2);
    const int bottom = int(picture.height / 2 + kQuadOffsetY - kQuadHeight / 2);
    const int right = left + int(kQuadWidth) - 1, top = bottom + int(kQuadHeight) - 1;
    auto pixel = [&](int x, int y) {
        const uint8_t* p = picture.pixels.data() + (size_t(picture.height - 1 - y) * picture.width + size_t(x)) * 4;
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
    };
    const std::string red = "255,0,0", clear = "51,102,153";
    struct Probe
    {
        int x, y;
        const std::string& expected;
    };
    const Probe probes[] = {
        {left, bottom, red},       {right, top, red},         {left, top, red},           {right, bottom, red},
        {(left + right) / 2, (bottom + top) / 2, red},
        {left - 1, bottom, clear}, {right + 1, top, clear},   {left, bottom - 1, clear},  {right, top + 1, clear},
    };
    for (const Probe& probe : probes)
        EXPECT_EQ(pixel(probe.x, probe.y), probe.expected) << probe.x << ", " << probe.y;
}
} // namespace
