/*
 * Collides an edge with a circle or a polygon, working in the edge's frame. The circle test sorts
 * the centre into one of three regions: past either end or over the face. The polygon test picks
 * the side of the edge to collide with, compares the edge's axis with those of the polygon's
 * faces, then clips the incident segment against the reference face to get up to two points. Ghost
 * vertices limit which contacts are kept near the ends. pointCount starts at 0, so the early
 * returns on a miss report no contact.
 */
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2CircleShape.h"
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2EdgeShape.h"
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2PolygonShape.h"
#include "External/Rigid2D/Rigid2D/Collision/r2Collision.h"

void r2CollideEdgeAndCircle(r2Manifold* manifold, const r2EdgeShape* edgeA, const r2Transform& xfA,
                            const r2CircleShape* circleB, const r2Transform& xfB)
{
    manifold->pointCount = 0;
    const r2Vec2 q = r2MulT(xfA, r2Mul(xfB, circleB->m_position));
    const r2Vec2 a = edgeA->m_vertex1;
    const r2Vec2 b = edgeA->m_vertex2;
    const r2Vec2 e = b - a;
    // v is zero or less when the centre lies behind a, and u when it lies beyond b. Together they
    // add up to the squared edge length.
    const float u = r2Dot(e, b - q);
    const float v = r2Dot(e, q - a);
    const float radius = edgeA->m_radius + circleB->m_radius;

    auto cornerContact = [&](const r2Vec2& corner, uint8_t index) {
        manifold->pointCount = 1;
        manifold->type = r2Manifold::e_circles;
        manifold->localNormal.SetZero();
        manifold->localPoint = corner;
        manifold->points[0].id = r2MakeContactID(index, 0, r2ContactFeature::e_vertex, r2ContactFeature::e_vertex);
        manifold->points[0].localPoint = circleB->m_position;
    };

    // With vertex0 (-2,0), a (0,0) and the centre at (-0.1,0.3), the ghost test gives 0.2, so this
    // edge reports nothing and leaves the contact to its neighbour.
    if (v <= 0.0f)
    {
        if (r2DistanceSquared(q, a) > radius * radius)
            return;
        // The previous edge owns the region behind V1.
        if (edgeA->m_hasVertex0 && r2Dot(a - edgeA->m_vertex0, a - q) > 0.0f)
            return;
        cornerContact(a, 0);
        return;
    }
    if (u <= 0.0f)
    {
        if (r2DistanceSquared(q, b) > radius * radius)
            return;
        if (edgeA->m_hasVertex3 && r2Dot(edgeA->m_vertex3 - b, q - b) > 0.0f)
            return;
        cornerContact(b, 1);
        return;
    }

    // Both weights are positive here, so den, their sum, is not zero; an edge of zero length has v
    // = 0 and left above. For a (0,0), b (4,0) and q (1,0.5), u = 12, v = 4 and p = (1,0).
    const float den = r2Dot(e, e);
    const r2Vec2 p = (1.0f / den) * (u * a + v * b);
    if (r2DistanceSquared(q, p) > radius * radius)
        return;
    // A circle can touch the edge from either side, so the normal is turned towards it.
    r2Vec2 n(-e.y, e.x);
    if (r2Dot(n, q - a) < 0.0f)
        n = -n;
    n.Normalize();
    manifold->pointCount = 1;
    manifold->type = r2Manifold::e_faceA;
    manifold->localNormal = n;
    manifold->localPoint = a;
    manifold->points[0].id = r2MakeContactID(0, 0, r2ContactFeature::e_face, r2ContactFeature::e_vertex);
    manifold->points[0].localPoint = circleB->m_position;
}

