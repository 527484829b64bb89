// The velocity and sub-emitter modules in the real player: a scene of the
// test's own (an orthographic camera; bursts of particles at rest without
// gravity) played headless on Mesa's software rasteriser on a fixed clock.
// In frame 15 a burst moving at a constant 2 units a second along x sits where
// the steps put it, a burst orbiting about a centre beside its emitter sits on
// the computed circle, and a burst whose particles die spawns its death
// sub-emitter's red particles where they died. In frame 60 a burst dropped
// onto a plane at y = 0 with bounce 0 rests on it, a burst inside a trigger
// box that kills what is inside is gone, and a parent moving along x leaves
// its red birth sub-emitter's particles along its path. In frame 15 too a
// burst pushed by one-dimensional noise of a fixed seed sits where the
// reference kernel's steps put it, and the linear burst, whose external
// forces module is on with nothing to gather, is where it would be without;
// and a burst coloured by its speed shows the colour of its gradient's middle.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include "tests/Classes/ParticleScenePixelSupport.h"
#include "tests/Modules/ParticleSystem/Modules/NoiseReferenceKernels.h"

namespace ParticleModulePixelTests
{
constexpr int kShotFrame = 15;
constexpr float kFrameSeconds = 0.02f;
constexpr float kParticleSize = 0.4f;
constexpr float kLinearX = -4.0f, kLinearY = 2.0f, kLinearSpeed = 2.0f;
constexpr float kOrbitX = 3.0f, kOrbitY = 2.0f, kOrbitRate = 2.0f, kOrbitOffsetX = -1.0f;
constexpr float kDeathX = 0.0f, kDeathY = -2.0f;
constexpr float kChildX = 5.0f, kChildY = -4.0f;
constexpr float kNoiseX = -4.0f, kNoiseY = -2.0f, kNoiseStrength = 3.0f;
constexpr uint32_t kNoiseSeed = 1234;
// Moving at s along x, coloured by speed over (0, 2 s) from black to white: half-way, 127.
constexpr float kSpeedColorX = -7.0f, kSpeedColorY = -4.0f, kSpeedColorSpeed = 2.0f;

const char* const kManagers = R"([
    {"id": 1, "class": "PlayerSettings", "fields": {"m_ShowQuarnSplashScreen": false}},
    {"id": 11, "class": "BuildSettings", "fields": {"scenes": ["Assets/Scenes/level0.quarn"], "m_GraphicsAPIs": [11, 8]}}
])";

// The white and red materials; the linear, orbiting and dying bursts (white)
// and the dying one's death sub-emitter (red, objects 50 to 53, not playing
// by itself).
std::string Level()
{
    ParticleBurstSource linear{20, kLinearX, kLinearY};
    linear.modules = R"("VelocityModule": {"enabled": true, "x": {"scalar": 2}}, "ExternalForcesModule": {"enabled": true},)";
    ParticleBurstSource orbit{30, kOrbitX, kOrbitY};
    orbit.modules = R"("VelocityModule": {"enabled": true, "orbitalZ": {"scalar": 2}, "orbitalOffsetX": {"scalar": -1}},)";
    ParticleBurstSource dying{40, kDeathX, kDeathY};
    dying.lifetime = 0.1f;
    dying.modules = R"("SubModule": {"enabled": true, "subEmitters": [{"emitter": {"ref": 52}, "type": 2, "properties": 0, "emitProbability": 1}]},)";
    ParticleBurstSource child{50, kChildX, kChildY};
    child.count = 10;
    child.material = 12;
    child.playOnAwake = false;
    ParticleBurstSource noisy{90, kNoiseX, kNoiseY};
    noisy.modules = R"("autoRandomSeed": false, "randomSeed": )" + std::to_string(kNoiseSeed) +
                    R"(, "NoiseModule": {"enabled": true, "quality": 0, "strength": {"scalar": )" + std::to_string(kNoiseStrength) + R"(}},)";
    ParticleBurstSource bySpeed{100, kSpeedColorX, kSpeedColorY};
    bySpeed.startSpeed = kSpeedColorSpeed;
    bySpeed.forwardAlongX = true;
    bySpeed.material = 13;
    bySpeed.modules = R"("ColorBySpeedModule": {"enabled": true, "range": {"x": 0, "y": )" + std::to_string(2.0f * kSpeedColorSpeed) +
                      R"(}, "gradient": {"minMaxState": 1, "maxGradient": {"key0": {"r": 0, "g": 0, "b": 0, "a": 1}, "key1": {"r": 1, "g": 1, "b": 1, "a": 1},
            "ctime0": 0, "ctime1": 65535, "atime0": 0, "atime1": 65535, "m_NumColorKeys": 2, "m_NumAlphaKeys": 2, "m_Mode": 0}}},)";
    return ParticleSceneLevel(FlatParticleMaterial(11, "White", 1.0f, 1.0f, 1.0f) + "," + FlatParticleMaterial(12, "Red", 1.0f, 0.0f, 0.0f) + "," +
                              VertexColorParticleMaterial(13) + "," + ParticleBurstSystem(linear) + "," + ParticleBurstSystem(orbit) + "," +
                              ParticleBurstSystem(dying) + "," + ParticleBurstSystem(child) + "," + ParticleBurstSystem(noisy) + "," +
                              ParticleBurstSystem(bySpeed));
}

