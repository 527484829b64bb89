#pragma once
// "QuarnEngine.CoreModule.dll": the core module's math and colour value types
// with their members, and the exposed-reference struct. The script-field
// backend copies these values as raw bytes and internal calls read them by
// address as the engine's own math types, so each layout is fixed and checked
// (against the engine's types in CoreValueLayouts.cpp).
#include <cstddef>
#include <cstdint>
#include "managed/CoreModule/CoreModuleTypes.h"

namespace QuarnEngine
{
struct Vector3;

// Packed float records with exact formulas. == is tolerant (the squared length
// of the difference below kValueEqualityTolerance); Equals compares exactly.
// Each type's hash and exact comparison follow its row in CoreValueHashing.
inline constexpr float kValueEqualityTolerance = 9.99999944e-11f; // 1e-05 squared, as a float
inline constexpr float kVectorNormalizeThreshold = 1e-05f;

struct Vector2
{
    float x, y;

    Vector2() = default;
    constexpr Vector2(float inX, float inY) : x(inX), y(inY) {}
    Vector2(const Vector3& v); // z dropped

    float& operator[](int32_t index); // IndexOutOfRangeException outside 0..1
    float operator[](int32_t index) const;

    static Vector2 Lerp(Vector2 a, Vector2 b, float t);
    static constexpr Vector2 Scale(Vector2 a, Vector2 b) { return Vector2(a.x * b.x, a.y * b.y); }
    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static constexpr float SqrMagnitudeOf(Vector2 v) { return v.x * v.x + v.y * v.y; }
    static float Distance(Vector2 a, Vector2 b);
    float get_magnitude() const;
    constexpr float get_sqrMagnitude() const { return SqrMagnitudeOf(*this); }

    static Vector2 get_zero();
    static Vector2 get_one();
    static Vector2 get_up();
    static Vector2 get_right();

    bool Equals(Vector2 other) const;
    bool Equals(KavexObject* boxed) const;
    int32_t GetHashCode() const;
    KavexString* ToString() const;
};

struct Vector2Int
{
    int32_t x, y;
};

struct Vector3
{
    float x, y, z;

    Vector3() = default;
    constexpr Vector3(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}
    constexpr Vector3(float inX, float inY) : x(inX), y(inY), z(0.0f) {}
    constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0.0f) {}

    void Set(float inX, float inY, float inZ)
    {
        x = inX;
        y = inY;
        z = inZ;
    }
    float& operator[](int32_t index); // IndexOutOfRangeException outside 0..2
    float operator[](int32_t index) const;

    static Vector3 Lerp(Vector3 a, Vector3 b, float t);
    static constexpr Vector3 Cross(Vector3 a, Vector3 b)
    {
        return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    }
    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static float MagnitudeOf(Vector3 v);
    float get_magnitude() const { return MagnitudeOf(*this); }
    constexpr float get_sqrMagnitude() const { return x * x + y * y + z * z; }
    static float Distance(Vector3 a, Vector3 b);
    // Zero when the length is not above 1e-05.
    static Vector3 Normalize(Vector3 v);
    void Normalize() { *this = Normalize(*this); }
    Vector3 get_unitVector() const { return Normalize(*this); }
    static Vector3 Min(Vector3 a, Vector3 b);
    static Vector3 Max(Vector3 a, Vector3 b);

    static Vector3 get_zero();
    static Vector3 get_one();
    static Vector3 get_up();
    static Vector3 get_down();
    static Vector3 get_left();
    static Vector3 get_right();
    static Vector3 get_forward();
    static Vector3 get_back();

    bool Equals(Vector3 other) const;
    bool Equals(KavexObject* boxed) const;
    int32_t GetHashCode() const;
    KavexString* ToString() const;
};

struct Vector3Int
{
    int32_t x, y, z;
};

struct Vector4
{
    float x, y, z, w;

