// Particles falling under the physics gravity in the real player: a scene of
// the test's own (an orthographic camera, a burst of 20 white particles at
// rest with gravity modifier 1, the physics manager's gravity), played
// headless on Mesa's software rasteriser on a fixed clock. In frame 15 the
// burst is white where the step rule puts it and the emitter's place shows
// the background; a second system with a start delay of 1 s shows nothing.
// In a second scene a constant force pushes one burst and a speed limit
// holds a launched one, each where the summed steps put it in frame 30.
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

// What a burst system may add to the falling burst: its start speed along
// its forward axis, turned to +x or not, the gravity modifier and further
// modules' fields.
struct BurstOptions
{
    float startSpeed = 0.0f;
    bool forwardAlongX = false;
    float gravityModifier = 1.0f;
    std::string modules;
};

// A world-space system at (x, y) bursting 20 particles at rest at the cycle's
// start, after the start delay.
std::string BurstSystem(int id, float x, float y, float startDelay, const BurstOptions& options = BurstOptions())
{
    const std::string gameObject = std::to_string(id), transform = std::to_string(id + 1), system = std::to_string(id + 2),
                      renderer = std::to_string(id + 3);
    return R"(
    {"id": )" + gameObject + R"(, "class": "GameObject", "fields": {"m_Name": "Burst)" + gameObject + R"(", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": )" + transform + R"(}}, {"component": {"ref": )" + system + R"(}}, {"component": {"ref": )" + renderer + R"(}}]}},
    {"id": )" + transform + R"(, "class": "Transform", "fields": {"m_GameObject": {"ref": )" + gameObject + R"(},
        "m_LocalPosition": {"x": )" + std::to_string(x) + R"(, "y": )" + std::to_string(y) + R"(, "z": 0}, "m_LocalRotation": )" +
           (options.forwardAlongX ? R"({"x": 0, "y": 0.70710678, "z": 0, "w": 0.70710678})" : R"({"x": 0, "y": 0, "z": 0, "w": 1})") + R"(}},
    {"id": )" + system + R"(, "class": "ParticleSystem", "fields": {"m_GameObject": {"ref": )" + gameObject + R"(},
        "lengthInSec": 5, "looping": true, "playOnAwake": true, "moveWithTransform": 1, "startDelay": {"scalar": )" +
           std::to_string(startDelay) + R"(},
        "InitialModule": {"startLifetime": {"scalar": 100}, "startSpeed": {"scalar": )" + std::to_string(options.startSpeed) +
           R"(}, "startSize": {"scalar": 0.4},
            "gravityModifier": {"scalar": )" + std::to_string(options.gravityModifier) +
           R"(}, "startColor": {"minMaxState": 0, "maxColor": {"r": 1, "g": 1, "b": 1, "a": 1}}},
        "EmissionModule": {"rateOverTime": {"scalar": 0}, "m_BurstCount": 1,
            "m_Bursts": [{"time": 0, "countCurve": {"scalar": 20}, "cycleCount": 1, "repeatInterval": 0.01, "probability": 1}]},
        "ShapeModule": {"enabled": false})" + options.modules + R"(}},
    {"id": )" + renderer + R"(, "class": "ParticleSystemRenderer", "fields": {"m_GameObject": {"ref": )" + gameObject + R"(},
        "m_Enabled": true, "m_Materials": [{"ref": 11}]}})";
}

// An orthographic camera 10 units back (half height 5) clearing to
// (0.2, 0.4, 0.6) and the white material on the unlit shader, then the systems.
std::string ParticlePixelLevel(const std::string& systems)
{
    return R"([
    {"id": 1, "class": "GameObject", "fields": {"m_Name": "Main Camera", "m_IsActive": 1,
        "m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}]}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}, "m_LocalPosition": {"x": 0, "y": 0, "z": -10}}},
    {"id": 3, "class": "Camera", "fields": {"m_GameObject": {"ref": 1}, "m_ClearFlags": 2,
        "m_BackGroundColor": {"r": 0.2, "g": 0.4, "b": 0.6, "a": 1}, "near clip plane": 0.3, "far clip plane": 100,
        "orthographic": true, "orthographic size": 5}},
    {"id": 11, "class": "Material", "fields": {"m_Name": "White", "m_Shader": {"file": "globalgamemanagers.assets", "ref": 20},
        "m_SavedProperties": {"m_Colors": [{"first": "_Color", "second": {"r": 1, "g": 1, "b": 1, "a": 1}}]}}},)" +
           systems + "\n]";
}

// How far a burst born at rest (at the end of its system's first step) has
// gone under a constant acceleration after the steps that followed: each
// step first adds the acceleration times the step to the velocity and then
// moves by velocity times the step.
float AcceleratedDistance(float acceleration, int steps)
{
    float velocity = 0.0f, distance = 0.0f;
    for (int step = 0; step < steps; ++step)
    {
        velocity += acceleration * kFrameSeconds;
        distance += velocity * kFrameSeconds;
    }
    return distance;
}

float FallenDistance(int steps)
{
    return AcceleratedDistance(kGravity, steps);
}

class ParticlePixelTest : public ContentScenePixelTest
{
};

TEST_F(ParticlePixelTest, ABurstFallsByTheStepRuleUnderThePhysicsGravityAndADelayedOneShowsNothingYet)
{
    const std::string data = BuildScene({{"manifest.json", kParticlePixelManifest},
                                         {"globalgamemanagers.json", kParticlePixelManagers},
                                         {"globalgamemanagers.assets.json", kParticlePixelPreload},
                                         {"level0.json", ParticlePixelLevel(BurstSystem(20, kEmitterX, kEmitterY, 0.0f) + "," +
                                                                             BurstSystem(30, kDelayedX, kEmitterY, 1.0f))},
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

// Beside each other: a burst at rest pushed by a constant world force (2, 0,
// 0), and a burst launched at 4 units/s along +x under a speed limit of 1
// that removes all of the excess at once.
constexpr int kMovingShotFrame = 30;
constexpr float kForce = 2.0f;
constexpr float kPushedX = -6.0f, kPushedY = 2.0f;
constexpr float kLimitedX = -6.0f, kLimitedY = -2.0f;

TEST_F(ParticlePixelTest, AForcePushesOneBurstAndASpeedLimitHoldsTheOtherByTheStepRule)
{
    BurstOptions pushed;
    pushed.gravityModifier = 0.0f;
    pushed.modules = R"(, "ForceModule": {"enabled": true, "x": {"scalar": 2}, "inWorldSpace": true})";
    BurstOptions limited;
    limited.gravityModifier = 0.0f;
    limited.startSpeed = 4.0f;
    limited.forwardAlongX = true;
    limited.modules = R"(, "ClampVelocityModule": {"enabled": true, "magnitude": {"scalar": 1}, "dampen": 1})";
    const std::string systems = BurstSystem(20, kPushedX, kPushedY, 0.0f, pushed) + "," + BurstSystem(30, kLimitedX, kLimitedY, 0.0f, limited);
    const std::string data = BuildScene({{"manifest.json", kParticlePixelManifest},
                                         {"globalgamemanagers.json", kParticlePixelManagers},
                                         {"globalgamemanagers.assets.json", kParticlePixelPreload},
                                         {"level0.json", ParticlePixelLevel(systems)},
                                         {"shaders/UnlitColor.shader.json", UnlitColorShaderSource("Test/UnlitColor")}});
    PNGPicture picture;
    ASSERT_NO_FATAL_FAILURE(Screenshot(data, picture, kMovingShotFrame, "0.02"));
    const std::string white = "255,255,255", background = "51,102,153";
    auto pixelAt = [&](float x, float y) {
        return PixelRGBFromBottom(picture, int(std::lround(667.0f + x * kPixelsPerUnit)), int(std::lround(375.0f + y * kPixelsPerUnit)));
    };
    const float half = 0.5f * kParticleSize, margin = 2.0f / kPixelsPerUnit;
    // Born at the end of the first start-up update, then two more of them
    // and the shot's frames. The limited burst starts at 4 units/s and its
    // first, tiny part step already takes it down to 1.
    const int steps = 2 + kMovingShotFrame;
    const float pushedCentre = kPushedX + AcceleratedDistance(kForce, steps);
    const float limitedCentre = kLimitedX + 1.0f * kFrameSeconds * float(steps);
    const struct
    {
        const char* name;
        float start, centre, y;
    } bursts[] = {{"pushed", kPushedX, pushedCentre, kPushedY}, {"limited", kLimitedX, limitedCentre, kLimitedY}};
    for (const auto& burst : bursts)
    {
        SCOPED_TRACE(std::string(burst.name) + " at " + std::to_string(burst.centre));
        EXPECT_EQ(pixelAt(burst.centre, burst.y), white);
        EXPECT_EQ(pixelAt(burst.centre - half + margin, burst.y), white);
        EXPECT_EQ(pixelAt(burst.centre + half - margin, burst.y), white);
        EXPECT_EQ(pixelAt(burst.centre - half - margin, burst.y), background);
        EXPECT_EQ(pixelAt(burst.centre + half + margin, burst.y), background);
        EXPECT_EQ(pixelAt(burst.start, burst.y), background) << "the burst has left its emitter";
    }
}
} // namespace
