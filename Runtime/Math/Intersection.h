#pragma once
// Rays and segments against planes and triangles. Pure functions: any thread, no allocation.
struct Vector3f;
struct Plane;
struct Ray;

// Hits from either side; false when the ray runs along the plane or the hit lies behind it.
bool RayPlaneHit(const Ray& ray, const Plane& plane, float& outT);
// As RayPlaneHit, but planes seen from behind (Dot(n, dir) > 0) are missed.
bool RayFrontPlaneHit(const Ray& ray, const Plane& plane, float& outT);
// Nearest front-facing hit over the planes; -1 with index -1 when none is hit.
float RayNearestFrontPlane(const Ray& ray, const Plane* planes, int count, int& outIndex);
// The crossing point of segment a-b, when it lies within the segment.
bool SegmentPlaneHit(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& outPoint);
// Of the planes p lies behind, the distance to the nearest one (positive); 0 when none.
float SmallestDistanceBehindPlanes(const Vector3f& p, const Plane* planes, int count);

// Moller-Trumbore; outT is written only on a hit.
bool RayTriangleHit(const Ray& ray, const Vector3f& v0, const Vector3f& v1, const Vector3f& v2, float& outT);
bool RayTriangleHit(const Ray& ray, const Vector3f& v0, const Vector3f& v1, const Vector3f& v2);
float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c);
