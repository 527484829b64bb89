#pragma once
// Four-lane float arithmetic for the math kernels: SSE2 on x86-64, plain lanes elsewhere.
// Include only from .cpp files. No fused multiply-add is used, so every build rounds alike.
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace math4
{
#if defined(__SSE2__)
struct float4
{
    __m128 v;
};

inline float4 Load(const float* p) { return {_mm_loadu_ps(p)}; }
inline void Store(float* p, float4 a) { _mm_storeu_ps(p, a.v); }
inline float4 Set(float x, float y, float z, float w) { return {_mm_setr_ps(x, y, z, w)}; }
inline float4 Splat(float s) { return {_mm_set1_ps(s)}; }
inline float4 Zero() { return {_mm_setzero_ps()}; }
template <int kLane>
inline float4 SplatLane(float4 a) { return {_mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(kLane, kLane, kLane, kLane))}; }
template <int kLane>
inline float GetLane(float4 a) { return _mm_cvtss_f32(SplatLane<kLane>(a).v); }
template <int k0, int k1, int k2, int k3>
inline float4 Shuffle(float4 a) { return {_mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(k3, k2, k1, k0))}; }
inline float4 operator+(float4 a, float4 b) { return {_mm_add_ps(a.v, b.v)}; }
inline float4 operator-(float4 a, float4 b) { return {_mm_sub_ps(a.v, b.v)}; }
inline float4 operator*(float4 a, float4 b) { return {_mm_mul_ps(a.v, b.v)}; }
inline float4 operator-(float4 a) { return {_mm_xor_ps(a.v, _mm_set1_ps(-0.0f))}; }
inline float4 Min(float4 a, float4 b) { return {_mm_min_ps(a.v, b.v)}; }
inline float4 Max(float4 a, float4 b) { return {_mm_max_ps(a.v, b.v)}; }
inline float4 Abs(float4 a) { return {_mm_andnot_ps(_mm_set1_ps(-0.0f), a.v)}; }
// Sign bits of a, as a mask of 0 or -0.0f per lane.
inline float4 SignBits(float4 a) { return {_mm_and_ps(a.v, _mm_set1_ps(-0.0f))}; }
inline float4 Xor(float4 a, float4 b) { return {_mm_xor_ps(a.v, b.v)}; }
// Masks: all bits set in lanes where the comparison holds.
inline float4 Less(float4 a, float4 b) { return {_mm_cmplt_ps(a.v, b.v)}; }
inline float4 GreaterEqual(float4 a, float4 b) { return {_mm_cmpge_ps(a.v, b.v)}; }
inline float4 Select(float4 mask, float4 ifTrue, float4 ifFalse)
{
    return {_mm_or_ps(_mm_and_ps(mask.v, ifTrue.v), _mm_andnot_ps(mask.v, ifFalse.v))};
}
// Bit i set when lane i of the mask is set.
inline int LaneMask(float4 mask) { return _mm_movemask_ps(mask.v); }
inline float4 RcpEstimate(float4 a) { return {_mm_rcp_ps(a.v)}; }
inline float4 RsqrtEstimate(float4 a) { return {_mm_rsqrt_ps(a.v)}; }
// Rows a, b, c, d become columns.
inline void Transpose(float4& a, float4& b, float4& c, float4& d) { _MM_TRANSPOSE4_PS(a.v, b.v, c.v, d.v); }
// Each lane rounded toward zero, as a float and as an integer; lanes of a
// magnitude of 2^31 or more give no meaningful value.
inline float4 Truncate(float4 a) { return {_mm_cvtepi32_ps(_mm_cvttps_epi32(a.v))}; }
inline void TruncateToInt(float4 a, int32_t out[4]) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_cvttps_epi32(a.v)); }
#else
struct float4
{
    float v[4];
};

