// Particles in the real player, played headless on Mesa's software
// rasteriser on a fixed clock, in scenes of the test's own. A burst of 20
// white particles at rest under the physics gravity (an orthographic camera,
// gravity modifier 1, the physics manager's gravity): in frame 15 the burst
// is white where the step rule puts it and the emitter's place shows the
// background; a second system with a start delay of 1 s shows nothing. One
// still particle of its own colour seen by a perspective camera: its quad
// covers the projection of its size about its emitter, no more.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "tests/Classes/ContentScenePixelSupport.h"

namespace
{
constexpr int kShotFrame = 15;
// The time manager's delta before real frame times, and below the
// particles' longest step: one step of the same length in every update.
constexpr float kFrameSeconds = 0.02f;
constexpr float kGravity = 20.0f; // the physics manager's, far from the standard 9.81
constexpr float kParticleSize = 0.4f;
constexpr float kPixelsPerUnit = 75.0f; // orthographic half height 5 over 750 pixels
constexpr float kEmitterX = -3.0f, kEmitterY = 2.0f;
constexpr float kDelayedX = 3.0f;

const char* const kParticlePixelManifest = R"({
    "files": [
        {"name": "globalgamemanagers", "source": "globalgamemanagers.json", "globalManagers": true},
        {"name": "globalgamemanagers.assets", "source": "globalgamemanagers.assets.json", "shaders": [{"id": 20, "source": "shaders/UnlitColor.shader.json"}]},
        {"name": "level0", "source": "level0.json"}
    ]
})";

const char* const kParticlePixelManagers = R"([
    {"id": 1, "class": "PlayerSettings", "fields": {"m_ShowQuarnSplashScreen": false}},
    {"id": 10, "class": "PhysicsManager", "fields": {"m_Gravity": {"x": 0, "y": -20, "z": 0}}},
    {"id": 11, "class": "BuildSettings", "fields": {"scenes": ["Assets/Scenes/level0.quarn"], "m_GraphicsAPIs": [11, 8]}}
])";

const char* const kParticlePixelPreload = R"([{"id": 1, "class": "PreloadData", "fields": {"m_Assets": []}}])";

// A world-space system at (x, y) bursting 20 particles at rest at the cycle's
// start, after the start delay.
std::string BurstSystem(int id, float x, float y, float startDelay)
{
    const std::string gameObject = std::to_string(id), transform = std::to_string(id + 1), system = std::to_string(id + 2),
                      renderer = std::to_string(id + 3);
    return R"(
    {"id": )" + gameObject + R"(, "class": "GameObject", "fields": {"m_Name": "Burst)" + gameObject + R"(", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": )" + transform + R"(}}, {"component": {"ref": )" + system + R"(}}, {"component": {"ref": )" + renderer + R"(}}]}},
    {"id": )" + transform + R"(, "class": "Transform", "fields": {"m_GameObject": {"ref": )" + gameObject + R"(},
        "m_LocalPosition": {"x": )" + std::to_string(x) + R"(, "y": )" + std::to_string(y) + R"(, "z": 0}}},
    {"id": )" + system + R"(, "class": "ParticleSystem", "fields": {"m_GameObject": {"ref": )" + gameObject + R"(},
        "lengthInSec": 5, "looping": true, "playOnAwake": true, "moveWithTransform": 1, "startDelay": {"scalar": )" +
           std::to_string(startDelay) + R"(},
        "InitialModule": {"startLifetime": {"scalar": 100}, "startSpeed": {"scalar": 0}, "startSize": {"scalar": 0.4},
            "gravityModifier": {"scalar": 1}, "startColor": {"minMaxState": 0, "maxColor": {"r": 1, "g": 1, "b": 1, "a": 1}}},
        "EmissionModule": {"rateOverTime": {"scalar": 0}, "m_BurstCount": 1,
            "m_Bursts": [{"time": 0, "countCurve": {"scalar": 20}, "cycleCount": 1, "repeatInterval": 0.01, "probability": 1}]},
        "ShapeModule": {"enabled": false}}},
    {"id": )" + renderer + R"(, "class": "ParticleSystemRenderer", "fields": {"m_GameObject": {"ref": )" + gameObject + R"(},
        "m_Enabled": true, "m_Materials": [{"ref": 11}]}})";
}

// A camera 10 units back clearing to (0.2, 0.4, 0.6), with the projection's
// fields, and a white material (id 11) on the scene's shader.
std::string CameraAndMaterial(const std::string& projection, const char* materialName)
{
    return R"(
    {"id": 1, "class": "GameObject", "fields": {"m_Name": "Main Camera", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}]}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}, "m_LocalPosition": {"x": 0, "y": 0, "z": -10}}},
    {"id": 3, "class": "Camera", "fields": {"m_GameObject": {"ref": 1}, "m_ClearFlags": 2,
        "m_BackGroundColor": {"r": 0.2, "g": 0.4, "b": 0.6, "a": 1}, "near clip plane": 0.3, "far clip plane": 100, )" +
           projection + R"(}},
    {"id": 11, "class": "Material", "fields": {"m_Name": ")" + materialName + R"(", "m_Shader": {"file": "globalgamemanagers.assets", "ref": 20},
        "m_SavedProperties": {"m_Colors": [{"first": "_Color", "second": {"r": 1, "g": 1, "b": 1, "a": 1}}]}}},)";
}

