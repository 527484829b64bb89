/*
 * Turns a manifold stored in shape frames into a world normal, contact points and separations, and
 * supplies the segment clipping used to build face manifolds. Each world point lies midway between
 * the two rounded surfaces, and a negative separation means they overlap.
 */
#include "External/Rigid2D/Rigid2D/Collision/r2Collision.h"

// With no points it returns before writing, so normal, points and separations keep their former
// values.
void r2WorldManifold::Initialize(const r2Manifold* manifold, const r2Transform& xfA, float radiusA,
                                 const r2Transform& xfB, float radiusB)
{
    if (manifold->pointCount == 0)
        return;

    switch (manifold->type)
    {
    case r2Manifold::e_circles:
    {
        // Stands in when the two centres all but coincide and give no direction to normalize.
        normal = {1.0f, 0.0f};
        const r2Vec2 pointA = r2Mul(xfA, manifold->localPoint);
        const r2Vec2 pointB = r2Mul(xfB, manifold->points[0].localPoint);
        if (r2DistanceSquared(pointA, pointB) > r2::kEpsilonSquared)
        {
            normal = pointB - pointA;
            normal.Normalize();
        }
        // Centres 1.5 apart on the x axis with radii of 1 give surface points at 1 and 0.5, a
        // contact at 0.75 and a separation of -0.5.
        const r2Vec2 cA = pointA + radiusA * normal;
        const r2Vec2 cB = pointB - radiusB * normal;
        points[0] = 0.5f * (cA + cB);
        separations[0] = r2Dot(cB - cA, normal);
        break;
    }
    case r2Manifold::e_faceA:
        // The normal has to be set before the call, because PlaceFacePoints reads the member.
        normal = r2Mul(xfA.q, manifold->localNormal);
        PlaceFacePoints(manifold, r2Mul(xfA, manifold->localPoint), radiusA, xfB, radiusB);
        break;
    case r2Manifold::e_faceB:
        // Worked out from B's face, then turned to point from A to B.
        normal = r2Mul(xfB.q, manifold->localNormal);
        PlaceFacePoints(manifold, r2Mul(xfB, manifold->localPoint), radiusB, xfA, radiusA);
        normal = -normal;
        break;
    default: break;
    }
}

void r2WorldManifold::PlaceFacePoints(const r2Manifold* manifold, const r2Vec2& planePoint, float planeRadius,
                                      const r2Transform& clipTransform, float clipRadius)
{
    for (int32_t i = 0; i < manifold->pointCount; ++i)
    {
        const r2Vec2 clip = r2Mul(clipTransform, manifold->points[i].localPoint);
        // Projects the clip point onto the plane pushed out by planeRadius. At height 0.15 with
        // both radii 0.1, onPlane is at 0.1 and onClip at 0.05, so the separation is -0.05.
        const r2Vec2 onPlane = clip + (planeRadius - r2Dot(clip - planePoint, normal)) * normal;
        const r2Vec2 onClip = clip - clipRadius * normal;
        points[i] = 0.5f * (onPlane + onClip);
        separations[i] = r2Dot(onClip - onPlane, normal);
    }
}

// vOut must not be vIn: when only the second vertex is kept it goes into slot 0, and the
// interpolation still reads vIn[0].
int32_t r2ClipSegmentToLine(r2ClipVertex vOut[2], const r2ClipVertex vIn[2], const r2Vec2& normal, float offset,
                            int32_t vertexIndexA)
{
    int32_t count = 0;
    const float distance0 = r2Dot(normal, vIn[0].v) - offset;
    const float distance1 = r2Dot(normal, vIn[1].v) - offset;
    if (distance0 <= 0.0f)
        vOut[count++] = vIn[0];
    if (distance1 <= 0.0f)
        vOut[count++] = vIn[1];
    // Strictly opposite signs mean exactly one vertex was kept, so the crossing point fits in the
    // second slot. A vertex lying on the line gives a product of zero and adds nothing.
    if (distance0 * distance1 < 0.0f)
    {
        // Distances of 1 and -3 give 1 / 4, a quarter of the way from the first vertex to the
        // second.
        const float interp = distance0 / (distance0 - distance1);
        vOut[count].v = vIn[0].v + interp * (vIn[1].v - vIn[0].v);
        vOut[count].id = r2MakeContactID(static_cast<uint8_t>(vertexIndexA), vIn[0].id.cf.indexB,
                                         r2ContactFeature::e_vertex, r2ContactFeature::e_face);
        ++count;
    }
    return count;
}
