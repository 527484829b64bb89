/*
 * Declares the circle as a shape with a single child, which is why the child index has no effect
 * on its ray cast and bounds.
 */
#pragma once
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2Shape.h"

class r2CircleShape final : public r2Shape
{
public:
    r2CircleShape() : r2Shape(e_circle, 0.0f) {}

    r2Shape* Clone(r2BlockAllocator* allocator) const override;
    int32_t GetChildCount() const override { return 1; }
    bool TestPoint(const r2Transform& xf, const r2Vec2& p) const override;
    bool RayCast(r2RayCastOutput* output, const r2RayCastInput& input, const r2Transform& xf,
                 int32_t childIndex) const override;
    void ComputeAABB(r2AABB* aabb, const r2Transform& xf, int32_t childIndex, bool includeRadius) const override;
    void ComputeMass(r2MassData* massData, float density) const override;
    // The radius alone: the offset of m_position is not included.
    float GetBoundsRadius() const override { return m_radius; }
    // ComputeAABB without the virtual call, for callers that know the shape.
    r2AABB ComputeCircleAABB(const r2Transform& xf) const
    {
        const r2Vec2 p = r2Mul(xf, m_position);
        // A centre at (2,3) with radius 1 gives (1,2) to (3,4). Rotation matters just through the
        // moved centre.
        return {{p.x - m_radius, p.y - m_radius}, {p.x + m_radius, p.y + m_radius}};
    }

    r2Vec2 m_position;
};
