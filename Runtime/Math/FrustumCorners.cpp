/*
 * Turns view volumes into world-space points, and points into bounds. Clip cube corners are
 * unprojected into eight frustum corners, whose fixed order the slicing and the sphere fit index
 * by. The sphere fit tries two simple spheres before solving for one through four corners.
 * Separately, polygons are cut in undivided clip space, then projected and gathered into a clamped
 * box. Nothing is kept between calls.
 */
#include "Runtime/Math/FrustumCorners.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

namespace
{
// Reads m_Data by columns, so d[0], d[4], d[8], d[12] make up the x row. w is returned undivided
// because the polygon path must clip by it first.
Vector4f MultiplyPoint4(const Matrix4x4f& m, const Vector3f& p)
{
    const float* d = m.m_Data;
    return Vector4f(d[0] * p.x + d[4] * p.y + d[8] * p.z + d[12], d[1] * p.x + d[5] * p.y + d[9] * p.z + d[13],
                    d[2] * p.x + d[6] * p.y + d[10] * p.z + d[14], d[3] * p.x + d[7] * p.y + d[11] * p.z + d[15]);
}

const Vector3f kFrustumCornerSigns[8] = {
    Vector3f(-1, -1, -1), Vector3f(1, -1, -1), Vector3f(1, 1, -1), Vector3f(-1, 1, -1),
    Vector3f(-1, -1, 1),  Vector3f(1, -1, 1),  Vector3f(1, 1, 1),  Vector3f(-1, 1, 1),
};

// Takes a-b as the diameter and accepts p and q inside or exactly on the sphere. On false the
// outputs stay untouched, so the caller can try the next candidate.
bool SphereOnDiameterHolds(const Vector3f& a, const Vector3f& b, const Vector3f& p, const Vector3f& q,
                           Vector3f& outCenter, float& outRadius)
{
    const Vector3f center = (a + b) * 0.5f;
    const float sqrRadius = SqrMagnitude(b - center);
    if (SqrMagnitude(p - center) > sqrRadius || SqrMagnitude(q - center) > sqrRadius)
        return false;
    outCenter = center;
    outRadius = std::sqrt(sqrRadius);
    return true;
}

// Determinant of the 4x4 whose rows are given as (a, b, c, d) per point.
float Determinant4(const float rows[4][4])
{
    Matrix4x4f m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.Get(r, c) = rows[r][c];
    return m.Determinant();
}
}

void ComputeFrustumCorners(const Matrix4x4f& clipToWorld, Vector3f outCorners[8])
{
    for (int i = 0; i < 8; ++i)
    {
        const Vector4f p = MultiplyPoint4(clipToWorld, kFrustumCornerSigns[i]);
        outCorners[i] = std::fabs(p.w) <= 1e-7f ? Vector3f::zero : p.GetXYZ() / p.w;
    }
}

void LerpFrustumCorners(const Vector3f corners[8], float a, float b, Vector3f outCorners[8])
{
    for (int i = 0; i < 4; ++i)
    {
        // Both ends are read before either is written, so outCorners may be the same array as
        // corners. With a = 0.25 and b = 0.5, z 0 and 100 become 25 and 50.
        const Vector3f nearCorner = corners[i];
        const Vector3f span = corners[i + 4] - nearCorner;
        outCorners[i] = nearCorner + span * a;
        outCorners[i + 4] = nearCorner + span * b;
    }
}

void FrustumSliceBoundingSphere(const Vector3f corners[8], Vector3f& outCenter, float& outRadius)
{
    const Vector3f& p0 = corners[0];
    const Vector3f& p3 = corners[3];
    const Vector3f& p5 = corners[5];
    const Vector3f& p7 = corners[7];
    if (SphereOnDiameterHolds(p5, p7, p0, p3, outCenter, outRadius))
        return;
    if (SphereOnDiameterHolds(p0, p3, p5, p7, outCenter, outRadius))
        return;

    // The sphere through all four points (Cramer's rule on the sphere equation).
    const Vector3f* points[4] = {&p0, &p3, &p5, &p7};
    // With centre c, each point obeys |p|^2 = 2 c.p + k, where k = r^2 - |c|^2. X, Y and Z put
    // |p|^2 in place of one coordinate column, which yields 2c. C has it in front, three column
    // swaps from its solving place, hence the minus sign in the radius below.
    float rowsD[4][4], rowsX[4][4], rowsY[4][4], rowsZ[4][4], rowsC[4][4];
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& p = *points[i];
        const float sq = SqrMagnitude(p);
        const float d[4] = {p.x, p.y, p.z, 1.0f};
        const float x[4] = {sq, p.y, p.z, 1.0f};
        const float y[4] = {p.x, sq, p.z, 1.0f};
        const float z[4] = {p.x, p.y, sq, 1.0f};
        const float c[4] = {sq, p.x, p.y, p.z};
        std::copy(d, d + 4, rowsD[i]);
        std::copy(x, x + 4, rowsX[i]);
        std::copy(y, y + 4, rowsY[i]);
        std::copy(z, z + 4, rowsZ[i]);
        std::copy(c, c + 4, rowsC[i]);
    }
    const double det = Determinant4(rowsD);
    if (det != 0.0)
    {
        const double scale = 0.5 / det;
        const double cx = Determinant4(rowsX) * scale;
        const double cy = Determinant4(rowsY) * scale;
        const double cz = Determinant4(rowsZ) * scale;
        const double sqrRadius = cx * cx + cy * cy + cz * cz - Determinant4(rowsC) / det;
        // Nearly flat points can make det tiny and the result negative or not finite; those go on
        // to the mean-based sphere.
        if (sqrRadius >= 0.0 && std::isfinite(sqrRadius))
        {
            outCenter = Vector3f(static_cast<float>(cx), static_cast<float>(cy), static_cast<float>(cz));
            outRadius = static_cast<float>(std::sqrt(sqrRadius));
            return;
        }
    }

    // Coplanar points have no single sphere through them: hold all four around their mean.
    const Vector3f center = (p0 + p3 + p5 + p7) * 0.25f;
    float sqrRadius = 0.0f;
    for (const Vector3f* p : points)
        sqrRadius = std::max(sqrRadius, SqrMagnitude(*p - center));
    outCenter = center;
    outRadius = std::sqrt(sqrRadius);
}

