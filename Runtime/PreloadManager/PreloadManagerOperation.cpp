/*
 * Loads a list of objects on the loading thread and feeds them to a queue that the main thread
 * drains in time slices. Ids the queue refuses go to a dropped list, which the main thread
 * integrates one by one once the load has been performed. The final main-thread step only frees
 * what both used.
 */
#include "Runtime/PreloadManager/PreloadManagerOperation.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/TimeTicks.h"

namespace
{
constexpr float kOperationLoadedProgress = 0.9f;
}

// The default for operations that cannot be split: the slice is ignored and the integration
// completes in one call.
bool PreloadManagerOperation::IntegrateMainThreadInSlice(TimeSlice&)
{
    IntegrateMainThread();
    return true;
}

LoadOperation::LoadOperation(MemLabelId label, MemLabelId listLabel)
    : PreloadManagerOperation(label), m_InstanceIDs(listLabel), m_DroppedInstanceIDs(kMemSerialization)
{
}

LoadOperation::~LoadOperation()
{
    // Needed here too, since a cancelled operation never reaches IntegrateMainThread.
    m_TimeSliceQueue.Free();
}

bool LoadOperation::IsDone()
{
    return GetState() == kOperationDone;
}

float LoadOperation::GetProgress()
{
    return m_Progress.load(std::memory_order_relaxed);
}

int LoadOperation::GetPriority()
{
    return m_Priority;
}

void LoadOperation::SetPriority(int priority)
{
    m_Priority = priority;
}

void LoadOperation::QueueLoadedObjectsForTimeSlices()
{
    dynamic_array<int32_t> pending(kMemTempAlloc);
    GetPersistentManager().ExtractTimeSliceAwakeQueue(pending);
    for (const int32_t id : pending)
        if (!m_TimeSliceQueue.AddInstanceID(id))
            m_DroppedInstanceIDs.push_back(id);
}

void LoadOperation::Perform()
{
    LoadProgress progress;
    progress.output = &m_Progress;
    progress.scale = kOperationLoadedProgress;
    progress.total = static_cast<float>(m_InstanceIDs.size());
    progress.AddCallback(&QueueLoadedObjectForAwakeCallback, &m_TimeSliceQueue);
    GetPersistentManager().LoadObjectsThreaded(m_InstanceIDs.data(), m_InstanceIDs.size(), &progress, true);
    // Runs after the load to collect ids still pending with the persistent manager. It must
    // precede the performed state, after which the main thread reads the dropped list.
    QueueLoadedObjectsForTimeSlices();
    m_InstanceIDs.clear_dealloc();
    SetProgress(1.0f);
}

bool LoadOperation::IntegrateTimeSliced(int32_t budgetMs)
{
    const uint64_t start = GetTimeTicks();
    if (!m_TimeSliceQueue.IntegrateTimeSliced(budgetMs))
        return false;
    // Until then the loading thread may still add to the dropped list.
    if (GetState() == kOperationQueued)
        return true;
    PersistentManager& persistent = GetPersistentManager();
    // The index survives between calls: if 3 of 5 dropped objects fit this budget, the next call
    // resumes at index 3.
    while (m_DroppedIntegrated < m_DroppedInstanceIDs.size() && ElapsedMillisecondsRounded(start, GetTimeTicks()) < budgetMs)
    {
        // Gives up instead of blocking the main thread; the index has not moved, so the same
        // object is tried again later.
        if (!persistent.TryLockLoadingSet())
            return false;
        persistent.IntegrateObject(m_DroppedInstanceIDs[m_DroppedIntegrated++]);
    }
    return m_DroppedIntegrated == m_DroppedInstanceIDs.size();
}

void LoadOperation::IntegrateMainThread()
{
    m_TimeSliceQueue.Free();
    m_DroppedInstanceIDs.clear_dealloc();
    m_DroppedIntegrated = 0;
}
