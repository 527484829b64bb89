#pragma once
// The compressed stored form of a mesh: every vertex attribute quantized to a
// few bits over its range, normals and tangents as two components plus signs,
// skin weights in 31sts, indices at the bit length of the largest.
#include <cstdint>
#include "Runtime/Graphics/Mesh/PackedBitVector.h"

class Mesh;

// Bits per attribute of a compression level (-1 at level 0, off).
struct MeshCompressionBits
{
    int32_t position;
    int32_t normal;
    int32_t uv;
    int32_t color;
};
MeshCompressionBits GetMeshCompressionBits(int32_t level);

struct CompressedMesh
{
    PackedFloatVector m_Vertices;
    PackedFloatVector m_UV;
    PackedFloatVector m_Normals;
    PackedIntVector m_NormalSigns;
    PackedFloatVector m_Tangents;
    PackedIntVector m_TangentSigns;
    PackedFloatVector m_FloatColors;
    PackedIntVector m_Weights;
    PackedIntVector m_BoneIndices;
    PackedIntVector m_Triangles;
    // 4 bits per texture coordinate channel: bit 2 present, bits 0-1 dimension - 1.
    uint32_t m_UVInfo = 0;

    void Compress(const Mesh& mesh, const MeshCompressionBits& bits);
    // The mesh's vertices, indices and bone weights from the packed arrays;
    // false ("Corrupt compressed mesh" logged, the mesh unchanged) when the
    // item counts, bit sizes or byte counts disagree.
    bool Decompress(Mesh& mesh) const;
    bool IsValid() const;

    static const char* GetTypeString() { return "CompressedMesh"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