void SquareCornersAtDepth(const Matrix4x4f& matrix, float depth, float divisor, Vector3f outPoints[5])
{
    // Half the side of the square: depth 10 with divisor 2 gives corners at +-5.
    const float s = depth / divisor;
    outPoints[0] = matrix.MultiplyPoint3(Vector3f::zero);
    outPoints[1] = matrix.MultiplyPoint3(Vector3f(-s, -s, depth));
    outPoints[2] = matrix.MultiplyPoint3(Vector3f(s, -s, depth));
    outPoints[3] = matrix.MultiplyPoint3(Vector3f(s, s, depth));
    outPoints[4] = matrix.MultiplyPoint3(Vector3f(-s, s, depth));
}

namespace
{
// A polygon in clip space with room for kProjectedPolygonsMaxVertices vertices.
struct ClipLoop
{
    Vector4f m_Vertices[kProjectedPolygonsMaxVertices];
    int m_Count = 0;
};

float WDistance(const Vector4f& v) { return v.w; }
float NearDistance(const Vector4f& v) { return v.z + v.w; }

// Keeps the part with distance >= 0 as a closed loop; false when out would overflow.
bool ClipLoopAgainst(const ClipLoop& in, float (*distance)(const Vector4f&), int budget, ClipLoop& out)
{
    out.m_Count = 0;
    for (int i = 0; i < in.m_Count; ++i)
    {
        const Vector4f& a = in.m_Vertices[i];
        const Vector4f& b = in.m_Vertices[(i + 1) % in.m_Count];
        const float ha = distance(a);
        const float hb = distance(b);
        if (ha >= 0.0f)
        {
            if (out.m_Count >= budget)
                return false;
            out.m_Vertices[out.m_Count++] = a;
        }
        // Strict signs on both sides: a vertex exactly on the plane is kept once as itself and
        // adds no crossing. With ha = 3 and hb = -1 the new vertex lies 3 / 4 of the way from a to
        // b.
        if ((ha > 0.0f && hb < 0.0f) || (ha < 0.0f && hb > 0.0f))
        {
            if (out.m_Count >= budget)
                return false;
            out.m_Vertices[out.m_Count++] = a + (b - a) * (ha / (ha - hb));
        }
    }
    return true;
}

void Include(MinMaxAABB& bounds, const Vector3f& p)
{
    bounds.m_Min = Min(bounds.m_Min, p);
    bounds.m_Max = Max(bounds.m_Max, p);
}

// Inverted, so that the first included point sets both ends.
const MinMaxAABB kEmptyBounds(Vector3f::infinityVec, -Vector3f::infinityVec);
}

bool ProjectedPolygonsBounds(const Vector3f* points, const uint8_t* vertexCounts, int polygonCount,
                             const Matrix4x4f& worldToClip, MinMaxAABB& outBounds)
{
    outBounds = kEmptyBounds;
    if (polygonCount > kProjectedPolygonsMaxPolygons)
        return false;

    MinMaxAABB bounds = kEmptyBounds;
    int verticesLeft = kProjectedPolygonsMaxVertices;
    ClipLoop source, clippedW, clippedNear;
    for (int polygon = 0; polygon < polygonCount; ++polygon)
    {
        const int count = vertexCounts[polygon];
        if (count > kProjectedPolygonsMaxVertices)
            return false;
        source.m_Count = count;
        for (int i = 0; i < count; ++i)
            source.m_Vertices[i] = MultiplyPoint4(worldToClip, points[i]);
        points += count;

        // Every polygon's clipped vertices count against the shared limit.
        if (!ClipLoopAgainst(source, WDistance, kProjectedPolygonsMaxVertices, clippedW) ||
            !ClipLoopAgainst(clippedW, NearDistance, verticesLeft, clippedNear))
            return false;
        // A first polygon that leaves 4 vertices leaves room for 60 in all the others.
        verticesLeft -= clippedNear.m_Count;
        for (int i = 0; i < clippedNear.m_Count; ++i)
        {
            const Vector4f& q = clippedNear.m_Vertices[i];
            // Clipping had to come first: dividing by a negative w would mirror a point from
            // behind the eye onto the screen.
            Include(bounds, q.GetXYZ() / q.w);
        }
    }

    // Wholly past one side on some axis means nothing is visible, and outBounds is still empty.
    // Clamping such a box would invert it: x from 2 to 3 would become 2 to 1. A box that no point
    // entered also leaves here.
    for (int axis = 0; axis < 3; ++axis)
        if (bounds.m_Min[axis] > 1.0f || bounds.m_Max[axis] < -1.0f)
            return true;
    outBounds = MinMaxAABB(Max(bounds.m_Min, Vector3f(-1, -1, -1)), Min(bounds.m_Max, Vector3f(1, 1, 1)));
    return true;
}
