#pragma once
// Mesh data built from arrays for the mesh shapes' tests: positions and the
// optional channels, 16- or 32-bit indices, sub-meshes of any topology and
// skin weights, and a shape module holding it as the snapshot of one
// emission.
#include <cstring>
#include <vector>
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "tests/Modules/ParticleSystem/Modules/ShapeSamplingSupport.h"

namespace ShapeMeshFixtures
{
struct SubMeshSpec
{
    int32_t topology;
    std::vector<uint32_t> indices;
};

// Owns one reference to the data it builds.
struct MeshData
{
    SharedMeshData* data = nullptr;

    MeshData() : data(SharedMeshData::Create(kMemTempAlloc)) {}
    ~MeshData() { data->Release(); }
    MeshData(const MeshData&) = delete;
    MeshData& operator=(const MeshData&) = delete;

    // Channels by mask; colours as four floats when asked, else four bytes.
    void SetVertices(const std::vector<Vector3f>& positions, uint32_t extraChannels = 0, bool floatColors = false)
    {
        ChannelFormatTable formats = kDefaultChannelFormats;
        if (floatColors)
            formats.channels[kShaderChannelColor] = {kChannelFormatFloat32, 4};
        const uint32_t mask = (1u << kShaderChannelPosition) | extraChannels;
        data->GetVertexData().Resize(uint32_t(positions.size()), mask, ~mask & kShaderChannelsAll, kChannelIndexOrder, formats);
        for (size_t v = 0; v < positions.size(); ++v)
            Write(kShaderChannelPosition, v, &positions[v], sizeof(Vector3f));
    }
    void Write(int channel, size_t vertex, const void* value, size_t size)
    {
        const StridedChannel element = data->GetVertexData().GetChannelPointer(channel);
        std::memcpy(element.pointer + vertex * element.stride, value, size);
    }
    // Each sub-mesh's indices follow the previous ones in the index buffer.
    void SetSubMeshes(const std::vector<SubMeshSpec>& subMeshes, bool use32Bit = false)
    {
        data->SetIndexFormat(use32Bit ? kMeshIndexFormat32 : kMeshIndexFormat16);
        const uint32_t size = use32Bit ? 4 : 2;
        dynamic_array<uint8_t>& buffer = data->GetIndexBuffer();
        buffer.clear();
        data->GetSubMeshes().clear();
        for (const SubMeshSpec& spec : subMeshes)
        {
            SubMesh subMesh;
            subMesh.firstByte = uint32_t(buffer.size());
            subMesh.indexCount = uint32_t(spec.indices.size());
            subMesh.topology = spec.topology;
            for (uint32_t index : spec.indices)
            {
                const uint16_t narrow = uint16_t(index);
                const uint8_t* bytes = use32Bit ? reinterpret_cast<const uint8_t*>(&index) : reinterpret_cast<const uint8_t*>(&narrow);
                for (uint32_t b = 0; b < size; ++b)
                    buffer.push_back(bytes[b]);
            }
            data->GetSubMeshes().push_back(subMesh);
        }
    }
};

// A right triangle with legs a and b in the XY plane at x offset `at`: area a b / 2.
inline std::vector<Vector3f> RightTriangle(float a, float b, float at = 0.0f)
{
    return {Vector3f(at, 0.0f, 0.0f), Vector3f(at + a, 0.0f, 0.0f), Vector3f(at, b, 0.0f)};
}

// A mesh shape sampling `slots` white, newborn particles from the data; the
// module holds the data as one emission's snapshot.
struct MeshSampling : ShapeSamplingSupport::ShapeSampling
{
    MeshSampling(SharedMeshData& mesh, size_t slots) : ShapeSampling(slots), data(&mesh)
    {
        shape.type = kShapeMesh;
        for (size_t i = 0; i < slots; ++i)
        {
            particles.color[i] = 0xFFFFFFFFu;
            particles.agePercent[i] = 0.0f;
        }
    }
    ~MeshSampling() { shape.FinishEmission(); }

    // The cache built for the module's settings; the data held for sampling.
    void Prepare()
    {
        shape.BuildEmissionCacheFrom(*data, nullptr);
        if (!shape.m_MeshDataSnapshot)
        {
            data->Retain();
            shape.m_MeshDataSnapshot = data;
        }
    }

    SharedMeshData* data;
};
} // namespace ShapeMeshFixtures
