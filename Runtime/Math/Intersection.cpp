/*
 * Solves each ray or segment test for a parameter t along the line and accepts or rejects the hit
 * by its range. RayNearestFrontPlane runs RayFrontPlaneHit on each plane, which filters by facing
 * and leaves the division to RayPlaneHit. For rays, t counts lengths of ray.m_Direction, so it is
 * a distance only when that vector has unit length.
 */
#include "Runtime/Math/Intersection.h"
#include <cmath>
#include "Runtime/Math/GeometryTypes.h"

namespace
{
const float kParallelEpsilon = 1e-6f;
}

bool RayPlaneHit(const Ray& ray, const Plane& plane, float& outT)
{
    const float along = Dot(plane.m_Normal, ray.m_Direction);
    if (std::fabs(along) <= kParallelEpsilon)
        return false;
    // An origin 4 in front of the plane with along = -2 gives t = -4 / -2 = 2. outT is written
    // even when the hit lies behind and false is returned.
    outT = -plane.GetDistanceToPoint(ray.m_Origin) / along;
    return outT > 0.0f;
}

bool RayFrontPlaneHit(const Ray& ray, const Plane& plane, float& outT)
{
    if (Dot(plane.m_Normal, ray.m_Direction) > 0.0f)
        return false;
    return RayPlaneHit(ray, plane, outT);
}

float RayNearestFrontPlane(const Ray& ray, const Plane* planes, int count, int& outIndex)
{
    outIndex = -1;
    float nearest = -1.0f;
    for (int i = 0; i < count; ++i)
    {
        float t;
        if (!RayFrontPlaneHit(ray, planes[i], t))
            continue;
        // A negative outIndex marks that no hit is held yet, so the -1 in nearest is never
        // compared. On equal t the earlier plane stays.
        if (outIndex < 0 || t < nearest)
        {
            nearest = t;
            outIndex = i;
        }
    }
    return nearest;
}

bool SegmentPlaneHit(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& outPoint)
{
    const Vector3f ab = b - a;
    const float along = Dot(plane.m_Normal, ab);
    if (std::fabs(along) <= kParallelEpsilon)
        return false;
    const float t = -plane.GetDistanceToPoint(a) / along;
    if (t < 0.0f || t > 1.0f)
        return false;
    outPoint = a + ab * t;
    return true;
}

float SmallestDistanceBehindPlanes(const Vector3f& p, const Plane* planes, int count)
{
    bool found = false;
    float closest = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float distance = planes[i].GetDistanceToPoint(p);
        if (distance >= 0.0f)
            continue;
        // These distances are negative, so the larger one is nearer: of -5 and -2, -2 is kept and
        // 2 returned.
        if (!found || distance > closest)
            closest = distance;
        found = true;
    }
    return found ? -closest : 0.0f;
}

bool RayTriangleHit(const Ray& ray, const Vector3f& v0, const Vector3f& v1, const Vector3f& v2, float& outT)
{
    const Vector3f e1 = v1 - v0;
    const Vector3f e2 = v2 - v0;
    const Vector3f p = Cross(ray.m_Direction, e2);
    const float det = Dot(e1, p);
    if (std::fabs(det) < kParallelEpsilon)
        return false;
    const Vector3f s = ray.m_Origin - v0;
    // u and v are the weights of v1 and v2 at the hit point. v0 gets 1 - u - v, hence the later
    // test on u + v.
    const float u = Dot(s, p) / det;
    if (u < 0.0f || u > 1.0f)
        return false;
    const Vector3f q = Cross(s, e1);
    const float v = Dot(ray.m_Direction, q) / det;
    if (v < 0.0f || u + v > 1.0f)
        return false;
    const float t = Dot(e2, q) / det;
    if (t < 0.0f)
        return false;
    outT = t;
    return true;
}

bool RayTriangleHit(const Ray& ray, const Vector3f& v0, const Vector3f& v1, const Vector3f& v2)
{
    float t;
    return RayTriangleHit(ray, v0, v1, v2, t);
}

float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return 0.5f * Magnitude(Cross(b - a, c - a));
}
