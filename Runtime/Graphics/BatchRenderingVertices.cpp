#include "Runtime/Graphics/BatchRenderingVertices.h"
#include <cstring>
#include "Runtime/Graphics/Mesh/BatchVertexLayout.h"
#include "Runtime/Math/Matrix4x4.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
#if defined(__SSE2__)
// Other-byte sizes the writers are specialised for; any other size is copied
// with its run-time length.
constexpr uint32_t kBatchAnyOtherSize = ~0u;

template <int kLane>
inline __m128 SplatBatchLane(__m128 a)
{
    return _mm_shuffle_ps(a, a, _MM_SHUFFLE(kLane, kLane, kLane, kLane));
}

inline __m128 LoadBatchFloats(const uint8_t* p)
{
    return _mm_loadu_ps(reinterpret_cast<const float*>(p));
}

inline void StoreBatchFloats(uint8_t* p, __m128 a)
{
    _mm_storeu_ps(reinterpret_cast<float*>(p), a);
}

// Exactly three floats.
inline void StoreBatchFloats3(uint8_t* p, __m128 a)
{
    _mm_storel_pi(reinterpret_cast<__m64*>(p), a);
    _mm_store_ss(reinterpret_cast<float*>(p + 8), _mm_movehl_ps(a, a));
}

inline __m128 LoadBatchFloats3(const uint8_t* p)
{
    float f[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::memcpy(f, p, 3 * sizeof(float));
    return _mm_loadu_ps(f);
}

// One vertex. The sums run as in the scalar transform, (m0 x + m4 y) + m8 z
// (+ m12), so every lane rounds as it does there. A full four-lane store
// spills into the next field, which is written afterwards; the vertex's last
// field is stored exactly. exactPosition: the position is the whole vertex
// and may end the data, so no byte after it is read.
template <bool kNormals, bool kTangents, uint32_t kOtherSize, bool exactPosition>
inline void WriteBatchVertex(uint8_t* out, const uint8_t* in, const uint8_t* others, uint32_t otherSize, __m128 c0, __m128 c1, __m128 c2, __m128 c3)
{
    const uint32_t size = kOtherSize == kBatchAnyOtherSize ? otherSize : kOtherSize;
    const __m128 a = exactPosition ? LoadBatchFloats3(in) : LoadBatchFloats(in);
    const __m128 p = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, SplatBatchLane<0>(a)), _mm_mul_ps(c1, SplatBatchLane<1>(a))), _mm_mul_ps(c2, SplatBatchLane<2>(a))), c3);
    if (kNormals || kTangents || size != 0)
        StoreBatchFloats(out, p);
    else
        StoreBatchFloats3(out, p);
    uint32_t at = 12;
    if constexpr (kNormals)
    {
        // z, nx, ny, nz: ends with the normal, so nothing past it is read.
        const __m128 b = LoadBatchFloats(in + 8);
        const __m128 n = _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, SplatBatchLane<1>(b)), _mm_mul_ps(c1, SplatBatchLane<2>(b))), _mm_mul_ps(c2, SplatBatchLane<3>(b)));
        if (kTangents || size != 0)
            StoreBatchFloats(out + 12, n);
        else
            StoreBatchFloats3(out + 12, n);
        at = 24;
    }
    if constexpr (kTangents)
    {
        const __m128 t4 = LoadBatchFloats(in + at);
        const __m128 t = _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, SplatBatchLane<0>(t4)), _mm_mul_ps(c1, SplatBatchLane<1>(t4))), _mm_mul_ps(c2, SplatBatchLane<2>(t4)));
        StoreBatchFloats(out + at, t);
        // The handedness is copied as it is.
        std::memcpy(out + at + 12, in + at + 12, 4);
        at += 16;
    }
    if (size != 0)
        std::memcpy(out + at, others, size);
}

template <bool kNormals, bool kTangents, uint32_t kOtherSize>
void WriteBatchVertices(uint8_t* destination, const Matrix4x4f& world, const BatchVertexSource& source, uint32_t count)
{
    const __m128 c0 = _mm_loadu_ps(world.m_Data);
    const __m128 c1 = _mm_loadu_ps(world.m_Data + 4);
    const __m128 c2 = _mm_loadu_ps(world.m_Data + 8);
    const __m128 c3 = _mm_loadu_ps(world.m_Data + 12);
    const uint32_t otherSize = kOtherSize == kBatchAnyOtherSize ? source.otherSize : kOtherSize;
    const uint32_t stride = source.stride;
    const size_t outStride = 12 + (kNormals ? 12 : 0) + (kTangents ? 16 : 0) + otherSize;
    const uint8_t* in = source.positions;
    const uint8_t* others = source.others;
    uint8_t* out = destination;
    // A position that is the whole vertex is read exactly on the last vertex.
    const uint32_t loaded = !kNormals && !kTangents && stride < 16 && count ? count - 1 : count;
    for (uint32_t v = 0; v < loaded; ++v, in += stride, others += stride, out += outStride)
        WriteBatchVertex<kNormals, kTangents, kOtherSize, false>(out, in, others, otherSize, c0, c1, c2, c3);
    if (loaded != count)
        WriteBatchVertex<kNormals, kTangents, kOtherSize, true>(out, in, others, otherSize, c0, c1, c2, c3);
}

template <bool kNormals, bool kTangents>
BatchVertexWriter SelectBatchWriterForOthers(uint32_t otherSize)
{
    switch (otherSize)
    {
    case 0:
        return WriteBatchVertices<kNormals, kTangents, 0>;
    case 4:
        return WriteBatchVertices<kNormals, kTangents, 4>;
    case 8:
        return WriteBatchVertices<kNormals, kTangents, 8>;
    case 12:
        return WriteBatchVertices<kNormals, kTangents, 12>;
    case 16:
        return WriteBatchVertices<kNormals, kTangents, 16>;
    default:
        return WriteBatchVertices<kNormals, kTangents, kBatchAnyOtherSize>;
    }
}
#else
template <uint32_t kFlags>
void WriteBatchVertices(uint8_t* destination, const Matrix4x4f& world, const BatchVertexSource& source, uint32_t count)
{
    TransformBatchVertexKernel(destination, world, count, {source.positions, source.stride, source.others, source.otherSize, source.stride}, kFlags);
}

template <bool kNormals, bool kTangents>
BatchVertexWriter SelectBatchWriterForOthers(uint32_t)
{
    return WriteBatchVertices<(kNormals ? kBatchTransformNormals : 0u) | (kTangents ? kBatchTransformTangents : 0u)>;
}
#endif
} // namespace

BatchVertexWriter SelectBatchVertexWriter(uint32_t transformFlags, uint32_t otherSize)
{
    switch (transformFlags & (kBatchTransformNormals | kBatchTransformTangents))
    {
    case kBatchTransformNormals:
        return SelectBatchWriterForOthers<true, false>(otherSize);
    case kBatchTransformTangents:
        return SelectBatchWriterForOthers<false, true>(otherSize);
    case kBatchTransformNormals | kBatchTransformTangents:
        return SelectBatchWriterForOthers<true, true>(otherSize);
    default:
        return SelectBatchWriterForOthers<false, false>(otherSize);
    }
}
