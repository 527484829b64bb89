#pragma once
// The 2D library's value types: vectors, rotations, transforms, sweeps and
// the small matrices of the joint solvers, with their free operations.
#include <bit>
#include <cmath>
#include <cstdint>
#include "External/Rigid2D/Rigid2D/Common/r2Settings.h"
#include "Runtime/Jobs/Physics2DFixtureProxy.h"

struct r2Vec3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr r2Vec3() = default;
    constexpr r2Vec3(float xIn, float yIn, float zIn) : x(xIn), y(yIn), z(zIn) {}
    void SetZero() { x = y = z = 0.0f; }
    constexpr r2Vec3 operator-() const { return {-x, -y, -z}; }
    void operator+=(const r2Vec3& v) { x += v.x; y += v.y; z += v.z; }
    void operator-=(const r2Vec3& v) { x -= v.x; y -= v.y; z -= v.z; }
    void operator*=(float s) { x *= s; y *= s; z *= s; }
};

inline r2Vec2 operator+(const r2Vec2& a, const r2Vec2& b) { return {a.x + b.x, a.y + b.y}; }
inline r2Vec2 operator-(const r2Vec2& a, const r2Vec2& b) { return {a.x - b.x, a.y - b.y}; }
inline r2Vec2 operator*(float s, const r2Vec2& a) { return {s * a.x, s * a.y}; }
inline bool operator==(const r2Vec2& a, const r2Vec2& b) { return a.x == b.x && a.y == b.y; }
inline bool operator!=(const r2Vec2& a, const r2Vec2& b) { return !(a == b); }
inline float r2Dot(const r2Vec2& a, const r2Vec2& b) { return a.x * b.x + a.y * b.y; }
inline float r2Cross(const r2Vec2& a, const r2Vec2& b) { return a.x * b.y - a.y * b.x; }
// cross(v, s) = (s·v.y, −s·v.x): v turned clockwise and scaled.
inline r2Vec2 r2Cross(const r2Vec2& a, float s) { return {s * a.y, -s * a.x}; }
// cross(s, v) = (−s·v.y, s·v.x): v turned counter-clockwise and scaled.
inline r2Vec2 r2Cross(float s, const r2Vec2& a) { return {-s * a.y, s * a.x}; }
inline float r2Distance(const r2Vec2& a, const r2Vec2& b) { return (a - b).Length(); }
inline float r2DistanceSquared(const r2Vec2& a, const r2Vec2& b) { return (a - b).LengthSquared(); }
inline r2Vec2 r2Abs(const r2Vec2& a) { return {std::fabs(a.x), std::fabs(a.y)}; }
// Inline comparisons: the library's callers never pass NaN, and fminf/fmaxf are calls into libm.
inline float r2MinFloat(float a, float b) { return b < a ? b : a; }
inline float r2MaxFloat(float a, float b) { return a < b ? b : a; }
inline r2Vec2 r2Min(const r2Vec2& a, const r2Vec2& b) { return {r2MinFloat(a.x, b.x), r2MinFloat(a.y, b.y)}; }
inline r2Vec2 r2Max(const r2Vec2& a, const r2Vec2& b) { return {r2MaxFloat(a.x, b.x), r2MaxFloat(a.y, b.y)}; }
inline float r2Clamp(float a, float low, float high) { return a < low ? low : (a > high ? high : a); }