    Vector4() = default;
    constexpr Vector4(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    constexpr Vector4(Vector3 v) : x(v.x), y(v.y), z(v.z), w(0.0f) {}

    float& operator[](int32_t index); // IndexOutOfRangeException outside 0..3
    float operator[](int32_t index) const;

    static constexpr float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    constexpr float get_sqrMagnitude() const { return Dot(*this, *this); }

    static Vector4 get_zero();
    static Vector4 get_one();

    bool Equals(Vector4 other) const;
    bool Equals(KavexObject* boxed) const;
    int32_t GetHashCode() const;
    KavexString* ToString() const;
};

// (x, y, z) the vector part, w the scalar part. The rotation members that need
// the engine's math library are internal calls.
struct Quaternion
{
    float x, y, z, w;

    Quaternion() = default;
    constexpr Quaternion(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    static Quaternion get_identity();

    static constexpr float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    static constexpr bool DotMeansEqual(float dot) { return dot > 0.999998987f; }
    // In degrees; 0 for rotations that compare equal.
    static float Angle(Quaternion a, Quaternion b);

    // The conjugate: right for unit quaternions, no division by the length.
    static Quaternion Inverse(Quaternion rotation);
    // t clamped to [0, 1], the short way round.
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);
    // Radians; turns about z first, then x, then y.
    static Quaternion Internal_FromEulerRad(Vector3 euler);
    static Vector3 Internal_ToEulerRad(Quaternion rotation);
    static Quaternion AngleAxis(float angle, Vector3 axis);
    static Quaternion LookRotation(Vector3 forward, Vector3 upwards);
    static Quaternion LookRotation(Vector3 forward);
    void AssignLookRotation(Vector3 view, Vector3 up) { *this = LookRotation(view, up); }

    // Degrees.
    static Quaternion Euler(float inX, float inY, float inZ);
    static Quaternion Euler(Vector3 euler);
    // Every angle at least -0.00572957797 and below 360 degrees.
    Vector3 get_eulerDegrees() const;
    void set_eulerDegrees(Vector3 value);
    static Vector3 WrapEulerDegrees(Vector3 euler);

    bool Equals(Quaternion other) const;
    bool Equals(KavexObject* boxed) const;
    int32_t GetHashCode() const;
    KavexString* ToString() const;
};

// Column by column: m<row><column>, the first four the first column.
struct Matrix4x4
{
    float m00, m10, m20, m30;
    float m01, m11, m21, m31;
    float m02, m12, m22, m32;
    float m03, m13, m23, m33;

    Matrix4x4() = default;
    constexpr Matrix4x4(Vector4 c0, Vector4 c1, Vector4 c2, Vector4 c3)
        : m00(c0.x), m10(c0.y), m20(c0.z), m30(c0.w), m01(c1.x), m11(c1.y), m21(c1.z), m31(c1.w),
          m02(c2.x), m12(c2.y), m22(c2.z), m32(c2.w), m03(c3.x), m13(c3.y), m23(c3.z), m33(c3.w)
    {
    }

    Vector4 Column(int32_t index) const; // IndexOutOfRangeException outside 0..3
    Vector3 ProjectPoint(Vector3 point) const;
    Vector3 AffinePoint(Vector3 point) const;

    bool Equals(Matrix4x4 other) const;
    bool Equals(KavexObject* boxed) const;
    int32_t GetHashCode() const;
    KavexString* ToString() const;
};

// Linear values by convention, never clamped.
struct Color
{
    float r, g, b, a;

    Color() = default;
    constexpr Color(float inR, float inG, float inB, float inA) : r(inR), g(inG), b(inB), a(inA) {}
    constexpr Color(float inR, float inG, float inB) : r(inR), g(inG), b(inB), a(1.0f) {}
    constexpr Color(Vector4 v) : r(v.x), g(v.y), b(v.z), a(v.w) {}
    constexpr operator Vector4() const { return Vector4(r, g, b, a); }

    static Color Lerp(Color from, Color to, float t);
    constexpr Color ScaledRGB(float multiplier) const { return Color(r * multiplier, g * multiplier, b * multiplier, a); }
    Color get_linearColor() const;
    float get_largestComponent() const;

