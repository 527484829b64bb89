/*
 * Holds the capsule point and ray tests that other shapes share, and the lookup of a shape's size
 * by type. r2RayCastCapsule turns away rays that start inside, then tries the flat side facing the
 * start, and after that the end circles. Its helpers write to output only on a hit, so a failed
 * try leaves it untouched for the next.
 */
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2Shape.h"

#include <cmath>
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2CapsuleShape.h"
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2ChainShape.h"
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2CircleShape.h"
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2EdgeShape.h"
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2PolygonShape.h"

int32_t r2Shape::GetClassSize(int32_t type)
{
    switch (type)
    {
    case e_circle: return sizeof(r2CircleShape);
    case e_edge: return sizeof(r2EdgeShape);
    case e_polygon: return sizeof(r2PolygonShape);
    case e_chain: return sizeof(r2ChainShape);
    case e_capsule: return sizeof(r2CapsuleShape);
    default: return 0;
    }
}

bool r2TestPointCapsule(const r2Vec2& v1, const r2Vec2& v2, float radius, const r2Vec2& localPoint)
{
    const r2Vec2 axis = v2 - v1;
    const float lengthSquared = axis.LengthSquared();
    r2Vec2 closest = v1;
    if (lengthSquared >= r2::kEpsilonSquared)
    {
        // The clamp keeps the closest point on the segment: for v1 (0,0), v2 (4,0) and the point
        // (5,1), 20 / 16 becomes 1, so closest is v2 and the squared distance is 2.
        const float t = r2Clamp(r2Dot(localPoint - v1, axis) / lengthSquared, 0.0f, 1.0f);
        closest = v1 + t * axis;
    }
    return r2DistanceSquared(localPoint, closest) <= radius * radius;
}

namespace
{
// The ray against the front side of segment s1 → s2.
bool R2RayCastSide(r2RayCastOutput* output, const r2RayCastInput& input, const r2Vec2& s1, const r2Vec2& s2)
{
    constexpr float k = 100.0f * r2::kEpsilon;
    const r2Vec2 d = input.p2 - input.p1;
    // The normal keeps the segment's length, so lambda and mu share the denominator's scale and
    // one division is enough. From s1 (0,0) to s2 (0,2) with a ray from (3,1) to (-1,1), the
    // denominator is 8, lambda 6 and mu 4: a hit at fraction 0.75, halfway along the segment.
    const r2Vec2 sideNormal = r2Cross(s2 - s1, 1.0f);
    const float denominator = -r2Dot(d, sideNormal);
    if (denominator <= k)
        return false;
    const float lambda = r2Dot(input.p1 - s1, sideNormal);
    if (lambda < 0.0f || lambda > input.maxFraction * denominator)
        return false;
    const float mu = r2Cross(d, s1 - input.p1);
    if (mu < -k * denominator || mu > (1.0f + k) * denominator)
        return false;
    output->fraction = lambda / denominator;
    r2Vec2 normal = sideNormal;
    normal.Normalize();
    output->normal = normal;
    return true;
}

bool R2RayCastEndCircle(r2RayCastOutput* output, const r2RayCastInput& input, const r2Vec2& centre, float radius)
{
    const r2Vec2 k = input.p1 - centre;
    const r2Vec2 d = input.p2 - input.p1;
    const float dd = d.LengthSquared();
    if (dd < r2::kEpsilon)
        return false;
    const float l = r2Dot(d, k);
    const float m = l * l - dd * (r2Dot(k, k) - radius * radius);
    if (m < 0.0f)
        return false;
    // This is the smaller root, still scaled by dd. It is negative when the ray starts inside the
    // circle or has left it behind.
    const float t = -(l + std::sqrt(m));
    if (t < 0.0f || t > input.maxFraction * dd)
        return false;
    output->fraction = t / dd;
    r2Vec2 normal = k + output->fraction * d;
    normal.Normalize();
    output->normal = normal;
    return true;
}
} // namespace

bool r2RayCastCapsule(r2RayCastOutput* output, const r2RayCastInput& input, const r2Vec2& a, const r2Vec2& b,
                      float radius)
{
    if (r2TestPointCapsule(a, b, radius, input.p1))
        return false;
    const r2Vec2 axis = b - a;
    const float side = r2Cross(axis, a - input.p1);
    const float axisLengthSquared = axis.LengthSquared();
    // A start within the band between the side lines can enter only through an end circle. An axis
    // of zero length compares 0 with 0 and skips this too, which avoids dividing by zero.
    if (side * side > axisLengthSquared * radius * radius)
    {
        const r2Vec2 n = (radius / std::sqrt(axisLengthSquared)) * r2Vec2(axis.y, -axis.x);
        // The ends are swapped for the left side because R2RayCastSide accepts hits only from the
        // right of s1 to s2.
        const bool hit = side >= 0.0f ? R2RayCastSide(output, input, a + n, b + n) : R2RayCastSide(output, input, b - n, a - n);
        if (hit)
            return true;
    }
    const bool aFirst = r2DistanceSquared(input.p1, a) <= r2DistanceSquared(input.p1, b);
    const r2Vec2& first = aFirst ? a : b;
    const r2Vec2& second = aFirst ? b : a;
    return R2RayCastEndCircle(output, input, first, radius) || R2RayCastEndCircle(output, input, second, radius);
}
