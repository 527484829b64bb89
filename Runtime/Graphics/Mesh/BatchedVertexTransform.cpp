/*
 * Transforms vertices for batching, with optional normals, tangents, a constant colour, extra
 * source bytes and a zero pair. TransformVerticesForBatching tries the specialised kernels first
 * and falls back to TransformVerticesGeneric, which handles every flag combination. The flag word
 * carries the flags in its low 32 bits and the packed colour in its high 32 bits.
 * GetBatchedTransformOutputStride gives the size of one written vertex, so its sums must change
 * together with the fields the loops write.
 */
#include "Runtime/Graphics/Mesh/BatchedVertexTransform.h"
#include <cstring>
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Simd/Float4.h"
#include "Runtime/Math/Simd/SpriteVertexKernels.h"
#include "Runtime/Math/Simd/VertexStreamKernels.h"

namespace
{
constexpr uint32_t kBatchedGeneratedBits = kBatchedGenerateNormal | kBatchedWriteColor | kBatchedAppendZeroPair | kBatchedGenerateTangent;

// The matrices of one call, prepared once.
struct BatchedTransformSetup
{
    float position[16];
    // Separate from the tangent matrix because the inverse transpose applies to normals alone.
    // Both are stored column by column, as the position matrix is.
    float normal[9];
    float tangent[9];
    float generatedNormal[3];
    float generatedTangent[4];
};

// Mirroring negates the x or y column of the position matrix only; the normal and tangent blocks
// come from the unmirrored matrix.
void PrepareBatchedTransform(const Matrix4x4f& matrix, uint32_t flags, BatchedTransformSetup& setup)
{
    std::memcpy(setup.position, matrix.m_Data, sizeof(setup.position));
    for (int row = 0; row < 3; ++row)
    {
        if (flags & kBatchedMirrorX)
            setup.position[row] = -setup.position[row];
        if (flags & kBatchedMirrorY)
            setup.position[4 + row] = -setup.position[4 + row];
    }
    Matrix3x3f block;
    block.FromMatrix4x4(matrix);
    std::memcpy(setup.tangent, block.m_Data, sizeof(setup.tangent));
    if (flags & kBatchedNormalInverseTranspose)
        block.InvertTranspose();
    std::memcpy(setup.normal, block.m_Data, sizeof(setup.normal));
    const float sign = (flags & kBatchedNegateGeneratedAxes) ? -1.0f : 1.0f;
    for (int row = 0; row < 3; ++row)
    {
        // The generated normal is the matrix applied to (0, 0, sign), without normalising. With
        // negated axes and a z scale of 2 it is (0, 0, -2), or (0, 0, -0.5) under the inverse
        // transpose.
        setup.generatedNormal[row] = sign * setup.normal[6 + row];
        setup.generatedTangent[row] = setup.tangent[row];
    }
    // The generated tangent is the matrix's x axis, and its w takes the same sign as the normal.
    setup.generatedTangent[3] = sign;
}

// The sums in the order of the SIMD kernels: translation first, then x, y, z.
inline void BatchedPoint(const float* m, const float* p, float* out)
{
    // Float addition rounds differently in another order, so the order of these terms is part of
    // the result.
    for (int row = 0; row < 3; ++row)
        out[row] = m[12 + row] + m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2];
}

// Takes a 3x3 matrix stored by columns, so directions get no translation; the length is left as it
// comes out.
inline void BatchedDirection(const float* m, const float* d, float* out)
{
    for (int row = 0; row < 3; ++row)
        out[row] = m[row] * d[0] + m[3 + row] * d[1] + m[6 + row] * d[2];
}

// Sprite-shaped vertices with a colour and two words of uv: the generic
// loop's arithmetic with every size fixed, the three rows in the lanes of
// one register (each lane sums in the order of BatchedPoint: translation,
// then x, y, z). Mirroring flips the sign of the first or second column.
void TransformSpriteColorUV(uint8_t* out, const Matrix4x4f& matrix, uint32_t flags, uint32_t count, const uint8_t* in, uint32_t color)
{
    using namespace math4;
    const float* m = matrix.m_Data;
    // Only the sign bit is set in -0.0, so the exclusive or negates a column without any
    // arithmetic.
    const float4 sign = Splat(-0.0f);
    const float4 c0 = (flags & kBatchedMirrorX) ? Xor(Load(m), sign) : Load(m);
    const float4 c1 = (flags & kBatchedMirrorY) ? Xor(Load(m + 4), sign) : Load(m + 4);
    const float4 c2 = Load(m + 8);
    const float4 c3 = Load(m + 12);
    for (uint32_t v = 0; v < count; ++v, in += 20, out += 24)
    {
        // The position and the first uv word; the fourth lane goes unused.
        const float4 p = Load(reinterpret_cast<const float*>(in));
        const float4 written = c3 + c0 * SplatLane<0>(p) + c1 * SplatLane<1>(p) + c2 * SplatLane<2>(p);
        // The fourth lane lands where the colour goes next.
        Store(reinterpret_cast<float*>(out), written);
        std::memcpy(out + 12, &color, 4);
        std::memcpy(out + 16, in + 12, 8);
    }
}

