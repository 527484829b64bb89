#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>
#include "Runtime/Jobs/Internal/IdleCores.h"
#include "tests/Runtime/Jobs/JobTestSupport.h"

namespace
{
TEST(IdleCores, RunnableThreadsAreReadFromTheLoadAverageLine)
{
    const struct
    {
        const char* line;
        int32_t runnable;
    } cases[] = {
        {"0.50 0.40 0.30 3/250 1234\n", 3},
        {"12.02 9.11 7.00 17/1021 99", 17},
        {"0.00 0.00 0.00 1/1 1", 1},
        {"0.50  0.40 0.30  8/90 5", 8},
        {"0.50 0.40 0.30 250 1234", -1},
        {"0.50 0.40 0.30 /250 1234", -1},
        {"0.50 0.40", -1},
        {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseRunnableThreads(c.line), c.runnable) << c.line;
}

TEST(IdleCores, FreeCoresAreTheCoresLessTheRunnableThreadsThatWork)
{
    const struct
    {
        int32_t cores, runnable, spinners, free;
    } cases[] = {
        {1, 2, 0, 0}, // one core, the main thread and the asking worker
        {15, 1, 0, 15}, // only the asking worker runs
        {15, 10, 0, 6}, // eight busy loops and the main thread beside it
        {15, 20, 5, 1}, // spinners are not counted as work
        {4, 0, 3, 4}, // unknown: every core free
        {2, 40, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FreeCoresForSpinning(c.cores, c.runnable, c.spinners), c.free) << c.cores << " " << c.runnable << " " << c.spinners;
}

int32_t FullMachine()
{
    return 1000;
}

int32_t UnknownRunQueue()
{
    return -1;
}

int32_t IdleMachine()
{
    return 0;
}

// On an idle machine a worker may spin where the process has cores to spare,
// and never on a process held to one core, with the count known or unknown.
TEST(IdleCores, OnASingleCoreIdleWorkersNeverSpin)
{
    const struct
    {
        RunnableThreadsSource source;
        int32_t cores;
        bool spins;
    } cases[] = {
        {&IdleMachine, 1, false},
        {&UnknownRunQueue, 1, false},
        // More cores than any queues' awake idle workers could fill.
        {&IdleMachine, 64, true},
        {&UnknownRunQueue, 64, true},
    };
    for (const auto& c : cases)
    {
        SetIdleCoreSourcesForTests(c.source, c.cores);
        EXPECT_EQ(MayIdleWorkerSpin(), c.spins) << c.cores << (c.source == &IdleMachine ? " idle" : " unknown");
    }
    SetIdleCoreSourcesForTests(nullptr, 0);
}

// Every burst's jobs run, and between bursts the workers go to sleep without
// a spin (on a full machine they yield between their looks, on one core they
// sleep at once): with no free core a spinner would take a time slice from a
// thread with work.
TEST(IdleCores, WithoutAFreeCoreIdleWorkersNeverSpinAndStillRunEveryJob)
{
    const struct
    {
        RunnableThreadsSource source;
        int32_t cores;
    } machines[] = {{&FullMachine, 4}, {&IdleMachine, 1}};
    for (const auto& machine : machines)
    {
        SCOPED_TRACE(machine.cores);
        SetIdleCoreSourcesForTests(machine.source, machine.cores);
        const std::unique_ptr<JobQueue> queue = MakeTestQueue(3, "NoSpin");
        for (int round = 0; round < 20; ++round)
        {
            std::atomic<int> ran{0};
            JobFence fences[6];
            for (JobFence& fence : fences)
                fence = queue->CreateSingleJobGroup(&Increment, &ran, queue->GetRootFence(), kJobScheduleReleaseNow);
            ASSERT_TRUE(WaitUntilTrue([&] { return ran.load() == 6; })) << "round " << round << ": " << ran.load();
            for (JobFence& fence : fences)
                queue->WaitForGroup(fence.group, fence.tag, kJobWaitRunJobs);
            int32_t spinners = 0;
            ASSERT_TRUE(WaitUntilTrue([&] {
                spinners = std::max(spinners, GetSpinningIdleWorkerCount());
                return queue->GetSleepingWorkerCount() == queue->GetWorkerCount();
            })) << "round " << round;
            EXPECT_EQ(spinners, 0) << "round " << round;
        }
    }
    SetIdleCoreSourcesForTests(nullptr, 0);
}
} // namespace
