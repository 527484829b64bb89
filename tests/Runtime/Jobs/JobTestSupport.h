#pragma once
// Shared by the job suites: a private queue whose single worker can be held
// inside a blocker job, so groups stay where a test put them, and a bounded
// wait for conditions other threads make true.
#include <atomic>
#include <functional>
#include <memory>
#include "Runtime/Jobs/Internal/JobGroup.h"
#include "Runtime/Jobs/Internal/JobQueue.h"

// Waits until the condition holds, yielding; false after a generous bound so a
// broken scheduler fails instead of hanging.
bool WaitUntilTrue(const std::function<bool()>& condition);

// Holds a queue's workers: each one that picks a blocker job stays in it until Release.
class WorkerBlocker
{
public:
    // Schedules one blocker per worker and waits until all are running.
    void Block(JobQueue& queue);
    void Release() { m_Release.store(true); }
    // Releases the blockers and waits until none of them touches this object.
    ~WorkerBlocker();

    JobFence fence;

private:
    static void Run(void* self, uint32_t index);
    std::atomic<int> m_Started{0};
    std::atomic<int> m_Finished{0};
    std::atomic<bool> m_Release{false};
};

// Reads a group's current tag (low 32 bits, as fences hold it).
inline uint32_t TagOf(const JobGroup* group)
{
    return static_cast<uint32_t>(group->m_Cell.GetTag());
}

// A job body counting its runs in a std::atomic<int>.
inline void Increment(void* counter)
{
    static_cast<std::atomic<int>*>(counter)->fetch_add(1);
}

std::unique_ptr<JobQueue> MakeTestQueue(int workers, const char* name = "Test");
