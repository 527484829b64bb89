// Real pixels of a skinned mesh: two quads of one mesh, the left weighted to a
// bone that stays, the right to a bone that a game script (the two-finger
// mover, which keeps its object inside its box each Update) moves up and
// toward the camera in the first frame. Played headless by the built player
// on Mesa's software rasteriser under an orthographic camera, the right quad
// shows where its bone went and no longer where the mesh has it at rest.
// Blend shapes: quads whose one shape lifts them by 2, at its full weight and
// at half of it, on bones and on a mesh without bones, are drawn lifted.
#include <gtest/gtest.h>
#include <string>
#include "tests/Classes/ContentScenePixelSupport.h"

namespace SkinnedMeshPixelTests
{
const char* const kSkinManifest = R"({
    "files": [
        {"name": "globalgamemanagers", "source": "globalgamemanagers.json", "globalManagers": true},
        {"name": "globalgamemanagers.assets", "source": "globalgamemanagers.assets.json", "shaders": [{"id": 20, "source": "shaders/UnlitColor.shader.json"}]},
        {"name": "level0", "source": "level0.json"}
    ]
})";

const char* const kSkinManagers = R"([
    {"id": 1, "class": "PlayerSettings", "fields": {"m_ShowQuarnSplashScreen": false}},
    {"id": 6, "class": "KavexManager", "fields": {
        "m_Scripts": [{"file": "globalgamemanagers.assets", "ref": 30}],
        "m_AssemblyNames": ["QuarnEngine.dll", "QuarnEngine.CoreModule.dll", "QuarnEngine.IMGUIModule.dll", "QuarnEngine.InputLegacyModule.dll", "QuarnEngine.UIModule.dll", "Game.dll"],
        "m_AssemblyTypes": [2, 2, 2, 2, 2, 4]
    }},
    {"id": 11, "class": "BuildSettings", "fields": {"scenes": ["Assets/Scenes/level0.quarn"], "m_GraphicsAPIs": [11, 8]}}
])";

const char* const kSkinAssets = R"([
    {"id": 1, "class": "PreloadData", "fields": {"m_Assets": [{"ref": 30}]}},
    {"id": 30, "class": "KavexScript", "fields": {"m_Name": "TwoFingerMover", "m_ClassName": "TwoFingerMover",
        "m_Namespace": "Game", "m_AssemblyName": "Game.dll", "m_ExecutionOrder": 0}}
])";


// An orthographic camera 20 units back (half height 5), clearing to black,
// as objects 1 to 3 of a level.
const char* const kOrthographicCamera = R"(
    {"id": 1, "class": "GameObject", "fields": {"m_Name": "Main Camera", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}]}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}, "m_LocalPosition": {"x": 0, "y": 0, "z": -20}}},
    {"id": 3, "class": "Camera", "fields": {"m_GameObject": {"ref": 1}, "m_ClearFlags": 2,
        "m_BackGroundColor": {"r": 0, "g": 0, "b": 0, "a": 1}, "near clip plane": 0.3, "far clip plane": 100,
        "orthographic": true, "orthographic size": 5}},
)";

// The camera, then the skin: quad 0
// from x -2 to -1 on bone 0, quad 1 from 1 to 2 on bone 1, both from y -0.5
// to 0.5; both bones rest at the origin, so the bind poses are the identity.
// The mover on bone 1 clamps its object's z to -6.5, and at that depth its
// box puts y at least 7.2 - 7.7 * 6.84 / 9 = 1.348, x (0) inside.
const std::string kSkinLevel = std::string("[") + kOrthographicCamera + R"(
    {"id": 10, "class": "Mesh", "fields": {"m_Name": "TwoQuads"}, "mesh": {
        "positions": [[-2, -0.5, 0], [-1, -0.5, 0], [-1, 0.5, 0], [-2, 0.5, 0], [1, -0.5, 0], [2, -0.5, 0], [2, 0.5, 0], [1, 0.5, 0]],
        "boneWeights": [
            {"weights": [1, 0, 0, 0], "bones": [0, 0, 0, 0]}, {"weights": [1, 0, 0, 0], "bones": [0, 0, 0, 0]},
            {"weights": [1, 0, 0, 0], "bones": [0, 0, 0, 0]}, {"weights": [1, 0, 0, 0], "bones": [0, 0, 0, 0]},
            {"weights": [1, 0, 0, 0], "bones": [1, 0, 0, 0]}, {"weights": [1, 0, 0, 0], "bones": [1, 0, 0, 0]},
            {"weights": [1, 0, 0, 0], "bones": [1, 0, 0, 0]}, {"weights": [1, 0, 0, 0], "bones": [1, 0, 0, 0]}],
        "bindPoses": [[1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1], [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]],
        "subMeshes": [{"topology": "triangles", "indices": [0, 2, 1, 0, 3, 2, 4, 6, 5, 4, 7, 6]}], "readable": true}},
    {"id": 11, "class": "Material", "fields": {"m_Name": "Orange", "m_Shader": {"file": "globalgamemanagers.assets", "ref": 20},
        "m_SavedProperties": {"m_Colors": [{"first": "_Color", "second": {"r": 1, "g": 0.5, "b": 0.25, "a": 1}}]}}},
    {"id": 12, "class": "GameObject", "fields": {"m_Name": "Skin", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 13}}, {"component": {"ref": 14}}]}},
    {"id": 13, "class": "Transform", "fields": {"m_GameObject": {"ref": 12}}},
    {"id": 14, "class": "SkinnedMeshRenderer", "fields": {"m_GameObject": {"ref": 12}, "m_Materials": [{"ref": 11}],
        "m_Mesh": {"ref": 10}, "m_Bones": [{"ref": 21}, {"ref": 31}]}},
    {"id": 20, "class": "GameObject", "fields": {"m_Name": "StillBone", "m_IsActive": 1, "m_Component": [{"component": {"ref": 21}}]}},
    {"id": 21, "class": "Transform", "fields": {"m_GameObject": {"ref": 20}}},
    {"id": 30, "class": "GameObject", "fields": {"m_Name": "MovedBone", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 31}}, {"component": {"ref": 32}}]}},
    {"id": 31, "class": "Transform", "fields": {"m_GameObject": {"ref": 30}}},
    {"id": 32, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 30}, "m_Enabled": 1,
        "m_Script": {"file": "globalgamemanagers.assets", "ref": 30}}}
])";

