/*
 * Splits a task's items into block ranges for the current worker count, then either runs the
 * blocks on the calling thread or schedules one job per block. Immediate tasks keep the resulting
 * fence and are waited for through Sync; chained tasks pass fences along, each Schedule call
 * taking its predecessor's and returning what the next must wait for. Jobs find their items by
 * handing their block index to Block.
 */
#include "External/Rigid2D/Rigid2D/Jobs/r2Task.h"
#include <atomic>
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Jobs/Jobs.h"

namespace r2TaskDetail
{
// Negative means no override; 0 is a real override that forces inline runs.
std::atomic<int> gWorkerCountOverride{-1};

r2BlockItems ItemsOf(const BlockRange& range)
{
    // Half-open: a start of 64 with a size of 32 gives {64, 96}.
    const auto begin = static_cast<int32_t>(range.startIndex);
    return {begin, begin + static_cast<int32_t>(range.rangeSize)};
}

int Split(BlockRange* ranges, int32_t itemCount, int32_t itemsPerJob)
{
    // A per-job count below 1 splits into nothing, as the settings never allow.
    if (itemsPerJob < 1)
        return 0;
    // The unsigned casts need a non-negative itemCount; both callers return early on zero or less.
    return SplitIntoBlockRangesForWorkerCount(ranges, static_cast<uint64_t>(itemCount),
                                              static_cast<uint64_t>(itemsPerJob), r2GetTaskWorkerCount());
}
} // namespace r2TaskDetail

bool r2TasksRunInline()
{
    // A positive override cannot force scheduling when there is no queue.
    return GetJobQueue() == nullptr || r2GetTaskWorkerCount() == 0;
}

int r2GetTaskWorkerCount()
{
    const int forced = r2TaskDetail::gWorkerCountOverride.load();
    return forced >= 0 ? forced : GetJobQueueThreadCount();
}

void r2SetTaskWorkerCountOverride(int workers)
{
    r2TaskDetail::gWorkerCountOverride.store(workers < 0 ? -1 : workers);
}

void r2RangedTask::Run(JobForEachFunc job, bool wait)
{
    RunSplit(job, wait, false);
}

void r2RangedTask::RunSingleBlockHere(JobForEachFunc job)
{
    RunSplit(job, false, true);
}

void r2RangedTask::RunSplit(JobForEachFunc job, bool wait, bool singleBlockHere)
{
    // Cleared first so an early return doesn't leave the previous run's count behind.
    m_blockCount = 0;
    const int32_t count = GetItemCount();
    if (count <= 0)
        return;
    m_blockCount = r2TaskDetail::Split(m_ranges, count, m_itemsPerJob);
    if (m_blockCount == 0)
        return;
    if (r2TasksRunInline() || (singleBlockHere && m_blockCount == 1))
    {
        for (int block = 0; block < m_blockCount; ++block)
            job(this, static_cast<uint32_t>(block));
        return;
    }
    // The jobs receive this task's address, so it must outlive them.
    ScheduleJobForEach(m_fence, job, this, static_cast<uint32_t>(m_blockCount), nullptr, kJobScheduleReleaseNow);
    if (wait)
        Sync();
}

void r2RangedTask::Sync()
{
    // Inline runs leave the fence untouched, so there may be nothing to wait for.
    if (m_fence.NamesGroup())
        SyncFence(m_fence);
}

r2BlockItems r2RangedTask::Block(uint32_t block) const
{
    return r2TaskDetail::ItemsOf(m_ranges[block]);
}

JobFence r2BatchTask::ScheduleSingle(JobFunc job, const JobFence& dependsOn)
{
    if (m_batch == nullptr)
    {
        job(this);
        // The job has already finished, so the next task needs only the earlier dependency.
        return dependsOn;
    }
    m_fence = JobFence();
    m_batch->ScheduleJob(m_fence, job, this, &dependsOn);
    return m_fence;
}

JobFence r2BatchRangedTask::ScheduleRanged(JobForEachFunc job, const JobFence& dependsOn)
{
    m_blockCount = 0;
    const int32_t count = GetItemCount();
    if (count < 1)
        return dependsOn;
    m_blockCount = r2TaskDetail::Split(m_ranges, count, m_itemsPerJob);
    if (m_blockCount == 0)
        return dependsOn;
    if (m_batch == nullptr)
    {
        for (int block = 0; block < m_blockCount; ++block)
            job(this, static_cast<uint32_t>(block));
        return dependsOn;
    }
    m_fence = JobFence();
    m_batch->ScheduleJobForEach(m_fence, job, this, static_cast<uint32_t>(m_blockCount), nullptr, &dependsOn);
    return m_fence;
}

r2BlockItems r2BatchRangedTask::Block(uint32_t block) const
{
    return r2TaskDetail::ItemsOf(m_ranges[block]);
}
