// The background queue, main-thread jobs, and the job system's start and stop.
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include "Platform/Device/DeviceInfo.h"
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Thread.h"
#include "tests/Runtime/Jobs/JobTestSupport.h"

TEST(BackgroundJobQueue, SixteenWorkersAtLevelZero)
{
    // The queue is fetched through its getter, so the job system must already be running when this
    // test starts.
    BackgroundJobQueue* const background = GetBackgroundJobQueue();
    ASSERT_NE(background, nullptr);
    JobQueue& queue = background->GetQueue();
    ASSERT_EQ(queue.GetWorkerCount(), 16);
    for (int i = 0; i < 16; ++i)
    {
        // Workers are named by their index, so the loop also proves that each slot holds its own
        // thread.
        const Thread& worker = queue.GetWorker(i);
        EXPECT_EQ(std::string(worker.GetName()), "Background Job.Worker " + std::to_string(i));
        EXPECT_EQ(worker.GetPriority(), 0);
        EXPECT_EQ(worker.GetTempAllocatorSize(), 32768u);
    }
}

TEST(BackgroundJobQueue, DependentJobRunsAfterItsFence)
{
    BackgroundJobQueue* const background = GetBackgroundJobQueue();
    std::atomic<int> counter{0};
    JobFence first = background->ScheduleDependentJob(&Increment, &counter, JobFence());
    JobFence second = background->ScheduleDependentJob(
        [](void* data) {
            std::atomic<int>* const c = static_cast<std::atomic<int>*>(data);
            // The amount added reveals the order. After the first job the counter is 1, so 10 is
            // added and the sum is 11. Run too early it would see 0 and add 100.
            c->fetch_add(c->load() == 1 ? 10 : 100);
        },
        &counter, first);
    // Waiting on the second fence alone is enough: it cannot be done before the first, which the
    // next check confirms.
    background->WaitForFence(second);
    EXPECT_TRUE(background->IsFenceDone(first));
    EXPECT_EQ(counter.load(), 11);
}

TEST(BackgroundJobQueue, MainThreadJobsRunOnlyInExecute)
{
    BackgroundJobQueue* const background = GetBackgroundJobQueue();
    background->ExecuteMainThreadJobs(); // nothing posted: nothing happens

    struct State
    {
        std::atomic<int> runs{0};
        std::atomic<int> offMain{0};
    } state;
    // Counts runs on other threads separately, so a job run by a worker or by the posting thread
    // is caught even when the total is right.
    const JobFunc record = [](void* data) {
        State* const s = static_cast<State*>(data);
        s->runs.fetch_add(1);
        if (!IsMainThread())
            s->offMain.fetch_add(1);
    };
    std::thread poster([&] {
        for (int i = 0; i < 50; ++i)
            background->ScheduleMainThreadJob(record, &state);
    });
    // The join makes sure all 50 posts are in before the main thread adds its 10, so the total of
    // 60 is exact.
    poster.join();
    for (int i = 0; i < 10; ++i)
        background->ScheduleMainThreadJob(record, &state);
    // Posting from the main thread does not run a job on the spot either. All 60 wait for the
    // execute call.
    EXPECT_EQ(state.runs.load(), 0);
    background->ExecuteMainThreadJobs();
    EXPECT_EQ(state.runs.load(), 60);
    EXPECT_EQ(state.offMain.load(), 0);
    // The first call emptied the list, so a second one must not run anything twice.
    background->ExecuteMainThreadJobs();
    EXPECT_EQ(state.runs.load(), 60);
}

