#pragma once
// Corners of boxes and overlap tests between boxes, spheres and sets of planes.
// Pure functions: any thread, no allocation.
#include <cstdint>

struct AABB;
struct MinMaxAABB;
struct Matrix4x4f;
struct Vector3f;
struct Vector4f;
struct Plane;
struct Sphere;

// Corner i = center + (+-x, +-y, +-z), + on x for bit 0 of i, on y for bit 1, on z for bit 2.
void GetAABBCorners(const AABB& box, Vector3f corners[8]);
// Frustum order: 0 (-,-,-), 1 (+,-,-), 2 (+,+,-), 3 (-,+,-), then 4..7 the same at +z.
void GetMinMaxAABBCorners(const MinMaxAABB& box, Vector3f corners[8]);

// Boxes enclosing the eight corners transformed by an affine matrix.
AABB TransformAABBCornersToAABB(const AABB& box, const Matrix4x4f& matrix);
MinMaxAABB TransformAABBByCorners(const MinMaxAABB& box, const Matrix4x4f& matrix);

// a lies within b, faces included.
bool AABBInsideAABB(const AABB& a, const AABB& b);
// Per axis |c1 - c2| < e1 + e2 (strict) or <= (inclusive).
bool AABBOverlapStrict(const AABB& a, const AABB& b);
bool AABBOverlapInclusive(const AABB& a, const AABB& b);
bool MinMaxAABBOverlap(const MinMaxAABB& a, const MinMaxAABB& b);
// When they overlap, out is their common part; otherwise out is left alone.
bool MinMaxAABBIntersection(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out);

float SquaredDistancePointAABB(const Vector3f& p, const AABB& box);
// outPoint is p itself when p lies within the box.
void ClosestPointOnAABB(const Vector3f& p, const AABB& box, Vector3f& outPoint, float& outSqrDistance);
bool SphereOverlapsAABB(const Sphere& sphere, const AABB& box);
// flags bit 1 clear: the matrix is a rotation with at most uniform scale (flags 0: no scale at
// all); bit 1 set: any linear part, sheared ones measured by their largest face distance.
bool SphereOverlapsTransformedAABB(const AABB& box, const Matrix4x4f& matrix, int flags, const Sphere& sphere);
// Both ends of a capsule of radius a lie within the sphere.
bool SphereHoldsCapsuleEnds(const Vector3f& p0, const Vector3f& p1, float a, const Sphere& sphere);

// False as soon as the box lies wholly outside one plane; true for count <= 0.
bool AABBInsidePlanes(const AABB& box, const Plane* planes, int count);
bool AABBInsideSixPlanes(const AABB& box, const Plane planes[6]);
// Only planes whose bit is set in mask are tested.
bool AABBInsideMaskedPlanes(const AABB& box, const Plane* planes, uint32_t mask);

// Count rounded up to a multiple of 4 (0 for count <= 0).
int GetPaddedPlaneCount(int count);
// Writes GetPaddedPlaneCount(count) Vector4f: per group of four planes all x, all y, all z,
// all d; the last plane repeats to fill the last group. Returns the padded count.
int PlanesToSoA(const Plane* planes, int count, Vector4f* outGroups);
bool AABBInsidePlanesSoA(const AABB& box, const Vector4f* groups, int paddedCount);
bool SphereInsidePlanesSoA(const Sphere& sphere, const Vector4f* groups, int paddedCount);

// Four query boxes as structure of arrays.
struct AABBx4
{
    float centerX[4], centerY[4], centerZ[4];
    float extentX[4], extentY[4], extentZ[4];
};
// True when some box of the list overlaps some query box: |centre difference| <= the
// sum of the extents on every axis (touching counts). False for count 0.
bool BoxesOverlapAny(const AABBx4& queries, const AABB* boxes, uint32_t count);
