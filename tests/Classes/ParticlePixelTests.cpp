// Particles in the real player: scenes of the test's own (particles at
// rest unless launched), played headless on Mesa's software rasteriser on a
// fixed clock. Under an orthographic camera, a burst of 20 white particles
// with gravity modifier 1 falls under the physics manager's gravity: in
// frame 15 it is white where the step rule puts it and the emitter's place
// shows the background; a second system with a start delay of 1 s shows
// nothing; a still mesh particle of a cube shows the cube's square of its
// size about its place. A white particle coloured black to white over its lifetime and
// sized by the default ramp is, half way through its life, a grey quad half
// its start size wide. In another scene a constant force pushes one burst
// and a speed limit holds a launched one, each where the summed steps put it
// in frame 30. One still particle of its own colour seen by a perspective
// camera: its quad covers the projection of its size about its emitter, no
// more.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "tests/Classes/ParticleScenePixelSupport.h"

namespace
{
constexpr int kShotFrame = 15;
// The time manager's delta before real frame times, and below the
// particles' longest step: one step of the same length in every update.
constexpr float kFrameSeconds = 0.02f;
constexpr float kGravity = 20.0f; // the physics manager's, far from the standard 9.81
constexpr float kParticleSize = 0.4f;
constexpr float kEmitterX = -3.0f, kEmitterY = 2.0f;
constexpr float kDelayedX = 3.0f;

const char* const kParticlePixelManagers = R"([
    {"id": 1, "class": "PlayerSettings", "fields": {"m_ShowQuarnSplashScreen": false}},
    {"id": 10, "class": "PhysicsManager", "fields": {"m_Gravity": {"x": 0, "y": -20, "z": 0}}},
    {"id": 11, "class": "BuildSettings", "fields": {"scenes": ["Assets/Scenes/level0.quarn"], "m_GraphicsAPIs": [11, 8]}}
])";

// A cube of side 1 about its centre (the built-in one's geometry).
const char* const kCubeMesh = R"(
    {"id": 50, "class": "Mesh", "fields": {"m_Name": "Cube"}, "mesh": {
        "positions": [[-0.5, -0.5, -0.5], [0.5, -0.5, -0.5], [0.5, 0.5, -0.5], [-0.5, 0.5, -0.5], [-0.5, -0.5, 0.5], [0.5, -0.5, 0.5], [0.5, 0.5, 0.5], [-0.5, 0.5, 0.5]],
        "subMeshes": [{"topology": "triangles", "indices": [0, 3, 2, 0, 2, 1, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4, 3, 7, 6, 3, 6, 2, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5]}]}})";
// One still mesh particle of the cube, drawn from vertices the CPU wrote.
constexpr float kCubeX = 0.0f, kCubeY = -2.5f, kCubeSize = 1.2f;