class ParticleModulePixelTest : public ParticleScenePixelTest
{
};

TEST_F(ParticleModulePixelTest, VelocityMovesAndOrbitsBurstsAndADyingBurstSpawnsItsDeathSubEmitter)
{
    PNGPicture picture;
    ASSERT_NO_FATAL_FAILURE(Shoot(kManagers, Level(), kShotFrame, "0.02", picture));
    const std::string white = "255,255,255", red = "255,0,0", background = kParticleSceneBackground;
    auto pixelAt = [&](float x, float y) { return ParticleScenePixel(picture, x, y); };
    // The systems play from the player's start-up, whose three updates come
    // before frame 0 (the first emits the bursts); frame n shows n more steps.
    const float seconds = float(2 + kShotFrame) * kFrameSeconds;
    const float half = 0.5f * kParticleSize, margin = 2.0f / kParticleScenePixelsPerUnit;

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
    EXPECT_EQ(pixelAt(kChildX, kChildY), background) << "the sub-emitter plays only when its parent's particles die";

    // The noise burst, stepped by the reference kernel from its emitter (all
    // its particles share the place, so they share every push).
    NoiseModule noise(kMemTempAlloc);
    noise.m_Quality = 0;
    noise.m_Strength.Reset(kMinMaxCurveScalar, kNoiseStrength);
    float offsets[3];
    NoiseReference::Offsets(kNoiseSeed, offsets);
    float p[3] = {kNoiseX, kNoiseY, 0.0f};
    for (int step = 0; step < 2 + kShotFrame; ++step)
    {
        float v[3];
        NoiseReference::Vector(noise, 1, p[0] + offsets[0], p[1] + offsets[1], p[2] + offsets[2], v);
        for (int k = 0; k < 3; ++k)
            p[k] += (1.0f / 0.5f) * kNoiseStrength * v[k] * kFrameSeconds;
    }
    SCOPED_TRACE("noise burst at " + std::to_string(p[0]) + ", " + std::to_string(p[1]));
    const float moved = std::hypot(p[0] - kNoiseX, p[1] - kNoiseY);
    ASSERT_GT(moved, half + 2.0f * margin) << "the field moves the burst off its emitter";
    for (const float side : {-1.0f, 1.0f})
    {
        EXPECT_EQ(pixelAt(p[0] + side * (half - 2.0f * margin), p[1]), white);
        EXPECT_EQ(pixelAt(p[0], p[1] + side * (half - 2.0f * margin)), white);
    }
    EXPECT_EQ(pixelAt(kNoiseX, kNoiseY), background);

    // White particles tinted by their speed show 127 of 255 where their speed put them.
    const float sx = kSpeedColorX + kSpeedColorSpeed * seconds;
    SCOPED_TRACE("burst coloured by speed at x " + std::to_string(sx));
    EXPECT_EQ(pixelAt(sx, kSpeedColorY), "127,127,127");
    EXPECT_EQ(pixelAt(sx + half - margin, kSpeedColorY), "127,127,127");
    EXPECT_EQ(pixelAt(sx + half + margin, kSpeedColorY), background);
}
// Dropped under gravity onto the plane y = 0 (objects 60, 61), inside a
// trigger box (70 to 72), and a parent (moving along x) of red birth
// children (80 to 83, emitting 20 a second).
constexpr int kLateShotFrame = 60;
constexpr float kDropX = -5.0f, kDropY = 3.0f;
constexpr float kBoxX = 3.0f, kBoxY = 2.0f;
constexpr float kTrailX = -4.0f, kTrailY = -3.0f, kTrailSpeed = 3.0f;

const char* const kGravityManagers = R"([
    {"id": 1, "class": "PlayerSettings", "fields": {"m_ShowQuarnSplashScreen": false}},
    {"id": 10, "class": "PhysicsManager", "fields": {"m_Gravity": {"x": 0, "y": -20, "z": 0}}},
    {"id": 11, "class": "BuildSettings", "fields": {"scenes": ["Assets/Scenes/level0.quarn"], "m_GraphicsAPIs": [11, 8]}}
])";