TEST(JobSystem, ShutdownAndDestroyInOrderThenStartAgain)
{
    ASSERT_TRUE(IsJobSystemRunning());
    // Both pointers are taken while the system runs. They stay usable between shutdown and
    // destruction, which is why the quit states are read there and not after DestroyJobSystem.
    JobQueue* const queue = GetJobQueue();
    BackgroundJobQueue* const background = GetBackgroundJobQueue();
    std::atomic<int> counter{0};
    JobFence fence;
    // Left unkicked on purpose: shutdown has to hand pending batch groups to the queue itself.
    GetGlobalJobBatch()->ScheduleJob(fence, &Increment, &counter);
    ShutdownJobSystem();
    EXPECT_FALSE(GetGlobalJobBatch()->HasPendingGroups()) << "the batch is kicked first";
    // The two queues stop differently: the main one quits at once, while the background one quits
    // when no job is left.
    EXPECT_EQ(queue->GetQuitState(), JobQueue::kQuitNow);
    EXPECT_EQ(background->GetQueue().GetQuitState(), JobQueue::kQuitWhenNoJob);
    DestroyJobSystem();
    EXPECT_EQ(GetGlobalJobBatch(), nullptr);
    EXPECT_EQ(GetBackgroundJobQueue(), nullptr);
    EXPECT_EQ(GetJobQueue(), nullptr);
    EXPECT_TRUE(IsFenceDone(fence)) << "no queue: every fence reads done";

    StartJobSystem();
    ASSERT_NE(GetJobQueue(), nullptr);
    ASSERT_NE(GetBackgroundJobQueue(), nullptr);
    ASSERT_NE(GetGlobalJobBatch(), nullptr);
    JobFence again;
    ScheduleJob(again, &Increment, &counter);
    SyncFence(again);
    // Only the new job is certain to have run. The one from before the shutdown may or may not
    // have run before the main queue quit, so the counter can be 1 or 2.
    EXPECT_GE(counter.load(), 1);
}

// A program that swaps the main queue for one of its own size keeps the
// background queue, whose groups come from the same pools. Built apart from
// the running job system (whose global batch is bound to its queue), which
// starts again at the end.
TEST(JobSystem, ReplacingTheMainQueueLeavesTheBackgroundQueueWorking)
{
    ShutdownJobSystem();
    DestroyJobSystem();
    CreateJobQueue("Job", "Worker", 2);
    CreateBackgroundJobQueue(kMemThread);
    // The background queue already exists here, so the main queue goes away and comes back
    // underneath it. If the shared pools went with the main queue, the jobs below would have no
    // groups to use.
    DestroyJobQueue();
    CreateJobQueue("Job", "Worker", 3);
    BackgroundJobQueue* const background = GetBackgroundJobQueue();
    ASSERT_NE(background, nullptr);
    std::atomic<int> counter{0};
    // Waiting in each round makes the groups come and go 64 times, one after another, so the pools
    // are used repeatedly after the swap.
    for (int i = 0; i < 64; ++i)
    {
        JobFence fence = background->ScheduleDependentJob(&Increment, &counter, JobFence());
        background->WaitForFence(fence);
    }
    EXPECT_EQ(counter.load(), 64);
    // The new main queue must work as well: the same counter goes from 64 to 65.
    JobFence fence;
    ScheduleJob(fence, &Increment, &counter);
    SyncFence(fence);
    EXPECT_EQ(counter.load(), 65);
    DestroyBackgroundJobQueue();
    DestroyJobQueue();
    StartJobSystem();
    ASSERT_NE(GetGlobalJobBatch(), nullptr);
}

// The boot option "job-worker-count" fixes the main queue's workers at start,
// whatever the machine; without it they follow the processor count.
TEST(JobSystem, TheWorkerCountOptionSizesTheMainQueueAtStart)
{
    struct Case
    {
        const char* config;
        int workers;
    };
    // The option is taken as given for 8 and 2, but 0 still yields one worker, because a queue
    // without workers would leave its jobs to waiting threads.
    const Case cases[] = {{"job-worker-count=8\n", 8},
                          {"job-worker-count=2\n", 2},
                          {"job-worker-count=0\n", 1},
                          {"", ComputeJobQueueWorkerCount(-1, static_cast<int>(GetProcessorCount()))}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.config);
        ShutdownJobSystem();
        DestroyJobSystem();
        // Cleared before parsing so an earlier case's option cannot carry over, and again after
        // the start so later restarts do not see it. The option is needed only while the system
        // starts.
        GetBootConfig().Clear();
        GetBootConfig().Parse(nullptr, 0, c.config);
        StartJobSystem();
        GetBootConfig().Clear();
        ASSERT_NE(GetJobQueue(), nullptr);
        EXPECT_EQ(GetJobQueueThreadCount(), c.workers);
    }
}