class SkinnedMeshPixelTest : public ContentScenePixelTest
{
protected:
    // The third frame of the level, played with the mover script's managers.
    void ShootLevel(const std::string& level, PNGPicture& picture)
    {
        const std::string data = BuildScene({{"manifest.json", kSkinManifest},
                                             {"globalgamemanagers.json", kSkinManagers},
                                             {"globalgamemanagers.assets.json", kSkinAssets},
                                             {"level0.json", level},
                                             {"shaders/UnlitColor.shader.json", UnlitColorShaderSource("Test/UnlitColor")}});
        Screenshot(data, picture);
    }
    // "r g b" at world (x, y): the half height is 5 units, the width follows
    // the aspect; rows run down.
    static std::string WorldPixel(const PNGPicture& picture, float x, float y)
    {
        const float unit = picture.height / 10.0f;
        const uint32_t column = uint32_t(picture.width * 0.5f + x * unit);
        const uint32_t row = uint32_t(picture.height * 0.5f - y * unit);
        const uint8_t* p = picture.pixels.data() + (size_t(row) * picture.width + column) * 4;
        return std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]);
    }
};

TEST_F(SkinnedMeshPixelTest, TheQuadOfTheScriptMovedBoneShowsWhereTheBoneWent)
{
    PNGPicture picture;
    ASSERT_NO_FATAL_FAILURE(ShootLevel(kSkinLevel, picture));
    auto pixel = [&](float x, float y) { return WorldPixel(picture, x, y); };
    const std::string orange = "255 128 64", clear = "0 0 0";
    EXPECT_EQ(pixel(-1.5f, 0.0f), orange) << "the still bone's quad stays at rest";
    EXPECT_EQ(pixel(1.5f, 1.348f), orange) << "the moved bone's quad, 1.348 up";
    EXPECT_EQ(pixel(1.5f, 0.0f), clear) << "nothing is left where that quad rests";
    EXPECT_EQ(pixel(1.5f, 2.0f), clear) << "the quad is 1 high";
}

// The shape "Up" (full at weight 1) lifts the four corners of a unit quad by 2.
const char* const kLiftingShapes =
    R"("blendShapes": [{"name": "Up", "frames": [{"weight": 1, "positions": [[0, 2, 0], [0, 2, 0], [0, 2, 0], [0, 2, 0]]}]}],)";

