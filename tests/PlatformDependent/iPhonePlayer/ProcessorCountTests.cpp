#include <gtest/gtest.h>
#include <sched.h>
#include <thread>
#include "Platform/Device/DeviceInfo.h"

namespace
{
uint32_t AffinityCountOfThisThread()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    EXPECT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
    return static_cast<uint32_t>(CPU_COUNT(&set));
}
}

TEST(DeviceInfo, ProcessorCountIsCachedAndOverridable)
{
    const uint32_t usable = QueryUsableProcessorCount();
    EXPECT_EQ(GetProcessorCount(), usable);
    SetProcessorCountForTests(200);
    EXPECT_EQ(GetProcessorCount(), 200u);
    ResetProcessorCountForTests();
    EXPECT_EQ(GetProcessorCount(), usable);
}

// A process pinned to fewer cores than are online (taskset, a container's CPU
// set) counts the cores it may use, not the machine's.
TEST(DeviceInfo, ProcessorCountFollowsTheAffinityMask)
{
    EXPECT_EQ(QueryUsableProcessorCount(), AffinityCountOfThisThread());
    uint32_t pinnedCount = 0;
    std::thread pinned([&pinnedCount] {
        cpu_set_t current;
        CPU_ZERO(&current);
        ASSERT_EQ(sched_getaffinity(0, sizeof(current), &current), 0);
        int first = 0;
        while (!CPU_ISSET(first, &current))
            ++first;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
        pinnedCount = QueryUsableProcessorCount();
    });
    pinned.join();
    EXPECT_EQ(pinnedCount, 1u);
}