namespace
{
// The polygon of the edge-versus-polygon collider in the edge's frame.
struct R2EdgeTempPolygon
{
    r2Vec2 vertices[r2::kMaxPolygonVertices];
    r2Vec2 normals[r2::kMaxPolygonVertices];
    int32_t count;
};

// A candidate separating axis, from the edge or from a polygon face. The index is the edge's side
// (0 front, 1 back) or the face number, and e_unknown means that no polygon face was admissible.
struct R2EdgeAxis
{
    enum Kind
    {
        e_unknown,
        e_edgeA,
        e_edgeB
    };
    Kind type = e_unknown;
    int32_t index = 0;
    float separation = 0.0f;
};

// The face whose side planes clip the other shape's segment. i1 and i2 are the indices of v1 and
// v2, and the side normals point along the face, outward past v1 and past v2.
struct R2ReferenceFace
{
    int32_t i1, i2;
    r2Vec2 v1, v2;
    r2Vec2 normal;
    r2Vec2 sideNormal1;
    float sideOffset1;
    r2Vec2 sideNormal2;
    float sideOffset2;
};

r2Vec2 R2UnitOrAsIs(r2Vec2 v)
{
    v.Normalize();
    return v;
}
} // namespace

void r2CollideEdgeAndPolygon(r2Manifold* manifold, const r2EdgeShape* edgeA, const r2Transform& xfA,
                             const r2PolygonShape* polygonB, const r2Transform& xfB)
{
    manifold->pointCount = 0;
    const r2Transform xf = r2MulT(xfA, xfB);
    const r2Vec2 centroidB = r2Mul(xf, polygonB->m_centroid);
    const r2Vec2 v0 = edgeA->m_vertex0;
    const r2Vec2 v1 = edgeA->m_vertex1;
    const r2Vec2 v2 = edgeA->m_vertex2;
    const r2Vec2 v3 = edgeA->m_vertex3;
    const bool hasVertex0 = edgeA->m_hasVertex0;
    const bool hasVertex3 = edgeA->m_hasVertex3;
    const float radius = edgeA->m_radius + polygonB->m_radius;

    const r2Vec2 edge1 = R2UnitOrAsIs(v2 - v1);
    // Front is to the right of v1 to v2: for (0,0) to (1,0) the normal is (0,-1). normal0 and
    // normal2 follow the same rule.
    const r2Vec2 normal1(edge1.y, -edge1.x);
    const float offset1 = r2Dot(normal1, centroidB - v1);
    r2Vec2 normal0, normal2;
    float offset0 = 0.0f, offset2 = 0.0f;
    bool convex1 = false, convex2 = false;
    if (hasVertex0)
    {
        const r2Vec2 edge0 = R2UnitOrAsIs(v1 - v0);
        normal0 = {edge0.y, -edge0.x};
        convex1 = r2Cross(edge0, edge1) >= 0.0f;
        offset0 = r2Dot(normal0, centroidB - v0);
    }
    if (hasVertex3)
    {
        const r2Vec2 edge2 = R2UnitOrAsIs(v3 - v2);
        normal2 = {edge2.y, -edge2.x};
        convex2 = r2Cross(edge1, edge2) > 0.0f;
        offset2 = r2Dot(normal2, centroidB - v2);
    }

    const bool o0 = offset0 >= 0.0f, o1 = offset1 >= 0.0f, o2 = offset2 >= 0.0f;
    bool front = false;
    r2Vec2 lowerLimit, upperLimit;
    auto choose = [&](bool isFront, r2Vec2 frontL, r2Vec2 frontU, r2Vec2 backL, r2Vec2 backU) {
        front = isFront;
        lowerLimit = front ? frontL : backL;
        upperLimit = front ? frontU : backU;
    };
    // At a convex end the neighbour's front side also counts as front, and the front limit opens
    // out to that neighbour's normal. At a concave end the offsets have to agree, and the front
    // limit stays at normal1. For the back the roles are reversed: the limit opens at concave ends
    // and stays at -normal1 at convex ones.
    if (hasVertex0 && hasVertex3)
    {
        if (convex1 && convex2)
            choose(o0 || o1 || o2, normal0, normal2, -normal1, -normal1);
        else if (convex1)
            choose(o0 || (o1 && o2), normal0, normal1, -normal2, -normal1);
        else if (convex2)
            choose(o2 || (o0 && o1), normal1, normal2, -normal1, -normal0);
        else
            choose(o0 && o1 && o2, normal1, normal1, -normal2, -normal0);
    }
    else if (hasVertex0)
    {
        // The end without a neighbour gets the opposite of the chosen normal as its limit, which
        // rejects nothing in the range test further down.
        if (convex1)
            choose(o0 || o1, normal0, -normal1, normal1, -normal1);
        else
            choose(o0 && o1, normal1, -normal1, normal1, -normal0);
    }
    else if (hasVertex3)
    {
        if (convex2)
            choose(o1 || o2, -normal1, normal2, -normal1, normal1);
        else
            choose(o1 && o2, -normal1, normal1, -normal2, normal1);
    }
    else
    {
        choose(o1, -normal1, -normal1, normal1, normal1);
    }
    const r2Vec2 normal = front ? normal1 : -normal1;

    R2EdgeTempPolygon polygon;
    polygon.count = polygonB->m_count;
    for (int32_t i = 0; i < polygon.count; ++i)
    {
        polygon.vertices[i] = r2Mul(xf, polygonB->m_vertices[i]);
        polygon.normals[i] = r2Mul(xf.q, polygonB->m_normals[i]);
    }

    // The edge's axis.
    R2EdgeAxis edgeAxis;
    edgeAxis.type = R2EdgeAxis::e_edgeA;
    edgeAxis.index = front ? 0 : 1;
    edgeAxis.separation = 3.4028235e38f;
    for (int32_t i = 0; i < polygon.count; ++i)
    {
        const float s = r2Dot(normal, polygon.vertices[i] - v1);
        if (s < edgeAxis.separation)
            edgeAxis.separation = s;
    }
    // An empty polygon also leaves here, because the separation keeps its huge starting value.
    if (edgeAxis.separation > radius)
        return;

    // The polygon's axes, within the admissible normal range.
    R2EdgeAxis polygonAxis;
    polygonAxis.separation = -3.4028235e38f;
    const r2Vec2 perp(-normal.y, normal.x);
    for (int32_t i = 0; i < polygon.count; ++i)
    {
        const r2Vec2 n = -polygon.normals[i];
        const float s1 = r2Dot(n, polygon.vertices[i] - v1);
        const float s2 = r2Dot(n, polygon.vertices[i] - v2);
        const float s = s1 < s2 ? s1 : s2;
        // Tested before the normal range, because a gap along any face rules out contact, whether
        // or not that face could supply the normal.
        if (s > radius)
        {
            polygonAxis.type = R2EdgeAxis::e_edgeB;
            polygonAxis.index = i;
            polygonAxis.separation = s;
            return;
        }
        // perp tells which limit applies. A limit equal to normal admits only faces nearly
        // parallel to the edge, since the dot product of n and normal, less 1, may not drop below
        // -kAngularSlop. A limit of -normal adds 1 instead, so the result is not negative and the
        // face passes.
        if (r2Dot(n, perp) >= 0.0f)
        {
            if (r2Dot(n - upperLimit, normal) < -r2::kAngularSlop)
                continue;
        }
        else if (r2Dot(n - lowerLimit, normal) < -r2::kAngularSlop)
        {
            continue;
        }
        if (s > polygonAxis.separation)
        {
            polygonAxis.type = R2EdgeAxis::e_edgeB;
            polygonAxis.index = i;
            polygonAxis.separation = s;
        }
    }

    constexpr float kRelativeTol = 0.98f;
    constexpr float kAbsoluteTol = 0.001f;
    // The margin keeps nearly equal axes from switching the reference face from one step to the
    // next: an edge separation of 0.01 asks for more than 0.0108 from the polygon. With no
    // admissible face, the edge is the reference.
    const bool polygonPrimary =
        polygonAxis.type != R2EdgeAxis::e_unknown && polygonAxis.separation > kRelativeTol * edgeAxis.separation + kAbsoluteTol;

    r2ClipVertex incident[2];
    R2ReferenceFace rf;
    if (!polygonPrimary)
    {
        manifold->type = r2Manifold::e_faceA;
        // The incident face is the one whose normal points most directly against the edge's, hence
        // the smallest dot product.
        int32_t bestIndex = 0;
        float bestValue = r2Dot(normal, polygon.normals[0]);
        for (int32_t i = 1; i < polygon.count; ++i)
        {
            const float value = r2Dot(normal, polygon.normals[i]);
            if (value < bestValue)
            {
                bestValue = value;
                bestIndex = i;
            }
        }
        const int32_t i1 = bestIndex;
        const int32_t i2 = i1 + 1 < polygon.count ? i1 + 1 : 0;
        incident[0].v = polygon.vertices[i1];
        incident[0].id = r2MakeContactID(0, static_cast<uint8_t>(i1), r2ContactFeature::e_face, r2ContactFeature::e_vertex);
        incident[1].v = polygon.vertices[i2];
        incident[1].id = r2MakeContactID(0, static_cast<uint8_t>(i2), r2ContactFeature::e_face, r2ContactFeature::e_vertex);
        if (front)
        {
            rf.i1 = 0;
            rf.i2 = 1;
            rf.v1 = v1;
            rf.v2 = v2;
        }
        else
        {
            // The ends are swapped for the back side so that v1 to v2 keeps the same turn relative
            // to the normal; without it the side normals below would point inward.
            rf.i1 = 1;
            rf.i2 = 0;
            rf.v1 = v2;
            rf.v2 = v1;
        }
        rf.normal = normal;
    }
    else
    {
        manifold->type = r2Manifold::e_faceB;
        incident[0].v = v1;
        incident[0].id = r2MakeContactID(0, static_cast<uint8_t>(polygonAxis.index), r2ContactFeature::e_vertex,
                                         r2ContactFeature::e_face);
        incident[1].v = v2;
        incident[1].id = r2MakeContactID(0, static_cast<uint8_t>(polygonAxis.index), r2ContactFeature::e_vertex,
                                         r2ContactFeature::e_face);
        rf.i1 = polygonAxis.index;
        rf.i2 = rf.i1 + 1 < polygon.count ? rf.i1 + 1 : 0;
        rf.v1 = polygon.vertices[rf.i1];
        rf.v2 = polygon.vertices[rf.i2];
        rf.normal = polygon.normals[rf.i1];
    }

    rf.sideNormal1 = {rf.normal.y, -rf.normal.x};
    rf.sideNormal2 = -rf.sideNormal1;
    rf.sideOffset1 = r2Dot(rf.sideNormal1, rf.v1);
    rf.sideOffset2 = r2Dot(rf.sideNormal2, rf.v2);

    r2ClipVertex clip1[2], clip2[2];
    if (r2ClipSegmentToLine(clip1, incident, rf.sideNormal1, rf.sideOffset1, rf.i1) < r2::kMaxManifoldPoints)
        return;
    if (r2ClipSegmentToLine(clip2, clip1, rf.sideNormal2, rf.sideOffset2, rf.i2) < r2::kMaxManifoldPoints)
        return;

    if (!polygonPrimary)
    {
        manifold->localNormal = rf.normal;
        manifold->localPoint = rf.v1;
    }
    else
    {
        // For e_faceB the plane is stored in polygon B's own coordinates, so it is read from
        // polygonB and not from the transformed copy.
        manifold->localNormal = polygonB->m_normals[rf.i1];
        manifold->localPoint = polygonB->m_vertices[rf.i1];
    }

    int32_t pointCount = 0;
    for (int32_t i = 0; i < r2::kMaxManifoldPoints; ++i)
    {
        const float separation = r2Dot(rf.normal, clip2[i].v - rf.v1);
        if (separation > radius)
            continue;
        r2ManifoldPoint* cp = manifold->points + pointCount;
        // Each point is stored in the frame of the shape that does not own the reference face:
        // polygon B's when the edge is the reference, the edge's otherwise.
        if (!polygonPrimary)
        {
            cp->localPoint = r2MulT(xf, clip2[i].v);
            cp->id = clip2[i].id;
        }
        else
        {
            cp->localPoint = clip2[i].v;
            const r2ContactFeature f = clip2[i].id.cf;
            cp->id = r2MakeContactID(f.indexB, f.indexA, f.typeB, f.typeA);
        }
        ++pointCount;
    }
    manifold->pointCount = pointCount;
}
