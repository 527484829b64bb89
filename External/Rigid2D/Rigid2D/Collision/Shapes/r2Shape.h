#pragma once
// The geometry of a fixture in body coordinates. Polygons and edges carry a
// skin of `polygonRadius`; set larger, their radius makes them rounded.
#include <cstdint>
#include "External/Rigid2D/Rigid2D/Collision/r2Collision.h"

class r2BlockAllocator;

struct r2MassData
{
    float mass = 0.0f;
    r2Vec2 center; // body coordinates
    float I = 0.0f; // about the body origin
    float area = 0.0f;
};

class r2Shape
{
public:
    enum Type : int32_t
    {
        e_circle = 0,
        e_edge = 1,
        e_polygon = 2,
        e_chain = 3,
        e_capsule = 4,
        e_typeCount = 5
    };

    r2Shape(Type type, float radius) : m_type(type), m_radius(radius) {}
    virtual ~r2Shape() = default;

    virtual r2Shape* Clone(r2BlockAllocator* allocator) const = 0;
    virtual int32_t GetChildCount() const = 0;
    virtual bool TestPoint(const r2Transform& xf, const r2Vec2& p) const = 0;
    virtual bool RayCast(r2RayCastOutput* output, const r2RayCastInput& input, const r2Transform& xf,
                         int32_t childIndex) const = 0;
    virtual void ComputeAABB(r2AABB* aabb, const r2Transform& xf, int32_t childIndex, bool includeRadius) const = 0;
    virtual void ComputeMass(r2MassData* massData, float density) const = 0;
    // The margin ComputeAABB adds when includeRadius is set.
    virtual float GetBoundsRadius() const = 0;

    Type GetType() const { return m_type; }
    // The block size of a shape of the given type; 0 outside the five types.
    static int32_t GetClassSize(int32_t type);

    Type m_type;
    float m_radius;

protected:
    r2Shape(const r2Shape&) = default;
    r2Shape& operator=(const r2Shape&) = default;
};

// A polygon's or edge's margin: the skin, or the rounding beyond it.
inline float r2SkinBoundsRadius(float radius)
{
    const float skin = r2GetSettings().polygonRadius;
    return radius <= skin ? radius : radius - skin;
}

// Ray cast against a capsule (segment v1–v2 grown by radius), in world
// coordinates: rays starting inside report nothing.
bool r2RayCastCapsule(r2RayCastOutput* output, const r2RayCastInput& input, const r2Vec2& v1, const r2Vec2& v2,
                      float radius);
// Whether a point lies within radius of the segment v1–v2 (local coordinates).
bool r2TestPointCapsule(const r2Vec2& v1, const r2Vec2& v2, float radius, const r2Vec2& localPoint);
