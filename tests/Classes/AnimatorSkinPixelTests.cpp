// A two-bone skinned quad bent by an Animator end to end: a scene the content
// builder makes, played headless on a fixed 0.1 s step. A strip of four
// vertex rows stands on the plane z = 0 from y = -1 to 1; its lower half
// follows bone 0 at (0, -1), its upper half bone 1 at the origin, whose
// controller's only state plays a clip turning it about z from 0 to 90
// degrees over one second. As in the constraint scene, frames 5 and 20 play
// the clip at 0.52 and 2.02 s. The renderer either lists its two bone
// transforms, which the Animator writes, or lists none and takes its matrices
// from the skeleton pose of an Animator without a transform hierarchy.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>
#include "tests/Classes/ContentScenePixelSupport.h"

namespace
{
// Bind poses: bone 0's world-to-local matrix moves up by 1, bone 1's is the
// identity. The bone name hashes are the CRC-32 of the bones' names, which
// the Animator's skeleton matches them by.
std::string SkinnedQuadObjects(bool throughSkeletonPose)
{
    const std::string animatorRig = throughSkeletonPose ? R"(, "m_Avatar": {"ref": 34}, "m_HasTransformHierarchy": false)" : "";
    const std::string bones = throughSkeletonPose ? "[]" : R"([{"ref": 51}, {"ref": 61}])";
    return R"(
    {"id": 30, "class": "Mesh", "fields": {"m_Name": "Strip", "m_BoneNameHashes": [4216214021, 2353619603]}, "mesh": {
        "positions": [[-0.25, -1, 0], [0.25, -1, 0], [-0.25, 0, 0], [0.25, 0, 0], [-0.25, 0, 0], [0.25, 0, 0], [-0.25, 1, 0], [0.25, 1, 0]],
        "boneWeights": [
            {"weights": [1, 0, 0, 0], "bones": [0, 0, 0, 0]}, {"weights": [1, 0, 0, 0], "bones": [0, 0, 0, 0]},
            {"weights": [1, 0, 0, 0], "bones": [0, 0, 0, 0]}, {"weights": [1, 0, 0, 0], "bones": [0, 0, 0, 0]},
            {"weights": [1, 0, 0, 0], "bones": [1, 0, 0, 0]}, {"weights": [1, 0, 0, 0], "bones": [1, 0, 0, 0]},
            {"weights": [1, 0, 0, 0], "bones": [1, 0, 0, 0]}, {"weights": [1, 0, 0, 0], "bones": [1, 0, 0, 0]}],
        "bindPoses": [[1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1], [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]],
        "subMeshes": [{"topology": "triangles", "indices": [0, 3, 1, 0, 2, 3, 4, 7, 5, 4, 6, 7]}], "readable": true}},
    {"id": 31, "class": "Material", "fields": {"m_Name": "Orange", "m_Shader": {"file": "globalgamemanagers.assets", "ref": 20},
        "m_SavedProperties": {"m_Colors": [{"first": "_Color", "second": {"r": 1, "g": 0.5, "b": 0.25, "a": 1}}]}}},
    {"id": 32, "class": "AnimationClip", "fields": {"m_Name": "Bend"}, "clip": {"legacy": false,
        "curves": [{"kind": "euler", "path": "Bone0/Bone1", "tangents": "linear", "keys": [[0, [0, 0, 0]], [1, [0, 0, 90]]]}]}},
    {"id": 33, "class": "AnimatorController", "fields": {"m_Name": "Bender"}, "controller": {
        "layers": [{"name": "Base", "states": [{"name": "Bend", "clip": {"ref": 32}}]}]}},
    {"id": 34, "class": "Avatar", "fields": {"m_Name": "Rig"}},
    {"id": 40, "class": "GameObject", "fields": {"m_Name": "Rig", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 41}}, {"component": {"ref": 42}}]}},
    {"id": 41, "class": "Transform", "fields": {"m_GameObject": {"ref": 40}, "m_Children": [{"ref": 51}, {"ref": 71}]}},
    {"id": 42, "class": "Animator", "fields": {"m_GameObject": {"ref": 40}, "m_Enabled": 1, "m_Controller": {"ref": 33})" +
           animatorRig + R"(}},
    {"id": 50, "class": "GameObject", "fields": {"m_Name": "Bone0", "m_IsActive": 1, "m_Component": [{"component": {"ref": 51}}]}},
    {"id": 51, "class": "Transform", "fields": {"m_GameObject": {"ref": 50}, "m_Father": {"ref": 41}, "m_Children": [{"ref": 61}],
        "m_LocalPosition": {"x": 0, "y": -1, "z": 0}}},
    {"id": 60, "class": "GameObject", "fields": {"m_Name": "Bone1", "m_IsActive": 1, "m_Component": [{"component": {"ref": 61}}]}},
    {"id": 61, "class": "Transform", "fields": {"m_GameObject": {"ref": 60}, "m_Father": {"ref": 51},
        "m_LocalPosition": {"x": 0, "y": 1, "z": 0}}},
    {"id": 70, "class": "GameObject", "fields": {"m_Name": "Skin", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 71}}, {"component": {"ref": 72}}]}},
    {"id": 71, "class": "Transform", "fields": {"m_GameObject": {"ref": 70}, "m_Father": {"ref": 41}}},
    {"id": 72, "class": "SkinnedMeshRenderer", "fields": {"m_GameObject": {"ref": 70}, "m_Materials": [{"ref": 31}],
        "m_Mesh": {"ref": 30}, "m_Bones": )" +
           bones + R"(, "m_UpdateWhenOffscreen": true}})";
}

