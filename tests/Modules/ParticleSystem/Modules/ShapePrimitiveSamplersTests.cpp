// The primitive shape samplers: the four parameter modes over an arc or a
// line, where each shape puts its particles, and the draws of each variant.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <set>
#include <vector>
#include "tests/Modules/ParticleSystem/Modules/ShapeSamplingSupport.h"

namespace ShapePrimitiveSamplersTests
{
using namespace ShapeSamplingSupport;

// The angles of a circle's directions, in degrees in [0, 360).
std::vector<float> CircleAngles(ShapeSampling& sampling, size_t count)
{
    // Replaces just the type, so the arc settings and loop positions made by the caller stay in
    // force.
    sampling.shape.type = kShapeCircle;
    sampling.Sample(0, count);
    std::vector<float> angles;
    for (size_t i = 0; i < count; ++i)
    {
        const float angle = sampling.AngleDegrees(i);
        // Negative angles move up by a full turn, so -90 becomes 270. Rounding noise around zero
        // is kept out of that: -0.0005 becomes 0, not 359.9995, which would miss an expected 0.
        angles.push_back(angle < -0.001f ? angle + 360.0f : std::max(angle, 0.0f));
    }
    return angles;
}

// Checks the placement rule of the modes that draw no random angle, each with a spread of 0.
TEST(ShapePrimitiveSamplers, ArcModesPlaceTheAngles)
{
    struct Case
    {
        const char* name;
        int32_t mode;
        float arc;
        float spread;
        double loopTurns;
        size_t count;
        std::vector<float> expected; // per particle; empty: see the random case
    };
    // An even spread over a whole circle divides by the count, 360 / 4 = 90, because both ends
    // coincide. A shorter arc uses both ends, 180 / (3 - 1) = 90. Loop positions count turns of
    // 360 degrees, not of the arc: 0.3 turns are 108, which leaves 18 in an arc of 90. Ping-pong
    // at 0.75 turns is at 270 and has come back to 360 - 270 = 90. An empty arc must give 0 rather
    // than the remainder of a division by zero.
    const Case cases[] = {
        {"even 360 by 4", kShapeModeEvenSpread, 360.0f, 0.0f, 0.0, 4, {0.0f, 90.0f, 180.0f, 270.0f}},
        {"even 180 by 3", kShapeModeEvenSpread, 180.0f, 0.0f, 0.0, 3, {0.0f, 90.0f, 180.0f}},
        {"even single", kShapeModeEvenSpread, 180.0f, 0.0f, 0.0, 1, {0.0f}},
        {"loop 90 at 0.3 turns", kShapeModeLoop, 90.0f, 0.0f, 0.3, 1, {18.0f}},
        {"ping-pong out", kShapeModePingPong, 180.0f, 0.0f, 0.25, 1, {90.0f}},
        {"ping-pong back", kShapeModePingPong, 180.0f, 0.0f, 0.75, 1, {90.0f}},
        {"ping-pong out again", kShapeModePingPong, 180.0f, 0.0f, 1.25, 1, {90.0f}},
        {"ping-pong at the end", kShapeModePingPong, 180.0f, 0.0f, 0.5, 1, {180.0f - 180.0f * 0.000001f}},
        {"ping-pong whole turn", kShapeModePingPong, 180.0f, 0.0f, 1.0, 1, {0.0f}},
        {"loop over an empty arc", kShapeModeLoop, 0.0f, 0.0f, 0.3, 1, {0.0f}},
        {"ping-pong over an empty arc", kShapeModePingPong, 0.0f, 0.0f, 0.3, 1, {0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ShapeSampling sampling(4);
        sampling.shape.arc.mode = c.mode;
        sampling.shape.arc.value = c.arc;
        sampling.shape.arc.spread = c.spread;
        // Start and end of the step get the same loop position, so the angle does not depend on
        // where in the step a particle was emitted.
        sampling.shape.m_LoopPosition[kShapeLoopArc][0] = sampling.shape.m_LoopPosition[kShapeLoopArc][1] = c.loopTurns;
        // The even spread depends on the number of particles, so the count has to match the case,
        // even where it leaves part of a group of four unused.
        sampling.particles.count = int32_t(c.count);
        const std::vector<float> angles = CircleAngles(sampling, c.count);
        for (size_t i = 0; i < c.count; ++i)
            EXPECT_NEAR(angles[i], c.expected[i], 0.01f) << i;
    }
}

TEST(ShapePrimitiveSamplers, RandomModeWithSpreadGivesOnlyTheSteps)
{
    ShapeSampling sampling(400);
    // The mode stays at its random default. A spread of 0.25 over 360 degrees allows only
    // multiples of 90.
    sampling.shape.arc.spread = 0.25f;
    std::set<int> seen;
    for (const float angle : CircleAngles(sampling, 400))
    {
        const float step = std::round(angle / 90.0f);
        EXPECT_NEAR(angle, step * 90.0f, 0.02f);
        // An angle just below 360 rounds to step 4, which is the same place as step 0; the
        // remainder folds the two together.
        seen.insert(int(step) % 4);
    }
    // All four steps have to occur, so a sampler stuck on one angle fails even though that angle
    // is a valid step.
    EXPECT_EQ(seen.size(), 4u);
}

// Radial fraction of each particle's position, its distance over the radius.
std::vector<float> RadialFractions(int32_t type, float thickness, float radius = 2.0f)
{
    // The arc keeps its defaults, so the points cover the whole turn.
    ShapeSampling sampling(800);
    sampling.shape.type = type;
    sampling.shape.radius.value = radius;
    sampling.shape.radiusThickness = thickness;
    sampling.Sample();
    std::vector<float> fractions;
    for (size_t i = 0; i < 800; ++i)
    {
        const Vector3f p = sampling.Position(i);
        // A sphere is measured in all three axes. The flat shapes and the cone are measured across
        // Z only, which for a cone gives the place on its base disc.
        fractions.push_back(type == kShapeSphere ? Magnitude(p) / radius : std::sqrt(p.x * p.x + p.y * p.y) / radius);
    }
    return fractions;
}

TEST(ShapePrimitiveSamplers, RadiusThicknessBoundsTheRadialFraction)
{
    struct Case
    {
        const char* name;
        int32_t type;
        float thickness;
        float lowest;
        float belowHalf; // share expected under 0.5, uniform by volume or area
    };
    // Uniform filling puts 0.5 cubed = 0.125 of a ball and 0.5 squared = 0.25 of a disc inside
    // half the radius. Thickness 0.5 starts the circle's ring at half the radius, but the cone's
    // at sqrt(0.5), about 0.707, because the cone applies its thickness to the squared radius.
    const Case cases[] = {
        {"sphere surface", kShapeSphere, 0.0f, 0.999f, 0.0f},
        {"whole ball", kShapeSphere, 1.0f, 0.0f, 0.125f},
        {"circle ring", kShapeCircle, 0.5f, 0.5f, 0.0f},
        {"whole disc", kShapeCircle, 1.0f, 0.0f, 0.25f},
        {"cone ring", kShapeCone, 0.5f, std::sqrt(0.5f), 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<float> fractions = RadialFractions(c.type, c.thickness);
        int below = 0;
        for (const float f : fractions)
        {
            EXPECT_GE(f, c.lowest - 1e-4f);
            EXPECT_LE(f, 1.0f + 2e-3f);
            below += f < 0.5f;
        }
        // With 800 samples, a share of 0.25 has a standard deviation of about 0.015, so 0.04
        // leaves room for chance but not for points drawn evenly along the radius, which would
        // give 0.5.
        EXPECT_NEAR(float(below) / float(fractions.size()), c.belowHalf, 0.04f);
    }
}

TEST(ShapePrimitiveSamplers, ConeLineAndBoxShellPlacement)
{
    {
        // Each part sits in its own block, so its trace ends there and does not label failures of
        // the next one.
        SCOPED_TRACE("cone angle 0");
        ShapeSampling sampling(16);
        sampling.shape.angle = 0.0f;
        sampling.Sample();
        for (size_t i = 0; i < 16; ++i)
            EXPECT_EQ(sampling.Velocity(i), Vector3f(0.0f, 0.0f, 1.0f));
    }
    {
        SCOPED_TRACE("cone angle 90");
        ShapeSampling sampling(16);
        sampling.shape.angle = 90.0f;
        sampling.Sample();
        // At 90 degrees the particles move out within the base plane, with no part along Z.
        for (size_t i = 0; i < 16; ++i)
            EXPECT_NEAR(sampling.Velocity(i).z, 0.0f, 1e-5f);
    }
    {
        SCOPED_TRACE("line");
        ShapeSampling sampling(64);
        sampling.shape.type = kShapeLine;
        sampling.shape.radius.value = 2.0f;
        sampling.Sample();
        for (size_t i = 0; i < 64; ++i)
        {
            // The radius is half the length of the line: 2 allows x from -2 to 2. The direction is
            // the same +Y for each particle.
            EXPECT_GE(sampling.Position(i).x, -2.0f);
            EXPECT_LE(sampling.Position(i).x, 2.0f);
            EXPECT_EQ(sampling.Velocity(i), Vector3f(0.0f, 1.0f, 0.0f));
        }
    }
    {
        // The thickness scales all three coordinates; at 0 each point lies
        // on a face, the -X face at exactly -0.5.
        SCOPED_TRACE("box shell");
        ShapeSampling sampling(256);
        sampling.shape.type = kShapeBoxShell;
        sampling.Sample();
        bool sawMinusX = false;
        for (size_t i = 0; i < 256; ++i)
        {
            const Vector3f p = sampling.Position(i);
            const float coordinates[3] = {p.x, p.y, p.z};
            EXPECT_TRUE(std::any_of(coordinates, coordinates + 3, [](float v) { return v == -0.5f || v == 0.5f; }));
            // Each point need only touch some face, so this one is tracked separately to show that
            // the negative side is reached exactly, without rounding.
            sawMinusX |= p.x == -0.5f;
        }
        EXPECT_TRUE(sawMinusX);
    }
}

// Fixes how many random steps one group of four particles costs. One step more or less would shift
// the random values of everything sampled afterwards.
TEST(ShapePrimitiveSamplers, EachVariantTakesItsDrawsPerGroup)
{
    struct Case
    {
        int32_t type;
        int32_t mode;
        float randomDirection;
        int draws;
    };
    // The random mode pays one draw for the arc or line position, and the other modes compute it,
    // so the sphere falls from 3 to 2 and the line from 1 to 0. A random direction adds two: the
    // cone goes from 2 to 4.
    const Case cases[] = {
        {kShapeSphere, kShapeModeRandom, 0.0f, 3},     {kShapeSphere, kShapeModeLoop, 0.0f, 2},
        {kShapeHemisphere, kShapeModeEvenSpread, 0.0f, 2}, {kShapeCone, kShapeModeRandom, 0.0f, 2},
        {kShapeCone, kShapeModeRandom, 0.5f, 4},       {kShapeCone, kShapeModePingPong, 0.5f, 3},
        {kShapeConeVolume, kShapeModeRandom, 0.0f, 3}, {kShapeConeVolume, kShapeModeLoop, 0.0f, 2},
        {kShapeCircle, kShapeModeRandom, 0.0f, 2},     {kShapeCircle, kShapeModeEvenSpread, 0.0f, 1},
        {kShapeDonut, kShapeModeRandom, 0.0f, 3},      {kShapeDonut, kShapeModePingPong, 0.0f, 2},
        {kShapeLine, kShapeModeRandom, 0.0f, 1},       {kShapeLine, kShapeModeLoop, 0.0f, 0},
        {kShapeBox, kShapeModeRandom, 0.0f, 3},        {kShapeBoxShell, kShapeModeRandom, 0.0f, 7},
        {kShapeBoxEdge, kShapeModeRandom, 0.0f, 7},    {kShapeRectangle, kShapeModeRandom, 0.0f, 2},
        // A cone volume leaves its random direction to the finishing: 2 more.
        {kShapeConeVolume, kShapeModeRandom, 0.5f, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " mode " << c.mode);
        ShapeSampling sampling(8);
        sampling.shape.type = c.type;
        // The mode goes to both settings, so a row need not say which of the two its shape reads.
        sampling.shape.arc.mode = c.mode;
        sampling.shape.radius.mode = c.mode;
        sampling.shape.randomDirectionAmount = c.randomDirection;
        const RandomLanes before = sampling.shape.random;
        // Starts at particle 4 of 8, so exactly one group is sampled.
        sampling.Sample(4, 4);
        EXPECT_TRUE(SameLanes(sampling.shape.random, Stepped(before, c.draws)));
    }
}

TEST(ShapePrimitiveSamplers, ARectangleNeverSetsTheAxisOfRotation)
{
    ShapeSampling sampling(4);
    sampling.shape.type = kShapeRectangle;
    sampling.particles.SetUsesAxisOfRotation();
    // The marker 7 is no component of a unit axis, so any write by the sampler would show.
    sampling.particles.axisOfRotation[0][0] = 7.0f;
    sampling.shape.SampleShape(sampling.state, sampling.particles, sampling.timing, sampling.emitter, 0, true, 4);
    EXPECT_EQ(sampling.particles.axisOfRotation[0][0], 7.0f);
}
} // namespace ShapePrimitiveSamplersTests
