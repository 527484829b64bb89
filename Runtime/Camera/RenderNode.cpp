/*
 * Collects the fences of jobs that read a queue's nodes and waits for them on request, at the
 * latest in the destructor.
 */
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Jobs/Jobs.h"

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