// Accepts only the layout the sprite kernels have built in: 20-byte source vertices (a 12-byte
// position and 8 bytes of uv), a colour, negated axes and nothing transformed besides the
// position. A call that fails one test still gets its result from the slower paths.
bool UseSpriteKernel(uint32_t flags, uint32_t sourceStride, const void* source, const void* extra, uint32_t extraStride, uint32_t extraSize)
{
    if ((flags & (kBatchedTransformNormal | kBatchedTransformTangent | kBatchedAppendZeroPair | kBatchedNormalInverseTranspose)) != 0)
        return false;
    if ((flags & (kBatchedNegateGeneratedAxes | kBatchedWriteColor)) != (kBatchedNegateGeneratedAxes | kBatchedWriteColor))
        return false;
    // Sizes 8 to 11 all round down to two whole words, which is what the kernels copy.
    if (sourceStride != 20 || extraSize < 8 || extraSize > 11)
        return false;
    const bool tangent = (flags & kBatchedGenerateTangent) != 0;
    if (tangent && !(flags & kBatchedGenerateNormal))
        return false;
    // The kernel takes the tangent from the matrix it transforms positions with.
    if (tangent && (flags & kBatchedMirrorX))
        return false;
    // The extra data must be the 8 bytes right after the position in the same vertex. A null
    // pointer passes here, but the caller takes a sprite kernel only when extraSource is set.
    return !extra || (extra == static_cast<const uint8_t*>(source) + 12 && extraStride == sourceStride);
}
} // namespace

// Extra data counts in whole words: a generated normal, a colour and 10 extra bytes give 12 + 12 +
// 4 + 8 = 36. Only the size is seen here, so the result matches the loop's output for a null
// extraSource when extraSize is below 4.
uint32_t GetBatchedTransformOutputStride(uint64_t flagWord, uint32_t extraSize)
{
    const uint32_t flags = static_cast<uint32_t>(flagWord);
    uint32_t stride = 12;
    if (flags & (kBatchedTransformNormal | kBatchedGenerateNormal))
        stride += 12;
    if (flags & (kBatchedTransformTangent | kBatchedGenerateTangent))
        stride += 16;
    if (flags & kBatchedWriteColor)
        stride += 4;
    stride += extraSize >= 4 ? extraSize / 4 * 4 : 0;
    if (flags & kBatchedAppendZeroPair)
        stride += 8;
    return stride;
}

// Writes each vertex in a fixed field order: position, normal, tangent, colour, extra words, zero
// pair. When both the transform and generate flags of a field are set, the transformed source
// value wins and the field is still written once.
void TransformVerticesGeneric(void* destination, const Matrix4x4f& matrix, uint32_t vertexCount, const void* source, uint32_t sourceStride,
                              const void* extraSource, uint32_t extraStride, uint32_t extraSize, uint64_t flagWord)
{
    if (vertexCount == 0)
        return;
    const uint32_t flags = static_cast<uint32_t>(flagWord);
    const uint32_t color = static_cast<uint32_t>(flagWord >> 32);
    BatchedTransformSetup setup;
    PrepareBatchedTransform(matrix, flags, setup);
    const bool normal = (flags & kBatchedTransformNormal) != 0;
    const bool tangent = (flags & kBatchedTransformTangent) != 0;
    const bool writeNormal = normal || (flags & kBatchedGenerateNormal);
    const bool writeTangent = tangent || (flags & kBatchedGenerateTangent);
    // A source normal occupies bytes 12 to 23 even when it is not transformed, so its presence
    // alone moves the tangent to 24.
    const uint32_t tangentOffset = normal || (flags & kBatchedSourceHasNormal) ? 24 : 12;
    // Trailing bytes short of a word are dropped, and a null extraSource gives zero words so that
    // it is never read.
    const uint32_t extraWords = extraSource && extraSize >= 4 ? extraSize / 4 : 0;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    const uint8_t* extra = static_cast<const uint8_t*>(extraSource);
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (uint32_t v = 0; v < vertexCount; ++v, in += sourceStride)
    {
        float read[4];
        float written[4];
        // Copying through local floats puts no alignment demand on the source or destination.
        std::memcpy(read, in, 12);
        BatchedPoint(setup.position, read, written);
        std::memcpy(out, written, 12);
        out += 12;
        if (writeNormal)
        {
            if (normal)
            {
                std::memcpy(read, in + 12, 12);
                BatchedDirection(setup.normal, read, written);
                std::memcpy(out, written, 12);
            }
            else
            {
                std::memcpy(out, setup.generatedNormal, 12);
            }
            out += 12;
        }
        if (writeTangent)
        {
            if (tangent)
            {
                std::memcpy(read, in + tangentOffset, 16);
                BatchedDirection(setup.tangent, read, written);
                // BatchedDirection fills three components, so w is carried over from the source by
                // hand.
                written[3] = read[3];
                std::memcpy(out, written, 16);
            }
            else
            {
                std::memcpy(out, setup.generatedTangent, 16);
            }
            out += 16;
        }
        if (flags & kBatchedWriteColor)
        {
            std::memcpy(out, &color, 4);
            out += 4;
        }
        if (extraWords)
        {
            std::memcpy(out, extra + static_cast<size_t>(v) * extraStride, extraWords * 4);
            out += extraWords * 4;
        }
        if (flags & kBatchedAppendZeroPair)
        {
            std::memset(out, 0, 8);
            out += 8;
        }
    }
}

