#pragma once
// A mesh kept on the CPU (class 43): vertex channels, sub-meshes over one
// index buffer of 16- or 32-bit indices, and bounds. Every change checks its
// input and logs against the mesh's instance id, leaving the mesh as it was.
#include <cstdint>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDevice;
class SharedMeshData;
struct MeshDrawInfo;

// Vertex channels in the order scripts number them.
enum MeshChannel : int32_t
{
    kMeshChannelVertex = 0,
    kMeshChannelNormal = 1,
    kMeshChannelTangent = 2,
    kMeshChannelColor = 3,
    kMeshChannelTexCoord0 = 4, // sets 0-7 are 4-11
    kMeshChannelBlendWeight = 12,
    kMeshChannelBlendIndices = 13,
    kMeshChannelCount = 14,
};

// Element formats of a channel: float components, or unsigned normalised bytes.
enum MeshChannelFormat : int32_t
{
    kMeshChannelFloat = 0,
    kMeshChannelUNorm8 = 2,
};

struct MeshSubMesh
{
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    int32_t baseVertex = 0;
    int32_t topology = 0; // 0 triangles
    AABB localAABB{};
};

class Mesh : public NamedObject
{
public:
    Mesh(MemLabelId label, ObjectCreationMode mode);
    ~Mesh() override = default;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    // The draw of one sub-mesh of shared mesh data (the index clamped to the
    // sub-meshes there are); false when the data has no device buffers or no
    // sub-meshes.
    static bool PrepareSubMeshDraw(const SharedMeshData& data, GfxDevice& device, int32_t subMesh, uint32_t channelMask, MeshDrawInfo& out);

    bool m_IsReadable = true;

    uint32_t GetVertexCount() const { return m_VertexCount; }
    bool HasChannel(int32_t channel) const;
    int32_t GetChannelFormat(int32_t channel) const { return m_Channels[channel].format; }
    int32_t GetChannelDimension(int32_t channel) const { return m_Channels[channel].dimension; }
    const uint8_t* GetChannelData(int32_t channel) const { return m_Channels[channel].data.data(); }

    // Resizes the vertices to the count and copies the positions, unless a
    // sub-mesh references a vertex at or past the count; the bounds follow
    // when the count changed.
    bool SetVertices(const Vector3f* positions, uint32_t count);
    // Replaces a non-position channel with count elements (the vertex count)
    // of the format and dimension.
    void SetChannel(int32_t channel, int32_t format, int32_t dimension, const void* data);
    void RemoveChannel(int32_t channel);
    // The channel converted to dimension floats per vertex (missing
    // components 0, bytes divided by 255); out holds vertex count × dimension.
    void GetChannelFloats(int32_t channel, int32_t dimension, float* out) const;

    int32_t GetSubMeshCount() const { return static_cast<int32_t>(m_SubMeshes.size()); }
    const MeshSubMesh& GetSubMesh(int32_t index) const { return m_SubMeshes[index]; }
    void SetSubMeshCount(int32_t count);
    bool Uses32BitIndices() const { return m_Uses32BitIndices; }
    // The sub-mesh's indices, its base vertex added when asked; false (and
    // logged) for a sub-mesh out of range.
    bool GetIndices(int32_t subMesh, bool addBaseVertex, dynamic_array<uint32_t>& out) const;
    // The checks and messages scripts see; true when the indices were replaced.
    bool SetIndices(const int32_t* indices, uint32_t count, int32_t subMesh, int32_t topology, bool calculateBounds,
                    int32_t baseVertex);

    // Drops sub-meshes and indices; keeps the channel layout at vertex count
    // 0, or drops every channel.
    void Clear(bool keepVertexLayout);
    const AABB& GetBounds() const { return m_Bounds; }
    void RecalculateBounds();
    void RecalculateNormals();

private:
    struct Channel
    {
        int32_t format = 0;
        int32_t dimension = 0; // 0: the mesh has no such channel
        dynamic_array<uint8_t> data{kMemVertexData};
    };
    uint32_t ReadIndex(uint32_t position) const;
    void StoreIndices(uint32_t first, uint32_t replacedCount, const int32_t* indices, uint32_t count);
    void ResizeVertices(uint32_t count);
    void RecalculateSubMeshBounds(MeshSubMesh& subMesh) const;
    bool IndicesFitVertexCount(uint32_t vertexCount) const;
    void LogError(const char* message, int32_t line) const;

    Channel m_Channels[kMeshChannelCount];
    uint32_t m_VertexCount = 0;
    dynamic_array<MeshSubMesh> m_SubMeshes{kMemGeometry};
    dynamic_array<uint8_t> m_IndexBuffer{kMemGeometry};
    bool m_Uses32BitIndices = false;
    AABB m_Bounds{};
};

// The channel's name in messages ("vertices", "normals", "uv2" ...); "" outside.
const char* GetMeshChannelMessageName(int32_t channel);
