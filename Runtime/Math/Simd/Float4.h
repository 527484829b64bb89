#pragma once
// Four-lane float and u32 arithmetic for the math kernels: SSE2 on x86-64, plain lanes elsewhere.
// Include only from .cpp files. No fused multiply-add is used, so every build rounds alike.
//
// The plain lanes (math4::plain) are compiled everywhere: they stand in for
// SSE2 where it is missing and serve as the reference that tests and
// benchmarks hold the SSE2 kernels against. math4::float4 and math4::uint4
// are the lanes of the build.
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace math4
{
// The estimate of a reciprocal (square root) refined by two Newton-Raphson
// steps; each lane kind below offers Rcp and Rsqrt through these. The SSE2
// estimates differ between CPU makers by an ulp after refinement; the plain
// lanes start from the exact value.
template <class Lanes>
inline Lanes RefineRcp(Lanes a, Lanes r, Lanes two)
{
    r = r * (two - a * r);
    r = r * (two - a * r);
    return r;
}
template <class Lanes>
inline Lanes RefineRsqrt(Lanes a, Lanes r, Lanes half, Lanes threeHalves)
{
    r = r * (threeHalves - half * a * r * r);
    r = r * (threeHalves - half * a * r * r);
    return r;
}

namespace plain
{
struct float4
{
    float v[4];
};
// Four u32 lanes; arithmetic wraps modulo 2^32.
struct uint4
{
    uint32_t v[4];
};

inline uint32_t Bits(float f) { uint32_t u; std::memcpy(&u, &f, 4); return u; }
inline float FromBits(uint32_t u) { float f; std::memcpy(&f, &u, 4); return f; }
template <class Op>
inline float4 PerLane(float4 a, float4 b, Op op) { return {{op(a.v[0], b.v[0]), op(a.v[1], b.v[1]), op(a.v[2], b.v[2]), op(a.v[3], b.v[3])}}; }
template <class Op>
inline uint4 PerLane(uint4 a, uint4 b, Op op) { return {{op(a.v[0], b.v[0]), op(a.v[1], b.v[1]), op(a.v[2], b.v[2]), op(a.v[3], b.v[3])}}; }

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
inline float4 operator+(float4 a, float4 b) { return PerLane(a, b, [](float x, float y) { return x + y; }); }
inline float4 operator-(float4 a, float4 b) { return PerLane(a, b, [](float x, float y) { return x - y; }); }
inline float4 operator*(float4 a, float4 b) { return PerLane(a, b, [](float x, float y) { return x * y; }); }
inline float4 operator/(float4 a, float4 b) { return PerLane(a, b, [](float x, float y) { return x / y; }); }
inline float4 operator-(float4 a) { return PerLane(a, a, [](float x, float) { return -x; }); }
inline float4 Min(float4 a, float4 b) { return PerLane(a, b, [](float x, float y) { return x < y ? x : y; }); }
inline float4 Max(float4 a, float4 b) { return PerLane(a, b, [](float x, float y) { return x > y ? x : y; }); }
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
inline float4 Rcp(float4 a) { return RefineRcp(a, RcpEstimate(a), Splat(2.0f)); }
inline float4 Rsqrt(float4 a) { return RefineRsqrt(a, RsqrtEstimate(a), Splat(0.5f), Splat(1.5f)); }
// As sqrtf, lane by lane (the estimate instructions differ between CPU makers).
inline float4 CorrectlyRoundedSqrt(float4 a) { return PerLane(a, a, [](float x, float) { return __builtin_sqrtf(x); }); }
inline void Transpose(float4& a, float4& b, float4& c, float4& d)
{
    const float4 r[4] = {a, b, c, d};
    a = Set(r[0].v[0], r[1].v[0], r[2].v[0], r[3].v[0]);
    b = Set(r[0].v[1], r[1].v[1], r[2].v[1], r[3].v[1]);
    c = Set(r[0].v[2], r[1].v[2], r[2].v[2], r[3].v[2]);
    d = Set(r[0].v[3], r[1].v[3], r[2].v[3], r[3].v[3]);
}

inline uint4 LoadU32(const uint32_t* p) { uint4 r; std::memcpy(r.v, p, sizeof(r.v)); return r; }
inline void StoreU32(uint32_t* p, uint4 a) { std::memcpy(p, a.v, sizeof(a.v)); }
inline uint4 SplatU32(uint32_t s) { return {{s, s, s, s}}; }
inline uint4 operator+(uint4 a, uint4 b) { return PerLane(a, b, [](uint32_t x, uint32_t y) { return x + y; }); }
inline uint4 operator*(uint4 a, uint4 b) { return PerLane(a, b, [](uint32_t x, uint32_t y) { return x * y; }); }
inline uint4 operator^(uint4 a, uint4 b) { return PerLane(a, b, [](uint32_t x, uint32_t y) { return x ^ y; }); }
inline uint4 operator&(uint4 a, uint4 b) { return PerLane(a, b, [](uint32_t x, uint32_t y) { return x & y; }); }
// Logical shifts.
template <int kBits>
inline uint4 ShiftLeft(uint4 a) { return PerLane(a, a, [](uint32_t x, uint32_t) { return x << kBits; }); }
template <int kBits>
inline uint4 ShiftRight(uint4 a) { return PerLane(a, a, [](uint32_t x, uint32_t) { return x >> kBits; }); }
// Each lane read as a signed i32 and converted to the nearest float.
inline float4 ConvertToFloat(uint4 a)
{
    return {{float(int32_t(a.v[0])), float(int32_t(a.v[1])), float(int32_t(a.v[2])), float(int32_t(a.v[3]))}};
}
// Towards zero, as signed i32 lanes; lanes outside the i32 range (or not a
// number) give 0x80000000.
inline uint4 TruncateToInt32(float4 a)
{
    uint4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = a.v[i] > -2147483648.0f && a.v[i] < 2147483648.0f ? uint32_t(int32_t(a.v[i])) : 0x80000000u;
    return r;
}
} // namespace plain

#if defined(__SSE2__)
namespace sse2
{
struct float4
{
    __m128 v;
};
struct uint4
{
    __m128i v;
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
inline float4 operator/(float4 a, float4 b) { return {_mm_div_ps(a.v, b.v)}; }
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
inline float4 Rcp(float4 a) { return RefineRcp(a, RcpEstimate(a), Splat(2.0f)); }
inline float4 Rsqrt(float4 a) { return RefineRsqrt(a, RsqrtEstimate(a), Splat(0.5f), Splat(1.5f)); }
inline float4 CorrectlyRoundedSqrt(float4 a) { return {_mm_sqrt_ps(a.v)}; }
// Rows a, b, c, d become columns.
inline void Transpose(float4& a, float4& b, float4& c, float4& d) { _MM_TRANSPOSE4_PS(a.v, b.v, c.v, d.v); }

inline uint4 LoadU32(const uint32_t* p) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))}; }
inline void StoreU32(uint32_t* p, uint4 a) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a.v); }
inline uint4 SplatU32(uint32_t s) { return {_mm_set1_epi32(int32_t(s))}; }
inline uint4 operator+(uint4 a, uint4 b) { return {_mm_add_epi32(a.v, b.v)}; }
// SSE2 multiplies two pairs of lanes at a time into 64 bits; the low halves
// of lanes 0, 2 and of lanes 1, 3 are put back together.
inline uint4 operator*(uint4 a, uint4 b)
{
    const __m128i even = _mm_mul_epu32(a.v, b.v);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a.v, 32), _mm_srli_epi64(b.v, 32));
    return {_mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)), _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)))};
}
inline uint4 operator^(uint4 a, uint4 b) { return {_mm_xor_si128(a.v, b.v)}; }
inline uint4 operator&(uint4 a, uint4 b) { return {_mm_and_si128(a.v, b.v)}; }
template <int kBits>
inline uint4 ShiftLeft(uint4 a) { return {_mm_slli_epi32(a.v, kBits)}; }
template <int kBits>
inline uint4 ShiftRight(uint4 a) { return {_mm_srli_epi32(a.v, kBits)}; }
inline float4 ConvertToFloat(uint4 a) { return {_mm_cvtepi32_ps(a.v)}; }
inline uint4 TruncateToInt32(float4 a) { return {_mm_cvttps_epi32(a.v)}; }
} // namespace sse2
using namespace sse2;
#else
using namespace plain;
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
