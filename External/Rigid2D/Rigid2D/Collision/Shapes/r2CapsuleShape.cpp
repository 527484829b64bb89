/*
 * Treats a capsule as the segment between two local vertices, thickened by the radius. Point tests
 * bring the point into local space, while ray casts and bounds move the vertices into world space.
 */
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2CapsuleShape.h"

#include <new>
#include "External/Rigid2D/Rigid2D/Common/r2BlockAllocator.h"

r2Shape* r2CapsuleShape::Clone(r2BlockAllocator* allocator) const
{
    return new (allocator->Allocate(sizeof(r2CapsuleShape))) r2CapsuleShape(*this);
}

bool r2CapsuleShape::TestPoint(const r2Transform& xf, const r2Vec2& p) const
{
    return r2TestPointCapsule(m_vertex1, m_vertex2, m_radius, r2MulT(xf, p));
}

bool r2CapsuleShape::RayCast(r2RayCastOutput* output, const r2RayCastInput& input, const r2Transform& xf, int32_t) const
{
    return r2RayCastCapsule(output, input, r2Mul(xf, m_vertex1), r2Mul(xf, m_vertex2), m_radius);
}

void r2CapsuleShape::ComputeAABB(r2AABB* aabb, const r2Transform& xf, int32_t, bool) const
{
    const r2Vec2 a = r2Mul(xf, m_vertex1);
    const r2Vec2 b = r2Mul(xf, m_vertex2);
    const r2Vec2 r(m_radius, m_radius);
    // The box of the two ends, grown by the radius: ends (0,0) and (0,2) with radius 0.5 give
    // (-0.5,-0.5) to (0.5,2.5).
    aabb->lowerBound = r2Min(a, b) - r;
    aabb->upperBound = r2Max(a, b) + r;
}

// The rectangle's inertia uses r², not (2r)²: the body masses and inertias
// stored with scenes were computed this way.
void r2CapsuleShape::ComputeMass(r2MassData* massData, float density) const
{
    const float length = (m_vertex2 - m_vertex1).Length();
    const float r = m_radius;
    // The body is a rectangle plus two half circles that make one full circle. Length 2 and radius
    // 0.5 give 2 + 0.785 = 2.785.
    const float rectangleArea = 2.0f * r * length;
    const float circleArea = r2::kPi * r * r;
    const float rectangleMass = density * rectangleArea;
    const float circleMass = density * circleArea;
    massData->area = rectangleArea + circleArea;
    massData->mass = density * massData->area;
    massData->center = 0.5f * (m_vertex1 + m_vertex2);
    const float l2 = length * length;
    // The circle's l2 / 4 is the squared distance from the middle to an end. The last term moves
    // the inertia from the centre of mass to the local origin.
    massData->I = rectangleMass * (l2 + r * r) / 12.0f + circleMass * (l2 / 4.0f + r * r / 2.0f) +
                  massData->mass * r2Dot(massData->center, massData->center);
}
