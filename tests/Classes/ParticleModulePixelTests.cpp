// The velocity and sub-emitter modules in the real player: a scene of the
// test's own (an orthographic camera; bursts of particles at rest without
// gravity) played headless on Mesa's software rasteriser on a fixed clock.
// In frame 15 a burst moving at a constant 2 units a second along x sits where
// the steps put it, a burst orbiting about a centre beside its emitter sits on
// the computed circle, and a burst whose particles die spawns its death
// sub-emitter's red particles where they died.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include "tests/Classes/ContentScenePixelSupport.h"

namespace ParticleModulePixelTests
{
constexpr int kShotFrame = 15;
constexpr float kFrameSeconds = 0.02f;
constexpr float kPixelsPerUnit = 75.0f; // orthographic half height 5 over 750 pixels
constexpr float kParticleSize = 0.4f;
constexpr float kLinearX = -4.0f, kLinearY = 2.0f, kLinearSpeed = 2.0f;
constexpr float kOrbitX = 3.0f, kOrbitY = 2.0f, kOrbitRate = 2.0f, kOrbitOffsetX = -1.0f;
constexpr float kDeathX = 0.0f, kDeathY = -2.0f;

const char* const kManifest = R"({
    "files": [
        {"name": "globalgamemanagers", "source": "globalgamemanagers.json", "globalManagers": true},
        {"name": "globalgamemanagers.assets", "source": "globalgamemanagers.assets.json", "shaders": [{"id": 20, "source": "shaders/UnlitColor.shader.json"}]},
        {"name": "level0", "source": "level0.json"}
    ]
})";

const char* const kManagers = R"([
    {"id": 1, "class": "PlayerSettings", "fields": {"m_ShowQuarnSplashScreen": false}},
    {"id": 11, "class": "BuildSettings", "fields": {"scenes": ["Assets/Scenes/level0.quarn"], "m_GraphicsAPIs": [11, 8]}}
])";

const char* const kPreload = R"([{"id": 1, "class": "PreloadData", "fields": {"m_Assets": []}}])";

// A world-space system at (x, y) bursting `count` particles at rest at the
// start of its cycle, rendered with the material `material`; `modules` are
// further module fields of the system (each ending in a comma).
std::string BurstSystem(int id, float x, float y, int count, float lifetime, int material, bool playOnAwake, const std::string& modules)
{
    const std::string gameObject = std::to_string(id), transform = std::to_string(id + 1), system = std::to_string(id + 2),
                      renderer = std::to_string(id + 3);
    return R"(
    {"id": )" + gameObject + R"(, "class": "GameObject", "fields": {"m_Name": "Burst)" + gameObject + R"(", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": )" + transform + R"(}}, {"component": {"ref": )" + system + R"(}}, {"component": {"ref": )" + renderer + R"(}}]}},
    {"id": )" + transform + R"(, "class": "Transform", "fields": {"m_GameObject": {"ref": )" + gameObject + R"(},
        "m_LocalPosition": {"x": )" + std::to_string(x) + R"(, "y": )" + std::to_string(y) + R"(, "z": 0}}},
    {"id": )" + system + R"(, "class": "ParticleSystem", "fields": {"m_GameObject": {"ref": )" + gameObject + R"(},
        "lengthInSec": 5, "looping": true, "playOnAwake": )" + (playOnAwake ? "true" : "false") + R"(, "moveWithTransform": 1, )" + modules + R"(
        "InitialModule": {"startLifetime": {"scalar": )" + std::to_string(lifetime) + R"(}, "startSpeed": {"scalar": 0},
            "startSize": {"scalar": 0.4}, "gravityModifier": {"scalar": 0}},
        "EmissionModule": {"rateOverTime": {"scalar": 0}, "m_BurstCount": 1,
            "m_Bursts": [{"time": 0, "countCurve": {"scalar": )" + std::to_string(count) + R"(}, "cycleCount": 1, "repeatInterval": 0.01, "probability": 1}]},
        "ShapeModule": {"enabled": false}}},
    {"id": )" + renderer + R"(, "class": "ParticleSystemRenderer", "fields": {"m_GameObject": {"ref": )" + gameObject + R"(},
        "m_Enabled": true, "m_Materials": [{"ref": )" + std::to_string(material) + R"(}]}})";
}

std::string Level()
{
    const std::string linear = R"("VelocityModule": {"enabled": true, "x": {"scalar": 2}},)";
    const std::string orbit = R"("VelocityModule": {"enabled": true, "orbitalZ": {"scalar": 2}, "orbitalOffsetX": {"scalar": -1}},)";
    // The death entry names the child system (object 52).
    const std::string death = R"("SubModule": {"enabled": true, "subEmitters": [{"emitter": {"ref": 52}, "type": 2, "properties": 0, "emitProbability": 1}]},)";
    return R"([
    {"id": 1, "class": "GameObject", "fields": {"m_Name": "Main Camera", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}]}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}, "m_LocalPosition": {"x": 0, "y": 0, "z": -10}}},
    {"id": 3, "class": "Camera", "fields": {"m_GameObject": {"ref": 1}, "m_ClearFlags": 2,
        "m_BackGroundColor": {"r": 0.2, "g": 0.4, "b": 0.6, "a": 1}, "near clip plane": 0.3, "far clip plane": 100,
        "orthographic": true, "orthographic size": 5}},
    {"id": 11, "class": "Material", "fields": {"m_Name": "White", "m_Shader": {"file": "globalgamemanagers.assets", "ref": 20},
        "m_SavedProperties": {"m_Colors": [{"first": "_Color", "second": {"r": 1, "g": 1, "b": 1, "a": 1}}]}}},
    {"id": 12, "class": "Material", "fields": {"m_Name": "Red", "m_Shader": {"file": "globalgamemanagers.assets", "ref": 20},
        "m_SavedProperties": {"m_Colors": [{"first": "_Color", "second": {"r": 1, "g": 0, "b": 0, "a": 1}}]}}},)" +
           BurstSystem(20, kLinearX, kLinearY, 20, 100.0f, 11, true, linear) + "," + BurstSystem(30, kOrbitX, kOrbitY, 20, 100.0f, 11, true, orbit) +
           "," + BurstSystem(40, kDeathX, kDeathY, 20, 0.1f, 11, true, death) + "," + BurstSystem(50, 5.0f, -4.0f, 10, 100.0f, 12, false, "") + "\n]";
}

