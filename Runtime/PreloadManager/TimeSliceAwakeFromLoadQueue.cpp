#include "Runtime/PreloadManager/TimeSliceAwakeFromLoadQueue.h"
#include <cmath>
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/TimeTicks.h"

namespace
{
constexpr double kNanosecondsPerMillisecond = 1000000.0;
}

int32_t ElapsedMillisecondsRounded(uint64_t startTicks, uint64_t nowTicks)
{
    return static_cast<int32_t>(std::lround(TicksToMilliseconds(nowTicks - startTicks)));
}

float TicksToMilliseconds(uint64_t ticks)
{
    return static_cast<float>(static_cast<double>(ticks) * GetTicksToNanosecondsRatio() / kNanosecondsPerMillisecond);
}

TimeSliceAwakeFromLoadQueue::TimeSliceAwakeFromLoadQueue(uint64_t maxCapacity)
    : m_Uploads(kMemSerialization, maxCapacity, "time-sliced awake queue of uploads")
    , m_InstanceIDs(kMemSerialization, maxCapacity, "time-sliced awake queue of instance ids")
{
}

bool TimeSliceAwakeFromLoadQueue::AddUpload(const AsyncUploadHandle& upload, int32_t instanceID)
{
    return m_Uploads.Push(AsyncUploadRecord{upload, instanceID});
}

bool TimeSliceAwakeFromLoadQueue::AddInstanceID(int32_t instanceID)
{
    return m_InstanceIDs.Push(instanceID);
}

bool TimeSliceAwakeFromLoadQueue::IntegrateTimeSliced(int32_t budgetMs)
{
    PersistentManager& persistent = GetPersistentManager();
    const uint64_t start = GetTimeTicks();
    AsyncUploadRecord upload;
    while (ElapsedMillisecondsRounded(start, GetTimeTicks()) < budgetMs && m_Uploads.Peek(upload))
    {
        if (!AsyncUploadManager::IsUploadDone(upload.upload) || !persistent.TryLockLoadingSet())
            return false;
        persistent.IntegrateObject(upload.instanceID);
        m_Uploads.Pop();
    }
    int32_t instanceID = 0;
    while (ElapsedMillisecondsRounded(start, GetTimeTicks()) < budgetMs && m_InstanceIDs.Peek(instanceID))
    {
        if (!persistent.TryLockLoadingSet())
            return false;
        persistent.IntegrateObject(instanceID);
        m_InstanceIDs.Pop();
    }
    return IsEmpty();
}

bool TimeSliceAwakeFromLoadQueue::IsEmpty()
{
    return m_Uploads.IsEmpty() && m_InstanceIDs.IsEmpty();
}

void TimeSliceAwakeFromLoadQueue::Free()
{
    m_Uploads.Free();
    m_InstanceIDs.Free();
}
