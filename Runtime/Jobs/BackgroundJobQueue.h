#pragma once
// A second job queue of sixteen low-priority workers for long work, plus a
// queue of jobs that any thread posts for the main thread, which runs them in
// ExecuteMainThreadJobs once per frame.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Jobs/JobTypes.h"

class AtomicQueue;
class AtomicStack;
class JobQueue;

class BackgroundJobQueue
{
public:
    static constexpr int kWorkerCount = 16;
    static constexpr size_t kWorkerTempAllocatorSize = 32768;

    explicit BackgroundJobQueue(MemLabelId label);
    ~BackgroundJobQueue();
    BackgroundJobQueue(const BackgroundJobQueue&) = delete;
    BackgroundJobQueue& operator=(const BackgroundJobQueue&) = delete;

    JobFence ScheduleDependentJob(JobFunc function, void* userData, const JobFence& dependsOn, uint32_t flags = 0);
    bool IsFenceDone(const JobFence& fence) const;
    void WaitForFence(JobFence& fence);

    // Any thread; the function runs on the main thread in ExecuteMainThreadJobs.
    void ScheduleMainThreadJob(JobFunc function, void* userData);
    void ExecuteMainThreadJobs();

    JobQueue& GetQueue() const { return *m_Queue; }
    MemLabelId GetLabel() const { return m_Label; }

private:
    JobQueue* m_Queue;
    AtomicQueue* m_MainThreadJobs;
    AtomicStack* m_NodePool;
    MemLabelId m_Label;
};

BackgroundJobQueue* GetBackgroundJobQueue();
void CreateBackgroundJobQueue(MemLabelId label);
void DestroyBackgroundJobQueue();
