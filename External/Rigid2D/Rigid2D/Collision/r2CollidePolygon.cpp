/*
 * Builds the contact manifold of two convex polygons by picking a reference face, finding the
 * opposing face of the other polygon and clipping it to the reference face's extent. Both public
 * routines first run the same setup, which empties the manifold and fills one R2PolygonClipSetup;
 * the clipping and the point output read that record, so they need the setup to have returned
 * true. An early return leaves pointCount at zero, which means no contact.
 */
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2PolygonShape.h"
#include "External/Rigid2D/Rigid2D/Collision/r2Collision.h"

namespace
{
// The face of poly1 of largest separation from poly2, by its minimum over
// poly2's vertices (in poly1's frame); a strictly larger value replaces.
float R2FindMaxSeparation(int32_t* edgeIndex, const r2PolygonShape* poly1, const r2Transform& xf1,
                          const r2PolygonShape* poly2, const r2Transform& xf2)
{
    // Carries poly1's normals and vertices straight into poly2's frame, so poly2's vertices can be
    // used as stored.
    const r2Transform xf = r2MulT(xf2, xf1);
    int32_t bestIndex = 0;
    float maxSeparation = -3.4028235e38f;
    for (int32_t i = 0; i < poly1->m_count; ++i)
    {
        const r2Vec2 n = r2Mul(xf.q, poly1->m_normals[i]);
        const r2Vec2 v1 = r2Mul(xf, poly1->m_vertices[i]);
        // A face counts with poly2's deepest vertex: signed distances of 0.3, -0.1 and 0.5 give
        // -0.1.
        float si = 3.4028235e38f;
        for (int32_t j = 0; j < poly2->m_count; ++j)
        {
            const float sij = r2Dot(n, poly2->m_vertices[j] - v1);
            if (sij < si)
                si = sij;
        }
        if (si > maxSeparation)
        {
            maxSeparation = si;
            bestIndex = i;
        }
    }
    *edgeIndex = bestIndex;
    return maxSeparation;
}

// The incident face: the face of poly2 most anti-parallel to the reference
// normal (the last of equal values), in world coordinates.
void R2FindIncidentEdge(r2ClipVertex c[2], const r2PolygonShape* poly1, const r2Transform& xf1, int32_t edge1,
                        const r2PolygonShape* poly2, const r2Transform& xf2)
{
    const r2Vec2 normal1 = r2MulT(xf2.q, r2Mul(xf1.q, poly1->m_normals[edge1]));
    int32_t index = 0;
    float minDot = 3.4028235e38f;
    for (int32_t i = 0; i < poly2->m_count; ++i)
    {
        const float dot = r2Dot(normal1, poly2->m_normals[i]);
        if (dot <= minDot)
        {
            minDot = dot;
            index = i;
        }
    }
    const int32_t i1 = index;
    const int32_t i2 = i1 + 1 < poly2->m_count ? i1 + 1 : 0;
    c[0].v = r2Mul(xf2, poly2->m_vertices[i1]);
    // The id names the reference edge first and the incident vertex second, whichever shape they
    // belong to; R2AddClipPoints restores the A, B order.
    c[0].id = r2MakeContactID(static_cast<uint8_t>(edge1), static_cast<uint8_t>(i1), r2ContactFeature::e_face,
                              r2ContactFeature::e_vertex);
    c[1].v = r2Mul(xf2, poly2->m_vertices[i2]);
    c[1].id = r2MakeContactID(static_cast<uint8_t>(edge1), static_cast<uint8_t>(i2), r2ContactFeature::e_face,
                              r2ContactFeature::e_vertex);
}

// What both polygon routines share: the reference choice and its face.
struct R2PolygonClipSetup
{
    // poly1 owns the reference face and poly2 the incident one; flip is true when poly1 is the
    // caller's B. localTangent and planePoint are in poly1's frame, while v11, v12, tangent,
    // normal and the incident vertices are in world space.
    const r2PolygonShape* poly1;
    const r2PolygonShape* poly2;
    r2Transform xf1;
    r2Transform xf2;
    int32_t edge1;
    bool flip;
    float totalRadius;
    r2ClipVertex incident[2];
    r2Vec2 localTangent;
    r2Vec2 planePoint;
    r2Vec2 v11, v12;
    r2Vec2 tangent;
    r2Vec2 normal;
};

// Empties the manifold; false when the shapes are apart by more than the radius sum.
bool R2SetUpPolygonClip(r2Manifold* manifold, R2PolygonClipSetup* s, const r2PolygonShape* polyA,
                        const r2Transform& xfA, const r2PolygonShape* polyB, const r2Transform& xfB)
{
    manifold->pointCount = 0;
    s->totalRadius = polyA->m_radius + polyB->m_radius;
    int32_t edgeA = 0;
    const float separationA = R2FindMaxSeparation(&edgeA, polyA, xfA, polyB, xfB);
    // One axis with a gap beyond the radius sum rules out contact, so the second search can be
    // skipped.
    if (separationA > s->totalRadius)
        return false;
    int32_t edgeB = 0;
    const float separationB = R2FindMaxSeparation(&edgeB, polyB, xfB, polyA, xfA);
    if (separationB > s->totalRadius)
        return false;

    // B becomes the reference only when its separation is larger by more than this margin.
    // Near-equal values stay with A, so rounding noise does not make the reference face, and with
    // it the contact ids, switch between steps.
    constexpr float kReferenceTolerance = 0.1f * r2::kLinearSlop;
    if (separationB > separationA + kReferenceTolerance)
    {
        s->poly1 = polyB;
        s->poly2 = polyA;
        s->xf1 = xfB;
        s->xf2 = xfA;
        s->edge1 = edgeB;
        s->flip = true;
    }
    else
    {
        s->poly1 = polyA;
        s->poly2 = polyB;
        s->xf1 = xfA;
        s->xf2 = xfB;
        s->edge1 = edgeA;
        s->flip = false;
    }
    R2FindIncidentEdge(s->incident, s->poly1, s->xf1, s->edge1, s->poly2, s->xf2);

    const int32_t count1 = s->poly1->m_count;
    const int32_t iv1 = s->edge1;
    // The last edge wraps round: in a box, edge 3 runs from vertex 3 to vertex 0.
    const int32_t iv2 = s->edge1 + 1 < count1 ? s->edge1 + 1 : 0;
    r2Vec2 v11 = s->poly1->m_vertices[iv1];
    r2Vec2 v12 = s->poly1->m_vertices[iv2];
    s->localTangent = v12 - v11;
    s->localTangent.Normalize();
    s->planePoint = 0.5f * (v11 + v12);
    s->tangent = r2Mul(s->xf1.q, s->localTangent);
    s->normal = r2Cross(s->tangent, 1.0f);
    s->v11 = r2Mul(s->xf1, v11);
    s->v12 = r2Mul(s->xf1, v12);
    return true;
}

// Cuts the incident segment to the band between the reference face's ends, widened by sideMargin
// on both sides. With tangent (1, 0), ends at x = 0 and x = 2 and a margin of 0.1, the offsets are
// 0.1 and 2.1, which keep x from -0.1 to 2.1. A single surviving vertex counts as none, and clip2
// is meaningful only when 2 is returned.
int32_t R2ClipIncident(R2PolygonClipSetup& s, r2ClipVertex clip2[2], float sideMargin)
{
    const int32_t iv1 = s.edge1;
    const int32_t iv2 = s.edge1 + 1 < s.poly1->m_count ? s.edge1 + 1 : 0;
    const float sideOffset1 = -r2Dot(s.tangent, s.v11) + sideMargin;
    const float sideOffset2 = r2Dot(s.tangent, s.v12) + sideMargin;
    r2ClipVertex clip1[2];
    if (r2ClipSegmentToLine(clip1, s.incident, -s.tangent, sideOffset1, iv1) < 2)
        return 0;
    return r2ClipSegmentToLine(clip2, clip1, s.tangent, sideOffset2, iv2) < 2 ? 0 : 2;
}

// Turns the clip points within reach into the manifold's points.
int32_t R2AddClipPoints(r2Manifold* manifold, const R2PolygonClipSetup& s, const r2ClipVertex clip2[2])
{
    manifold->localNormal = r2Cross(s.localTangent, 1.0f);
    manifold->localPoint = s.planePoint;
    const float frontOffset = r2Dot(s.normal, s.v11);
    int32_t pointCount = 0;
    // clip2 holds two vertices, so this bound must not exceed 2.
    for (int32_t i = 0; i < r2::kMaxManifoldPoints; ++i)
    {
        const float separation = r2Dot(s.normal, clip2[i].v) - frontOffset;
        if (separation > s.totalRadius)
            continue;
        // Points are packed from the front: if the first vertex is out of reach, the second lands
        // in points[0].
        r2ManifoldPoint* cp = manifold->points + pointCount;
        // Kept in the incident polygon's frame, whereas the manifold's localPoint and localNormal
        // are in the reference polygon's; r2WorldManifold::Initialize relies on this split.
        cp->localPoint = r2MulT(s.xf2, clip2[i].v);
        cp->id = clip2[i].id;
        if (s.flip)
        {
            // Puts A's feature first again: edge 2 of B against vertex 1 of A arrives as (2, 1,
            // face, vertex) and leaves as (1, 2, vertex, face).
            const r2ContactFeature f = cp->id.cf;
            cp->id = r2MakeContactID(f.indexB, f.indexA, f.typeB, f.typeA);
        }
        ++pointCount;
    }
    manifold->pointCount = pointCount;
    manifold->type = s.flip ? r2Manifold::e_faceB : r2Manifold::e_faceA;
    return pointCount;
}
} // namespace

