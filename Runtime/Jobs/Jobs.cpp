/*
 * Keeps one process-wide job queue behind free functions. Schedule calls turn their flags and
 * dependency into a fence and a mode, pass both to the queue and hand back the fence it returns;
 * the sync calls wait on such a fence and clear it. A call that is about to overwrite a caller's
 * fence first waits for the group it names, so scheduling can block. Scheduling needs the queue to
 * exist, while waits and queries accept its absence and count fences as done.
 */
#include "Runtime/Jobs/Jobs.h"
#include <algorithm>
#include <new>
#include "Platform/Device/DeviceInfo.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Jobs/Internal/JobGroup.h"
#include "Runtime/Jobs/Internal/JobQueue.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Jobs/Internal/JobQueue";
constexpr int kMaxJobWorkers = 128;
constexpr size_t kJobWorkerTempAllocatorSize = 262144;

JobQueue* gJobQueue = nullptr;

JobQueue& Queue()
{
    return *gJobQueue;
}

// The dependency a schedule call gives its group.
JobFence DependencyFor(const JobFence& dependsOn, uint32_t flags)
{
    // A dependency that names a group wins even over kJobScheduleNoDependency; the flag only drops
    // the fallback to the root fence.
    if (dependsOn.NamesGroup())
        return dependsOn;
    return (flags & kJobScheduleNoDependency) ? JobFence() : Queue().GetRootFence();
}

int ModeOf(uint32_t flags)
{
    // Clears just the no-dependency bit: flags 3 become mode 1, kJobScheduleReleaseNow.
    return static_cast<int>(flags & ~static_cast<uint32_t>(kJobScheduleNoDependency));
}

void SyncOutFence(JobFence& out)
{
    if (out.NamesGroup())
        SyncFence(out, kJobWaitRunJobs);
}
}

int ComputeJobQueueWorkerCount(int requested, int processorCount)
{
    // Only -1 selects the automatic count: 8 processors give 7 workers, 1 processor gives 0, which
    // the next line raises to 1. A request for 0 also ends as 1, and 500 as 128.
    const int count = requested == -1 ? processorCount - 1 : requested;
    return std::max(std::clamp(count, 0, kMaxJobWorkers), 1);
}

void CreateJobQueue(const char* threadName, const char* workerName, int workerCount)
{
    if (gJobQueue)
        return;
    EnsureJobPools();
    const int workers = ComputeJobQueueWorkerCount(workerCount, static_cast<int>(GetProcessorCount()));
    void* const memory = AllocateMemory(sizeof(JobQueue), alignof(JobQueue), kMemNewDelete, 0, kSourceFile, __LINE__);
    gJobQueue = new (memory) JobQueue(workers, kJobWorkerTempAllocatorSize, -1, 3, threadName, workerName);
}

void DestroyJobQueue()
{
    if (gJobQueue)
    {
        // The queue was built by placement new, so its destructor is called by hand and the memory
        // goes back under the label it was allocated with.
        gJobQueue->~JobQueue();
        FreeMemory(gJobQueue, kMemNewDelete);
        gJobQueue = nullptr;
    }
    // The background queue's groups come from the same pools: they go with
    // whichever queue is destroyed last.
    if (!GetBackgroundJobQueue())
        DestroyJobPools();
}

JobQueue* GetJobQueue()
{
    return gJobQueue;
}

int GetJobQueueThreadCount()
{
    return gJobQueue ? gJobQueue->GetWorkerCount() : 0;
}

void ScheduleJob(JobFence& out, JobFunc function, void* userData, uint32_t flags)
{
    SyncOutFence(out);
    out = Queue().CreateSingleJobGroup(function, userData, DependencyFor(JobFence(), flags), ModeOf(flags));
}

JobFence ScheduleJob(JobFunc function, void* userData, uint32_t flags)
{
    return Queue().CreateSingleJobGroup(function, userData, DependencyFor(JobFence(), flags), ModeOf(flags));
}

void ScheduleJobDepends(JobFence& out, JobFunc function, void* userData, const JobFence& dependsOn, uint32_t flags)
{
    // If dependsOn is the same object as out, this wait clears both, and the new group falls back
    // to the root fence; the earlier group is complete by then.
    SyncOutFence(out);
    out = Queue().CreateSingleJobGroup(function, userData, DependencyFor(dependsOn, flags), ModeOf(flags));
}

void ScheduleJobList(JobFence& out, const JobListEntry* jobs, uint32_t count, const JobFence& dependsOn, uint32_t flags)
{
    // An empty list leaves out untouched: it is neither waited for nor cleared, and may still name
    // an earlier group.
    if (count == 0)
        return;
    SyncOutFence(out);
    out = Queue().CreateJobListGroup(jobs, count, DependencyFor(dependsOn, flags), ModeOf(flags));
}

void ScheduleJobList(JobFence& out, const JobListEntry* jobs, uint32_t count, uint32_t flags)
{
    ScheduleJobList(out, jobs, count, JobFence(), flags);
}

void ScheduleJobForEach(JobFence& out, JobForEachFunc function, void* userData, uint32_t count, JobFunc completion, uint32_t flags)
{
    ScheduleJobForEachDepends(out, function, userData, count, completion, JobFence(), flags);
}

void ScheduleJobForEachDepends(JobFence& out, JobForEachFunc function, void* userData, uint32_t count, JobFunc completion,
                               const JobFence& dependsOn, uint32_t flags)
{
    SyncOutFence(out);
    out = Queue().CreateForEachGroup(function, userData, count, completion, DependencyFor(dependsOn, flags), ModeOf(flags));
}

void SyncFence(JobFence& fence, int mode)
{
    if (gJobQueue)
        gJobQueue->WaitForGroup(fence.group, fence.tag, mode);
    // Cleared even without a queue, so syncing the same fence again finds a complete one.
    fence = JobFence();
}

void WaitForFence(const JobFence& fence)
{
    if (gJobQueue)
        gJobQueue->WaitForGroup(fence.group, fence.tag, kJobWaitRunJobs);
}

void SyncFenceNoWorkSteal(JobFence& fence)
{
    if (!fence.NamesGroup())
        return;
    SyncFence(fence, kJobWaitNoJobs);
}

void SyncFences(const JobFence* fences, int count)
{
    if (count <= 0 || !gJobQueue)
        return;
    // One group depending on all the fences allows a single wait; the caller's fences are read,
    // not cleared.
    JobFence combined = gJobQueue->ScheduleDependencyGroup(fences, count, nullptr, nullptr, kMemTempJobAlloc);
    SyncFence(combined, kJobWaitRunJobs);
}

bool IsFenceDone(const JobFence& fence)
{
    return !gJobQueue || gJobQueue->IsFenceDone(fence);
}

void CombineFences(JobFence& out, JobBatch& batch, const JobFence* fences, int count, MemLabelId label)
{
    if (count <= 0)
    {
        out = JobFence();
        return;
    }
    // Both group and tag must match. A single fence skips the loop and is copied as it is, without
    // a new group.
    bool allEqual = true;
    for (int i = 1; i < count && allEqual; ++i)
        allEqual = fences[i] == fences[0];
    if (allEqual)
    {
        out = fences[0];
        return;
    }
    // Only this path kicks the batch; the two early returns leave its jobs waiting.
    batch.KickJobs();
    out = batch.GetQueue().ScheduleDependencyGroup(fences, count, nullptr, nullptr, label);
}

bool ExecuteOneJobQueueJob()
{
    return gJobQueue && gJobQueue->ExecuteOneJob();
}
