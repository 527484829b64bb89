/*
 * Provides four-float arithmetic that treats w like the other components, plus conversion from and
 * to Vector3f.
 */
#pragma once
// Four-component float vector.
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferOptionFlags.h"

struct Vector4f
{
    float x, y, z, w;

    // Leaves all four components unset in a plain declaration.
    Vector4f() = default;
    constexpr Vector4f(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    constexpr Vector4f(const Vector3f& v, float inW) : x(v.x), y(v.y), z(v.z), w(inW) {}

    constexpr bool operator==(const Vector4f&) const = default;

    static const char* GetTypeString() { return "Vector4f"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Set ahead of the components; Vector2f and Vector3f transfer without this flag.
        transfer.AddMetaFlag(kMathValueFlag);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
    constexpr Vector4f operator+(const Vector4f& v) const { return Vector4f(x + v.x, y + v.y, z + v.z, w + v.w); }
    constexpr Vector4f operator-(const Vector4f& v) const { return Vector4f(x - v.x, y - v.y, z - v.z, w - v.w); }
    constexpr Vector4f operator-() const { return Vector4f(-x, -y, -z, -w); }
    constexpr Vector4f operator*(float s) const { return Vector4f(x * s, y * s, z * s, w * s); }
    // Drops w without dividing by it: (2, 4, 6, 2) gives (2, 4, 6).
    constexpr Vector3f GetXYZ() const { return Vector3f(x, y, z); }
};

// Includes w, so (0, 1, 0, -2) with (5, 3, 0, 1) gives 3 - 2 = 1.
constexpr float Dot(const Vector4f& a, const Vector4f& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