// The white material and two bursts of 20 particles with gravity modifier 1,
// the second after a start delay of 1 s; an orange cube particle.
std::string ParticlePixelLevel()
{
    ParticleBurstSource falling{20, kEmitterX, kEmitterY};
    falling.gravityModifier = 1.0f;
    ParticleBurstSource delayed = falling;
    delayed.id = 30;
    delayed.x = kDelayedX;
    delayed.startDelay = 1.0f;
    ParticleBurstSource cube{40, kCubeX, kCubeY};
    cube.count = 1;
    cube.startSize = kCubeSize;
    cube.material = 13;
    cube.rendererFields = R"("m_RenderMode": 4, "m_Mesh": {"ref": 50}, "m_EnableGPUInstancing": false, )";
    return ParticleSceneLevel(FlatParticleMaterial(11, "White", 1.0f, 1.0f, 1.0f) + "," + FlatParticleMaterial(13, "Orange", 1.0f, 0.5f, 0.0f) +
                              "," + kCubeMesh + "," + ParticleBurstSystem(falling) + "," + ParticleBurstSystem(delayed) + "," +
                              ParticleBurstSystem(cube));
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

class ParticlePixelTest : public ParticleScenePixelTest
{
};

TEST_F(ParticlePixelTest, ABurstFallsByTheStepRuleUnderThePhysicsGravityADelayedOneShowsNothingYetAndACubeParticleShowsItsSquare)
{
    PNGPicture picture;
    ASSERT_NO_FATAL_FAILURE(Shoot(kParticlePixelManagers, ParticlePixelLevel(), kShotFrame, "0.02", picture));
    const std::string white = "255,255,255", background = kParticleSceneBackground;
    auto pixelAt = [&](float x, float y) { return ParticleScenePixel(picture, x, y); };
    // The systems play from the player's start-up, whose three updates come
    // before frame 0 (the first emits the burst); frame n shows n more.
    const float centre = kEmitterY - FallenDistance(2 + kShotFrame);
    const float half = 0.5f * kParticleSize, margin = 2.0f / kParticleScenePixelsPerUnit;
    SCOPED_TRACE("centre " + std::to_string(centre));
    EXPECT_EQ(pixelAt(kEmitterX, centre), white);
    EXPECT_EQ(pixelAt(kEmitterX, centre + half - margin), white);
    EXPECT_EQ(pixelAt(kEmitterX, centre - half + margin), white);
    EXPECT_EQ(pixelAt(kEmitterX, centre + half + margin), background);
    EXPECT_EQ(pixelAt(kEmitterX, centre - half - margin), background);
    EXPECT_EQ(pixelAt(kEmitterX, kEmitterY), background) << "the burst has left its emitter";
    EXPECT_EQ(pixelAt(kDelayedX, kEmitterY), background) << "the delayed system has not started";
    EXPECT_EQ(pixelAt(kDelayedX, centre), background);

    // The cube particle: a square of its size about its place, no more.
    const std::string orange = "255,128,0";
    const float cubeHalf = 0.5f * kCubeSize;
    EXPECT_EQ(pixelAt(kCubeX, kCubeY), orange);
    for (const auto& [dx, dy] : {std::pair{1.0f, 0.0f}, std::pair{-1.0f, 0.0f}, std::pair{0.0f, 1.0f}, std::pair{0.0f, -1.0f}})
    {
        EXPECT_EQ(pixelAt(kCubeX + dx * (cubeHalf - margin), kCubeY + dy * (cubeHalf - margin)), orange) << dx << " " << dy << ": inside";
        EXPECT_EQ(pixelAt(kCubeX + dx * (cubeHalf + margin), kCubeY + dy * (cubeHalf + margin)), background) << dx << " " << dy << ": outside";
    }
    EXPECT_EQ(pixelAt(kCubeX + cubeHalf - margin, kCubeY + cubeHalf - margin), orange) << "a corner";
}

TEST_F(ParticlePixelTest, HalfWayThroughItsLifeAParticleIsGreyAndHalfItsStartSize)
{
    constexpr float kX = 1.0f, kY = -1.0f;
    constexpr float kStartSize = 1.6f; // 120 pixels at the end of its life
    ParticleBurstSource fading{20, kX, kY};
    fading.count = 1;
    fading.lifetime = 2.0f;
    fading.startSize = kStartSize;
    fading.material = 12;
    fading.modules = R"("ColorModule": {"enabled": true, "gradient": {"minMaxState": 1, "maxGradient": {"key0": {"r": 0, "g": 0, "b": 0, "a": 1},
            "key1": {"r": 1, "g": 1, "b": 1, "a": 1}, "ctime0": 0, "ctime1": 65535, "atime0": 0, "atime1": 65535,
            "m_NumColorKeys": 2, "m_NumAlphaKeys": 2}}},
        "SizeModule": {"enabled": true},)";
    // Born in the first of the player's three start-up updates, it has lived
    // their last two (0.02 s each) and then one step a frame: 1 s at frame 30.
    PNGPicture picture;
    ASSERT_NO_FATAL_FAILURE(
        Shoot(kParticlePixelManagers, ParticleSceneLevel(VertexColorParticleMaterial(12) + "," + ParticleBurstSystem(fading)), 30, "0.032", picture));
    auto pixelAt = [&](float dx, float dy) {
        const uint8_t* p = picture.Pixel(uint32_t(std::lround(667.0f + kX * kParticleScenePixelsPerUnit + dx)),
                                         picture.height - 1 - uint32_t(std::lround(375.0f + kY * kParticleScenePixelsPerUnit + dy)));
        return std::vector<int>{p[0], p[1], p[2]};
    };
    const std::vector<int> centre = pixelAt(0.0f, 0.0f);
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(centre[channel], 127, 2) << "white times the tint at half life, channel " << channel;
    // Half the start size across: its edges half of that from the centre.
    const float half = 0.5f * 0.5f * kStartSize * kParticleScenePixelsPerUnit;
    const std::vector<int> background = {51, 102, 153};
    for (const auto& [dx, dy] : {std::pair{1.0f, 0.0f}, std::pair{-1.0f, 0.0f}, std::pair{0.0f, 1.0f}, std::pair{0.0f, -1.0f}})
    {
        EXPECT_EQ(pixelAt(dx * (half - 1.0f), dy * (half - 1.0f)), centre) << dx << " " << dy << ": inside the edge";
        EXPECT_EQ(pixelAt(dx * (half + 1.0f), dy * (half + 1.0f)), background) << dx << " " << dy << ": outside it";
    }
}

