// The GI worker threads: the count the tier's CPU usage gives, threads made
// afresh by each Start, an idle group stopped without running a task, and
// Execute returning only once every thread finished its task.
#include <gtest/gtest.h>
#include <atomic>
#include <dirent.h>
#include <fstream>
#include <string>
#include "Platform/GI/GIAllocation.h"
#include "Runtime/GI/Realtime/HLRTManager.h"
#include "Runtime/GI/Realtime/HLRTThreadGroup.h"
#include "tests/Support/LogCapture.h"

namespace HLRTThreadGroupTests
{
// Counts each thread's calls; hands out `pieces` pieces of work in all.
class CountingProcessor : public GITaskProcessor
{
public:
    explicit CountingProcessor(int32_t pieces) : m_Left(pieces) {}
    bool ExecuteTask(int32_t threadIndex) override
    {
        calls[threadIndex].fetch_add(1);
        // fetch_sub returns the value before the subtraction. With 25 pieces the calls that see 25
        // down to 1 do work, and those that see 0 or less report that nothing is left, whichever
        // threads they come from.
        if (m_Left.fetch_sub(1) <= 0)
            return false;
        done.fetch_add(1);
        return true;
    }
    // Indexed by thread, so a group using this processor can have at most 8 threads.
    std::atomic<int32_t> calls[8] = {};
    std::atomic<int32_t> done{0};

private:
    std::atomic<int32_t> m_Left;
};

class StopAfter : public GITaskLimiter
{
public:
    explicit StopAfter(int32_t checks) : m_Left(checks) {}
    // StopAfter(3) sees 3, 2 and 1: the first two checks let the work go on, and the third and
    // later ones stop it. The count is shared by the threads, and it is mutable because MustStop
    // is const.
    bool MustStop() const override { return m_Left.fetch_sub(1) <= 1; }

private:
    mutable std::atomic<int32_t> m_Left;
};

// Threads of this process named GIWorker.
int CountGIWorkerThreads()
{
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    // -1 keeps an unreadable task directory from passing as zero threads.
    if (!tasks)
        return -1;
    while (const dirent* entry = readdir(tasks))
    {
        // A fresh string for each entry: if a thread ends before its file is opened, the name
        // stays empty and is not counted.
        std::string name;
        std::getline(std::ifstream(std::string("/proc/self/task/") + entry->d_name + "/comm"), name);
        count += name == "GIWorker";
    }
    closedir(tasks);
    return count;
}

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A unique_ptr would call plain delete by default; the group has to go back through GIDelete.
struct GroupDeleter
{
    void operator()(HLRTThreadGroup* group) const { GIDelete(group, "HLRTThreadGroup"); }
};
using GroupPointer = std::unique_ptr<HLRTThreadGroup, GroupDeleter>;

TEST(HLRTThreadGroup, TheWorkerCountFollowsTheTiersCPUUsageWithinTheProcessors)
{
    struct Case
    {
        int32_t usage, processors, expected;
    };
    // 75% of 8 gives 6. Usage above 100 stops at the processor count, and 0 or less still gives
    // one thread.
    const Case cases[] = {{25, 4, 1}, {50, 4, 2}, {100, 6, 6}, {150, 6, 6}, {0, 4, 1}, {-20, 4, 1}, {100, 1, 1}, {75, 8, 6}};
    for (const Case& test : cases)
        EXPECT_EQ(CalculateGIWorkerThreadCountFor(test.usage, test.processors), test.expected) << test.usage << "% of " << test.processors;
}

TEST(HLRTThreadGroup, StartMakesNamedThreadsAfreshAndStopJoinsThemWithoutATask)
{
    GroupPointer group(CreateHLRTThreadGroup(3));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetNumThreads(), 3);
    EXPECT_EQ(group->GetLiveThreadCount(), 0) << "no threads before Start";
    ScopedConsoleCapture console;
    group->Start();
    group->Start(); // the first three end before the next three start
    EXPECT_EQ(group->GetLiveThreadCount(), 3);
    // Two starts of three threads each: 2 setup lines, and 6 lines for the threads.
    EXPECT_EQ(CountOf(console.Text(), "Setting up 3 worker threads for GI.\n"), 2u);
    EXPECT_EQ(CountOf(console.Text(), " -> priority: 1 \n"), 6u);
    EXPECT_EQ(CountOf(console.Text(), "  Thread -> id: "), 6u);
    group->Stop();
    EXPECT_EQ(group->GetLiveThreadCount(), 0);
    // GetLiveThreadCount is the group's own figure; this asks the system whether any thread of
    // that name is left.
    EXPECT_EQ(CountGIWorkerThreads(), 0) << "every thread joined";
}

TEST(HLRTThreadGroup, ExecuteReturnsOnceEveryThreadFinishedItsTaskEvenWithoutWork)
{
    GroupPointer group(CreateHLRTThreadGroup(4));
    ScopedConsoleCapture console;
    group->Start();
    // With 0 pieces the first call already returns false, and each thread must still have made
    // one.
    for (int32_t pieces : {0, 25})
    {
        CountingProcessor processor(pieces);
        GITaskRecord tasks[4];
        for (int32_t i = 0; i < 4; ++i)
            tasks[i] = GITaskRecord{&processor, nullptr, i};
        // The tasks point at a processor on this stack frame, so an Execute that returned early
        // would leave threads using a dead object.
        group->Execute(tasks, "GI Solvers");
        EXPECT_EQ(processor.done.load(), pieces);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_GE(processor.calls[i].load(), 1) << "thread " << i << " ran its task before Execute returned";
        EXPECT_EQ(CountGIWorkerThreads(), 4) << "each named itself before its task";
    }
    // Far more pieces than the test could get through, so it is the limiter that has to end the
    // tasks.
    CountingProcessor endless(1 << 30);
    StopAfter limiter(3);
    GITaskRecord limited[4];
    for (int32_t i = 0; i < 4; ++i)
        limited[i] = GITaskRecord{&endless, &limiter, i};
    group->Execute(limited, "GI Solvers");
    // If a thread checks after each piece, two checks let work go on and one stops each of the 4
    // threads: 2 + 4 = 6 pieces at most.
    EXPECT_LE(endless.done.load(), 6) << "the limiter ends the tasks";
    group->Stop();
}
}
