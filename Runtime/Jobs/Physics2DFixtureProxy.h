#pragma once
// The 2D library's fixture proxy: one child of a fixture in the broad phase.
// The library owns it; the result merge of the job-based step reads it. The
// two value types it holds live here with it so that both can include it.
#include <cmath>
#include <cstdint>

struct r2Fixture;

struct r2Vec2
{
    float x = 0.0f;
    float y = 0.0f;

    constexpr r2Vec2() = default;
    constexpr r2Vec2(float xIn, float yIn) : x(xIn), y(yIn) {}

    void SetZero() { x = y = 0.0f; }
    void Set(float xIn, float yIn) { x = xIn; y = yIn; }
    constexpr r2Vec2 operator-() const { return {-x, -y}; }
    void operator+=(const r2Vec2& v) { x += v.x; y += v.y; }
    void operator-=(const r2Vec2& v) { x -= v.x; y -= v.y; }
    void operator*=(float s) { x *= s; y *= s; }
    float Length() const { return std::sqrt(x * x + y * y); }
    float LengthSquared() const { return x * x + y * y; }
    bool IsValid() const { return std::isfinite(x) && std::isfinite(y); }
    // Scales to unit length and returns the old length; a vector shorter than
    // the library's epsilon is left as it is and 0 returned.
    float Normalize()
    {
        const float length = Length();
        if (length < 1.1920929e-7f)
            return 0.0f;
        const float inv = 1.0f / length;
        x *= inv;
        y *= inv;
        return length;
    }
};

struct r2AABB
{
    r2Vec2 lowerBound;
    r2Vec2 upperBound;
};

struct r2FixtureProxy
{
    r2AABB aabb;
    r2Fixture* fixture = nullptr;
    int32_t childIndex = 0;
    int32_t proxyId = -1; // the broad-phase id, -1 while not in the broad phase
};