    // Built on every call.
    static constexpr Color get_red() { return Color(1.0f, 0.0f, 0.0f, 1.0f); }
    static constexpr Color get_green() { return Color(0.0f, 1.0f, 0.0f, 1.0f); }
    static constexpr Color get_white() { return Color(1.0f, 1.0f, 1.0f, 1.0f); }
    static constexpr Color get_black() { return Color(0.0f, 0.0f, 0.0f, 1.0f); }
    static constexpr Color get_yellow() { return Color(1.0f, 0.921568632f, 0.0156862754f, 1.0f); }
    static constexpr Color get_clear() { return Color(0.0f, 0.0f, 0.0f, 0.0f); }

    bool Equals(Color other) const;
    bool Equals(KavexObject* boxed) const;
    int32_t GetHashCode() const;
    KavexString* ToString() const;
};

struct Color32
{
    uint8_t r, g, b, a;

    Color32() = default;
    constexpr Color32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}
    // Truncated, not rounded: below 0 and NaN give 0, above 1 gives 255.
    Color32(Color color);
    operator Color() const;
    KavexString* ToString() const;
};

// x, y the minimum corner; width and height may be negative.
struct Rect
{
    float m_X, m_Y, m_Width, m_Height;

    Rect() = default;
    constexpr Rect(float x, float y, float width, float height) : m_X(x), m_Y(y), m_Width(width), m_Height(height) {}
    constexpr Rect(Vector2 position, Vector2 size) : m_X(position.x), m_Y(position.y), m_Width(size.x), m_Height(size.y) {}

    static constexpr Rect get_zero() { return Rect(0.0f, 0.0f, 0.0f, 0.0f); }
    float get_x() const { return m_X; }
    void set_x(float value) { m_X = value; }
    float get_y() const { return m_Y; }
    void set_y(float value) { m_Y = value; }
    float get_width() const { return m_Width; }
    void set_width(float value) { m_Width = value; }
    float get_height() const { return m_Height; }
    void set_height(float value) { m_Height = value; }
    Vector2 get_position() const { return Vector2(m_X, m_Y); }
    Vector2 get_min() const { return Vector2(m_X, m_Y); }
    Vector2 get_size() const { return Vector2(m_Width, m_Height); }
    Vector2 get_max() const { return Vector2(m_X + m_Width, m_Y + m_Height); }
    Vector2 get_center() const;
    void set_center(Vector2 value);
    // The opposite edge stays.
    float get_xMin() const { return m_X; }
    void set_xMin(float value);
    float get_yMin() const { return m_Y; }
    void set_yMin(float value);
    // Only the size changes.
    float get_xMax() const { return m_X + m_Width; }
    void set_xMax(float value) { m_Width = value - m_X; }
    float get_yMax() const { return m_Y + m_Height; }
    void set_yMax(float value) { m_Height = value - m_Y; }

    bool Contains(Vector2 point) const;
    bool Contains(Vector3 point) const { return Contains(Vector2(point.x, point.y)); }
    // Makes width and height non-negative, keeping the covered area.
    static void SortEdges(Rect& rect);
    bool Intersects(Rect other) const;
    bool Intersects(Rect other, bool allowInverse) const;

    bool Equals(Rect other) const;
    bool Equals(KavexObject* boxed) const;
    int32_t GetHashCode() const;
    KavexString* ToString() const;
};

struct RectInt
{
    int32_t m_X, m_Y, m_Width, m_Height;
};

// Extents are half the size.
struct Bounds
{
    Vector3 m_Center;
    Vector3 m_Extent;

    Bounds() = default;
    Bounds(Vector3 center, Vector3 size);

    Vector3 get_center() const { return m_Center; }
    void set_center(Vector3 value) { m_Center = value; }
    Vector3 get_extents() const { return m_Extent; }
    void set_extents(Vector3 value) { m_Extent = value; }
    Vector3 get_size() const;
    void set_size(Vector3 value);
    Vector3 get_min() const;
    Vector3 get_max() const;
    void SetCorners(Vector3 min, Vector3 max);
    void GrowToInclude(Vector3 point);