struct QuadPoint
{
    float x, y;
};

// Bone 1's angle at clip time t, and a point of the upper half given in the
// bone's own space (the origin is its pivot) turned by it.
float BendRadians(float t)
{
    return std::min(t, 1.0f) * 0.5f * 3.14159265f;
}
QuadPoint Bent(float x, float y, float radians)
{
    return {x * std::cos(radians) - y * std::sin(radians), x * std::sin(radians) + y * std::cos(radians)};
}

const char* const kQuadOrange = "255,128,64";
const char* const kClearColour = "51,102,153";
} // namespace

TEST_F(ContentScenePixelTest, AnAnimatorsClipBendsATwoBoneSkinnedQuadAboutItsSecondBone)
{
    for (const bool throughSkeletonPose : {false, true})
    {
        SCOPED_TRACE(throughSkeletonPose ? "matrices from the Animator's skeleton pose" : "through the bone transforms");
        const std::string data = BuildScene(UnlitCubeLevelSources(SkinnedQuadObjects(throughSkeletonPose)));
        const float clipTimes[] = {0.52f, 2.02f};
        std::vector<PNGPicture> pictures;
        ASSERT_NO_FATAL_FAILURE(ScreenshotFrames(data, "0.1", {5, 20}, pictures));
        for (size_t shot = 0; shot < pictures.size(); ++shot)
        {
            SCOPED_TRACE(clipTimes[shot]);
            const PNGPicture& picture = pictures[shot];
            const float radians = BendRadians(clipTimes[shot]);
            auto colourAt = [&](QuadPoint p) { return PixelRGBFromBottom(picture, FrontCameraPixelX(p.x), FrontCameraPixelY(p.y)); };
            EXPECT_EQ(colourAt({0.0f, -0.5f}), kQuadOrange) << "the lower half stays";
            for (const float along : {0.3f, 0.6f, 0.85f})
                EXPECT_EQ(colourAt(Bent(0.0f, along, radians)), kQuadOrange) << "the upper half's axis at " << along;
            for (const float side : {-0.15f, 0.15f})
                EXPECT_EQ(colourAt(Bent(side, 0.6f, radians)), kQuadOrange) << "across the upper half at " << side;
            EXPECT_EQ(colourAt(Bent(0.0f, 1.15f, radians)), kClearColour) << "the upper half is one unit long";
            EXPECT_EQ(colourAt({0.0f, 0.75f}), kClearColour) << "nothing is left where the unbent half stood";
        }
    }
}
