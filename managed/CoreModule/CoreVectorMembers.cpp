// The members of the vector, matrix and colour value types that are not one
// line of arithmetic, and their blocks of static values.
#include <cmath>
#include <cstdio>
#include "managed/CoreModule/CoreMathf.h"
#include "managed/CoreModule/CoreValueHashing.h"
#include "managed/CoreModule/CoreValueTypes.h"

namespace QuarnEngine
{
namespace
{
// Holds the constant values of the vector and matrix types and carries out their checked component
// access, interpolation, lengths, point transforms and colour conversions. The indexers go through
// ComponentAt, which raises through RaiseBadIndex before it touches memory; Matrix4x4::Column
// makes its own check and raises the same way. Equality and hashing are handed on to ValueHashing.
// The blocks of statics are constexpr, so they need no start-up code and the getters do not depend
// on initialisation order.
constexpr float kInfinity = INFINITY;

// Written once, before any member reads them; getters hand out copies.
struct Vector2Statics
{
    Vector2 zero, one, up, down, left, right, positiveInfinity, negativeInfinity;
};
// Values are matched to members by position, so a reordered member list must be reordered here
// too. Swapping two entries still compiles, and get_up would then hand out another direction.
constexpr Vector2Statics kVector2Statics{{0.0f, 0.0f},  {1.0f, 1.0f}, {0.0f, 1.0f},           {0.0f, -1.0f},
                                         {-1.0f, 0.0f}, {1.0f, 0.0f}, {kInfinity, kInfinity}, {-kInfinity, -kInfinity}};

struct Vector3Statics
{
    Vector3 zero, one, up, down, left, right, forward, back, positiveInfinity, negativeInfinity;
};
// Up is +y, right is +x and forward is +z; callers that build directions from the getters rely on
// these signs.
constexpr Vector3Statics kVector3Statics{{0.0f, 0.0f, 0.0f},
                                         {1.0f, 1.0f, 1.0f},
                                         {0.0f, 1.0f, 0.0f},
                                         {0.0f, -1.0f, 0.0f},
                                         {-1.0f, 0.0f, 0.0f},
                                         {1.0f, 0.0f, 0.0f},
                                         {0.0f, 0.0f, 1.0f},
                                         {0.0f, 0.0f, -1.0f},
                                         {kInfinity, kInfinity, kInfinity},
                                         {-kInfinity, -kInfinity, -kInfinity}};

struct Vector4Statics
{
    Vector4 zero, one, positiveInfinity, negativeInfinity;
};
constexpr Vector4Statics kVector4Statics{{0.0f, 0.0f, 0.0f, 0.0f},
                                         {1.0f, 1.0f, 1.0f, 1.0f},
                                         {kInfinity, kInfinity, kInfinity, kInfinity},
                                         {-kInfinity, -kInfinity, -kInfinity, -kInfinity}};

// No public getter reads these two; they are kept with the others' blocks.
struct Matrix4x4Statics
{
    Matrix4x4 zero, identity;
};
// The attribute keeps the compiler from warning about a constant of internal linkage that nothing
// reads.
[[maybe_unused]] constexpr Matrix4x4Statics kMatrix4x4Statics{
    {{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}},
    {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};

// Marked noreturn because callers go straight on to the memory access after the check, so
// CorlibRaise must not come back. The name lands in the text: "Vector3" gives "Invalid Vector3
// index!". snprintf cuts a longer text to 63 characters plus the terminator.
[[noreturn]] void RaiseBadIndex(const char* typeName)
{
    char message[64];
    snprintf(message, sizeof(message), "Invalid %s index!", typeName);
    CorlibRaise("IndexOutOfRangeException", message);
}

// Component i of a packed float value, after the range check.
template <class T>
float& ComponentAt(T& value, int32_t index, int32_t count, const char* typeName)
{
    if (index < 0 || index >= count)
        RaiseBadIndex(typeName);
    // Treats the value as an array of floats, so T must begin with at least count floats and have
    // no padding between them. A new member placed before x would shift each index.
    return reinterpret_cast<float*>(&value)[index];
}
} // namespace

Vector2::Vector2(const Vector3& v) : x(v.x), y(v.y) {}
float& Vector2::operator[](int32_t index) { return ComponentAt(*this, index, 2, "Vector2"); }
// The const_cast lets the const indexer share ComponentAt. The float is returned by value, so the
// caller gets no way to write to the const object.
float Vector2::operator[](int32_t index) const { return ComponentAt(const_cast<Vector2&>(*this), index, 2, "Vector2"); }

Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t)
{
    // Clamping comes first because the formula itself would run past the end points. With a.x = 2,
    // b.x = 10 and t = 0.25 the result is 2 + 8 * 0.25 = 4.
    t = Mathf::ClampUnit(t);
    return Vector2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
}

float Vector2::Distance(Vector2 a, Vector2 b) { return std::sqrt(SqrMagnitudeOf(a - b)); }
float Vector2::get_magnitude() const { return std::sqrt(x * x + y * y); }
Vector2 Vector2::get_zero() { return kVector2Statics.zero; }
Vector2 Vector2::get_one() { return kVector2Statics.one; }
Vector2 Vector2::get_up() { return kVector2Statics.up; }
Vector2 Vector2::get_right() { return kVector2Statics.right; }
// Both Equals overloads and GetHashCode rest on ValueHashing. Change them together, since values
// that compare equal must hash alike to work as keys in hashed collections.
bool Vector2::Equals(Vector2 other) const { return ValueHashing::EqualsExactly(*this, other); }
bool Vector2::Equals(KavexObject* boxed) const { return ValueHashing::EqualsBoxed(*this, boxed); }
int32_t Vector2::GetHashCode() const { return ValueHashing::HashOf(*this); }

float& Vector3::operator[](int32_t index) { return ComponentAt(*this, index, 3, "Vector3"); }
float Vector3::operator[](int32_t index) const { return ComponentAt(const_cast<Vector3&>(*this), index, 3, "Vector3"); }

Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t)
{
    t = Mathf::ClampUnit(t);
    return Vector3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

float Vector3::MagnitudeOf(Vector3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
float Vector3::Distance(Vector3 a, Vector3 b) { return MagnitudeOf(a - b); }

Vector3 Vector3::Normalize(Vector3 v)
{
    const float magnitude = MagnitudeOf(v);
    // A length at or below the threshold yields the zero vector instead of a division by almost
    // nothing. A NaN length fails the comparison too and also gives zero. For (3, 4, 0) the length
    // is 5 and the result is (0.6, 0.8, 0).
    return magnitude > kVectorNormalizeThreshold ? v / magnitude : kVector3Statics.zero;
}

Vector3 Vector3::Min(Vector3 a, Vector3 b) { return Vector3(Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)); }
Vector3 Vector3::Max(Vector3 a, Vector3 b) { return Vector3(Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)); }
Vector3 Vector3::get_zero() { return kVector3Statics.zero; }
Vector3 Vector3::get_one() { return kVector3Statics.one; }
Vector3 Vector3::get_up() { return kVector3Statics.up; }
Vector3 Vector3::get_down() { return kVector3Statics.down; }
Vector3 Vector3::get_left() { return kVector3Statics.left; }
Vector3 Vector3::get_right() { return kVector3Statics.right; }
Vector3 Vector3::get_forward() { return kVector3Statics.forward; }
Vector3 Vector3::get_back() { return kVector3Statics.back; }
bool Vector3::Equals(Vector3 other) const { return ValueHashing::EqualsExactly(*this, other); }
bool Vector3::Equals(KavexObject* boxed) const { return ValueHashing::EqualsBoxed(*this, boxed); }
int32_t Vector3::GetHashCode() const { return ValueHashing::HashOf(*this); }

