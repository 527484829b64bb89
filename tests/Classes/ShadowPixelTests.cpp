// Real pixels of a hard shadow: a scene the content builder makes (a unit
// cube standing on a grey ground, a directional light falling at 45 degrees
// along +x with hard shadows, a camera looking down at both, cascaded shadow
// maps and the screen-space mask on), played headless by the built player on
// Mesa's software rasteriser. The ground's shader darkens what the mask says
// is shadowed: the ground just right of the cube is dark, the ground left of
// it and in front of it is lit.
#include <gtest/gtest.h>
#include <cmath>
#include <filesystem>
#include <string>
#include "tests/Classes/ContentScenePixelSupport.h"

namespace
{

const char* const kShadowPixelManifest = R"({
    "files": [
        {"name": "globalgamemanagers", "source": "globalgamemanagers.json", "globalManagers": true},
        {"name": "globalgamemanagers.assets", "source": "globalgamemanagers.assets.json", "shaders": [{"id": 20, "source": "shaders/ShadowedLit.shader.json"}]},
        {"name": "level0", "source": "level0.json"},
        {"name": "quarn default resources", "shaders": [{"id": 83, "source": "shaders/Internal-ScreenSpaceShadows.shader.json"}]}
    ]
})";

// Forward rendering with cascaded shadow maps on every tier, and the mask's built-in shader.
const char* const kShadowPixelManagers = R"([
    {"id": 1, "class": "PlayerSettings", "fields": {"m_ShowQuarnSplashScreen": false}},
    {"id": 7, "class": "GraphicsSettings", "fields": {
        "m_ScreenSpaceShadows": {"m_Mode": 1, "m_Shader": {"file": "quarn default resources", "ref": 83}},
        "m_TierSettings_Tier1": {"renderingPath": 1, "useCascadedShadowMaps": true},
        "m_TierSettings_Tier2": {"renderingPath": 1, "useCascadedShadowMaps": true},
        "m_TierSettings_Tier3": {"renderingPath": 1, "useCascadedShadowMaps": true}}},
    {"id": 11, "class": "BuildSettings", "fields": {"scenes": ["Assets/Scenes/level0.quarn"], "m_GraphicsAPIs": [11, 8]}}
])";

const char* const kShadowPixelPreload = R"([{"id": 1, "class": "PreloadData", "fields": {"m_Assets": []}}])";

