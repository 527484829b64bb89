#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Profiler/ProfilerThreadRegistry.h"

namespace
{
struct Seen
{
    std::vector<std::string> threads;
    static void OnThread(const ProfilerThreadDescriptor* thread, void* userData)
    {
        static_cast<Seen*>(userData)->threads.push_back(std::to_string(thread->threadId) + ":" + thread->groupName + "/" + thread->threadName);
    }
};
}

TEST(ProfilerThreadRegistry, CallbacksSeeEarlierAndLaterThreads)
{
    ProfilerThreadRegistry registry;
    registry.RegisterThread(1, "Scripting Threads", "Main Thread");
    registry.RegisterThread(2, "Job", "Worker 0");
    Seen seen;
    registry.RegisterThreadCallback(&Seen::OnThread, &seen);
    ASSERT_EQ(seen.threads.size(), 2u);
    EXPECT_EQ(seen.threads[0], "1:Scripting Threads/Main Thread");
    EXPECT_EQ(seen.threads[1], "2:Job/Worker 0");
    registry.RegisterThread(3, "Job", nullptr);
    ASSERT_EQ(seen.threads.size(), 3u);
    EXPECT_EQ(seen.threads[2], "3:Job/");
    registry.UnregisterThreadCallback(&Seen::OnThread, &seen);
    registry.RegisterThread(4, "Job", "Worker 2");
    EXPECT_EQ(seen.threads.size(), 3u);
    EXPECT_EQ(registry.GetThreadCount(), 4u);
}
