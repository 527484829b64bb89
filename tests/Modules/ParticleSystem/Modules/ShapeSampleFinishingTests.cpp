// The last step of a shape sample: the direction fallback, the random and
// spherical blends, the position jitter, the transforms, the alignment to
// the direction and the derived axis of rotation, and the draws each takes.
#include <gtest/gtest.h>
#include <cmath>
#include "Modules/ParticleSystem/Modules/ShapeSampleFinishing.h"
#include "tests/Modules/ParticleSystem/Modules/ShapeSamplingSupport.h"

namespace ShapeSampleFinishingTests
{
using namespace ShapeSamplingSupport;
using ShapeLaneMath::Vec4x3;
using math4::float4;
using math4::Splat;

// All four lanes get the same vector, so differences between lanes in a result can come only from
// the random draws.
Vec4x3 Splat3(const Vector3f& v)
{
    return {Splat(v.x), Splat(v.y), Splat(v.z)};
}

// Leaves points and directions unchanged, which lets the tests compare results with their inputs
// directly.
ShapeMatrix IdentityShape()
{
    ShapeMatrix matrix;
    matrix.column[0] = Vector3f(1.0f, 0.0f, 0.0f);
    matrix.column[1] = Vector3f(0.0f, 1.0f, 0.0f);
    matrix.column[2] = Vector3f(0.0f, 0.0f, 1.0f);
    matrix.translation = Vector3f(0.0f, 0.0f, 0.0f);
    return matrix;
}

// Four particles fill exactly one group of lanes, the amount a single finishing call handles.
struct Finishing : ShapeSampling
{
    Finishing() : ShapeSampling(4) {}

    void Finish(const Vector3f& position, const Vector3f& direction, ShapeFinishAmounts amounts)
    {
        // Results are read from the particles, not from these locals. The draws come from the
        // module's own random state, so repeated calls go on with new numbers.
        Vec4x3 positions = Splat3(position);
        Vec4x3 directions = Splat3(direction);
        FinishShapeSamples(emitter, IdentityShape(), particles, 0, positions, directions, shape.random, amounts);
    }
};

TEST(ShapeSampleFinishing, DirectionAndPositionModifiers)
{
    struct Case
    {
        const char* name;
        Vector3f position;
        Vector3f direction;
        ShapeFinishAmounts amounts;
        int draws;
    };
    // The amounts are random direction, spherical direction, random position and flags, in that
    // order. The direction and the position jitter cost two draws each, so using both takes 4, and
    // an amount of 0 takes none.
    const Case cases[] = {
        {"zero direction", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0}, 0},
        {"random direction", {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0}, 2},
        {"half random", {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f, 0}, 2},
        {"spherical at the centre", {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0}, 0},
        {"position jitter", {1.0f, 2.0f, 3.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 2.0f, 0}, 2},
        {"both draws", {1.0f, 2.0f, 3.0f}, {0.0f, 1.0f, 0.0f}, {0.3f, 0.0f, 2.0f, 0}, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Finishing f;
        // Reseeding gives the lanes different states; a fresh module would draw the same vector
        // four times.
        f.shape.Reseed(11);
        // This copy must be taken before the finishing moves the state on. It is compared first
        // and then used to repeat the direction draw, so the draw below must stay after the
        // comparison.
        RandomLanes reference = f.shape.random;
        f.Finish(c.position, c.direction, c.amounts);
        EXPECT_TRUE(SameLanes(f.shape.random, Stepped(reference, c.draws)));

        // The expected direction from the same draws.
        Vec4x3 expected = Splat3(c.direction);
        if (c.amounts.randomDirection > 0.0f)
        {
            const Vec4x3 r = ShapeLaneMath::DrawUnitVector(reference);
            const float4 t = Splat(c.amounts.randomDirection);
            // The blend is a straight line between the two vectors and is normalised only
            // afterwards, so half random does not mean half the angle.
            expected = {expected.x + (r.x - expected.x) * t, expected.y + (r.y - expected.y) * t, expected.z + (r.z - expected.z) * t};
        }
        // At the centre there is no outward direction, so the spherical blend falls back to +Z.
        // With an amount of 1 nothing of the given direction remains.
        if (c.amounts.sphericalDirection > 0.0f)
            expected = {math4::Zero(), math4::Zero(), Splat(1.0f)};
        // A zero direction cannot be normalised and becomes +Z, which is what the first case
        // relies on.
        expected = ShapeLaneMath::NormalizeOrForward(expected);
        float ex[4], ey[4], ez[4];
        math4::Store(ex, expected.x);
        math4::Store(ey, expected.y);
        math4::Store(ez, expected.z);
        for (int lane = 0; lane < 4; ++lane)
        {
            const Vector3f v = f.Velocity(lane);
            EXPECT_NEAR(Magnitude(v), 1.0f, 1e-5f);
            EXPECT_NEAR(v.x, ex[lane], 1e-5f);
            EXPECT_NEAR(v.y, ey[lane], 1e-5f);
            EXPECT_NEAR(v.z, ez[lane], 1e-5f);
            // The jitter moves a particle by exactly the amount, here 2, in a random direction,
            // not by up to that distance.
            if (c.amounts.randomPosition > 0.0f)
                EXPECT_NEAR(Magnitude(f.Position(lane) - c.position), c.amounts.randomPosition, 1e-5f);
            else
                EXPECT_EQ(f.Position(lane), c.position);
        }
    }
}

TEST(ShapeSampleFinishing, RandomDirectionsAreUniformOnTheSphere)
{
    Finishing f;
    float sumZ = 0.0f, sumZSquared = 0.0f;
    const int groups = 2000;
    for (int g = 0; g < groups; ++g)
    {
        f.Finish(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f), {1.0f, 0.0f, 0.0f, 0});
        for (int lane = 0; lane < 4; ++lane)
        {
            sumZ += f.particles.velocity[2][lane];
            sumZSquared += f.particles.velocity[2][lane] * f.particles.velocity[2][lane];
        }
    }
    // z of a uniform unit vector: mean 0, mean square 1/3.
    EXPECT_NEAR(sumZ / (4 * groups), 0.0f, 0.02f);
    // The mean alone would not reveal points crowding at the poles. Drawing the polar angle
    // evenly, for example, also averages 0 but has a mean square of 1/2.
    EXPECT_NEAR(sumZSquared / (4 * groups), 1.0f / 3.0f, 0.02f);
}

