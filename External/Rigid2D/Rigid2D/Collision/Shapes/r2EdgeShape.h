#pragma once
// A segment with optional neighbour (ghost) vertices, which the edge
// collision routines use so that shapes sliding along a chain of edges do
// not catch on the inner corners.
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2Shape.h"

class r2EdgeShape : public r2Shape
{
public:
    r2EdgeShape() : r2Shape(e_edge, r2GetSettings().polygonRadius) {}

    void Set(const r2Vec2& v1, const r2Vec2& v2)
    {
        m_vertex1 = v1;
        m_vertex2 = v2;
        m_hasVertex0 = false;
        m_hasVertex3 = false;
    }

    r2Shape* Clone(r2BlockAllocator* allocator) const override;
    int32_t GetChildCount() const override { return 1; }
    bool TestPoint(const r2Transform& xf, const r2Vec2& p) const override;
    bool RayCast(r2RayCastOutput* output, const r2RayCastInput& input, const r2Transform& xf,
                 int32_t childIndex) const override;
    void ComputeAABB(r2AABB* aabb, const r2Transform& xf, int32_t childIndex, bool includeRadius) const override;
    void ComputeMass(r2MassData* massData, float density) const override;
    float GetBoundsRadius() const override { return r2SkinBoundsRadius(m_radius); }

    r2Vec2 m_vertex1;
    r2Vec2 m_vertex2;
    r2Vec2 m_vertex0;
    r2Vec2 m_vertex3;
    bool m_hasVertex0 = false;
    bool m_hasVertex3 = false;
};
