/*
 * Finds the single contact point between a circle and another circle or a polygon. Both functions
 * clear pointCount first and set it to 1 once contact is certain, so read it before the other
 * manifold fields, which the polygon test may fill in even on a miss. Circles compare their
 * centres in world space; the polygon test brings the centre into polygon A's frame and works from
 * the face with the largest separation.
 */
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2CircleShape.h"
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2PolygonShape.h"
#include "External/Rigid2D/Rigid2D/Collision/r2Collision.h"

void r2CollideCircles(r2Manifold* manifold, const r2CircleShape* circleA, const r2Transform& xfA,
                      const r2CircleShape* circleB, const r2Transform& xfB)
{
    manifold->pointCount = 0;
    const r2Vec2 pA = r2Mul(xfA, circleA->m_position);
    const r2Vec2 pB = r2Mul(xfB, circleB->m_position);
    const float radius = circleA->m_radius + circleB->m_radius;
    if (r2DistanceSquared(pA, pB) > radius * radius)
        return;
    manifold->type = r2Manifold::e_circles;
    manifold->localPoint = circleA->m_position;
    manifold->localNormal.SetZero();
    manifold->pointCount = 1;
    manifold->points[0].localPoint = circleB->m_position;
    manifold->points[0].id.key = 0;
}

void r2CollidePolygonAndCircle(r2Manifold* manifold, const r2PolygonShape* polygonA, const r2Transform& xfA,
                               const r2CircleShape* circleB, const r2Transform& xfB)
{
    manifold->pointCount = 0;
    const r2Vec2 c = r2MulT(xfA, r2Mul(xfB, circleB->m_position));
    const float radius = polygonA->m_radius + circleB->m_radius;
    const int32_t count = polygonA->m_count;
    const r2Vec2* vertices = polygonA->m_vertices;
    const r2Vec2* normals = polygonA->m_normals;

    int32_t normalIndex = 0;
    float separation = -3.4028235e38f;
    for (int32_t i = 0; i < count; ++i)
    {
        const float s = r2Dot(normals[i], c - vertices[i]);
        // One face with a gap is enough to rule out contact.
        if (s > radius)
            return;
        if (s > separation)
        {
            separation = s;
            normalIndex = i;
        }
    }

    const r2Vec2 v1 = vertices[normalIndex];
    const r2Vec2 v2 = vertices[normalIndex + 1 < count ? normalIndex + 1 : 0];
    manifold->type = r2Manifold::e_faceA;
    manifold->points[0].localPoint = circleB->m_position;
    manifold->points[0].id.key = 0;

    // The centre is inside the polygon or practically on its border, so the corner regions do not
    // matter and the least penetrated face gives the normal.
    if (separation < r2::kEpsilon)
    {
        manifold->pointCount = 1;
        manifold->localNormal = normals[normalIndex];
        manifold->localPoint = 0.5f * (v1 + v2);
        return;
    }

    const float u1 = r2Dot(c - v1, v2 - v1);
    const float u2 = r2Dot(c - v2, v1 - v2);
    if (u1 <= 0.0f || u2 <= 0.0f)
    {
        // For a box of half extents 1, a centre at (1.3,1.4) and a combined radius of 0.6, the top
        // face wins with 0.4, and u1 = -0.6 picks the corner (1,1). The squared distance 0.25 is
        // within 0.36, and the normal becomes (0.6,0.8).
        const r2Vec2 corner = u1 <= 0.0f ? v1 : v2;
        if (r2DistanceSquared(c, corner) > radius * radius)
            return;
        manifold->pointCount = 1;
        manifold->localNormal = c - corner;
        manifold->localNormal.Normalize();
        manifold->localPoint = corner;
        return;
    }
    const r2Vec2 faceCenter = 0.5f * (v1 + v2);
    if (r2Dot(c - faceCenter, normals[normalIndex]) > radius)
        return;
    manifold->pointCount = 1;
    manifold->localNormal = normals[normalIndex];
    manifold->localPoint = faceCenter;
}
