#pragma once
// A convex polygon of up to 8 counter-clockwise vertices with outward unit
// normals; normal i belongs to the face from vertex i to vertex i + 1.
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2Shape.h"

class r2PolygonShape : public r2Shape
{
public:
    r2PolygonShape() : r2Shape(e_polygon, r2GetSettings().polygonRadius) {}

    // A two-vertex polygon: the contacts pass capsules, edges and chain
    // children to the rounded-polygon routine this way.
    void SetAsSegment(const r2Vec2& vertexA, const r2Vec2& vertexB);
    // Convenience for the library's users and tests: an axis-aligned box of
    // the given half extents, centred on the body origin or on `center` at `angle`.
    void SetAsBox(float halfWidth, float halfHeight);
    void SetAsBox(float halfWidth, float halfHeight, const r2Vec2& center, float angle);
    // Counter-clockwise convex vertices as given; normals and centroid computed.
    void SetConvex(const r2Vec2* vertices, int32_t count);
    bool IsThin() const { return m_radius <= r2GetSettings().polygonRadius; }

    r2Shape* Clone(r2BlockAllocator* allocator) const override;
    int32_t GetChildCount() const override { return 1; }
    bool TestPoint(const r2Transform& xf, const r2Vec2& p) const override;
    bool RayCast(r2RayCastOutput* output, const r2RayCastInput& input, const r2Transform& xf,
                 int32_t childIndex) const override;
    void ComputeAABB(r2AABB* aabb, const r2Transform& xf, int32_t childIndex, bool includeRadius) const override;
    void ComputeMass(r2MassData* massData, float density) const override;
    float GetBoundsRadius() const override { return r2SkinBoundsRadius(m_radius); }

    r2Vec2 m_centroid;
    r2Vec2 m_vertices[r2::kMaxPolygonVertices];
    r2Vec2 m_normals[r2::kMaxPolygonVertices];
    int32_t m_count = 0;
};