// An orthographic camera (half height 5); the white material on the unlit
// shader; the two systems.
std::string ParticlePixelLevel()
{
    return "[" + CameraAndMaterial(R"("orthographic": true, "orthographic size": 5)", "White") + BurstSystem(20, kEmitterX, kEmitterY, 0.0f) +
           "," + BurstSystem(30, kDelayedX, kEmitterY, 1.0f) + "\n]";
}

// How far the burst has fallen after the steps that followed its birth (at
// rest, at the end of its system's first step): each step first adds gravity
// times the step to the velocity and then moves by velocity times the step.
float FallenDistance(int steps)
{
    float velocity = 0.0f, fallen = 0.0f;
    for (int step = 0; step < steps; ++step)
    {
        velocity += kGravity * kFrameSeconds;
        fallen += velocity * kFrameSeconds;
    }
    return fallen;
}

class ParticlePixelTest : public ContentScenePixelTest
{
};

TEST_F(ParticlePixelTest, ABurstFallsByTheStepRuleUnderThePhysicsGravityAndADelayedOneShowsNothingYet)
{
    const std::string data = BuildScene({{"manifest.json", kParticlePixelManifest},
                                         {"globalgamemanagers.json", kParticlePixelManagers},
                                         {"globalgamemanagers.assets.json", kParticlePixelPreload},
                                         {"level0.json", ParticlePixelLevel()},
                                         {"shaders/UnlitColor.shader.json", UnlitColorShaderSource("Test/UnlitColor")}});
    PNGPicture picture;
    ASSERT_NO_FATAL_FAILURE(Screenshot(data, picture, kShotFrame, "0.02"));
    ASSERT_EQ(picture.width, 1334u);
    ASSERT_EQ(picture.height, 750u);
    const std::string white = "255,255,255", background = "51,102,153";
    auto pixelAt = [&](float x, float y) {
        return PixelRGBFromBottom(picture, int(std::lround(667.0f + x * kPixelsPerUnit)), int(std::lround(375.0f + y * kPixelsPerUnit)));
    };
    // The systems play from the player's start-up, whose three updates come
    // before frame 0 (the first emits the burst); frame n shows n more.
    const float centre = kEmitterY - FallenDistance(2 + kShotFrame);
    const float half = 0.5f * kParticleSize, margin = 2.0f / kPixelsPerUnit;
    SCOPED_TRACE("centre " + std::to_string(centre));
    EXPECT_EQ(pixelAt(kEmitterX, centre), white);
    EXPECT_EQ(pixelAt(kEmitterX, centre + half - margin), white);
    EXPECT_EQ(pixelAt(kEmitterX, centre - half + margin), white);
    EXPECT_EQ(pixelAt(kEmitterX, centre + half + margin), background);
    EXPECT_EQ(pixelAt(kEmitterX, centre - half - margin), background);
    EXPECT_EQ(pixelAt(kEmitterX, kEmitterY), background) << "the burst has left its emitter";
    EXPECT_EQ(pixelAt(kDelayedX, kEmitterY), background) << "the delayed system has not started";
    EXPECT_EQ(pixelAt(kDelayedX, centre), background);
}

