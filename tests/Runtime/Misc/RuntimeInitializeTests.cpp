#include <gtest/gtest.h>
#include <thread>
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
int gStartupRuns = 0;
void CountStartup(void*) { ++gStartupRuns; }

TEST(RuntimeInitializeTest, RunsTheGlobalInitialisersOnce)
{
    // The test main has already started the runtime.
    EXPECT_EQ(gStartupRuns, 1);
    RuntimeInitialize();
    EXPECT_EQ(gStartupRuns, 1);
}

TEST(RuntimeInitializeTest, RecordsTheStartingThreadAsMain)
{
    EXPECT_TRUE(IsMainThread());
    bool otherIsMain = true;
    std::thread other([&] {
        RuntimeInitialize();  // already done: must not re-record the main thread
        otherIsMain = IsMainThread();
    });
    other.join();
    EXPECT_FALSE(otherIsMain);
    EXPECT_TRUE(IsMainThread());
}

// This unit's static initialiser.
StaticInitCleanupEntry gRuntimeInitializeTestsStaticInit(&CountStartup, nullptr, 0);
}
