#pragma once
// JobBatch: groups created now and handed to the workers together with one
// queue operation, optionally kicked by itself after a number of jobs. Until it
// is kicked no worker sees its groups, but a thread that waits on one of their
// fences releases that group itself. A batch belongs to one thread at a time.
#include <cstdint>
#include "Runtime/Jobs/JobTypes.h"

class JobQueue;

class JobBatch
{
public:
    static constexpr int kUnlimited = -1;
    static constexpr int kWorkerCount = -2; // max jobs: the queue's worker count (at least 1)

    // Flag 2: no default dependency on the queue's root fence. A null queue
    // means the main job queue.
    JobBatch(uint32_t flags, int maxJobs, JobQueue* queue = nullptr);
    ~JobBatch();
    JobBatch(const JobBatch&) = delete;
    JobBatch& operator=(const JobBatch&) = delete;

    void ScheduleJob(JobFence& out, JobFunc function, void* userData, const JobFence* dependsOn = nullptr);
    void ScheduleJobForEach(JobFence& out, JobForEachFunc function, void* userData, uint32_t count, JobFunc completion,
                            const JobFence* dependsOn = nullptr);
    // Hands the pending chain to the queue and resets the batch.
    void KickJobs();

    bool HasPendingGroups() const { return m_First != nullptr; }
    int32_t GetPendingJobs() const { return m_PendingJobs; }
    int32_t GetMaxJobs() const { return m_MaxJobs; }
    JobQueue& GetQueue() const { return *m_Queue; }

private:
    void Append(JobGroup* group, int32_t jobs, JobFence& out);
    JobFence DependencyFor(const JobFence* dependsOn) const;

    JobGroup* m_First = nullptr;
    JobGroup* m_Last = nullptr;
    JobFence m_Dependency;
    int32_t m_MaxJobs;
    int32_t m_PendingJobs = 0;
    JobQueue* m_Queue;
};

// The batch engine code shares; exists from job system start to destroy.
JobBatch* GetGlobalJobBatch();
void CreateGlobalJobBatch();
void DestroyGlobalJobBatch();