// The forward pass lights by N.L, the light's strength scaled by the
// screen-space mask, over a constant ambient; the caster pass writes depth
// pushed away from the light by the light's bias.
const char* const kShadowedLitShader = R"({
    "name": "Test/ShadowedLit",
    "properties": [{"name": "_Color", "type": "Color", "default": [1, 1, 1, 1]}],
    "subShaders": [{"tags": {"RenderType": "Opaque"}, "passes": [
        {"name": "FORWARD", "tags": {"LightMode": "ForwardBase"}, "state": {"zTest": 4, "zWrite": 1, "cull": 0},
         "program": "#version 300 es\n#ifdef VERTEX\nuniform highp vec4 hlslcc_mtx4x4quarn_ObjectToWorld[4];\nuniform highp vec4 hlslcc_mtx4x4quarn_MatrixVP[4];\nin highp vec4 in_POSITION0;\nin highp vec3 in_NORMAL0;\nout highp vec3 vs_NORMAL0;\nvoid main()\n{\n    highp vec4 world = hlslcc_mtx4x4quarn_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4quarn_ObjectToWorld[1] * in_POSITION0.y +\n        hlslcc_mtx4x4quarn_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4quarn_ObjectToWorld[3];\n    vs_NORMAL0 = hlslcc_mtx4x4quarn_ObjectToWorld[0].xyz * in_NORMAL0.x + hlslcc_mtx4x4quarn_ObjectToWorld[1].xyz * in_NORMAL0.y +\n        hlslcc_mtx4x4quarn_ObjectToWorld[2].xyz * in_NORMAL0.z;\n    gl_Position = hlslcc_mtx4x4quarn_MatrixVP[0] * world.x + hlslcc_mtx4x4quarn_MatrixVP[1] * world.y +\n        hlslcc_mtx4x4quarn_MatrixVP[2] * world.z + hlslcc_mtx4x4quarn_MatrixVP[3] * world.w;\n}\n#endif\n#ifdef FRAGMENT\nprecision highp float;\nuniform mediump vec4 _Color;\nuniform highp vec4 _WorldSpaceLightPos0;\nuniform mediump vec4 _LightColor0;\nuniform highp vec4 _ScreenParams;\nuniform mediump sampler2D _ShadowMapTexture;\nin highp vec3 vs_NORMAL0;\nlayout(location = 0) out mediump vec4 SV_Target0;\nvoid main()\n{\n    highp float shadow = texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).x;\n    highp float diffuse = max(dot(normalize(vs_NORMAL0), _WorldSpaceLightPos0.xyz), 0.0);\n    SV_Target0 = vec4(_Color.rgb * (0.2 + diffuse * shadow * _LightColor0.rgb), 1.0);\n}\n#endif\n"},
        {"name": "SHADOWCASTER", "tags": {"LightMode": "ShadowCaster"}, "state": {"zTest": 4, "zWrite": 1, "cull": 0},
         "program": "#version 300 es\n#ifdef VERTEX\nuniform highp vec4 hlslcc_mtx4x4quarn_ObjectToWorld[4];\nuniform highp vec4 hlslcc_mtx4x4quarn_MatrixVP[4];\nuniform highp vec4 quarn_LightShadowBias;\nin highp vec4 in_POSITION0;\nvoid main()\n{\n    highp vec4 world = hlslcc_mtx4x4quarn_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4quarn_ObjectToWorld[1] * in_POSITION0.y +\n        hlslcc_mtx4x4quarn_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4quarn_ObjectToWorld[3];\n    gl_Position = hlslcc_mtx4x4quarn_MatrixVP[0] * world.x + hlslcc_mtx4x4quarn_MatrixVP[1] * world.y +\n        hlslcc_mtx4x4quarn_MatrixVP[2] * world.z + hlslcc_mtx4x4quarn_MatrixVP[3] * world.w;\n    gl_Position.z += quarn_LightShadowBias.x * gl_Position.w;\n}\n#endif\n#ifdef FRAGMENT\nprecision highp float;\nvoid main()\n{\n}\n#endif\n"}]}]
})";

