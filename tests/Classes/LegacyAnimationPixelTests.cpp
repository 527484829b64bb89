// Legacy animation end to end: a scene the content builder makes, with a
// cube whose Animation component plays a legacy clip sliding it from x = -2
// to x = 2 over 4 seconds, played headless on a fixed 0.1 s step. The frame
// after the load advances the clock by the time manager's 0.02 s, every
// later one by 0.1 s, so frames 5 and 20 play the clip at 0.52 and 2.02 s:
// their pictures show the cube's silhouette where the camera projects its
// corners at the clip's positions then.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <string>
#include "tests/Classes/ContentScenePixelSupport.h"

namespace
{
const char* const kAnimationPixelManifest = R"({
    "files": [
        {"name": "globalgamemanagers", "source": "globalgamemanagers.json", "globalManagers": true},
        {"name": "globalgamemanagers.assets", "source": "globalgamemanagers.assets.json", "shaders": [{"id": 20, "source": "shaders/UnlitColor.shader.json"}]},
        {"name": "level0", "source": "level0.json"}
    ]
})";

const char* const kAnimationPixelManagers = R"([
    {"id": 1, "class": "PlayerSettings", "fields": {"m_ShowQuarnSplashScreen": false}},
    {"id": 11, "class": "BuildSettings", "fields": {"scenes": ["Assets/Scenes/level0.quarn"], "m_GraphicsAPIs": [11, 8]}}
])";

// A half-unit cube 5 units in front of the camera; its transform starts at
// y = 1, which the clip's position curve overrides.
const char* const kAnimationPixelLevel = R"([
    {"id": 1, "class": "GameObject", "fields": {"m_Name": "Main Camera", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}]}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}, "m_LocalPosition": {"x": 0, "y": 0, "z": -5}}},
    {"id": 3, "class": "Camera", "fields": {"m_GameObject": {"ref": 1}, "m_ClearFlags": 2,
        "m_BackGroundColor": {"r": 0.2, "g": 0.4, "b": 0.6, "a": 1}, "near clip plane": 0.3, "far clip plane": 100, "field of view": 60}},
    {"id": 10, "class": "Mesh", "fields": {"m_Name": "Cube"}, "mesh": {
        "positions": [[-0.25, -0.25, -0.25], [0.25, -0.25, -0.25], [0.25, 0.25, -0.25], [-0.25, 0.25, -0.25],
                      [-0.25, -0.25, 0.25], [0.25, -0.25, 0.25], [0.25, 0.25, 0.25], [-0.25, 0.25, 0.25]],
        "subMeshes": [{"topology": "triangles", "indices": [0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                                             3, 7, 6, 3, 6, 2, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5]}]}},
    {"id": 11, "class": "Material", "fields": {"m_Name": "Orange", "m_Shader": {"file": "globalgamemanagers.assets", "ref": 20},
        "m_SavedProperties": {"m_Colors": [{"first": "_Color", "second": {"r": 1, "g": 0.5, "b": 0.25, "a": 1}}]}}},
    {"id": 20, "class": "AnimationClip", "fields": {"m_Name": "Slide"}, "clip": {"wrapMode": "repeat",
        "curves": [{"kind": "position", "tangents": "linear", "keys": [[0, [-2, 0, 0]], [4, [2, 0, 0]]]}]}},
    {"id": 12, "class": "GameObject", "fields": {"m_Name": "Cube", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 13}}, {"component": {"ref": 14}}, {"component": {"ref": 15}}, {"component": {"ref": 16}}]}},
    {"id": 13, "class": "Transform", "fields": {"m_GameObject": {"ref": 12}, "m_LocalPosition": {"x": 0, "y": 1, "z": 0}}},
    {"id": 14, "class": "MeshFilter", "fields": {"m_GameObject": {"ref": 12}, "m_Mesh": {"ref": 10}}},
    {"id": 15, "class": "MeshRenderer", "fields": {"m_GameObject": {"ref": 12}, "m_Materials": [{"ref": 11}]}},
    {"id": 16, "class": "Animation", "fields": {"m_GameObject": {"ref": 12}, "m_Enabled": 1, "m_Animation": {"ref": 20},
        "m_Animations": [{"ref": 20}], "m_PlayAutomatically": true, "m_CullingType": 0}}
])";

// The horizontal pixel span of the cube at x = cubeX on a 1334 x 750 view
// (60 degree vertical field, camera at z = -5 looking along +z).
std::pair<float, float> ProjectedSpan(float cubeX)
{
    const float focal = 375.0f / std::tan(30.0f * 3.14159265f / 180.0f);
    float left = 1e9f, right = -1e9f;
    for (float dx : {-0.25f, 0.25f})
    {
        for (float dz : {-0.25f, 0.25f})
        {
            const float px = 667.0f + (cubeX + dx) / (5.0f + dz) * focal;
            left = std::min(left, px);
            right = std::max(right, px);
        }
    }
    return {left, right};
}

// The first and last orange pixel of the middle row.
std::pair<int, int> OrangeSpan(const PNGPicture& picture)
{
    int first = -1, last = -1;
    for (int x = 0; x < int(picture.width); ++x)
    {
        if (PixelRGBFromBottom(picture, x, int(picture.height) / 2) != "255,128,64")
            continue;
        if (first < 0)
            first = x;
        last = x;
    }
    return {first, last};
}
} // namespace

TEST_F(ContentScenePixelTest, ALegacyClipMovesTheCubeToItsComputedPositions)
{
    const std::string data = BuildScene({{"manifest.json", kAnimationPixelManifest},
                                         {"globalgamemanagers.json", kAnimationPixelManagers},
                                         {"globalgamemanagers.assets.json", R"([{"id": 1, "class": "PreloadData", "fields": {"m_Assets": []}}])"},
                                         {"level0.json", kAnimationPixelLevel},
                                         {"shaders/UnlitColor.shader.json", UnlitColorShaderSource("Test/UnlitColor")}});
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    const std::string early = m_Root + "/frame5.png";
    const std::string later = m_Root + "/frame20.png";
    const PlayerChildRun run = SpawnPlayerChild(
        m_Player, {"--frames", "21", "--fixed-dt", "0.1", "--screenshot-at", "5", early, "--screenshot-at", "20", later, data},
        m_Root + "/stdout", m_Root + "/stderr");
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    struct Shot
    {
        const std::string& path;
        float clipTime;
    };
    for (const Shot& shot : {Shot{early, 0.52f}, Shot{later, 2.02f}})
    {
        SCOPED_TRACE(shot.clipTime);
        PNGPicture picture;
        ASSERT_NO_FATAL_FAILURE(ReadShot(shot.path, picture));
        const auto [left, right] = ProjectedSpan(-2.0f + shot.clipTime);
        const auto [first, last] = OrangeSpan(picture);
        EXPECT_NEAR(float(first), left, 2.0f);
        EXPECT_NEAR(float(last), right, 2.0f);
    }
}