// Beside each other: a burst at rest pushed by a constant world force (2, 0,
// 0), and a burst launched at 4 units/s along +x under a speed limit of 1
// that removes all of the excess at once.
constexpr int kMovingShotFrame = 30;
constexpr float kForce = 2.0f;
constexpr float kPushedX = -6.0f, kPushedY = 2.0f;
constexpr float kLimitedX = -6.0f, kLimitedY = -2.0f;
constexpr float kStretchedX = 2.0f, kStretchedY = 0.0f;

TEST_F(ParticlePixelTest, AForcePushesOneBurstAndASpeedLimitHoldsTheOtherByTheStepRule)
{
    ParticleBurstSource pushed{20, kPushedX, kPushedY};
    pushed.modules = R"("ForceModule": {"enabled": true, "x": {"scalar": 2}, "inWorldSpace": true}, )";
    ParticleBurstSource limited{30, kLimitedX, kLimitedY};
    limited.startSpeed = 4.0f;
    limited.forwardAlongX = true;
    limited.modules = R"("ClampVelocityModule": {"enabled": true, "magnitude": {"scalar": 1}, "dampen": 1}, )";
    // A third burst stretched along its motion: launched at 2 units/s along
    // +x, a quad from its centre back by |v| x velocity scale + length scale
    // x size = 2 x 0.5 + 2 x 0.4.
    ParticleBurstSource stretched{40, kStretchedX, kStretchedY};
    stretched.startSpeed = 2.0f;
    stretched.forwardAlongX = true;
    stretched.rendererFields = R"("m_RenderMode": 1, "m_VelocityScale": 0.5, "m_LengthScale": 2, )";
    const std::string level = ParticleSceneLevel(FlatParticleMaterial(11, "White", 1.0f, 1.0f, 1.0f) + "," + ParticleBurstSystem(pushed) + "," +
                                                 ParticleBurstSystem(limited) + "," + ParticleBurstSystem(stretched));
    PNGPicture picture;
    ASSERT_NO_FATAL_FAILURE(Shoot(kParticlePixelManagers, level, kMovingShotFrame, "0.02", picture));
    const std::string white = "255,255,255", background = kParticleSceneBackground;
    auto pixelAt = [&](float x, float y) { return ParticleScenePixel(picture, x, y); };
    const float half = 0.5f * kParticleSize, margin = 2.0f / kParticleScenePixelsPerUnit;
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
    // The stretched quad runs from the head (its centre) back to its tail,
    // half its size wide, and nothing lies ahead of the head or behind the tail.
    const float head = kStretchedX + 2.0f * kFrameSeconds * float(steps);
    const float tail = head - (2.0f * 0.5f + 2.0f * kParticleSize);
    SCOPED_TRACE("stretched head at " + std::to_string(head));
    for (float x : {head - margin, 0.5f * (head + tail), tail + margin})
    {
        EXPECT_EQ(pixelAt(x, kStretchedY), white) << x;
        EXPECT_EQ(pixelAt(x, kStretchedY + half - margin), white) << x;
        EXPECT_EQ(pixelAt(x, kStretchedY + half + margin), background) << x;
    }
    EXPECT_EQ(pixelAt(head + margin, kStretchedY), background) << "ahead of the head";
    EXPECT_EQ(pixelAt(tail - margin, kStretchedY), background) << "beyond its length";
}