// The camera at (0, 4, -5) pitched down by atan(4 / 5) to the origin; the
// light travels along (1, -1, 0); the cube spans x and z -0.5 to 0.5, y 0 to
// 1, so its shadow on the ground spans x 0.5 to 1.5 and z -0.5 to 0.5.
const char* const kShadowPixelLevel = R"([
    {"id": 1, "class": "GameObject", "fields": {"m_Name": "Main Camera", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}]}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}, "m_LocalPosition": {"x": 0, "y": 4, "z": -5},
        "m_LocalRotation": {"x": 0.33100694, "y": 0, "z": 0, "w": 0.94362832}}},
    {"id": 3, "class": "Camera", "fields": {"m_GameObject": {"ref": 1}, "m_ClearFlags": 2,
        "m_BackGroundColor": {"r": 0.2, "g": 0.4, "b": 0.6, "a": 1}, "near clip plane": 0.3, "far clip plane": 100, "field of view": 60}},
    {"id": 4, "class": "GameObject", "fields": {"m_Name": "Sun", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 5}}, {"component": {"ref": 6}}]}},
    {"id": 5, "class": "Transform", "fields": {"m_GameObject": {"ref": 4},
        "m_LocalRotation": {"x": 0.27059805, "y": 0.65328148, "z": -0.27059805, "w": 0.65328148}}},
    {"id": 6, "class": "Light", "fields": {"m_GameObject": {"ref": 4}, "m_Type": 1, "m_Color": {"r": 1, "g": 1, "b": 1, "a": 1}, "m_Intensity": 1,
        "m_Shadows": {"m_Type": 1, "m_Strength": 1}}},
    {"id": 10, "class": "Mesh", "fields": {"m_Name": "Ground"}, "mesh": {
        "positions": [[-5, 0, -5], [5, 0, -5], [5, 0, 5], [-5, 0, 5]],
        "normals": [[0, 1, 0], [0, 1, 0], [0, 1, 0], [0, 1, 0]],
        "subMeshes": [{"topology": "triangles", "indices": [0, 2, 1, 0, 3, 2]}]}},
    {"id": 11, "class": "Mesh", "fields": {"m_Name": "Cube"}, "mesh": {
        "positions": [[0.5, -0.5, -0.5], [0.5, -0.5, 0.5], [0.5, 0.5, 0.5], [0.5, 0.5, -0.5], [-0.5, -0.5, 0.5], [-0.5, -0.5, -0.5],
            [-0.5, 0.5, -0.5], [-0.5, 0.5, 0.5], [-0.5, 0.5, -0.5], [0.5, 0.5, -0.5], [0.5, 0.5, 0.5], [-0.5, 0.5, 0.5], [-0.5, -0.5, 0.5],
            [0.5, -0.5, 0.5], [0.5, -0.5, -0.5], [-0.5, -0.5, -0.5], [0.5, -0.5, 0.5], [-0.5, -0.5, 0.5], [-0.5, 0.5, 0.5], [0.5, 0.5, 0.5],
            [-0.5, -0.5, -0.5], [0.5, -0.5, -0.5], [0.5, 0.5, -0.5], [-0.5, 0.5, -0.5]],
        "normals": [[1, 0, 0], [1, 0, 0], [1, 0, 0], [1, 0, 0], [-1, 0, 0], [-1, 0, 0], [-1, 0, 0], [-1, 0, 0], [0, 1, 0], [0, 1, 0],
            [0, 1, 0], [0, 1, 0], [0, -1, 0], [0, -1, 0], [0, -1, 0], [0, -1, 0], [0, 0, 1], [0, 0, 1], [0, 0, 1], [0, 0, 1], [0, 0, -1],
            [0, 0, -1], [0, 0, -1], [0, 0, -1]],
        "subMeshes": [{"topology": "triangles", "indices": [0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11, 12, 13, 14, 12, 14, 15,
            16, 17, 18, 16, 18, 19, 20, 21, 22, 20, 22, 23]}]}},
    {"id": 12, "class": "Material", "fields": {"m_Name": "Grey", "m_Shader": {"file": "globalgamemanagers.assets", "ref": 20},
        "m_SavedProperties": {"m_Colors": [{"first": "_Color", "second": {"r": 0.8, "g": 0.8, "b": 0.8, "a": 1}}]}}},
    {"id": 13, "class": "Material", "fields": {"m_Name": "Red", "m_Shader": {"file": "globalgamemanagers.assets", "ref": 20},
        "m_SavedProperties": {"m_Colors": [{"first": "_Color", "second": {"r": 0.9, "g": 0.1, "b": 0.1, "a": 1}}]}}},
    {"id": 20, "class": "GameObject", "fields": {"m_Name": "Ground", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 21}}, {"component": {"ref": 22}}, {"component": {"ref": 23}}]}},
    {"id": 21, "class": "Transform", "fields": {"m_GameObject": {"ref": 20}}},
    {"id": 22, "class": "MeshFilter", "fields": {"m_GameObject": {"ref": 20}, "m_Mesh": {"ref": 10}}},
    {"id": 23, "class": "MeshRenderer", "fields": {"m_GameObject": {"ref": 20}, "m_Materials": [{"ref": 12}], "m_CastShadows": 1, "m_ReceiveShadows": 1}},
    {"id": 30, "class": "GameObject", "fields": {"m_Name": "Cube", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 31}}, {"component": {"ref": 32}}, {"component": {"ref": 33}}]}},
    {"id": 31, "class": "Transform", "fields": {"m_GameObject": {"ref": 30}, "m_LocalPosition": {"x": 0, "y": 0.5, "z": 0}}},
    {"id": 32, "class": "MeshFilter", "fields": {"m_GameObject": {"ref": 30}, "m_Mesh": {"ref": 11}}},
    {"id": 33, "class": "MeshRenderer", "fields": {"m_GameObject": {"ref": 30}, "m_Materials": [{"ref": 13}], "m_CastShadows": 1, "m_ReceiveShadows": 1}}
])";

