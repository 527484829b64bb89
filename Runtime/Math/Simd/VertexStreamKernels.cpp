/*
 * Reads vertices at a stride, transforms them and writes them tightly packed, with bytes from a
 * second stream appended. Each pairing of layout and extra size is its own template instance, so
 * the vertex code needs no run-time test of the layout. Callers pick an instance through the two
 * tables at the end.
 */
#include "Runtime/Math/Simd/VertexStreamKernels.h"
#include <cstring>
#include "Runtime/Math/Simd/MatrixColumns.h"

using namespace math4;

namespace
{
enum StreamParts
{
    kPositions,
    kPositionsNormals,
    kPositionsNormalsTangents,
};

template <StreamParts kParts, int kExtra, bool kExact>
inline void TransformVertex(const unsigned char* source, const unsigned char* extra, const Columns& m,
                            unsigned char* destination)
{
    StoreVector3<kExact>(destination, TransformPoint(m, Load3(source)));
    // Tracks where the next part goes in the packed output; it ends at 12, 24 or 40, where the
    // extra bytes start.
    int offset = 12;
    if constexpr (kParts != kPositions)
    {
        StoreVector3<kExact>(destination + offset, TransformDirection(m, Load3(source + 12)));
        offset += 12;
    }
    if constexpr (kParts == kPositionsNormalsTangents)
    {
        float tangent[4];
        std::memcpy(tangent, source + 24, sizeof(tangent));
        const float4 t = Load(tangent);
        // Lane w keeps the source value; only xyz are transformed.
        Store(tangent, Select(LaneWMask(), t, TransformDirection(m, t)));
        std::memcpy(destination + offset, tangent, sizeof(tangent));
        offset += 16;
    }
    // With kExtra at 0 the copy is compiled out and the extra source is not read.
    if constexpr (kExtra > 0)
        std::memcpy(destination + offset, extra, kExtra);
}

template <StreamParts kParts, int kExtra>
void TransformVertexStream(const void* sourceBegin, const void* sourceEnd, const void* extraSource,
                           const Matrix4x4f& matrix, void* destinationBegin, int sourceStride)
{
    const unsigned char* source = static_cast<const unsigned char*>(sourceBegin);
    const unsigned char* end = static_cast<const unsigned char*>(sourceEnd);
    // The stride is a divisor below, and the code after the loop needs at least one vertex.
    if (sourceStride <= 0 || source >= end)
        return;
    constexpr int kPacked = (kParts == kPositions ? 12 : kParts == kPositionsNormals ? 24 : 40) + kExtra;
    // Rounds up, so a last vertex shorter than the stride still counts: 88 bytes at stride 32 give
    // (88 + 31) / 32 = 3.
    const size_t count = (static_cast<size_t>(end - source) + sourceStride - 1) / sourceStride;
    const unsigned char* extra = static_cast<const unsigned char*>(extraSource);
    unsigned char* destination = static_cast<unsigned char*>(destinationBegin);
    const Columns m = LoadColumns(matrix);
    for (size_t i = 1; i < count; ++i)
    {
        TransformVertex<kParts, kExtra, false>(source, extra, m, destination);
        source += sourceStride;
        extra += sourceStride;
        destination += kPacked;
    }
    // The pointers now stand on the last vertex, where a spill would land outside the destination.
    TransformVertex<kParts, kExtra, true>(source, extra, m, destination);
}
} // namespace

// The order is part of the interface: index 8 is 6 + 8 / 4, normals with 8 extra bytes, 32 bytes
// out.
const TransformVertexStreamFunction VertexStreamTransformTable[12] = {
    &TransformVertexStream<kPositions, 0>,         &TransformVertexStream<kPositions, 4>,
    &TransformVertexStream<kPositions, 8>,         &TransformVertexStream<kPositions, 12>,
    &TransformVertexStream<kPositions, 16>,        &TransformVertexStream<kPositions, 20>,
    &TransformVertexStream<kPositionsNormals, 0>,  &TransformVertexStream<kPositionsNormals, 4>,
    &TransformVertexStream<kPositionsNormals, 8>,  &TransformVertexStream<kPositionsNormals, 12>,
    &TransformVertexStream<kPositionsNormals, 16>, &TransformVertexStream<kPositionsNormals, 20>,
};

const TransformVertexStreamFunction VertexStreamTransformTangentTable[6] = {
    &TransformVertexStream<kPositionsNormalsTangents, 0>,  &TransformVertexStream<kPositionsNormalsTangents, 4>,
    &TransformVertexStream<kPositionsNormalsTangents, 8>,  &TransformVertexStream<kPositionsNormalsTangents, 12>,
    &TransformVertexStream<kPositionsNormalsTangents, 16>, &TransformVertexStream<kPositionsNormalsTangents, 20>,
};
