// Real pixels of masking: on an overlay canvas, a red image twice the size of
// the invisible stencil mask above it and a green image twice the size of the
// rectangular mask above it, played headless by the built quarn-player. The
// screenshot shows each colour inside its mask's rect, computed from the
// masks' rect transforms, and the clear colour outside it.
#include <gtest/gtest.h>
#include <string>
#include "tests/Classes/ContentScenePixelSupport.h"

namespace
{
// The three m_Scripts entries point at ids 40, 41 and 42 of globalgamemanagers.assets, the
// KavexScript objects in kMaskPixelAssets, so the ids in both texts have to change together.
// m_AssemblyNames and m_AssemblyTypes run in parallel, with four entries each: a name added to one
// needs its type at the same place in the other.
const char* const kMaskPixelManagers = R"([
    {"id": 1, "class": "PlayerSettings", "fields": {"m_ShowQuarnSplashScreen": false}},
    {"id": 6, "class": "KavexManager", "fields": {
        "m_Scripts": [{"file": "globalgamemanagers.assets", "ref": 40}, {"file": "globalgamemanagers.assets", "ref": 41},
                      {"file": "globalgamemanagers.assets", "ref": 42}],
        "m_AssemblyNames": ["QuarnEngine.dll", "QuarnEngine.CoreModule.dll", "QuarnEngine.UIModule.dll", "QuarnEngine.UI.dll"],
        "m_AssemblyTypes": [2, 2, 2, 4]
    }},
    {"id": 11, "class": "BuildSettings", "fields": {"scenes": ["Assets/Scenes/level0.quarn"], "m_GraphicsAPIs": [11, 8]}}
])";

// Ids count per file. Here 40, 41 and 42 are the Image, Mask and RectMask2D scripts, while in
// kMaskPixelObjects the same numbers are the rectangular mask's own GameObject, RectTransform and
// behaviour. A level reference reaches a script only when it also names the file, as m_Script
// does; a bare ref stays within the level.
const char* const kMaskPixelAssets = R"([
    {"id": 1, "class": "PreloadData", "fields": {"m_Assets": [{"ref": 40}, {"ref": 41}, {"ref": 42}]}},
    {"id": 40, "class": "KavexScript", "fields": {"m_Name": "Image", "m_ClassName": "Image",
        "m_Namespace": "QuarnEngine.UI", "m_AssemblyName": "QuarnEngine.UI.dll", "m_ExecutionOrder": 0}},
    {"id": 41, "class": "KavexScript", "fields": {"m_Name": "Mask", "m_ClassName": "Mask",
        "m_Namespace": "QuarnEngine.UI", "m_AssemblyName": "QuarnEngine.UI.dll", "m_ExecutionOrder": 0}},
    {"id": 42, "class": "KavexScript", "fields": {"m_Name": "RectMask2D", "m_ClassName": "RectMask2D",
        "m_Namespace": "QuarnEngine.UI", "m_AssemblyName": "QuarnEngine.UI.dll", "m_ExecutionOrder": 0}}
])";

// Both masks are 200 x 100 around the canvas's centre moved by -300 and +300
// in x; each child image is 400 x 200 around its mask's centre.
constexpr float kMaskWidth = 200.0f, kMaskHeight = 100.0f, kStencilMaskX = -300.0f, kRectMaskX = 300.0f;

// The level's objects below the canvas.
const char* const kMaskPixelObjects = R"(
    {"id": 20, "class": "GameObject", "fields": {"m_Name": "Stencil Mask", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 21}}, {"component": {"ref": 22}}, {"component": {"ref": 23}}, {"component": {"ref": 24}}]}},
    {"id": 21, "class": "RectTransform", "fields": {"m_GameObject": {"ref": 20}, "m_Father": {"ref": 11}, "m_Children": [{"ref": 31}],
        "m_AnchorMin": {"x": 0.5, "y": 0.5}, "m_AnchorMax": {"x": 0.5, "y": 0.5}, "m_Pivot": {"x": 0.5, "y": 0.5},
        "m_AnchoredPosition": {"x": -300, "y": 0}, "m_SizeDelta": {"x": 200, "y": 100}}},
    {"id": 22, "class": "CanvasRenderer", "fields": {"m_GameObject": {"ref": 20}}},
    {"id": 23, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 20}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 40}}},
    {"id": 24, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 20}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 41}, "m_ShowMaskGraphic": 0}},
    {"id": 30, "class": "GameObject", "fields": {"m_Name": "Red", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 31}}, {"component": {"ref": 32}}, {"component": {"ref": 33}}]}},
    {"id": 31, "class": "RectTransform", "fields": {"m_GameObject": {"ref": 30}, "m_Father": {"ref": 21}, "m_Children": [],
        "m_AnchorMin": {"x": 0.5, "y": 0.5}, "m_AnchorMax": {"x": 0.5, "y": 0.5}, "m_Pivot": {"x": 0.5, "y": 0.5},
        "m_SizeDelta": {"x": 400, "y": 200}}},
    {"id": 32, "class": "CanvasRenderer", "fields": {"m_GameObject": {"ref": 30}}},
    {"id": 33, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 30}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 40}, "m_Color": {"r": 1, "g": 0, "b": 0, "a": 1}}},

    {"id": 40, "class": "GameObject", "fields": {"m_Name": "Rect Mask", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 41}}, {"component": {"ref": 42}}]}},
    {"id": 41, "class": "RectTransform", "fields": {"m_GameObject": {"ref": 40}, "m_Father": {"ref": 11}, "m_Children": [{"ref": 51}],
        "m_AnchorMin": {"x": 0.5, "y": 0.5}, "m_AnchorMax": {"x": 0.5, "y": 0.5}, "m_Pivot": {"x": 0.5, "y": 0.5},
        "m_AnchoredPosition": {"x": 300, "y": 0}, "m_SizeDelta": {"x": 200, "y": 100}}},
    {"id": 42, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 40}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 42}}},
    {"id": 50, "class": "GameObject", "fields": {"m_Name": "Green", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 51}}, {"component": {"ref": 52}}, {"component": {"ref": 53}}]}},
    {"id": 51, "class": "RectTransform", "fields": {"m_GameObject": {"ref": 50}, "m_Father": {"ref": 41}, "m_Children": [],
        "m_AnchorMin": {"x": 0.5, "y": 0.5}, "m_AnchorMax": {"x": 0.5, "y": 0.5}, "m_Pivot": {"x": 0.5, "y": 0.5},
        "m_SizeDelta": {"x": 400, "y": 200}}},
    {"id": 52, "class": "CanvasRenderer", "fields": {"m_GameObject": {"ref": 50}}},
    {"id": 53, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 50}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 40}, "m_Color": {"r": 0, "g": 1, "b": 0, "a": 1}}})";

