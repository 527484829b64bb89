#pragma once
// The content sources of the particle scenes that the player tests shoot: an
// orthographic camera 10 units back (half height 5 over 750 pixels, so 75
// pixels a unit) clearing to (0.2, 0.4, 0.6), flat materials on the unlit
// shader, and world-space systems that burst particles at rest; and the
// pixel of a screenshot at a point of the world's z = 0 plane.
#include <cmath>
#include <string>
#include <utility>
#include <vector>
#include "tests/Classes/ContentScenePixelSupport.h"

constexpr float kParticleScenePixelsPerUnit = 75.0f;
// The colours of a shot: the camera's background, the flat materials.
inline const std::string kParticleSceneBackground = "51,102,153";

// A system of objects id to id + 3 at (x, y), bursting `count` particles at
// rest at the start of its cycle after the start delay; `modules` are
// further fields of the system, each followed by a comma.
struct ParticleBurstSource
{
    ParticleBurstSource(int inId, float inX, float inY) : id(inId), x(inX), y(inY) {}
    int id;
    float x;
    float y;
    int count = 20;
    float lifetime = 100.0f;
    float startDelay = 0.0f;
    float gravityModifier = 0.0f;
    float rate = 0.0f; // emitted each second beside the burst
    int material = 11;
    bool playOnAwake = true;
    std::string modules;
};

inline std::string ParticleBurstSystem(const ParticleBurstSource& s)
{
    const std::string gameObject = std::to_string(s.id), transform = std::to_string(s.id + 1), system = std::to_string(s.id + 2),
                      renderer = std::to_string(s.id + 3);
    return R"(
    {"id": )" + gameObject + R"(, "class": "GameObject", "fields": {"m_Name": "Burst)" + gameObject + R"(", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": )" + transform + R"(}}, {"component": {"ref": )" + system + R"(}}, {"component": {"ref": )" + renderer + R"(}}]}},
    {"id": )" + transform + R"(, "class": "Transform", "fields": {"m_GameObject": {"ref": )" + gameObject + R"(},
        "m_LocalPosition": {"x": )" + std::to_string(s.x) + R"(, "y": )" + std::to_string(s.y) + R"(, "z": 0}}},
    {"id": )" + system + R"(, "class": "ParticleSystem", "fields": {"m_GameObject": {"ref": )" + gameObject + R"(},
        "lengthInSec": 5, "looping": true, "playOnAwake": )" + (s.playOnAwake ? "true" : "false") + R"(, "moveWithTransform": 1,
        "startDelay": {"scalar": )" + std::to_string(s.startDelay) + R"(}, )" + s.modules + R"(
        "InitialModule": {"startLifetime": {"scalar": )" + std::to_string(s.lifetime) + R"(}, "startSpeed": {"scalar": 0}, "startSize": {"scalar": 0.4},
            "gravityModifier": {"scalar": )" + std::to_string(s.gravityModifier) + R"(}, "startColor": {"minMaxState": 0, "maxColor": {"r": 1, "g": 1, "b": 1, "a": 1}}},
        "EmissionModule": {"rateOverTime": {"scalar": )" + std::to_string(s.rate) + R"(}, "m_BurstCount": 1,
            "m_Bursts": [{"time": 0, "countCurve": {"scalar": )" + std::to_string(s.count) + R"(}, "cycleCount": 1, "repeatInterval": 0.01, "probability": 1}]},
        "ShapeModule": {"enabled": false}}},
    {"id": )" + renderer + R"(, "class": "ParticleSystemRenderer", "fields": {"m_GameObject": {"ref": )" + gameObject + R"(},
        "m_Enabled": true, "m_Materials": [{"ref": )" + std::to_string(s.material) + R"(}]}})";
}

// A material of the unlit shader (object 20 of the assets) in one colour.
inline std::string FlatParticleMaterial(int id, const std::string& name, float r, float g, float b)
{
    return R"(
    {"id": )" + std::to_string(id) + R"(, "class": "Material", "fields": {"m_Name": ")" + name + R"(", "m_Shader": {"file": "globalgamemanagers.assets", "ref": 20},
        "m_SavedProperties": {"m_Colors": [{"first": "_Color", "second": {"r": )" + std::to_string(r) + R"(, "g": )" + std::to_string(g) + R"(, "b": )" +
           std::to_string(b) + R"(, "a": 1}}]}}})";
}

// The level: the camera (objects 1 to 3), then the given objects (each
// starting with a newline, separated by commas).
inline std::string ParticleSceneLevel(const std::string& objects)
{
    return R"([
    {"id": 1, "class": "GameObject", "fields": {"m_Name": "Main Camera", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}]}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}, "m_LocalPosition": {"x": 0, "y": 0, "z": -10}}},
    {"id": 3, "class": "Camera", "fields": {"m_GameObject": {"ref": 1}, "m_ClearFlags": 2,
        "m_BackGroundColor": {"r": 0.2, "g": 0.4, "b": 0.6, "a": 1}, "near clip plane": 0.3, "far clip plane": 100,
        "orthographic": true, "orthographic size": 5}},)" +
           objects + "\n]";
}

// The sources of the whole scene: the global managers given (PlayerSettings
// and BuildSettings of level0 included), no preloaded assets, the unlit shader.
inline std::vector<std::pair<std::string, std::string>> ParticleSceneSources(const std::string& managers, const std::string& level)
{
    const char* const manifest = R"({
    "files": [
        {"name": "globalgamemanagers", "source": "globalgamemanagers.json", "globalManagers": true},
        {"name": "globalgamemanagers.assets", "source": "globalgamemanagers.assets.json", "shaders": [{"id": 20, "source": "shaders/UnlitColor.shader.json"}]},
        {"name": "level0", "source": "level0.json"}
    ]
})";
    return {{"manifest.json", manifest},
            {"globalgamemanagers.json", managers},
            {"globalgamemanagers.assets.json", R"([{"id": 1, "class": "PreloadData", "fields": {"m_Assets": []}}])"},
            {"level0.json", level},
            {"shaders/UnlitColor.shader.json", UnlitColorShaderSource("Test/UnlitColor")}};
}

// The pixel of a 1334 x 750 shot at world (x, y).
inline std::string ParticleScenePixel(const PNGPicture& picture, float x, float y)
{
    return PixelRGBFromBottom(picture, int(std::lround(667.0f + x * kParticleScenePixelsPerUnit)),
                              int(std::lround(375.0f + y * kParticleScenePixelsPerUnit)));
}

// Plays the scene of the managers and level for `frame` frames of fixed
// `fixedDt` steps and reads the 1334 x 750 shot of the last.
class ParticleScenePixelTest : public ContentScenePixelTest
{
protected:
    void Shoot(const std::string& managers, const std::string& level, int frame, const std::string& fixedDt, PNGPicture& picture)
    {
        const std::string data = BuildScene(ParticleSceneSources(managers, level));
        ASSERT_NO_FATAL_FAILURE(Screenshot(data, picture, frame, fixedDt));
        ASSERT_EQ(picture.width, 1334u);
        ASSERT_EQ(picture.height, 750u);
    }
};
