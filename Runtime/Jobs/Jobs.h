#pragma once
// The main job queue and the calls engine code schedules and waits with.
// Schedule calls take the out fence by reference: a fence that still names a
// running group is waited for first, so a fence variable is never overwritten
// while its group runs.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Jobs/JobTypes.h"

class JobQueue;
class JobBatch;

// Creates the pools and the main queue. A worker count of -1 takes the
// processor count minus one; the count is clamped to 0..128, then raised to 1.
void CreateJobQueue(const char* threadName, const char* workerName, int workerCount);
// Destroys the main queue, then the pools with everything they hold.
void DestroyJobQueue();
JobQueue* GetJobQueue();
int GetJobQueueThreadCount();
// The worker count CreateJobQueue uses for a request on a device.
int ComputeJobQueueWorkerCount(int requested, int processorCount);

void ScheduleJob(JobFence& out, JobFunc function, void* userData, uint32_t flags = 0);
JobFence ScheduleJob(JobFunc function, void* userData, uint32_t flags = 0);
void ScheduleJobDepends(JobFence& out, JobFunc function, void* userData, const JobFence& dependsOn, uint32_t flags = 0);
// Count different jobs in one group; count 0 schedules nothing and leaves out alone.
void ScheduleJobList(JobFence& out, const JobListEntry* jobs, uint32_t count, const JobFence& dependsOn, uint32_t flags = 0);
void ScheduleJobList(JobFence& out, const JobListEntry* jobs, uint32_t count, uint32_t flags = 0);
// Iteration i calls function(userData, i); the completion (may be null) runs
// once with the same user data after the last iteration, before the fence completes.
void ScheduleJobForEach(JobFence& out, JobForEachFunc function, void* userData, uint32_t count, JobFunc completion,
                        uint32_t flags = 0);
void ScheduleJobForEachDepends(JobFence& out, JobForEachFunc function, void* userData, uint32_t count, JobFunc completion,
                               const JobFence& dependsOn, uint32_t flags = 0);

// Waits (mode 0 runs jobs meanwhile) and clears the fence.
void SyncFence(JobFence& fence, int mode = kJobWaitRunJobs);
// Waits in mode 0 and leaves the fence alone.
void WaitForFence(const JobFence& fence);
// Waits without running jobs and clears the fence when it named a group.
void SyncFenceNoWorkSteal(JobFence& fence);
// Waits for all of them through one dependency group.
void SyncFences(const JobFence* fences, int count);
// True when no queue exists, the fence names no group, or its group completed.
bool IsFenceDone(const JobFence& fence);
// Fence of a dependency group over the fences (batch kicked first); a count of 0
// gives {null, 0} and equal fences give the first one.
void CombineFences(JobFence& out, JobBatch& batch, const JobFence* fences, int count, MemLabelId label);
// Runs one ready job or releases one queued group; true when it did.
bool ExecuteOneJobQueueJob();