// A perspective camera (60 degrees of height); one world-space particle at
// rest, 2 units wide, in (1, 0.5, 0.25), drawn with the game's particle shader.
constexpr float kStillX = 1.5f, kStillY = -1.0f, kStillSize = 2.0f;

std::string StillParticleLevel()
{
    return "[" + CameraAndMaterial(R"("field of view": 60)", "ParticleDefault") + R"(
    {"id": 20, "class": "GameObject", "fields": {"m_Name": "Still", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 21}}, {"component": {"ref": 22}}, {"component": {"ref": 23}}]}},
    {"id": 21, "class": "Transform", "fields": {"m_GameObject": {"ref": 20}, "m_LocalPosition": {"x": 1.5, "y": -1, "z": 0}}},
    {"id": 22, "class": "ParticleSystem", "fields": {"m_GameObject": {"ref": 20}, "lengthInSec": 5, "looping": true, "playOnAwake": true,
        "moveWithTransform": 1,
        "InitialModule": {"startLifetime": {"scalar": 100}, "startSpeed": {"scalar": 0}, "startSize": {"scalar": 2},
            "startColor": {"minMaxState": 0, "maxColor": {"r": 1, "g": 0.5, "b": 0.25, "a": 1}}},
        "EmissionModule": {"rateOverTime": {"scalar": 0}, "m_BurstCount": 1,
            "m_Bursts": [{"time": 0, "countCurve": {"scalar": 1}, "cycleCount": 1, "repeatInterval": 0.01, "probability": 1}]},
        "ShapeModule": {"enabled": false}}},
    {"id": 23, "class": "ParticleSystemRenderer", "fields": {"m_GameObject": {"ref": 20}, "m_Enabled": true, "m_Materials": [{"ref": 11}]}}
]
)";
}

TEST_F(ParticlePixelTest, OneStillParticleShowsItsColourOverItsProjectedQuadAndTheBackgroundJustOutside)
{
    const std::string data = BuildScene({{"manifest.json", kParticlePixelManifest},
                                         {"globalgamemanagers.json", kParticlePixelManagers},
                                         {"globalgamemanagers.assets.json", kParticlePixelPreload},
                                         {"level0.json", StillParticleLevel()},
                                         {"shaders/UnlitColor.shader.json", GameShaderSource("Sprites-Default.shader.json")}});
    PNGPicture picture;
    ASSERT_NO_FATAL_FAILURE(Screenshot(data, picture, 4, "0.02"));
    ASSERT_EQ(picture.height, 750u);
    // 10 units in front of the camera one unit spans 375 / tan(30 degrees) / 10 pixels.
    const float pixelsPerUnit = 375.0f / std::tan(0.52359878f) / 10.0f;
    const float centreX = 667.0f + kStillX * pixelsPerUnit, centreY = 375.0f + kStillY * pixelsPerUnit;
    const float half = 0.5f * kStillSize * pixelsPerUnit;
    auto pixelAt = [&](float dx, float dy) {
        return PixelRGBFromBottom(picture, int(std::lround(centreX + dx)), int(std::lround(centreY + dy)));
    };
    const std::string colour = "255,128,64", background = "51,102,153";
    EXPECT_EQ(pixelAt(0.0f, 0.0f), colour) << "the projected centre";
    for (const float inside : {half - 3.0f, -(half - 3.0f)})
    {
        EXPECT_EQ(pixelAt(inside, 0.0f), colour);
        EXPECT_EQ(pixelAt(0.0f, inside), colour);
    }
    for (const float outside : {half + 3.0f, -(half + 3.0f)})
    {
        EXPECT_EQ(pixelAt(outside, 0.0f), background);
        EXPECT_EQ(pixelAt(0.0f, outside), background);
    }
}
} // namespace
