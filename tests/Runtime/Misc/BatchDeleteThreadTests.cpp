/*
 * Starts the deletion thread without giving it work, waits until the system lists it once under
 * its shortened name, then stops it and checks that it is gone. Start and stop are each called
 * twice, since a repeated call must change nothing.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include "Runtime/Misc/BatchDeleteThread.h"

namespace
{
int CountThreadsNamed(const std::string& name)
{
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        // A thread that ends during the scan leaves the line empty, which matches no name.
        std::ifstream comm(task.path() / "comm");
        std::string line;
        std::getline(comm, line);
        if (line == name)
            ++count;
    }
    return count;
}

TEST(BatchDeleteThread, StartsAndStopsIdleUnderItsFullNameWhileTheSystemKeepsFifteenCharacters)
{
    ASSERT_FALSE(IsBatchDeleteThreadRunning());
    StartBatchDeleteThread();
    StartBatchDeleteThread();
    ASSERT_TRUE(IsBatchDeleteThreadRunning());
    EXPECT_STREQ(GetBatchDeleteThreadName(), "BatchDeleteObjects");
    // The thread names itself once it runs.
    int named = 0;
    for (int attempt = 0; attempt < 1000000 && named == 0; ++attempt)
    {
        named = CountThreadsNamed("BatchDeleteObje");
        if (named == 0)
            std::this_thread::yield();
    }
    EXPECT_EQ(named, 1);

    StopBatchDeleteThread();
    EXPECT_FALSE(IsBatchDeleteThreadRunning());
    EXPECT_EQ(CountThreadsNamed("BatchDeleteObje"), 0);
    StopBatchDeleteThread();
}
} // namespace