// Chooses the path by flags and layout; the output fields and their order are those of
// TransformVerticesGeneric, whichever path runs.
void TransformVerticesForBatching(void* destination, const Matrix4x4f& matrix, uint32_t vertexCount, const void* source,
                                  uint32_t sourceStride, const void* extraSource, uint32_t extraStride, uint32_t extraSize,
                                  uint64_t flagWord)
{
    // Needed before the vertexCount - 1 below, which would wrap around for zero.
    if (vertexCount == 0)
        return;
    const uint32_t flags = static_cast<uint32_t>(flagWord);
    const uint8_t* begin = static_cast<const uint8_t*>(source);
    if (UseSpriteKernel(flags, sourceStride, source, extraSource, extraStride, extraSize))
    {
        const uint32_t packed = static_cast<uint32_t>(flagWord >> 32);
        // Without extra data the kernel still reads 8 bytes after the position: only take it when they are the extra.
        if (extraSource && !(flags & (kBatchedGenerateNormal | kBatchedGenerateTangent)))
        {
            TransformSpriteColorUV(static_cast<uint8_t*>(destination), matrix, flags, vertexCount, begin, packed);
            return;
        }
        // The normal-writing kernels take no mirror flags, so mirroring is applied to a copy of
        // the matrix beforehand.
        Matrix4x4f positions = matrix;
        for (int row = 0; row < 3; ++row)
        {
            if (flags & kBatchedMirrorX)
                positions.m_Data[row] = -positions.m_Data[row];
            if (flags & kBatchedMirrorY)
                positions.m_Data[4 + row] = -positions.m_Data[4 + row];
        }
        ColorRGBA color;
        std::memcpy(&color, &packed, 4);
        const uint8_t* end = begin + static_cast<size_t>(vertexCount) * 20;
        if (extraSource)
        {
            if (flags & kBatchedGenerateTangent)
                WriteSpriteVerticesWithNormalTangent(begin, end, positions, destination, color);
            else
                WriteSpriteVerticesWithNormal(begin, end, positions, destination, color);
            return;
        }
    }
    // Plain position plus extra bytes, where the extra lies inside the source vertex and shares
    // its stride. Whole words up to 23 bytes mean at most 20, so the table index runs from 0 to 5.
    if (flags == 0 && extraSource && extraSize <= 23 && sourceStride > 0 && extraStride == sourceStride && extraSize % 4 == 0 &&
        static_cast<const uint8_t*>(extraSource) >= begin && static_cast<const uint8_t*>(extraSource) + extraSize <= begin + sourceStride)
    {
        // The end is one byte past the start of the last vertex: with 3 vertices of stride 32 it
        // is begin + 65, above the starts 0, 32 and 64 but below 96.
        const uint8_t* end = begin + static_cast<size_t>(vertexCount - 1) * sourceStride + 1;
        VertexStreamTransformTable[extraSize / 4](begin, end, extraSource, matrix, destination, static_cast<int>(sourceStride));
        return;
    }
    TransformVerticesGeneric(destination, matrix, vertexCount, source, sourceStride, extraSource, extraStride, extraSize, flagWord);
}