// The side planes are moved out by the radius sum, so an incident face just past the end of the
// reference face still yields points.
void r2CollidePolygons(r2Manifold* manifold, const r2PolygonShape* polyA, const r2Transform& xfA,
                       const r2PolygonShape* polyB, const r2Transform& xfB)
{
    R2PolygonClipSetup s;
    if (!R2SetUpPolygonClip(manifold, &s, polyA, xfA, polyB, xfB))
        return;
    r2ClipVertex clip2[2];
    if (R2ClipIncident(s, clip2, s.totalRadius) < 2)
        return;
    R2AddClipPoints(manifold, s, clip2);
}

void r2CollideRoundedPolygons(r2Manifold* manifold, const r2PolygonShape* polyA, const r2Transform& xfA,
                              const r2PolygonShape* polyB, const r2Transform& xfB)
{
    R2PolygonClipSetup s;
    if (!R2SetUpPolygonClip(manifold, &s, polyA, xfA, polyB, xfB))
        return;
    r2ClipVertex clip2[2];
    // A zero margin clips to the bare face; beyond its ends the round corners meet, which the code
    // below handles.
    if (R2ClipIncident(s, clip2, 0.0f) == 2 && R2AddClipPoints(manifold, s, clip2) > 0)
        return;
    manifold->pointCount = 0;

    // The nearest corners decide: one point between them.
    const r2Vec2 in1 = s.incident[0].v;
    const r2Vec2 in2 = s.incident[1].v;
    const float d11 = r2DistanceSquared(in1, s.v11), d21 = r2DistanceSquared(in2, s.v11);
    const float d12 = r2DistanceSquared(in1, s.v12), d22 = r2DistanceSquared(in2, s.v12);
    const float best1 = d11 < d21 ? d11 : d21;
    const float best2 = d12 < d22 ? d12 : d22;
    r2Vec2 reference, incident;
    float distanceSquared;
    if (best1 < best2)
    {
        reference = s.v11;
        incident = d11 < d21 ? in1 : in2;
        distanceSquared = best1;
    }
    else
    {
        reference = s.v12;
        incident = d12 < d22 ? in1 : in2;
        distanceSquared = best2;
    }
    // Squares are compared to avoid a root: a radius sum of 0.2 accepts squared distances up to
    // 0.04.
    if (distanceSquared > s.totalRadius * s.totalRadius)
        return;

    // The reference corner lies on poly1, which is B when flipped, so the two are put back in A, B
    // order.
    const r2Vec2 cornerA = s.flip ? incident : reference;
    const r2Vec2 cornerB = s.flip ? reference : incident;
    manifold->type = r2Manifold::e_circles;
    // For e_circles the normal is derived from the two stored points, one in each shape's frame,
    // so none is kept here.
    manifold->localNormal.SetZero();
    manifold->localPoint = r2MulT(xfA, cornerA);
    manifold->pointCount = 1;
    manifold->points[0].localPoint = r2MulT(xfB, cornerB);
    manifold->points[0].id.key = 0;
}