TEST(ShapeSampleFinishing, AlignmentAndAxisOfRotation)
{
    struct Case
    {
        Vector3f direction;
        Vector3f position;
        float addedX, addedY;
        Vector3f axis;
    };
    // A direction of -Z needs no turn, +Z needs half a turn about Y and +X a quarter. The axis is
    // the normalised cross product of direction and position: Z with +Y gives -X. Where that
    // product is zero, at the centre or along the direction, it falls back to +Y.
    const Case cases[] = {
        {{0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, {0.0f, 1.0f, 0.0f}},
        {{0.0f, 0.0f, 1.0f}, {3.0f, 0.0f, 0.0f}, 0.0f, 3.1415927f, {0.0f, 1.0f, 0.0f}},
        {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 5.0f}, 0.0f, 3.1415927f, {0.0f, 1.0f, 0.0f}},
        {{0.0f, 0.0f, 1.0f}, {0.0f, 3.0f, 0.0f}, 0.0f, 3.1415927f, {-1.0f, 0.0f, 0.0f}},
        {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 1.5707964f, {0.0f, 1.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        Finishing f;
        // Rotation about all axes and the axis of rotation are switched on before either is
        // written or read.
        f.particles.SetUses3DRotation();
        f.particles.SetUsesAxisOfRotation();
        for (int lane = 0; lane < 4; ++lane)
            f.particles.rotation[1][lane] = 1.0f; // the start rotation stays under the turn
        f.Finish(c.position, c.direction, {0.0f, 0.0f, 0.0f, uint16_t(kShapeFinishAlign | kShapeFinishDeriveAxis)});
        EXPECT_NEAR(f.particles.rotation[0][0], c.addedX, 1e-5f);
        // The alignment adds to the start rotation instead of replacing it, so the 1 set above
        // must still be there.
        EXPECT_NEAR(f.particles.rotation[1][0], 1.0f + c.addedY, 1e-5f);
        const Vector3f axis(f.particles.axisOfRotation[0][0], f.particles.axisOfRotation[1][0], f.particles.axisOfRotation[2][0]);
        EXPECT_NEAR(axis.x, c.axis.x, 1e-6f);
        EXPECT_NEAR(axis.y, c.axis.y, 1e-6f);
        EXPECT_NEAR(axis.z, c.axis.z, 1e-6f);
    }
}

TEST(ShapeSampleFinishing, TheFastPolynomialsFollowTheLibrary)
{
    // The negative and large inputs test the reduction to a single turn: 12.6 turns must give the
    // same as 0.6.
    for (float turns : {-1.3f, -0.25f, 0.0f, 0.1f, 0.37f, 0.5f, 0.9f, 12.6f})
    {
        float c[4], s[4];
        math4::Store(c, ShapeLaneMath::CosTurns(Splat(turns)));
        math4::Store(s, ShapeLaneMath::SinTurns(Splat(turns)));
        EXPECT_NEAR(c[0], std::cos(turns * 6.2831853), 2e-5);
        EXPECT_NEAR(s[0], std::sin(turns * 6.2831853), 2e-5);
    }
    for (float v : {1e-6f, 0.001f, 0.125f, 0.3f, 0.77f, 1.0f})
        EXPECT_NEAR(ShapeLaneMath::CubeRootLane(v), std::cbrt(v), 1e-2f * std::cbrt(v)); // a short polynomial
    // The pairs cover all quadrants and the cases where x is zero. For y = 0 and x = -0.0 the
    // library returns pi, which a plain test for x < 0 would miss, since -0.0 is not less than
    // zero.
    for (const auto& [y, x] : {std::pair{0.0f, -1.0f}, std::pair{1.0f, 1.0f}, std::pair{-2.0f, 0.5f}, std::pair{3.0f, -4.0f},
                               std::pair{-0.2f, -7.0f}, std::pair{1.0f, 0.0f}, std::pair{0.0f, -0.0f}})
        EXPECT_NEAR(ShapeLaneMath::Atan2Lane(y, x), std::atan2(y, x), 1e-5f);
}
} // namespace ShapeSampleFinishingTests
