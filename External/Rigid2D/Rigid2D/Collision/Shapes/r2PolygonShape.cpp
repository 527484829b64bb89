/*
 * Builds convex polygons from a segment, a box or a vertex list, and answers point, ray, bounds
 * and mass queries on them. The setters fill vertices, face normals, count and centroid together,
 * and the queries rely on these agreeing. Point tests and sharp ray casts move the query into body
 * coordinates, while rounded ray casts and bounds move the vertices to world space. IsThin picks
 * between the sharp and the rounded path.
 */
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2PolygonShape.h"

#include <cmath>
#include <new>
#include "External/Rigid2D/Rigid2D/Common/r2BlockAllocator.h"

r2Shape* r2PolygonShape::Clone(r2BlockAllocator* allocator) const
{
    return new (allocator->Allocate(sizeof(r2PolygonShape))) r2PolygonShape(*this);
}

void r2PolygonShape::SetAsSegment(const r2Vec2& vertexA, const r2Vec2& vertexB)
{
    m_count = 2;
    m_vertices[0] = vertexA;
    m_vertices[1] = vertexB;
    m_centroid = 0.5f * (vertexA + vertexB);
    // Both sides get a face: from (0,0) to (2,0) the normals are (0,-1) and (0,1), so loops over
    // faces need no special case for a segment.
    r2Vec2 normal(vertexB.y - vertexA.y, -(vertexB.x - vertexA.x));
    normal.Normalize();
    m_normals[0] = normal;
    m_normals[1] = -normal;
}

void r2PolygonShape::SetAsBox(float halfWidth, float halfHeight)
{
    m_count = 4;
    m_vertices[0] = {-halfWidth, -halfHeight};
    m_vertices[1] = {halfWidth, -halfHeight};
    m_vertices[2] = {halfWidth, halfHeight};
    m_vertices[3] = {-halfWidth, halfHeight};
    m_normals[0] = {0.0f, -1.0f};
    m_normals[1] = {1.0f, 0.0f};
    m_normals[2] = {0.0f, 1.0f};
    m_normals[3] = {-1.0f, 0.0f};
    m_centroid.SetZero();
}

void r2PolygonShape::SetAsBox(float halfWidth, float halfHeight, const r2Vec2& center, float angle)
{
    SetAsBox(halfWidth, halfHeight);
    const r2Transform xf(center, r2Rot(angle));
    for (int32_t i = 0; i < m_count; ++i)
    {
        m_vertices[i] = r2Mul(xf, m_vertices[i]);
        // Normals are directions, so they take the rotation but not the translation.
        m_normals[i] = r2Mul(xf.q, m_normals[i]);
    }
    m_centroid = center;
}

void r2PolygonShape::SetConvex(const r2Vec2* vertices, int32_t count)
{
    // Vertices past the array's capacity are dropped, and the outline then closes from the last
    // one kept to the first.
    m_count = count < r2::kMaxPolygonVertices ? count : r2::kMaxPolygonVertices;
    r2Vec2 sum;
    for (int32_t i = 0; i < m_count; ++i)
    {
        m_vertices[i] = vertices[i];
        sum += vertices[i];
    }
    for (int32_t i = 0; i < m_count; ++i)
    {
        const r2Vec2 edge = m_vertices[(i + 1) % m_count] - m_vertices[i];
        r2Vec2 normal = r2Cross(edge, 1.0f);
        normal.Normalize();
        m_normals[i] = normal;
    }
    // ComputeMass reads the count and vertices set above, so it has to run after them. Any
    // non-zero density would do, because the centre does not depend on it.
    r2MassData mass;
    ComputeMass(&mass, 1.0f);
    m_centroid = m_count > 0 ? mass.center : sum;
}

bool r2PolygonShape::TestPoint(const r2Transform& xf, const r2Vec2& p) const
{
    const r2Vec2 local = r2MulT(xf, p);
    if (IsThin())
    {
        for (int32_t i = 0; i < m_count; ++i)
            if (r2Dot(m_normals[i], local - m_vertices[i]) > 0.0f)
                return false;
        return true;
    }
    const float rounding = m_radius - r2GetSettings().polygonRadius;
    for (int32_t i = 0; i < m_count; ++i)
        if (r2Dot(m_normals[i], local - m_vertices[i]) > 0.0f)
            return r2TestPointCapsule(m_vertices[i], m_vertices[(i + 1) % m_count], rounding, local);
    return true;
}

