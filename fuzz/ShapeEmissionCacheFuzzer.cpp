// Builds a mesh shape's emission cache from arbitrary mesh data (channels
// and their formats, vertex bytes with any floats, 16- or 32-bit indices,
// sub-meshes of any range and topology, bind poses and skin weights), then
// emits particles from it, skinned or not, in every placement: nothing may
// read outside the data; data that cannot be read is refused with the
// shape module's warning.
//
// Byte 0: bit 0 32-bit indices, bit 1 skinned, bit 2 one sub-mesh only,
// bits 3-4 the placement, bits 5-6 the spawn mode, bit 7 mesh colours.
// Bytes 1-6: vertex count, position, normal, colour and blend-index format
// choices, bind poses. Byte 7: sub-mesh count (at most 3), then 7 bytes per
// sub-mesh: topology, first byte (2), index count (2), base vertex, material
// index. Then the vertex bytes, an index byte count (2) and the indices, a
// word count and the variable skin weights.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "fuzz/Support/FuzzObjectModel.h"
#include "Modules/ParticleSystem/Modules/ShapeModule.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Graphics/Mesh/MeshSkinning.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/Matrix3x3.h"

namespace
{
class FuzzReader
{
public:
    FuzzReader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    uint8_t Byte() { return m_Position < m_Size ? m_Data[m_Position++] : 0; }
    uint16_t Short() { return uint16_t(Byte() | (Byte() << 8)); }
    uint32_t Word() { return uint32_t(Short()) | (uint32_t(Short()) << 16); }
    void Bytes(uint8_t* out, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            out[i] = Byte();
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
};

const ChannelFormatDesc kPositionChoices[] = {{kChannelFormatFloat32, 3}, {kChannelFormatFloat16, 3}, {kChannelFormatFloat32, 2},
                                              {kChannelFormatFloat32, 4}};
const ChannelFormatDesc kColorChoices[] = {{kChannelFormatUNorm8, 4}, {kChannelFormatFloat32, 4}, {kChannelFormatFloat16, 4},
                                           {kChannelFormatUNorm8, 2}};
const ChannelFormatDesc kBlendIndexChoices[] = {{kChannelFormatUInt32, 4}, {kChannelFormatUInt8, 4}, {kChannelFormatFloat32, 1},
                                                {kChannelFormatSInt16, 2}};

// A channel chosen by the low bits, absent when bit 2 is clear.
bool ChooseChannel(uint8_t choice, const ChannelFormatDesc (&formats)[4], ChannelFormatTable& table, int channel, uint32_t& mask)
{
    if (!(choice & 4))
        return false;
    table.channels[channel] = formats[choice & 3];
    mask |= 1u << channel;
    return true;
}

SharedMeshData* ReadMeshData(FuzzReader& in, uint8_t flags, int32_t& materialIndex)
{
    SharedMeshData* data = SharedMeshData::Create(kMemTempAlloc);
    const uint32_t vertexCount = in.Byte();
    ChannelFormatTable formats = kDefaultChannelFormats;
    uint32_t mask = 0;
    formats.channels[kShaderChannelPosition] = kPositionChoices[in.Byte() & 3];
    mask |= 1u << kShaderChannelPosition;
    ChooseChannel(in.Byte(), kPositionChoices, formats, kShaderChannelNormal, mask);
    ChooseChannel(in.Byte(), kColorChoices, formats, kShaderChannelColor, mask);
    ChooseChannel(in.Byte(), kBlendIndexChoices, formats, kShaderChannelBlendIndices, mask);
    data->GetBindPoses().resize_filled(in.Byte() & 7, Matrix4x4f().SetIdentity());
    data->GetVertexData().Resize(vertexCount, mask, ~mask & kShaderChannelsAll, kChannelIndexOrder, formats);

    const uint32_t subMeshCount = in.Byte() & 3;
    for (uint32_t s = 0; s < subMeshCount; ++s)
    {
        SubMesh subMesh;
        subMesh.topology = in.Byte() & 7;
        subMesh.firstByte = in.Short();
        subMesh.indexCount = in.Short();
        subMesh.baseVertex = in.Byte();
        materialIndex = in.Byte() & 3;
        data->GetSubMeshes().push_back(subMesh);
    }
    VertexData& vertices = data->GetVertexData();
    if (vertices.GetDataPointer())
        in.Bytes(vertices.GetDataPointer(), size_t(vertices.GetDataSize()));
    data->SetIndexFormat(flags & 1 ? kMeshIndexFormat32 : kMeshIndexFormat16);
    dynamic_array<uint8_t>& indices = data->GetIndexBuffer();
    indices.resize_uninitialized(in.Short() & 0x3FF);
    in.Bytes(indices.data(), indices.size());
    const uint32_t words = in.Byte();
    for (uint32_t i = 0; i < words; ++i)
        data->GetVariableBoneCountWeights().m_Data.push_back(in.Word());
    return data;
}

// The skin of identity bones over the data's weights, one bone count per flag.
MeshSkinningData* SkinOf(SharedMeshData& data, int32_t bonesPerVertex)
{
    const int32_t boneCount = int32_t(data.GetBindPoses().size());
    MeshSkinningData* skin = MeshSkinning::AllocateSkinData(boneCount, 0);
    if (!skin)
        return nullptr;
    skin->vertexCount = int32_t(data.GetVertexCount());
    if (boneCount > 0 && data.HasBoneWeights())
    {
        skin->bonesPerVertex = bonesPerVertex;
        skin->boneCount = boneCount;
        skin->boneWeights = data.GetBoneWeights(bonesPerVertex);
        for (int32_t b = 0; b < boneCount; ++b)
            skin->cachedPose[b].SetIdentity();
    }
    return skin;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return StartFuzzObjectModel() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    FuzzReader in(bytes, size);
    const uint8_t flags = in.Byte();
    int32_t materialIndex = 0;
    SharedMeshData* data = ReadMeshData(in, flags, materialIndex);
    const bool skinned = (flags & 2) != 0;
    {
        ShapeModule shape(kMemTempAlloc);
        shape.type = skinned ? kShapeSkinnedMeshRenderer : kShapeMesh;
        shape.m_UseMeshMaterialIndex = (flags & 4) != 0;
        shape.m_MeshMaterialIndex = materialIndex;
        shape.placementMode = (flags >> 3) & 3;
        shape.m_MeshSpawn.mode = (flags >> 5) & 3;
        shape.m_MeshSpawn.spread = 0.25f;
        shape.m_UseMeshColors = (flags & 0x80) != 0;
        shape.m_MeshNormalOffset = 0.5f;
        shape.BuildEmissionCacheFrom(*data, nullptr);
        if (!shape.m_Primitives.empty())
        {
            data->Retain();
            shape.m_MeshDataSnapshot = data;
            if (skinned)
            {
                static const int32_t kBonesPerVertex[4] = {1, 2, 4, 255};
                shape.m_SkinningSnapshot = SkinOf(*data, kBonesPerVertex[(flags >> 5) & 3]);
            }
            ParticleSystemParticles particles(kMemTempAlloc);
            particles.Resize(8);
            for (size_t i = 0; i < 8; ++i)
            {
                for (int a = 0; a < 3; ++a)
                    particles.position[a][i] = particles.velocity[a][i] = 0.0f;
                particles.color[i] = 0xFFFFFFFFu;
                particles.agePercent[i] = 0.0f;
            }
            ParticleSystemState state(kMemTempAlloc);
            EmissionTiming timing;
            timing.fractionStep = 0.125f;
            Matrix3x3f emitter;
            emitter.SetIdentity();
            shape.m_LoopPosition[kShapeLoopMeshSpawn][0] = 1.3;
            shape.SampleShape(state, particles, timing, emitter, 0, true, 8);
            shape.FinishEmission();
        }
    }
    data->Release();
    return 0;
}
