#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"

SharedMeshData::SharedMeshData(MemLabelId label) : m_Label(label), m_VertexData(label), m_Indices(label) {}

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
