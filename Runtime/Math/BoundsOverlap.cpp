/*
 * Answers containment, overlap and distance questions for boxes, spheres and plane sets, and
 * rebuilds axis-aligned bounds after a matrix has moved a box. Boxes come as centre plus
 * half-extent or as min and max. Bounds under a matrix are taken from the eight transformed
 * corners, while sphere tests compare a clamped per-axis distance with the radius, in box space
 * when the matrix only rotates and scales uniformly. Plane tests treat normals as pointing inwards
 * and reject at the first plane that has the shape wholly behind it. The grouped plane tests read
 * the layout PlanesToSoA writes, so that has to run first.
 */
#include "Runtime/Math/BoundsOverlap.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Simd/Float4.h"
#include "Runtime/Math/Vector4.h"

void GetAABBCorners(const AABB& box, Vector3f corners[8])
{
    for (int i = 0; i < 8; ++i)
    {
        // For i = 5 (binary 101) the signs are (+, -, +), so centre (0, 0, 0) with extent (1, 2,
        // 3) gives corner (1, -2, 3).
        const Vector3f sign((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f);
        corners[i] = box.m_Center + Scale(sign, box.m_Extent);
    }
}

// Walks around the low z face and then the high z face, so indices 2/3 and 6/7 are swapped
// compared with GetAABBCorners. Code that picks corners by index depends on which of the two
// filled the array.
void GetMinMaxAABBCorners(const MinMaxAABB& box, Vector3f corners[8])
{
    const Vector3f& lo = box.m_Min;
    const Vector3f& hi = box.m_Max;
    corners[0] = Vector3f(lo.x, lo.y, lo.z);
    corners[1] = Vector3f(hi.x, lo.y, lo.z);
    corners[2] = Vector3f(hi.x, hi.y, lo.z);
    corners[3] = Vector3f(lo.x, hi.y, lo.z);
    corners[4] = Vector3f(lo.x, lo.y, hi.z);
    corners[5] = Vector3f(hi.x, lo.y, hi.z);
    corners[6] = Vector3f(hi.x, hi.y, hi.z);
    corners[7] = Vector3f(lo.x, hi.y, hi.z);
}

namespace
{
// An affine map turns the box into the convex hull of its mapped corners, so the minimum and
// maximum over these eight points bound the whole shape tightly.
MinMaxAABB BoundsOfTransformedCorners(const Vector3f corners[8], const Matrix4x4f& matrix)
{
    // Seeding both bounds with a real corner keeps the origin out of the result when the box lies
    // far from it.
    Vector3f lo = matrix.MultiplyPoint3(corners[0]);
    Vector3f hi = lo;
    for (int i = 1; i < 8; ++i)
    {
        const Vector3f p = matrix.MultiplyPoint3(corners[i]);
        lo = Min(lo, p);
        hi = Max(hi, p);
    }
    return MinMaxAABB(lo, hi);
}
}

AABB TransformAABBCornersToAABB(const AABB& box, const Matrix4x4f& matrix)
{
    Vector3f corners[8];
    GetAABBCorners(box, corners);
    const MinMaxAABB bounds = BoundsOfTransformedCorners(corners, matrix);
    // The result encloses the turned box, not the box itself: extent (1, 1, 1) turned 45 degrees
    // about z becomes about (1.414, 1.414, 1). Feeding results back in therefore makes the bounds
    // grow with each rotation.
    return AABB(bounds.GetCenter(), bounds.GetExtent());
}

MinMaxAABB TransformAABBByCorners(const MinMaxAABB& box, const Matrix4x4f& matrix)
{
    Vector3f corners[8];
    GetMinMaxAABBCorners(box, corners);
    return BoundsOfTransformedCorners(corners, matrix);
}

bool AABBInsideAABB(const AABB& a, const AABB& b)
{
    const Vector3f aMin = a.GetMin(), aMax = a.GetMax();
    const Vector3f bMin = b.GetMin(), bMax = b.GetMax();
    for (int i = 0; i < 3; ++i)
        if (aMin[i] < bMin[i] || aMax[i] > bMax[i])
            return false;
    return true;
}

bool AABBOverlapStrict(const AABB& a, const AABB& b)
{
    // Extents 1 and 1 with centres 2 apart give 2 < 2, so touching boxes are apart here. The
    // negated comparison also makes a NaN on either side count as apart.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a.m_Center[i] - b.m_Center[i]) < a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}

bool AABBOverlapInclusive(const AABB& a, const AABB& b)
{
    // Two zero-sized boxes at the same point overlap here (0 <= 0) but not in the strict test.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a.m_Center[i] - b.m_Center[i]) <= a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}

bool MinMaxAABBOverlap(const MinMaxAABB& a, const MinMaxAABB& b)
{
    // Two intervals are apart only if one starts after the other ends, so equal faces count as
    // overlap.
    for (int i = 0; i < 3; ++i)
        if (a.m_Min[i] > b.m_Max[i] || b.m_Min[i] > a.m_Max[i])
            return false;
    return true;
}

bool MinMaxAABBIntersection(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out)
{
    if (!MinMaxAABBOverlap(a, b))
        return false;
    // The overlap test above guarantees min <= max on each axis, though the result may be flat: x
    // ranges [0, 2] and [2, 3] give [2, 2].
    out = MinMaxAABB(Max(a.m_Min, b.m_Min), Min(a.m_Max, b.m_Max));
    return true;
}

float SquaredDistancePointAABB(const Vector3f& p, const AABB& box)
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        // Distance beyond the face on this axis, 0 between the two faces. For a box at the origin
        // with extent 1, the point (3, 0.5, -2) has excesses 2, 0 and 1, so the sum is 5.
        const float excess = std::max(std::fabs(p[i] - box.m_Center[i]) - box.m_Extent[i], 0.0f);
        sum += excess * excess;
    }
    return sum;
}

void ClosestPointOnAABB(const Vector3f& p, const AABB& box, Vector3f& outPoint, float& outSqrDistance)
{
    float sum = 0.0f;
    Vector3f closest;
    for (int i = 0; i < 3; ++i)
    {
        const float offset = p[i] - box.m_Center[i];
        // std::clamp requires its low bound not to exceed the high one, so the extents must not be
        // negative.
        const float clamped = std::clamp(offset, -box.m_Extent[i], box.m_Extent[i]);
        const float excess = offset - clamped;
        sum += excess * excess;
        closest[i] = box.m_Center[i] + clamped;
    }
    outSqrDistance = sum;
    // Inside the box each excess is exactly 0. Returning p then avoids the rounding of centre + (p
    // - centre), which could shift the point slightly.
    outPoint = sum == 0.0f ? p : closest;
}

bool SphereOverlapsAABB(const Sphere& sphere, const AABB& box)
{
    // The strict comparison means a sphere that just touches the box does not overlap, and neither
    // does one of radius 0, even at the box centre.
    return SquaredDistancePointAABB(sphere.m_Center, box) < sphere.m_Radius * sphere.m_Radius;
}

namespace
{
Vector3f Column(const Matrix4x4f& m, int i)
{
    return Vector3f(m.Get(0, i), m.Get(1, i), m.Get(2, i));
}

// Rotation with at most a uniform scale: the sphere is taken into box space.
bool SphereOverlapsUniformlyScaledAABB(const AABB& box, const Matrix4x4f& matrix, int flags, const Sphere& sphere)
{
    // The scale is read from the first column alone, which stands for all three only while the
    // scale is uniform. That column must not be zero. With flags 0 it is not read and e stays 1.
    const float e = flags != 0 ? 1.0f / Magnitude(Column(matrix, 0)) : 1.0f;
    const Vector3f offset = sphere.m_Center - matrix.GetPosition();
    // The columns are as long as the scale, so a dot product with one carries the scale twice,
    // hence e * e. With scale 2 and a local x of 3, the offset is 6 long, the dot product 12, and
    // 12 * 0.25 gives 3 again.
    const Vector3f local(e * e * Dot(offset, Column(matrix, 0)), e * e * Dot(offset, Column(matrix, 1)),
                         e * e * Dot(offset, Column(matrix, 2)));
    const float radius = e * sphere.m_Radius;
    return SquaredDistancePointAABB(local, box) < radius * radius;
}

bool SphereOverlapsLinearlyTransformedAABB(const AABB& box, const Matrix4x4f& matrix, const Sphere& sphere)
{
    const Vector3f v = sphere.m_Center - matrix.MultiplyPoint3(box.m_Center);
    const float r = sphere.m_Radius;
    // The box contains its own centre, so a sphere reaching that point overlaps whatever the
    // matrix does to the axes.
    if (SqrMagnitude(v) < r * r)
        return true;

    Vector3f columns[3], axes[3];
    float lengths[3];
    for (int j = 0; j < 3; ++j)
    {
        columns[j] = Column(matrix, j);
        lengths[j] = Magnitude(columns[j]);
        axes[j] = lengths[j] > 0.0f ? columns[j] / lengths[j] : Vector3f::zero;
    }

    // The axes have unit length, so these dot products are cosines and the tolerance does not
    // depend on the size of the box.
    const bool orthogonal = std::fabs(Dot(axes[0], axes[1])) <= 1e-4f && std::fabs(Dot(axes[0], axes[2])) <= 1e-4f &&
                            std::fabs(Dot(axes[1], axes[2])) <= 1e-4f;
    if (orthogonal)
    {
        float sum = 0.0f;
        for (int j = 0; j < 3; ++j)
        {
            // The column length carries the scale of this axis: extent 2 under a column of length
            // 3 is a half size of 6 in the sphere's space.
            const float halfSize = box.m_Extent[j] * lengths[j];
            const float distance = std::max(std::fabs(Dot(v, axes[j])) - halfSize, 0.0f);
            sum += distance * distance;
        }
        return sum < r * r;
    }

    // Sheared: measure along the face normals, the inverse transpose of the axes.
    Matrix4x4f basis = Matrix4x4f::identity;
    basis.SetBasis(axes[0], axes[1], axes[2]);
    Matrix4x4f inverse;
    InvertAffineMatrix(basis, inverse);
    inverse.Transpose();
    float largest = 0.0f;
    for (int j = 0; j < 3; ++j)
    {
        Vector3f normal = Column(inverse, j);
        const float length = Magnitude(normal);
        normal = length < 1e-5f ? Vector3f::zero : normal / length;
        // This normal is perpendicular to the other two columns, so they add nothing to the half
        // size along it.
        const float halfSize = box.m_Extent[j] * Dot(columns[j], normal);
        const float distance = std::max(std::fabs(Dot(v, normal)) - std::fabs(halfSize), 0.0f);
        largest = std::max(largest, distance);
    }
    // The distance to one pair of faces can be less than the distance to the box, so near an edge
    // or corner a sphere that falls slightly short may still be reported as overlapping.
    return largest < r;
}
}

bool SphereOverlapsTransformedAABB(const AABB& box, const Matrix4x4f& matrix, int flags, const Sphere& sphere)
{
    if ((flags & 2) == 0)
        return SphereOverlapsUniformlyScaledAABB(box, matrix, flags, sphere);
    return SphereOverlapsLinearlyTransformedAABB(box, matrix, sphere);
}

bool SphereHoldsCapsuleEnds(const Vector3f& p0, const Vector3f& p1, float a, const Sphere& sphere)
{
    // Squares are compared throughout: with sphere radius 5 and a = 3, each end must be nearer
    // than 4 to the sphere's centre.
    const float r2 = sphere.m_Radius * sphere.m_Radius;
    const float a2 = a * a;
    return r2 > a2 + SqrMagnitude(sphere.m_Center - p0) && r2 > a2 + SqrMagnitude(sphere.m_Center - p1);
}

namespace
{
bool AABBOutsidePlane(const AABB& box, const Plane& plane)
{
    const Vector3f& n = plane.m_Normal;
    // How far the box extends from its centre along n. For n = (0.6, 0.8, 0) and extent (1, 2, 3)
    // it is 2.2, so a centre 2 behind the plane still leaves a corner 0.2 in front.
    const float reach = Dot(Abs(n), box.m_Extent);
    return plane.GetDistanceToPoint(box.m_Center) + reach < 0.0f;
}
}

// Planes are tested one at a time, so a box beyond an edge of the enclosed volume can cross each
// plane singly and still pass.
bool AABBInsidePlanes(const AABB& box, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
        if (AABBOutsidePlane(box, planes[i]))
            return false;
    return true;
}

bool AABBInsideSixPlanes(const AABB& box, const Plane planes[6])
{
    return AABBInsidePlanes(box, planes, 6);
}

bool AABBInsideMaskedPlanes(const AABB& box, const Plane* planes, uint32_t mask)
{
    // Stops once no set bits remain, so planes is not read beyond the highest set bit: mask 5
    // tests planes 0 and 2. Mask 0 reads nothing and returns true.
    for (int i = 0; mask != 0; ++i, mask >>= 1)
        if ((mask & 1u) != 0 && AABBOutsidePlane(box, planes[i]))
            return false;
    return true;
}

int GetPaddedPlaneCount(int count)
{
    // Adding 3 before clearing the low two bits rounds up: 5 becomes 8, while 4 stays 4.
    return count <= 0 ? 0 : (count + 3) & ~3;
}

int PlanesToSoA(const Plane* planes, int count, Vector4f* outGroups)
{
    const int padded = GetPaddedPlaneCount(count);
    for (int group = 0; group < padded / 4; ++group)
    {
        float lanes[4][4];
        for (int lane = 0; lane < 4; ++lane)
        {
            // For count 6, lanes 6 and 7 repeat plane 5. Testing a plane twice cannot change the
            // answer, so readers need no real count.
            const Plane& p = planes[std::min(group * 4 + lane, count - 1)];
            lanes[0][lane] = p.m_Normal.x;
            lanes[1][lane] = p.m_Normal.y;
            lanes[2][lane] = p.m_Normal.z;
            lanes[3][lane] = p.m_Distance;
        }
        for (int row = 0; row < 4; ++row)
            outGroups[group * 4 + row] = Vector4f(lanes[row][0], lanes[row][1], lanes[row][2], lanes[row][3]);
    }
    return padded;
}

namespace
{
float Lane(const Vector4f& v, int lane)
{
    const float values[4] = {v.x, v.y, v.z, v.w};
    return values[lane];
}
}

bool AABBInsidePlanesSoA(const AABB& box, const Vector4f* groups, int paddedCount)
{
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    // The division drops a remainder, so paddedCount must be the multiple of four that PlanesToSoA
    // returned; passing 6 would test only four planes.
    for (int group = 0; group < paddedCount / 4; ++group)
    {
        const Vector4f* g = groups + group * 4;
        for (int lane = 0; lane < 4; ++lane)
        {
            const float nx = Lane(g[0], lane), ny = Lane(g[1], lane), nz = Lane(g[2], lane), d = Lane(g[3], lane);
            const float reach = std::fabs(nx) * e.x + std::fabs(ny) * e.y + std::fabs(nz) * e.z;
            if (reach + nx * c.x + ny * c.y + nz * c.z + d < 0.0f)
                return false;
        }
    }
    return true;
}

bool SphereInsidePlanesSoA(const Sphere& sphere, const Vector4f* groups, int paddedCount)
{
    const Vector3f& c = sphere.m_Center;
    for (int group = 0; group < paddedCount / 4; ++group)
    {
        const Vector4f* g = groups + group * 4;
        for (int lane = 0; lane < 4; ++lane)
        {
            const float distance = Lane(g[0], lane) * c.x + Lane(g[1], lane) * c.y + Lane(g[2], lane) * c.z + Lane(g[3], lane);
            // The distance is compared with a length, so the normals must have unit length. A
            // sphere of radius 2 at distance -2 touches the plane and passes.
            if (distance < -sphere.m_Radius)
                return false;
        }
    }
    return true;
}

// Each list box is copied into all four lanes and tested against the four queries at once. Every
// query lane takes part, so a zero-filled spare lane acts as a point at the origin and matches
// boxes that contain it.
bool BoxesOverlapAny(const AABBx4& queries, const AABB* boxes, uint32_t count)
{
    using math4::float4;
    const float4 qx = math4::Load(queries.centerX), qy = math4::Load(queries.centerY), qz = math4::Load(queries.centerZ);
    const float4 rx = math4::Load(queries.extentX), ry = math4::Load(queries.extentY), rz = math4::Load(queries.extentZ);
    for (uint32_t i = 0; i < count; ++i)
    {
        const AABB& box = boxes[i];
        // Negative or zero means the pair overlaps on this axis. The largest of the three axis
        // values then decides each lane.
        const float4 apartX = math4::Abs(qx - math4::Splat(box.m_Center.x)) - (rx + math4::Splat(box.m_Extent.x));
        const float4 apartY = math4::Abs(qy - math4::Splat(box.m_Center.y)) - (ry + math4::Splat(box.m_Extent.y));
        const float4 apartZ = math4::Abs(qz - math4::Splat(box.m_Center.z)) - (rz + math4::Splat(box.m_Extent.z));
        // A lane overlaps when no axis is apart by more than the extents.
        const float4 worst = math4::Max(apartX, math4::Max(apartY, apartZ));
        if (math4::LaneMask(math4::GreaterEqual(math4::Zero(), worst)) != 0)
            return true;
    }
    return false;
}
