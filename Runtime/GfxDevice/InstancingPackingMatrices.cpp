#include "Runtime/GfxDevice/InstancingPackingMatrices.h"
#include <cmath>
#include <cstring>
#include "Runtime/Math/Simd/AffineInverseSimd.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
// Eight lanes where the processor has them, chosen at run time: the build
// targets processors without AVX.
#include <immintrin.h>
#endif

namespace
{
#if defined(__SSE2__)
// The smallest float whose square InvertAffineMatrix does not call singular:
// it compares the square as a double against 1e-25, which no float equals,
// so for a float square "< 1e-25" is "< SingularLimit()".
float SingularLimit()
{
    float limit = static_cast<float>(1e-25);
    if (static_cast<double>(limit) < 1e-25)
        limit = std::nextafter(limit, INFINITY);
    return limit;
}

// Three components of a vector, one matrix per lane.
struct Lanes3
{
    __m128 x, y, z;
};

// x, y and z of the columns a, b, c, d, one per lane.
inline Lanes3 GatherXYZ(__m128 a, __m128 b, __m128 c, __m128 d)
{
    const __m128 abLow = _mm_unpacklo_ps(a, b);
    const __m128 cdLow = _mm_unpacklo_ps(c, d);
    const __m128 abHigh = _mm_unpackhi_ps(a, b);
    const __m128 cdHigh = _mm_unpackhi_ps(c, d);
    return {_mm_movelh_ps(abLow, cdLow), _mm_movehl_ps(cdLow, abLow), _mm_movelh_ps(abHigh, cdHigh)};
}

// Cross(a, b) as the scalar Vector3f computes it, lane by lane.
inline Lanes3 CrossLanes(const Lanes3& a, const Lanes3& b)
{
    return {_mm_sub_ps(_mm_mul_ps(a.y, b.z), _mm_mul_ps(a.z, b.y)), _mm_sub_ps(_mm_mul_ps(a.z, b.x), _mm_mul_ps(a.x, b.z)),
            _mm_sub_ps(_mm_mul_ps(a.x, b.y), _mm_mul_ps(a.y, b.x))};
}

// (a.x b.x + a.y b.y) + a.z b.z, the scalar Dot's order.
inline __m128 DotLanes(const Lanes3& a, const Lanes3& b)
{
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a.x, b.x), _mm_mul_ps(a.y, b.y)), _mm_mul_ps(a.z, b.z));
}

// a / d, zero in the lanes the mask clears.
inline Lanes3 DivideMasked(const Lanes3& a, __m128 d, __m128 mask)
{
    return {_mm_and_ps(_mm_div_ps(a.x, d), mask), _mm_and_ps(_mm_div_ps(a.y, d), mask), _mm_and_ps(_mm_div_ps(a.z, d), mask)};
}

// Lane i of x, y, z, w as one column of matrix i, at destination + i * stride + offset.
inline void StoreColumn(__m128 x, __m128 y, __m128 z, __m128 w, uint8_t* destination, size_t stride, size_t offset)
{
    _MM_TRANSPOSE4_PS(x, y, z, w);
    _mm_storeu_ps(reinterpret_cast<float*>(destination + offset), x);
    _mm_storeu_ps(reinterpret_cast<float*>(destination + stride + offset), y);
    _mm_storeu_ps(reinterpret_cast<float*>(destination + 2 * stride + offset), z);
    _mm_storeu_ps(reinterpret_cast<float*>(destination + 3 * stride + offset), w);
}

// Four affine inverses, one matrix per lane: InvertAffineMatrix's
// operations in its order, so each lane's bytes are the scalar ones.
// Matrix i is at worlds + i * worldStride and goes to destination + i * stride.
void InvertFourMatrices(const uint8_t* worlds, size_t worldStride, uint8_t* destination, size_t stride, __m128 singularLimit)
{
    const auto column = [worlds, worldStride](int matrix, int i)
    { return _mm_loadu_ps(reinterpret_cast<const float*>(worlds + matrix * worldStride) + 4 * i); };
    // One name per column rather than a looped array: gcc keeps the array on the stack.
    const auto gather = [&column](int i) { return GatherXYZ(column(0, i), column(1, i), column(2, i), column(3, i)); };
    const Lanes3 c0 = gather(0);
    const Lanes3 c1 = gather(1);
    const Lanes3 c2 = gather(2);
    const Lanes3 t = gather(3);
    const Lanes3 c12 = CrossLanes(c1, c2);
    const __m128 d = DotLanes(c0, c12);
    // Not-less keeps NaN determinants, as the scalar comparison does.
    const __m128 valid = _mm_cmpnlt_ps(_mm_mul_ps(d, d), singularLimit);
    const Lanes3 r0 = DivideMasked(c12, d, valid);
    const Lanes3 r1 = DivideMasked(CrossLanes(c2, c0), d, valid);
    const Lanes3 r2 = DivideMasked(CrossLanes(c0, c1), d, valid);
    const __m128 sign = _mm_set1_ps(-0.0f);
    // Masked lanes are singular matrices: all zeros, the translation too.
    const __m128 p0 = _mm_and_ps(_mm_xor_ps(DotLanes(r0, t), sign), valid);
    const __m128 p1 = _mm_and_ps(_mm_xor_ps(DotLanes(r1, t), sign), valid);
    const __m128 p2 = _mm_and_ps(_mm_xor_ps(DotLanes(r2, t), sign), valid);
    const __m128 zero = _mm_setzero_ps();
    StoreColumn(r0.x, r1.x, r2.x, zero, destination, stride, 0);
    StoreColumn(r0.y, r1.y, r2.y, zero, destination, stride, 16);
    StoreColumn(r0.z, r1.z, r2.z, zero, destination, stride, 32);
    StoreColumn(p0, p1, p2, _mm_and_ps(_mm_set1_ps(1.0f), valid), destination, stride, 48);
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
bool HasAvx()
{
    static const bool hasAvx = __builtin_cpu_supports("avx");
    return hasAvx;
}

struct Lanes8
{
    __m256 x, y, z;
};

// 16 bytes at low in the low half, at high in the high half.
__attribute__((target("avx"))) inline __m256 LoadPair(const uint8_t* low, const uint8_t* high)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(reinterpret_cast<const float*>(low))),
                                _mm_loadu_ps(reinterpret_cast<const float*>(high)), 1);
}