inline float4 Load(const float* p) { float4 r; std::memcpy(r.v, p, sizeof(r.v)); return r; }
inline void Store(float* p, float4 a) { std::memcpy(p, a.v, sizeof(a.v)); }
inline float4 Set(float x, float y, float z, float w) { return {{x, y, z, w}}; }
inline float4 Splat(float s) { return {{s, s, s, s}}; }
inline float4 Zero() { return Splat(0.0f); }
template <int kLane>
inline float4 SplatLane(float4 a) { return Splat(a.v[kLane]); }
template <int kLane>
inline float GetLane(float4 a) { return a.v[kLane]; }
template <int k0, int k1, int k2, int k3>
inline float4 Shuffle(float4 a) { return Set(a.v[k0], a.v[k1], a.v[k2], a.v[k3]); }
template <class Op>
inline float4 PerLane(float4 a, float4 b, Op op) { return {{op(a.v[0], b.v[0]), op(a.v[1], b.v[1]), op(a.v[2], b.v[2]), op(a.v[3], b.v[3])}}; }
inline float4 operator+(float4 a, float4 b) { return PerLane(a, b, [](float x, float y) { return x + y; }); }
inline float4 operator-(float4 a, float4 b) { return PerLane(a, b, [](float x, float y) { return x - y; }); }
inline float4 operator*(float4 a, float4 b) { return PerLane(a, b, [](float x, float y) { return x * y; }); }
inline float4 operator-(float4 a) { return PerLane(a, a, [](float x, float) { return -x; }); }
inline float4 Min(float4 a, float4 b) { return PerLane(a, b, [](float x, float y) { return x < y ? x : y; }); }
inline float4 Max(float4 a, float4 b) { return PerLane(a, b, [](float x, float y) { return x > y ? x : y; }); }
inline uint32_t Bits(float f) { uint32_t u; std::memcpy(&u, &f, 4); return u; }
inline float FromBits(uint32_t u) { float f; std::memcpy(&f, &u, 4); return f; }
inline float4 Abs(float4 a) { return PerLane(a, a, [](float x, float) { return FromBits(Bits(x) & 0x7fffffffu); }); }
inline float4 SignBits(float4 a) { return PerLane(a, a, [](float x, float) { return FromBits(Bits(x) & 0x80000000u); }); }
inline float4 Xor(float4 a, float4 b) { return PerLane(a, b, [](float x, float y) { return FromBits(Bits(x) ^ Bits(y)); }); }
inline float4 Less(float4 a, float4 b) { return PerLane(a, b, [](float x, float y) { return FromBits(x < y ? ~0u : 0u); }); }
inline float4 GreaterEqual(float4 a, float4 b) { return PerLane(a, b, [](float x, float y) { return FromBits(x >= y ? ~0u : 0u); }); }
inline float4 Select(float4 mask, float4 ifTrue, float4 ifFalse)
{
    float4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = FromBits((Bits(mask.v[i]) & Bits(ifTrue.v[i])) | (~Bits(mask.v[i]) & Bits(ifFalse.v[i])));
    return r;
}
inline int LaneMask(float4 mask)
{
    int bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= int(Bits(mask.v[i]) >> 31) << i;
    return bits;
}
inline float4 RcpEstimate(float4 a) { return PerLane(a, a, [](float x, float) { return 1.0f / x; }); }
inline float4 RsqrtEstimate(float4 a) { return PerLane(a, a, [](float x, float) { return 1.0f / __builtin_sqrtf(x); }); }
inline float4 Truncate(float4 a) { return PerLane(a, a, [](float x, float) { return static_cast<float>(static_cast<int32_t>(x)); }); }
inline void TruncateToInt(float4 a, int32_t out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<int32_t>(a.v[i]);
}
inline void Transpose(float4& a, float4& b, float4& c, float4& d)
{
    const float4 r[4] = {a, b, c, d};
    a = Set(r[0].v[0], r[1].v[0], r[2].v[0], r[3].v[0]);
    b = Set(r[0].v[1], r[1].v[1], r[2].v[1], r[3].v[1]);
    c = Set(r[0].v[2], r[1].v[2], r[2].v[2], r[3].v[2]);
    d = Set(r[0].v[3], r[1].v[3], r[2].v[3], r[3].v[3]);
}
#endif

// Reads and writes exactly three floats; lane 3 of a load is 0.
inline float4 Load3(const void* p)
{
    float f[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::memcpy(f, p, 3 * sizeof(float));
    return Load(f);
}
inline void Store3(void* p, float4 a)
{
    float f[4];
    Store(f, a);
    std::memcpy(p, f, 3 * sizeof(float));
}

// Reciprocal and reciprocal square root: the hardware estimate refined by two Newton-Raphson steps.
inline float4 Rcp(float4 a)
{
    const float4 two = Splat(2.0f);
    float4 r = RcpEstimate(a);
    r = r * (two - a * r);
    r = r * (two - a * r);
    return r;
}
inline float4 Rsqrt(float4 a)
{
    const float4 half = Splat(0.5f);
    const float4 threeHalves = Splat(1.5f);
    float4 r = RsqrtEstimate(a);
    r = r * (threeHalves - half * a * r * r);
    r = r * (threeHalves - half * a * r * r);
    return r;
}

// Sign vectors that the quaternion and matrix code multiplies with to flip lanes.
inline float4 SignPPPP() { return Set(1.0f, 1.0f, 1.0f, 1.0f); }
inline float4 SignNPNP() { return Set(-1.0f, 1.0f, -1.0f, 1.0f); }
inline float4 SignPPNN() { return Set(1.0f, 1.0f, -1.0f, -1.0f); }
inline float4 SignNPPP() { return Set(-1.0f, 1.0f, 1.0f, 1.0f); }
inline float4 SignPNPP() { return Set(1.0f, -1.0f, 1.0f, 1.0f); }
inline float4 SignPPPN() { return Set(1.0f, 1.0f, 1.0f, -1.0f); }
inline float4 SignPNNP() { return Set(1.0f, -1.0f, -1.0f, 1.0f); }
inline float4 SignNNPP() { return Set(-1.0f, -1.0f, 1.0f, 1.0f); }
} // namespace math4
