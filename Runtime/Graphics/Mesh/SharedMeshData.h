#pragma once
// The reference-counted payload of a mesh that rendering code shares across
// threads: vertex bytes, indices and channel layout. The last release
// destroys the arrays and frees the record under its label.
#include <atomic>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Graphics/Mesh/VertexChannelsInfo.h"
#include "Runtime/Utilities/dynamic_array.h"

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

private:
    explicit SharedMeshData(MemLabelId label);
    ~SharedMeshData() = default;

    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount{1};
    dynamic_array<uint8_t> m_VertexData;
    dynamic_array<uint16_t> m_Indices;
    VertexChannelsInfo m_Channels;
};