// x, y and z of one column of eight matrices, lane i from the matrix at
// worlds + i * worldStride.
__attribute__((target("avx"))) inline Lanes8 GatherColumn8(const uint8_t* worlds, size_t worldStride, int column)
{
    // Written out rather than looped: gcc keeps a loop's vectors on the stack.
    const uint8_t* const low = worlds + 16 * column;
    const uint8_t* const high = low + 4 * worldStride;
    const __m256 a = LoadPair(low, high);
    const __m256 b = LoadPair(low + worldStride, high + worldStride);
    const __m256 c = LoadPair(low + 2 * worldStride, high + 2 * worldStride);
    const __m256 d = LoadPair(low + 3 * worldStride, high + 3 * worldStride);
    // GatherXYZ within each half: the low half holds matrices 0-3, the high 4-7.
    const __m256 abLow = _mm256_unpacklo_ps(a, b);
    const __m256 cdLow = _mm256_unpacklo_ps(c, d);
    const __m256 abHigh = _mm256_unpackhi_ps(a, b);
    const __m256 cdHigh = _mm256_unpackhi_ps(c, d);
    return {_mm256_shuffle_ps(abLow, cdLow, _MM_SHUFFLE(1, 0, 1, 0)), _mm256_shuffle_ps(abLow, cdLow, _MM_SHUFFLE(3, 2, 3, 2)),
            _mm256_shuffle_ps(abHigh, cdHigh, _MM_SHUFFLE(1, 0, 1, 0))};
}

__attribute__((target("avx"))) inline Lanes8 Cross8(const Lanes8& a, const Lanes8& b)
{
    return {_mm256_sub_ps(_mm256_mul_ps(a.y, b.z), _mm256_mul_ps(a.z, b.y)), _mm256_sub_ps(_mm256_mul_ps(a.z, b.x), _mm256_mul_ps(a.x, b.z)),
            _mm256_sub_ps(_mm256_mul_ps(a.x, b.y), _mm256_mul_ps(a.y, b.x))};
}

__attribute__((target("avx"))) inline __m256 Dot8(const Lanes8& a, const Lanes8& b)
{
    return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(a.x, b.x), _mm256_mul_ps(a.y, b.y)), _mm256_mul_ps(a.z, b.z));
}

__attribute__((target("avx"))) inline Lanes8 DivideMasked8(const Lanes8& a, __m256 d, __m256 mask)
{
    return {_mm256_and_ps(_mm256_div_ps(a.x, d), mask), _mm256_and_ps(_mm256_div_ps(a.y, d), mask),
            _mm256_and_ps(_mm256_div_ps(a.z, d), mask)};
}

// Lane i of x, y, z, w as one column of matrix i: columns[j] holds matrix
// j's in its low half and matrix j + 4's in its high half.
__attribute__((target("avx"))) inline void TransposeColumns8(__m256 x, __m256 y, __m256 z, __m256 w, __m256 columns[4])
{
    const __m256 xyLow = _mm256_unpacklo_ps(x, y);
    const __m256 zwLow = _mm256_unpacklo_ps(z, w);
    const __m256 xyHigh = _mm256_unpackhi_ps(x, y);
    const __m256 zwHigh = _mm256_unpackhi_ps(z, w);
    columns[0] = _mm256_shuffle_ps(xyLow, zwLow, _MM_SHUFFLE(1, 0, 1, 0));
    columns[1] = _mm256_shuffle_ps(xyLow, zwLow, _MM_SHUFFLE(3, 2, 3, 2));
    columns[2] = _mm256_shuffle_ps(xyHigh, zwHigh, _MM_SHUFFLE(1, 0, 1, 0));
    columns[3] = _mm256_shuffle_ps(xyHigh, zwHigh, _MM_SHUFFLE(3, 2, 3, 2));
}

