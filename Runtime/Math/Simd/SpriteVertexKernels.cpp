/*
 * Expands packed quad vertices into a render layout, transforming the position, adding one shared
 * colour and copying the texture coordinate. The public functions differ only in the template
 * number, which fixes the output size at compile time. Where a normal or tangent is wanted, it is
 * read from the matrix once and copied into each vertex.
 */
#include "Runtime/Math/Simd/SpriteVertexKernels.h"
#include <cstring>
#include "Runtime/Math/Simd/MatrixColumns.h"

using namespace math4;

namespace
{
constexpr size_t kSourceSize = 20;

// kParts: 1 plain, 2 with normal, 3 with normal and tangent.
template <int kParts>
void WriteSprite(const void* sourceBegin, const void* sourceEnd, const Matrix4x4f& matrix, void* destinationBegin,
                 ColorRGBA color)
{
    // Counts the bytes taken from the front of frame: 12 for the normal, 12 + 16 = 28 with the
    // tangent. The normal must therefore stay first in that array.
    constexpr size_t kFrameSize = kParts == 1 ? 0 : kParts == 2 ? 12 : 28;
    constexpr size_t kDestinationSize = 12 + kFrameSize + 4 + 8;
    const unsigned char* source = static_cast<const unsigned char*>(sourceBegin);
    const unsigned char* end = static_cast<const unsigned char*>(sourceEnd);
    if (source >= end)
        return;
    // A partial vertex at the end is dropped: 90 bytes give 4 vertices.
    const size_t count = static_cast<size_t>(end - source) / kSourceSize;
    unsigned char* destination = static_cast<unsigned char*>(destinationBegin);
    const Columns m = LoadColumns(matrix);

    // The normal and tangent are the same for every vertex of the quad.
    float frame[7] = {-matrix.Get(0, 2), -matrix.Get(1, 2), -matrix.Get(2, 2),
                      matrix.Get(0, 0),  matrix.Get(1, 0),  matrix.Get(2, 0), -1.0f};
    for (size_t i = 0; i < count; ++i, source += kSourceSize, destination += kDestinationSize)
    {
        // The position is always followed by more of the same vertex, so the wide store is safe.
        StoreVector3<false>(destination, TransformPoint(m, Load3(source)));
        if constexpr (kFrameSize > 0)
            std::memcpy(destination + 12, frame, kFrameSize);
        // Has to follow the position store, which in the plain layout spills onto these colour
        // bytes.
        std::memcpy(destination + 12 + kFrameSize, &color, 4);
        // Bytes 12 to 19 of the source vertex hold the texture coordinate.
        std::memcpy(destination + 16 + kFrameSize, source + 12, 8);
    }
}
} // namespace

void WriteSpriteVertices(const void* source, const void* sourceEnd, const Matrix4x4f& matrix, void* destination,
                         ColorRGBA color)
{
    WriteSprite<1>(source, sourceEnd, matrix, destination, color);
}

void WriteSpriteVerticesWithNormal(const void* source, const void* sourceEnd, const Matrix4x4f& matrix,
                                   void* destination, ColorRGBA color)
{
    WriteSprite<2>(source, sourceEnd, matrix, destination, color);
}

void WriteSpriteVerticesWithNormalTangent(const void* source, const void* sourceEnd, const Matrix4x4f& matrix,
                                          void* destination, ColorRGBA color)
{
    WriteSprite<3>(source, sourceEnd, matrix, destination, color);
}