    bool Equals(Bounds other) const;
    bool Equals(KavexObject* boxed) const;
    int32_t GetHashCode() const;
    KavexString* ToString() const;
};

struct BoundsInt
{
    Vector3Int m_Position;
    Vector3Int m_Size;
};

// The direction is normalised on construction (zero when too short).
struct Ray
{
    Vector3 m_Origin;
    Vector3 m_Direction;

    Ray() = default;
    Ray(Vector3 origin, Vector3 direction);

    Vector3 get_origin() const { return m_Origin; }
    Vector3 get_direction() const { return m_Direction; }
    Vector3 PointAt(float distance) const;
    KavexString* ToString() const;
};

// The points p with Dot(normal, p) + distance = 0.
struct Plane
{
    Vector3 m_Normal;
    float m_Distance;

    Plane() = default;
    Plane(Vector3 inNormal, Vector3 inPoint);
    Plane(Vector3 inNormal, float d);
    Plane(Vector3 a, Vector3 b, Vector3 c);

    Vector3 get_normal() const { return m_Normal; }
    float get_distance() const { return m_Distance; }
    float GetDistanceToPoint(Vector3 point) const;
    // rayDistance is 0 for a parallel ray and negative behind the origin; true only ahead.
    bool Intersect(const Ray& ray, float& rayDistance) const;
    KavexString* ToString() const;
};

struct Placement
{
    Vector3 position;
    Quaternion rotation;

    Placement() = default;
    constexpr Placement(Vector3 inPosition, Quaternion inRotation) : position(inPosition), rotation(inRotation) {}

    // Tolerant on both parts.
    bool Equals(Placement other) const;
    int32_t GetHashCode() const;
    // The position's and the rotation's own texts.
    KavexString* ToString() const;
};

struct IntRange
{
    int32_t start, length;

    IntRange() = default;
    constexpr IntRange(int32_t inStart, int32_t inLength) : start(inStart), length(inLength) {}
    // Wraps in 32 bits.
    constexpr int32_t get_end() const { return static_cast<int32_t>(static_cast<uint32_t>(start) + static_cast<uint32_t>(length)); }
};

constexpr Vector2 operator+(Vector2 a, Vector2 b) { return Vector2(a.x + b.x, a.y + b.y); }
constexpr Vector2 operator-(Vector2 a, Vector2 b) { return Vector2(a.x - b.x, a.y - b.y); }
constexpr Vector2 operator-(Vector2 v) { return Vector2(-v.x, -v.y); }
constexpr Vector2 operator*(Vector2 a, Vector2 b) { return Vector2::Scale(a, b); }
constexpr Vector2 operator/(Vector2 a, Vector2 b) { return Vector2(a.x / b.x, a.y / b.y); }
constexpr Vector2 operator*(Vector2 v, float f) { return Vector2(v.x * f, v.y * f); }
constexpr Vector2 operator/(Vector2 v, float f) { return Vector2(v.x / f, v.y / f); }
constexpr bool operator==(Vector2 a, Vector2 b) { return Vector2::SqrMagnitudeOf(a - b) < kValueEqualityTolerance; }

