/*
 * Answers the shape queries for a circle whose centre is local and is moved by the transform
 * before each world-space test.
 */
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2CircleShape.h"

#include <cmath>
#include <new>
#include "External/Rigid2D/Rigid2D/Common/r2BlockAllocator.h"

r2Shape* r2CircleShape::Clone(r2BlockAllocator* allocator) const
{
    return new (allocator->Allocate(sizeof(r2CircleShape))) r2CircleShape(*this);
}

bool r2CircleShape::TestPoint(const r2Transform& xf, const r2Vec2& p) const
{
    return r2DistanceSquared(p, r2Mul(xf, m_position)) <= m_radius * m_radius;
}

bool r2CircleShape::RayCast(r2RayCastOutput* output, const r2RayCastInput& input, const r2Transform& xf, int32_t) const
{
    const r2Vec2 s = input.p1 - r2Mul(xf, m_position);
    const float b = r2Dot(s, s) - m_radius * m_radius;
    const r2Vec2 r = input.p2 - input.p1;
    const float c = r2Dot(s, r);
    const float rr = r2Dot(r, r);
    // The discriminant of the ray's quadratic; below zero the line misses.
    const float sigma = c * c - rr * b;
    if (sigma < 0.0f || rr < r2::kEpsilon)
        return false;
    // The nearer hit, still multiplied by rr. For radius 1 at the origin and a ray from (-3,0) to
    // (1,0), c is -12, rr 16 and sigma 16, so a is 8 and the fraction 0.5. A ray that starts
    // inside gives a negative value and reports no hit.
    const float a = -(c + std::sqrt(sigma));
    if (a < 0.0f || a > input.maxFraction * rr)
        return false;
    output->fraction = a / rr;
    r2Vec2 normal = s + output->fraction * r;
    normal.Normalize();
    output->normal = normal;
    return true;
}

void r2CircleShape::ComputeAABB(r2AABB* aabb, const r2Transform& xf, int32_t, bool) const
{
    *aabb = ComputeCircleAABB(xf);
}

void r2CircleShape::ComputeMass(r2MassData* massData, float density) const
{
    massData->area = r2::kPi * m_radius * m_radius;
    massData->mass = density * massData->area;
    massData->center = m_position;
    // The disc's own inertia plus the shift from its centre to the local origin.
    massData->I = massData->mass * (0.5f * m_radius * m_radius + r2Dot(m_position, m_position));
}