bool r2PolygonShape::RayCast(r2RayCastOutput* output, const r2RayCastInput& input, const r2Transform& xf, int32_t) const
{
    if (m_count == 0)
        return false;
    if (!IsThin())
    {
        // Each face as a capsule of the rounding; the nearest hit wins.
        const float rounding = m_radius - r2GetSettings().polygonRadius;
        bool hit = false;
        // With this start and a strict comparison, a hit exactly at maxFraction is dropped and the
        // first face wins a tie.
        float best = input.maxFraction;
        for (int32_t i = 0; i < m_count; ++i)
        {
            r2RayCastOutput face;
            const r2Vec2 a = r2Mul(xf, m_vertices[i]);
            const r2Vec2 b = r2Mul(xf, m_vertices[(i + 1) % m_count]);
            if (r2RayCastCapsule(&face, input, a, b, rounding) && face.fraction < best)
            {
                best = face.fraction;
                *output = face;
                hit = true;
            }
        }
        return hit;
    }

    const r2Vec2 p1 = r2MulT(xf.q, input.p1 - xf.p);
    const r2Vec2 p2 = r2MulT(xf.q, input.p2 - xf.p);
    const r2Vec2 d = p2 - p1;
    // The range from lower to upper is the part of the ray inside the half-planes met so far. For
    // a box of half extents 1 and a ray from (-3,0) to (1,0), the left face gives -2 / -4, so
    // lower becomes 0.5, and the right face leaves upper at 1.
    float lower = 0.0f;
    float upper = input.maxFraction;
    int32_t index = -1;
    for (int32_t i = 0; i < m_count; ++i)
    {
        const float numerator = r2Dot(m_normals[i], m_vertices[i] - p1);
        const float denominator = r2Dot(m_normals[i], d);
        if (denominator == 0.0f)
        {
            if (numerator < 0.0f)
                return false;
        }
        else if (denominator < 0.0f && numerator < lower * denominator)
        {
            // The denominator is negative, so the less-than above means that this entry lies later
            // than lower.
            lower = numerator / denominator;
            index = i;
        }
        else if (denominator > 0.0f && numerator < upper * denominator)
        {
            upper = numerator / denominator;
        }
        if (upper < lower)
            return false;
    }
    // No face was entered after fraction 0, so the ray starts inside or on the border and reports
    // no hit.
    if (index < 0)
        return false;
    output->fraction = lower;
    output->normal = r2Mul(xf.q, m_normals[index]);
    return true;
}

void r2PolygonShape::ComputeAABB(r2AABB* aabb, const r2Transform& xf, int32_t, bool includeRadius) const
{
    r2Vec2 lower = r2Mul(xf, m_vertices[0]);
    r2Vec2 upper = lower;
    for (int32_t i = 1; i < m_count; ++i)
    {
        const r2Vec2 v = r2Mul(xf, m_vertices[i]);
        lower = r2Min(lower, v);
        upper = r2Max(upper, v);
    }
    const float margin = includeRadius ? GetBoundsRadius() : 0.0f;
    const r2Vec2 r(margin, margin);
    aabb->lowerBound = lower - r;
    aabb->upperBound = upper + r;
}

void r2PolygonShape::ComputeMass(r2MassData* massData, float density) const
{
    // Measuring from the vertex average keeps the products small for a polygon far from the body
    // origin, where floats would lose precision.
    r2Vec2 s;
    for (int32_t i = 0; i < m_count; ++i)
        s += m_vertices[i];
    if (m_count > 0)
        s *= 1.0f / static_cast<float>(m_count);

    constexpr float kInv3 = 1.0f / 3.0f;
    float areaSum = 0.0f;
    r2Vec2 centroidSum;
    float inertiaSum = 0.0f;
    for (int32_t i = 0; i < m_count; ++i)
    {
        const r2Vec2 e1 = m_vertices[i] - s;
        const r2Vec2 e2 = m_vertices[(i + 1) % m_count] - s;
        const float d = r2Cross(e1, e2);
        const float triangleArea = 0.5f * d;
        areaSum += triangleArea;
        centroidSum += (triangleArea * kInv3) * (e1 + e2);
        const float intx2 = e1.x * e1.x + e2.x * e1.x + e2.x * e2.x;
        const float inty2 = e1.y * e1.y + e2.y * e1.y + e2.y * e2.y;
        // For a 2 by 2 box at the origin each triangle has d = 2, area 1 and inertia 2/12 * 4 =
        // 2/3, which adds up to area 4 and inertia 8/3.
        inertiaSum += (0.25f * kInv3 * d) * (intx2 + inty2);
    }

    const float area = std::fabs(areaSum);
    massData->area = area;
    if (area == 0.0f)
    {
        // Collinear (or too few) vertices enclose nothing: the centre is
        // their average and the shape has no mass, where the centroid sum
        // over the area would be NaN.
        massData->mass = 0.0f;
        massData->center = s;
        massData->I = 0.0f;
        return;
    }
    massData->mass = density * area;
    const r2Vec2 c = (1.0f / area) * centroidSum;
    massData->center = s + c;
    // inertiaSum is taken about s. Removing mass times |c| squared moves it to the centroid, and
    // adding mass times |center| squared moves it to the body origin.
    massData->I = density * inertiaSum + massData->mass * (r2Dot(massData->center, massData->center) - r2Dot(c, c));
}
