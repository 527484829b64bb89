// A position constraint end to end: a scene the content builder makes, with
// two source cubes slid by legacy clips and a third cube whose position
// constraint follows them with weights 0.6 and 0.2, played headless on a
// fixed 0.1 s step. The weights are normalised, so the constrained cube sits
// at 0.75 of the first source plus 0.25 of the second. As in the legacy
// clip's scene, frames 5 and 20 play the clips at 0.52 and 2.02 s.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>
#include "tests/Classes/ContentScenePixelSupport.h"

namespace
{
// Half-unit cubes 5 units in front of the camera: the orange source slides
// along y = 1.5 from x = -2 to x = 2, the blue one along x = 2 from y = -2.5
// to y = -0.5, both over 4 seconds; the green cube starts at the origin and
// has no clip of its own.
const char* const kConstraintPixelLevel = R"(
    {"id": 11, "class": "Material", "fields": {"m_Name": "Orange", "m_Shader": {"file": "globalgamemanagers.assets", "ref": 20},
        "m_SavedProperties": {"m_Colors": [{"first": "_Color", "second": {"r": 1, "g": 0.5, "b": 0.25, "a": 1}}]}}},
    {"id": 21, "class": "Material", "fields": {"m_Name": "Blue", "m_Shader": {"file": "globalgamemanagers.assets", "ref": 20},
        "m_SavedProperties": {"m_Colors": [{"first": "_Color", "second": {"r": 0.25, "g": 0.5, "b": 1, "a": 1}}]}}},
    {"id": 31, "class": "Material", "fields": {"m_Name": "Green", "m_Shader": {"file": "globalgamemanagers.assets", "ref": 20},
        "m_SavedProperties": {"m_Colors": [{"first": "_Color", "second": {"r": 0.25, "g": 1, "b": 0.5, "a": 1}}]}}},
    {"id": 17, "class": "AnimationClip", "fields": {"m_Name": "Across"}, "clip": {"wrapMode": "repeat",
        "curves": [{"kind": "position", "tangents": "linear", "keys": [[0, [-2, 1.5, 0]], [4, [2, 1.5, 0]]]}]}},
    {"id": 27, "class": "AnimationClip", "fields": {"m_Name": "Up"}, "clip": {"wrapMode": "repeat",
        "curves": [{"kind": "position", "tangents": "linear", "keys": [[0, [2, -2.5, 0]], [4, [2, -0.5, 0]]]}]}},
    {"id": 12, "class": "GameObject", "fields": {"m_Name": "Orange Source", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 13}}, {"component": {"ref": 14}}, {"component": {"ref": 15}}, {"component": {"ref": 16}}]}},
    {"id": 13, "class": "Transform", "fields": {"m_GameObject": {"ref": 12}}},
    {"id": 14, "class": "MeshFilter", "fields": {"m_GameObject": {"ref": 12}, "m_Mesh": {"ref": 10}}},
    {"id": 15, "class": "MeshRenderer", "fields": {"m_GameObject": {"ref": 12}, "m_Materials": [{"ref": 11}]}},
    {"id": 16, "class": "Animation", "fields": {"m_GameObject": {"ref": 12}, "m_Enabled": 1, "m_Animation": {"ref": 17},
        "m_Animations": [{"ref": 17}], "m_PlayAutomatically": true, "m_CullingType": 0}},
    {"id": 22, "class": "GameObject", "fields": {"m_Name": "Blue Source", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 23}}, {"component": {"ref": 24}}, {"component": {"ref": 25}}, {"component": {"ref": 26}}]}},
    {"id": 23, "class": "Transform", "fields": {"m_GameObject": {"ref": 22}}},
    {"id": 24, "class": "MeshFilter", "fields": {"m_GameObject": {"ref": 22}, "m_Mesh": {"ref": 10}}},
    {"id": 25, "class": "MeshRenderer", "fields": {"m_GameObject": {"ref": 22}, "m_Materials": [{"ref": 21}]}},
    {"id": 26, "class": "Animation", "fields": {"m_GameObject": {"ref": 22}, "m_Enabled": 1, "m_Animation": {"ref": 27},
        "m_Animations": [{"ref": 27}], "m_PlayAutomatically": true, "m_CullingType": 0}},
    {"id": 32, "class": "GameObject", "fields": {"m_Name": "Follower", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 33}}, {"component": {"ref": 34}}, {"component": {"ref": 35}}, {"component": {"ref": 36}}]}},
    {"id": 33, "class": "Transform", "fields": {"m_GameObject": {"ref": 32}}},
    {"id": 34, "class": "MeshFilter", "fields": {"m_GameObject": {"ref": 32}, "m_Mesh": {"ref": 10}}},
    {"id": 35, "class": "MeshRenderer", "fields": {"m_GameObject": {"ref": 32}, "m_Materials": [{"ref": 31}]}},
    {"id": 36, "class": "PositionConstraint", "fields": {"m_GameObject": {"ref": 32}, "m_Enabled": 1,
        "m_Sources": [{"sourceTransform": {"ref": 13}, "weight": 0.6}, {"sourceTransform": {"ref": 23}, "weight": 0.2}]}})";