std::string CollisionLevel()
{
    ParticleBurstSource dropped{20, kDropX, kDropY};
    dropped.count = 10;
    dropped.gravityModifier = 1.0f;
    dropped.modules = R"("CollisionModule": {"enabled": true, "type": 0, "plane0": {"ref": 61}, "m_Bounce": {"scalar": 0}},)";
    ParticleBurstSource boxed{30, kBoxX, kBoxY};
    boxed.count = 10;
    boxed.modules = R"("TriggerModule": {"enabled": true, "collisionShape0": {"ref": 72}, "inside": 1},)";
    ParticleBurstSource parent{40, kTrailX, kTrailY};
    parent.count = 1;
    parent.modules = R"("VelocityModule": {"enabled": true, "x": {"scalar": 3}},
        "SubModule": {"enabled": true, "subEmitters": [{"emitter": {"ref": 82}, "type": 0, "properties": 0, "emitProbability": 1}]},)";
    ParticleBurstSource children{80, 7.0f, 4.0f};
    children.count = 0;
    children.rate = 20.0f;
    children.material = 12;
    children.playOnAwake = false;
    const std::string objects = R"(
    {"id": 60, "class": "GameObject", "fields": {"m_Name": "Floor", "m_IsActive": 1, "m_Component": [{"component": {"ref": 61}}]}},
    {"id": 61, "class": "Transform", "fields": {"m_GameObject": {"ref": 60}}},
    {"id": 70, "class": "GameObject", "fields": {"m_Name": "Box", "m_IsActive": 1, "m_Component": [{"component": {"ref": 71}}, {"component": {"ref": 72}}]}},
    {"id": 71, "class": "Transform", "fields": {"m_GameObject": {"ref": 70}, "m_LocalPosition": {"x": )" +
                                std::to_string(kBoxX) + R"(, "y": )" + std::to_string(kBoxY) + R"(, "z": 0}}},
    {"id": 72, "class": "BoxCollider", "fields": {"m_GameObject": {"ref": 70}, "m_Enabled": true, "m_IsTrigger": true, "m_Size": {"x": 2, "y": 2, "z": 2}}})";
    return ParticleSceneLevel(FlatParticleMaterial(11, "White", 1.0f, 1.0f, 1.0f) + "," + FlatParticleMaterial(12, "Red", 1.0f, 0.0f, 0.0f) + "," +
                              objects + "," + ParticleBurstSystem(dropped) + "," + ParticleBurstSystem(boxed) + "," + ParticleBurstSystem(parent) +
                              "," + ParticleBurstSystem(children));
}

TEST_F(ParticleModulePixelTest, ParticlesRestOnAPlaneATriggerBoxKillsWhatIsInsideAndAParentLeavesItsBirthChildrenBehind)
{
    PNGPicture picture;
    ASSERT_NO_FATAL_FAILURE(Shoot(kGravityManagers, CollisionLevel(), kLateShotFrame, "0.02", picture));
    const std::string white = "255,255,255", red = "255,0,0", background = kParticleSceneBackground;
    auto pixelAt = [&](float x, float y) { return ParticleScenePixel(picture, x, y); };
    const float half = 0.5f * kParticleSize, margin = 2.0f / kParticleScenePixelsPerUnit;

    // The lowest white row of the dropped burst lies on the plane's line (row 375), within a pixel.
    const int column = int(std::lround(667.0f + kDropX * kParticleScenePixelsPerUnit));
    int lowest = -1;
    for (int row = 0; row < 750 && lowest < 0; ++row)
        if (PixelRGBFromBottom(picture, column, row) == white)
            lowest = row;
    EXPECT_NEAR(lowest, 375, 1) << "resting on y = 0, none below";
    EXPECT_EQ(pixelAt(kDropX, 2.0f * half - margin), white);
    EXPECT_EQ(pixelAt(kDropX, 2.0f * half + margin), background) << "one particle high: they rest, not sink or bounce";

    for (const float dx : {-0.5f, 0.0f, 0.5f})
        EXPECT_EQ(pixelAt(kBoxX + dx, kBoxY), background) << "nothing is left inside the box";

    // The parent has moved 3 units a second since the start-up's first update.
    const float front = kTrailX + kTrailSpeed * float(2 + kLateShotFrame) * kFrameSeconds;
    SCOPED_TRACE("the parent at x " + std::to_string(front));
    for (const float x : {kTrailX + 0.5f, 0.5f * (kTrailX + front), front - 1.0f})
        EXPECT_EQ(pixelAt(x, kTrailY), red) << "along the path at x " << x;
    EXPECT_EQ(pixelAt(front + half + margin, kTrailY), background) << "none ahead of the parent";
    EXPECT_EQ(pixelAt(kTrailX - half - margin, kTrailY), background) << "none before its start";
    EXPECT_EQ(pixelAt(kTrailX + 1.0f, kTrailY + half + margin), background) << "the children stay on its line";
}
} // namespace ParticleModulePixelTests