constexpr Vector3 operator+(Vector3 a, Vector3 b) { return Vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
constexpr Vector3 operator-(Vector3 a, Vector3 b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
constexpr Vector3 operator-(Vector3 v) { return Vector3(-v.x, -v.y, -v.z); }
constexpr Vector3 operator*(Vector3 v, float f) { return Vector3(v.x * f, v.y * f, v.z * f); }
constexpr Vector3 operator/(Vector3 v, float f) { return Vector3(v.x / f, v.y / f, v.z / f); }
constexpr bool operator==(Vector3 a, Vector3 b) { return (a - b).get_sqrMagnitude() < kValueEqualityTolerance; }

constexpr Vector4 operator-(Vector4 a, Vector4 b) { return Vector4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
constexpr Vector4 operator*(Vector4 v, float f) { return Vector4(v.x * f, v.y * f, v.z * f, v.w * f); }
constexpr Vector4 operator/(Vector4 v, float f) { return Vector4(v.x / f, v.y / f, v.z / f, v.w / f); }
constexpr bool operator==(Vector4 a, Vector4 b) { return (a - b).get_sqrMagnitude() < kValueEqualityTolerance; }

// The Hamilton product.
constexpr Quaternion operator*(Quaternion a, Quaternion b)
{
    return Quaternion(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                      a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}
// v rotated by q; a non-unit q also scales.
Vector3 operator*(Quaternion q, Vector3 v);
// q and -q are the same rotation but not equal.
constexpr bool operator==(Quaternion a, Quaternion b) { return Quaternion::DotMeansEqual(Quaternion::Dot(a, b)); }

constexpr Color operator*(Color c, float f) { return Color(c.r * f, c.g * f, c.b * f, c.a * f); }
constexpr bool operator==(Color a, Color b) { return Vector4(a) == Vector4(b); }

// Exact, field by field.
constexpr bool operator==(Rect a, Rect b)
{
    return a.m_X == b.m_X && a.m_Y == b.m_Y && a.m_Width == b.m_Width && a.m_Height == b.m_Height;
}

constexpr bool operator==(Bounds a, Bounds b) { return a.m_Center == b.m_Center && a.m_Extent == b.m_Extent; }

struct LayerMask
{
    uint32_t m_Mask;
};
// An interned name's id.
struct PropertyName
{
    int32_t id;
};

// The exposed-reference struct: a name resolved by a resolver at run time,
// and the object used when the name resolves to nothing. T only tags the
// referenced class; ExposedReference<void> is the open definition.
template <class T>
struct ExposedReference
{
    PropertyName exposedName;
    Object* defaultValue;
};
using ExposedReferenceDefinition = ExposedReference<void>;
} // namespace QuarnEngine

namespace QuarnEngine::Rendering
{
// Red, green and blue coefficients of the nine basis functions.
struct SphericalHarmonicsL2
{
    float m_Coefficients[27];
};
} // namespace QuarnEngine::Rendering

static_assert(sizeof(QuarnEngine::Vector2) == 8 && sizeof(QuarnEngine::Vector2Int) == 8);
static_assert(sizeof(QuarnEngine::Vector3) == 12 && sizeof(QuarnEngine::Vector3Int) == 12);
static_assert(sizeof(QuarnEngine::Vector4) == 16 && sizeof(QuarnEngine::Quaternion) == 16);
static_assert(sizeof(QuarnEngine::Color) == 16 && sizeof(QuarnEngine::Color32) == 4);
static_assert(sizeof(QuarnEngine::Rect) == 16 && sizeof(QuarnEngine::RectInt) == 16);
static_assert(sizeof(QuarnEngine::Bounds) == 24 && offsetof(QuarnEngine::Bounds, m_Extent) == 12);
static_assert(sizeof(QuarnEngine::BoundsInt) == 24 && offsetof(QuarnEngine::BoundsInt, m_Size) == 12);
static_assert(sizeof(QuarnEngine::Matrix4x4) == 64 && offsetof(QuarnEngine::Matrix4x4, m01) == 16);
static_assert(sizeof(QuarnEngine::Ray) == 24 && offsetof(QuarnEngine::Ray, m_Direction) == 12);
static_assert(sizeof(QuarnEngine::Plane) == 16 && offsetof(QuarnEngine::Plane, m_Distance) == 12);
static_assert(sizeof(QuarnEngine::Placement) == 28 && offsetof(QuarnEngine::Placement, rotation) == 12);
static_assert(sizeof(QuarnEngine::IntRange) == 8);
static_assert(sizeof(QuarnEngine::LayerMask) == 4 && sizeof(QuarnEngine::PropertyName) == 4);
static_assert(sizeof(QuarnEngine::Rendering::SphericalHarmonicsL2) == 108);
static_assert(offsetof(QuarnEngine::ExposedReferenceDefinition, defaultValue) == 8);
