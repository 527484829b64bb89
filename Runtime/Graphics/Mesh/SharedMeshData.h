#pragma once
// The reference-counted payload of a mesh that rendering code shares across
// threads: vertex bytes, indices and channel layout. The last release
// destroys the arrays and frees the record under its label.
#include <atomic>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Graphics/Mesh/VertexChannelsInfo.h"
#include "Runtime/Utilities/dynamic_array.h"

struct GfxBuffer;

// One sub-mesh as drawing reads it. Quad-list and strip sub-meshes also
// carry an equivalent triangle list.
struct SharedSubMesh
{
    uint32_t firstIndexByte = 0;
    uint32_t indexCount = 0;
    int32_t topology = 0;
    int32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t triangleListFirstByte = 0;
    uint32_t triangleListIndexCount = 0;
};

class SharedMeshData
{
public:
    // A record with one reference, allocated under the label.
    static SharedMeshData* Create(MemLabelId label);

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; destroys the record at zero.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }
    MemLabelId GetLabel() const { return m_Label; }

    dynamic_array<uint8_t>& GetVertexData() { return m_VertexData; }
    dynamic_array<uint16_t>& GetIndices() { return m_Indices; }
    VertexChannelsInfo& GetChannels() { return m_Channels; }
    const dynamic_array<uint8_t>& GetVertexData() const { return m_VertexData; }
    const dynamic_array<uint16_t>& GetIndices() const { return m_Indices; }
    const VertexChannelsInfo& GetChannels() const { return m_Channels; }
    dynamic_array<SharedSubMesh>& GetSubMeshes() { return m_SubMeshes; }
    const dynamic_array<SharedSubMesh>& GetSubMeshes() const { return m_SubMeshes; }
    // Bit c set for each channel c present in the layout.
    uint32_t GetAvailableChannels() const;
    // Bytes from one vertex to the next in the (single) vertex stream.
    uint32_t GetVertexStride() const;

    // The mesh's vertex bytes stay readable on the CPU.
    bool m_CPUAccess = true;
    // 0: 16-bit indices.
    uint8_t m_IndexFormat = 0;
    // The device copies (null while the mesh has none).
    GfxBuffer* m_GPUIndexBuffer = nullptr;
    GfxBuffer* m_GPUVertexBuffer = nullptr;

private:
    explicit SharedMeshData(MemLabelId label);
    ~SharedMeshData() = default;

    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount{1};
    dynamic_array<uint8_t> m_VertexData;
    dynamic_array<uint16_t> m_Indices;
    VertexChannelsInfo m_Channels;
    dynamic_array<SharedSubMesh> m_SubMeshes;
};
