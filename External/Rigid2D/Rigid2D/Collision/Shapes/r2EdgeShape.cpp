/*
 * Answers point, ray, bounds and mass queries for the single segment from m_vertex1 to m_vertex2.
 * Point tests and rays against a widened edge go to the shared capsule routines, while an edge no
 * wider than the skin uses a plain segment crossing. The ghost vertices take no part in these
 * answers; Clone just copies them along.
 */
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2EdgeShape.h"

#include <new>
#include "External/Rigid2D/Rigid2D/Common/r2BlockAllocator.h"

r2Shape* r2EdgeShape::Clone(r2BlockAllocator* allocator) const
{
    return new (allocator->Allocate(sizeof(r2EdgeShape))) r2EdgeShape(*this);
}

bool r2EdgeShape::TestPoint(const r2Transform& xf, const r2Vec2& p) const
{
    return r2TestPointCapsule(m_vertex1, m_vertex2, m_radius, r2MulT(xf, p));
}

bool r2EdgeShape::RayCast(r2RayCastOutput* output, const r2RayCastInput& input, const r2Transform& xf, int32_t) const
{
    const float skin = r2GetSettings().polygonRadius;
    if (m_radius > skin)
        return r2RayCastCapsule(output, input, r2Mul(xf, m_vertex1), r2Mul(xf, m_vertex2), m_radius - skin);

    // Signed triangle areas of the local ray against the segment.
    const r2Vec2 p1 = r2MulT(xf, input.p1);
    const r2Vec2 p2 = r2MulT(xf, input.p2);
    const float a1 = r2Cross(p1 - m_vertex2, p2 - m_vertex2);
    const float a2 = r2Cross(p1 - m_vertex1, p2 - m_vertex1);
    if (a1 * a2 > 0.0f)
        return false;
    // a4 follows from the other three areas. For vertices (0,0) and (2,0) and a ray from (1,1) to
    // (1,-3), a1 = 4, a2 = -4, a3 = 2 and a4 = -6, so the fraction is 2 / 8 = 0.25.
    const float a3 = r2Cross(m_vertex1 - p1, m_vertex2 - p1);
    const float a4 = a3 + a2 - a1;
    // A ray parallel to the edge has a3 equal to a4 and leaves here, which keeps the divisor below
    // from being zero.
    if (a3 * a4 >= 0.0f)
        return false;
    const float fraction = a3 / (a3 - a4);
    if (fraction > input.maxFraction)
        return false;
    const r2Vec2 e = m_vertex2 - m_vertex1;
    r2Vec2 normal(e.y, -e.x);
    normal.Normalize();
    if (r2Dot(normal, m_vertex1 - p1) > 0.0f)
        normal = -normal;
    output->fraction = fraction;
    output->normal = r2Mul(xf.q, normal);
    return true;
}

void r2EdgeShape::ComputeAABB(r2AABB* aabb, const r2Transform& xf, int32_t, bool includeRadius) const
{
    const r2Vec2 a = r2Mul(xf, m_vertex1);
    const r2Vec2 b = r2Mul(xf, m_vertex2);
    const float margin = includeRadius ? GetBoundsRadius() : 0.0f;
    const r2Vec2 r(margin, margin);
    aabb->lowerBound = r2Min(a, b) - r;
    aabb->upperBound = r2Max(a, b) + r;
}

void r2EdgeShape::ComputeMass(r2MassData* massData, float) const
{
    massData->mass = 0.0f;
    massData->I = 0.0f;
    massData->area = 0.0f;
    massData->center = 0.5f * (m_vertex1 + m_vertex2);
}
