/*
 * Finds the closest points of two convex shapes with GJK, working on the differences between
 * points of B and points of A; if the origin lies among those differences, the shapes overlap.
 * Proxies reduce each shape to vertices and a radius, and the simplex grows by one support vertex
 * per round and is cut back to the part nearest the origin. The caller's cache seeds the simplex
 * and receives the final one, so a later query on the same pair can start close to its answer.
 * Radii are left out of the search and applied to the result at the end.
 */
#include "External/Rigid2D/Rigid2D/Collision/r2Distance.h"

#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2CapsuleShape.h"
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2ChainShape.h"
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2CircleShape.h"
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2EdgeShape.h"
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2PolygonShape.h"

// Circles and polygons are referenced in place, so the shape must outlive the proxy and keep its
// vertices where they are; edges and capsules are copied into the proxy's buffer.
void r2DistanceProxy::Set(const r2Shape* shape, int32_t)
{
    m_radius = shape->m_radius;
    switch (shape->GetType())
    {
    case r2Shape::e_circle:
        m_vertices = &static_cast<const r2CircleShape*>(shape)->m_position;
        m_count = 1;
        break;
    case r2Shape::e_edge:
        SetSegment(static_cast<const r2EdgeShape*>(shape)->m_vertex1, static_cast<const r2EdgeShape*>(shape)->m_vertex2);
        break;
    case r2Shape::e_capsule:
        SetSegment(static_cast<const r2CapsuleShape*>(shape)->m_vertex1,
                   static_cast<const r2CapsuleShape*>(shape)->m_vertex2);
        break;
    case r2Shape::e_polygon:
        m_vertices = static_cast<const r2PolygonShape*>(shape)->m_vertices;
        m_count = static_cast<const r2PolygonShape*>(shape)->m_count;
        break;
    default:
        m_vertices = nullptr;
        m_count = 0;
        break;
    }
}

// The child after the last vertex closes the loop: with 4 vertices, index 3 joins vertex 3 to
// vertex 0.
void r2DistanceProxy::Set(const r2ChainShape* chain, int32_t index)
{
    SetSegment(chain->m_vertices[index], index + 1 < chain->m_count ? chain->m_vertices[index + 1] : chain->m_vertices[0]);
    m_radius = chain->m_radius;
}

void r2DistanceProxy::SetSegment(const r2Vec2& v1, const r2Vec2& v2)
{
    m_buffer[0] = v1;
    m_buffer[1] = v2;
    m_vertices = m_buffer;
    m_count = 2;
}

// The array is borrowed, not copied, and must stay valid while the proxy is in use.
void r2DistanceProxy::Set(const r2Vec2* vertices, int32_t count, float radius)
{
    m_vertices = vertices;
    m_count = count;
    m_radius = radius;
}

// d is in the proxy's own frame and need not be of unit length. Vertex 0 is read before the loop,
// so the proxy must hold at least one vertex.
int32_t r2DistanceProxy::GetSupport(const r2Vec2& d) const
{
    int32_t best = 0;
    float bestValue = r2Dot(m_vertices[0], d);
    for (int32_t i = 1; i < m_count; ++i)
    {
        const float value = r2Dot(m_vertices[i], d);
        if (value > bestValue)
        {
            best = i;
            bestValue = value;
        }
    }
    return best;
}

namespace
{
// The indices are kept beside the points so that a vertex can be recognised when it comes up again
// and stored in the cache.
struct R2SimplexVertex
{
    r2Vec2 wA; // support point of A
    r2Vec2 wB; // support point of B
    r2Vec2 w;  // wB − wA
    float a;   // barycentric weight
    int32_t indexA;
    int32_t indexB;
};

struct R2Simplex
{
    R2SimplexVertex v[3];
    int32_t count = 0;