struct ScenePoint
{
    float x, y;
};

// Where the clips put the sources at clip time t, and the constrained cube
// between them.
ScenePoint OrangeAt(float t) { return {-2.0f + t, 1.5f}; }
ScenePoint BlueAt(float t) { return {2.0f, -2.5f + 0.5f * t}; }
ScenePoint FollowerAt(float t)
{
    const ScenePoint a = OrangeAt(t), b = BlueAt(t);
    return {0.75f * a.x + 0.25f * b.x, 0.75f * a.y + 0.25f * b.y};
}

// The span, along one screen axis, that a half-unit cube centred on the
// front camera's z = 0 plane covers (the corners of its near and far faces
// bound it).
std::pair<float, float> CubeSpan(float centre, float screenCentre)
{
    const float f = FrontCameraFocalLength();
    const float a = screenCentre + (centre - 0.25f) / 4.75f * f;
    const float b = screenCentre + (centre + 0.25f) / 4.75f * f;
    const float c = screenCentre + (centre - 0.25f) / 5.25f * f;
    const float d = screenCentre + (centre + 0.25f) / 5.25f * f;
    return {std::min({a, b, c, d}), std::max({a, b, c, d})};
}

const char* const kFollowerGreen = "64,255,128";
} // namespace

TEST_F(ContentScenePixelTest, APositionConstraintPutsItsCubeAtTheWeightedMeanOfTwoMovingSources)
{
    const std::string data = BuildScene(UnlitCubeLevelSources(kConstraintPixelLevel));
    const float clipTimes[] = {0.52f, 2.02f};
    std::vector<PNGPicture> pictures;
    ASSERT_NO_FATAL_FAILURE(ScreenshotFrames(data, "0.1", {5, 20}, pictures));
    for (size_t shot = 0; shot < pictures.size(); ++shot)
    {
        const float clipTime = clipTimes[shot];
        SCOPED_TRACE(clipTime);
        const PNGPicture& picture = pictures[shot];
        const ScenePoint orange = OrangeAt(clipTime), blue = BlueAt(clipTime);
        EXPECT_EQ(PixelRGBFromBottom(picture, FrontCameraPixelX(orange.x), FrontCameraPixelY(orange.y)), "255,128,64");
        EXPECT_EQ(PixelRGBFromBottom(picture, FrontCameraPixelX(blue.x), FrontCameraPixelY(blue.y)), "64,128,255");

        const ScenePoint follower = FollowerAt(clipTime);
        const int x = FrontCameraPixelX(follower.x), y = FrontCameraPixelY(follower.y);
        EXPECT_EQ(PixelRGBFromBottom(picture, x, y), kFollowerGreen);
        const auto [left, right] = CubeSpan(follower.x, 667.0f);
        const auto [first, last] = ColourSpan(picture, kFollowerGreen, x, y, true);
        EXPECT_NEAR(float(first), left, 2.0f);
        EXPECT_NEAR(float(last), right, 2.0f);
        const auto [bottom, top] = CubeSpan(follower.y, 375.0f);
        const auto [lowest, highest] = ColourSpan(picture, kFollowerGreen, x, y, false);
        EXPECT_NEAR(float(lowest), bottom, 2.0f);
        EXPECT_NEAR(float(highest), top, 2.0f);
    }
}
