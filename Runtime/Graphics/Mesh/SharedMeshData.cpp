#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include <algorithm>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/Mesh/BatchVertexLayout.h"

SharedMeshData::SharedMeshData(MemLabelId label) : m_Label(label), m_VertexData(label), m_Indices(label), m_SubMeshes(label) {}

uint32_t SharedMeshData::GetAvailableChannels() const
{
    uint32_t mask = 0;
    for (int c = 0; c < kVertexChannelCount; ++c)
        if (m_Channels.channels[c].IsValid())
            mask |= 1u << c;
    return mask;
}

uint32_t SharedMeshData::GetVertexStride() const
{
    uint32_t stride = 0;
    for (const ChannelInfo& channel : m_Channels.channels)
        if (channel.IsValid() && channel.stream == 0)
            stride = std::max(stride, uint32_t(channel.offset) + GetVertexFormatSize(channel.format) * (channel.dimension & 0xF));
    return stride;
}

SharedMeshData* SharedMeshData::Create(MemLabelId label)
{
    void* memory = AllocateMemory(sizeof(SharedMeshData), alignof(SharedMeshData), label, 0,
                                  "Runtime/Graphics/Mesh/SharedMeshData", __LINE__);
    return new (memory) SharedMeshData(label);
}

void SharedMeshData::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    const MemLabelId label = m_Label;
    this->~SharedMeshData();
    FreeMemory(this, label);
}