float& Vector4::operator[](int32_t index) { return ComponentAt(*this, index, 4, "Vector4"); }
float Vector4::operator[](int32_t index) const { return ComponentAt(const_cast<Vector4&>(*this), index, 4, "Vector4"); }
Vector4 Vector4::get_zero() { return kVector4Statics.zero; }
Vector4 Vector4::get_one() { return kVector4Statics.one; }
bool Vector4::Equals(Vector4 other) const { return ValueHashing::EqualsExactly(*this, other); }
bool Vector4::Equals(KavexObject* boxed) const { return ValueHashing::EqualsBoxed(*this, boxed); }
int32_t Vector4::GetHashCode() const { return ValueHashing::HashOf(*this); }

Vector4 Matrix4x4::Column(int32_t index) const
{
    if (index < 0 || index > 3)
        RaiseBadIndex("column");
    // Four floats are read in a row from m00 on, so the matrix must store its elements column
    // after column. Index 2 starts at the ninth float.
    const float* column = &m00 + 4 * index;
    return Vector4(column[0], column[1], column[2], column[3]);
}

Vector3 Matrix4x4::AffinePoint(Vector3 p) const
{
    // The bottom row is left out, which is exact for matrices whose last row is (0, 0, 0, 1).
    // Others need ProjectPoint.
    return Vector3(m00 * p.x + m01 * p.y + m02 * p.z + m03, m10 * p.x + m11 * p.y + m12 * p.z + m13,
                   m20 * p.x + m21 * p.y + m22 * p.z + m23);
}

