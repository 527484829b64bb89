#pragma once
// The task bases of the job-based world step. An immediate task is built on
// the stepping thread's stack, splits its items into block ranges, runs one
// job per block and, once they are done, lets the stepping thread apply what
// the jobs collected. A chained task belongs to an island solver and puts its
// jobs into the solver's batch behind the task before it.
#include <cstdint>
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class JobBatch;
class r2World;

// The worker count tasks split for: the job queue's, unless fixed by
// r2SetTaskWorkerCountOverride (tests fake counts; -1 goes back to the queue's).
int r2GetTaskWorkerCount();
void r2SetTaskWorkerCountOverride(int workers);
// With no job queue or a worker count of 0, tasks run their blocks on the
// calling thread, in block order.
bool r2TasksRunInline();

// The item range one block of a split covers.
struct r2BlockItems
{
    int32_t begin;
    int32_t end;
};

class r2Task
{
public:
    explicit r2Task(r2World* world) : m_world(world) {}

    JobFence m_fence;
    r2World* m_world;

protected:
    ~r2Task() = default;
};

class r2RangedTask : public r2Task
{
public:
    r2RangedTask(r2World* world, int32_t itemsPerJob) : r2Task(world), m_itemsPerJob(itemsPerJob) {}

    virtual void Execute() = 0;
    virtual int32_t GetItemCount() const = 0;

    // Splits the items and schedules one job per block; with no job queue the
    // blocks run here, in order. Nothing is scheduled for no items.
    void Run(JobForEachFunc job, bool wait);
    // As Run without waiting, except that a split into a single block runs on
    // this thread at once: for tasks whose caller syncs them straight away,
    // where the trip through the queue would only be waited for.
    void RunSingleBlockHere(JobForEachFunc job);
    // Waits for the last Run and empties the fence.
    void Sync();
    r2BlockItems Block(uint32_t block) const;

    int32_t m_itemsPerJob;
    int32_t m_blockCount = 0;
    BlockRange m_ranges[kMaxBlockRanges];

protected:
    ~r2RangedTask() = default;

private:
    void RunSplit(JobForEachFunc job, bool wait, bool singleBlockHere);
};

// One list per block, so no two jobs share one. A job prepares its own list
// before its first append.
template <class T>
struct r2BlockLists
{
    r2BlockLists()
    {
        for (dynamic_array<T>& list : lists)
            list = dynamic_array<T>(kMemDynamicArray);
    }
    // Empty, relabelled for job memory and reserved for count items.
    dynamic_array<T>& Prepare(uint32_t block, int32_t count)
    {
        dynamic_array<T>& list = lists[block];
        list = dynamic_array<T>(kMemTempJobAlloc);
        list.reserve(static_cast<size_t>(count > 0 ? count : 0));
        return list;
    }
    dynamic_array<T>* const* Pointers()
    {
        for (int i = 0; i < kMaxBlockRanges; ++i)
            pointers[i] = &lists[i];
        return pointers;
    }

    dynamic_array<T> lists[kMaxBlockRanges];
    dynamic_array<T>* pointers[kMaxBlockRanges] = {};
};

class r2BatchTask
{
public:
    r2BatchTask(JobBatch* batch, r2World* world) : m_batch(batch), m_world(world) {}
    virtual ~r2BatchTask() = default;
    r2BatchTask(const r2BatchTask&) = delete;
    r2BatchTask& operator=(const r2BatchTask&) = delete;

    // Puts the task's jobs into the batch behind dependsOn and returns what the
    // next task of the chain depends on. Without a batch the job runs here.
    virtual JobFence Schedule(const JobFence& dependsOn) = 0;
    // Whether the task's work is a single job (or none) in the batch.
    virtual bool IsOneJob() const { return true; }

    JobBatch* m_batch;
    JobFence m_fence;
    r2World* m_world;

protected:
    JobFence ScheduleSingle(JobFunc job, const JobFence& dependsOn);
};

class r2BatchRangedTask : public r2BatchTask
{
public:
    r2BatchRangedTask(JobBatch* batch, r2World* world, int32_t itemsPerJob)
        : r2BatchTask(batch, world), m_itemsPerJob(itemsPerJob)
    {
    }

    virtual int32_t GetItemCount() const = 0;
    // The items fit one block (a per-job count below 1 splits into none).
    bool IsOneJob() const override { return m_itemsPerJob < 1 || GetItemCount() <= m_itemsPerJob; }
    r2BlockItems Block(uint32_t block) const;

    int32_t m_itemsPerJob;
    int32_t m_blockCount = 0;
    BlockRange m_ranges[kMaxBlockRanges];

protected:
    // No items: nothing is scheduled and dependsOn is handed on, so the next
    // task waits for the one before this.
    JobFence ScheduleRanged(JobForEachFunc job, const JobFence& dependsOn);
};
