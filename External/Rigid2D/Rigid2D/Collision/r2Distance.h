#pragma once
// Closest points of two convex shapes (GJK over a cached simplex), the
// overlap test built on it, and the time of impact of two sweeps.
#include <cstdint>
#include "External/Rigid2D/Rigid2D/Common/r2Math.h"

class r2Shape;
class r2ChainShape;

// A convex shape's vertices and radius as GJK sees them.
struct r2DistanceProxy
{
    r2DistanceProxy() = default;
    // A copy of a proxy over its own buffer reads its own copy of it.
    r2DistanceProxy(const r2DistanceProxy& other) { *this = other; }
    r2DistanceProxy& operator=(const r2DistanceProxy& other)
    {
        m_buffer[0] = other.m_buffer[0];
        m_buffer[1] = other.m_buffer[1];
        m_vertices = other.m_vertices == other.m_buffer ? m_buffer : other.m_vertices;
        m_count = other.m_count;
        m_radius = other.m_radius;
        return *this;
    }

    // Segments (edges, capsules, chain children) are copied into the buffer.
    r2Vec2 m_buffer[2];
    const r2Vec2* m_vertices = nullptr;
    int32_t m_count = 0;
    float m_radius = 0.0f;

    void Set(const r2Shape* shape, int32_t index);
    void Set(const r2ChainShape* chain, int32_t index);
    void Set(const r2Vec2* vertices, int32_t count, float radius);
    // The first vertex farthest along d.
    int32_t GetSupport(const r2Vec2& d) const;
    const r2Vec2& GetVertex(int32_t index) const { return m_vertices[index]; }

private:
    void SetSegment(const r2Vec2& v1, const r2Vec2& v2);
};

struct r2SimplexCache
{
    float metric = 0.0f;
    uint16_t count = 0;
    uint8_t indexA[3] = {};
    uint8_t indexB[3] = {};
};

struct r2DistanceInput
{
    r2DistanceProxy proxyA;
    r2DistanceProxy proxyB;
    r2Transform transformA;
    r2Transform transformB;
    bool useRadii = false;
};

struct r2DistanceOutput
{
    r2Vec2 pointA;
    r2Vec2 pointB;
    float distance = 0.0f;
    int32_t iterations = 0;
};

void r2Distance(r2DistanceOutput* output, r2SimplexCache* cache, const r2DistanceInput* input);

// Whether two shape children overlap (closer than 1.1920929e-6).
bool r2TestOverlap(const r2Shape* shapeA, int32_t indexA, const r2Shape* shapeB, int32_t indexB,
                   const r2Transform& xfA, const r2Transform& xfB);

struct r2TOIInput
{
    r2DistanceProxy proxyA;
    r2DistanceProxy proxyB;
    r2Sweep sweepA;
    r2Sweep sweepB;
    float tMax = 1.0f;
};

struct r2TOIOutput
{
    enum State : int32_t
    {
        e_unknown = 0,
        e_failed = 1,
        e_overlapped = 2,
        e_touching = 3,
        e_separated = 4
    };
    State state = e_unknown;
    float t = 0.0f;
};

void r2TimeOfImpact(r2TOIOutput* output, const r2TOIInput* input);
