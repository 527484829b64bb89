/*
 * Builds small queues for the job tests and parks their workers. Each blocker body counts itself
 * in, yields until the release flag is set, then counts itself out, and the destructor compares
 * the two counts before the object goes away.
 */
#include "tests/Runtime/Jobs/JobTestSupport.h"
#include <chrono>
#include <thread>

bool WaitUntilTrue(const std::function<bool()>& condition)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The condition is tested before the clock, so one that already holds returns true without a
    // yield.
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::yield();
    }
    return true;
}

void WorkerBlocker::Run(void* self, uint32_t)
{
    WorkerBlocker* const blocker = static_cast<WorkerBlocker*>(self);
    blocker->m_Started.fetch_add(1);
    WaitUntilTrue([blocker] { return blocker->m_Release.load(); });
    blocker->m_Finished.fetch_add(1); // the last touch of the blocker
}

WorkerBlocker::~WorkerBlocker()
{
    Release();
    WaitUntilTrue([this] { return m_Finished.load() == m_Started.load(); });
}

void WorkerBlocker::Block(JobQueue& queue)
{
    const int workers = queue.GetWorkerCount();
    fence = queue.CreateForEachGroup(&WorkerBlocker::Run, this, static_cast<uint32_t>(workers), nullptr,
                                     JobFence(), kJobScheduleReleaseNow);
    // A held worker can't pick a second blocker, so with two workers a count of 2 means both are
    // occupied.
    WaitUntilTrue([this, workers] { return m_Started.load() == workers; });
}

std::unique_ptr<JobQueue> MakeTestQueue(int workers, const char* name)
{
    return std::make_unique<JobQueue>(workers, 65536, -1, 0, name, "Worker");
}
