#include "Runtime/Math/Simd/AffineInverseSimd.h"
#include <cstring>
#include "Runtime/Math/Matrix4x4.h"
#if defined(__SSE2__)
#include <emmintrin.h>

namespace
{
// a x b per lane; the w lane is a.w b.w - a.w b.w.
inline __m128 CrossLanes(__m128 a, __m128 b)
{
    const __m128 aYZX = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 aZXY = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 bYZX = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 bZXY = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 1, 0, 2));
    return _mm_sub_ps(_mm_mul_ps(aYZX, bZXY), _mm_mul_ps(aZXY, bYZX));
}
} // namespace

bool InvertAffineMatrixSimd(const Matrix4x4f& in, float* out)
{
    const __m128 c0 = _mm_loadu_ps(in.m_Data);
    const __m128 c1 = _mm_loadu_ps(in.m_Data + 4);
    const __m128 c2 = _mm_loadu_ps(in.m_Data + 8);
    const __m128 t = _mm_loadu_ps(in.m_Data + 12);
    const __m128 c12 = CrossLanes(c1, c2);
    // (x + y) + z, as the scalar dot product adds.
    const __m128 products = _mm_mul_ps(c0, c12);
    const __m128 d = _mm_add_ss(_mm_add_ss(products, _mm_shuffle_ps(products, products, _MM_SHUFFLE(1, 1, 1, 1))),
                                _mm_shuffle_ps(products, products, _MM_SHUFFLE(2, 2, 2, 2)));
    const float determinant = _mm_cvtss_f32(d);
    if (static_cast<double>(determinant * determinant) < 1e-25)
    {
        const __m128 zero = _mm_setzero_ps();
        for (int c = 0; c < 16; c += 4)
            _mm_storeu_ps(out + c, zero);
        return false;
    }
    const __m128 splat = _mm_shuffle_ps(d, d, 0);
    // The rows of the inverse's 3x3 part; transposed they are its columns.
    __m128 r0 = _mm_div_ps(c12, splat);
    __m128 r1 = _mm_div_ps(CrossLanes(c2, c0), splat);
    __m128 r2 = _mm_div_ps(CrossLanes(c0, c1), splat);
    __m128 r3 = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    // The w lanes of the columns come from the zero row.
    const __m128 translated = _mm_add_ps(_mm_add_ps(_mm_mul_ps(r0, _mm_shuffle_ps(t, t, 0)), _mm_mul_ps(r1, _mm_shuffle_ps(t, t, 0x55))),
                                         _mm_mul_ps(r2, _mm_shuffle_ps(t, t, 0xAA)));
    __m128 position = _mm_xor_ps(translated, _mm_set1_ps(-0.0f));
    // w = 1: keep lanes x, y, z of position and lane w of (1, 1, 1, 1).
    const __m128 one = _mm_set1_ps(1.0f);
    position = _mm_shuffle_ps(position, _mm_unpackhi_ps(position, one), _MM_SHUFFLE(3, 0, 1, 0));
    _mm_storeu_ps(out, r0);
    _mm_storeu_ps(out + 4, r1);
    _mm_storeu_ps(out + 8, r2);
    _mm_storeu_ps(out + 12, position);
    return true;
}
#else
bool InvertAffineMatrixSimd(const Matrix4x4f& in, float* out)
{
    Matrix4x4f inverse;
    const bool ok = InvertAffineMatrix(in, inverse);
    std::memcpy(out, inverse.m_Data, sizeof(inverse.m_Data));
    return ok;
}
#endif

bool InvertAffineMatrixSimd(const Matrix4x4f& in, Matrix4x4f& out)
{
    return InvertAffineMatrixSimd(in, out.m_Data);
}
