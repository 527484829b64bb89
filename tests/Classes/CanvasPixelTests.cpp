// Real pixels of a canvas: a scene the content builder makes (a camera
// clearing to a solid colour, a root overlay canvas over the screen and below
// it a child whose probe script gives its canvas renderer a red quad over the
// child's rect at Start), played headless by the built quarn-player on Mesa's
// software rasteriser: the quad's pixel rect, computed from the child's rect
// transform, is red and the pixels one step outside it are the clear colour.
#include <gtest/gtest.h>
#include <string>
#include "tests/Classes/ContentScenePixelSupport.h"

namespace
{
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

// The level's objects below the canvas.
const char* const kCanvasPixelObjects = R"(
    {"id": 20, "class": "GameObject", "fields": {"m_Name": "Quad", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 21}}, {"component": {"ref": 22}}, {"component": {"ref": 23}}]}},
    {"id": 21, "class": "RectTransform", "fields": {"m_GameObject": {"ref": 20}, "m_Father": {"ref": 11}, "m_Children": [],
        "m_AnchorMin": {"x": 0.5, "y": 0.5}, "m_AnchorMax": {"x": 0.5, "y": 0.5}, "m_Pivot": {"x": 0.5, "y": 0.5},
        "m_AnchoredPosition": {"x": -150, "y": 80}, "m_SizeDelta": {"x": 200, "y": 100}}},
    {"id": 22, "class": "CanvasRenderer", "fields": {"m_GameObject": {"ref": 20}}},
    {"id": 23, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 20}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 40}}})";

using CanvasPixelTest = ContentScenePixelTest;

TEST_F(CanvasPixelTest, AProbesQuadOnAnOverlayCanvasColoursItsRectAndNothingAroundIt)
{
    const std::string uiShader = GameShaderSource("UI-Default.shader.json");
    ASSERT_FALSE(uiShader.empty());
    const std::string data = BuildScene(OverlayCanvasSceneSources(kCanvasPixelManagers, kCanvasPixelAssets, R"({"ref": 21})", kCanvasPixelObjects, uiShader));
    PNGPicture picture;
    ASSERT_NO_FATAL_FAILURE(Screenshot(data, picture));
    ASSERT_EQ(picture.width, 1334u);
    ASSERT_EQ(picture.height, 750u);

    // The canvas covers the screen at scale 1 with its origin at the centre;
    // the quad's pixel rect in y-up pixels.
    const int left = int(picture.width / 2 + kQuadOffsetX - kQuadWidth / 2);
    const int bottom = int(picture.height / 2 + kQuadOffsetY - kQuadHeight / 2);
    const int right = left + int(kQuadWidth) - 1, top = bottom + int(kQuadHeight) - 1;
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
        EXPECT_EQ(PixelRGBFromBottom(picture, probe.x, probe.y), probe.expected) << probe.x << ", " << probe.y;
}
} // namespace