// The quad of the skinned mesh rides on its one bone: the left renderer's
// bone stands at x -3 with the shape at 1, the right one's at x 3 with the
// shape at 0.5; the quad without bones is drawn at the origin with the shape
// at 1.
std::string BlendShapeLevel()
{
    return std::string("[") + kOrthographicCamera + R"(
    {"id": 10, "class": "Mesh", "fields": {"m_Name": "SkinnedQuad"}, "mesh": {)" + kLiftingShapes + R"(
        "positions": [[-0.5, -0.5, 0], [0.5, -0.5, 0], [0.5, 0.5, 0], [-0.5, 0.5, 0]],
        "boneWeights": [{"weights": [1, 0, 0, 0], "bones": [0, 0, 0, 0]}, {"weights": [1, 0, 0, 0], "bones": [0, 0, 0, 0]},
                        {"weights": [1, 0, 0, 0], "bones": [0, 0, 0, 0]}, {"weights": [1, 0, 0, 0], "bones": [0, 0, 0, 0]}],
        "bindPoses": [[1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]],
        "subMeshes": [{"topology": "triangles", "indices": [0, 2, 1, 0, 3, 2]}], "readable": true}},
    {"id": 15, "class": "Mesh", "fields": {"m_Name": "BareQuad"}, "mesh": {)" + kLiftingShapes + R"(
        "positions": [[-0.5, -0.5, 0], [0.5, -0.5, 0], [0.5, 0.5, 0], [-0.5, 0.5, 0]],
        "subMeshes": [{"topology": "triangles", "indices": [0, 2, 1, 0, 3, 2]}], "readable": true}},
    {"id": 11, "class": "Material", "fields": {"m_Name": "Orange", "m_Shader": {"file": "globalgamemanagers.assets", "ref": 20},
        "m_SavedProperties": {"m_Colors": [{"first": "_Color", "second": {"r": 1, "g": 0.5, "b": 0.25, "a": 1}}]}}},
    {"id": 20, "class": "GameObject", "fields": {"m_Name": "Full", "m_IsActive": 1, "m_Component": [{"component": {"ref": 21}}, {"component": {"ref": 22}}]}},
    {"id": 21, "class": "Transform", "fields": {"m_GameObject": {"ref": 20}}},
    {"id": 22, "class": "SkinnedMeshRenderer", "fields": {"m_GameObject": {"ref": 20}, "m_Materials": [{"ref": 11}],
        "m_Mesh": {"ref": 10}, "m_Bones": [{"ref": 24}], "m_BlendShapeWeights": [1]}},
    {"id": 23, "class": "GameObject", "fields": {"m_Name": "LeftBone", "m_IsActive": 1, "m_Component": [{"component": {"ref": 24}}]}},
    {"id": 24, "class": "Transform", "fields": {"m_GameObject": {"ref": 23}, "m_LocalPosition": {"x": -3, "y": 0, "z": 0}}},
    {"id": 30, "class": "GameObject", "fields": {"m_Name": "Half", "m_IsActive": 1, "m_Component": [{"component": {"ref": 31}}, {"component": {"ref": 32}}]}},
    {"id": 31, "class": "Transform", "fields": {"m_GameObject": {"ref": 30}}},
    {"id": 32, "class": "SkinnedMeshRenderer", "fields": {"m_GameObject": {"ref": 30}, "m_Materials": [{"ref": 11}],
        "m_Mesh": {"ref": 10}, "m_Bones": [{"ref": 34}], "m_BlendShapeWeights": [0.5]}},
    {"id": 33, "class": "GameObject", "fields": {"m_Name": "RightBone", "m_IsActive": 1, "m_Component": [{"component": {"ref": 34}}]}},
    {"id": 34, "class": "Transform", "fields": {"m_GameObject": {"ref": 33}, "m_LocalPosition": {"x": 3, "y": 0, "z": 0}}},
    {"id": 40, "class": "GameObject", "fields": {"m_Name": "Boneless", "m_IsActive": 1, "m_Component": [{"component": {"ref": 41}}, {"component": {"ref": 42}}]}},
    {"id": 41, "class": "Transform", "fields": {"m_GameObject": {"ref": 40}}},
    {"id": 42, "class": "SkinnedMeshRenderer", "fields": {"m_GameObject": {"ref": 40}, "m_Materials": [{"ref": 11}],
        "m_Mesh": {"ref": 15}, "m_BlendShapeWeights": [1]}}
])";
}

TEST_F(SkinnedMeshPixelTest, QuadsLiftedByTheirBlendShapeAreDrawnWhereItsWeightPutsThem)
{
    PNGPicture picture;
    ASSERT_NO_FATAL_FAILURE(ShootLevel(BlendShapeLevel(), picture));
    auto pixel = [&](float x, float y) { return WorldPixel(picture, x, y); };
    const std::string orange = "255 128 64", clear = "0 0 0";
    // At weight 1 the shape's corners: y from 1.5 to 2.5.
    EXPECT_EQ(pixel(-3.0f, 2.0f), orange) << "the skinned quad at the shape's full weight";
    EXPECT_EQ(pixel(-3.0f, 0.0f), clear) << "nothing where it rests";
    EXPECT_EQ(pixel(0.0f, 2.0f), orange) << "the quad without bones at the shape's full weight";
    EXPECT_EQ(pixel(0.0f, 0.0f), clear);
    // At 0.5, half way: y from 0.5 to 1.5.
    EXPECT_EQ(pixel(3.0f, 1.0f), orange) << "the skinned quad at half the weight";
    EXPECT_EQ(pixel(3.0f, 0.25f), clear);
    EXPECT_EQ(pixel(3.0f, 1.75f), clear);
}
} // namespace SkinnedMeshPixelTests