TEST_F(ParticlePixelTest, AHorizontalBillboardSeenFromAboveIsTheSquareOfItsHalfDiagonals)
{
    // An orthographic camera 10 units above, looking down with world +z up
    // the screen; one particle of size 2 lying in the x-z plane. Its corners
    // lie a half size (1) from its centre on the diagonals: a square of side
    // sqrt 2, not 2.
    constexpr float kFlatX = 1.0f;
    ParticleBurstSource flat{20, kFlatX, 0.0f};
    flat.count = 1;
    flat.startSize = 2.0f;
    flat.rendererFields = R"("m_RenderMode": 2, )";
    const std::string above = R"("m_LocalPosition": {"x": 0, "y": 10, "z": 0}, "m_LocalRotation": {"x": 0.70710678, "y": 0, "z": 0, "w": 0.70710678})";
    PNGPicture picture;
    ASSERT_NO_FATAL_FAILURE(Shoot(kParticlePixelManagers,
                                  ParticleSceneLevel(FlatParticleMaterial(11, "White", 1.0f, 1.0f, 1.0f) + "," + ParticleBurstSystem(flat),
                                                     kParticleSceneOrthographic, above),
                                  4, "0.02", picture));
    // Screen x is world x, screen up world z.
    const std::string white = "255,255,255", background = kParticleSceneBackground;
    auto pixelAt = [&](float x, float up) { return ParticleScenePixel(picture, x, up); };
    const float half = 0.70710678f, margin = 2.0f / kParticleScenePixelsPerUnit;
    EXPECT_EQ(pixelAt(kFlatX, 0.0f), white);
    for (const auto& [dx, dy] : {std::pair{1.0f, 0.0f}, std::pair{-1.0f, 0.0f}, std::pair{0.0f, 1.0f}, std::pair{0.0f, -1.0f}})
    {
        EXPECT_EQ(pixelAt(kFlatX + dx * (half - margin), dy * (half - margin)), white) << dx << " " << dy << ": inside the edge";
        EXPECT_EQ(pixelAt(kFlatX + dx * (half + margin), dy * (half + margin)), background) << dx << " " << dy << ": outside it";
    }
    EXPECT_EQ(pixelAt(kFlatX + half - margin, half - margin), white) << "a corner of the square";
}

TEST_F(ParticlePixelTest, OneStillParticleShowsItsColourOverItsProjectedQuadAndTheBackgroundJustOutside)
{
    // A perspective camera (60 degrees of height); one particle at rest, 2
    // units wide, in (1, 0.5, 0.25), drawn with the game's particle shader.
    constexpr float kStillX = 1.5f, kStillY = -1.0f, kStillSize = 2.0f;
    ParticleBurstSource still{20, kStillX, kStillY};
    still.count = 1;
    still.startSize = kStillSize;
    still.startColor[1] = 0.5f;
    still.startColor[2] = 0.25f;
    PNGPicture picture;
    ASSERT_NO_FATAL_FAILURE(Shoot(kParticlePixelManagers,
                                  ParticleSceneLevel(FlatParticleMaterial(11, "ParticleDefault", 1.0f, 1.0f, 1.0f) + "," + ParticleBurstSystem(still),
                                                     R"("field of view": 60)"),
                                  4, "0.02", picture, GameShaderSource("Sprites-Default.shader.json")));
    // 10 units in front of the camera one unit spans 375 / tan(30 degrees) / 10 pixels.
    const float pixelsPerUnit = 375.0f / std::tan(0.52359878f) / 10.0f;
    const float centreX = 667.0f + kStillX * pixelsPerUnit, centreY = 375.0f + kStillY * pixelsPerUnit;
    const float half = 0.5f * kStillSize * pixelsPerUnit;
    auto pixelAt = [&](float dx, float dy) {
        return PixelRGBFromBottom(picture, int(std::lround(centreX + dx)), int(std::lround(centreY + dy)));
    };
    const std::string colour = "255,128,64", background = kParticleSceneBackground;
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
