#pragma once
// The content sources of the particle scenes that the player tests shoot: a
// camera 10 units back (unless a test places it) clearing to (0.2, 0.4, 0.6),
// orthographic unless a test gives other projection fields (half height 5 over 750 pixels, so 75
// pixels a unit), flat materials on the unlit shader and a material of the
// vertices' colours, and world-space systems that burst particles at rest;
// and the pixel of a screenshot at a point of the world's z = 0 plane.
#include <cmath>
#include <string>
#include <utility>
#include <vector>
#include "tests/Classes/ContentScenePixelSupport.h"

constexpr float kParticleScenePixelsPerUnit = 75.0f;
// The colours of a shot: the camera's background, the flat materials.
inline const std::string kParticleSceneBackground = "51,102,153";

// A system of objects id to id + 3 at (x, y), bursting `count` particles at
// the start of its cycle after the start delay, of the start colour's red,
// green and blue, at rest or at `startSpeed` along the emitter's forward axis
// (turned to +x or not); `modules` are further fields of the system, each
// followed by a comma.
struct ParticleBurstSource
{
    ParticleBurstSource(int inId, float inX, float inY) : id(inId), x(inX), y(inY) {}
    int id;
    float x;
    float y;
    int count = 20;
    float lifetime = 100.0f;
    float startSize = 0.4f;
    float startColor[3] = {1.0f, 1.0f, 1.0f};
    float startDelay = 0.0f;
    float gravityModifier = 0.0f;
    float startSpeed = 0.0f;
    bool forwardAlongX = false;
    float rate = 0.0f; // emitted each second beside the burst
    int material = 11;
    int trailMaterial = 0; // the renderer's second slot, when not 0
    bool playOnAwake = true;
    std::string modules;
    // Further fields of the renderer, each followed by a comma.
    std::string rendererFields;
};