Vector3 Matrix4x4::ProjectPoint(Vector3 p) const
{
    // The bottom row gives the divisor of the perspective step. With w = 2 an affine result of (4,
    // 6, 8) becomes (2, 3, 4); with w = 0 the inverse is infinite and carries into the result.
    const float w = m30 * p.x + m31 * p.y + m32 * p.z + m33;
    const float inverseW = 1.0f / w;
    const Vector3 affine = AffinePoint(p);
    return Vector3(affine.x * inverseW, affine.y * inverseW, affine.z * inverseW);
}

bool Matrix4x4::Equals(Matrix4x4 other) const { return ValueHashing::EqualsExactly(*this, other); }
bool Matrix4x4::Equals(KavexObject* boxed) const { return ValueHashing::EqualsBoxed(*this, boxed); }
int32_t Matrix4x4::GetHashCode() const { return ValueHashing::HashOf(*this); }

Color Color::Lerp(Color from, Color to, float t)
{
    t = Mathf::ClampUnit(t);
    return Color(from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
                 from.a + (to.a - from.a) * t);
}

Color Color::get_linearColor() const
{
    // Alpha passes through unchanged, because it is a blend factor and not a gamma-encoded
    // intensity.
    return Color(Mathf::GammaToLinearSpace(r), Mathf::GammaToLinearSpace(g), Mathf::GammaToLinearSpace(b), a);
}

// Alpha does not take part: (0.2, 0.7, 0.4) with alpha 1 gives 0.7.
float Color::get_largestComponent() const { return Mathf::Max(Mathf::Max(r, g), b); }
bool Color::Equals(Color other) const { return ValueHashing::EqualsExactly(*this, other); }
bool Color::Equals(KavexObject* boxed) const { return ValueHashing::EqualsBoxed(*this, boxed); }
int32_t Color::GetHashCode() const { return ValueHashing::HashOf(*this); }

namespace
{
constexpr float kByteScale = 255.0f;

uint8_t TruncatedByte(float component)
{
    if (!(component >= 0.0f)) // below 0, or NaN
        return 0;
    // The upper limit is applied before scaling, as converting a float beyond the range of uint8_t
    // is undefined. The cast drops the fraction: 0.5 becomes 127.5 and then 127, while 1.0 and
    // above give 255.
    return static_cast<uint8_t>(Mathf::Min(component, 1.0f) * kByteScale);
}
} // namespace

Color32::Color32(Color color)
    : r(TruncatedByte(color.r)), g(TruncatedByte(color.g)), b(TruncatedByte(color.b)), a(TruncatedByte(color.a))
{
}

Color32::operator Color() const
{
    // kByteScale is a float, so this is no integer division: 51 gives 0.2 and 255 gives exactly 1.
    return Color(r / kByteScale, g / kByteScale, b / kByteScale, a / kByteScale);
}
} // namespace QuarnEngine