inline r2Vec3 operator+(const r2Vec3& a, const r2Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline r2Vec3 operator-(const r2Vec3& a, const r2Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline r2Vec3 operator*(float s, const r2Vec3& a) { return {s * a.x, s * a.y, s * a.z}; }
inline float r2Dot(const r2Vec3& a, const r2Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline r2Vec3 r2Cross(const r2Vec3& a, const r2Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A 2x2 matrix by its columns.
struct r2Mat22
{
    r2Vec2 ex;
    r2Vec2 ey;

    constexpr r2Mat22() = default;
    constexpr r2Mat22(const r2Vec2& c1, const r2Vec2& c2) : ex(c1), ey(c2) {}
    r2Mat22 GetInverse() const;
    // Solves A·x = b; a singular matrix gives the zero vector.
    r2Vec2 Solve(const r2Vec2& b) const;
};
inline r2Vec2 r2Mul(const r2Mat22& a, const r2Vec2& v) { return {a.ex.x * v.x + a.ey.x * v.y, a.ex.y * v.x + a.ey.y * v.y}; }

// A 3x3 matrix by its columns.
struct r2Mat33
{
    r2Vec3 ex;
    r2Vec3 ey;
    r2Vec3 ez;

    constexpr r2Mat33() = default;
    constexpr r2Mat33(const r2Vec3& c1, const r2Vec3& c2, const r2Vec3& c3) : ex(c1), ey(c2), ez(c3) {}
    // The solvers and inverses give zeros where the determinant is zero.
    r2Vec3 Solve33(const r2Vec3& b) const;
    // On the upper-left 2x2 block.
    r2Vec2 Solve22(const r2Vec2& b) const;
    void GetInverse22(r2Mat33* out) const;
    void GetSymInverse33(r2Mat33* out) const;
};
inline r2Vec3 r2Mul(const r2Mat33& a, const r2Vec3& v) { return v.x * a.ex + v.y * a.ey + v.z * a.ez; }

// Bit for bit the same value (so -0 differs from 0 and a NaN equals itself):
// a rotation made from one angle can stand for the other.
inline bool r2SameAngle(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// A rotation by its sine and cosine.
struct r2Rot
{
    float s = 0.0f;
    float c = 1.0f;

    constexpr r2Rot() = default;
    explicit r2Rot(float angle) : s(std::sin(angle)), c(std::cos(angle)) {}
    void Set(float angle) { s = std::sin(angle); c = std::cos(angle); }
    void SetIdentity() { s = 0.0f; c = 1.0f; }
    float GetAngle() const { return std::atan2(s, c); }
    r2Vec2 GetXAxis() const { return {c, s}; }
    r2Vec2 GetYAxis() const { return {-s, c}; }
};

struct r2Transform
{
    r2Vec2 p;
    r2Rot q;

    constexpr r2Transform() = default;
    r2Transform(const r2Vec2& position, const r2Rot& rotation) : p(position), q(rotation) {}
    void SetIdentity() { p.SetZero(); q.SetIdentity(); }
    void Set(const r2Vec2& position, float angle) { p = position; q.Set(angle); }
};

inline r2Vec2 r2Mul(const r2Rot& q, const r2Vec2& v) { return {q.c * v.x - q.s * v.y, q.s * v.x + q.c * v.y}; }
inline r2Vec2 r2MulT(const r2Rot& q, const r2Vec2& v) { return {q.c * v.x + q.s * v.y, -q.s * v.x + q.c * v.y}; }
inline r2Rot r2Mul(const r2Rot& q, const r2Rot& r)
{
    r2Rot out;
    out.s = q.s * r.c + q.c * r.s;
    out.c = q.c * r.c - q.s * r.s;
    return out;
}
inline r2Rot r2MulT(const r2Rot& q, const r2Rot& r)
{
    r2Rot out;
    out.s = q.c * r.s - q.s * r.c;
    out.c = q.c * r.c + q.s * r.s;
    return out;
}
inline r2Vec2 r2Mul(const r2Transform& t, const r2Vec2& v) { return r2Mul(t.q, v) + t.p; }
inline r2Vec2 r2MulT(const r2Transform& t, const r2Vec2& v) { return r2MulT(t.q, v - t.p); }
// The transform of B relative to A: A⁻¹·B.
inline r2Transform r2MulT(const r2Transform& a, const r2Transform& b)
{
    return {r2MulT(a.q, b.p - a.p), r2MulT(a.q, b.q)};
}

// The motion of a body's centre of mass over a step.
struct r2Sweep
{
    r2Vec2 localCenter;
    r2Vec2 c0;
    r2Vec2 c;
    float a0 = 0.0f;
    float a = 0.0f;
    float alpha0 = 0.0f; // the fraction of the step at which c0 and a0 hold

    // The transform at beta in [0, 1] of the remaining sweep.
    void GetTransform(r2Transform* xf, float beta) const;
    // Moves the start of the sweep to alpha.
    void Advance(float alpha);
    // Keeps the angles in [0, 2π).
    void Normalize();
};

// Box operations (the box itself is shared with the job-based step).
inline bool r2IsValid(const r2AABB& box)
{
    const r2Vec2 d = box.upperBound - box.lowerBound;
    return d.x >= 0.0f && d.y >= 0.0f && box.lowerBound.IsValid() && box.upperBound.IsValid();
}
inline r2Vec2 r2GetCenter(const r2AABB& box) { return 0.5f * (box.lowerBound + box.upperBound); }
inline r2Vec2 r2GetExtents(const r2AABB& box) { return 0.5f * (box.upperBound - box.lowerBound); }
inline float r2GetPerimeter(const r2AABB& box)
{
    return 2.0f * ((box.upperBound.x - box.lowerBound.x) + (box.upperBound.y - box.lowerBound.y));
}
inline r2AABB r2Combine(const r2AABB& a, const r2AABB& b)
{
    return {r2Min(a.lowerBound, b.lowerBound), r2Max(a.upperBound, b.upperBound)};
}
// Whether `outer` holds `inner` whole.
inline bool r2Contains(const r2AABB& outer, const r2AABB& inner)
{
    return outer.lowerBound.x <= inner.lowerBound.x && outer.lowerBound.y <= inner.lowerBound.y &&
           inner.upperBound.x <= outer.upperBound.x && inner.upperBound.y <= outer.upperBound.y;
}
inline bool r2TestOverlap(const r2AABB& a, const r2AABB& b)
{
    if (b.lowerBound.x > a.upperBound.x || b.lowerBound.y > a.upperBound.y)
        return false;
    if (a.lowerBound.x > b.upperBound.x || a.lowerBound.y > b.upperBound.y)
        return false;
    return true;
}
// r2TestOverlap as one test of all four comparisons: for walks that mostly
// find no overlap, one branch that is nearly always taken the same way.
inline bool r2OverlapNoShortCut(const r2AABB& a, const r2AABB& b)
{
    const bool apart = (b.lowerBound.x > a.upperBound.x) | (b.lowerBound.y > a.upperBound.y) |
                       (a.lowerBound.x > b.upperBound.x) | (a.lowerBound.y > b.upperBound.y);
    return !apart;
}