// Two transposed columns of eight matrices as 32 bytes per matrix, at
// destination + i * stride + offset.
__attribute__((target("avx"))) inline void StoreColumnPair8(const __m256 first[4], const __m256 second[4], uint8_t* destination, size_t stride,
                                                            size_t offset)
{
    float* const low = reinterpret_cast<float*>(destination + offset);
    float* const high = reinterpret_cast<float*>(destination + 4 * stride + offset);
    const auto at = [stride](float* p, int j) { return reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(p) + j * stride); };
    _mm256_storeu_ps(at(low, 0), _mm256_permute2f128_ps(first[0], second[0], 0x20));
    _mm256_storeu_ps(at(low, 1), _mm256_permute2f128_ps(first[1], second[1], 0x20));
    _mm256_storeu_ps(at(low, 2), _mm256_permute2f128_ps(first[2], second[2], 0x20));
    _mm256_storeu_ps(at(low, 3), _mm256_permute2f128_ps(first[3], second[3], 0x20));
    _mm256_storeu_ps(at(high, 0), _mm256_permute2f128_ps(first[0], second[0], 0x31));
    _mm256_storeu_ps(at(high, 1), _mm256_permute2f128_ps(first[1], second[1], 0x31));
    _mm256_storeu_ps(at(high, 2), _mm256_permute2f128_ps(first[2], second[2], 0x31));
    _mm256_storeu_ps(at(high, 3), _mm256_permute2f128_ps(first[3], second[3], 0x31));
}

// InvertFourMatrices in eight lanes.
__attribute__((target("avx"))) void InvertEightMatrices(const uint8_t* worlds, size_t worldStride, uint8_t* destination, size_t stride,
                                                        float singularLimit)
{
    const Lanes8 c0 = GatherColumn8(worlds, worldStride, 0);
    const Lanes8 c1 = GatherColumn8(worlds, worldStride, 1);
    const Lanes8 c2 = GatherColumn8(worlds, worldStride, 2);
    const Lanes8 t = GatherColumn8(worlds, worldStride, 3);
    const Lanes8 c12 = Cross8(c1, c2);
    const __m256 d = Dot8(c0, c12);
    const __m256 valid = _mm256_cmp_ps(_mm256_mul_ps(d, d), _mm256_set1_ps(singularLimit), _CMP_NLT_UQ);
    const Lanes8 r0 = DivideMasked8(c12, d, valid);
    const Lanes8 r1 = DivideMasked8(Cross8(c2, c0), d, valid);
    const Lanes8 r2 = DivideMasked8(Cross8(c0, c1), d, valid);
    const __m256 sign = _mm256_set1_ps(-0.0f);
    const __m256 zero = _mm256_setzero_ps();
    // Masked lanes are singular matrices: all zeros, the translation too.
    const __m256 p0 = _mm256_and_ps(_mm256_xor_ps(Dot8(r0, t), sign), valid);
    const __m256 p1 = _mm256_and_ps(_mm256_xor_ps(Dot8(r1, t), sign), valid);
    const __m256 p2 = _mm256_and_ps(_mm256_xor_ps(Dot8(r2, t), sign), valid);
    // Two columns at a time, to keep the registers in use few.
    __m256 first[4];
    __m256 second[4];
    TransposeColumns8(r0.x, r1.x, r2.x, zero, first);
    TransposeColumns8(r0.y, r1.y, r2.y, zero, second);
    StoreColumnPair8(first, second, destination, stride, 0);
    TransposeColumns8(r0.z, r1.z, r2.z, zero, first);
    TransposeColumns8(p0, p1, p2, _mm256_and_ps(_mm256_set1_ps(1.0f), valid), second);
    StoreColumnPair8(first, second, destination, stride, 32);
}
#endif
} // namespace

void InvertInstanceMatrices(const uint8_t* worlds, size_t worldStride, uint32_t count, uint8_t* destination, size_t stride)
{
    uint32_t k = 0;
    // Several inverses are stored column by column; an inverse overlapping
    // the next instance's must be written whole, one after the other.
    if (stride >= 64)
    {
#if defined(__SSE2__)
        static const float limit = SingularLimit();
#if defined(__x86_64__) && defined(__GNUC__)
        if (HasAvx())
            for (; k + 8 <= count; k += 8)
                InvertEightMatrices(worlds + k * worldStride, worldStride, destination + k * stride, stride, limit);
#endif
        const __m128 singularLimit = _mm_set1_ps(limit);
        for (; k + 4 <= count; k += 4)
            InvertFourMatrices(worlds + k * worldStride, worldStride, destination + k * stride, stride, singularLimit);
#endif
    }
    for (; k < count; ++k)
    {
        Matrix4x4f matrix;
        std::memcpy(matrix.m_Data, worlds + k * worldStride, 64);
        InvertAffineMatrixSimd(matrix, reinterpret_cast<float*>(destination + k * stride));
    }
}

bool InstanceMatricesHaveEightLanes()
{
#if defined(__x86_64__) && defined(__GNUC__)
    return HasAvx();
#else
    return false;
#endif
}