class ParticleModulePixelTest : public ContentScenePixelTest
{
};

TEST_F(ParticleModulePixelTest, VelocityMovesAndOrbitsBurstsAndADyingBurstSpawnsItsDeathSubEmitter)
{
    const std::string data = BuildScene({{"manifest.json", kManifest},
                                         {"globalgamemanagers.json", kManagers},
                                         {"globalgamemanagers.assets.json", kPreload},
                                         {"level0.json", Level()},
                                         {"shaders/UnlitColor.shader.json", UnlitColorShaderSource("Test/UnlitColor")}});
    PNGPicture picture;
    ASSERT_NO_FATAL_FAILURE(Screenshot(data, picture, kShotFrame, "0.02"));
    ASSERT_EQ(picture.width, 1334u);
    ASSERT_EQ(picture.height, 750u);
    const std::string white = "255,255,255", red = "255,0,0", background = "51,102,153";
    auto pixelAt = [&](float x, float y) {
        return PixelRGBFromBottom(picture, int(std::lround(667.0f + x * kPixelsPerUnit)), int(std::lround(375.0f + y * kPixelsPerUnit)));
    };
    // The systems play from the player's start-up, whose three updates come
    // before frame 0 (the first emits the bursts); frame n shows n more steps.
    const float seconds = float(2 + kShotFrame) * kFrameSeconds;
    const float half = 0.5f * kParticleSize, margin = 2.0f / kPixelsPerUnit;

    const float x = kLinearX + kLinearSpeed * seconds;
    SCOPED_TRACE("linear burst at x " + std::to_string(x));
    EXPECT_EQ(pixelAt(x, kLinearY), white);
    EXPECT_EQ(pixelAt(x + half - margin, kLinearY), white);
    EXPECT_EQ(pixelAt(x - half + margin, kLinearY), white);
    EXPECT_EQ(pixelAt(x + half + margin, kLinearY), background);
    EXPECT_EQ(pixelAt(x - half - margin, kLinearY), background);
    EXPECT_EQ(pixelAt(kLinearX, kLinearY), background) << "the burst has left its emitter";

    // About the emitter's place moved by the offset, at radius 1, turned by the rate times the time.
    const float angle = kOrbitRate * seconds;
    const float centreX = kOrbitX + kOrbitOffsetX;
    const float ox = centreX + std::cos(angle), oy = kOrbitY + std::sin(angle);
    SCOPED_TRACE("orbiting burst at " + std::to_string(ox) + ", " + std::to_string(oy));
    EXPECT_EQ(pixelAt(ox, oy), white);
    for (const float side : {-1.0f, 1.0f})
    {
        EXPECT_EQ(pixelAt(ox + side * (half - margin), oy), white);
        EXPECT_EQ(pixelAt(ox, oy + side * (half - margin)), white);
        EXPECT_EQ(pixelAt(ox + side * (half + margin), oy), background);
        EXPECT_EQ(pixelAt(ox, oy + side * (half + margin)), background);
    }
    EXPECT_EQ(pixelAt(kOrbitX, kOrbitY), background) << "the burst has turned away from its start";

    EXPECT_EQ(pixelAt(kDeathX, kDeathY), red) << "the dead burst's place holds the sub-emitter's particles";
    EXPECT_EQ(pixelAt(kDeathX + half + margin, kDeathY), background);
    EXPECT_EQ(pixelAt(5.0f, -4.0f), background) << "the sub-emitter plays only when its parent's particles die";
}
} // namespace ParticleModulePixelTests
