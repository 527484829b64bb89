/*
 * Checks the distance, overlap and time-of-impact routines against slower calculations that are
 * simple enough to trust by reading. Random convex polygons are moved into world space and
 * measured edge by edge, and a time of impact is compared with a sweep in very small time steps.
 * Each query is set up the same way: shapes go into proxies, transforms or sweeps into an input,
 * and a simplex cache is kept between related calls. Small circle and capsule cases pin down the
 * radii, the overlap tolerance and the copying of a proxy.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <random>
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2CapsuleShape.h"
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2CircleShape.h"
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2PolygonShape.h"
#include "External/Rigid2D/Rigid2D/Collision/r2Distance.h"

namespace
{
// The distance of two convex polygons by brute force: 0 when they overlap,
// else the least vertex-to-edge distance either way.
float R2PointSegmentDistance(const r2Vec2& p, const r2Vec2& a, const r2Vec2& b)
{
    const r2Vec2 ab = b - a;
    // Clamping keeps the nearest point on the segment and off the rest of its line. The ends must
    // differ, as the division is by the squared length.
    const float t = r2Clamp(r2Dot(p - a, ab) / r2Dot(ab, ab), 0.0f, 1.0f);
    return r2Distance(p, a + t * ab);
}

bool R2InsideConvex(const r2Vec2& p, const r2Vec2* v, int32_t count)
{
    // Works only for vertices in counter-clockwise order, where an inside point is to the left of
    // each edge. A point on an edge gives 0 and counts as inside.
    for (int32_t i = 0; i < count; ++i)
        if (r2Cross(v[(i + 1) % count] - v[i], p - v[i]) < 0.0f)
            return false;
    return true;
}

bool R2SegmentsCross(const r2Vec2& a, const r2Vec2& b, const r2Vec2& c, const r2Vec2& d)
{
    const float d1 = r2Cross(b - a, c - a), d2 = r2Cross(b - a, d - a);
    const float d3 = r2Cross(d - c, a - c), d4 = r2Cross(d - c, b - c);
    // Strict signs mean that segments which merely touch do not cross; the point distances in the
    // caller then give about 0 for them.
    return d1 * d2 < 0.0f && d3 * d4 < 0.0f;
}

float R2BruteDistance(const r2Vec2* a, int32_t na, const r2Vec2* b, int32_t nb)
{
    // One vertex of each is enough: if no edges cross, overlapping polygons lie one within the
    // other, and then any vertex of the inner one shows it.
    if (R2InsideConvex(a[0], b, nb) || R2InsideConvex(b[0], a, na))
        return 0.0f;
    float best = 3.4e38f;
    for (int32_t i = 0; i < na; ++i)
        for (int32_t j = 0; j < nb; ++j)
        {
            if (R2SegmentsCross(a[i], a[(i + 1) % na], b[j], b[(j + 1) % nb]))
                return 0.0f;
            // Between separate convex polygons, a shortest connection can always be found that
            // starts at a vertex, so testing vertices against edges both ways misses nothing.
            best = std::fmin(best, R2PointSegmentDistance(a[i], b[j], b[(j + 1) % nb]));
            best = std::fmin(best, R2PointSegmentDistance(b[j], a[i], a[(i + 1) % na]));
        }
    return best;
}

// A random convex polygon: points on a circle at sorted angles.
r2PolygonShape R2RandomConvex(std::mt19937& random)
{
    // The upper bound matches the arrays of 8 here and in the test that uses the polygon.
    std::uniform_int_distribution<int> countOf(3, 8);
    std::uniform_real_distribution<float> angleOf(0.0f, 2.0f * r2::kPi);
    std::uniform_real_distribution<float> radiusOf(0.3f, 2.0f);
    const int count = countOf(random);
    float angles[8];
    for (int i = 0; i < count; ++i)
        angles[i] = angleOf(random);
    // Rising angles give counter-clockwise order, which the inside test depends on.
    std::sort(angles, angles + count);
    const float radius = radiusOf(random);
    r2Vec2 vertices[8];
    for (int i = 0; i < count; ++i)
        vertices[i] = {radius * std::cos(angles[i]), radius * std::sin(angles[i])};
    r2PolygonShape polygon;
    polygon.SetConvex(vertices, count);
    return polygon;
}
} // namespace

TEST(R2Distance, MatchesBruteForceOnRandomConvexPairsWithAReusedCache)
{
    std::mt19937 random(129);
    std::uniform_real_distribution<float> offset(-5.0f, 5.0f);
    std::uniform_real_distribution<float> angle(-3.0f, 3.0f);
    int separatedPairs = 0;
    for (int pair = 0; pair < 300; ++pair)
    {
        const r2PolygonShape a = R2RandomConvex(random);
        const r2PolygonShape b = R2RandomConvex(random);
        r2DistanceInput input;
        input.proxyA.Set(&a, 0);
        input.proxyB.Set(&b, 0);
        // The brute-force distance knows only the bare vertices, so the radii must stay out of it.
        input.useRadii = false;
        // One cache for each pair, since it describes a simplex on these two shapes. It is carried
        // through the steps, where the angles are drawn anew, so a stale start must still lead to
        // the right answer.
        r2SimplexCache cache;
        // The same pair moved a little each time: the cache carries over.
        for (int step = 0; step < 4; ++step)
        {
            input.transformA = {r2Vec2(offset(random) * 0.1f, 0.0f), r2Rot(angle(random))};
            input.transformB = {r2Vec2(offset(random), offset(random)), r2Rot(angle(random))};
            r2DistanceOutput output;
            r2Distance(&output, &cache, &input);

            r2Vec2 worldA[8], worldB[8];
            for (int32_t i = 0; i < a.m_count; ++i)
                worldA[i] = r2Mul(input.transformA, a.m_vertices[i]);
            for (int32_t i = 0; i < b.m_count; ++i)
                worldB[i] = r2Mul(input.transformB, b.m_vertices[i]);
            const float expected = R2BruteDistance(worldA, a.m_count, worldB, b.m_count);
            // The tolerance has a fixed part and one that grows with the distance: at 5 it is
            // 0.0002 + 0.0005 = 0.0007.
            ASSERT_NEAR(output.distance, expected, 2e-4f + 1e-4f * expected) << "pair " << pair << " step " << step;
            // The two witness points must be as far apart as the reported distance, or one of the
            // results would be wrong even if the other matched.
            ASSERT_NEAR(r2Distance(output.pointA, output.pointB), output.distance, 1e-4f);
            separatedPairs += expected > 0.0f ? 1 : 0;
        }
    }
    EXPECT_GT(separatedPairs, 100); // the property covers both outcomes
}

TEST(R2Distance, RadiiMoveTheWitnessPointsOntoTheSurfaces)
{
    r2CircleShape a, b;
    a.m_radius = 0.5f;
    b.m_radius = 0.25f;
    r2DistanceInput input;
    input.proxyA.Set(&a, 0);
    input.proxyB.Set(&b, 0);
    input.transformA = {r2Vec2(0.0f, 0.0f), r2Rot(0.0f)};
    input.transformB = {r2Vec2(2.0f, 0.0f), r2Rot(0.0f)};
    input.useRadii = true;
    r2SimplexCache cache;
    r2DistanceOutput output;
    r2Distance(&output, &cache, &input);
    // The centres are 2 apart, and 2 - 0.5 - 0.25 = 1.25. Each witness point moves from its centre
    // towards the other by its own radius, to 0.5 and 2 - 0.25 = 1.75.
    EXPECT_NEAR(output.distance, 1.25f, 1e-6f);
    EXPECT_NEAR(output.pointA.x, 0.5f, 1e-6f);
    EXPECT_NEAR(output.pointB.x, 1.75f, 1e-6f);
}

TEST(R2Distance, OverlapTestUsesTenEpsilon)
{
    r2CircleShape a, b;
    a.m_radius = 0.5f;
    b.m_radius = 0.5f;
    const r2Transform xfA({0.0f, 0.0f}, r2Rot(0.0f));
    struct Case
    {
        float gap;
        bool overlap;
    };
    // Ten float epsilons are about 1.19e-6, so a gap of 1e-6 still counts as overlap and one of
    // 3e-6 does not. The two stay distinct after being added to 1, where floats are about 1.2e-7
    // apart.
    const Case cases[] = {{-0.1f, true}, {0.0f, true}, {1.0e-6f, true}, {3.0e-6f, false}, {0.1f, false}};
    for (const Case& c : cases)
    {
        const r2Transform xfB({1.0f + c.gap, 0.0f}, r2Rot(0.0f));
        EXPECT_EQ(r2TestOverlap(&a, 0, &b, 0, xfA, xfB), c.overlap) << c.gap;
    }
}

namespace
{
// The sweep goes from c0 and a0 at time 0 to c and a at time 1. With both angles left at zero, the
// shape slides without turning.
r2Sweep R2Slide(r2Vec2 from, r2Vec2 to, float a0 = 0.0f, float a = 0.0f)
{
    r2Sweep sweep;
    sweep.c0 = from;
    sweep.c = to;
    sweep.a0 = a0;
    sweep.a = a;
    return sweep;
}

// The first t of a fine sweep at which the distance (no radii) falls below target.
float R2FineSweepTime(const r2TOIInput& input, float target)
{
    // Neighbouring steps differ very little, so the cache from one step is a good start for the
    // next.
    r2SimplexCache cache;
    for (int i = 0; i <= 100000; ++i)
    {
        const float t = input.tMax * static_cast<float>(i) / 100000.0f;
        r2DistanceInput d;
        d.proxyA = input.proxyA;
        d.proxyB = input.proxyB;
        input.sweepA.GetTransform(&d.transformA, t);
        input.sweepB.GetTransform(&d.transformB, t);
        r2DistanceOutput out;
        r2Distance(&out, &cache, &d);
        if (out.distance <= target)
            return t;
    }
    // A negative time cannot be mistaken for a hit, as the sweep starts at 0.
    return -1.0f;
}
} // namespace

TEST(R2TimeOfImpact, OverlappedSeparatedAndTouchingWhereAFineSweepFindsIt)
{
    r2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    r2TOIInput input;
    input.proxyA.Set(&box, 0);
    input.proxyB.Set(&box, 0);
    input.tMax = 1.0f;
    r2TOIOutput output;

    input.sweepA = R2Slide({0.0f, 0.0f}, {0.0f, 0.0f});
    input.sweepB = R2Slide({0.5f, 0.0f}, {3.0f, 0.0f});
    r2TimeOfImpact(&output, &input);
    EXPECT_EQ(output.state, r2TOIOutput::e_overlapped);
    // The boxes overlap from the start, so the time is 0 although they later move apart.
    EXPECT_EQ(output.t, 0.0f);

    input.sweepB = R2Slide({3.0f, 0.0f}, {3.0f, 5.0f});
    r2TimeOfImpact(&output, &input);
    EXPECT_EQ(output.state, r2TOIOutput::e_separated);
    // B passes at x = 3, leaving a gap of 2 throughout, so the whole interval is free and the end
    // time comes back.
    EXPECT_EQ(output.t, input.tMax);

    // Approaching, turning as it comes: touching at the target distance.
    const float target = std::fmax(r2::kLinearSlop, 2.0f * box.m_radius - 3.0f * r2::kLinearSlop);
    // The target is the two radii less three slops, but at least one slop. The radius is doubled
    // because the same box serves as both proxies.
    input.sweepB = R2Slide({4.0f, 0.3f}, {-1.0f, 0.1f}, 0.0f, 1.0f);
    r2TimeOfImpact(&output, &input);
    ASSERT_EQ(output.state, r2TOIOutput::e_touching);
    // B covers 5 units of x in the interval, so this tolerance in time is about 0.006 in distance.
    EXPECT_NEAR(output.t, R2FineSweepTime(input, target), 0.00125f);
}

TEST(R2DistanceProxy, ACopyOfASegmentProxyReadsItsOwnVertices)
{
    // Declared outside the block so that it outlives both the capsule and the proxy it is copied
    // from.
    r2DistanceProxy copy;
    {
        r2CapsuleShape capsule;
        capsule.m_vertex1 = {-1.0f, 0.0f};
        capsule.m_vertex2 = {1.0f, 0.0f};
        capsule.m_radius = 0.5f;
        r2DistanceProxy proxy;
        proxy.Set(&capsule, 0);
        copy = proxy;
    }
    // A segment proxy keeps its vertices in its own buffer. Copying the pointer as it is would
    // leave it aimed at the buffer of the proxy that has just gone.
    EXPECT_EQ(copy.m_vertices, copy.m_buffer);
    EXPECT_EQ(copy.m_count, 2);
    EXPECT_EQ(copy.GetVertex(0), r2Vec2(-1.0f, 0.0f));
    EXPECT_EQ(copy.GetVertex(1), r2Vec2(1.0f, 0.0f));
    EXPECT_EQ(copy.m_radius, 0.5f);
}