inline std::string ParticleBurstSystem(const ParticleBurstSource& s)
{
    const std::string gameObject = std::to_string(s.id), transform = std::to_string(s.id + 1), system = std::to_string(s.id + 2),
                      renderer = std::to_string(s.id + 3);
    return R"(
    {"id": )" + gameObject + R"(, "class": "GameObject", "fields": {"m_Name": "Burst)" + gameObject + R"(", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": )" + transform + R"(}}, {"component": {"ref": )" + system + R"(}}, {"component": {"ref": )" + renderer + R"(}}]}},
    {"id": )" + transform + R"(, "class": "Transform", "fields": {"m_GameObject": {"ref": )" + gameObject + R"(},
        "m_LocalPosition": {"x": )" + std::to_string(s.x) + R"(, "y": )" + std::to_string(s.y) + R"(, "z": 0}, "m_LocalRotation": )" +
           (s.forwardAlongX ? R"({"x": 0, "y": 0.70710678, "z": 0, "w": 0.70710678})" : R"({"x": 0, "y": 0, "z": 0, "w": 1})") + R"(}},
    {"id": )" + system + R"(, "class": "ParticleSystem", "fields": {"m_GameObject": {"ref": )" + gameObject + R"(},
        "lengthInSec": 5, "looping": true, "playOnAwake": )" + (s.playOnAwake ? "true" : "false") + R"(, "moveWithTransform": 1,
        "startDelay": {"scalar": )" + std::to_string(s.startDelay) + R"(}, )" + s.modules + R"(
        "InitialModule": {"startLifetime": {"scalar": )" + std::to_string(s.lifetime) + R"(}, "startSpeed": {"scalar": )" + std::to_string(s.startSpeed) +
           R"(}, "startSize": {"scalar": )" + std::to_string(s.startSize) + R"(},
            "gravityModifier": {"scalar": )" + std::to_string(s.gravityModifier) + R"(}, "startColor": {"minMaxState": 0, "maxColor": {"r": )" + std::to_string(s.startColor[0]) +
           R"(, "g": )" + std::to_string(s.startColor[1]) + R"(, "b": )" + std::to_string(s.startColor[2]) + R"(, "a": 1}}},
        "EmissionModule": {"rateOverTime": {"scalar": )" + std::to_string(s.rate) + R"(}, "m_BurstCount": 1,
            "m_Bursts": [{"time": 0, "countCurve": {"scalar": )" + std::to_string(s.count) + R"(}, "cycleCount": 1, "repeatInterval": 0.01, "probability": 1}]},
        "ShapeModule": {"enabled": false}}},
    {"id": )" + renderer + R"(, "class": "ParticleSystemRenderer", "fields": {"m_GameObject": {"ref": )" + gameObject + R"(},
        "m_Enabled": true, )" + s.rendererFields + R"("m_Materials": [{"ref": )" + std::to_string(s.material) +
           (s.trailMaterial ? R"(}, {"ref": )" + std::to_string(s.trailMaterial) : std::string()) + R"(}]}})";
}

// A material of the unlit shader (object 20 of the assets) in one colour.
inline std::string FlatParticleMaterial(int id, const std::string& name, float r, float g, float b)
{
    return R"(
    {"id": )" + std::to_string(id) + R"(, "class": "Material", "fields": {"m_Name": ")" + name + R"(", "m_Shader": {"file": "globalgamemanagers.assets", "ref": 20},
        "m_SavedProperties": {"m_Colors": [{"first": "_Color", "second": {"r": )" + std::to_string(r) + R"(, "g": )" + std::to_string(g) + R"(, "b": )" +
           std::to_string(b) + R"(, "a": 1}}]}}})";
}

// An unlit shader whose pixels take the vertices' colours.
inline const char* const kVertexColorShaderSource = R"({
    "name": "Test/VertexColor",
    "subShaders": [{"tags": {"RenderType": "Opaque"}, "passes": [{"name": "UNLIT", "state": {"zTest": 4, "zWrite": 1, "cull": 0},
        "program": "#version 300 es\n#ifdef VERTEX\nuniform highp vec4 hlslcc_mtx4x4quarn_ObjectToWorld[4];\nuniform highp vec4 hlslcc_mtx4x4quarn_MatrixVP[4];\nin highp vec4 in_POSITION0;\nin mediump vec4 in_COLOR0;\nout mediump vec4 vs_COLOR0;\nvoid main()\n{\n    highp vec4 world = hlslcc_mtx4x4quarn_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4quarn_ObjectToWorld[1] * in_POSITION0.y +\n        hlslcc_mtx4x4quarn_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4quarn_ObjectToWorld[3];\n    gl_Position = hlslcc_mtx4x4quarn_MatrixVP[0] * world.x + hlslcc_mtx4x4quarn_MatrixVP[1] * world.y +\n        hlslcc_mtx4x4quarn_MatrixVP[2] * world.z + hlslcc_mtx4x4quarn_MatrixVP[3] * world.w;\n    vs_COLOR0 = in_COLOR0;\n}\n#endif\n#ifdef FRAGMENT\nprecision highp float;\nin mediump vec4 vs_COLOR0;\nlayout(location = 0) out mediump vec4 SV_Target0;\nvoid main()\n{\n    SV_Target0 = vs_COLOR0;\n}\n#endif\n"}]}]
})";

// A material of the vertex colour shader (object 21 of the assets).
inline std::string VertexColorParticleMaterial(int id)
{
    return R"(
    {"id": )" + std::to_string(id) + R"(, "class": "Material", "fields": {"m_Name": "VertexColours", "m_Shader": {"file": "globalgamemanagers.assets", "ref": 21}}})";
}

// The camera's projection fields unless a test gives others.
inline const std::string kParticleSceneOrthographic = R"("orthographic": true, "orthographic size": 5)";

// The camera's place unless a test gives another: 10 units back, looking along +z.
inline const std::string kParticleSceneCameraPlace = R"("m_LocalPosition": {"x": 0, "y": 0, "z": -10})";

// The level: the camera (objects 1 to 3) with the projection fields, then the
// given objects (each starting with a newline, separated by commas).
inline std::string ParticleSceneLevel(const std::string& objects, const std::string& projection = kParticleSceneOrthographic,
                                      const std::string& cameraPlace = kParticleSceneCameraPlace)
{
    return R"([
    {"id": 1, "class": "GameObject", "fields": {"m_Name": "Main Camera", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}]}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}, )" + cameraPlace + R"(}},
    {"id": 3, "class": "Camera", "fields": {"m_GameObject": {"ref": 1}, "m_ClearFlags": 2,
        "m_BackGroundColor": {"r": 0.2, "g": 0.4, "b": 0.6, "a": 1}, "near clip plane": 0.3, "far clip plane": 100, )" +
           projection + "}}," + objects + "\n]";
}

// The sources of the whole scene: the global managers given (PlayerSettings
// and BuildSettings of level0 included), no preloaded assets, the unlit (or
// the given shader source in its place) and the vertex colour shaders.
inline std::vector<std::pair<std::string, std::string>> ParticleSceneSources(const std::string& managers, const std::string& level,
                                                                             const std::string& flatShader = std::string())
{
    const char* const manifest = R"({
    "files": [
        {"name": "globalgamemanagers", "source": "globalgamemanagers.json", "globalManagers": true},
        {"name": "globalgamemanagers.assets", "source": "globalgamemanagers.assets.json", "shaders": [{"id": 20, "source": "shaders/UnlitColor.shader.json"},
            {"id": 21, "source": "shaders/VertexColor.shader.json"}]},
        {"name": "level0", "source": "level0.json"}
    ]
})";
    return {{"manifest.json", manifest},
            {"globalgamemanagers.json", managers},
            {"globalgamemanagers.assets.json", R"([{"id": 1, "class": "PreloadData", "fields": {"m_Assets": []}}])"},
            {"level0.json", level},
            {"shaders/UnlitColor.shader.json", flatShader.empty() ? UnlitColorShaderSource("Test/UnlitColor") : flatShader},
            {"shaders/VertexColor.shader.json", kVertexColorShaderSource}};
}

// The pixel of a 1334 x 750 shot at world (x, y).
inline std::string ParticleScenePixel(const PNGPicture& picture, float x, float y)
{
    return PixelRGBFromBottom(picture, int(std::lround(667.0f + x * kParticleScenePixelsPerUnit)),
                              int(std::lround(375.0f + y * kParticleScenePixelsPerUnit)));
}

// Plays the scene of the managers and level (object 20 of the assets the
// flat shader given, else the unlit one) for `frame` frames of fixed
// `fixedDt` steps and reads the 1334 x 750 shot of the last.
class ParticleScenePixelTest : public ContentScenePixelTest
{
protected:
    void Shoot(const std::string& managers, const std::string& level, int frame, const std::string& fixedDt, PNGPicture& picture,
               const std::string& flatShader = std::string())
    {
        const std::string data = BuildScene(ParticleSceneSources(managers, level, flatShader));
        ASSERT_NO_FATAL_FAILURE(Screenshot(data, picture, frame, fixedDt));
        ASSERT_EQ(picture.width, 1334u);
        ASSERT_EQ(picture.height, 750u);
    }
};
