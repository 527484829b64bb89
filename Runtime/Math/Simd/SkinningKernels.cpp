/*
 * Builds one matrix per vertex from its bone record and passes the position, normal and tangent
 * through it. The public functions only call the Skin template: its number sets the vertex layout,
 * and the type of the record pointer selects the SkinMatrix overload. Vertices are written in
 * ascending order because a non-exact store may spill past its three floats, and a later store
 * then covers the spill. The last vertex has nothing after it, so it uses exact stores.
 */
#include "Runtime/Math/Simd/SkinningKernels.h"
#include <cstring>
#include "Runtime/Math/Simd/MatrixColumns.h"

using namespace math4;

namespace
{
Columns SkinMatrix(const Matrix4x4f* bones, const uint32_t& boneIndex)
{
    return LoadColumns(bones[boneIndex]);
}

// Weights are used as given, not normalised: 0.75 and 0.25 blend elements 4 and 8 to 3 + 2 = 5.
// Both bones are loaded even at weight 0, so both indices must be valid.
Columns SkinMatrix(const Matrix4x4f* bones, const BoneWeights2& w)
{
    const Columns m0 = LoadColumns(bones[w.boneIndex[0]]);
    const Columns m1 = LoadColumns(bones[w.boneIndex[1]]);
    const float4 w0 = Splat(w.weight[0]), w1 = Splat(w.weight[1]);
    Columns m;
    for (int c = 0; c < 4; ++c)
        m.c[c] = m0.c[c] * w0 + m1.c[c] * w1;
    return m;
}

// Scales the first bone's matrix, then adds the other three. An unused influence needs weight 0
// and still an index within the array.
Columns SkinMatrix(const Matrix4x4f* bones, const BoneWeights4& w)
{
    Columns m = LoadColumns(bones[w.boneIndex[0]]);
    const float4 w0 = Splat(w.weight[0]);
    for (int c = 0; c < 4; ++c)
        m.c[c] = m.c[c] * w0;
    for (int b = 1; b < 4; ++b)
    {
        const Columns mb = LoadColumns(bones[w.boneIndex[b]]);
        const float4 wb = Splat(w.weight[b]);
        for (int c = 0; c < 4; ++c)
            m.c[c] = m.c[c] + mb.c[c] * wb;
    }
    return m;
}

// Parts must be written front to back: the position may spill into the normal and the normal into
// the tangent. The normal is read after the position is stored, so the destination must not
// overlap the source.
template <int kParts, bool kExact>
inline void SkinVertex(const Columns& m, const unsigned char* source, unsigned char* destination)
{
    StoreVector3<kExact>(destination, TransformPoint(m, Load3(source)));
    if constexpr (kParts >= 2)
        StoreVector3<kExact>(destination + 12, TransformDirection(m, Load3(source + 12)));
    if constexpr (kParts == 3)
    {
        // The byte pointers promise no float alignment, hence the local copy. Lane w is taken from
        // the source, so a w of -1 stays -1 whatever the matrix.
        float tangent[4];
        std::memcpy(tangent, source + 24, sizeof(tangent));
        const float4 t = Load(tangent);
        Store(tangent, Select(LaneWMask(), t, TransformDirection(m, t)));
        std::memcpy(destination + 24, tangent, sizeof(tangent));
    }
}

// kParts: 1 position, 2 with normal, 3 with normal and tangent.
template <int kParts, class BoneRecord>
void Skin(const Matrix4x4f* bones, const void* sourceBegin, const void* sourceEnd, const BoneRecord* records,
          void* destinationBegin)
{
    constexpr size_t kSize = kParts == 1 ? 12 : kParts == 2 ? 24 : 40;
    const unsigned char* source = static_cast<const unsigned char*>(sourceBegin);
    const unsigned char* end = static_cast<const unsigned char*>(sourceEnd);
    // A reversed range has to stop here, since its negative length would turn into a huge size_t.
    if (source >= end)
        return;
    // Drops a trailing partial vertex: 100 bytes at 40 each give 2.
    const size_t count = static_cast<size_t>(end - source) / kSize;
    // With a count of 0, count - 1 below would wrap around.
    if (count == 0)
        return;
    unsigned char* destination = static_cast<unsigned char*>(destinationBegin);
    // Stops one short of the end: with a count of 3 it handles vertices 0 and 1.
    for (size_t i = 0; i + 1 < count; ++i)
        SkinVertex<kParts, false>(SkinMatrix(bones, records[i]), source + i * kSize, destination + i * kSize);
    const size_t last = count - 1;
    SkinVertex<kParts, true>(SkinMatrix(bones, records[last]), source + last * kSize, destination + last * kSize);
}
} // namespace

// The record is a bare bone index, so the matrix is used unweighted.
void SkinVertices1BonePosition(const Matrix4x4f* bones, const void* source, const void* sourceEnd,
                               const uint32_t* boneIndices, void* destination)
{
    Skin<1>(bones, source, sourceEnd, boneIndices, destination);
}

void SkinVertices1BonePositionNormal(const Matrix4x4f* bones, const void* source, const void* sourceEnd,
                                     const uint32_t* boneIndices, void* destination)
{
    Skin<2>(bones, source, sourceEnd, boneIndices, destination);
}

void SkinVertices1BonePositionNormalTangent(const Matrix4x4f* bones, const void* source, const void* sourceEnd,
                                            const uint32_t* boneIndices, void* destination)
{
    Skin<3>(bones, source, sourceEnd, boneIndices, destination);
}

void SkinVertices2BonesPosition(const Matrix4x4f* bones, const void* source, const void* sourceEnd,
                                const BoneWeights2* weights, void* destination)
{
    Skin<1>(bones, source, sourceEnd, weights, destination);
}

void SkinVertices2BonesPositionNormal(const Matrix4x4f* bones, const void* source, const void* sourceEnd,
                                      const BoneWeights2* weights, void* destination)
{
    Skin<2>(bones, source, sourceEnd, weights, destination);
}

void SkinVertices2BonesPositionNormalTangent(const Matrix4x4f* bones, const void* source, const void* sourceEnd,
                                             const BoneWeights2* weights, void* destination)
{
    Skin<3>(bones, source, sourceEnd, weights, destination);
}

// Reads one BoneWeights4 per vertex, in step with the source.
void SkinVertices4BonesPosition(const Matrix4x4f* bones, const void* source, const void* sourceEnd,
                                const BoneWeights4* weights, void* destination)
{
    Skin<1>(bones, source, sourceEnd, weights, destination);
}

void SkinVertices4BonesPositionNormal(const Matrix4x4f* bones, const void* source, const void* sourceEnd,
                                      const BoneWeights4* weights, void* destination)
{
    Skin<2>(bones, source, sourceEnd, weights, destination);
}

void SkinVertices4BonesPositionNormalTangent(const Matrix4x4f* bones, const void* source, const void* sourceEnd,
                                             const BoneWeights4* weights, void* destination)
{
    Skin<3>(bones, source, sourceEnd, weights, destination);
}