using MaskPixelTest = ContentScenePixelTest;

// Builds the scene, takes one screenshot and probes both masks with the same nine points. The
// stencil mask's object carries an Image and a CanvasRenderer beside its Mask, with
// m_ShowMaskGraphic at 0; the rectangular mask's object has neither and draws nothing itself. Both
// clip a child that is larger on all four sides, so a mask that fails to clip shows the child's
// colour where the clear colour is expected.
TEST_F(MaskPixelTest, EachImageShowsOnlyInsideItsMasksRect)
{
    // The game's own UI shader takes the stencil state the masks set.
    const std::string uiShader = GameShaderSource("UI-Default.shader.json");
    ASSERT_FALSE(uiShader.empty());
    // The refs 21 and 41 are the two masks' RectTransforms, handed over as the canvas's children.
    // They mirror the m_Father refs to 11 in kMaskPixelObjects; a further object directly below
    // the canvas needs both links.
    const std::string data = BuildScene(OverlayCanvasSceneSources(kMaskPixelManagers, kMaskPixelAssets, R"({"ref": 21}, {"ref": 41})", kMaskPixelObjects, uiShader));
    PNGPicture picture;
    // A fatal failure inside a helper returns only from that helper. The wrapper ends the test
    // too, so that no pixel is looked up in a picture that was never filled.
    ASSERT_NO_FATAL_FAILURE(Screenshot(data, picture));
    // The probes take one canvas unit as one pixel. With both sides even, the centre (667, 375)
    // lies on a pixel boundary and the masks' edges fall between whole pixels.
    ASSERT_EQ(picture.width, 1334u);
    ASSERT_EQ(picture.height, 750u);

    // Colours are compared as exact "r,g,b" text without any tolerance, so a blended edge pixel
    // would fail.
    const std::string clear = "51,102,153";
    struct Mask
    {
        const char* what;
        float x;
        // The colour of the child image below the mask, not of the mask itself.
        std::string colour;
    } const masks[] = {{"the stencil mask", kStencilMaskX, "255,0,0"}, {"the rectangular mask", kRectMaskX, "0,255,0"}};
    for (const Mask& mask : masks)
    {
        SCOPED_TRACE(mask.what);
        // The mask's pixel rect in y-up pixels; its image reaches 100 and 50 pixels beyond it.
        const int left = int(picture.width / 2 + mask.x - kMaskWidth / 2);
        // For the stencil mask, left is 667 - 300 - 100 = 267 and bottom is 375 - 50 = 325.
        const int bottom = int(picture.height / 2 - kMaskHeight / 2);
        // Right and top are the last pixels inside, hence the - 1: 466 and 424 for the stencil
        // mask.
        const int right = left + int(kMaskWidth) - 1, top = bottom + int(kMaskHeight) - 1;
        struct Probe
        {
            int x, y;
            // Refers to a string in masks or to clear, which both outlive the probes. Three probes
            // lie inside, at two opposite corners and the middle. Four lie one pixel beyond a
            // single edge, so a rect that is off by one pixel fails. The last two, 60 pixels to
            // the left and 30 above, are still within the child image's own area.
            const std::string& expected;
        } const probes[] = {
            {left, bottom, mask.colour},      {right, top, mask.colour},         {(left + right) / 2, (bottom + top) / 2, mask.colour},
            {left - 1, bottom, clear},        {right + 1, top, clear},           {left, bottom - 1, clear},
            {right, top + 1, clear},          {left - 60, (bottom + top) / 2, clear}, {(left + right) / 2, top + 30, clear},
        };
        for (const Probe& probe : probes)
            EXPECT_EQ(PixelRGBFromBottom(picture, probe.x, probe.y), probe.expected) << probe.x << ", " << probe.y;
    }
}
} // namespace
