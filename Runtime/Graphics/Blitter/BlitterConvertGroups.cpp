/*
 * Converts rows of pixels several at a time, with SSE2 where the build targets it and a portable
 * path elsewhere. The SSE2 loops only step whole groups, so job.count must be a multiple of the
 * group; RunVectorThenScalar cuts the row to fit and hands the remaining pixels to the scalar
 * routine. Both float conversions share one clamp-and-round helper that mirrors the per-pixel
 * FloatToByte, so a pixel gets the same value whichever routine handles it.
 */
#include "Runtime/Graphics/Blitter/BlitterConvertGroups.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace BlitterPixels
{
#if defined(__SSE2__)
namespace
{
// Byte k of every word from byte (k + r) % 4: one rotation per word.
int32_t RotationOf(const uint8_t (&sourceByteOf)[4])
{
    // ARGB32 to RGBA32 gives {1, 2, 3, 0}, which matches r = 1; the reversal {3, 2, 1, 0} matches
    // no r and gives -1.
    for (int32_t r = 0; r < 4; ++r)
        if (sourceByteOf[0] == r && sourceByteOf[1] == (r + 1) % 4 && sourceByteOf[2] == (r + 2) % 4 &&
            sourceByteOf[3] == (r + 3) % 4)
            return r;
    return -1;
}
} // namespace
#endif

void ReorderBytes4Groups(const BlitRowJob& job, const uint8_t (&sourceByteOf)[4])
{
    const uint8_t* src = job.src;
    uint8_t* dst = job.dst;
#if defined(__SSE2__)
    const int32_t rotation = RotationOf(sourceByteOf);
    // The identity (0) and orders that are no rotation (-1) both take the general loop below.
    if (rotation > 0)
    {
        // In a little-endian word, fetching byte k + r is a right shift by 8r; the left shift by
        // 32 - 8r brings the lost low bytes back at the top.
        const __m128i down = _mm_cvtsi32_si128(8 * rotation), up = _mm_cvtsi32_si128(32 - 8 * rotation);
        for (size_t i = 0; i < job.count; i += 4, src += 16, dst += 16)
        {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_or_si128(_mm_srl_epi32(v, down), _mm_sll_epi32(v, up)));
        }
        return;
    }
    const __m128i low = _mm_set1_epi32(0xFF);
    __m128i down[4], up[4];
    // Source byte sourceByteOf[k] is shifted down to bits 0-7, masked, then shifted up to byte k.
    // For {3, 2, 1, 0}, k = 0 goes down 24 and up 0.
    for (int k = 0; k < 4; ++k)
        down[k] = _mm_cvtsi32_si128(8 * sourceByteOf[k]), up[k] = _mm_cvtsi32_si128(8 * k);
    for (size_t i = 0; i < job.count; i += 4, src += 16, dst += 16)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        __m128i out = _mm_setzero_si128();
        for (int k = 0; k < 4; ++k)
            out = _mm_or_si128(out, _mm_sll_epi32(_mm_and_si128(_mm_srl_epi32(v, down[k]), low), up[k]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), out);
    }
#else
    // src and dst must not overlap: dst[0] is written before the other three source bytes are
    // read.
    for (size_t i = 0; i < job.count; ++i, src += 4, dst += 4)
        for (int k = 0; k < 4; ++k)
            dst[k] = src[sourceByteOf[k]];
#endif
}

void RGB24ToARGB32Groups(const BlitRowJob& job)
{
    const uint8_t* src = job.src;
    uint8_t* dst = job.dst;
#if defined(__SSE2__)
    // One 16-byte load holds four pixels and 4 bytes of slack; pixel i starts at byte 3i.
    const __m128i alpha = _mm_set1_epi32(0xFF);
    // The last load reads 4 bytes past the group's 12 × (count / 4) source bytes, so those must
    // still be readable.
    for (size_t i = 0; i < job.count; i += 4, src += 12, dst += 16)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        // Shifting by 3 bytes puts pixel 1 in the lowest word, and the unpack sets it beside pixel
        // 0; shifts of 6 and 9 do the same for pixels 2 and 3.
        const __m128i p01 = _mm_unpacklo_epi32(v, _mm_srli_si128(v, 3));
        const __m128i p23 = _mm_unpacklo_epi32(_mm_srli_si128(v, 6), _mm_srli_si128(v, 9));
        const __m128i pixels = _mm_unpacklo_epi64(p01, p23);
        // Each word still carries the next pixel's red in its top byte; the shift drops it and
        // frees byte 0 for alpha.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_or_si128(_mm_slli_epi32(pixels, 8), alpha));
    }
#else
    // Three little-endian words hold four pixels: R0 G0 B0 R1 | G1 B1 R2 G2 | B2 R3 G3 B3.
    for (size_t i = 0; i < job.count; i += 4, src += 12, dst += 16)
    {
        const uint32_t w0 = Load32(src), w1 = Load32(src + 4), w2 = Load32(src + 8);
        Store32(dst, 0xFF | w0 << 8);
        Store32(dst + 4, 0xFF | (w0 >> 24) << 8 | (w1 & 0xFFFF) << 16);
        Store32(dst + 8, 0xFF | (w1 >> 16) << 8 | (w2 & 0xFF) << 24);
        Store32(dst + 12, 0xFF | (w2 & 0xFFFFFF00));
    }
#endif
}

#if defined(__SSE2__)
namespace
{
// c(x) of four floats: NaN and negatives 0, at most 1, × 255 + 0.5, toward zero.
__m128i FloatsToInts(__m128 x)
{
    // The operand order matters: maxps returns its second operand when either is NaN, so NaN
    // becomes 0.
    x = _mm_min_ps(_mm_max_ps(x, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(x, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
}

__m128i PackFloatsToBytes(const float* p)
{
    const __m128i a = FloatsToInts(_mm_loadu_ps(p)), b = FloatsToInts(_mm_loadu_ps(p + 4));
    const __m128i c = FloatsToInts(_mm_loadu_ps(p + 8)), d = FloatsToInts(_mm_loadu_ps(p + 12));
    // The values are already 0-255, so neither saturating pack changes them, and the order of the
    // 16 floats is kept.
    return _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
}
} // namespace
#endif

void RGBAFloatToARGB32Groups(const BlitRowJob& job)
{
#if defined(__SSE2__)
    const float* src = reinterpret_cast<const float*>(job.src);
    uint8_t* dst = job.dst;
    for (size_t i = 0; i < job.count; i += 4, src += 16, dst += 16)
    {
        // Bytes r g b a per pixel; rotate each word to a r g b.
        const __m128i rgba = PackFloatsToBytes(src);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_or_si128(_mm_slli_epi32(rgba, 8), _mm_srli_epi32(rgba, 24)));
    }
#else
    ConvertGroups<RGBAFloat, ARGB32, 4>(job);
#endif
}

void RFloatToR8Groups(const BlitRowJob& job)
{
#if defined(__SSE2__)
    const float* src = reinterpret_cast<const float*>(job.src);
    uint8_t* dst = job.dst;
    // One float per pixel, so a full 16-byte store needs a group of 16 pixels.
    for (size_t i = 0; i < job.count; i += 16, src += 16, dst += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), PackFloatsToBytes(src));
#else
    ConvertGroups<RFloat, R8, 16>(job);
#endif
}
} // namespace BlitterPixels
