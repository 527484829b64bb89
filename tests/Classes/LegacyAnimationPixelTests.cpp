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
#include <vector>
#include "tests/Classes/ContentScenePixelSupport.h"

namespace
{
// A half-unit cube 5 units in front of the camera; its transform starts at
// y = 1, which the clip's position curve overrides.
const char* const kAnimationPixelLevel = R"(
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
        "m_Animations": [{"ref": 20}], "m_PlayAutomatically": true, "m_CullingType": 0}})";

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
} // namespace

TEST_F(ContentScenePixelTest, ALegacyClipMovesTheCubeToItsComputedPositions)
{
    const std::string data = BuildScene(UnlitCubeLevelSources(kAnimationPixelLevel));
    const float clipTimes[] = {0.52f, 2.02f};
    std::vector<PNGPicture> pictures;
    ASSERT_NO_FATAL_FAILURE(ScreenshotFrames(data, "0.1", {5, 20}, pictures));
    for (size_t shot = 0; shot < pictures.size(); ++shot)
    {
        const float clipTime = clipTimes[shot];
        SCOPED_TRACE(clipTime);
        const PNGPicture& picture = pictures[shot];
        const auto [left, right] = ProjectedSpan(-2.0f + clipTime);
        const auto [first, last] = ColourSpan(picture, "255,128,64", 0, int(picture.height) / 2, true);
        EXPECT_NEAR(float(first), left, 2.0f);
        EXPECT_NEAR(float(last), right, 2.0f);
    }
}
