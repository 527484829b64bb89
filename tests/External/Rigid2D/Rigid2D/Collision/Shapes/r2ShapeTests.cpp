/*
 * Checks ray casts, point tests, bounds, masses, child edges and cloning of the 2D collision
 * shapes against values worked out by hand. Most ray checks are tables of R2RayCase rows, which
 * R2ExpectRays puts through a shape's RayCast under a given transform. Bounds and masses are
 * written by the shape into an r2AABB or r2MassData and compared there. Every test builds its own
 * shapes, so the tests share no state and can run in any order.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2CapsuleShape.h"
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2ChainShape.h"
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2CircleShape.h"
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2EdgeShape.h"
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2PolygonShape.h"
#include "External/Rigid2D/Rigid2D/Common/r2BlockAllocator.h"

namespace
{
// One ray and its expected result. The fraction is measured along the whole way from p1 to p2,
// also when maxFraction is below 1, so the hit point is p1 + fraction * (p2 - p1). Rows that
// expect a miss leave fraction and normal at zero, as they are not compared.
struct R2RayCase
{
    const char* name;
    r2Vec2 p1, p2;
    float maxFraction;
    bool hit;
    float fraction;
    r2Vec2 normal;
};

// Runs each row against child 0 of the shape. The checks are EXPECTs, so a failing row does not
// stop the later ones, and its name in the message tells which it was.
void R2ExpectRays(const r2Shape& shape, const r2Transform& xf, const R2RayCase* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const R2RayCase& c = cases[i];
        r2RayCastInput input;
        input.p1 = c.p1;
        input.p2 = c.p2;
        input.maxFraction = c.maxFraction;
        r2RayCastOutput output;
        const bool hit = shape.RayCast(&output, input, xf, 0);
        EXPECT_EQ(hit, c.hit) << c.name;
        // Fraction and normal mean something only when a hit was both expected and reported; a
        // mismatch has already failed above.
        if (!hit || !c.hit)
            continue;
        EXPECT_NEAR(output.fraction, c.fraction, 1e-5f) << c.name;
        EXPECT_NEAR(output.normal.x, c.normal.x, 1e-5f) << c.name;
        EXPECT_NEAR(output.normal.y, c.normal.y, 1e-5f) << c.name;
    }
}

r2Transform R2Identity()
{
    r2Transform xf;
    xf.SetIdentity();
    return xf;
}
} // namespace

TEST(R2CircleShape, TestsPointsCastsRaysAndComputesMass)
{
    r2CircleShape circle;
    circle.m_radius = 1.0f;
    circle.m_position = {2.0f, 0.0f};
    const r2Transform xf = R2Identity();
    // The centre at x = 2 plus the radius 1 puts the rim at x = 3, and a point exactly on the rim
    // counts as inside.
    EXPECT_TRUE(circle.TestPoint(xf, {3.0f, 0.0f}));
    EXPECT_FALSE(circle.TestPoint(xf, {3.01f, 0.0f}));

    // The first ray is 4 long and meets the rim at x = 1, after 3 units: 3 / 4 = 0.75. With
    // maxFraction 0.7 it ends at x = 0.8, just short. A ray of zero length has no direction and
    // must miss.
    const R2RayCase rays[] = {
        {"from the left", {-2.0f, 0.0f}, {2.0f, 0.0f}, 1.0f, true, 0.75f, {-1.0f, 0.0f}},
        {"short of the circle", {-2.0f, 0.0f}, {2.0f, 0.0f}, 0.7f, false, 0, {}},
        {"passing above", {-2.0f, 1.5f}, {4.0f, 1.5f}, 1.0f, false, 0, {}},
        {"zero length", {-2.0f, 0.0f}, {-2.0f, 0.0f}, 1.0f, false, 0, {}},
    };
    R2ExpectRays(circle, xf, rays, std::size(rays));

    r2AABB box;
    circle.ComputeAABB(&box, xf, 0, false);
    EXPECT_FLOAT_EQ(box.lowerBound.x, 1.0f);
    EXPECT_FLOAT_EQ(box.upperBound.y, 1.0f);

    r2MassData mass;
    circle.ComputeMass(&mass, 2.0f);
    EXPECT_FLOAT_EQ(mass.area, r2::kPi);
    EXPECT_FLOAT_EQ(mass.mass, 2.0f * r2::kPi);
    // The inertia is about the body's origin, not the circle's centre: m * r² / 2 plus m * d²,
    // with r = 1 and d = 2.
    EXPECT_FLOAT_EQ(mass.I, mass.mass * (0.5f + 4.0f));
    EXPECT_FLOAT_EQ(mass.center.x, 2.0f);
}

TEST(R2EdgeShape, ThinHitsStopAtMaxFractionAndTheirNormalFollowsTheBody)
{
    r2EdgeShape edge;
    edge.Set({-1.0f, 0.0f}, {1.0f, 0.0f});
    // The edge lies halfway along these rays, so the fraction is 0.5, and maxFraction 0.4 stops at
    // y = 0.4. Both sides can be hit, and the normal points to the side the ray came from.
    const R2RayCase rays[] = {
        {"from above", {0.0f, 2.0f}, {0.0f, -2.0f}, 1.0f, true, 0.5f, {0.0f, 1.0f}},
        {"from below", {0.0f, -2.0f}, {0.0f, 2.0f}, 1.0f, true, 0.5f, {0.0f, -1.0f}},
        {"beyond maxFraction", {0.0f, 2.0f}, {0.0f, -2.0f}, 0.4f, false, 0, {}},
        {"past the end", {2.0f, 2.0f}, {2.0f, -2.0f}, 1.0f, false, 0, {}},
    };
    R2ExpectRays(edge, R2Identity(), rays, std::size(rays));

    // Turned a quarter turn: the edge runs along y and faces ±x.
    const r2Transform turned(r2Vec2(0.0f, 0.0f), r2Rot(0.5f * r2::kPi));
    // The normal is expected in world space. In the edge's own frame it is (0, -1), which the
    // quarter turn takes to (1, 0).
    const R2RayCase turnedRays[] = {
        {"from the right", {2.0f, 0.0f}, {-2.0f, 0.0f}, 1.0f, true, 0.5f, {1.0f, 0.0f}},
    };
    R2ExpectRays(edge, turned, turnedRays, std::size(turnedRays));

    r2MassData mass;
    edge.ComputeMass(&mass, 5.0f);
    // An edge has no area, so the density of 5 adds nothing.
    EXPECT_EQ(mass.mass, 0.0f);
    EXPECT_EQ(mass.I, 0.0f);
    EXPECT_EQ(mass.area, 0.0f);

    r2AABB withSkin, without;
    edge.ComputeAABB(&withSkin, R2Identity(), 0, true);
    edge.ComputeAABB(&without, R2Identity(), 0, false);
    // The edge lies on y = 0, so the upper bound is just the skin of 0.01 when the last argument
    // asks for it, and 0 when it does not.
    EXPECT_FLOAT_EQ(withSkin.upperBound.y, 0.01f);
    EXPECT_FLOAT_EQ(without.upperBound.y, 0.0f);
}

TEST(R2EdgeShape, ARoundedEdgeCastsAsACapsuleOfItsRoundingBeyondTheSkin)
{
    r2EdgeShape edge;
    edge.Set({-1.0f, 0.0f}, {1.0f, 0.0f});
    edge.m_radius = 0.51f; // 0.5 beyond the skin
    // The rounding lifts the upper side to y = 0.5, so the ray hits after 1.5 of its 4 units:
    // 0.375.
    const R2RayCase rays[] = {
        {"onto the side", {0.0f, 2.0f}, {0.0f, -2.0f}, 1.0f, true, 0.375f, {0.0f, 1.0f}},
    };
    R2ExpectRays(edge, R2Identity(), rays, std::size(rays));
    EXPECT_FLOAT_EQ(edge.GetBoundsRadius(), 0.5f);
}

TEST(R2PolygonShape, TheSkinTestAndBoundsRadiusCompareWithPolygonRadius)
{
    struct Case
    {
        float radius;
        bool thin;
        float boundsRadius;
    };
    // A radius up to and including the skin's 0.01 is thin and is kept whole as the bounds radius.
    // Above it the skin is taken off: 0.05 - 0.01 = 0.04. The 0.005 row makes sure that a smaller
    // radius does not turn into a negative one.
    const Case cases[] = {{0.01f, true, 0.01f}, {0.05f, false, 0.04f}, {0.005f, true, 0.005f}};
    for (const Case& c : cases)
    {
        r2PolygonShape polygon;
        polygon.SetAsBox(1.0f, 1.0f);
        polygon.m_radius = c.radius;
        EXPECT_EQ(polygon.IsThin(), c.thin) << c.radius;
        EXPECT_NEAR(polygon.GetBoundsRadius(), c.boundsRadius, 1e-7f) << c.radius;
        r2AABB box;
        polygon.ComputeAABB(&box, R2Identity(), 0, true);
        EXPECT_NEAR(box.upperBound.x, 1.0f + c.boundsRadius, 1e-6f) << c.radius;
    }
}

TEST(R2PolygonShape, RaysHitThinAndRoundedPolygons)
{
    r2PolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    // The rays are 6 long and reach the face after 2 units, hence 1/3; maxFraction 0.3 ends at x =
    // -1.2. A ray that starts inside is a miss. The parallel ray never crosses the planes of the
    // top and bottom faces, so it has to be rejected for lying above the top one.
    const R2RayCase thinRays[] = {
        {"from the left", {-3.0f, 0.0f}, {3.0f, 0.0f}, 1.0f, true, 1.0f / 3.0f, {-1.0f, 0.0f}},
        {"from above", {0.5f, 3.0f}, {0.5f, -3.0f}, 1.0f, true, 1.0f / 3.0f, {0.0f, 1.0f}},
        {"short", {-3.0f, 0.0f}, {3.0f, 0.0f}, 0.3f, false, 0, {}},
        {"starting inside", {0.0f, 0.0f}, {3.0f, 0.0f}, 1.0f, false, 0, {}},
        {"parallel outside", {-3.0f, 2.0f}, {3.0f, 2.0f}, 1.0f, false, 0, {}},
    };
    R2ExpectRays(box, R2Identity(), thinRays, std::size(thinRays));

    box.m_radius = 0.51f; // faces cast as capsules of radius 0.5
    // The left face at x = -1 moves out to x = -1.5, which the ray reaches after 1.5 of 6 units:
    // 0.25.
    const R2RayCase roundedRays[] = {
        {"onto the left face", {-3.0f, 0.0f}, {3.0f, 0.0f}, 1.0f, true, 0.25f, {-1.0f, 0.0f}},
    };
    R2ExpectRays(box, R2Identity(), roundedRays, std::size(roundedRays));

    // A polygon that was never given vertices must report a miss.
    r2PolygonShape empty;
    r2RayCastOutput output;
    EXPECT_FALSE(empty.RayCast(&output, {{-1.0f, 0.0f}, {1.0f, 0.0f}, 1.0f}, R2Identity(), 0));
}

TEST(R2PolygonShape, RoundedPointTestsUseTheFirstFaceInFront)
{
    r2PolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    EXPECT_TRUE(box.TestPoint(R2Identity(), {0.9f, 0.9f}));
    EXPECT_FALSE(box.TestPoint(R2Identity(), {1.1f, 0.0f}));
    box.m_radius = 0.21f; // 0.2 of rounding
    // The rounding moves the right face from x = 1 out to 1.2, which lies between this point and
    // the next.
    EXPECT_TRUE(box.TestPoint(R2Identity(), {1.15f, 0.0f}));
    EXPECT_FALSE(box.TestPoint(R2Identity(), {1.25f, 0.0f}));
    // The point is only 0.15 in front of each face, less than the rounding, but its distance from
    // the corner (1, 1) is 0.15 * √2, about 0.212, which is more than 0.2.
    EXPECT_FALSE(box.TestPoint(R2Identity(), {1.15f, 1.15f})); // beyond the rounded corner
}

TEST(R2PolygonShape, MassOfABoxAndOfCollinearVertices)
{
    r2PolygonShape box;
    // SetAsBox takes half extents, so this box has area 2 and, at density 3, mass 6.
    box.SetAsBox(1.0f, 0.5f, r2Vec2(2.0f, 0.0f), 0.0f);
    r2MassData mass;
    box.ComputeMass(&mass, 3.0f);
    EXPECT_NEAR(mass.area, 2.0f, 1e-6f);
    EXPECT_NEAR(mass.mass, 6.0f, 1e-5f);
    EXPECT_NEAR(mass.center.x, 2.0f, 1e-6f);
    EXPECT_NEAR(mass.center.y, 0.0f, 1e-6f);
    // A 2 × 1 box: m·(w² + h²)/12 about its centre, plus m·d².
    EXPECT_NEAR(mass.I, 6.0f * (4.0f + 1.0f) / 12.0f + 6.0f * 4.0f, 1e-4f);

    // Collinear vertices enclose no area: no mass, the centre their
    // average, and nothing that is not a number.
    const r2Vec2 line[] = {{0.0f, 0.0f}, {1.0f, 1.0f}, {3.0f, 3.0f}};
    r2PolygonShape degenerate;
    degenerate.m_count = 3;
    for (int i = 0; i < 3; ++i)
        degenerate.m_vertices[i] = line[i];
    // The same r2MassData is used again, so the box's values must be overwritten even though there
    // is no area to work with.
    degenerate.ComputeMass(&mass, 3.0f);
    EXPECT_EQ(mass.area, 0.0f);
    EXPECT_EQ(mass.mass, 0.0f);
    EXPECT_EQ(mass.I, 0.0f);
    // The average is (0 + 1 + 3) / 3. A centre weighted by area would divide by zero here.
    EXPECT_NEAR(mass.center.x, 4.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(mass.center.y, 4.0f / 3.0f, 1e-6f);
}

TEST(R2PolygonShape, SetAsSegmentGivesTwoOppositeNormals)
{
    r2PolygonShape segment;
    // The first normal is the direction (1, 0) turned clockwise to (0, -1), and the second is its
    // opposite, so both sides have a face.
    segment.SetAsSegment({0.0f, 0.0f}, {2.0f, 0.0f});
    EXPECT_EQ(segment.m_count, 2);
    EXPECT_FLOAT_EQ(segment.m_centroid.x, 1.0f);
    EXPECT_FLOAT_EQ(segment.m_normals[0].x, 0.0f);
    EXPECT_FLOAT_EQ(segment.m_normals[0].y, -1.0f);
    EXPECT_FLOAT_EQ(segment.m_normals[1].x, -segment.m_normals[0].x);
    EXPECT_FLOAT_EQ(segment.m_normals[1].y, 1.0f);

    r2PolygonShape point;
    point.SetAsSegment({1.0f, 1.0f}, {1.0f, 1.0f});
    EXPECT_EQ(point.m_normals[0].x, 0.0f); // too short to normalise: left as it is
    EXPECT_EQ(point.m_normals[0].y, 0.0f);
}

TEST(R2CapsuleShape, RaysMissFromInsideAndHitSidesAndEnds)
{
    r2CapsuleShape capsule;
    capsule.m_vertex1 = {-1.0f, 0.0f};
    capsule.m_vertex2 = {1.0f, 0.0f};
    capsule.m_radius = 0.5f;
    // The sides lie at y = ±0.5, reached after 2 of 5 units: 0.4. The tips lie at x = ±1.5,
    // reached after 1.5 of 6 units: 0.25. With maxFraction 0.3 the short ray ends at y = 1.
    const R2RayCase rays[] = {
        {"starting inside", {0.0f, 0.0f}, {0.0f, 3.0f}, 1.0f, false, 0, {}},
        {"onto the upper side", {0.0f, 2.5f}, {0.0f, -2.5f}, 1.0f, true, 0.4f, {0.0f, 1.0f}},
        {"onto the lower side", {0.5f, -2.5f}, {0.5f, 2.5f}, 1.0f, true, 0.4f, {0.0f, -1.0f}},
        {"onto the right end", {3.0f, 0.0f}, {-3.0f, 0.0f}, 1.0f, true, 0.25f, {1.0f, 0.0f}},
        {"onto the left end", {-3.0f, 0.0f}, {3.0f, 0.0f}, 1.0f, true, 0.25f, {-1.0f, 0.0f}},
        {"short of the side", {0.0f, 2.5f}, {0.0f, -2.5f}, 0.3f, false, 0, {}},
        {"missing", {3.0f, 3.0f}, {4.0f, 3.0f}, 1.0f, false, 0, {}},
    };
    R2ExpectRays(capsule, R2Identity(), rays, std::size(rays));

    // An end circle's normal points from its centre through the hit.
    r2RayCastInput diagonal{{1.0f + 2.0f, 2.0f}, {1.0f - 2.0f, -2.0f}, 1.0f};
    r2RayCastOutput output;
    ASSERT_TRUE(capsule.RayCast(&output, diagonal, R2Identity(), 0));
    const r2Vec2 point = diagonal.p1 + output.fraction * (diagonal.p2 - diagonal.p1);
    r2Vec2 radial = point - capsule.m_vertex2;
    // The length has to be checked before Normalize, which makes it 1.
    EXPECT_NEAR(radial.Length(), 0.5f, 1e-5f);
    radial.Normalize();
    EXPECT_NEAR(output.normal.x, radial.x, 1e-5f);
    EXPECT_NEAR(output.normal.y, radial.y, 1e-5f);
}

TEST(R2CapsuleShape, MassOfZeroLengthAndOfLongCapsules)
{
    r2CapsuleShape capsule;
    // With both ends at one point the capsule is a circle, and its axis has no direction to
    // normalise.
    capsule.m_vertex1 = {2.0f, 0.0f};
    capsule.m_vertex2 = {2.0f, 0.0f};
    capsule.m_radius = 0.5f;
    r2MassData mass;
    capsule.ComputeMass(&mass, 4.0f);
    const float circleMass = 4.0f * r2::kPi * 0.25f;
    EXPECT_FLOAT_EQ(mass.mass, circleMass);
    // A circle's r² / 2 about its own centre, plus d² = 4 for the centre's distance of 2 from the
    // origin.
    EXPECT_FLOAT_EQ(mass.I, circleMass * 0.25f / 2.0f + circleMass * 4.0f);

    r2AABB box;
    capsule.ComputeAABB(&box, R2Identity(), 0, false);
    EXPECT_FLOAT_EQ(box.lowerBound.x, 1.5f);
    EXPECT_FLOAT_EQ(box.upperBound.x, 2.5f);
}

// Kept as the stored bodies were computed: the rectangle term of the
// inertia takes r², not the rectangle's full height (2r)².
TEST(R2CapsuleShape, RectangleInertiaTermUsesRadiusSquared)
{
    r2CapsuleShape capsule;
    capsule.m_vertex1 = {-1.0f, 0.0f};
    capsule.m_vertex2 = {1.0f, 0.0f};
    capsule.m_radius = 0.5f;
    r2MassData mass;
    capsule.ComputeMass(&mass, 1.0f);
    // The rectangle between the ends is 2 long and 2r = 1 high. At density 1 its mass equals its
    // area.
    const float rectangleMass = 2.0f * 0.5f * 2.0f;
    const float circleMass = r2::kPi * 0.25f;
    EXPECT_FLOAT_EQ(mass.area, rectangleMass + circleMass);
    // The rectangle's term is 2 * 4.25 / 12, about 0.708; the full height would give 2 * 5 / 12,
    // about 0.833. The two half circles count as one circle at half the length from the middle: d²
    // = 4 / 4.
    EXPECT_FLOAT_EQ(mass.I, rectangleMass * (4.0f + 0.25f) / 12.0f + circleMass * (4.0f / 4.0f + 0.25f / 2.0f));
}

TEST(R2ChainShape, ChildEdgesTakeNeighboursOrTheChainsGhostVertices)
{
    // The chain is given this array's address, so the array is declared first and outlives it.
    // Four vertices make three child edges, 0 to 2.
    r2Vec2 vertices[] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {2.0f, 1.0f}, {3.0f, 1.0f}};
    r2ChainShape chain;
    chain.m_vertices = vertices;
    chain.m_count = 4;
    chain.m_nextVertex = {4.0f, 0.0f};
    chain.m_hasNextVertex = true;

    r2EdgeShape edge;
    chain.GetChildEdge(&edge, 0);
    EXPECT_EQ(edge.m_type, r2Shape::e_edge);
    // Nothing comes before the first child, and no previous ghost vertex was set on the chain.
    EXPECT_FALSE(edge.m_hasVertex0);
    EXPECT_TRUE(edge.m_hasVertex3);
    EXPECT_EQ(edge.m_vertex3, vertices[2]);

    // The same edge is filled again, so the flag that was false for child 0 must now be set.
    chain.GetChildEdge(&edge, 1);
    EXPECT_TRUE(edge.m_hasVertex0);
    EXPECT_EQ(edge.m_vertex0, vertices[0]);
    EXPECT_EQ(edge.m_vertex1, vertices[1]);
    EXPECT_EQ(edge.m_vertex2, vertices[2]);
    EXPECT_EQ(edge.m_vertex3, vertices[3]);

    // The last child ends at vertices[3], so the vertex after it has to come from the chain's
    // ghost vertex.
    chain.GetChildEdge(&edge, 2);
    EXPECT_TRUE(edge.m_hasVertex3);
    EXPECT_EQ(edge.m_vertex3, chain.m_nextVertex);
}

TEST(R2Shape, ClonesComeFromTheBlockAllocatorWithEveryField)
{
    r2BlockAllocator allocator(kMemPhysics2D);
    r2PolygonShape box;
    box.SetAsBox(1.0f, 2.0f);
    box.m_radius = 0.3f;
    r2Shape* clone = box.Clone(&allocator);
    ASSERT_EQ(clone->GetType(), r2Shape::e_polygon);
    const auto* polygon = static_cast<const r2PolygonShape*>(clone);
    EXPECT_EQ(polygon->m_count, 4);
    EXPECT_EQ(polygon->m_radius, 0.3f);
    EXPECT_EQ(polygon->m_vertices[2], box.m_vertices[2]);
    // The size comes from the clone's type, so it is read while the clone is still alive.
    const int32_t size = r2Shape::GetClassSize(clone->GetType());
    EXPECT_EQ(size, static_cast<int32_t>(sizeof(r2PolygonShape)));
    // The clone lies in the allocator's memory, so delete must not be used: its destructor is
    // called by hand, then the block goes back with its size.
    clone->~r2Shape();
    allocator.Free(clone, size);
    // A type number without a shape class gives size 0.
    EXPECT_EQ(r2Shape::GetClassSize(7), 0);
}