// Where a ground point (y = 0) lands in the picture (top row first), through
// the scene's camera.
struct PicturePoint
{
    uint32_t x, y;
};
PicturePoint ProjectGroundPoint(float x, float z, uint32_t width, uint32_t height)
{
    const float pitch = std::atan2(4.0f, 5.0f);
    const float vy = -4.0f, vz = z + 5.0f;
    const float up = vy * std::cos(pitch) + vz * std::sin(pitch);
    const float forward = -vy * std::sin(pitch) + vz * std::cos(pitch);
    const float tanHalf = std::tan(30.0f * 3.14159265f / 180.0f);
    const float aspect = float(width) / float(height);
    const float ndcX = x / (forward * tanHalf * aspect), ndcY = up / (forward * tanHalf);
    return {uint32_t((ndcX + 1.0f) * 0.5f * float(width)), uint32_t((1.0f - ndcY) * 0.5f * float(height))};
}

class ShadowPixelTest : public ContentScenePixelTest
{
};

TEST_F(ShadowPixelTest, TheCubesShadowDarkensTheGroundWhereItFallsAndNowhereElse)
{
    // The mask's shader is the game's own built-in source.
    const std::filesystem::path source = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
    const std::string maskShader = ReadWholeFile((source / "game/content/shaders/Internal-ScreenSpaceShadows.shader.json").string());
    ASSERT_FALSE(maskShader.empty());
    const std::string data = BuildScene({{"manifest.json", kShadowPixelManifest},
                                         {"globalgamemanagers.json", kShadowPixelManagers},
                                         {"globalgamemanagers.assets.json", kShadowPixelPreload},
                                         {"level0.json", kShadowPixelLevel},
                                         {"shaders/ShadowedLit.shader.json", kShadowedLitShader},
                                         {"shaders/Internal-ScreenSpaceShadows.shader.json", maskShader}});
    PNGPicture picture;
    ASSERT_NO_FATAL_FAILURE(Screenshot(data, picture));
    const auto grey = [&](float x, float z) {
        const PicturePoint point = ProjectGroundPoint(x, z, picture.width, picture.height);
        return int(picture.Pixel(point.x, point.y)[1]);
    };
    // Lit ground: 0.8 (0.2 + cos 45); shadowed: the ambient 0.8 * 0.2 alone.
    const int litGround = int(std::lround(0.8 * (0.2 + std::sqrt(0.5)) * 255.0));
    const int shadowedGround = int(std::lround(0.8 * 0.2 * 255.0));
    struct Probe
    {
        float x, z;
        int expected;
    };
    const Probe probes[] = {
        {1.0f, 0.0f, shadowedGround}, // right of the cube, in its shadow
        {1.3f, 0.2f, shadowedGround},
        {-1.2f, 0.0f, litGround},     // on the light's side
        {2.5f, 0.0f, litGround},      // past the shadow's end
        {1.0f, -1.5f, litGround},     // in front of the cube
        {-1.0f, -1.5f, litGround},
        {1.0f, 2.0f, litGround},      // behind the shadow
    };
    for (const Probe& probe : probes)
        EXPECT_NEAR(grey(probe.x, probe.z), probe.expected, 6) << "ground at x " << probe.x << ", z " << probe.z;
}
} // namespace