    // Rebuilds the cached vertices at the current transforms, as only their indices are stored.
    // Those indices must be valid for these two proxies, so a cache belongs to one pair of shapes.
    void ReadCache(const r2SimplexCache* cache, const r2DistanceProxy* proxyA, const r2Transform& xfA,
                   const r2DistanceProxy* proxyB, const r2Transform& xfB)
    {
        count = cache->count;
        for (int32_t i = 0; i < count; ++i)
        {
            R2SimplexVertex* vertex = v + i;
            vertex->indexA = cache->indexA[i];
            vertex->indexB = cache->indexB[i];
            vertex->wA = r2Mul(xfA, proxyA->GetVertex(vertex->indexA));
            vertex->wB = r2Mul(xfB, proxyB->GetVertex(vertex->indexB));
            vertex->w = vertex->wB - vertex->wA;
            vertex->a = 0.0f;
        }
        if (count > 1)
        {
            const float metric1 = cache->metric;
            const float metric2 = GetMetric();
            // A simplex whose length or area has more than halved or doubled, or has all but
            // vanished, is a poor start and is dropped. With a cached metric of 1, values from 0.5
            // to 2 are kept. A triangle that has turned over has a negative metric and is dropped
            // too.
            if (metric2 < 0.5f * metric1 || 2.0f * metric1 < metric2 || metric2 < r2::kEpsilon)
                count = 0;
        }
        if (count == 0)
        {
            R2SimplexVertex* vertex = v;
            vertex->indexA = 0;
            vertex->indexB = 0;
            vertex->wA = r2Mul(xfA, proxyA->GetVertex(0));
            vertex->wB = r2Mul(xfB, proxyB->GetVertex(0));
            vertex->w = vertex->wB - vertex->wA;
            vertex->a = 1.0f;
            count = 1;
        }
    }

    void WriteCache(r2SimplexCache* cache) const
    {
        cache->metric = GetMetric();
        cache->count = static_cast<uint16_t>(count);
        for (int32_t i = 0; i < count; ++i)
        {
            // Indices are narrowed to a byte, so a vertex index above 255 would not survive the
            // cache.
            cache->indexA[i] = static_cast<uint8_t>(v[i].indexA);
            cache->indexB[i] = static_cast<uint8_t>(v[i].indexB);
        }
    }

    // Points from the simplex towards the origin, without being normalized. For a segment it is
    // the perpendicular on the origin's side: from (-1, 1) to (1, 1) the cross product is -2,
    // which selects the downward one.
    r2Vec2 GetSearchDirection() const
    {
        if (count == 1)
            return -v[0].w;
        const r2Vec2 e12 = v[1].w - v[0].w;
        const float sign = r2Cross(e12, -v[0].w);
        return sign > 0.0f ? r2Cross(1.0f, e12) : r2Cross(e12, 1.0f);
    }

    void GetWitnessPoints(r2Vec2* pA, r2Vec2* pB) const
    {
        switch (count)
        {
        case 1:
            *pA = v[0].wA;
            *pB = v[0].wB;
            break;
        case 2:
            *pA = v[0].a * v[0].wA + v[1].a * v[1].wA;
            *pB = v[0].a * v[0].wB + v[1].a * v[1].wB;
            break;
        // The origin is inside the triangle, so both points are set equal and the distance comes
        // out as exactly zero.
        case 3:
            *pA = v[0].a * v[0].wA + v[1].a * v[1].wA + v[2].a * v[2].wA;
            *pB = *pA;
            break;
        default: break;
        }
    }

    // Length for a segment and twice the signed area for a triangle; ReadCache compares it with
    // the stored value to judge whether the simplex still has its shape.
    float GetMetric() const
    {
        switch (count)
        {
        case 2: return r2Distance(v[0].w, v[1].w);
        case 3: return r2Cross(v[1].w - v[0].w, v[2].w - v[0].w);
        default: return 0.0f;
        }
    }

