/*
 * Runs the narrow phase on pairs of shapes whose contact can be worked out by hand and checks the
 * manifold each collide function writes. Manifolds hold local points and normals, so several tests
 * pass them on to a world manifold, with the same transforms and the shapes' radii, to check the
 * normal, contact points and separations in world space. Cases just inside and just outside
 * contact range use the same manifold again, which shows that the point count is reset on each
 * call. The last tests cover the contact id and the segment clipping by themselves.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2CapsuleShape.h"
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2CircleShape.h"
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2EdgeShape.h"
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2PolygonShape.h"
#include "External/Rigid2D/Rigid2D/Collision/r2Collision.h"

namespace
{
// The angle is in radians, and the shape is turned about its own origin before being shifted.
r2Transform R2At(float x, float y, float angle = 0.0f)
{
    return {r2Vec2(x, y), r2Rot(angle)};
}

r2CircleShape R2Circle(float radius, r2Vec2 position = {})
{
    r2CircleShape circle;
    circle.m_radius = radius;
    circle.m_position = position;
    return circle;
}

r2PolygonShape R2BoxShape(float halfWidth, float halfHeight, float radius = 0.01f)
{
    r2PolygonShape box;
    box.SetAsBox(halfWidth, halfHeight);
    box.m_radius = radius;
    return box;
}
} // namespace

TEST(R2Narrowphase, TouchingCirclesGiveOnePointAndApartByAHairNone)
{
    const r2CircleShape a = R2Circle(1.0f);
    const r2CircleShape b = R2Circle(0.5f, {0.25f, 0.0f});
    r2Manifold manifold;
    // The local offset counts: B's centre lies at 1.25 + 0.25 = 1.5, exactly the sum of the radii.
    // These values are exact in binary, so this really tests that equality still touches.
    r2CollideCircles(&manifold, &a, R2At(0.0f, 0.0f), &b, R2At(1.25f, 0.0f));
    ASSERT_EQ(manifold.pointCount, 1);
    EXPECT_EQ(manifold.type, r2Manifold::e_circles);
    EXPECT_EQ(manifold.points[0].localPoint, b.m_position);
    EXPECT_EQ(manifold.points[0].id.key, 0u);
    // A circle manifold stores no normal; the two centres are enough to work out the direction
    // later.
    EXPECT_EQ(manifold.localNormal, r2Vec2(0.0f, 0.0f));

    r2CollideCircles(&manifold, &a, R2At(0.0f, 0.0f), &b, R2At(1.2501f, 0.0f));
    EXPECT_EQ(manifold.pointCount, 0);
}

TEST(R2Narrowphase, ACircleCentreInsideAPolygonUsesTheLeastPenetratedFace)
{
    const r2PolygonShape box = R2BoxShape(2.0f, 1.0f);
    const r2CircleShape circle = R2Circle(0.1f);
    r2Manifold manifold;
    // Nearer the top face (0.2 below it) than the right one (0.5 inside it).
    r2CollidePolygonAndCircle(&manifold, &box, R2At(0.0f, 0.0f), &circle, R2At(1.5f, 0.8f));
    // Inside the polygon, each face has a negative separation, -0.2 for the top and -0.5 for the
    // right. The greatest is chosen, as it is the shortest way out.
    ASSERT_EQ(manifold.pointCount, 1);
    EXPECT_EQ(manifold.type, r2Manifold::e_faceA);
    EXPECT_EQ(manifold.localNormal, r2Vec2(0.0f, 1.0f));
    EXPECT_EQ(manifold.localPoint, r2Vec2(0.0f, 1.0f)); // the top face's midpoint

    // Outside beside a corner: the normal points from the corner.
    r2CollidePolygonAndCircle(&manifold, &box, R2At(0.0f, 0.0f), &circle, R2At(2.05f, 1.05f));
    // The centre is about 0.071 from the corner (2, 1), within the 0.11 that the circle and the
    // skin reach together.
    ASSERT_EQ(manifold.pointCount, 1);
    EXPECT_EQ(manifold.localPoint, r2Vec2(2.0f, 1.0f));
    EXPECT_NEAR(manifold.localNormal.x, 0.70710677f, 1e-6f);
    // Now the corner is about 0.283 away. The centre is only 0.2 beyond either face, but it is the
    // distance to the corner that decides, and both are out of reach.
    r2CollidePolygonAndCircle(&manifold, &box, R2At(0.0f, 0.0f), &circle, R2At(2.2f, 1.2f));
    EXPECT_EQ(manifold.pointCount, 0);
}

TEST(R2Narrowphase, AnEdgeWithAPreviousVertexLeavesTheCornerBehindV1ToItsNeighbour)
{
    r2EdgeShape edge;
    edge.Set({0.0f, 0.0f}, {2.0f, 0.0f});
    const r2CircleShape circle = R2Circle(0.5f);
    r2Manifold manifold;
    // Behind V1, where the edge alone owns the corner.
    r2CollideEdgeAndCircle(&manifold, &edge, R2At(0.0f, 0.0f), &circle, R2At(-0.2f, 0.2f));
    // The centre is about 0.283 from V1, well within the radius of 0.5, so the end point alone
    // makes the contact.
    ASSERT_EQ(manifold.pointCount, 1);
    EXPECT_EQ(manifold.type, r2Manifold::e_circles);
    EXPECT_EQ(manifold.localPoint, edge.m_vertex1);
    EXPECT_EQ(manifold.points[0].id.key, 0u);

    // With a previous edge running into V1 from the left the region is its own.
    edge.m_vertex0 = {-2.0f, 0.0f};
    // The circle's centre projects onto the previous edge, which runs from x = -2 to 0. That edge
    // is left to report the contact; if both did, a circle rolling over the joint would be pushed
    // twice.
    edge.m_hasVertex0 = true;
    r2CollideEdgeAndCircle(&manifold, &edge, R2At(0.0f, 0.0f), &circle, R2At(-0.2f, 0.2f));
    EXPECT_EQ(manifold.pointCount, 0);

    // Over the middle: a face contact with the normal towards the circle.
    r2CollideEdgeAndCircle(&manifold, &edge, R2At(0.0f, 0.0f), &circle, R2At(1.0f, -0.3f));
    ASSERT_EQ(manifold.pointCount, 1);
    EXPECT_EQ(manifold.type, r2Manifold::e_faceA);
    // The circle is below the edge, so the normal points down. The edge collides from both sides,
    // and the side the centre is on chooses the sign.
    EXPECT_EQ(manifold.localNormal, r2Vec2(0.0f, -1.0f));
    EXPECT_EQ(manifold.points[0].id.cf.typeA, r2ContactFeature::e_face);
}

TEST(R2Narrowphase, BoxesFaceToFaceGiveTwoPointsAndEqualSeparationsPreferA)
{
    const r2PolygonShape a = R2BoxShape(1.0f, 1.0f);
    const r2PolygonShape b = R2BoxShape(1.0f, 1.0f);
    r2Manifold manifold;
    // Stacked with 0.01 of overlap; A's top and B's bottom separate equally.
    r2CollidePolygons(&manifold, &a, R2At(0.0f, 0.0f), &b, R2At(0.0f, 1.99f));
    // A's top is at 1 and B's bottom at 0.99, so both reference faces give -0.01. Settling the tie
    // for A keeps the choice from flickering between two equal faces.
    ASSERT_EQ(manifold.pointCount, 2);
    EXPECT_EQ(manifold.type, r2Manifold::e_faceA);
    EXPECT_EQ(manifold.localNormal, r2Vec2(0.0f, 1.0f));

    r2WorldManifold world;
    // The radii are passed separately because the manifold describes the bare polygons; the skins
    // come in only here.
    world.Initialize(&manifold, R2At(0.0f, 0.0f), a.m_radius, R2At(0.0f, 1.99f), b.m_radius);
    EXPECT_NEAR(world.normal.y, 1.0f, 1e-6f);
    for (int i = 0; i < 2; ++i)
    {
        // Surfaces 0.01 apart inward of each skin: separation −0.03, the point midway.
        EXPECT_NEAR(world.separations[i], -0.01f - 0.02f, 1e-5f);
        // A's skin ends at 1.01 and B's at 0.98, and their middle is 0.995.
        EXPECT_NEAR(world.points[i].y, 0.995f, 1e-5f);
    }

    // The gap is 0.03, more than the two skins of 0.01 can bridge.
    r2CollidePolygons(&manifold, &a, R2At(0.0f, 0.0f), &b, R2At(0.0f, 2.03f));
    EXPECT_EQ(manifold.pointCount, 0);
}

TEST(R2Narrowphase, RoundedBoxesMeetCornerToCornerInOnePointAndFaceToFaceInTwo)
{
    const r2PolygonShape a = R2BoxShape(1.0f, 1.0f, 0.3f);
    const r2PolygonShape b = R2BoxShape(1.0f, 1.0f, 0.3f);
    r2Manifold manifold;
    // Diagonal neighbours: the corners (1, 1) and (1.3, 1.3) are 0.42 apart.
    r2CollideRoundedPolygons(&manifold, &a, R2At(0.0f, 0.0f), &b, R2At(2.3f, 2.3f));
    // The corner distance is within the summed radii of 0.6, and no face has the other box in
    // front of it, so the contact is treated as one between two points.
    ASSERT_EQ(manifold.pointCount, 1);
    EXPECT_EQ(manifold.type, r2Manifold::e_circles);
    EXPECT_NEAR(manifold.localPoint.x, 1.0f, 1e-6f);
    EXPECT_NEAR(manifold.localPoint.y, 1.0f, 1e-6f);
    // The point on B is in B's own frame: its lower left corner, which lies at 2.3 - 1 = 1.3 in
    // the world.
    EXPECT_NEAR(manifold.points[0].localPoint.x, -1.0f, 1e-6f);
    EXPECT_NEAR(manifold.points[0].localPoint.y, -1.0f, 1e-6f);

    r2WorldManifold world;
    world.Initialize(&manifold, R2At(0.0f, 0.0f), a.m_radius, R2At(2.3f, 2.3f), b.m_radius);
    EXPECT_NEAR(world.normal.x, 0.70710677f, 1e-5f);
    // The corner distance is 0.3 · √2, about 0.424; less both radii, the separation is about
    // -0.176.
    EXPECT_NEAR(world.separations[0], 0.3f * 1.4142135f - 0.6f, 1e-5f);
    EXPECT_NEAR(world.points[0].x, 1.15f, 1e-5f);

    // Side by side the faces are 0.5 apart, still less than 0.6, and being parallel they overlap
    // over their full height, hence two points.
    r2CollideRoundedPolygons(&manifold, &a, R2At(0.0f, 0.0f), &b, R2At(2.5f, 0.0f));
    EXPECT_EQ(manifold.pointCount, 2);
    EXPECT_EQ(manifold.type, r2Manifold::e_faceA);

    r2CollideRoundedPolygons(&manifold, &a, R2At(0.0f, 0.0f), &b, R2At(2.5f, 2.5f));
    EXPECT_EQ(manifold.pointCount, 0); // corners 0.707 apart, beyond 0.6
}

TEST(R2Narrowphase, ACapsuleLyingOnABoxFaceGivesTwoPoints)
{
    const r2PolygonShape box = R2BoxShape(2.0f, 0.5f);
    r2CapsuleShape capsule;
    capsule.m_vertex1 = {-1.0f, 0.0f};
    capsule.m_vertex2 = {1.0f, 0.0f};
    capsule.m_radius = 0.25f;
    // A capsule goes through the polygon routine as a polygon of two vertices that carries the
    // capsule's radius.
    r2PolygonShape segment;
    segment.SetAsSegment(capsule.m_vertex1, capsule.m_vertex2);
    segment.m_radius = capsule.m_radius;
    r2Manifold manifold;
    r2CollideRoundedPolygons(&manifold, &box, R2At(0.0f, 0.0f), &segment, R2At(0.0f, 0.75f));
    ASSERT_EQ(manifold.pointCount, 2);
    r2WorldManifold world;
    world.Initialize(&manifold, R2At(0.0f, 0.0f), box.m_radius, R2At(0.0f, 0.75f), segment.m_radius);
    EXPECT_NEAR(world.normal.y, 1.0f, 1e-6f);
    // The segment lies 0.25 above the box top at 0.5. Taking off the radii 0.25 and 0.01 leaves
    // -0.01 at both ends.
    EXPECT_NEAR(world.separations[0], -0.01f, 1e-5f);
    EXPECT_NEAR(world.separations[1], -0.01f, 1e-5f);
}

TEST(R2Narrowphase, AnEdgeUnderABoxGivesAFaceContactOfTwoPoints)
{
    r2EdgeShape edge;
    edge.Set({-3.0f, 0.0f}, {3.0f, 0.0f});
    // The neighbours carry on in a straight line, so the joints are flat and the upward normal is
    // not limited by a corner.
    edge.m_vertex0 = {-4.0f, 0.0f};
    edge.m_vertex3 = {4.0f, 0.0f};
    edge.m_hasVertex0 = edge.m_hasVertex3 = true;
    const r2PolygonShape box = R2BoxShape(0.5f, 0.5f);
    r2Manifold manifold;
    // The box's bottom lies exactly on the edge, so it is the skins alone that overlap.
    r2CollideEdgeAndPolygon(&manifold, &edge, R2At(0.0f, 0.0f), &box, R2At(0.0f, 0.5f));
    ASSERT_EQ(manifold.pointCount, 2);
    EXPECT_EQ(manifold.type, r2Manifold::e_faceA);
    EXPECT_NEAR(manifold.localNormal.y, 1.0f, 1e-6f);

    r2CollideEdgeAndPolygon(&manifold, &edge, R2At(0.0f, 0.0f), &box, R2At(0.0f, 0.6f));
    EXPECT_EQ(manifold.pointCount, 0);
}

TEST(R2Narrowphase, AShortEdgeUnderATiltedBoxTakesTheBoxFaceAsReference)
{
    r2EdgeShape edge;
    edge.Set({-0.2f, 0.0f}, {0.2f, 0.0f});
    const r2PolygonShape box = R2BoxShape(2.0f, 0.5f);
    // The box's bottom face passes 0.005 below the edge's middle, tilted by
    // 0.1: the box's low corner is far below the edge's line, so the box face
    // separates least.
    const r2Transform xfBox = R2At(0.0f, 0.5f / std::cos(0.1f) - 0.005f, 0.1f);
    // The turned bottom face crosses x = 0 at the centre's height less 0.5 / cos(0.1), so the
    // chosen height puts it at -0.005 there.
    r2Manifold manifold;
    r2CollideEdgeAndPolygon(&manifold, &edge, R2At(0.0f, 0.0f), &box, xfBox);
    ASSERT_EQ(manifold.pointCount, 2);
    // Measured from the box face, the deepest edge end is at about -0.025; measured from the edge,
    // the box's low corner is at about -0.2. The larger separation gives the reference face.
    EXPECT_EQ(manifold.type, r2Manifold::e_faceB);
    EXPECT_EQ(manifold.localNormal, box.m_normals[0]);
    EXPECT_EQ(manifold.localPoint, box.m_vertices[0]);
    // The clip ids come back with the two sides exchanged.
    EXPECT_EQ(manifold.points[0].id.cf.typeA, r2ContactFeature::e_face);
    EXPECT_EQ(manifold.points[0].id.cf.typeB, r2ContactFeature::e_vertex);

    r2WorldManifold world;
    world.Initialize(&manifold, R2At(0.0f, 0.0f), edge.m_radius, xfBox, box.m_radius);
    // The world normal runs from the edge to the box. It is therefore the opposite of the box's
    // own bottom normal, which the turn takes to (sin 0.1, -cos 0.1).
    EXPECT_NEAR(world.normal.x, -std::sin(0.1f), 1e-5f);
    EXPECT_NEAR(world.normal.y, std::cos(0.1f), 1e-5f);
}

TEST(R2Narrowphase, WorldManifoldsOfFaceBPointFromAToB)
{
    const r2PolygonShape a = R2BoxShape(0.5f, 0.5f);
    const r2PolygonShape b = R2BoxShape(3.0f, 0.5f);
    r2Manifold manifold;
    // The small box A sits on the wide box B, turned: B's top face is the reference.
    r2CollidePolygons(&manifold, &a, R2At(0.0f, 0.99f, 0.1f), &b, R2At(0.0f, 0.0f));
    ASSERT_GT(manifold.pointCount, 0);
    // Without this the check of the normal would prove nothing, since it is the case with B as
    // reference that needs its sign turned.
    ASSERT_EQ(manifold.type, r2Manifold::e_faceB);
    r2WorldManifold world;
    world.Initialize(&manifold, R2At(0.0f, 0.99f, 0.1f), a.m_radius, R2At(0.0f, 0.0f), b.m_radius);
    // B's top normal points up, towards A. The result is flipped so that the normal goes from A to
    // B whichever shape gave the reference face.
    EXPECT_NEAR(world.normal.y, -1.0f, 1e-6f);
    EXPECT_LT(world.separations[0], 0.0f);
}

TEST(R2ContactID, PacksIndexAIndexBTypeATypeBFromTheLowByte)
{
    const r2ContactID id = r2MakeContactID(0x11, 0x22, r2ContactFeature::e_face, r2ContactFeature::e_vertex);
    // The face type is 1 and the vertex type 0, so the bytes from the lowest up are 11, 22, 01 and
    // 00. Comparing the key therefore compares all four fields at once.
    EXPECT_EQ(id.key, 0x00012211u);
    EXPECT_EQ(id.cf.indexA, 0x11);
    EXPECT_EQ(id.cf.indexB, 0x22);
    EXPECT_EQ(id.cf.typeA, r2ContactFeature::e_face);
    EXPECT_EQ(id.cf.typeB, r2ContactFeature::e_vertex);
}

TEST(R2ClipSegmentToLine, KeepsPointsBehindTheLineAndAddsTheCrossing)
{
    r2ClipVertex in[2];
    in[0].v = {-1.0f, 0.0f};
    in[0].id = r2MakeContactID(0, 5, 1, 0);
    in[1].v = {1.0f, 0.0f};
    r2ClipVertex out[2];
    // Keep x ≤ 0.5.
    ASSERT_EQ(r2ClipSegmentToLine(out, in, {1.0f, 0.0f}, 0.5f, 3), 2);
    EXPECT_EQ(out[0].v, in[0].v);
    // The end points lie at -1.5 and 0.5 from the line, so the crossing is 1.5 / 2 = 0.75 of the
    // way along: -1 + 0.75 · 2 = 0.5.
    EXPECT_FLOAT_EQ(out[1].v.x, 0.5f);
    // The crossing gets an id of its own: index 3 is the last argument of the call, and index 5
    // comes from the first input point.
    EXPECT_EQ(out[1].id.key, r2MakeContactID(3, 5, r2ContactFeature::e_vertex, r2ContactFeature::e_face).key);
    // Both points are beyond x = -2, so nothing is kept and there is no crossing to add.
    EXPECT_EQ(r2ClipSegmentToLine(out, in, {1.0f, 0.0f}, -2.0f, 0), 0);
}
