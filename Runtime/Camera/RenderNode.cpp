#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Jobs/Jobs.h"

const ShaderPropertySheet* RenderNode::GetPropertyBlock(int32_t subMesh) const
{
    if (!perSubMeshBlocks)
        return propertyBlock;
    const int32_t index = subMesh - firstSubMeshBlock;
    return subMeshBlocks && index >= 0 && index < subMeshBlockCount ? subMeshBlocks[index] : nullptr;
}

RenderNodeQueue::RenderNodeQueue() : m_Nodes(kMemRenderer), m_PendingFences(kMemRenderer)
{
}

RenderNodeQueue::~RenderNodeQueue()
{
    SyncPendingFences();
}

void RenderNodeQueue::AddJobFence(const JobFence& fence)
{
    if (fence.NamesGroup())
        m_PendingFences.push_back(fence);
}

void RenderNodeQueue::SyncPendingFences()
{
    for (JobFence& fence : m_PendingFences)
        SyncFence(fence);
    m_PendingFences.clear();
}