    // Closest point of the segment w1–w2 to the origin by its barycentric regions.
    void Solve2()
    {
        const r2Vec2 w1 = v[0].w;
        const r2Vec2 w2 = v[1].w;
        const r2Vec2 e12 = w2 - w1;
        // Each value becomes the weight of the vertex it is named after. For w1 = (-1, 1) and w2 =
        // (3, 1), d12n2 is 4 and d12n1 is 12, so the weights are 0.75 and 0.25 and the closest
        // point is (0, 1).
        const float d12n2 = -r2Dot(w1, e12);
        if (d12n2 <= 0.0f)
            return KeepVertex(0);
        const float d12n1 = r2Dot(w2, e12);
        if (d12n1 <= 0.0f)
            return KeepVertex(1);
        KeepEdge(0, 1, d12n1, d12n2);
    }

    // Reduces the simplex to vertex i.
    void KeepVertex(int32_t i)
    {
        v[0] = v[i];
        v[0].a = 1.0f;
        count = 1;
    }

    // Reduces the simplex to the edge i–j with the weights of its regions.
    void KeepEdge(int32_t i, int32_t j, float weightI, float weightJ)
    {
        // Callers pass two positive weights, so the sum cannot be zero.
        const float inv = 1.0f / (weightI + weightJ);
        const R2SimplexVertex vi = v[i];
        const R2SimplexVertex vj = v[j];
        v[0] = vi;
        v[1] = vj;
        v[0].a = weightI * inv;
        v[1].a = weightJ * inv;
        count = 2;
    }

    // The triangle's regions in the order vertex 1, edge 1-2, edge 1-3,
    // vertex 2, vertex 3, edge 2-3, interior.
    void Solve3()
    {
        const r2Vec2 w1 = v[0].w;
        const r2Vec2 w2 = v[1].w;
        const r2Vec2 w3 = v[2].w;

        const r2Vec2 e12 = w2 - w1;
        const float d12n1 = r2Dot(w2, e12);
        const float d12n2 = -r2Dot(w1, e12);
        const r2Vec2 e13 = w3 - w1;
        const float d13n1 = r2Dot(w3, e13);
        const float d13n2 = -r2Dot(w1, e13);
        const r2Vec2 e23 = w3 - w2;
        const float d23n1 = r2Dot(w3, e23);
        const float d23n2 = -r2Dot(w2, e23);

        // Multiplying by the signed area makes the three values below independent of the winding:
        // each is positive when the origin is on the inner side of the edge opposite its vertex.
        const float n123 = r2Cross(e12, e13);
        const float d123n1 = n123 * r2Cross(w2, w3);
        const float d123n2 = n123 * r2Cross(w3, w1);
        const float d123n3 = n123 * r2Cross(w1, w2);

        if (d12n2 <= 0.0f && d13n2 <= 0.0f)
            return KeepVertex(0);
        if (d12n1 > 0.0f && d12n2 > 0.0f && d123n3 <= 0.0f)
            return KeepEdge(0, 1, d12n1, d12n2);
        if (d13n1 > 0.0f && d13n2 > 0.0f && d123n2 <= 0.0f)
            return KeepEdge(0, 2, d13n1, d13n2);
        if (d12n1 <= 0.0f && d23n2 <= 0.0f)
            return KeepVertex(1);
        if (d13n1 <= 0.0f && d23n1 <= 0.0f)
            return KeepVertex(2);
        if (d23n1 > 0.0f && d23n2 > 0.0f && d123n1 <= 0.0f)
            return KeepEdge(1, 2, d23n1, d23n2);
        // The three values add up to n123 squared. For (-1, -1), (2, -1) and (-1, 2) each is 27
        // and n123 is 9, so every weight is 27 / 81, a third.
        const float inv = 1.0f / (d123n1 + d123n2 + d123n3);
        v[0].a = d123n1 * inv;
        v[1].a = d123n2 * inv;
        v[2].a = d123n3 * inv;
        count = 3;
    }
};
} // namespace

