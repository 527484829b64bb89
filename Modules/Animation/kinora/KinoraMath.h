#pragma once
// The math records of the animation runtime: four-lane, 16-byte aligned
// vectors and transforms. Stored forms keep three or four lanes; the compiled
// clip's memory block keeps all four.
#include <cstdint>

namespace kinora
{
struct alignas(16) float3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    // Not stored; carried along in memory and in the block.
    float w = 0.0f;

    static const char* GetTypeString() { return "float3"; }
    static constexpr uint64_t kMinimumSerializedSize = 12;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct alignas(16) float4
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    static const char* GetTypeString() { return "float4"; }
    static constexpr uint64_t kMinimumSerializedSize = 16;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Translation, rotation quaternion and scale; the identity by default.
struct alignas(16) xform
{
    float3 t;
    float4 q{0.0f, 0.0f, 0.0f, 1.0f};
    float3 s{1.0f, 1.0f, 1.0f, 1.0f};

    static const char* GetTypeString() { return "xform"; }
    static constexpr uint64_t kMinimumSerializedSize = 40;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

static_assert(sizeof(float3) == 16 && sizeof(float4) == 16 && sizeof(xform) == 48);

// The Hamilton product of two quaternions {x, y, z, w}.
inline float4 QuaternionMultiply(const float4& a, const float4& b)
{
    return float4{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                  a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// The conjugate: the inverse of a unit quaternion.
inline float4 QuaternionConjugate(const float4& q)
{
    return float4{-q.x, -q.y, -q.z, q.w};
}

// The vector turned by a unit quaternion.
inline float3 QuaternionRotate(const float4& q, const float3& v)
{
    const float4 p = QuaternionMultiply(QuaternionMultiply(q, float4{v.x, v.y, v.z, 0.0f}), QuaternionConjugate(q));
    return float3{p.x, p.y, p.z, 0.0f};
}
} // namespace kinora