void r2Distance(r2DistanceOutput* output, r2SimplexCache* cache, const r2DistanceInput* input)
{
    const r2DistanceProxy* proxyA = &input->proxyA;
    const r2DistanceProxy* proxyB = &input->proxyB;
    const r2Transform xfA = input->transformA;
    const r2Transform xfB = input->transformB;

    R2Simplex simplex;
    simplex.ReadCache(cache, proxyA, xfA, proxyB, xfB);

    int32_t saveA[3], saveB[3];
    int32_t iteration = 0;
    while (iteration < r2::kGjkIterations)
    {
        const int32_t saveCount = simplex.count;
        // Taken before solving, which may drop vertices, so that a support pair just discarded is
        // still recognised below.
        for (int32_t i = 0; i < saveCount; ++i)
        {
            saveA[i] = simplex.v[i].indexA;
            saveB[i] = simplex.v[i].indexB;
        }
        if (simplex.count == 2)
            simplex.Solve2();
        else if (simplex.count == 3)
            simplex.Solve3();
        if (simplex.count == 3)
            break; // the origin is inside the triangle: overlap

        const r2Vec2 d = simplex.GetSearchDirection();
        // The origin lies practically on the simplex, so there is no usable direction left.
        if (d.LengthSquared() < r2::kEpsilonSquared)
            break;

        R2SimplexVertex* vertex = simplex.v + simplex.count;
        // w is wB - wA, so the farthest w along d needs B's support along d and A's along -d, each
        // direction turned into that shape's frame.
        vertex->indexA = proxyA->GetSupport(r2MulT(xfA.q, -d));
        vertex->wA = r2Mul(xfA, proxyA->GetVertex(vertex->indexA));
        vertex->indexB = proxyB->GetSupport(r2MulT(xfB.q, d));
        vertex->wB = r2Mul(xfB, proxyB->GetVertex(vertex->indexB));
        vertex->w = vertex->wB - vertex->wA;
        ++iteration;

        bool duplicate = false;
        for (int32_t i = 0; i < saveCount; ++i)
            if (vertex->indexA == saveA[i] && vertex->indexB == saveB[i])
            {
                duplicate = true;
                break;
            }
        // A repeated pair cannot bring the simplex closer. Leaving before the count goes up keeps
        // the new vertex out of the result.
        if (duplicate)
            break;
        ++simplex.count;
    }

    simplex.GetWitnessPoints(&output->pointA, &output->pointB);
    output->distance = r2Distance(output->pointA, output->pointB);
    output->iterations = iteration;
    // Written before the radii are applied, since they move the output points but not the simplex.
    simplex.WriteCache(cache);

    if (input->useRadii)
    {
        const float rA = proxyA->m_radius;
        const float rB = proxyB->m_radius;
        // Core points 1 apart with radii 0.2 and 0.3 end up 0.5 apart on the two surfaces.
        // Otherwise both points meet in the middle at distance 0, so the depth of an overlap is
        // not reported. The epsilon test keeps Normalize away from a near-zero vector.
        if (output->distance > rA + rB && output->distance > r2::kEpsilon)
        {
            output->distance -= rA + rB;
            r2Vec2 normal = output->pointB - output->pointA;
            normal.Normalize();
            output->pointA += rA * normal;
            output->pointB -= rB * normal;
        }
        else
        {
            const r2Vec2 p = 0.5f * (output->pointA + output->pointB);
            output->pointA = p;
            output->pointB = p;
            output->distance = 0.0f;
        }
    }
}

bool r2TestOverlap(const r2Shape* shapeA, int32_t indexA, const r2Shape* shapeB, int32_t indexB,
                   const r2Transform& xfA, const r2Transform& xfB)
{
    r2DistanceInput input;
    input.proxyA.Set(shapeA, indexA);
    input.proxyB.Set(shapeB, indexB);
    input.transformA = xfA;
    input.transformB = xfB;
    input.useRadii = true;
    // A fresh cache has a count of 0, so the search starts from vertex 0 of both shapes.
    r2SimplexCache cache;
    r2DistanceOutput output;
    r2Distance(&output, &cache, &input);
    return output.distance < 10.0f * r2::kEpsilon;
}
